#!/usr/bin/env bash
# Runs a test suite again as the unprivileged user "nobody": root passes checks that a user fails
# (and the other way round), and people start Quorvel as themselves.
# Usage: run_as_nobody.sh PATH/TO/SUITE   (CTest: SUITE_as_nobody; exit code 77 = skipped)
set -euo pipefail
suite=${1:?usage: run_as_nobody.sh PATH/TO/SUITE}

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: already unprivileged; the suite itself runs as this user"
  exit 77
fi
if ! command -v runuser >/dev/null || ! runuser -u nobody -- test -x "$suite"; then
  echo "SKIP: user nobody cannot run $suite (a folder on its way is closed to other users)"
  exit 77
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-nobody.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
chown -R nobody "$home"
cd "$home"
runuser -u nobody -- env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home/runtime" \
  TMPDIR="$home" QT_QPA_PLATFORM=offscreen "$suite"
