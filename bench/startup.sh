#!/usr/bin/env bash
# Times what a small run costs, where start-up is most of it: jex against
# find, fd, grep and rg, each shape in one table of interleaved rounds.
#  (a) the version: jex --version, find --version
#  (b) names in an empty directory: jex --brief, find -name, fd -g
#  (c) a text search of one small file: jex /TEXT=, grep, rg
#  (d) a search that meets one archive (libarchive is loaded for it)
# and the peak memory of (a), (b) and of a names walk of 10,000 files.
# usage: bench/startup.sh      (JEX_BENCH_RUNS sets the rounds; start-up is
#        short, so 200 rounds are the default here)
source "$(dirname "$0")/common.sh"
runs="${JEX_BENCH_RUNS:-200}"
need_tools
data="$work/startup"
rm -rf "$data"
mkdir -p "$data/empty" "$data/small" "$data/archive" "$data/tree"
# 100 folders of 100 files each, for the memory of a walk.
for d in $(seq -w 0 99); do
  mkdir "$data/tree/d$d"
  (cd "$data/tree/d$d" && touch $(printf 'f%s.txt ' $(seq -w 0 99)))
done
printf 'one line\nthe needle here\nlast line\n' > "$data/small/a.txt"
printf 'the needle in an archive\n' > "$data/archive/a.txt"
tar -C "$data/archive" -cJf "$data/archive/a.tar.xz" a.txt
rm "$data/archive/a.txt"
build_jex "$data"
cd "$work"

echo "== (a) the version"
timed startup_a "$JEX --version" "find --version"

echo "== (b) names in an empty directory"
timed startup_b \
  "$JEX --brief '$data/empty/*.c'" \
  "find $data/empty -name '*.c'" \
  "fdfind -u -g '*.c' $data/empty"

echo "== (c) a text search of one small file"
timed startup_c \
  "$JEX --brief /TEXT=needle '$data/small/*.*'" \
  "grep -r needle $data/small" \
  "rg -uu needle $data/small"

echo "== (d) a text search that meets one archive"
timed startup_d \
  "$JEX --brief /IC /TEXT=needle '$data/archive/*.*'" \
  "ugrep -z -r needle $data/archive"

echo "== peak memory (KiB)"
printf '%-28s %8s %8s\n' "shape" "jex" "find"
printf '%-28s %8s %8s\n' "version" "$(peak_kb "$JEX" --version)" \
  "$(peak_kb find --version)"
printf '%-28s %8s %8s\n' "names, empty directory" \
  "$(peak_kb "$JEX" --brief "'$data/empty/*.c'")" \
  "$(peak_kb find "$data/empty" -name "'*.c'")"
printf '%-28s %8s %8s\n' "names, 10,000 files" \
  "$(peak_kb "$JEX" --brief "'$data/tree/*.c'")" \
  "$(peak_kb find "$data/tree" -name "'*.c'")"
printf '%-28s %8s %8s\n' "names, 10,000 files listed" \
  "$(peak_kb "$JEX" --brief "'$data/tree/*.txt'")" \
  "$(peak_kb find "$data/tree" -name "'*.txt'")"
