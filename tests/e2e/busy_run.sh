#!/usr/bin/env bash
# End-to-end test of what a person sees and can do while the real executable probes a file, on a
# virtual X display of its own, with the fake probe tool in place of FFmpeg so that a run lasts
# until the test ends it:
#   1. during a run the pointer over the menu bar is the busy cursor (the image the X server shows,
#      read through XFixes), neither the cursor shown there before the run nor the bare server's;
#      afterwards it is the one from before again;
#   2. the window looks as before the run: the same colour in the middle of the report area and the
#      same menu captions, also after F5 and Alt+F were pressed during the run;
#   3. a file dragged from another program onto the report area during the run is refused (the
#      drag source ends with "ignore"), and neither it nor the keys start anything, then or later;
#      Esc, pressed after them, ends the run, so they reached the program while it ran; after the
#      run the same drag is taken;
#   4. Esc stops a tool that hangs and ignores the request to end (and was refused the process it
#      tried to start) within a second, and the window then takes the next file;
#   5. closing the window as a window manager does during a run that hangs ends the program and
#      the tool promptly; so do SIGTERM, SIGINT and SIGHUP.
# Usage: busy_run.sh PATH/TO/quorvel PATH/TO/fakeprobe PATH/TO/dragsource   (CTest: e2e_busy_run)
set -euo pipefail
usage="usage: busy_run.sh PATH/TO/quorvel PATH/TO/fakeprobe PATH/TO/dragsource"
program=${1:?$usage}
fakeprobe=${2:?$usage}
dragsource=${3:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/x11.sh"

# In pixels from the main window's top-left corner, as the window is laid out with Debian 12's
# fonts: the menu bar is the top 17 rows, its captions " File " and " Help " within the first 80
# columns; a point of the menu bar well right of them; a point of the empty screen.
captions_size=80x17
menu_bar_x=300 menu_bar_y=9
empty_screen_x=5 empty_screen_y=5
# How long closing the window or a signal during a hung run may take, in seconds, and how long Esc
# may take to end a hung tool, in microseconds: a person expects it within a second, and the rest is
# room for a busy machine (the time measured is printed).
prompt_exit_s=15
prompt_stop_s=5
stopped_notice='[Probe stopped: the tool was ended before it had finished.]'

x11_test_begin "$program" "$fakeprobe" "$dragsource"

x11_stage_program "$program" "$fakeprobe" || x11_fail "could not stage the program with the fake tool"
mkdir -p "$tmp/work"

# This one prints its report at once and then waits ten minutes: the run lasts until Esc ends it.
cd "$tmp/work"
slow="$tmp/work/slow.mp4"
printf '%s\n' 'pause=600000' 'ffmpeg version 5.1.6' "Input #0, slow, from 'slow.mp4':" '  Duration: N/A' \
  'At least one output file must be specified' >"$slow"
clip="$tmp/work/dropped clip.mp4"
printf '%s\n' '' 'Input #0, dropped' '  Duration: N/A' >"$clip"
hung="$tmp/work/hung.mp4"
printf '%s\n' 'ignore-term child hang' 'Input #0, hung' >"$hung"

# The tool runs confined and can write no record of its own: its processes are read from /proc.
# The tool the program runs now, if any.
tool_now() { x11_processes_where 4 "$quorvel_pid" | head -n 1; }
# Whether process $1 ignores SIGTERM (bit 15 of the mask /proc shows, in hexadecimal).
ignores_term() {
  local mask
  mask=$(awk '$1 == "SigIgn:" {print $2}' "/proc/$1/status" 2>/dev/null) && [[ -n $mask ]] &&
    (((16#$mask >> 14) & 1))
}
# wait_hung_tool: waits until the program runs the hanging tool and the tool ignores the request to
# end; sets tool_group to the ids of the processes in its group. The confined tool cannot start the
# child it is told to start: it runs alone.
wait_hung_tool() {
  local end tool_pid
  x11__now; end=$((x11_now + 20000000))
  until tool_pid=$(tool_now) && [[ -n $tool_pid ]] && ignores_term "$tool_pid" &&
    mapfile -t tool_group < <(x11_processes_where 5 "$tool_pid") && ((${#tool_group[@]} >= 1)); do
    x11__before_deadline "$end" || x11_error "no hanging run" || return 1
    sleep 0.1
  done
}
# Nothing else reaps what the tool started here, so a process that has ended may stay a zombie.
running() { local state; state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) && [[ $state != Z ]]; }
# tool_group_gone SECONDS: waits until none of tool_group runs.
tool_group_gone() {
  local pid end
  x11__now; end=$((x11_now + $1 * 1000000))
  for pid in "${tool_group[@]}"; do
    while running "$pid"; do
      x11__before_deadline "$end" || x11_error "process $pid of the tool still runs" || return 1
      sleep 0.02
    done
  done
}
cursor_image() { "$x11_python" "$here/cursorimage.py"; }

# cursor_at X Y: moves the pointer there and prints the cursor image once it has held still for a
# moment (the program changes the cursor as the pointer enters its parts).
cursor_at() {
  local image previous='' end
  xdotool mousemove "$1" "$2"
  x11__now; end=$((x11_now + 10000000))
  while x11__before_deadline "$end"; do
    sleep 0.3
    image=$(cursor_image) || return 1
    [[ $image == "$previous" ]] && { printf '%s\n' "$image"; return 0; }
    previous=$image
  done
  x11_error "the cursor at $1,$2 keeps changing"
}

# wait_cursor_at X Y TEST: moves the pointer there and waits until the cursor image passes TEST
# (a command given the image); prints the image.
wait_cursor_at() {
  local x=$1 y=$2 image end
  shift 2
  xdotool mousemove "$x" "$y"
  x11__now; end=$((x11_now + 10000000))
  while :; do
    image=$(cursor_image) || return 1
    "$@" "$image" && { printf '%s\n' "$image"; return 0; }
    x11__before_deadline "$end" || break
    sleep 0.2
  done
  x11_error "the cursor at $x,$y is $image"
}
is_busy_cursor() { [[ $1 != "$idle_cursor" && $1 != "$bare_cursor" ]]; }
is_idle_cursor() { [[ $1 == "$idle_cursor" ]]; }

# look NAME: a screenshot; prints the colour in the middle of the report area (RRGGBB) and saves
# the menu captions as NAME-captions.png.
look() {
  x11_screenshot "$tmp/$1.png" || return 1
  convert "$tmp/$1.png" -crop "$captions_size+$main_x+$main_y" +repage "$tmp/$1-captions.png" || return 1
  convert "$tmp/$1.png" -crop "1x1+$report_x+$report_y" -depth 8 rgb:- | od -An -tx1 | tr -d ' \n'
}

# drag_clip_to_report_area: drags the clip from the drag source onto the middle of the report area
# and drops it; prints how the drag source says the drag ended.
drag_clip_to_report_area() {
  local end before
  before=$(grep -c '^done ' "$tmp/source.log" || true)
  x11_drag_onto "$source_x" "$source_y" "$report_x" "$report_y"
  xdotool mouseup 1
  x11__now; end=$((x11_now + 20000000))
  while x11__before_deadline "$end"; do
    if (($(grep -c '^done ' "$tmp/source.log" || true) > before)); then
      grep '^done ' "$tmp/source.log" | tail -n 1 | cut -d ' ' -f 2
      return 0
    fi
    sleep 0.1
  done
  x11_error "the drag source did not say how the drag ended"
}

x11_step "starting Xvfb"
x11_start_xvfb || x11_fail "Xvfb did not start"
bare_cursor=$(cursor_at "$empty_screen_x" "$empty_screen_y") || x11_fail "cannot read the cursor image"
x11_step "the bare server's cursor: $bare_cursor"

x11_step "starting the program and a drag source beside it"
x11_start_main_window "$x11_staged_program"
x11_start_program "$tmp/source.log" "$dragsource" "$clip"
source_pid=$x11_program_pid
x11_program_pid=$quorvel_pid
source_win=$(x11_wait_window '^Quorvel drag source$' 30) || x11_fail "the drag source's window did not appear"
x11_place_left_of "$source_win" "$main_x" "$report_y" || x11_fail "could not move the drag source"
source_x=$x11_middle_x source_y=$x11_middle_y

idle_cursor=$(cursor_at $((main_x + menu_bar_x)) $((main_y + menu_bar_y))) || x11_fail "cannot read the cursor image"
x11_step "the cursor over the menu bar: $idle_cursor"
colour_before=$(look before) || x11_fail "cannot take a screenshot"
x11_step "the middle of the report area: $colour_before"

x11_step "Load File: a run that lasts until Esc ends it"
x11_load_file "$win" "$slow" || x11_fail "Load File"
x11__now; end=$((x11_now + 20000000))
until tool_pid=$(tool_now) && [[ -n $tool_pid ]]; do
  x11__before_deadline "$end" || x11_fail "Load File started no run"
  sleep 0.1
done

busy_cursor=$(wait_cursor_at $((main_x + menu_bar_x)) $((main_y + menu_bar_y)) is_busy_cursor) ||
  x11_fail "during the run the cursor over the menu bar is not a busy cursor (before: $idle_cursor, bare server: $bare_cursor)"
x11_step "during the run the cursor over the menu bar: $busy_cursor"

x11_step "F5 and Alt+F during the run"
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers F5 sleep 0.3 key --clearmodifiers alt+f sleep 0.5
colour_during=$(look during) || x11_fail "cannot take a screenshot"
[[ $colour_during == "$colour_before" ]] ||
  x11_fail "the middle of the report area is $colour_during during the run, $colour_before before it"
differing=$(compare -metric AE "$tmp/before-captions.png" "$tmp/during-captions.png" null: 2>&1) || true
[[ $differing == 0 ]] || x11_fail "$differing pixels of the menu captions differ during the run (a menu opened? greyed?)"
x11_step "the window looks as before: $colour_during in the report area, the same menu captions"

x11_step "dragging the clip from the drag source onto the report area during the run"
outcome=$(drag_clip_to_report_area) || x11_fail "the drag did not end"
[[ $outcome == ignore ]] || x11_fail "the drop during the run ended with '$outcome', not 'ignore'"
[[ $(tool_now) == "$tool_pid" ]] || x11_fail "the run ended before the test ended it"
x11_step "the drop was refused"

x11_step "Esc ends the run"
# The program takes its input in the order it was given: when Esc, pressed after the keys and the
# drag, still finds the run going (the report then says it was stopped), they came during the run.
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers Escape
printf '%s\n\n%s\n%s\n%s' "$slow" " slow, from 'slow.mp4':" '  Duration: N/A' "$stopped_notice" >"$tmp/expected"
x11_wait_report "$win" "$tmp/expected" "$tmp/report" || x11_fail "the report area does not show the stopped run's report"
sleep 1 # a run that the keys or the drop had started, or left for later, would have begun by now
# Another run would still be waiting; one of the dropped clip would show its report.
[[ -z $(tool_now) ]] || x11_fail "the tool runs again: the input during the run started something"
x11_wait_report "$win" "$tmp/expected" "$tmp/report" 1 ||
  x11_fail "the report changed: the input during the run started something"
wait_cursor_at $((main_x + menu_bar_x)) $((main_y + menu_bar_y)) is_idle_cursor >/dev/null ||
  x11_fail "after the run the cursor over the menu bar is not the one from before"
x11_step "one run only; the cursor is back"

x11_step "the same drag after the run"
outcome=$(drag_clip_to_report_area) || x11_fail "the drag did not end"
[[ $outcome == copy ]] || x11_fail "the drop after the run ended with '$outcome', not 'copy'"
x11_wait_text "$win" "$clip"$'\n\n dropped' "$tmp/report" || x11_fail "the dropped clip's report does not show"
x11_step "taken and probed"

x11_step "Esc during a run whose tool hangs, ignores the request to end and has tried to start a process"
x11_load_file "$win" "$hung" || x11_fail "Load File"
wait_hung_tool || x11_fail "Load File started no hanging run"
x11_focus "$win" || x11_fail "focus"
x11__now; pressed=$x11_now
xdotool key --clearmodifiers Escape
tool_group_gone "$prompt_stop_s" || x11_fail "Esc did not end the tool within $prompt_stop_s s"
x11__now
x11_step "the tool ended $(((x11_now - pressed) / 1000)) ms after Esc"
printf '%s\n\n hung\n%s' "$hung" "$stopped_notice" >"$tmp/expected"
x11_wait_report "$win" "$tmp/expected" "$tmp/report" || x11_fail "the report area does not show the stopped run's report"
x11_step "the window takes the next file"
outcome=$(drag_clip_to_report_area) || x11_fail "the drag did not end"
[[ $outcome == copy ]] || x11_fail "the drop after Esc ended with '$outcome', not 'copy'"
x11_wait_text "$win" "$clip"$'\n\n dropped' "$tmp/report" || x11_fail "the dropped clip's report does not show"

x11_step "F5 on a clip that now makes the tool hang, then closing the window (WM_DELETE_WINDOW)"
printf '%s\n' 'ignore-term child hang' "Input #0, hung" >"$clip"
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers F5
wait_hung_tool || x11_fail "F5 started no hanging run"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$quorvel_pid" "$prompt_exit_s" || x11_fail "the program did not end within $prompt_exit_s s of WM_DELETE_WINDOW"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
tool_group_gone 5 || x11_fail "the tool runs on after the program ended"
x11_step "the program ended (status 0), and so did the tool"

x11_close_window "$source_win" || x11_fail "could not ask the drag source to close"
x11_wait_exit "$source_pid" 20 || x11_fail "the drag source did not end"

# start_hung_run [COMMAND...]: starts the program (through COMMAND) and has it probe the hanging clip.
start_hung_run() {
  x11_start_program "$tmp/quorvel-$signal.log" "$@" "$x11_staged_program"
  quorvel_pid=$x11_program_pid
  win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"
  x11_load_file "$win" "$hung" || x11_fail "Load File"
  wait_hung_tool || x11_fail "Load File started no hanging run"
}

# A program that this shell starts in the background ignores SIGINT from the start, as a job that
# Ctrl+C in the terminal must not end; Quorvel leaves it so.
signal=ignored-INT
x11_step "SIGINT to the program started as a background job, during a run whose tool hangs"
start_hung_run
kill -INT "$quorvel_pid"
sleep 2
kill -0 "$quorvel_pid" 2>/dev/null || x11_fail "SIGINT, ignored by the program's starter, ended the program"
running "${tool_group[0]}" || x11_fail "SIGINT, ignored by the program's starter, ended the tool"
kill -TERM "$quorvel_pid"
x11_wait_exit "$quorvel_pid" "$prompt_exit_s" || x11_fail "the program did not end within $prompt_exit_s s of SIGTERM"
x11_step "it runs on; SIGTERM then ends it"

for signal in TERM INT HUP; do
  x11_step "SIG$signal to the program during a run whose tool hangs"
  start_hung_run env --default-signal="$signal"
  kill -"$signal" "$quorvel_pid"
  x11_wait_exit "$quorvel_pid" "$prompt_exit_s" || x11_fail "the program did not end within $prompt_exit_s s of SIG$signal"
  [[ $x11_exit_status -eq 0 ]] || x11_fail "after SIG$signal the program ended with status $x11_exit_status"
  tool_group_gone 5 || x11_fail "the tool runs on after SIG$signal ended the program"
  x11_step "the program ended (status 0), and so did the tool"
done
x11_step "PASS"
