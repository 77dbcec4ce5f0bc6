#!/usr/bin/env bash
# scripts/package builds the Debian package, and dpkg-deb finds in it the
# control fields a package needs, the runtime dependency on ncursesw, and the
# files an installed copy holds; the program in it runs.
# Usage: package_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
for tool in dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool is missing (Debian packages dpkg and dpkg-dev)"
    exit 77
  }
done

mkdir -p "$work"
rm -f "$work"/filedesk_*.deb
deb=$(FILEDESK_PACKAGE_BUILD="$work/build" "$source_dir/scripts/package" "$work")
[[ $deb == "$work/filedesk_1.0_$(dpkg --print-architecture).deb" ]] || {
  echo "FAILED: the package is named $deb"
  exit 1
}

failed=0
field() { dpkg-deb --field "$deb" "$1"; }
expect_field() {
  local name=$1 pattern=$2 value
  value=$(field "$name")
  [[ $value =~ $pattern ]] || {
    echo "FAILED: $name is '$value', not matching $pattern"
    failed=1
  }
}
expect_field Package '^filedesk$'
expect_field Version '^1\.0$'
expect_field Architecture "^$(dpkg --print-architecture)\$"
expect_field Maintainer '^.+ <[^>]+>$'
expect_field Section '^comm$'
expect_field Priority '^optional$'
expect_field Description "^sysop's file desk for a bulletin board system"$'\n'
expect_field Description 'Licence: MIT\.$'
# The runtime dependency dpkg-shlibdeps found in the binary.
expect_field Depends '(^|, )libncursesw[0-9]+ \(>= [0-9.]+\)(,|$)'
expect_field Depends '(^|, )libc6 \(>= [0-9.]+\)(,|$)'

listing=$(dpkg-deb --contents "$deb")
for entry in '-rwxr-xr-x root/root .* \./usr/bin/filedesk$' \
  '-rw-r--r-- root/root .* \./usr/share/man/man1/filedesk\.1$' \
  '-rw-r--r-- root/root .* \./usr/share/doc/filedesk/README\.md$' \
  '-rw-r--r-- root/root .* \./usr/share/doc/filedesk/LICENSE$' \
  '-rw-r--r-- root/root .* \./usr/share/doc/filedesk/copyright$' \
  '-rwxr-xr-x root/root .* \./usr/share/doc/filedesk/examples/filedesk-door\.sh$'; do
  grep -qE -- "$entry" <<<"$listing" || {
    echo "FAILED: no entry matching $entry in:"
    echo "$listing"
    failed=1
  }
done
if grep -qvE ' \./usr/' <<<"$listing"; then
  echo "FAILED: files outside /usr:"
  grep -vE ' \./usr/' <<<"$listing"
  failed=1
fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
grep -q '^License: Expat$' "$unpacked/usr/share/doc/filedesk/copyright" || {
  echo "FAILED: the copyright file has no licence line"
  failed=1
}
version=$("$unpacked/usr/bin/filedesk" --version)
[[ $version == "filedesk 1.0" ]] || {
  echo "FAILED: the packaged program says: $version"
  failed=1
}
exit "$failed"
