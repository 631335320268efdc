#!/usr/bin/env bash
# End-to-end test of the windows' size and place under a real window manager (openbox), which
# frames each window only once it is mapped, on a virtual X display of its own:
#   1. the main window's outer rectangle, frame included, is 636 x 554 times the scale factor, or
#      the screen's size where that is smaller, and it is centred on the screen;
#   2. Help > About (Alt+H, A): the box keeps its inside size and its outer rectangle is centred;
#   3. each whole frame, title bar included, lies on the screen;
#   4. a window that is moved 0.15 s after it appears stays where it was moved.
# The frame comes from _NET_FRAME_EXTENTS, the inside from the X server (xwininfo).
# Usage: framed_windows.sh PATH/TO/quorvel [SCALE [SCREEN]]   (CTest: e2e_framed_windows, ..._scale2,
# ..._scale1_5 on a 1280 x 800 screen, where rounding to device pixels once put the frame a pixel
# below the screen)
set -euo pipefail
program=${1:?usage: framed_windows.sh PATH/TO/quorvel [SCALE [SCREEN]]}
scale=${2:-1}
x11_screen=${3:-1280x1024x24}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

# How far a size or a middle may be off, in pixels: Qt keeps the frame in scaled pixels, so at
# scale 2 an odd side of the frame is rounded, and an odd size splits unevenly.
tolerance=2
# How long the program has to correct its place once the frame is known.
settle=10

# check_framed WINDOW NAME WIDTH HEIGHT OUTER: whether the window's frame is known, its whole
# outer rectangle lies on the screen and is centred on it, and its size is WIDTH x HEIGHT (the
# outer size if OUTER is "outer", the inside's otherwise). Sets framed_report to what it saw.
check_framed() {
  local win=$1 name=$2 width=$3 height=$4 which=$5 left top right bottom dx dy w h
  if ! { x11_frame_extents "$win" && x11_inside_geometry "$win"; }; then
    framed_report="$name has no frame (yet)"
    return 1
  fi
  left=$((x11_inside_x - x11_frame_left)) top=$((x11_inside_y - x11_frame_top))
  right=$((x11_inside_x + x11_inside_width + x11_frame_right))
  bottom=$((x11_inside_y + x11_inside_height + x11_frame_bottom))
  framed_report="$name: inside ${x11_inside_width}x$x11_inside_height at $x11_inside_x,$x11_inside_y,"
  framed_report+=" frame $x11_frame_left,$x11_frame_right,$x11_frame_top,$x11_frame_bottom (left, right, top, bottom),"
  framed_report+=" outer $((right - left))x$((bottom - top)) at $left,$top on a ${screen_width}x$screen_height screen"
  ((left >= 0 && top >= 0 && right <= screen_width && bottom <= screen_height)) || return 1
  # Twice the distance between the middles, to stay with whole numbers.
  dx=$((left + right - screen_width)) dy=$((top + bottom - screen_height))
  ((${dx#-} <= 2 * tolerance && ${dy#-} <= 2 * tolerance)) || return 1
  if [[ $which == outer ]]; then
    w=$((right - left)) h=$((bottom - top))
  else
    w=$x11_inside_width h=$x11_inside_height
  fi
  dx=$((w - width)) dy=$((h - height))
  ((${dx#-} <= tolerance && ${dy#-} <= tolerance))
}

# require_framed as check_framed, waiting up to $settle seconds for the program's correction.
require_framed() {
  local end
  x11__now; end=$((x11_now + settle * 1000000))
  until check_framed "$@"; do
    x11__before_deadline "$end" || x11_fail "$framed_report; wanted $3x$4 ($5), centred, all on the screen"
    sleep 0.2
  done
  x11_step "$framed_report"
}

x11_test_begin openbox "$program"

x11_step "starting Xvfb and openbox"
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_start_openbox || x11_fail "openbox did not start"
read -r screen_width screen_height < <(xdotool getdisplaygeometry) || x11_fail "xdotool cannot tell the screen's size"

x11_step "starting $program on $DISPLAY at scale $scale"
x11_start_program "$x11_tmp/quorvel.log" env QT_SCALE_FACTOR="$scale" "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"
# scaled SIZE: SIZE times the scale factor, in whole device pixels.
scaled() { awk -v size="$1" -v scale="$scale" 'BEGIN { printf "%d", size * scale + 0.5 }'; }
want_width=$(scaled 636) want_height=$(scaled 554)
((want_width <= screen_width)) || want_width=$screen_width
((want_height <= screen_height)) || want_height=$screen_height
require_framed "$win" "the main window" "$want_width" "$want_height" outer

x11_step "Help > About (Alt+H, A)"
about=$(x11_open_about "$win") || x11_fail "Help > About"
require_framed "$about" "the About box" "$(scaled 418)" "$(scaled 122)" inside

x11_step "Return closes the box; closing the main window (WM_DELETE_WINDOW) ends the program"
x11_focus "$about" || x11_fail "could not focus the About box"
xdotool key --clearmodifiers Return
x11_window_gone '^About$' 20 || x11_fail "the About box is still open 20 s after Return"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"

x11_step "starting it again and moving the window 0.15 s after it appears"
x11_start_program "$x11_tmp/quorvel-moved.log" env QT_SCALE_FACTOR="$scale" "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear again"
sleep 0.15
xdotool windowmove "$win" 17 33 || x11_fail "xdotool could not move the window"
# The move is done once the inside has reached the new place (the window manager may put the frame
# or the inside there); then it must stay, however the program's placement and the framing go on.
# No placement of the program's own puts the window there.
end=$(($(date +%s) + settle))
until x11_inside_geometry "$win" && ((x11_inside_x >= 12 && x11_inside_x <= 22 && x11_inside_y >= 28 && x11_inside_y <= 70)); do
  (($(date +%s) < end)) || x11_fail "the window did not move: inside at $x11_inside_x,$x11_inside_y"
  sleep 0.1
done
moved="$x11_inside_x,$x11_inside_y"
for _ in {1..15}; do
  sleep 0.2
  x11_inside_geometry "$win" || x11_fail "the window is gone"
  [[ "$x11_inside_x,$x11_inside_y" == "$moved" ]] ||
    x11_fail "the window moved to $moved went back to $x11_inside_x,$x11_inside_y"
done
x11_step "the window stayed at $moved for 3 s"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
x11_step "PASS"
