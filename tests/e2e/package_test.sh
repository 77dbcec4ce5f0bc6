#!/usr/bin/env bash
# scripts/package builds the Debian package, and dpkg-deb finds in it the
# control fields a package needs, the runtime dependency on ncursesw, and the
# files an installed copy holds; the program is built with Debian's hardening
# flags and stripped as Debian strips it; lintian reports no error and no
# warning (what it still says is printed); the program in it runs.
# Usage: package_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
for tool in dpkg-deb dpkg-shlibdeps dpkg-buildflags readelf lintian; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool is missing (Debian packages dpkg, dpkg-dev, binutils and lintian)"
    exit 77
  }
done

mkdir -p "$work"
rm -f "$work"/filedesk_*.deb
deb=$(env -u DEBFULLNAME -u DEBEMAIL FILEDESK_PACKAGE_BUILD="$work/build" \
  "$source_dir/scripts/package" "$work")
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
[[ $deb == "$work/filedesk_1.0-1_$(dpkg --print-architecture).deb" ]] ||
  fail "the package is named $deb"
field() { dpkg-deb --field "$deb" "$1"; }
expect_field() {
  local name=$1 pattern=$2 value
  value=$(field "$name")
  [[ $value =~ $pattern ]] || fail "$name is '$value', not matching $pattern"
}
expect_field Package '^filedesk$'
expect_field Version '^1\.0-1$'
expect_field Architecture "^$(dpkg --print-architecture)\$"
# A name and an address whose host is a domain name.
expect_field Maintainer '^[^<]+ <[^@<>]+@[a-z0-9-]+(\.[a-z0-9-]+)+>$'
expect_field Section '^comm$'
expect_field Priority '^optional$'
expect_field Description "^sysop's file desk for a bulletin board system"$'\n'
expect_field Description 'Licence: MIT\.$'
# The runtime dependency dpkg-shlibdeps found in the binary.
expect_field Depends '(^|, )libncursesw[0-9]+ \(>= [0-9.]+\)(,|$)'
expect_field Depends '(^|, )libc6 \(>= [0-9.]+\)(,|$)'

listing=$(dpkg-deb --contents "$deb")
doc='\./usr/share/doc/filedesk'
for entry in '-rwxr-xr-x root/root .* \./usr/bin/filedesk$' \
  '-rw-r--r-- root/root .* \./usr/share/man/man1/filedesk\.1\.gz$' \
  "-rw-r--r-- root/root .* $doc/README\\.md\$" \
  "-rw-r--r-- root/root .* $doc/copyright\$" \
  "-rw-r--r-- root/root .* $doc/changelog\\.Debian\\.gz\$" \
  "-rw-r--r-- root/root .* $doc/pictures/menu\\.svg\$" \
  "-rw-r--r-- root/root .* $doc/examples/README\\.md\$" \
  "-rw-r--r-- root/root .* $doc/examples/BOARDS\\.md\$" \
  "-rwxr-xr-x root/root .* $doc/examples/filedesk-door\\.sh\$" \
  '-rw-r--r-- root/root .* \./usr/share/lintian/overrides/filedesk$'; do
  grep -qE -- "$entry" <<<"$listing" || fail "no entry matching $entry in:"$'\n'"$listing"
done
# The licence once, in copyright; no doc/doc; nothing outside /usr.
for unwanted in "$doc/LICENSE" "$doc/doc/" '\./usr/share/man/man1/filedesk\.1$'; do
  if grep -qE -- " $unwanted" <<<"$listing"; then fail "the package holds $unwanted"; fi
done
if grep -qvE ' \./usr/' <<<"$listing"; then
  fail "files outside /usr:"$'\n'"$(grep -vE ' \./usr/' <<<"$listing")"
fi

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
grep -q '^License: Expat$' "$unpacked/usr/share/doc/filedesk/copyright" ||
  fail "the copyright file has no licence line"
version=$("$unpacked/usr/bin/filedesk" --version)
[[ $version == "filedesk 1.0" ]] || fail "the packaged program says: $version"
# The README's picture links name pictures that are in the package.
pictures=$(grep -o '](pictures/[a-z-]*\.svg)' "$unpacked/usr/share/doc/filedesk/README.md" || true)
[[ -n $pictures ]] || fail "the packaged README links no picture in pictures/"
for link in $pictures; do
  picture=${link#](}
  picture=${picture%)}
  [[ -f $unpacked/usr/share/doc/filedesk/$picture ]] || fail "the README shows $picture, not packaged"
done
zcat "$unpacked/usr/share/doc/filedesk/changelog.Debian.gz" | head -1 |
  grep -qE '^filedesk \(1\.0-1\) ' || fail "the Debian changelog's first entry is not 1.0-1"

# Hardening: stack protector and _FORTIFY_SOURCE in every compile, full RELRO
# with immediate binding, a position-independent executable; stripped of the
# symbols and the compiler's notes.
program=$unpacked/usr/bin/filedesk
commands=$work/build/compile_commands.json
for flag in -D_FORTIFY_SOURCE=2 -fstack-protector-strong -O2; do
  total=$(grep -c '"command"' "$commands" || true)
  with=$(grep '"command"' "$commands" | grep -c -- " $flag " || true)
  ((total > 0 && with == total)) || fail "$flag is in $with of $total compiles"
done
dynamic=$(readelf -dW "$program")
grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "no immediate binding (-z now)"
grep -q 'GNU_RELRO' <<<"$(readelf -lW "$program")" || fail "no RELRO segment"
grep -qE 'Type: +DYN' <<<"$(readelf -hW "$program")" || fail "not a position-independent executable"
grep -q '__stack_chk_fail' <<<"$(readelf --dyn-syms -W "$program")" || fail "no stack protector"
sections=$(readelf -SW "$program")
for section in .comment .symtab; do
  if grep -qF " $section " <<<"$sections"; then fail "the program keeps its $section section"; fi
done

# lintian: no error and no warning; what else it says is listed.
report=$(lintian --info --pedantic --display-info --show-overrides "$deb" 2>/dev/null) || true
if grep -qE '^[EW]: ' <<<"$report"; then
  fail "lintian reports errors or warnings:"$'\n'"$report"
elif grep -qE '^[IPXO]: ' <<<"$report"; then
  echo "lintian says besides (infos, pedantic, experimental and overridden tags):"
  grep -E '^[IPXO]: ' <<<"$report"
fi
exit "$failed"
