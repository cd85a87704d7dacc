#!/usr/bin/env bash
# Checks the icon maker (packaging/eggcatch_icon.cpp) on a small picture whose
# icon is worked out here by hand: cut to the painted cells, enlarged by the
# largest whole factor, centred on a transparent square; and that it refuses
# a picture larger than the icon, or one with nothing painted.
#   check_icon.sh EGGCATCH_ICON BITPNG
set -euo pipefail
icon_tool="$1"
bitpng="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Painted cells at x 1..3, y 1..2 (3 x 2), with a clear row and column
# before them and a clear cell inside:
#   . . . .
#   . 1 2 A
#   . 3 . .
printf '....X.12AX.3..Z\r\n' >"$tmp/small.bit"
"$icon_tool" "$tmp/small.bit" 10 "$tmp/icon.png"

# In 10 x 10 the factor is 3 (9 x 6), left 0, top 2.
{
  row_clear='..........'
  echo "${row_clear}X"; echo "${row_clear}X"
  for _ in 1 2 3; do echo '111222AAA.X'; done
  for _ in 1 2 3; do echo '333.......X'; done
  echo "${row_clear}X"; echo "${row_clear}Z"
} | tr -d '\n' >"$tmp/expected.bit"
"$bitpng" to-png "$tmp/expected.bit" "$tmp/expected.png" --width 10 --height 10
cmp -s "$tmp/icon.png" "$tmp/expected.png" && echo "ok: 3 x 2 picture in a 10 x 10 icon" \
  || fail "the 10 x 10 icon is not the hand-made one"

# The same picture in 4 x 4: factor 1, left 0, top 1.
"$icon_tool" "$tmp/small.bit" 4 "$tmp/icon4.png"
printf '....X12A.X3...X....Z' >"$tmp/expected4.bit"
"$bitpng" to-png "$tmp/expected4.bit" "$tmp/expected4.png" --width 4 --height 4
cmp -s "$tmp/icon4.png" "$tmp/expected4.png" && echo "ok: 3 x 2 picture in a 4 x 4 icon" \
  || fail "the 4 x 4 icon is not the hand-made one"

# Too small an icon, and an empty picture: an error and no file.
s=0; "$icon_tool" "$tmp/small.bit" 2 "$tmp/none.png" 2>/dev/null || s=$?
[ "$s" -ne 0 ] && [ ! -e "$tmp/none.png" ] && echo "ok: a picture larger than the icon is refused" \
  || fail "a 3-wide picture in a 2 x 2 icon: status $s"
printf '...X...Z' >"$tmp/empty.bit"
s=0; "$icon_tool" "$tmp/empty.bit" 16 "$tmp/none.png" 2>/dev/null || s=$?
[ "$s" -ne 0 ] && [ ! -e "$tmp/none.png" ] && echo "ok: a picture with nothing painted is refused" \
  || fail "an empty picture: status $s"

[ "$failures" -eq 0 ] || exit 1
echo "check_icon: all checks passed"
