#!/usr/bin/env bash
# Times jex against find and fd on one generated tree of 200,000+ entries:
#  (a) a name pattern with no listing: jex C:\*.C /NOLIST, find -iname, fd -g
#  (b) every entry listed to a file: jex's default layout, find -printf
# Prints the ratios jex/find and jex/fd and the peak memory of each.
# usage: bench/walk.sh [ENTRIES]
source "$(dirname "$0")/common.sh"
need_tools
tree="$work/tree"
entries="${1:-220000}"
if [ ! -f "$work/tree.done" ]; then
  rm -rf "$tree"
  python3 "$bench_dir/make_tree.py" "$tree" "$entries"
  touch "$work/tree.done"
fi
build_jex "$tree"
runs="${JEX_BENCH_RUNS:-10}"

echo "== (a) name pattern, no listing"
hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/a.json" \
  "$JEX 'C:\\*.C' /NOLIST" \
  "find $tree -iname '*.c'" \
  "fdfind -u -i -g '*.c' $tree" >/dev/null
ratios "$work/a.json"

echo "== (b) every entry listed to a file"
hyperfine --warmup 2 --runs "$runs" --export-json "$work/b.json" \
  "$JEX 'C:\\' > $work/jex.out 2>/dev/null" \
  "find $tree -printf '%s %TD %TT %p\n' > $work/find.out" >/dev/null
ratios "$work/b.json"

echo "== peak memory (KiB)"
echo "jex (a):  $(peak_kb "$JEX 'C:\\*.C' /NOLIST")"
echo "find (a): $(peak_kb "find $tree -iname '*.c'")"
echo "fd (a):   $(peak_kb "fdfind -u -i -g '*.c' $tree")"
echo "jex (b):  $(peak_kb "$JEX 'C:\\' > $work/jex.out")"
echo "find (b): $(peak_kb "find $tree -printf '%s %TD %TT %p\n' > $work/find.out")"
