#!/bin/sh
# Builds the fuzz targets with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for SECONDS (default 60), one
# after the other on one job, starting from its seed corpus in
# fuzz/corpus/NAME; the archive readers also start from the archive
# fixtures of tests/data/archives (ZIP or LZH, by their ending). Names the
# targets to run after SECONDS (default: all).
# Exits 0 with a note when clang or libFuzzer is missing, so that CI can
# call it everywhere; exits 1 when a target found a crash, leak or hang
# (the input is kept as build-fuzz/crash-NAME-*).
#
#   fuzz/run.sh [SECONDS [NAME...]]
#
# Names: zip_reader lzh_reader zip_member lzh_member libarchive_entries
# nested regex ere phrases profile options listing.
set -eu

seconds="${1:-60}"
[ "$#" -gt 0 ] && shift
targets="${*:-zip_reader lzh_reader zip_member lzh_member libarchive_entries nested regex ere phrases profile options listing}"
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
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

status=0
for target in $targets; do
  fixtures=""
  case "$target" in
    # The end record is searched for up to 65,557 bytes back from the end
    # of the file: inputs must be able to reach that far.
    zip_reader) options="-max_len=140000" corpus=zip fixtures=zip ;;
    lzh_reader) options="-max_len=70000" corpus=lzh fixtures=lzh ;;
    # The decoders behind libarchive ask for what a damaged header claims
    # (a damaged cpio name size, an LZMA dictionary of 4 GB): an address
    # space request, never touched, that a run survives, refused or not.
    # The address sanitizer marks such a block byte by byte when it is
    # made and freed, which takes seconds each time (one input took 70):
    # such requests are refused at once (asan_options below), as a
    # machine without the memory would refuse them. Only larger requests
    # and longer runs count as findings.
    zip_member)
      options="-max_len=70000 -malloc_limit_mb=4096 -timeout=60"
      corpus=zip fixtures=zip ;;
    lzh_member)
      options="-max_len=70000 -malloc_limit_mb=4096 -timeout=60"
      corpus=lzh fixtures=lzh ;;
    libarchive_entries)
      options="-max_len=100000 -malloc_limit_mb=4096 -timeout=60"
      corpus=zip fixtures=all ;;
    # Its inputs start with a byte that names the outer archive's format,
    # so the plain archive fixtures are no seeds for it.
    nested)
      options="-max_len=70000 -malloc_limit_mb=4096 -timeout=60"
      corpus=nested ;;
    *) options="-max_len=4096" corpus="$target" ;;
  esac
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  work="$build/corpus-$target"
  mkdir -p "$work"
  set -- "$work" "$root/fuzz/corpus/$corpus"
  if [ -n "$fixtures" ]; then
    # The archive fixtures join the seeds through a scratch copy, as
    # libFuzzer reads seed folders whole.
    set -- "$@" "$build/fixtures-$target"
    rm -rf "$build/fixtures-$target"
    mkdir -p "$build/fixtures-$target"
    if [ "$fixtures" = all ]; then
      # Every archive of the tests, of whatever kind (not their notes).
      find "$root/tests/data/archives" -maxdepth 1 -type f \
        ! -name '*.md' ! -name '*.py' -exec cp {} "$build/fixtures-$target/" \;
    else
      cp "$root"/tests/data/archives/*."$fixtures" "$build/fixtures-$target/"
    fi
  fi
  echo "fuzz/run.sh: fuzz_${target} for ${seconds}s"
  asan_options="${ASAN_OPTIONS:-}"
  case "$target" in
    zip_member | lzh_member | libarchive_entries | nested)
      asan_options="max_allocation_size_mb=1024:allocator_may_return_null=1${asan_options:+:$asan_options}"
      ;;
  esac
  # The target's own options come last, so that they win.
  # shellcheck disable=SC2086
  if ! ASAN_OPTIONS="$asan_options" "$build/fuzz_${target}" \
      -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -close_fd_mask=3 $options \
      -artifact_prefix="$build/crash-$target-" \
      "$@"; then
    status=1
  fi
done
exit "$status"
