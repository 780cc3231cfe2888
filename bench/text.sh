#!/usr/bin/env bash
# Times jex's text search against grep and ripgrep on one generated corpus of
# 300+ MB of text in many files: a plain phrase with and without case, and a
# simple regular expression. Prints the ratios.
# usage: bench/text.sh [MEGABYTES]
source "$(dirname "$0")/common.sh"
need_tools
corpus="$work/corpus"
mb="${1:-320}"
if [ ! -f "$work/corpus.done" ]; then
  rm -rf "$corpus"
  python3 "$bench_dir/make_corpus.py" "$corpus" "$mb"
  touch "$work/corpus.done"
fi
build_jex "$corpus"
runs="${JEX_BENCH_RUNS:-5}"

echo "== phrase, case sensitive"
hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/t1.json" \
  "$JEX 'C:\\' /TEXT=needle /CASE > $work/jex.hits 2>/dev/null" \
  "grep -rF needle $corpus > $work/other.hits" \
  "rg -uuu -F needle $corpus > $work/other.hits" >/dev/null
ratios "$work/t1.json"

echo "== phrase, case ignored"
hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/t2.json" \
  "$JEX 'C:\\' /TEXT=needle > $work/jex.hits 2>/dev/null" \
  "grep -rFi needle $corpus > $work/other.hits" \
  "rg -uuu -i -F needle $corpus > $work/other.hits" >/dev/null
ratios "$work/t2.json"

echo "== regular expression"
hyperfine -i --warmup 1 --runs "$runs" --export-json "$work/t3.json" \
  "$JEX 'C:\\' '/REGEXP=Needle[0-9]' /CASE > $work/jex.hits 2>/dev/null" \
  "grep -rE 'Needle[0-9]' $corpus > $work/other.hits" \
  "rg -uuu 'Needle[0-9]' $corpus > $work/other.hits" >/dev/null
ratios "$work/t3.json"
