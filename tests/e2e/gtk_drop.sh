#!/usr/bin/env bash
# End-to-end test of drops from a GTK 3 program (gtkdragsource.py), whose drag ends only when the
# target says that the drop is finished, as a GTK file manager's does: the real executable on a
# virtual X display of its own with the fake probe tool in place of FFmpeg, the drop through the X
# server's drag-and-drop protocol:
#   1. four files, each of which the tool takes 3 s over: the source's drag ends within 1.5 s of
#      the button's release; then the four are probed one after another, in the order dropped, and
#      the report area shows the last one's report;
#   2. a file the tool hangs on: the drag ends as promptly, and Esc then stops the run.
# Usage: gtk_drop.sh PATH/TO/quorvel PATH/TO/fakeprobe   (CTest: e2e_gtk_drop)
set -euo pipefail
usage="usage: gtk_drop.sh PATH/TO/quorvel PATH/TO/fakeprobe"
program=${1:?$usage}
fakeprobe=${2:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/x11.sh"

# How long after the button's release the drag may end, in microseconds: a person sees the drag
# end with the release; the rest is room for a busy machine. Without a drop handler that returns at
# once the four files hold the drag for 12 s.
drag_end_us=1500000
tool_seconds=3
stopped_notice='[Probe stopped: the tool was ended before it had finished.]'

x11_test_begin "$program" "$fakeprobe"
"$x11_python" -c 'import gi; gi.require_version("Gtk", "3.0"); from gi.repository import Gtk' 2>/dev/null ||
  x11_fail "python3-gi and gir1.2-gtk-3.0 are missing (bash scripts/setup installs them)"
x11_stage_program "$program" "$fakeprobe" || x11_fail "could not stage the program with the fake tool"
media="$tmp/media"
mkdir -p "$media"
files=()
for name in one two three four; do
  printf '%s\n' "linger=$((tool_seconds * 1000))" "Input #0, $name" >"$media/$name.mp4"
  files+=("$media/$name.mp4")
done
printf '%s\n' 'hang' 'Input #0, hung' >"$media/hung.mp4"

# The file the program's tool probes now, if any: the tool runs confined and leaves no record, so
# its arguments are read from /proc.
probed_now() {
  local tool
  tool=$(x11_processes_where 4 "$quorvel_pid" | head -n 1)
  [[ -n $tool ]] && tr '\0' '\n' <"/proc/$tool/cmdline" 2>/dev/null | tail -n 1
}

# drop FILE...: a GTK drag source for the files, left of the main window, whose files are dragged
# onto the report area and dropped; sets drag_end_after (microseconds from the release to the
# drag's end) and says how the drag ended in drag_result.
drop() {
  local end released
  : >"$tmp/source.log"
  x11_start_program "$tmp/source.log" "$x11_python" "$here/gtkdragsource.py" "$@"
  source_pid=$x11_program_pid
  x11_program_pid=$quorvel_pid
  source_win=$(x11_wait_window '^Quorvel GTK drag source$' 30) || x11_fail "the drag source's window did not appear"
  x11_place_left_of "$source_win" "$main_x" "$report_y" || x11_fail "could not move the drag source"
  x11_drag_onto "$x11_middle_x" "$x11_middle_y" "$report_x" "$report_y"
  grep -q '^begin$' "$tmp/source.log" || x11_fail "the drag did not begin: $(cat "$tmp/source.log")"
  x11__now; released=$x11_now
  xdotool mouseup 1
  end=$((released + 30000000))
  until grep -q '^end$' "$tmp/source.log"; do
    x11__before_deadline "$end" || x11_fail "the drag did not end within 30 s"
    sleep 0.02
  done
  x11__now; drag_end_after=$((x11_now - released))
  drag_result=$(grep -m 1 '^failed ' "$tmp/source.log" || echo taken)
  x11_close_window "$source_win" || x11_fail "could not close the drag source"
  x11_wait_exit "$source_pid" 20 || x11_fail "the drag source did not end"
}

x11_step "starting Xvfb and the program"
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_start_main_window "$x11_staged_program"

x11_step "four files from a GTK drag source, $tool_seconds s each"
drop "${files[@]}"
x11_step "the drag ended $((drag_end_after / 1000)) ms after the release ($drag_result)"
[[ $drag_result == taken ]] || x11_fail "the drop was not taken: $drag_result"
((drag_end_after <= drag_end_us)) ||
  x11_fail "the drag ended $((drag_end_after / 1000)) ms after the release, not within $((drag_end_us / 1000)) ms"
# Each file is probed for seconds: every one of them is seen while it is.
probed=() last=''
x11__now; end=$((x11_now + (4 * tool_seconds + 30) * 1000000))
while ((${#probed[@]} < 4)) || [[ -n $(probed_now) ]]; do
  x11__before_deadline "$end" || x11_fail "probed so far: ${probed[*]}"
  now=$(probed_now) || true
  if [[ -n $now && $now != "$last" ]]; then
    probed+=("$now") last=$now
    x11_step "probing $now"
  fi
  sleep 0.1
done
[[ ${probed[*]} == "${files[*]}" ]] || x11_fail "probed in this order: ${probed[*]}"
printf '%s\n\n%s\n' "$media/four.mp4" ' four' >"$tmp/expected-four.txt"
x11_wait_report "$win" "$tmp/expected-four.txt" "$tmp/actual-four.txt" || x11_fail "the last file's report"

x11_step "a file the tool hangs on"
drop "$media/hung.mp4"
x11_step "the drag ended $((drag_end_after / 1000)) ms after the release ($drag_result)"
[[ $drag_result == taken ]] || x11_fail "the drop was not taken: $drag_result"
((drag_end_after <= drag_end_us)) || x11_fail "the drag held on to a hung file"
x11__now; end=$((x11_now + 20000000))
until [[ $(probed_now) == "$media/hung.mp4" ]]; do
  x11__before_deadline "$end" || x11_fail "the hung file is not being probed"
  sleep 0.1
done
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers Escape
printf '%s\n\n%s\n%s' "$media/hung.mp4" ' hung' "$stopped_notice" >"$tmp/expected-hung.txt"
x11_wait_report "$win" "$tmp/expected-hung.txt" "$tmp/actual-hung.txt" || x11_fail "Esc did not stop the hung run"
[[ -z $(probed_now) ]] || x11_fail "the hung tool still runs after Esc"

x11_step "closing the program"
x11_close_window "$win" || x11_fail "could not close the main window"
x11_wait_exit "$quorvel_pid" 20 || x11_fail "the program did not end"
x11_step "passed"
