#!/usr/bin/env bash
# Runs a test suite again as the unprivileged user "nobody": root passes checks that a user fails
# (and the other way round), and people start Quorvel as themselves.
# Usage: run_as_nobody.sh PATH/TO/SUITE BUILD_FOLDER
#   (CTest: SUITE_as_nobody; exit code 77 = skipped)
set -euo pipefail
suite=${1:?usage: run_as_nobody.sh PATH/TO/SUITE BUILD_FOLDER}
build=$(realpath "${2:?usage: run_as_nobody.sh PATH/TO/SUITE BUILD_FOLDER}")

if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: already unprivileged; the suite itself runs as this user"
  exit 77
fi
if ! command -v runuser >/dev/null; then
  echo "SKIP: no runuser to start the suite as nobody"
  exit 77
fi
as_nobody() { runuser -u nobody -- "$@"; }

home=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-nobody.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/runtime"
chown -R nobody "$home"
cd "$home"
suite_as_nobody=(runuser -u nobody -- env HOME="$home" XDG_CONFIG_HOME="$home/.config"
  XDG_RUNTIME_DIR="$home/runtime" TMPDIR="$home" QT_QPA_PLATFORM=offscreen "$suite")

if as_nobody test -x "$suite"; then
  "${suite_as_nobody[@]}"
  exit
fi

# A folder above the build is closed to other users, as /root is when the checkout lies there.
# The suite then runs in a mount namespace of its own, where an empty folder covers the closed
# one and the build is mounted back at its own path: the paths built into the suites still hold,
# and nobody sees nothing else of the closed folder.
closed=
path=
IFS=/ read -ra parts <<<"${build#/}"
for part in "${parts[@]}"; do
  path+=/$part
  [[ $path != "$build" ]] || break
  if ! as_nobody test -x "$path"; then
    closed=$path
    break
  fi
done
if [[ -z $closed ]] || ! command -v unshare >/dev/null; then
  echo "SKIP: user nobody cannot run $suite (the build folder itself is closed to other users)"
  exit 77
fi
mkdir "$home/build"
# shellcheck disable=SC2016 # expanded by the shell inside the namespace
unshare --mount --propagation private bash -c '
  set -e
  build=$1 kept=$2 closed=$3 suite=$4
  shift 4
  mount --bind "$build" "$kept"
  mount -t tmpfs -o mode=755 quorvel-nobody "$closed"
  mkdir -p "$build"
  mount --bind "$kept" "$build"
  if ! runuser -u nobody -- test -x "$suite"; then
    echo "SKIP: user nobody cannot run $suite (a folder inside the build is closed to other users)"
    exit 77
  fi
  exec "$@"' bash "$build" "$home/build" "$closed" "$suite" "${suite_as_nobody[@]}"
