#!/usr/bin/env bash
# Builds JEX when needed (in build-release/, apart from the test builds) and
# runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-release"
# The build needs cmake and g++, and zlib and libarchive for the contents
# of archives.
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -f /usr/include/archive.h ] || need+=(libarchive-dev)
if [ "${#need[@]}" -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "jex: installing ${need[*]} with apt-get ..." >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
  else
    echo "jex: ${need[*]} are needed to build" >&2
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
