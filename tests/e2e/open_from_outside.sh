#!/usr/bin/env bash
# End-to-end test of Quorvel opened from outside, through the installed tree (cmake --install into
# the test's own folder), on a virtual X display of its own:
#   1. the installed menu entry and software-centre file pass desktop-file-validate and
#      appstreamcli validate;
#   2. --help and --version print to standard output and end with status 0 where there is no
#      display at all;
#   3. an unknown option is refused by name on standard error with status 2, and no window opens;
#   4. the menu entry launched with two files, as a file manager launches it (gio launch ENTRY a.mp4
#      "b – tune.flac"), starts one program that probes both and ends on the second's report;
#   5. started from a shell with a name relative to the working folder, with a file:// address,
#      with a missing file, with a folder before a file (the folder is noted below the report),
#      and with -- before a name that starts with a dash, the window shows the expected report.
# Usage: open_from_outside.sh PATH/TO/quorvel BUILD-FOLDER CONFIGURATION   (CTest: e2e_open_from_outside)
set -euo pipefail
usage="usage: open_from_outside.sh PATH/TO/quorvel BUILD-FOLDER CONFIGURATION"
program=${1:?$usage}
build_dir=${2:?$usage}
config=${3:?$usage}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

x11_test_begin "$program" gio desktop-file-validate appstreamcli
title=$x11_main_title_pattern

x11_step "installing into $tmp/prefix"
cmake --install "$build_dir" --config "$config" --prefix "$tmp/prefix" >"$tmp/install.out" 2>&1 ||
  { cat "$tmp/install.out" >&2; x11_fail "cmake --install failed"; }
installed=$tmp/prefix/bin/quorvel
entry=$tmp/prefix/share/applications/org.example.Quorvel.desktop
metainfo=$tmp/prefix/share/metainfo/org.example.Quorvel.metainfo.xml
[[ -x $installed && -f $entry && -f $metainfo ]] || x11_fail "the install lacks the program, its menu entry or its metainfo"

x11_step "desktop-file-validate and appstreamcli validate"
desktop-file-validate "$entry" >"$tmp/desktop-validate.out" 2>&1 ||
  { cat "$tmp/desktop-validate.out" >&2; x11_fail "desktop-file-validate rejects the menu entry"; }
[[ ! -s $tmp/desktop-validate.out ]] || { cat "$tmp/desktop-validate.out" >&2; x11_fail "desktop-file-validate has remarks"; }
appstreamcli validate --no-net "$metainfo" >"$tmp/appstream.out" 2>&1 ||
  { cat "$tmp/appstream.out" >&2; x11_fail "appstreamcli rejects the metainfo"; }
grep -qx 'Exec=quorvel %F' "$entry" || x11_fail "the menu entry does not hand quorvel the files it opens"

x11_step "--help and --version without a display"
# QT_QPA_PLATFORM stays xcb (x11_fresh_home): were Qt started, it would find no display and abort.
for option in --help -h --version -v; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY "$installed" "$option" >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
  [[ $status -eq 0 ]] || x11_fail "quorvel $option ended with status $status: $(cat "$tmp/err")"
  [[ ! -s $tmp/err ]] || x11_fail "quorvel $option wrote to standard error: $(cat "$tmp/err")"
  case $option in
  --help | -h)
    [[ $(head -n 1 "$tmp/out") == 'Usage: quorvel [options] [--] [FILE...]' ]] || x11_fail "quorvel $option printed: $(cat "$tmp/out")"
    grep -q -- '--version' "$tmp/out" || x11_fail "the help does not name --version: $(cat "$tmp/out")"
    ;;
  *) [[ $(cat "$tmp/out") == "$x11_main_title" ]] || x11_fail "quorvel $option printed: $(cat "$tmp/out")" ;;
  esac
done

x11_step "starting Xvfb"
x11_start_xvfb || x11_fail "Xvfb did not start"

x11_step "an unknown option"
status=0
timeout 60 "$installed" --bogus a.mp4 >"$tmp/out" 2>"$tmp/err" </dev/null || status=$?
[[ $status -eq 2 ]] || x11_fail "quorvel --bogus ended with status $status, not 2"
grep -q "'bogus'" "$tmp/err" || x11_fail "the refusal does not name the option: $(cat "$tmp/err")"
[[ ! -s $tmp/out ]] || x11_fail "the refusal went to standard output: $(cat "$tmp/out")"
x11_window_gone "$title" 1 || x11_fail "a window is left after the refusal"

