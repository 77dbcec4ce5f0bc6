#!/usr/bin/env bash
# cmake --install puts the program, its manual page and its documents where an
# installed copy keeps them, and the installed program runs.
# Usage: install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
expected="bin/filedesk
share/doc/filedesk/README.md
share/doc/filedesk/copyright
share/doc/filedesk/examples/BOARDS.md
share/doc/filedesk/examples/README.md
share/doc/filedesk/examples/filedesk-door.sh
share/man/man1/filedesk.1.gz"
installed=$(cd "$prefix" && find . -type f -not -path './share/doc/filedesk/pictures/*' |
  sed 's|^\./||' | LC_ALL=C sort)
if [[ $installed != "$expected" ]]; then
  echo "FAILED: installed files differ from the expected ones:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi
# The README's pictures come with it, so that its links hold.
{ grep -o '](pictures/[a-z-]*\.svg' "$prefix/share/doc/filedesk/README.md" | cut -c3- || true; } |
  while IFS= read -r picture; do
    [[ -f "$prefix/share/doc/filedesk/$picture" ]] || {
      echo "FAILED: the README shows $picture, which is not installed"
      exit 1
    }
  done
for program in bin/filedesk share/doc/filedesk/examples/filedesk-door.sh; do
  [[ -x "$prefix/$program" ]] || {
    echo "FAILED: $program is not executable"
    exit 1
  }
done
version=$("$prefix/bin/filedesk" --version)
[[ $version == "filedesk 1.0" ]] || {
  echo "FAILED: the installed program says: $version"
  exit 1
}
