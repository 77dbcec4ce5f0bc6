#!/usr/bin/env bash
# The README's pictures are those the program shows now: the picture taker
# writes them afresh, and each must equal the one in doc/pictures byte for
# byte. When the screens change, scripts/pictures makes them again.
# Usage: pictures_test.sh TAKER PICTURES_DIR
set -euo pipefail
taker=$1
pictures=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

"$taker" "$fresh" >/dev/null
failed=0
names=$(cd "$pictures" && ls -- *.svg; cd "$fresh" && ls -- *.svg)
for name in $(LC_ALL=C sort -u <<<"$names"); do
  cmp -s "$pictures/$name" "$fresh/$name" && continue
  if [[ -f $pictures/$name && -f $fresh/$name ]]; then
    echo "FAILED: doc/pictures/$name is not what the program shows now"
    diff "$pictures/$name" "$fresh/$name" | head -20 || true
  else
    echo "FAILED: doc/pictures/$name is in one of doc/pictures and the fresh pictures, not in both"
  fi
  failed=1
done
((failed == 0)) || echo "make them again with scripts/pictures"
exit "$failed"
