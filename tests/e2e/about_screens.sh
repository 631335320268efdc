#!/usr/bin/env bash
# End-to-end test of where the About box of the real executable opens when the display has two
# monitors side by side (a virtual X display split in two with xrandr --setmonitor, as a desktop
# with two screens is), driven with the keyboard:
#   1. with the main window moved onto the right monitor, Help > About opens the box centred on
#      that monitor, as a dialog of the main window (WM_TRANSIENT_FOR) that offers the window
#      manager no minimise or maximise (_MOTIF_WM_HINTS);
#   2. with the main window back on the left monitor, the box opens centred there;
#   3. at scale 2, where the box is wider than the monitor, it takes the monitor's width at most
#      and its OK button, clicked where it shows, closes it.
# Usage: about_screens.sh PATH/TO/quorvel   (CTest: e2e_about_screens)
set -euo pipefail
program=${1:?usage: about_screens.sh PATH/TO/quorvel}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

# Each monitor is half of the 1280 x 1024 screen: wide enough for the main window at scale 1.
monitor_width=640 monitor_height=1024
# How far from a monitor's middle the box may be, in pixels: an odd size splits unevenly.
centre_tolerance=3
# OK's size and its room to the box's right and bottom edges, unscaled.
ok_width=81 ok_height=25 ok_right=17 ok_bottom=8

# require_on_monitor WINDOW LEFT NAME: the window lies within the monitor whose left edge is at
# LEFT, centred on it.
require_on_monitor() {
  local dx dy where
  x11_geometry "$1" || x11_fail "where is the About box?"
  where="the About box (${x11_width}x$x11_height at $x11_x,$x11_y)"
  ((x11_x >= $2 && x11_y >= 0 && x11_x + x11_width <= $2 + monitor_width && x11_y + x11_height <= monitor_height)) ||
    x11_fail "$where does not lie within the $3 monitor"
  # Twice the distance between the middles, to stay with whole numbers.
  dx=$((2 * (x11_x - $2) + x11_width - monitor_width)) dy=$((2 * x11_y + x11_height - monitor_height))
  dx=${dx#-} dy=${dy#-}
  ((dx <= 2 * centre_tolerance && dy <= 2 * centre_tolerance)) || x11_fail "$where is not centred on the $3 monitor"
  x11_step "$where is centred on the $3 monitor"
}

# move_main LEFT: moves the main window onto the monitor whose left edge is at LEFT.
move_main() {
  xdotool windowmove --sync "$win" $(($1 + 2)) 100 || x11_fail "could not move the main window"
  sleep 0.5 # the program learns the move from the X server
}

# close_box_with_return WINDOW
close_box_with_return() {
  x11_focus "$1" || x11_fail "could not focus the About box"
  xdotool key --clearmodifiers Return
  x11_window_gone '^About$' 20 || x11_fail "the About box is still open 20 s after Return"
}

# start_quorvel [ENVIRONMENT...]: starts the program and waits for its main window; sets win.
start_quorvel() {
  x11_start_program "$x11_tmp/quorvel.log" env "$@" "$program"
  win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"
}

x11_test_begin xrandr "$program"

x11_step "starting Xvfb with two monitors side by side"
x11_start_xvfb || x11_fail "Xvfb did not start"
xrandr --setmonitor left "$monitor_width/169x$monitor_height/271+0+0" screen >/dev/null &&
  xrandr --setmonitor right "$monitor_width/169x$monitor_height/271+$monitor_width+0" none >/dev/null ||
  x11_fail "xrandr could not split the screen"
x11_step "$(xrandr --listmonitors | tr '\n' ' ')"

x11_step "starting $program on $DISPLAY"
start_quorvel
x11_step "the main window on the right monitor, then Help > About (Alt+H, A)"
move_main "$monitor_width"
about=$(x11_open_about "$win") || x11_fail "Help > About"
require_on_monitor "$about" "$monitor_width" right
owner=$(xprop -id "$about" WM_TRANSIENT_FOR) || x11_fail "xprop cannot read the About box"
[[ $owner =~ \#\ (0x[0-9a-f]+) ]] && ((BASH_REMATCH[1] == win)) ||
  x11_fail "the About box is not a dialog of the main window ($win): $owner"
hints=$(xprop -id "$about" _MOTIF_WM_HINTS) || x11_fail "xprop cannot read the About box"
# Flags, functions, decorations: minimise and maximise are functions 8 and 16, decorations 32 and 64.
[[ $hints =~ =\ (0x[0-9a-f]+),\ (0x[0-9a-f]+),\ (0x[0-9a-f]+) ]] || x11_fail "the About box has no window manager hints: $hints"
flags=${BASH_REMATCH[1]} functions=${BASH_REMATCH[2]} decorations=${BASH_REMATCH[3]}
((flags & 1 && !(functions & 1) && !(functions & 24))) || x11_fail "the About box can be minimised or maximised: $hints"
((flags & 2 && !(decorations & 1) && !(decorations & 96))) || x11_fail "the About box asks for minimise or maximise buttons: $hints"
x11_step "a dialog of the main window, without minimise or maximise ($hints)"
close_box_with_return "$about"

x11_step "the main window back on the left monitor, then Help > About"
move_main 0
about=$(x11_open_about "$win") || x11_fail "Help > About, the second time"
require_on_monitor "$about" 0 left
close_box_with_return "$about"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"

x11_step "at scale 2 the box is wider than a monitor"
start_quorvel QT_SCALE_FACTOR=2
about=$(x11_open_about "$win") || x11_fail "Help > About at scale 2"
require_on_monitor "$about" 0 left
# The middle of OK, where it is drawn at the box's bottom right.
xdotool mousemove $((x11_x + x11_width - 2 * (ok_right + ok_width / 2))) \
  $((x11_y + x11_height - 2 * (ok_bottom + ok_height / 2))) click 1
x11_window_gone '^About$' 20 || x11_fail "a click where OK should show did not close the box"
x11_step "OK shows on the monitor and closes the box"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
x11_step "PASS"
