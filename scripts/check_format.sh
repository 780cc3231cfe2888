#!/usr/bin/env bash
# Checks every C++ file of the repository against .clang-format and names
# the files that differ; with --fix formats them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cc' '*.h' 2>/dev/null ||
  find src tests fuzz bench -name '*.cc' -o -name '*.h')
if [ "${1:-}" = --fix ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
report="$(mktemp)"
trap 'rm -f "$report"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2>"$report"; then
  grep -E '^[^ ]+:[0-9]+:[0-9]+: (error|warning)' "$report" |
    cut -d: -f1 | sort | uniq -c | sed 's/^/differs from .clang-format: /'
  echo "run: bash scripts/check_format.sh --fix" >&2
  exit 1
fi
echo "format: ${#files[@]} files as .clang-format says"
