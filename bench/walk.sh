#!/usr/bin/env bash
# Times jex against find and fd on generated trees, each shape in one
# table of interleaved rounds so that the ratios compare like with like:
#  (a) a name pattern, nothing listed: jex C:\*.C /NOLIST, find -iname, fd
#  (b) the names printed: jex C:\*.C /OF$P$F, find -iname, fd
#  (c) every entry in the default layout: jex C:\*.*, find -printf
#  (d) (c) with one thread (JEX_THREADS=1), the sequential program
#  (e) the files a git work tree with .gitignore and .ignore files does not
#      ignore: jex --ignore-vcs against fd, which honours them by default
# and the peak memory of each on trees of several sizes.
# usage: bench/walk.sh [FILES [DIRS]]     (default 100000 files in 2000
#        directories, about 4 KB each; JEX_BENCH_MEMORY="10000 1000000"
#        adds trees of empty files of those sizes for the memory table)
source "$(dirname "$0")/common.sh"
need_tools
files="${1:-100000}"
dirs="${2:-2000}"
tree="$work/tree-$files-$dirs"
if [ ! -f "$tree.done" ]; then
  rm -rf "$tree"
  python3 "$bench_dir/make_tree.py" "$tree" "$files" "$dirs" 4096
  touch "$tree.done"
fi
build_jex "$tree"
cd "$work"

echo "== (a) name pattern, nothing listed"
timed a \
  "$JEX 'C:\\*.C' /NOLIST" \
  "find $tree -iname '*.c'" \
  "fdfind -u -i -g '*.c' $tree"

echo "== (b) names printed"
timed b \
  "$JEX 'C:\\*.C' '/OF\$P\$F' > $work/jex.out" \
  "find $tree -iname '*.c' > $work/find.out" \
  "fdfind -u -i -g '*.c' $tree > $work/fd.out"

echo "== (c) every entry, default layout"
timed c \
  "$JEX 'C:\\*.*' > $work/jex.out" \
  "JEX_THREADS=1 $JEX 'C:\\*.*' > $work/jex1.out" \
  "find $tree -printf '%s %TD %TT %p\n' > $work/find.out"
cmp -s "$work/jex.out" "$work/jex1.out" || echo "threaded and sequential listings differ!"

echo "== (e) ignore files honoured"
ignored="$work/ignored-$files-$dirs"
if [ ! -f "$ignored.done" ]; then
  rm -rf "$ignored"
  python3 "$bench_dir/make_tree.py" "$ignored" "$files" "$dirs" 0
  python3 "$bench_dir/make_ignores.py" "$ignored"
  touch "$ignored.done"
fi
build_jex "$ignored"
# The same entries first: every file, hidden ones too, but .git.
$JEX --brief --ignore-vcs /ZHA '/OF$U' 'C:\*' | sort > "$work/jex.out"
fdfind -H -E .git -t f --no-ignore-parent . "$ignored" | sort > "$work/fd.out"
echo "jex $(wc -l < "$work/jex.out") files, fd $(wc -l < "$work/fd.out") files"
cmp -s "$work/jex.out" "$work/fd.out" || echo "jex and fd list other files!"
timed e \
  "$JEX --brief --ignore-vcs /ZHA '/OF\$U' 'C:\\*' > $work/jex.out" \
  "fdfind -H -E .git -t f --no-ignore-parent . $ignored > $work/fd.out"

echo "== peak memory (KiB)"
memory_row() {  # memory_row TREE LABEL
  build_jex "$1"
  printf '%-24s jex /NOLIST %8s   jex default %8s   find -printf %8s\n' "$2" \
    "$(peak_kb "$JEX 'C:\\*.C' /NOLIST")" \
    "$(peak_kb "$JEX 'C:\\*.*' > /dev/null")" \
    "$(peak_kb "find $1 -printf '%s %TD %TT %p\n' > /dev/null")"
}
memory_row "$tree" "$files files"
for n in ${JEX_BENCH_MEMORY:-}; do
  t="$work/empty-$n"
  if [ ! -f "$t.done" ]; then
    rm -rf "$t"
    python3 "$bench_dir/make_tree.py" "$t" "$n" "$dirs" 0
    touch "$t.done"
  fi
  memory_row "$t" "$n empty files"
done
