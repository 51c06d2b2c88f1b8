#!/usr/bin/env bash
# Formats every C++ file with the project's .clang-format. Usage: scripts/format.sh [--check]
# With --check it changes nothing and fails, listing the files, when one is not formatted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
# Tracked files and new ones not yet added (but not ignored ones), so a new file is formatted too.
mapfile -t listed < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h')
files=()
for f in "${listed[@]}"; do [ -f "$f" ] && files+=("$f"); done  # not a deleted one
if [ "${1:-}" = "--check" ]; then
  # Batches over every core (one file at a time, serially, was a minute and a half of CI); a
  # batch that fails is checked again file by file, so the list names each bad file.
  mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 25 sh -c '
    clang-format --dry-run -Werror "$@" >/dev/null 2>&1 && exit
    for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' check | sort)
  if [ ${#bad[@]} -gt 0 ]; then
    printf 'not formatted (run scripts/format.sh):\n'
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format: ${#files[@]} files formatted"
else
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format -i
fi
