#!/usr/bin/env bash
# End-to-end test of Quorvel for Windows as a person gets it: the installer, run under Wine with a
# fresh Wine prefix on a virtual X display with a window manager (openbox), then the installed
# program driven with the keyboard and the pointer:
#   0. an upgrade: the older installer (this tree built with a lower version number) installs
#      silently; this installer, run while a tool of the older version hangs, fails and leaves a
#      tool in place; run again once that tool has ended, it replaces the program and the tool, and
#      Apps (the uninstall part of the registry) has one entry for Quorvel, of this version;
#   1. the installer installs silently (/S): the program with its DLLs and plugins under Program
#      Files, the probe tool in the Windows folder, a Start menu entry; beside the program's licence
#      the licence texts of FFmpeg, Qt and the MinGW-w64 runtime, and THIRD-PARTY.txt, which names
#      the versions that the installed ffmpeg.exe and Qt's DLLs report and FFmpeg's licence as the
#      installed ffmpeg.exe states it;
#   2. the installed program: Load File through the dialog on a clip whose
#      name has spaces and non-ASCII letters shows the path with backslashes and exactly what the
#      installed tool prints between the markers; F5 probes the file again (it has changed since);
#      About opens centred on the screen and closes with Enter; File > Exit ends it with status 0;
#   3. a drop of two clips from a Linux Qt program onto the report area (XDND, which Wine hands
#      over as an OLE drop) shows the second clip's report;
#   3a. "Open with": the installer has registered Applications\quorvel.exe (its open command and
#      the media extensions it supports) and nothing else of Quorvel's among the kinds of file; the
#      program started as that command starts it, with the path of a clip under C: whose name has
#      a space and a non-ASCII letter, shows that clip's report;
#   4. the program started from its Start menu entry, with a tool that hangs (on a named pipe that
#      nobody writes to): closing the window ends the program, and no tool process is left in Wine;
#   5. the uninstaller (/S) removes all that the installer put there, the registry's "Open with"
#      entries included.
# With QUORVEL_SCREENSHOTS=FOLDER it saves the main window with a report and the About box there.
# Usage: windows_installed.sh PATH/TO/Quorvel-<version>-win64.exe PATH/TO/dragsource PATH/TO/OLDER-INSTALLER.exe
set -euo pipefail
usage="usage: windows_installed.sh PATH/TO/Quorvel-<version>-win64.exe PATH/TO/dragsource PATH/TO/OLDER-INSTALLER.exe"
installer=${1:?$usage}
dragsource=${2:?$usage}
older_installer=${3:?$usage}
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/x11.sh"

command -v wine >/dev/null || x11_fail "no wine (bash scripts/windows installs it)"
[[ -f $installer ]] || x11_fail "no installer at $installer"
[[ -f $older_installer ]] || x11_fail "no older installer at $older_installer"
x11_test_begin "$dragsource"

export WINEPREFIX=$tmp/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
drive_c=$WINEPREFIX/drive_c
program_dir="$drive_c/Program Files/Quorvel"
tool_dir=$drive_c/windows/quorvel
start_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorvel"
title='^Quorvel [0-9.]+$'

# The path of a Linux file as Windows programs under Wine see it.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Processes of this Wine prefix whose command line matches the extended regular expression $1.
wine_processes() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/} pid=${pid%/environ}
    tr '\0' '\n' 2>/dev/null <"$environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" || continue
    tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline" | grep -qiE "$1" && echo "$pid"
  done
  return 0
}
# The probe tool and the FFmpeg it runs.
tool_processes() { wine_processes 'quorvel.(clientinfo|ffmpeg)\.exe'; }

# The product version in the version resource of a Windows program or DLL, such as 6.4.2.0.
product_version() {
  x86_64-w64-mingw32-windres -i "$1" -O rc 2>/dev/null | sed -n 's/.*VALUE "ProductVersion", "\([0-9.]*\)".*/\1/p'
}

# The entries of Apps (the uninstall part of the registry) named Quorvel: each one's version on a line.
quorvel_entries() {
  wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null | tr -d '\r' |
    awk 'function entry() { if (name == "Quorvel") print (version == "" ? "(no version)" : version) }
      /^HKEY_/ { entry(); name = ""; version = "" }
      $1 == "DisplayName" && $2 == "REG_SZ" { name = $3 }
      $1 == "DisplayVersion" && $2 == "REG_SZ" { version = $3 }
      END { entry() }'
}

