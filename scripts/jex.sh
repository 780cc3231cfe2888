#!/usr/bin/env bash
# Builds JEX when needed and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && apt-get install -y -qq cmake g++ >/dev/null
  else
    echo "jex: cmake and g++ are needed to build" >&2
    exit 1
  fi
fi
if [ ! -x "$root/build-release/jex" ] || \
   [ -n "$(find "$root/src" "$root/CMakeLists.txt" -newer "$root/build-release/jex" -print -quit)" ]; then
  cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release \
    -DJEX_TESTS=OFF >/dev/null
  cmake --build "$root/build-release" --target jex -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
fi
exec "$root/build-release/jex" "$@"
