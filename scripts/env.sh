# Shared by the scripts: where the project and its build live, and an environment in which Qt
# does not complain. Sourced, not run.
project_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${QUORVEL_BUILD_DIR:-$project_dir/build}
# The version, from the one place that holds it; the end-to-end tests get it from CMake.
QUORVEL_VERSION=$(sed -n 's/^project(Quorvel VERSION \([0-9.]*\) .*/\1/p' "$project_dir/CMakeLists.txt")
export QUORVEL_VERSION

if [[ -z ${XDG_RUNTIME_DIR:-} || ! -d $XDG_RUNTIME_DIR ]]; then
  XDG_RUNTIME_DIR=/tmp/runtime-$(id -u)
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi

# The builds go through ccache (the CMake presets' compiler launcher). Paths below the project are
# hashed relative to it, and the build folder not at all, so that a clone of the tree elsewhere can
# reuse what this one compiled (not the test suites, which have their build folder compiled in).
export CCACHE_BASEDIR=$project_dir CCACHE_NOHASHDIR=1
