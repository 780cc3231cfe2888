#!/usr/bin/env bash
# Times jex's text search inside archives against ugrep -z: 200 ZIP
# archives and 50 tar.gz archives of 20 text members each, the phrase in one
# member of fifty. Prints each command's median time and the ratio
# jex/other (below 1: jex is faster).
# usage: bench/archives.sh [ZIPS] [TARS]
source "$(dirname "$0")/common.sh"
need_tools
need_text_tools
data="$work/archives"
if [ ! -f "$work/archives.done" ]; then
  rm -rf "$data"
  python3 "$bench_dir/make_archives.py" "$data" "${1:-200}" "${2:-50}"
  touch "$work/archives.done"
fi
build_jex "$data"
hits="$work/hits.out"
echo "== archives: /IC /TEXT=needle /CASE against ugrep -z"
timed archives \
  "$JEX /IC 'C:\\' /NOLIST /TEXT=needle /CASE > $hits" \
  "JEX_THREADS=1 $JEX /IC 'C:\\' /NOLIST /TEXT=needle /CASE > $hits" \
  "ugrep -z -rF needle $data > $hits"
