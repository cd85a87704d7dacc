#!/usr/bin/env bash
# Fails when the game's library reaches anything outside the game-facing
# API: every symbol that its objects use and do not define themselves must
# be one that src/pc/api/game_api.symbols allows.  A declaration of a
# machine's function in a file of the game compiles, but shows here.
# Usage: bash check_game_symbols.sh NM LIBRARY ALLOWED [STAMP]
# STAMP is written when the check passes.
set -euo pipefail
nm="$1" library="$2" allowed="$3" stamp="${4:-}"
defined="$("$nm" -C --defined-only "$library" | sed -n 's/^[0-9a-fA-F]* [A-Za-z] //p' | sort -u)"
used="$("$nm" -C --undefined-only "$library" | sed -n 's/^ *U //p' | sort -u)"
exact="$(grep -v -e '^#' -e '^pattern ' -e '^$' "$allowed" | sort -u)"
patterns="$(sed -n 's/^pattern //p' "$allowed")"
bad=()
while IFS= read -r symbol; do
  [ -n "$symbol" ] || continue
  grep -qxF -e "$symbol" <<<"$defined" && continue
  grep -qxF -e "$symbol" <<<"$exact" && continue
  grep -qE -e "$patterns" <<<"$symbol" && continue
  bad+=("$symbol")
done <<<"$used"
if [ ${#bad[@]} -gt 0 ]; then
  echo "$(basename "$library") uses what the game-facing API does not give ($allowed):" >&2
  printf '  not allowed: %s\n' "${bad[@]}" >&2
  exit 1
fi
[ -z "$stamp" ] || touch "$stamp"
