#!/usr/bin/env bash
# Runs a test suite again as the unprivileged user "nobody": root passes checks that a user fails
# (and the other way round), and people start Quorvel as themselves.
# Usage: run_as_nobody.sh PATH/TO/SUITE PATH/TO/FAKEPROBE PROBE_TOOL_FOLDER [SUITE ARGUMENTS...]
#   (CTest: SUITE_as_nobody; exit code 77 = skipped)
#
# The build may lie where nobody cannot reach it (a checkout under /root), so the suite runs from a
# copy owned by root, as an installed program is: the suite with the fake tool beside it, and the
# probe tool's folder where the suite looks for it, relative to its own folder.
set -euo pipefail
usage="usage: run_as_nobody.sh PATH/TO/SUITE PATH/TO/FAKEPROBE PROBE_TOOL_FOLDER [SUITE ARGUMENTS...]"
suite=${1:?$usage}
fakeprobe=${2:?$usage}
tool_folder=${3:?$usage}
shift 3

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: already unprivileged; the suite itself runs as this user"
  exit 77
fi
if ! command -v runuser >/dev/null; then
  echo "SKIP: no runuser to start the suite as nobody"
  exit 77
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-nobody.XXXXXX")
trap 'rm -rf "$home"' EXIT
chmod 755 "$home"
suite_folder=$(dirname "$(realpath "$suite")")
copy=$home/build/bin
copied_tool_folder=$copy/$(realpath -m --relative-to="$suite_folder" "$tool_folder")
mkdir -p "$copy" "$copied_tool_folder"
cp "$suite" "$fakeprobe" "$copy/"
cp -R "$tool_folder/." "$copied_tool_folder/"
chmod -R go+rX "$home/build"

mkdir -p "$home/user/runtime"
chmod 700 "$home/user/runtime"
chown -R nobody "$home/user"
cd "$home/user"
runuser -u nobody -- env HOME="$home/user" XDG_CONFIG_HOME="$home/user/.config" \
  XDG_RUNTIME_DIR="$home/user/runtime" TMPDIR="$home/user" QT_QPA_PLATFORM=offscreen \
  "$copy/$(basename "$suite")" "$@"
