#!/usr/bin/env bash
# Checks that every include of src/ points down the order of layers that
# CMakeLists.txt writes in JEX_LAYERS (bottom first): a file of one folder
# may include headers of its own folder and of the folders before it, never
# of a folder after it. Prints each upward include with its file and line
# and exits 1 when there is one.
#
#   scripts/check_layers.sh [ROOT]     (ROOT defaults to the repository)
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"

layers=$(sed -n 's/^set(JEX_LAYERS \(.*\))$/\1/p' "$root/CMakeLists.txt")
if [ -z "$layers" ]; then
  echo "check_layers: no set(JEX_LAYERS ...) line in CMakeLists.txt" >&2
  exit 2
fi
declare -A rank=()
n=0
for layer in $layers; do
  rank[$layer]=$n
  n=$((n + 1))
done

status=0
while IFS= read -r -d '' file; do
  rel=${file#"$root/src/"}
  folder=${rel%%/*}
  [ "$folder" = "$rel" ] && continue  # main.cc sits above every layer
  if [ -z "${rank[$folder]+x}" ]; then
    echo "$rel: folder '$folder' is not a layer of JEX_LAYERS"
    status=1
    continue
  fi
  while IFS=: read -r line target; do
    to=${target%%/*}
    [ "$to" = "$target" ] && continue  # a header beside the file
    [ -z "${rank[$to]+x}" ] && continue  # not one of ours (gtest/...)
    if [ "${rank[$to]}" -gt "${rank[$folder]}" ]; then
      echo "$rel:$line: includes \"$target\": $folder may not use $to (a layer above it)"
      status=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed 's/^\([0-9]*\):[^"]*"\([^"]*\)".*/\1:\2/' || true)
done < <(find "$root/src" -type f \( -name '*.h' -o -name '*.cc' \) -print0)
if [ "$status" -eq 0 ]; then
  echo "check_layers: every include points down ($layers)"
fi
exit "$status"
