#!/bin/sh
# Builds the archive-reader fuzz targets with clang and libFuzzer and runs
# each for SECONDS (default 60), one after the other on one job, starting
# from the seed corpus. Exits 0 with a note when clang or libFuzzer is
# missing, so that CI can call it everywhere.
#
#   fuzz/run.sh [SECONDS]
set -eu

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${JEX_FUZZ_BUILD:-$root/build-fuzz}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz/run.sh: clang++ not found; fuzzing skipped"
  exit 0
fi
probe="$(mktemp -d)"
trap 'rm -rf "$probe"' EXIT
printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
  >"$probe/probe.cc"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cc" -o "$probe/probe" \
    >/dev/null 2>&1; then
  echo "fuzz/run.sh: libFuzzer not available to clang++; fuzzing skipped"
  exit 0
fi

generator=""
if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator -DCMAKE_CXX_COMPILER=clang++ \
  -DJEX_FUZZ=ON -DJEX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_zip_reader fuzz_lzh_reader

status=0
for target in zip lzh; do
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  work="$build/corpus-$target"
  mkdir -p "$work"
  echo "fuzz/run.sh: fuzz_${target}_reader for ${seconds}s"
  if ! "$build/fuzz_${target}_reader" -max_total_time="$seconds" \
      -artifact_prefix="$build/crash-$target-" \
      "$work" "$root/fuzz/corpus/$target"; then
    status=1
  fi
done
exit "$status"
