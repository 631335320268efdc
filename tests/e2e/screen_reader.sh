#!/usr/bin/env bash
# End-to-end test through the real accessibility bus (AT-SPI), on a virtual X display and a D-Bus
# session of its own, as a screen reader sees the program:
#   1. the report area is a text named "Report"; the menus and their items are named by their
#      words alone ("File", not the caption " File " with its spaces);
#   2. Help > About, opened with the keys (an action that opens a modal box would not return
#      until it closes): both addresses are links that can take the focus and offer an action;
#   3. doing each link's action hands its address to the desktop's opener (a stand-in xdg-open,
#      first on PATH, that writes down what it gets).
# Usage: screen_reader.sh PATH/TO/quorvel   (CTest: e2e_screen_reader)
set -euo pipefail
program=${1:?usage: screen_reader.sh PATH/TO/quorvel}
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../../scripts/lib/x11.sh"

web=https://quorvel.example.org/
mail=mailto:support@quorvel.example.org
bus_launcher=/usr/libexec/at-spi-bus-launcher

x11_test_begin dbus-launch "$bus_launcher" "$program"
"$x11_python" -c 'import pyatspi' 2>/dev/null || x11_fail "python3-pyatspi is missing (bash scripts/setup installs it)"

x11_step "starting Xvfb, a D-Bus session and the accessibility bus"
x11_start_xvfb || x11_fail "Xvfb did not start"
eval "$(dbus-launch --sh-syntax)" || x11_fail "dbus-launch failed"
x11_at_exit x11_end_process "$DBUS_SESSION_BUS_PID"
x11__watch "$DBUS_SESSION_BUS_PID"
"$bus_launcher" --launch-immediately >"$tmp/at-spi-bus.log" 2>&1 &
bus_pid=$!
x11_at_exit x11_end_process "$bus_pid"
x11__watch "$bus_pid"

# No desktop is recognised, so Qt hands addresses to xdg-open from PATH: ours writes them down.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\n' "$tmp/opened.txt" >"$tmp/bin/xdg-open"
chmod +x "$tmp/bin/xdg-open"
: >"$tmp/opened.txt"

x11_step "starting $program on $DISPLAY with accessibility on"
PATH=$tmp/bin:$PATH QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 x11_start_program "$tmp/quorvel.log" env -u XDG_CURRENT_DESKTOP "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"

x11_step "the report area's name"
"$x11_python" "$here/atspi_tree.py" report || x11_fail "the report area has no name"
x11_step "the menus' names"
"$x11_python" "$here/atspi_tree.py" menus || x11_fail "the menus' names"

x11_step "Help > About (Alt+H, A)"
x11_open_about "$win" >/dev/null || x11_fail "Help > About"
"$x11_python" "$here/atspi_tree.py" tree
x11_step "the links: focusable, with an action that opens their address"
"$x11_python" "$here/atspi_tree.py" links || x11_fail "the About box's links"

end=$((SECONDS + 20))
until grep -qxF "$web" "$tmp/opened.txt" && grep -qxF "$mail" "$tmp/opened.txt"; do
  ((SECONDS < end)) || x11_fail "the opener got '$(tr '\n' ' ' <"$tmp/opened.txt")', not $web and $mail"
  sleep 0.2
done
x11_step "the opener got: $(tr '\n' ' ' <"$tmp/opened.txt")"

x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_step "PASS"
