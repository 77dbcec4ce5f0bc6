#!/usr/bin/env bash
# The manual page renders with groff and with man without one warning, and has
# every section a reader looks for.
# Usage: manual_page_test.sh PAGE
set -euo pipefail
page=$1
for tool in groff man; do
  command -v "$tool" >/dev/null || {
    echo "SKIPPED: $tool is missing (Debian packages groff-base and man-db)"
    exit 77
  }
done

failed=0
expect_quiet() {
  local what=$1 err
  shift
  err=$("$@" 2>&1 >/dev/null) || {
    echo "FAILED: $what ended with status $?: $err"
    failed=1
    return
  }
  if [[ -n $err ]]; then
    echo "FAILED: $what warned:"
    echo "$err"
    failed=1
  fi
}
expect_quiet "groff -man -Tutf8 -ww" groff -man -Tutf8 -ww "$page"
expect_quiet "man -l" env MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 man --warnings=w -l "$page"
expect_quiet "man -l in ASCII" env MANWIDTH=80 MANPAGER=cat LC_ALL=C man --warnings=w -l "$page"

for section in NAME SYNOPSIS DESCRIPTION OPTIONS MODES "EXCHANGE FILE" KEYS DRIVES NAMES \
  ENVIRONMENT "EXIT STATUS" DIAGNOSTICS EXAMPLES FILES COPYRIGHT "SEE ALSO"; do
  grep -qE "^\.SH \"?$section\"?\$" "$page" || {
    echo "FAILED: no section $section"
    failed=1
  }
done
grep -q 'MIT licence' "$page" || {
  echo "FAILED: no licence line"
  failed=1
}
exit "$failed"