work=$tmp/work
mkdir -p "$work/Clips"
cd "$work"
x11_step "making clips in $work"
x11_make_clip "$work/a.mp4" title="Eins" seconds=1 || x11_fail "no clip"
x11_make_clip "$work/b – tune.flac" title="Zwei" seconds=2 -vn -c:a flac || x11_fail "no clip"
x11_make_clip "$work/-x.mp4" title="Strich" seconds=1 || x11_fail "no clip"
x11_expected_report "$work/a.mp4" "$tmp/expected-a" || x11_fail "cannot tell what a.mp4's report must be"
x11_expected_report "$work/b – tune.flac" "$tmp/expected-b" || x11_fail "cannot tell what the FLAC's report must be"
x11_expected_report "$work/-x.mp4" "$tmp/expected-x" || x11_fail "cannot tell what -x.mp4's report must be"

# The processes that run the installed program.
installed_processes() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ $(readlink "$exe" 2>/dev/null) == "$installed" ]] && { exe=${exe#/proc/}; echo "${exe%/exe}"; }
  done
  return 0
}

x11_step "gio launch ENTRY a.mp4 \"b – tune.flac\""
# No session bus: GLib would start one on the X display to announce the launch, and leave it running.
QUORVEL_VERBOSE=1 PATH="$tmp/prefix/bin:$PATH" DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/no-bus \
  gio launch "$entry" a.mp4 "b – tune.flac" >"$tmp/launched.log" 2>&1 </dev/null ||
  x11_fail "gio launch failed: $(cat "$tmp/launched.log")"
win=$(x11_wait_window "$title" 30) || x11_fail "no main window after gio launch"
launched=$(xdotool getwindowpid "$win") || x11_fail "the window names no process"
x11_at_exit x11_end_process "$launched"
x11_wait_report "$win" "$tmp/expected-b" "$tmp/actual" 60 || x11_fail "the launched program does not end on the FLAC's report"
[[ $(installed_processes) == "$launched" ]] || x11_fail "one program should run, these do: $(installed_processes | xargs)"
# With QUORVEL_VERBOSE each probe writes one line as its tool starts.
starts=$(grep -c 'Quorvel: the probe tool .* runs under:' "$tmp/launched.log" || true)
[[ $starts -eq 2 ]] || x11_fail "the launched program probed $starts files, not 2: $(cat "$tmp/launched.log")"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11__now; end=$((x11_now + 20000000))
while kill -0 "$launched" 2>/dev/null; do
  x11__before_deadline "$end" || x11_fail "the launched program did not end after WM_DELETE_WINDOW"
  sleep 0.1
done

# shows EXPECTED ARGUMENT...: starts the installed program in the working folder with the arguments,
# waits until its window shows the report in file EXPECTED, then closes it; it must end with status 0.
shows() {
  local expected=$1
  shift
  x11_start_program "$tmp/quorvel.log" "$installed" "$@"
  win=$(x11_wait_window "$title" 30) || x11_fail "no main window for quorvel $*"
  x11_wait_report "$win" "$expected" "$tmp/actual" 60 || x11_fail "quorvel $* does not show the expected report"
  x11_close_window "$win" || x11_fail "could not ask the window to close"
  x11_wait_exit "$x11_program_pid" 20 || x11_fail "quorvel $* did not end within 20 s of WM_DELETE_WINDOW"
  [[ $x11_exit_status -eq 0 ]] || x11_fail "quorvel $* ended with status $x11_exit_status"
}

x11_step "a name relative to the working folder"
shows "$tmp/expected-b" "b – tune.flac"

x11_step "a file:// address"
address=$("$x11_python" -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$work/b – tune.flac")
shows "$tmp/expected-b" "$address"

x11_step "a missing file"
absent=$work/missing.mp4
printf '%s\n\n%s' "$absent" "$("$tmp/prefix/libexec/quorvel/clientinfo" -i "$absent" 2>&1 </dev/null)" >"$tmp/expected-missing"
grep -q 'No such file or directory' "$tmp/expected-missing" || x11_fail "the tool does not say the file is missing"
shows "$tmp/expected-missing" missing.mp4

x11_step "a folder, then a file"
{
  cat "$tmp/expected-a"
  [[ $(tail -c 1 "$tmp/expected-a" | od -An -tx1) == " 0a" ]] || echo
  printf '[Not probed: %s is a folder.]' "$work/Clips"
} >"$tmp/expected-folder"
shows "$tmp/expected-folder" Clips a.mp4

x11_step "-- before a name that starts with a dash"
shows "$tmp/expected-x" -- -x.mp4
x11_step "PASS"