# installed_versions: one line on what is installed: the entries of Apps, the program's and the
# tool's versions.
installed_versions() {
  echo "entries in Apps: $(quorvel_entries | tr '\n' ' ')quorvel.exe $(product_version "$program_dir/bin/quorvel.exe" || true)," \
    "clientinfo.exe $(product_version "$tool_dir/clientinfo.exe" || true), ffmpeg.exe $([[ -f $tool_dir/ffmpeg.exe ]] && echo present || echo missing)"
}

# Waits up to $2 seconds for the processes of the probe tool to be gone ($1 none) or there ($1 some).
wait_tool_processes() {
  local end
  x11__now; end=$((x11_now + $2 * 1000000))
  until { [[ $1 == none ]] && [[ -z $(tool_processes) ]]; } || { [[ $1 == some ]] && [[ -n $(tool_processes) ]]; }; do
    x11__before_deadline "$end" || return 1
    sleep 0.2
  done
}

# start_quorvel [ARGUMENT...]: starts the installed program with the arguments, through Wine as
# Windows would start it; sets quorvel_pid (the Wine process, which ends with the program's status)
# and win, the main window.
start_quorvel() {
  x11_start_program "$tmp/quorvel.log" wine "$program_dir/bin/quorvel.exe" "$@"
  quorvel_pid=$x11_program_pid
  win=$(x11_wait_window "$title" 60) || x11_fail "the main window did not appear"
}

# start_from_menu: starts the installed program from its Start menu entry, as a person does;
# Wine's start command does not wait for what a shortcut starts, so the program is followed by its
# process (quorvel_process) instead. Sets win, the main window.
start_from_menu() {
  wine start /unix "$start_menu/Quorvel.lnk" >"$tmp/start.log" 2>&1 || x11_fail "the Start menu entry did not start"
  unset x11_program_pid
  win=$(x11_wait_window "$title" 60) || x11_fail "the main window did not appear"
  quorvel_process=$(wine_processes 'bin.quorvel\.exe')
  [[ -n $quorvel_process ]] || x11_fail "no quorvel.exe process after the Start menu entry"
}

# Explorer's "Open with" entries of the program, under the machine's kinds of file.
open_with_key='HKLM\Software\Classes\Applications\quorvel.exe'

# list_classes_naming_quorvel FILE: writes to FILE the keys under the machine's kinds of file
# (HKLM\Software\Classes) that name Quorvel anywhere, in their names or values, one a line in lower
# case.
list_classes_naming_quorvel() {
  rm -f "$tmp/classes.reg"
  wine regedit /E "$(windows_path "$tmp/classes.reg")" 'HKEY_LOCAL_MACHINE\Software\Classes' >/dev/null 2>&1 || true
  [[ -s $tmp/classes.reg ]] || x11_fail "regedit could not export HKEY_LOCAL_MACHINE\Software\Classes"
  iconv -f UTF-16 -t UTF-8 "$tmp/classes.reg" >"$tmp/classes.txt" || x11_fail "regedit's export is not UTF-16"
  tr -d '\r' <"$tmp/classes.txt" | tr '[:upper:]' '[:lower:]' | awk '/^\[/ { key = $0 } /quorvel/ { print key }' |
    sort -u >"$1"
}

# load_file PATH: File > Load File; the path goes into the dialog's name field through the
# clipboard (xdotool cannot type non-ASCII letters into Wine's windows), then Return.
load_file() {
  local dialog
  x11_focus "$win" || x11_fail "cannot focus the main window"
  xdotool key --clearmodifiers alt+f l
  dialog=$(x11_wait_window '^Open$' 20) || x11_fail "the Open dialog did not appear after Alt+F, L"
  printf '%s' "$1" | xclip -selection clipboard -i >/dev/null 2>&1
  x11_focus "$dialog" || x11_fail "cannot focus the Open dialog"
  sleep 0.5
  xdotool key --clearmodifiers ctrl+a ctrl+v Return
  x11_window_gone '^Open$' 20 || x11_fail "the Open dialog did not close"
}

x11_step "starting Xvfb, openbox and a fresh Wine prefix"
x11_start_xvfb || x11_fail "Xvfb did not start"
x11_start_openbox || x11_fail "openbox did not start"
x11_at_exit wineserver -k
wineboot -i >"$tmp/wineboot.log" 2>&1 || x11_fail "wineboot failed: $(tail -n 3 "$tmp/wineboot.log")"

