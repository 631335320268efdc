#!/usr/bin/env bash
# End-to-end test of the Load File dialog on a small scaled screen, 800 x 600 at scale 2, under a
# window manager that frames windows (openbox), on a virtual X display of its own:
#   1. File > Load File: the dialog's whole outer rectangle, frame and title bar included, lies on
#      the screen (Qt's usual size for it would be larger than the screen);
#   2. with a clip's path typed into the name field, a click on the dialog's Open button, where it
#      lies in the dialog's bottom-right corner, closes the dialog, and the report area shows the
#      clip's report;
#   3. closing the window as a window manager does ends the program.
# Usage: small_screen_dialog.sh PATH/TO/quorvel   (CTest: e2e_small_screen_dialog)
set -euo pipefail
program=${1:?usage: small_screen_dialog.sh PATH/TO/quorvel}
x11_screen=800x600x24
scale=2
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

# The middle of the Open button, from the bottom-right corner of the dialog's inside, in pixels at
# scale 1, as Qt's file dialog lays it out with Debian 12's fonts: the button is 80 x 22, above
# Cancel, at the right of the name field, whatever the dialog's size.
open_from_right=51 open_from_bottom=50
# How long the program has to correct the dialog's place once the frame is known.
settle=10

x11_require || x11_fail "tools are missing"
command -v openbox >/dev/null || x11_fail "openbox is missing (bash scripts/setup installs it)"
[[ -x $program ]] || x11_fail "no executable at $program"
x11_make_tmp || x11_fail "no temporary folder"
tmp=$x11_tmp
x11_fresh_home || x11_fail "no home of its own"

clip="$tmp/Clips/small screen.mp4"
mkdir -p "${clip%/*}"
ffmpeg -y -loglevel error -f lavfi -i "testsrc=size=320x240:rate=25:duration=1" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$clip" </dev/null || x11_fail "ffmpeg could not make $clip"
x11_expected_report "$clip" "$tmp/expected" || x11_fail "cannot tell what the report must be"

x11_step "starting Xvfb ($x11_screen) and openbox"
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_start_openbox || x11_fail "openbox did not start"
read -r screen_width screen_height < <(xdotool getdisplaygeometry) || x11_fail "xdotool cannot tell the screen's size"

x11_step "starting $program on $DISPLAY at scale $scale"
x11_start_program "$tmp/quorvel.log" env QT_SCALE_FACTOR="$scale" "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"

x11_step "File > Load File, the clip's path typed"
x11_type_in_dialog "$win" "$clip" || x11_fail "typing the clip's path into the Load File dialog"
dialog=$x11_dialog

# on_screen: whether the dialog's frame is known and its whole outer rectangle lies on the screen.
# Sets seen to what it saw.
on_screen() {
  local left top right bottom
  x11_frame_extents "$dialog" && x11_inside_geometry "$dialog" || { seen="no frame (yet)"; return 1; }
  left=$((x11_inside_x - x11_frame_left)) top=$((x11_inside_y - x11_frame_top))
  right=$((x11_inside_x + x11_inside_width + x11_frame_right))
  bottom=$((x11_inside_y + x11_inside_height + x11_frame_bottom))
  seen="outer $((right - left))x$((bottom - top)) at $left,$top (inside ${x11_inside_width}x$x11_inside_height)"
  seen+=" on a ${screen_width}x$screen_height screen"
  ((left >= 0 && top >= 0 && right <= screen_width && bottom <= screen_height))
}
x11__now; end=$((x11_now + settle * 1000000))
until on_screen; do
  x11__before_deadline "$end" || x11_fail "the dialog does not lie on the screen: $seen"
  sleep 0.2
done
x11_step "the dialog lies on the screen: $seen"

x11_step "clicking its Open button"
open_x=$((x11_inside_x + x11_inside_width - open_from_right * scale))
open_y=$((x11_inside_y + x11_inside_height - open_from_bottom * scale))
xdotool mousemove "$open_x" "$open_y" click 1
# The name field's completion box, which typing opened, takes the first click to close itself.
if ! x11_window_gone '^Open$' 3; then
  echo "note: the dialog is still open after a click (completion popup?); clicking again" >&2
  xdotool click 1
  x11_window_gone '^Open$' 15 || x11_fail "the dialog is still open after two clicks at $open_x,$open_y"
fi
x11_wait_report "$win" "$tmp/expected" "$tmp/actual" || x11_fail "the report area does not show the clip's report"
x11_step "the dialog closed and the report is the clip's"

x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
x11_step "PASS: the program ended (status 0)"
