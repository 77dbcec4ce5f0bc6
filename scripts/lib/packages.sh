# shellcheck shell=bash
# Sourced by the scripts: require_packages SCRIPT PACKAGE... makes sure the
# Debian packages are installed. As root it installs the missing ones with
# apt-get; otherwise it names them, says how to install them, and exits 1.
# Without dpkg (not Debian or Ubuntu) it names them all and goes on: the build
# will say what is missing.

require_packages() {
  local script=$1
  shift
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "$script: not a Debian system; it needs the equivalents of: $*" >&2
    return 0
  fi
  local package missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$script needs these Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y --no-install-recommends "${missing[@]}" ||
    { apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"; }
}

# What the tool alone needs to build: a compiler, CMake, make, pkg-config and
# the ncursesw development files.
# shellcheck disable=SC2034 # used by the scripts that source this file
tool_packages=(g++ cmake make pkg-config libncurses-dev)
