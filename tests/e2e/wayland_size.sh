#!/usr/bin/env bash
# End-to-end test of the main window's size on Wayland at scale 2: the real main window (shown by
# windowsize, which says its outer size each time it changes) under weston on a headless 1280 x 800
# output, whose desktop shell keeps a panel of 32 pixels at the top. The window, frame included,
# must fit below the panel: Wayland tells no program where the panel is, so the window's own bound
# (the output's size) is not enough. Weston's headless output takes no input; the size is all that
# is checked.
# Usage: wayland_size.sh PATH/TO/quorvel PATH/TO/windowsize   (CTest: e2e_wayland_size)
set -euo pipefail
windowsize=${2:?usage: wayland_size.sh PATH/TO/quorvel PATH/TO/windowsize}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

width=1280 height=800
# The height of weston's panel, in the output's pixels (its scale is 1).
panel=32
# Qt rounds the frame of a window at scale 2 to whole scaled pixels.
tolerance=2

for tool in weston "$windowsize"; do
  command -v "$tool" >/dev/null || x11_fail "$tool is missing (bash scripts/setup installs weston)"
done
x11_make_tmp || x11_fail "no temporary folder"
tmp=$x11_tmp
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/runtime
mkdir -p "$XDG_CONFIG_HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR" || x11_fail "no home of its own"
unset DISPLAY

printf '[core]\nidle-time=0\n[shell]\npanel-position=top\n' >"$tmp/weston.ini"
x11_step "starting weston on a headless ${width}x$height output"
weston --config="$tmp/weston.ini" --backend=headless-backend.so --width=$width --height=$height \
  --socket=quorvel-test >"$tmp/weston.log" 2>&1 &
weston_pid=$!
x11_at_exit x11_end_process "$weston_pid"
x11__watch "$weston_pid"
x11__now; end=$((x11_now + 30000000))
until [[ -S $XDG_RUNTIME_DIR/quorvel-test ]]; do
  kill -0 "$weston_pid" 2>/dev/null || x11_fail "weston has ended"
  x11__before_deadline "$end" || x11_fail "weston made no socket within 30 s"
  sleep 0.1
done

x11_step "showing the main window at scale 2"
WAYLAND_DISPLAY=quorvel-test QT_QPA_PLATFORM=wayland QT_SCALE_FACTOR=2 x11_start_program "$tmp/windowsize.log" "$windowsize"
# fits: whether the last size the window said fits below the panel. Sets said to that line.
fits() {
  local w h
  said=$(grep '^outer ' "$tmp/windowsize.log" | tail -n 1)
  [[ $said =~ ^outer\ ([0-9]+)x([0-9]+)\  ]] || return 1
  w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]}
  ((w <= width + tolerance && h <= height - panel + tolerance))
}
x11__now; end=$((x11_now + 30000000))
until fits; do
  kill -0 "$x11_program_pid" 2>/dev/null || x11_fail "the program has ended"
  x11__before_deadline "$end" ||
    x11_fail "the window does not fit below the panel: '${said:-nothing said}' on ${width}x$height with a $panel-pixel panel"
  sleep 0.2
done
x11_step "PASS: the window fits below the panel: $said"
