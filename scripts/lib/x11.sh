# shellcheck shell=bash disable=SC2034 # sets variables for the scripts that source it
# Helpers for driving the real Quorvel on a virtual X display (Xvfb) with the keyboard, as a
# person would. Sourced, not run. See ../shared/x11-testing.md, beside the repository's folder, for
# what works and the traps.
#
# Clean-up: sourcing this sets an EXIT trap that runs what x11_at_exit registered, newest first
# (Xvfb, the program, temporary folders). Register with x11_at_exit rather than setting your own
# EXIT trap. Functions print what went wrong to stderr and return non-zero; they do not exit.

x11_lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# python3-xlib belongs to Debian's python; a python3 earlier on PATH may lack it.
x11_python=/usr/bin/python3
[[ -x $x11_python ]] || x11_python=python3

x11__exit_actions=()
x11_at_exit() { x11__exit_actions+=("$(printf '%q ' "$@")"); }
x11__run_exit_actions() {
  local i
  for ((i = ${#x11__exit_actions[@]} - 1; i >= 0; i--)); do eval "${x11__exit_actions[i]}" || true; done
  x11__exit_actions=()
}
trap x11__run_exit_actions EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

x11_error() { echo "error: $*" >&2; return 1; }

# Microseconds since the epoch, for deadlines: counting loop rounds is no bound when every
# xdotool call takes long on a busy machine.
x11__now() { x11_now=${EPOCHREALTIME//[!0-9]/}; }
# x11__before_deadline END: true while the time is before END (microseconds).
x11__before_deadline() { x11__now; ((x11_now < $1)); }

# Says which of the tools these helpers use are missing.
x11_require() {
  local tool missing=()
  for tool in Xvfb xdotool xclip xdpyinfo xwininfo xprop import ffmpeg; do
    command -v "$tool" >/dev/null || missing+=("$tool")
  done
  "$x11_python" -c 'import Xlib' 2>/dev/null || missing+=(python3-xlib)
  [[ ${#missing[@]} -eq 0 ]] || x11_error "missing: ${missing[*]} (bash scripts/setup installs them)"
}

# A temporary folder, removed at exit: sets x11_tmp.
x11_make_tmp() {
  x11_tmp=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-x11.XXXXXX") || return 1
  x11_at_exit rm -rf "$x11_tmp"
}

# Kills process $1 once this shell has gone, even if it was killed with SIGKILL and its EXIT trap
# never ran. Only pids this script started are handed in.
x11__watch() {
  (while kill -0 $$ 2>/dev/null; do sleep 1; done; kill "$1" 2>/dev/null) >/dev/null 2>&1 &
  x11_at_exit kill $! # a no-op error if it has gone already
}

# Ends process $1 (started by us) if it still runs: TERM, then KILL after 3 s.
x11_end_process() {
  local end
  kill "$1" 2>/dev/null || return 0
  x11__now; end=$((x11_now + 3000000))
  while x11__before_deadline "$end"; do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null
  return 0
}

# Gives the programs started from here a fresh home in the temporary folder, so that no run
# differs from the next through settings (Qt's file dialog keeps its history and last folder
# there), a runtime folder if there is none, and the X11 platform even inside a Wayland session.
x11_fresh_home() {
  [[ -n ${x11_tmp:-} ]] || x11_make_tmp || return 1
  export HOME=$x11_tmp/home XDG_CONFIG_HOME=$x11_tmp/home/.config QT_QPA_PLATFORM=xcb
  mkdir -p "$XDG_CONFIG_HOME" || return 1
  if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d $XDG_RUNTIME_DIR ]]; then
    export XDG_RUNTIME_DIR=$x11_tmp/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR" || return 1
  fi
  unset WAYLAND_DISPLAY
}

# Whether display :$1 looks taken: a lock file, a socket file, or an abstract socket (which a
# server that is going away may still hold after its files are gone).
x11__display_taken() {
  [[ -e /tmp/.X$1-lock || -e /tmp/.X11-unix/X$1 ]] || grep -q "@/tmp/.X11-unix/X$1\$" /proc/net/unix
}

# Starts Xvfb on a free display and exports DISPLAY. Another run may take the same number at the
# same moment: then our server fails and the next number is tried. The server is ours once the
# lock file holds its pid, it answers, and it still runs a moment later.
# -noreset: by default the server resets when its last client leaves (here: xdpyinfo, xdotool),
# and a client that connects during the reset is refused ("could not connect to display").
x11_start_xvfb() {
  [[ -n ${x11_tmp:-} ]] || x11_make_tmp || return 1
  local n pid end
  for ((n = 90; n < 190; n++)); do
    x11__display_taken "$n" && continue
    Xvfb ":$n" -screen 0 "${x11_screen:-1280x1024x24}" -nolisten tcp -noreset >"$x11_tmp/xvfb.log" 2>&1 &
    pid=$!
    x11_at_exit x11_end_process "$pid"
    x11__watch "$pid"
    x11__now; end=$((x11_now + 15000000))
    while x11__before_deadline "$end" && kill -0 "$pid" 2>/dev/null; do
      if [[ $( (tr -d ' ' </tmp/.X$n-lock) 2>/dev/null) == "$pid" ]] &&
        xdpyinfo -display ":$n" >/dev/null 2>&1 && sleep 0.2 && kill -0 "$pid" 2>/dev/null; then
        export DISPLAY=:$n
        x11_xvfb_pid=$pid
        return 0
      fi
      sleep 0.1
    done
    x11_end_process "$pid"
  done
  x11_error "could not start Xvfb (its last words: $(tail -n 3 "$x11_tmp/xvfb.log" 2>/dev/null))"
}

# Starts openbox, a window manager that frames every window, on the running Xvfb, and waits until
# it has taken over the screen (it names itself on the root window). Needs x11_start_xvfb first.
x11_start_openbox() {
  local pid end
  openbox >"$x11_tmp/openbox.log" 2>&1 &
  pid=$!
  x11_at_exit x11_end_process "$pid"
  x11__watch "$pid"
  x11__now; end=$((x11_now + 15000000))
  while x11__before_deadline "$end" && kill -0 "$pid" 2>/dev/null; do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  x11_error "openbox did not take over the screen (its last words: $(tail -n 3 "$x11_tmp/openbox.log" 2>/dev/null))"
}

# The frame a window manager has put around window $1: sets x11_frame_left, x11_frame_right,
# x11_frame_top and x11_frame_bottom from _NET_FRAME_EXTENTS; fails while there is none.
x11_frame_extents() {
  local extents
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null) || return 1
  [[ $extents =~ =\ ([0-9]+),\ ([0-9]+),\ ([0-9]+),\ ([0-9]+) ]] || return 1
  x11_frame_left=${BASH_REMATCH[1]} x11_frame_right=${BASH_REMATCH[2]}
  x11_frame_top=${BASH_REMATCH[3]} x11_frame_bottom=${BASH_REMATCH[4]}
}

# Where the inside of window $1 is, as the X server says (xwininfo; under a window manager
# xdotool's figures are the frame's): sets x11_inside_x, x11_inside_y, x11_inside_width and
# x11_inside_height.
x11_inside_geometry() {
  local info
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  x11_inside_x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  x11_inside_y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  x11_inside_width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  x11_inside_height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  [[ -n $x11_inside_x && -n $x11_inside_y && -n $x11_inside_width && -n $x11_inside_height ]]
}

# Starts a program in the background, its output going to LOG; sets x11_program_pid.
# Usage: x11_start_program LOG PROGRAM [ARGUMENTS...]
# x11_stage_program PROGRAM TOOL: a copy of the installed layout in the temporary folder with TOOL
# as the probe tool, since the program runs <its folder>/../libexec/quorvel/clientinfo. The program
# is copied, as it finds its folder through links. Sets x11_staged_program and x11_staged_tool.
x11_stage_program() {
  [[ -n ${x11_tmp:-} ]] || x11_make_tmp || return 1
  x11_staged_program=$x11_tmp/app/bin/quorvel
  x11_staged_tool=$x11_tmp/app/libexec/quorvel/clientinfo
  mkdir -p "${x11_staged_program%/*}" "${x11_staged_tool%/*}" &&
    cp "$1" "$x11_staged_program" &&
    ln -s "$(realpath "$2")" "$x11_staged_tool"
}
x11_start_program() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 </dev/null &
  x11_program_pid=$!
  x11_at_exit x11_end_process "$x11_program_pid"
  x11__watch "$x11_program_pid"
}

# Waits until process $1 (a child of this shell) has ended, for at most $2 seconds; sets
# x11_exit_status.
x11_wait_exit() {
  local pid=$1 state end
  x11__now; end=$((x11_now + $2 * 1000000))
  while x11__before_deadline "$end"; do
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
    if [[ -z $state || $state == Z ]]; then
      wait "$pid" && x11_exit_status=0 || x11_exit_status=$?
      return 0
    fi
    sleep 0.1
  done
  x11_error "process $pid still runs after $2 s"
}

# Prints the id of a visible window whose title matches the regular expression $1, waiting for
# it up to $2 seconds (default 20).
x11_wait_window() {
  local ids end
  x11__now; end=$((x11_now + ${2:-20} * 1000000))
  while x11__before_deadline "$end"; do
    if [[ -n ${x11_program_pid:-} ]] && ! kill -0 "$x11_program_pid" 2>/dev/null; then
      x11_error "the program (pid $x11_program_pid) has ended while waiting for window /$1/"
      return 1
    fi
    if ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) && [[ -n $ids ]]; then
      tail -n 1 <<<"$ids"
      return 0
    fi
    sleep 0.1
  done
  x11_error "no window titled /$1/ after ${2:-20} s"
}

# Returns 0 once no visible window's title matches $1, waiting up to $2 seconds.
x11_window_gone() {
  local end
  x11__now; end=$((x11_now + $2 * 1000000))
  while x11__before_deadline "$end"; do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Where window $1 is: sets x11_x and x11_y (its top-left corner on the screen), x11_width and
# x11_height.
x11_geometry() {
  local geometry WINDOW X Y WIDTH HEIGHT SCREEN
  geometry=$(xdotool getwindowgeometry --shell "$1") || x11_error "xdotool cannot tell where window $1 is" || return 1
  eval "$geometry"
  x11_x=$X x11_y=$Y x11_width=$WIDTH x11_height=$HEIGHT
}

# Gives window $1 the keyboard focus. (windowactivate needs a window manager.)
x11_focus() {
  timeout 5 xdotool windowfocus --sync "$1" >/dev/null 2>&1 ||
    timeout 5 xdotool windowfocus --sync "$1" >/dev/null 2>&1 ||
    x11_error "could not focus window $1"
}

# Puts a marker on the clipboard, so that a copy that did not happen is not mistaken for one.
# xclip -i stays behind as the owner: its output must not hold our pipes open.
x11__mark_clipboard() {
  x11__marker="x11-marker-$RANDOM$RANDOM"
  printf '%s' "$x11__marker" | xclip -selection clipboard -i >/dev/null 2>&1
}

# Copies the focused widget's whole text with ctrl+a ctrl+c and prints it exactly (keep it in a
# file: $(...) would drop trailing line breaks). Fails if nothing was copied.
x11__copy_focused() {
  local text end
  x11__mark_clipboard
  xdotool key --clearmodifiers ctrl+a ctrl+c
  x11__now; end=$((x11_now + 1000000))
  while :; do
    sleep 0.1
    text=$(timeout 5 xclip -selection clipboard -o 2>/dev/null; printf x)
    text=${text%x}
    [[ $text != "$x11__marker" ]] && { printf '%s' "$text"; return 0; }
    x11__before_deadline "$end" || return 1
  done
}

# Copies the whole text of whatever has the keyboard focus with ctrl+a ctrl+c, no click first, and
# prints it exactly (see x11__copy_focused).
x11_copy_focused() {
  x11__copy_focused || x11_error "ctrl+a ctrl+c copied nothing"
}

# Lists the viewable windows of process $1 other than window $2, one "id: what xwininfo says" a
# line (popups included: they carry the process id too). Prints nothing if there are none.
x11_other_windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    ((id == $2)) && continue
    echo "$id: $(xwininfo -id "$id" | grep -E 'Width|Height|Override' | xargs)"
  done
}

# Prints the text of the report area of main window $1 (which fills the window's middle), as the
# clipboard gets it. Click into it first: after a dialog the focus may be elsewhere and a leftover
# completion popup may take the first click, hence two clicks (ctrl+a undoes any word selection).
x11_copy_text() {
  local win=$1 WINDOW X Y WIDTH HEIGHT SCREEN
  x11_focus "$win" || return 1
  eval "$(xdotool getwindowgeometry --shell "$win")" || return 1
  xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT / 2)) click 1 sleep 0.1 click 1
  x11__copy_focused || x11_error "nothing was copied from window $win (does it still respond?)"
}

# Copies the report area of window $1 out into file $3 until its text starts with $2 and goes on
# past it (a probe may still run), for at most $4 seconds (default 30).
x11_wait_text() {
  local win=$1 prefix=$2 out=$3 end text
  x11__now; end=$((x11_now + ${4:-30} * 1000000))
  while :; do
    if x11_copy_text "$win" >"$out" 2>/dev/null; then
      text=$(cat "$out"; printf x)
      [[ ${text%x} == "$prefix"?* ]] && return 0
    fi
    x11__before_deadline "$end" || break
    sleep 0.3
  done
  x11_error "window $win does not show a text starting with '$prefix' after ${4:-30} s"
}

# Gives every non-ASCII character of $1 a key of its own in the server's keymap. xdotool types a
# character that has no key by mapping a spare key for a moment; a busy program that reads the
# keymap after it was put back sees no character, and letters go missing. A key that stays put
# avoids that.
x11_bind_keys() {
  "$x11_python" - "$1" <<'EOF' || x11_error "could not add keys for the characters of '$1'"
import sys
from Xlib import display
d = display.Display()
first, last = d.display.info.min_keycode, d.display.info.max_keycode
keymap = d.get_keyboard_mapping(first, last - first + 1)
present = {keysym for keysyms in keymap for keysym in keysyms}
spare = [first + i for i, keysyms in enumerate(keymap) if not any(keysyms)]
for c in sorted({c for c in sys.argv[1] if ord(c) >= 0x80}):
    keysym = ord(c) if ord(c) <= 0xFF else 0x1000000 + ord(c)  # Latin-1 keysyms equal the code
    if keysym not in present:
        d.change_keyboard_mapping(spare.pop(), [(keysym, keysym)])
d.sync()
EOF
}

# File > Load File in main window $1 (Alt+F, L), then types the full path $2 into Qt's file
# dialog, and checks the typed text (copied back out of the name field). Sets x11_dialog to the
# dialog's window id; the dialog stays open.
x11_type_in_dialog() {
  local win=$1 path=$2 typed='' try
  x11_dialog=''
  for try in 1 2; do
    x11_focus "$win" || return 1
    xdotool key --clearmodifiers alt+f l
    x11_dialog=$(x11_wait_window '^Open$' 10 2>/dev/null) && break
    xdotool key --clearmodifiers Escape Escape # a menu left open
  done
  [[ -n $x11_dialog ]] || x11_error "the Open dialog did not appear after Alt+F, L" || return 1
  x11_bind_keys "$path" || return 1
  x11_focus "$x11_dialog" || return 1
  for try in 1 2 3; do
    xdotool key --clearmodifiers ctrl+a # typing replaces whatever is there
    xdotool type --delay 15 -- "$path"
    typed=$(x11__copy_focused) && [[ $typed == "$path" ]] && break
    echo "note: the name field holds '$typed'; typing again" >&2
  done
  [[ $typed == "$path" ]] || x11_error "the dialog's name field holds '$typed', not '$path'"
}

# x11_type_in_dialog, then Return. A completion popup may take the first Return: if the dialog is
# still there, Return again. Returns once the dialog has closed.
x11_load_file() {
  x11_type_in_dialog "$@" || return 1
  xdotool key --clearmodifiers Return
  x11_window_gone '^Open$' 3 && return 0
  echo "note: the dialog is still open after Return (completion popup?); Return again" >&2
  xdotool key --clearmodifiers Return
  x11_window_gone '^Open$' 15 || x11_error "the Open dialog did not close after Return, Return"
}

# Help > About in main window $1 (Alt+H, A); prints the About box's window id once it shows.
x11_open_about() {
  x11_focus "$1" || return 1
  xdotool key --clearmodifiers alt+h a
  x11_wait_window '^About$' 20 || x11_error "the About box did not appear after Alt+H, A"
}

# Asks window $1 to close as a window manager would (WM_DELETE_WINDOW).
x11_close_window() {
  "$x11_python" "$x11_lib_dir/wmclose.py" "$1" || x11_error "could not send WM_DELETE_WINDOW to window $1"
}

# Saves a PNG of window $2 (default: the whole screen) to $1.
x11_screenshot() {
  import -window "${2:-root}" "$1" || x11_error "could not take a screenshot into $1"
}

# x11_make_clip PATH [SETTING...] [FFMPEG OPTION...]: a clip made with FFmpeg for a test or a
# demonstration to load: a test picture and a 440 Hz tone in H.264 and AAC, in the container that
# PATH's ending names. Each SETTING is NAME=VALUE: seconds (default 1), size (320x240), picture (an
# FFmpeg test source, testsrc), sample_rate (the tone's, 44100), title (none). The FFmpeg options
# after them come after the codecs above, so that they may replace them (-c:v mpeg4 -an).
x11_make_clip() {
  local path=$1 seconds=1 size=320x240 picture=testsrc sample_rate=44100 title=''
  shift
  while [[ ${1:-} =~ ^(seconds|size|picture|sample_rate|title)= ]]; do
    local "$1"
    shift
  done
  local options=(-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest)
  [[ -z $title ]] || options+=(-metadata "title=$title")
  ffmpeg -y -loglevel error -f lavfi -i "$picture=size=$size:rate=25:duration=$seconds" \
    -f lavfi -i "sine=frequency=440:sample_rate=$sample_rate:duration=$seconds" \
    "${options[@]}" "$@" "$path" </dev/null || x11_error "ffmpeg could not make $path"
}

# Writes to file $2 what the report area must hold once media file $1 has been probed: the path,
# "\n\n", and the cut of what ffmpeg prints into a pipe as the program runs it (ffmpeg -i PATH,
# stdin from /dev/null, stdout and stderr merged). Done on bytes as the program does it on the
# decoded text: NULs removed, bytes <= 0x20 trimmed at both ends of the whole output (UTF-8
# continuation bytes are all >= 0x80, so this equals trimming the decoded text), then the text
# after the first "Input #0," (its leading space kept) and before the last "At least one output
# file must be specified" after that. ffmpeg's output must be valid UTF-8, unless $3 names the
# 8-bit character set (as iconv knows it) that all of its non-ASCII bytes are in. The array
# x11_probe_command, if set, is the command to run instead of ffmpeg (it gets -i PATH).
x11_expected_report() {
  local LC_ALL=C output report lead trail charset=${3:-}
  output=$({ "${x11_probe_command[@]:-ffmpeg}" -i "$1" </dev/null 2>&1 || true; } | tr -d '\000'; printf x)
  output=${output%x}
  lead=${output%%[!$'\001'-' ']*}
  output=${output#"$lead"}
  trail=${output##*[!$'\001'-' ']}
  output=${output%"$trail"}
  [[ $output == *"Input #0,"* ]] || x11_error "ffmpeg's output for $1 has no 'Input #0,': $output" || return 1
  if [[ -n $charset ]]; then
    output=$(iconv -f "$charset" -t UTF-8 <<<"$output" && printf x) ||
      x11_error "ffmpeg's output for $1 is not in $charset" || return 1
    output=${output%$'\n'x}
  fi
  iconv -f UTF-8 -t UTF-8 <<<"$output" >/dev/null 2>&1 ||
    x11_error "ffmpeg's output for $1 is not valid UTF-8; the program would show replacement characters" ||
    return 1
  report=${output#*"Input #0,"}
  # FFmpeg's own end marker is its last line; an earlier one came from the file.
  report=${report%"At least one output file must be specified"*}
  printf '%s\n\n%s' "$1" "$report" >"$2"
}

# Whether the report copied out into file $2 is the one expected in file $1: byte for byte, with
# one allowance: the clipboard may lack the report's final line break. The report area's text ends
# with "\n" (ffmpeg ends its description with one), and whether the empty line after it comes out
# of a select-all copy is Qt's business, not the program's. Nothing else may differ.
x11_report_matches() {
  cmp -s "$1" "$2" && return 0
  [[ $(tail -c 1 "$1" | od -An -tx1) == " 0a" ]] && head -c -1 "$1" | cmp -s - "$2"
}

# Copies the report area of window $1 out into file $3 until it matches the report expected in
# file $2 (a probe may still run), for at most $4 seconds (default 30). If it never does, shows
# how the two differ.
x11_wait_report() {
  local win=$1 expected=$2 actual=$3 end
  x11__now; end=$((x11_now + ${4:-30} * 1000000))
  while :; do
    if x11_copy_text "$win" >"$actual" 2>"$actual.err" && x11_report_matches "$expected" "$actual"; then
      cmp -s "$expected" "$actual" || echo "   (the clipboard lacks the final line break; allowed)"
      return 0
    fi
    x11__before_deadline "$end" || break
    sleep 0.3
  done
  {
    cat "$actual.err"
    echo "--- diff of expected and actual report:"
    diff -u --label expected --label actual "$expected" "$actual" || true
    echo "--- the ends of both, as bytes:"
    tail -c 48 "$expected" | od -c
    tail -c 48 "$actual" | od -c
  } >&2
  x11_error "window $win does not show the report in $expected after ${4:-30} s"
}

# x11_start_main_window PROGRAM: starts PROGRAM (its output in $tmp/quorvel.log) and waits for its
# main window; sets quorvel_pid, win, the window's corner main_x and main_y, and the middle of its
# report area report_x and report_y.
x11_start_main_window() {
  x11_start_program "$tmp/quorvel.log" "$1"
  quorvel_pid=$x11_program_pid
  win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"
  x11_geometry "$win" || x11_fail "where is the main window?"
  main_x=$x11_x main_y=$x11_y
  report_x=$((main_x + x11_width / 2)) report_y=$((main_y + x11_height / 2))
}

# x11_place_left_of WIN LEFT MIDDLE: moves window WIN so that it ends 60 pixels left of the column
# LEFT, its middle on the row MIDDLE; sets x11_middle_x and x11_middle_y to the middle's point.
x11_place_left_of() {
  local left top
  x11_geometry "$1" || return 1
  left=$(($2 - x11_width - 60)) top=$(($3 - x11_height / 2))
  ((left >= 0)) || x11_error "no room for window $1 left of column $2" || return 1
  xdotool windowmove --sync "$1" "$left" "$top" || return 1
  x11_middle_x=$((left + x11_width / 2)) x11_middle_y=$((top + x11_height / 2))
}

# x11_drag_onto FROM_X FROM_Y TO_X TO_Y: presses the button at FROM and moves the pointer to TO in
# steps, as a hand would, then a few times over TO, so that the target there has answered before
# the button is let go; the button stays down.
x11_drag_onto() {
  local i
  xdotool mousemove "$1" "$2" sleep 0.2 mousedown 1
  for ((i = 1; i <= 8; i++)); do
    xdotool mousemove $(($1 + ($3 - $1) * i / 8)) $(($2 + ($4 - $2) * i / 8)) sleep 0.05
  done
  for ((i = 0; i < 6; i++)); do
    xdotool mousemove $(($3 + i % 2 * 4)) "$4" sleep 0.2
  done
}

# x11_processes_where FIELD VALUE: the ids of the processes whose /proc/PID/stat field FIELD (4: the
# parent, 5: the process group) is VALUE.
x11_processes_where() {
  local stat line fields
  for stat in /proc/[0-9]*/stat; do
    read -r line 2>/dev/null <"$stat" || continue
    read -r -a fields <<<"${line##*) }" # the fields from the third on
    [[ ${fields[$1 - 3]} == "$2" ]] && echo "${line%% *}"
  done
  return 0
}

# For the test scripts: x11_step MESSAGE prints it with the seconds since the library was
# sourced; x11_fail MESSAGE says what failed, shows what the programs started here printed (every
# log in the temporary folder) and, if Xvfb has ended, its own last words, then exits 1.
x11_started=$SECONDS
# The main window's title: the program's name and version.
x11_main_title="Quorvel ${QUORVEL_VERSION:?the version is not set}"
x11_main_title_pattern="^${x11_main_title//./\\.}\$"
x11_step() { echo "[$((SECONDS - x11_started))s] $*"; }
x11_fail() {
  echo "FAIL: $*" >&2
  local log
  for log in "${x11_tmp:-/nonexistent}"/*.log; do
    [[ -s $log && ${log##*/} != xvfb.log ]] || continue
    echo "--- the output of ${log##*/}:" >&2
    cat "$log" >&2
  done
  if [[ -n ${x11_xvfb_pid:-} ]] && ! kill -0 "$x11_xvfb_pid" 2>/dev/null; then
    echo "--- Xvfb has ended; its output:" >&2
    cat "$x11_tmp/xvfb.log" >&2
  fi
  exit 1
}

# The opening of an end-to-end test: x11_test_begin [NEEDED...] fails the test unless the tools
# these helpers use are there and each NEEDED can be run (a name: a command on PATH; a path: the
# program under test, a fake tool), then makes the temporary folder (x11_tmp, also tmp) and a fresh
# home (x11_fresh_home).
x11_test_begin() {
  local needed
  x11_require || x11_fail "tools are missing"
  for needed in "$@"; do
    if [[ $needed == */* ]]; then
      [[ -f $needed && -x $needed ]] || x11_fail "no executable at $needed"
    else
      command -v "$needed" >/dev/null || x11_fail "$needed is missing (bash scripts/setup installs it)"
    fi
  done
  x11_make_tmp || x11_fail "no temporary folder"
  tmp=$x11_tmp
  x11_fresh_home || x11_fail "no home of its own"
}
