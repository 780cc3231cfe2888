#!/usr/bin/env bash
# Times jex's text search inside archives against ugrep -z: 200 ZIP
# archives and 50 tar.gz archives of 20 text members each, the phrase in one
# member of fifty. Prints each command's median time and the ratio
# jex/other (below 1: jex is faster).
# usage: bench/archives.sh [ZIPS] [TARS] [DEBS]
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

# Archives inside archives: Debian packages from apt's cache (ar archives
# holding control.tar.* and data.tar.*). ugrep -z opens no ar archive, so
# it searches each package's two inner archives wrapped in a plain tar,
# which --zmax=2 opens as deep; jex searches the packages themselves and
# the same tars. Hits are counted equal before the row is timed.
debs="$work/debs"
if [ ! -f "$work/debs.done" ]; then
  rm -rf "$debs" && mkdir -p "$debs/deb" "$debs/tar" "$debs/unpacked"
  for deb in $(ls /var/cache/apt/archives/*.deb 2>/dev/null | head -n "${3:-40}"); do
    name=$(basename "$deb" .deb)
    cp "$deb" "$debs/deb/"
    mkdir -p "$debs/unpacked/$name"
    (cd "$debs/unpacked/$name" && ar x "$deb" &&
      tar cf "$debs/tar/$name.tar" control.tar.* data.tar.*)
  done
  rm -rf "$debs/unpacked"
  touch "$work/debs.done"
fi
if [ -n "$(ls "$debs/deb" 2>/dev/null)" ]; then
  printf '[drives]\r\nC=%s\r\nD=%s\r\n' "$data" "$debs" > "$work/bin/jex.ini"
  sum='awk -F: "{ s += \$NF } END { print s + 0 }"'
  want=$($JEX --brief /IC 'D:\deb\' /NOLIST /TEXT=Copyright /CASE --count | eval "$sum")
  for command in \
    "$JEX --brief /IC 'D:\\tar\\' /NOLIST /TEXT=Copyright /CASE --count" \
    "ugrep -z --zmax=2 -rcF Copyright $debs/tar"; do
    got=$(bash -c "$command" | eval "$sum")
    if [ "$got" != "$want" ]; then
      echo "debs: [$command] finds $got lines, jex on the packages $want" >&2
      exit 1
    fi
  done
  echo "== nested: $want lines of Copyright in the packages' inner archives"
  timed nested \
    "$JEX /IC 'D:\\deb\\' /NOLIST /TEXT=Copyright /CASE > $hits" \
    "$JEX /IC 'D:\\tar\\' /NOLIST /TEXT=Copyright /CASE > $hits" \
    "ugrep -z --zmax=2 -rF Copyright $debs/tar > $hits"
fi