x11_step "the older version, installed silently with $(basename "$older_installer") /S"
wine "$older_installer" /S >"$tmp/older-installer.log" 2>&1 || x11_fail "the older installer ended with status $?"
wineserver -w
older_version=$(product_version "$tool_dir/clientinfo.exe")
echo "   $(installed_versions)"
[[ -n $older_version && $(quorvel_entries) == "$older_version" ]] ||
  x11_fail "Apps does not have one entry of the older version ${older_version:-(none in its clientinfo.exe)}"

x11_step "$(basename "$installer") /S while a tool of the older version hangs"
held_pipe=$tmp/held.mp4
mkfifo "$held_pipe"
exec 8<>"$held_pipe" # a writer that writes nothing: the tool's read waits (see the hung run below)
wine 'C:\windows\quorvel\clientinfo.exe' -i "$(windows_path "$held_pipe")" >"$tmp/held-tool.log" 2>&1 &
held_tool=$!
wait_tool_processes some 30 || x11_fail "the older tool did not start on the named pipe"
sleep 1
[[ -n $(tool_processes) ]] || x11_fail "the older tool did not hang on the named pipe"
status=0
wine "$installer" /S >"$tmp/installer-over-running.log" 2>&1 || status=$?
echo "   status $status; $(installed_versions); tool processes: $(tool_processes | wc -l)"
[[ -f $tool_dir/clientinfo.exe && -f $tool_dir/ffmpeg.exe ]] || x11_fail "no tool is left in C:\windows\quorvel"
if ((status == 0)); then
  [[ $(product_version "$tool_dir/clientinfo.exe") != "$older_version" ]] ||
    x11_fail "the installer reported success and left the older tool"
fi
# Wine programs started since hold the pipe too: the tool is ended rather than left to read its end.
exec 8>&-
kill -KILL $(tool_processes) 2>/dev/null || true
wait_tool_processes none 30 || x11_fail "the older tool did not end"
{ wait "$held_tool"; } 2>/dev/null || true

x11_step "$(basename "$installer") /S once the older tool has ended"
wine "$installer" /S >"$tmp/installer.log" 2>&1 || x11_fail "the installer ended with status $?"
wineserver -w
echo "   $(installed_versions)"
new_version=$(product_version "$program_dir/bin/quorvel.exe")
[[ -n $new_version && $new_version != "$older_version" ]] || x11_fail "quorvel.exe is still of the older version"
[[ $(product_version "$tool_dir/clientinfo.exe") == "$new_version" ]] || x11_fail "clientinfo.exe is not of version $new_version"
[[ $(quorvel_entries) == "$new_version" ]] || x11_fail "Apps does not have one entry of version $new_version: $(quorvel_entries | tr '\n' ' ')"
for file in bin/quorvel.exe bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/libstdc++-6.dll \
  bin/libgcc_s_seh-1.dll bin/libwinpthread-1.dll bin/platforms/qwindows.dll \
  bin/styles/qwindowsvistastyle.dll bin/imageformats/qico.dll LICENSE.txt Uninstall.exe; do
  [[ -f $program_dir/$file ]] || x11_fail "the installer put no $file under Program Files\\Quorvel"
done
for file in clientinfo.exe ffmpeg.exe; do
  [[ -f $tool_dir/$file ]] || x11_fail "the installer put no $file into C:\\windows\\quorvel"
done
[[ -f $start_menu/Quorvel.lnk ]] || x11_fail "no Start menu entry Quorvel"
[[ ! -e $program_dir/libexec ]] || x11_fail "the tool's staging folder is left under Program Files"
echo "   installed: $(du -sk "$program_dir" | cut -f1) KiB under Program Files, $(du -sk "$tool_dir" | cut -f1) KiB in C:\\windows\\quorvel"

x11_step "the licences and THIRD-PARTY.txt"
third_party=$program_dir/THIRD-PARTY.txt
for file in THIRD-PARTY.txt licenses/FFmpeg/COPYING.LGPLv2.1 licenses/FFmpeg/LICENSE.md \
  licenses/Qt/LGPL-3.0-only.txt licenses/Qt/GPL-3.0-only.txt licenses/Qt/third-party-notices.txt \
  licenses/GCC/copyright licenses/GCC/GPL-3 licenses/MinGW-w64/copyright; do
  [[ -s $program_dir/$file ]] || x11_fail "the installer put no $file (or an empty one) under Program Files\\Quorvel"
