# shellcheck shell=bash
# apt-get for the scripts, as root or through sudo, without questions. When another apt or dpkg
# holds one of the package manager's locks (an unattended upgrade, a second script), it waits,
# up to $QUORVEL_APT_LOCK_TIMEOUT seconds (default 600), instead of failing at once. Sourced, not
# run.

apt_lock_timeout=${QUORVEL_APT_LOCK_TIMEOUT:-600}

# apt_get ARGUMENTS...: apt-get with them, its messages in English. apt itself waits for dpkg's
# lock (DPkg::Lock::Timeout), but apt 2.6 gives up at once on the lock of its lists (apt-get
# update) and of its download folder: a command refused for a lock is run again until the timeout.
# What it prints on standard error comes once it has ended.
apt_get() {
  local sudo=() end=$((SECONDS + apt_lock_timeout)) errors said=''
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  until { errors=$("${sudo[@]}" env LC_ALL=C DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout="$apt_lock_timeout" "$@" 2>&1 >&3); } 3>&1; do
    if [[ $errors != *"Could not get lock"* ]] || ((SECONDS >= end)); then
      printf '%s\n' "$errors" >&2
      return 1
    fi
    [[ -n $said ]] || echo "apt-get $1: waiting for another apt to finish" >&2
    said=1
    sleep 2
  done
  [[ -z $errors ]] || printf '%s\n' "$errors" >&2
}

# apt_missing PACKAGE...: prints those of the packages that are not installed, one a line.
apt_missing() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || echo "$package"
  done
}

# apt_install PACKAGE...: updates apt's lists, then installs the packages without the ones they
# only recommend.
apt_install() {
  apt_get update -qq && apt_get install -y -qq --no-install-recommends "$@" >/dev/null
}
