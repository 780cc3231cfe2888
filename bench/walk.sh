#!/usr/bin/env bash
# Times jex against find and fd on generated trees, each shape in one
# table of interleaved rounds so that the ratios compare like with like:
#  (a) a name pattern, nothing listed: jex C:\*.C /NOLIST, find -iname, fd
#  (b) the names printed: jex C:\*.C /OF$P$F, find -iname, fd
#  (c) every entry in the default layout: jex C:\*.*, find -printf
#  (d) (c) with one thread (JEX_THREADS=1), the sequential program
#  (e) one command for many hits: jex --exec-batch wc -c, find -exec {} +,
#      fd -X
#  (f) a command per hit, on a few hundredth of the names: jex --exec true,
#      with one thread, find -exec {} ;, fd -x
#  (g) the names sorted by path: jex --sort=path, find | sort, fd | sort
#  (h) the first two levels: jex --max-depth=2, find -maxdepth 2, fd -d 2
#  (i) directories pruned by name: jex --exclude-dir='DIR1*', find -prune,
#      fd -E
#  (j) the files a git work tree with .gitignore and .ignore files does not
#      ignore: jex --ignore-vcs against fd, which honours them by default
#  (k) links followed: jex --follow C:\*.C /OF$P$F, find -L, fd -L on a
#      tree that holds half the files, a link to all of it, a thousand
#      links to files, links that lead nowhere and a loop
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

echo "== (e) one command for many hits"
timed e \
  "$JEX 'C:\\*.C' --exec-batch wc -c ';' > $work/jex.out" \
  "find $tree -iname '*.c' -exec wc -c {} + > $work/find.out" \
  "fdfind -u -i -g '*.c' $tree -X wc -c > $work/fd.out"
# wc aligns its counts within one run, and find runs it more often.
sed 's/^ *//' "$work/jex.out" | grep -v ' total$' | sort > "$work/jex.sorted"
sed 's/^ *//' "$work/find.out" | grep -v ' total$' | sort > "$work/find.sorted"
cmp -s "$work/jex.sorted" "$work/find.sorted" ||
  echo "jex --exec-batch and find -exec + counted other files!"

echo "== (f) a command per hit"
timed f \
  "$JEX 'C:\\FILE1??.C' --exec true ';'" \
  "JEX_THREADS=1 $JEX 'C:\\FILE1??.C' --exec true ';'" \
  "find $tree -iname 'file1??.c' -exec true {} ';'" \
  "fdfind -u -i -g 'file1??.c' $tree -x true"

echo "== (g) names sorted by path"
# Byte order on every side; the peers' sort runs in a pipe.
timed g \
  "$JEX --native --sort=path 'C:\\*.C' '/OF\$U' > $work/jex.out" \
  "bash -c \"find $tree -iname '*.c' | LC_ALL=C sort > $work/find.out\"" \
  "bash -c \"fdfind -u -i -g '*.c' $tree | LC_ALL=C sort > $work/fd.out\""
cmp -s "$work/jex.out" "$work/find.out" || echo "jex --sort=path and find | sort differ!"

echo "== (h) the first two levels"
timed h \
  "$JEX --native --max-depth=2 'C:\\*.C' '/OF\$U' > $work/jex.out" \
  "find $tree -maxdepth 2 -iname '*.c' > $work/find.out" \
  "fdfind -u -i -d 2 -g '*.c' $tree > $work/fd.out"
sort "$work/jex.out" > "$work/jex.sorted"
sort "$work/find.out" > "$work/find.sorted"
cmp -s "$work/jex.sorted" "$work/find.sorted" ||
  echo "jex --max-depth=2 and find -maxdepth 2 list other names!"

echo "== (i) directories pruned by name"
timed i \
  "$JEX --native --exclude-dir='DIR1*' 'C:\\*.C' '/OF\$U' > $work/jex.out" \
  "find $tree -name 'dir1*' -prune -o -iname '*.c' -print > $work/find.out" \
  "fdfind -u -i -E 'dir1*' -g '*.c' $tree > $work/fd.out"
sort "$work/jex.out" > "$work/jex.sorted"
sort "$work/find.out" > "$work/find.sorted"
cmp -s "$work/jex.sorted" "$work/find.sorted" ||
  echo "jex --exclude-dir and find -prune list other names!"

echo "== (j) ignore files honoured"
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
timed j \
  "$JEX --brief --ignore-vcs /ZHA '/OF\$U' 'C:\\*' > $work/jex.out" \
  "fdfind -H -E .git -t f --no-ignore-parent . $ignored > $work/fd.out"

echo "== (k) links followed"
links="$work/links-$files-$dirs"
if [ ! -f "$links.done" ]; then
  rm -rf "$links"
  python3 "$bench_dir/make_tree.py" "$links/real" "$((files / 2))" \
    "$((dirs / 2))" 4096
  python3 - "$links" <<'PY'
import os, sys
root = sys.argv[1]
os.symlink("real", os.path.join(root, "alias"))
os.symlink("..", os.path.join(root, "real", "dir0", "up"))  # a loop
os.makedirs(os.path.join(root, "linked"))
files = sorted(os.path.join(d, f) for d, _, fs in os.walk(os.path.join(root, "real"))
               for f in fs)
for i, f in enumerate(files[:1000]):
    name = os.path.join(root, "linked", "l%d%s" % (i, os.path.splitext(f)[1]))
    os.symlink(os.path.relpath(f, os.path.dirname(name)), name)
for i in range(100):
    os.symlink("missing%d" % i, os.path.join(root, "linked", "gone%d.c" % i))
PY
  touch "$links.done"
fi
build_jex "$links"
timed k \
  "$JEX --follow 'C:\\*.C' '/OF\$P\$F' > $work/jex.out" \
  "find -L $links -iname '*.c' > $work/find.out" \
  "fdfind -L -u -i -g '*.c' $links > $work/fd.out"
[ "$(wc -l < "$work/jex.out")" = "$(wc -l < "$work/find.out")" ] ||
  echo "jex --follow and find -L list different numbers of names!"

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