done
# third_party_entry NAME VERSION: the entry of THIRD-PARTY.txt that begins with the line
# "NAME VERSION", up to the empty line after it.
third_party_entry() { awk -v head="$1 $2" '$0 == head { found = 1 } found && /^$/ { exit } found' "$third_party"; }
mapfile -t text_folders < <(sed -n 's/^  Texts: *//p' "$third_party")
((${#text_folders[@]} >= 4)) || x11_fail "THIRD-PARTY.txt names ${#text_folders[@]} folders of licence texts"
for folder in "${text_folders[@]}"; do
  [[ -n $(ls -A "$program_dir/${folder//\\//}" 2>/dev/null) ]] || x11_fail "THIRD-PARTY.txt names $folder, which is missing or empty"
done

wine 'C:\windows\quorvel\ffmpeg.exe' -version 2>&1 | tr -d '\r' >"$tmp/ffmpeg-version"
ffmpeg_version=$(sed -n 's/^ffmpeg version \([^ ]*\) .*/\1/p' "$tmp/ffmpeg-version")
[[ -n $ffmpeg_version ]] || x11_fail "the installed ffmpeg.exe -version names no version: $(head -n 1 "$tmp/ffmpeg-version")"
ffmpeg_entry=$(third_party_entry FFmpeg "$ffmpeg_version")
[[ -n $ffmpeg_entry ]] || x11_fail "THIRD-PARTY.txt has no entry for FFmpeg $ffmpeg_version, the installed ffmpeg.exe's version"
configuration=$(grep '^configuration: ' "$tmp/ffmpeg-version") || x11_fail "the installed ffmpeg.exe -version shows no configuration"
grep -qF -- "$configuration" <<<"$ffmpeg_entry" || x11_fail "THIRD-PARTY.txt does not give FFmpeg's configuration as ffmpeg.exe does"
# What ffmpeg -L says of its licence, on one line.
ffmpeg_licence=$(wine 'C:\windows\quorvel\ffmpeg.exe' -L 2>&1 | tr -d '\r' | tr '\n' ' ')
[[ $ffmpeg_licence == *"GNU Lesser General Public License as published by the Free Software Foundation; either version 2.1 of the License, or (at your option) any later version."* ]] ||
  x11_fail "the installed ffmpeg.exe -L states another licence than the LGPL 2.1 or later: $ffmpeg_licence"
grep -qx '  Licence:  GNU LGPL version 2.1 or later' <<<"$ffmpeg_entry" || x11_fail "THIRD-PARTY.txt does not give FFmpeg's licence as the LGPL 2.1 or later"

# The product version in the version resource of each of Qt's DLLs and plugins, such as 6.4.2.0.
mapfile -t qt_dlls < <(cd "$program_dir/bin" && ls Qt6*.dll platforms/*.dll styles/*.dll imageformats/*.dll)
qt_versions=$(for dll in "${qt_dlls[@]}"; do
  product_version "$program_dir/bin/$dll" | grep . || echo "none in $dll"
done | sort -u)
[[ $qt_versions =~ ^[0-9]+\.[0-9]+\.[0-9]+\.0$ ]] || x11_fail "Qt's DLLs report the versions: ${qt_versions//$'\n'/ }"
qt_version=${qt_versions%.0}
[[ -n $(third_party_entry Qt "$qt_version") ]] || x11_fail "THIRD-PARTY.txt has no entry for Qt $qt_version, the version of the installed Qt DLLs"
echo "   THIRD-PARTY.txt: FFmpeg $ffmpeg_version and Qt $qt_version (${#qt_dlls[@]} DLLs) as installed, ${#text_folders[@]} folders of licence texts"

# What the report area must show is what the installed tool prints, run as the program runs it.
# FFmpeg for Windows ends its lines with CR LF; the report area shows line breaks, and the
# clipboard hands them to X as LF.
installed_tool() { wine 'C:\windows\quorvel\clientinfo.exe' "$@" 2>&1 | tr -d '\r'; }
x11_probe_command=(installed_tool)
folder="$tmp/Media files"
clip="$folder/Fête à Tromsø clip.mp4"
mkdir -p "$folder"
x11_make_clip "$clip" title="Première" seconds=1 || x11_fail "no clip"
clip_w=$(windows_path "$clip")
x11_expected_report "$clip_w" "$tmp/expected" || x11_fail "cannot tell what the report must be"

x11_step "starting the installed program"
start_quorvel
x11_step "File > Load File on $clip_w"
load_file "$clip_w"
x11_wait_report "$win" "$tmp/expected" "$tmp/actual" 60 || x11_fail "the report is not the tool's for the clip"
if [[ -n ${QUORVEL_SCREENSHOTS:-} ]]; then
  xdotool key --clearmodifiers ctrl+Home # the copy selected the whole report
  sleep 0.5
  x11_screenshot "$QUORVEL_SCREENSHOTS/quorvel-windows-main.png" "$win"
fi

x11_step "F5 after the clip has changed"
x11_make_clip "$clip" title="Seconde" seconds=2 || x11_fail "no clip"
x11_expected_report "$clip_w" "$tmp/expected-again" || x11_fail "cannot tell what the new report must be"
cmp -s "$tmp/expected" "$tmp/expected-again" && x11_fail "the changed clip's report should differ"
x11_focus "$win" || x11_fail "cannot focus the main window"
xdotool key --clearmodifiers F5
x11_wait_report "$win" "$tmp/expected-again" "$tmp/actual" 60 || x11_fail "F5 did not probe the file again"

x11_step "Help > About, centred, closed with Enter"
about=$(x11_open_about "$win") || x11_fail "no About box"
sleep 1 # let the window manager place it
x11_inside_geometry "$about" || x11_fail "where is the About box?"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
off_x=$((x11_inside_x + x11_inside_width / 2 - screen_width / 2))
off_y=$((x11_inside_y + x11_inside_height / 2 - screen_height / 2))
# The frame's title bar may push the inside down by half its height.
((off_x >= -20 && off_x <= 20 && off_y >= -20 && off_y <= 40)) ||
  x11_fail "the About box's centre is ${off_x},${off_y} pixels off the screen's centre"
[[ -n ${QUORVEL_SCREENSHOTS:-} ]] && x11_screenshot "$QUORVEL_SCREENSHOTS/quorvel-windows-about.png" "$about"
x11_focus "$about" || x11_fail "cannot focus the About box"
xdotool key --clearmodifiers Return
x11_window_gone '^About$' 10 || x11_fail "Enter did not close the About box"

x11_step "dropping two clips from a Linux program onto the report area"
first="$folder/first clip.mp4" second="$folder/zweiter Clip – Ål.mkv"
x11_make_clip "$first" title="Eins" seconds=1 || x11_fail "no clip"
x11_make_clip "$second" title="Zwei" seconds=1 || x11_fail "no clip"
x11_expected_report "$(windows_path "$second")" "$tmp/expected-drop" || x11_fail "cannot tell what the dropped clip's report must be"
x11_geometry "$win" || x11_fail "where is the main window?"
report_x=$((x11_x + x11_width / 2)) report_y=$((x11_y + x11_height / 2))
x11_start_program "$tmp/source.log" "$dragsource" "$first" "$second"
source_pid=$x11_program_pid
x11_program_pid=$quorvel_pid
source_win=$(x11_wait_window '^Quorvel drag source$' 30) || x11_fail "the drag source's window did not appear"
xdotool windowmove --sync "$source_win" 0 0 || x11_fail "could not move the drag source"
x11_geometry "$source_win" || x11_fail "where is the drag source?"
xdotool mousemove $((x11_x + x11_width / 2)) $((x11_y + x11_height / 2)) mousedown 1
for step in 1 2 3 4 5 6 7 8; do
  xdotool mousemove $((x11_x + (report_x - x11_x) * step / 8)) $((x11_y + (report_y - x11_y) * step / 8)) sleep 0.2
done
for nudge in 4 0 4 0; do
  xdotool mousemove $((report_x + nudge)) "$report_y" sleep 0.3
done
xdotool mouseup 1
x11_wait_report "$win" "$tmp/expected-drop" "$tmp/actual" 60 || x11_fail "the drop did not show the second clip's report"
[[ -f $first && -f $second ]] || x11_fail "a dropped clip has gone"
x11_close_window "$source_win" || true
x11_wait_exit "$source_pid" 20 || x11_fail "the drag source did not end"

x11_step "File > Exit"
x11_focus "$win" || x11_fail "cannot focus the main window"
xdotool key --clearmodifiers alt+f e
x11_wait_exit "$quorvel_pid" 30 || x11_fail "File > Exit did not end the program"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status after File > Exit"

x11_step "the \"Open with\" entries in the registry"
command=$(wine reg query "$open_with_key\\shell\\open\\command" /ve 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
[[ $command == '"C:\Program Files\Quorvel\bin\quorvel.exe" "%1"' ]] ||
  x11_fail "the open command of $open_with_key is '$command'"
supported=" $(wine reg query "$open_with_key\\SupportedTypes" 2>/dev/null | tr -d '\r' | awk '$1 ~ /^\./ { print $1 }' | xargs) "
for extension in .mp4 .mkv .webm .mov .avi .ts .mp3 .flac .ogg .wav .m4a .opus; do
  [[ $supported == *" $extension "* ]] || x11_fail "$open_with_key\\SupportedTypes lacks $extension:$supported"
done
# No kind of file names Quorvel, as its default program or otherwise: only its own key does.
list_classes_naming_quorvel "$tmp/classes-installed"
others=$(grep -vF '[hkey_local_machine\software\classes\applications\quorvel.exe' "$tmp/classes-installed" || true)
[[ -z $others ]] || x11_fail "keys besides $open_with_key name Quorvel: $others"
echo "   $(wc -w <<<"$supported") supported types; open command $command"

x11_step "quorvel.exe started as \"Open with\" starts it, with a clip under C:"
open_with_clip="$drive_c/Media/Café clip.mp4"
mkdir -p "${open_with_clip%/*}"
x11_make_clip "$open_with_clip" title="Ouvert" seconds=1 || x11_fail "no clip"
x11_expected_report 'C:\Media\Café clip.mp4' "$tmp/expected-open-with" || x11_fail "cannot tell what the clip's report must be"
start_quorvel 'C:\Media\Café clip.mp4'
x11_wait_report "$win" "$tmp/expected-open-with" "$tmp/actual" 60 || x11_fail "the program does not show the report of the clip it was given"
x11_focus "$win" || x11_fail "cannot focus the main window"
xdotool key --clearmodifiers alt+f e
x11_wait_exit "$quorvel_pid" 30 || x11_fail "File > Exit did not end the program"
[[ $x11_exit_status -eq 0 ]] || x11_fail "the program ended with status $x11_exit_status after File > Exit"

x11_step "a tool that hangs on a named pipe; closing the window"
pipe="$folder/stalled clip.mp4"
mkfifo "$pipe"
# Wine opens a named pipe without waiting for a writer and reads its end at once; with a writer
# that writes nothing, a read waits for ever.
exec 9<>"$pipe"
start_from_menu
load_file "$(windows_path "$pipe")"
x11__now; end=$((x11_now + 30000000))
until [[ -n $(tool_processes) ]]; do
  x11__before_deadline "$end" || x11_fail "the tool did not start on the named pipe"
  sleep 0.2
done
sleep 1
[[ -n $(tool_processes) ]] || x11_fail "the tool did not hang on the named pipe"
x11_close_window "$win" || x11_fail "cannot ask the main window to close"
x11__now; end=$((x11_now + 30000000))
while kill -0 "$quorvel_process" 2>/dev/null; do
  x11__before_deadline "$end" || x11_fail "closing the window during a hung run did not end the program"
  sleep 0.2
done
x11__now; end=$((x11_now + 10000000))
while [[ -n $(tool_processes) ]]; do
  x11__before_deadline "$end" || x11_fail "tool processes are left in Wine: $(tool_processes | tr '\n' ' ')"
  sleep 0.2
done

x11_step "uninstalling silently"
wine "$program_dir/Uninstall.exe" /S >"$tmp/uninstaller.log" 2>&1 || x11_fail "the uninstaller ended with status $?"
wineserver -w
[[ ! -e $program_dir ]] || x11_fail "left under Program Files: $(cd "$program_dir" && find . | head)"
[[ ! -e $tool_dir ]] || x11_fail "left in C:\\windows\\quorvel: $(ls -A "$tool_dir")"
[[ ! -e $start_menu ]] || x11_fail "the Start menu entry is left"
list_classes_naming_quorvel "$tmp/classes-uninstalled"
[[ ! -s $tmp/classes-uninstalled ]] || x11_fail "the registry's kinds of file still name Quorvel: $(xargs <"$tmp/classes-uninstalled")"
x11_step "all passed"
