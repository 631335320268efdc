#!/usr/bin/env bash
# End-to-end test of the real executable on a virtual X display of its own, driven with the
# keyboard as a person would:
#   1. File > Load File, a typed full path (spaces, non-ASCII letters) in Qt's file dialog;
#      the report area must hold exactly PATH, an empty line, and the part of the probe's output
#      between "Input #0," and "At least one output file must be specified";
#   2. F5 (Refresh) with the file unchanged gives the same report; after the file was replaced,
#      F5 shows the new file's report, so it really probes again;
#   3. after each Load File no window of the program but the main one is left on the screen (the
#      dialog's completion box), and Ctrl+A, Ctrl+C copy the new report at once, with no click;
#   4. a text file named notes.avi shows FFmpeg's error alone, without its banner: the built
#      probe tool runs FFmpeg with -hide_banner;
#   5. a clip whose name holds the end marker "At least one output file must be specified" shows
#      its whole report, streams included: only FFmpeg's own last marker ends the report;
#   6. an AVI file whose title is 8-bit Western text (as older files hold it) shows that title
#      as the characters it was written in, "Café Olé";
#   7. closing the window as a window manager does (WM_DELETE_WINDOW) ends the program;
#   8. started again, the dialog opens in the folder of the last file opened: the AVI's name alone,
#      typed, shows its report.
# Usage: load_file.sh PATH/TO/quorvel   (CTest: e2e_load_file)
set -euo pipefail
program=${1:?usage: load_file.sh PATH/TO/quorvel}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

x11_test_begin "$program"

clip="$tmp/Clips dir/Tëst clip ü.mp4"
mkdir -p "$(dirname "$clip")"

# expect_report FILE: what the report area must then hold for the clip (see x11_expected_report).
expect_report() { x11_expected_report "$clip" "$1" || x11_fail "cannot tell what the report must be"; }

# wait_for_report EXPECTED WHAT: waits until the report area holds the expected report.
wait_for_report() {
  x11_wait_report "$win" "$1" "$tmp/actual" || x11_fail "the report area does not show the expected report ($2)"
}

x11_step "making a clip: $clip"
x11_make_clip "$clip" title="Tëst" seconds=2 || x11_fail "no clip"
expect_report "$tmp/expected1"

x11_step "starting Xvfb"
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_step "starting $program on $DISPLAY"
x11_start_program "$tmp/quorvel.log" "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window '$x11_main_title' did not appear"

# same_report EXPECTED ACTUAL: x11_report_matches, but for the addresses in FFmpeg's messages
# ("[avi @ 0x55a98b8c2840]"), which differ from run to run.
same_report() {
  sed -E 's/ @ 0x[0-9a-f]+\]/ @ 0x]/g' "$1" >"$1.same"
  sed -E 's/ @ 0x[0-9a-f]+\]/ @ 0x]/g' "$2" >"$2.same"
  x11_report_matches "$1.same" "$2.same"
}

# load_typed PATH EXPECTED: File > Load File with the path typed, then the checks of step 3.
load_typed() {
  local others end
  x11_load_file "$win" "$1" || x11_fail "loading $1 through the Load File dialog"
  # Looked at before any key: the next key press would close a completion box left behind.
  sleep 0.5
  others=$(x11_other_windows "$x11_program_pid" "$win")
  [[ -z $others ]] || x11_fail "windows left on the screen after Load File: $others"
  x11__now; end=$((x11_now + 30000000))
  until x11_copy_focused >"$tmp/actual" 2>/dev/null && same_report "$2" "$tmp/actual"; do
    if ! x11__before_deadline "$end"; then
      diff -u --label expected --label copied "$2" "$tmp/actual" >&2 || true
      x11_fail "Ctrl+A, Ctrl+C straight after Load File do not copy the new report"
    fi
    sleep 0.3
  done
  others=$(x11_other_windows "$x11_program_pid" "$win")
  [[ -z $others ]] || x11_fail "windows left on the screen after Load File: $others"
}

x11_step "File > Load File, typing the path"
load_typed "$clip" "$tmp/expected1"
x11_step "report is as expected, no window left behind, copied without a click"

x11_step "F5 (Refresh), file unchanged"
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers F5
wait_for_report "$tmp/expected1" "after F5, file unchanged"

x11_step "F5 (Refresh) after replacing the file with another clip"
x11_make_clip "$clip" title="Tëst zwei" seconds=3 || x11_fail "no clip"
expect_report "$tmp/expected2"
cmp -s "$tmp/expected1" "$tmp/expected2" && x11_fail "the second clip's report should differ from the first's"
x11_focus "$win" || x11_fail "focus"
xdotool key --clearmodifiers F5
wait_for_report "$tmp/expected2" "after F5, file replaced"
x11_step "report shows the new clip"

x11_step "File > Load File, a text file named notes.avi"
notes="$tmp/Clips dir/notes.avi"
printf 'Shopping: milk, bread.\n' >"$notes"
# The whole output of the built tool is the report, as it holds no "Input #0,".
tool=$(dirname "$program")/../libexec/quorvel/clientinfo
printf '%s\n\n%s' "$notes" "$("$tool" -i "$notes" 2>&1 </dev/null)" >"$tmp/expected3"
load_typed "$notes" "$tmp/expected3"
grep -q 'configuration:' "$tmp/actual" && x11_fail "the report shows FFmpeg's banner"
[[ $(tail -n 1 "$tmp/actual") == "$notes: Invalid data found when processing input" ]] ||
  x11_fail "the report does not end with the error"
x11_step "the report is the error alone"

clip="$tmp/Clips dir/At least one output file must be specified.mp4"
x11_step "File > Load File, a clip named after the end marker: $clip"
x11_make_clip "$clip" title="Marked" seconds=1 || x11_fail "no clip"
expect_report "$tmp/expected-marker"
grep -q 'Stream #0:1' "$tmp/expected-marker" || x11_fail "the expected report of $clip lacks its streams"
load_typed "$clip" "$tmp/expected-marker"
x11_step "report shows its streams"

clip="$tmp/Clips dir/old title.avi"
x11_step "File > Load File, an AVI with an 8-bit title: $clip"
# FFmpeg copies an AVI's tags byte for byte, both into the file and back out of it.
x11_make_clip "$clip" size=160x120 title=$'Caf\xe9 Ol\xe9' -c:v mpeg4 -an || x11_fail "no clip"
x11_expected_report "$clip" "$tmp/expected-8bit" WINDOWS-1252 || x11_fail "cannot tell what the report must be"
grep -q 'title *: Café Olé$' "$tmp/expected-8bit" || x11_fail "the expected report of $clip lacks its title"
load_typed "$clip" "$tmp/expected-8bit"
x11_step "report shows the title Café Olé"

# close_program: closes the window as a window manager would; the program must end with status 0.
close_program() {
  x11_close_window "$win" || x11_fail "could not ask the window to close"
  x11_wait_exit "$x11_program_pid" 20 || x11_fail "the program did not end within 20 s of WM_DELETE_WINDOW"
  [[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
}

x11_step "closing the window (WM_DELETE_WINDOW)"
close_program
x11_step "the program ended (status 0)"

x11_step "starting it again; File > Load File, the AVI's name alone"
x11_start_program "$tmp/quorvel-again.log" "$program"
win=$(x11_wait_window "$x11_main_title_pattern" 30) || x11_fail "the main window did not appear again"
load_typed "${clip##*/}" "$tmp/expected-8bit"
x11_step "the dialog opened in the AVI's folder"
close_program
x11_step "PASS: the program ended (status 0)"
