#!/usr/bin/env bash
# Builds JEX when needed (in build-release/, apart from the test builds) and
# runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    echo "jex: installing cmake and g++ with apt-get ..." >&2
    apt-get update -qq && apt-get install -y -qq cmake g++ >/dev/null
  else
    echo "jex: cmake and g++ are needed to build" >&2
    exit 1
  fi
fi
if [ ! -x "$build/jex" ] || \
   [ -n "$(find "$root/src" "$root/CMakeLists.txt" -newer "$build/jex" -print -quit)" ]; then
  if [ -x "$build/jex" ]; then
    echo "jex: sources changed, building again in $build ..." >&2
  else
    echo "jex: building in $build (the first time takes a minute or two) ..." >&2
  fi
  mkdir -p "$build"
  log="$build/build.log"
  if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
           -DJEX_TESTS=OFF &&
         cmake --build "$build" --target jex -j "$(nproc 2>/dev/null || echo 2)"; \
       } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "jex: the build failed (whole log: $log)" >&2
    exit 1
  fi
  echo "jex: built $build/jex" >&2
fi
exec "$build/jex" "$@"
