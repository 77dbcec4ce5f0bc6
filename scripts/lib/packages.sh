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
  if ! package_lists_fresh; then
    apt-get update
  elif ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "$script: the package lists may be out of date; updating them and trying again" >&2
    apt-get update
  else
    return 0
  fi
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# Whether apt has package lists fetched within the last day. Without any (a
# fresh machine), apt knows no package by name and takes "g++" for a pattern;
# with old ones, the versions they name may be gone from the archive.
package_lists_fresh() {
  [[ -n $(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -1440 -print -quit 2>/dev/null) ]]
}

# What the tool alone needs to build: a compiler, CMake, make, pkg-config and
# the ncursesw development files.
# shellcheck disable=SC2034 # used by the scripts that source this file
tool_packages=(g++ cmake make pkg-config libncurses-dev)
