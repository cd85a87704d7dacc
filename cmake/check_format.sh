#!/usr/bin/env bash
# Checks that every C++ file of the project is laid out as .clang-format
# says (Debian 12's clang-format, version 14).  Exit 77 (skipped) when
# clang-format is missing; 1 with the files that differ.
# Usage: bash cmake/check_format.sh REPO_ROOT [CLANG_FORMAT]
set -euo pipefail
root="$(cd "${1:?usage: check_format.sh REPO_ROOT [CLANG_FORMAT]}" && pwd)"
tool="${2:-clang-format}"
command -v "$tool" >/dev/null || { echo "clang-format is not installed: not checked"; exit 77; }
mapfile -t files < <(cd "$root" && find src tests bench fuzz tools packaging \
  -path tests/web/node_modules -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort)
bad=()
for f in "${files[@]}"; do
  if ! "$tool" --style=file --dry-run --Werror "$root/$f" >/dev/null 2>&1; then bad+=("$f"); fi
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "not laid out as .clang-format says (clang-format -i FILE mends it):"
  printf '  %s\n' "${bad[@]}"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
