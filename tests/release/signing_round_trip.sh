#!/usr/bin/env bash
# The signing of a release, end to end, with a throwaway self-signed certificate:
#   1. CPack makes the installer again from the Windows build of a release (scripts/release), with
#      QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY set; `osslsigncode verify` accepts its signature
#      and refuses the unsigned installer of the release itself;
#   2. the signed installer installs silently (/S) under Wine, in a fresh prefix, and the installed
#      quorvel.exe, clientinfo.exe and Uninstall.exe each carry a signature that verifies;
#   3. each of those four files with one byte changed no longer verifies;
#   4. the installed programs run: the program shows its window on a virtual X display and ends
#      with status 0 when it is closed, clientinfo.exe describes a clip, and the uninstaller
#      removes the probe tool.
# Usage: signing_round_trip.sh RELEASE_BUILD_DIR (scripts/release's build-release folder)
set -euo pipefail
release_build=${1:?usage: signing_round_trip.sh RELEASE_BUILD_DIR}
windows_build=$release_build/windows
# shellcheck source=../../scripts/lib/x11.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

x11_test_begin osslsigncode wine openssl
unsigned=$(find "$windows_build" -maxdepth 1 -name 'Quorvel-*-win64.exe' | head -n 1)
[[ -n $unsigned ]] || x11_fail "no installer in $windows_build: run scripts/release first"

x11_step "a throwaway self-signed certificate for code signing"
openssl req -x509 -newkey rsa:3072 -nodes -days 1 -subj "/CN=Quorvel throwaway test certificate" \
  -addext extendedKeyUsage=codeSigning -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>"$tmp/openssl.log" ||
  x11_fail "openssl could not make a certificate"

# verify FILE: whether FILE has an Authenticode signature by the throwaway certificate whose
# digest matches its bytes; osslsigncode's words are in $tmp/verify.log.
verify() { osslsigncode verify -CAfile "$tmp/cert.pem" -in "$1" >"$tmp/verify.log" 2>&1; }

x11_step "making the installer again, signed"
(cd "$windows_build" && QUORVEL_SIGN_CERT=$tmp/cert.pem QUORVEL_SIGN_KEY=$tmp/key.pem \
  cpack -G NSIS -B "$tmp/signed" >"$tmp/cpack.log" 2>&1) || x11_fail "cpack could not make a signed installer"
installer=$(find "$tmp/signed" -maxdepth 1 -name 'Quorvel-*-win64.exe' | head -n 1)
[[ -n $installer ]] || x11_fail "cpack made no signed installer"
! verify "$unsigned" || x11_fail "the release's unsigned installer passed as signed: $(cat "$tmp/verify.log")"

x11_step "installing it silently under Wine"
export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
drive_c=$WINEPREFIX/drive_c
program_dir="$drive_c/Program Files/Quorvel"
tool=$drive_c/windows/quorvel/clientinfo.exe
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_start_openbox || x11_fail "openbox did not start"
wineboot -i >"$tmp/wineboot.log" 2>&1 || x11_fail "wineboot failed"
wine "$installer" /S >"$tmp/installer.log" 2>&1 || x11_fail "the signed installer ended with status $?"
wineserver -w

signed=("$installer" "$program_dir/bin/quorvel.exe" "$tool" "$program_dir/Uninstall.exe")
for file in "${signed[@]}"; do
  [[ -f $file ]] || x11_fail "no $file"
  verify "$file" || x11_fail "the signature of ${file##*/} does not verify: $(cat "$tmp/verify.log")"
  cp "$file" "$tmp/changed.exe"
  # A byte in the middle lies among those the signature's digest covers.
  python3 -c 'import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(f.seek(0, 2) // 2)
    byte = f.read(1)[0]
    f.seek(-1, 1)
    f.write(bytes([byte ^ 0xFF]))' "$tmp/changed.exe"
  ! verify "$tmp/changed.exe" || x11_fail "${file##*/} with a changed byte still verifies"
  x11_step "${file##*/}: the signature verifies, and fails with one byte changed"
done

x11_step "the installed programs run"
x11_start_program "$tmp/quorvel.log" wine "$program_dir/bin/quorvel.exe"
win=$(x11_wait_window '^Quorvel [0-9.]+$' 60) || x11_fail "the signed program's window did not appear"
x11_close_window "$win" || x11_fail "could not ask the window to close"
x11_wait_exit "$x11_program_pid" 30 || x11_fail "the program did not end after its window was closed"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status"
x11_make_clip "$tmp/clip.mp4" seconds=1 || x11_fail "no clip"
wine "$tool" -i "Z:${tmp//\//\\}\\clip.mp4" >"$tmp/tool.txt" 2>&1 || true
grep -q 'Input #0, mov,mp4' "$tmp/tool.txt" || x11_fail "the signed clientinfo.exe did not describe the clip: $(head -n 5 "$tmp/tool.txt")"
wine "$program_dir/Uninstall.exe" /S >"$tmp/uninstaller.log" 2>&1 || x11_fail "the signed uninstaller ended with status $?"
wineserver -w
[[ ! -e $tool ]] || x11_fail "the signed uninstaller left the probe tool"
x11_step "PASS: the installer, the program, the probe tool and the uninstaller are signed and run"
