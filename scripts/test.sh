#!/usr/bin/env bash
# Builds JEX and runs every test twice: in a normal build and in a build
# with AddressSanitizer and UndefinedBehaviorSanitizer. Before that, clang
# checks the lock annotations of the libraries. Then builds the
# fuzz targets of every parser with clang and runs each briefly (15 seconds
# each by default, JEX_FUZZ_SECONDS to change; JEX_SKIP_FUZZ=1 skips them).
# Installs what is missing with apt-get when run as root.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/zlib.h ] || need+=(zlib1g-dev)  # archive members
[ -f /usr/include/archive.h ] || need+=(libarchive-dev)
command -v man >/dev/null || need+=(man-db)  # the install test renders jex.1
# The install test checks the package with lintian (dpkg-shlibdeps finds
# its dependencies) and the zsh, bash and fish completions in their shells
# (zsh also drives the interactive shells on a pseudo-terminal).
command -v lintian >/dev/null || need+=(lintian)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v zsh >/dev/null || need+=(zsh)
[ -f /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
command -v fish >/dev/null || need+=(fish)
command -v clang-format >/dev/null || need+=(clang-format)  # the style check
# The fuzzers need clang with libFuzzer and the sanitizer runtimes; without
# root and without them, fuzz/run.sh skips the fuzzing with a note.
# clang also checks the lock annotations.
if [ "$(id -u)" = 0 ]; then
  command -v clang++ >/dev/null || need+=(clang)
fi
if [ "${JEX_SKIP_FUZZ:-0}" != 1 ] && [ "$(id -u)" = 0 ]; then
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a \
    >/dev/null 2>&1 || need+=(libclang-rt-14-dev)
fi
if [ "${#need[@]}" -gt 0 ]; then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}"
  else
    echo "missing: ${need[*]} (run as root, or install them)" >&2
    exit 1
  fi
fi

echo "== format"
bash scripts/check_format.sh
echo "== layers"
bash scripts/check_layers.sh
# The check must also catch an upward include: try it on a copy with one.
layer_probe="$(mktemp -d)"
cp -r src CMakeLists.txt "$layer_probe/"
echo '#include "run/usage.h"' >> "$layer_probe/src/base/fields.cc"
if bash scripts/check_layers.sh "$layer_probe" >/dev/null; then
  echo "check_layers.sh missed an upward include" >&2
  exit 1
fi
rm -rf "$layer_probe"

jobs=$(nproc 2>/dev/null || echo 2)
run_build() {
  local dir=$1
  shift
  # Tests on, whatever an earlier configuration of the folder said, so that
  # no stale test program runs.
  cmake -S . -B "$dir" -G Ninja -DJEX_TESTS=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

# Locks and the state they guard are annotated (base/thread_annotations.h):
# clang checks them when it builds the libraries.
echo "== lock annotations (clang -Wthread-safety)"
if command -v clang++ >/dev/null; then
  cmake -S . -B build-clang -G Ninja -DJEX_TESTS=OFF \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror" >/dev/null
  cmake --build build-clang -j "$jobs" --target jex_base jex_platform \
    jex_console jex_archive jex_text jex_search jex_drives jex_config jex_run
else
  echo "clang++ missing: lock annotations not checked" >&2
fi

echo "== normal build"
run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DJEX_SANITIZE=ON
# The walk and the text search run worker threads: their tests, and the
# program the end-to-end tests run, once more under ThreadSanitizer.
echo "== thread sanitizer build (the threaded search)"
cmake -S . -B build-tsan -G Ninja -DJEX_TESTS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build build-tsan -j "$jobs" --target jex jex_tests_text \
  jex_tests_search jex_tests_platform jex_tests_e2e
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --output-on-failure -j "$jobs" -R '^(text|search|platform|e2e)$')

if [ "${JEX_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== fuzz smoke run"
  mkdir -p build
  if bash fuzz/run.sh "${JEX_FUZZ_SECONDS:-15}" > build/fuzz.log 2>&1; then
    grep -E '^fuzz/run.sh|^Done [0-9]+ runs' build/fuzz.log || true
  else
    # Which target failed, its report, and the input that made it fail
    # (small ones in base64, so that the fault can be run again anywhere).
    grep -E '^fuzz/run.sh|^Done [0-9]+ runs|ERROR|SUMMARY|WARNING|Slowest unit|Test unit written|^ +#[0-9]+ ' \
      build/fuzz.log | head -n 150 || true
    for input in build-fuzz/crash-*; do
      [ -f "$input" ] || continue
      echo "$input: $(wc -c < "$input") bytes"
      if [ "$(wc -c < "$input")" -le 16384 ]; then base64 -w 0 "$input"; echo; fi
    done
    echo "fuzzing found a fault (full log: build/fuzz.log)" >&2
    exit 1
  fi
fi
