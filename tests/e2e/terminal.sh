#!/usr/bin/env bash
# End-to-end test of the probe tool's confinement as a person meets it who starts Quorvel from a
# terminal window: the real executable runs in a session whose controlling terminal is a
# pseudo-terminal of the test's own, and Load File probes a file with a fake probe tool that tries to type
# into that terminal (TIOCSTI), as a tool taken over by a crafted file could, to have the shell run
# a command once the window closes. Nothing arrives in the terminal's input queue, and the report
# says that the terminal was refused. The same tool started bare from such a terminal does type
# into it, so the check can fail.
# Usage: terminal.sh PATH/TO/quorvel PATH/TO/fakeprobe   (CTest: e2e_terminal)
set -euo pipefail
usage="usage: terminal.sh PATH/TO/quorvel PATH/TO/fakeprobe"
program=${1:?$usage}
fakeprobe=${2:?$usage}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib/x11.sh"

x11_test_begin "$program" "$fakeprobe"

x11_stage_program "$program" "$fakeprobe" || x11_fail "could not stage the program with the fake tool"
mkdir -p "$tmp/work"

# The report holds no "Input #0,", so it shows all the tool printed.
cd "$tmp/work"
clip=$tmp/work/attempt.mp4
printf '%s\n' 'attempt=type-terminal' 'probed' >"$clip"

x11_step "the bare tool, started from a terminal, types into it"
bare=$("$x11_python" "$here/in_terminal.py" "$x11_staged_tool" -i "$clip" 2>&1 </dev/null) ||
  x11_fail "the bare tool failed: $bare"
if [[ $bare != *"type-terminal: done"* ]]; then
  x11_step "SKIP: this kernel refuses TIOCSTI to every program: $bare"
  exit 77
fi
[[ $bare == *"waiting input: 5" ]] || x11_fail "the bare tool typed, but the terminal holds no input: $bare"

x11_start_xvfb || x11_fail "no X server"
x11_start_program "$tmp/quorvel.log" "$x11_python" "$here/in_terminal.py" "$x11_staged_program"
win=$(x11_wait_window '^Quorvel') || x11_fail "no main window"

x11_step "Load File probes a file with a tool that tries to type into Quorvel's terminal"
x11_load_file "$win" "$clip" || x11_fail "Load File"
x11_wait_text "$win" "$clip"$'\n\ntype-terminal: ' "$tmp/actual" || x11_fail "no report"
report=$(cat "$tmp/actual")
[[ $report == "$clip"$'\n\ntype-terminal: EACCES\nprobed' || $report == "$clip"$'\n\ntype-terminal: ENXIO\nprobed' ]] ||
  x11_fail "the report should say the terminal was refused: $report"

x11_step "closing the window; the terminal's input queue"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
grep -qx 'waiting input: 0' "$tmp/quorvel.log" ||
  x11_fail "something arrived in the terminal: $(grep 'waiting input' "$tmp/quorvel.log")"
x11_step "PASS: nothing arrived in the terminal"
