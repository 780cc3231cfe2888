#!/usr/bin/env bash
# Times jex's text search against ripgrep, grep and ugrep on two shapes of
# generated text:
#   small: 100,000 files of about 4 KB in 2,000 directories
#   large: 40 files of 8 MB
# a plain phrase with and without case on both, a simple expression on the
# large files, grep's line modes (-l, -c, -w, -v, -m 1, -C 2) and a list of
# 1,000 phrases (-f) on the files with their hits counted equal first,
# --regex=PATTERN on ten shapes of
# extended expressions against grep -E and rg on the large files,
# --vimgrep and --json against ripgrep's (their hits counted equal first),
# and a matcher stress test (an expression of 41 repetitions on twenty
# lines of 5,000 bytes). Prints each command's mean time, the ratio
# jex/other (below 1: jex is faster), and the peak memory of each program.
# usage: bench/text.sh [SMALL_FILES] [LARGE_FILES]
source "$(dirname "$0")/common.sh"
need_tools
need_text_tools
small="$work/small"
large="$work/large"
if [ ! -f "$work/small.done" ]; then
  rm -rf "$small"
  python3 "$bench_dir/make_corpus.py" "$small" small "${1:-100000}" 2000
  touch "$work/small.done"
fi
if [ ! -f "$work/large.done" ]; then
  rm -rf "$large"
  python3 "$bench_dir/make_corpus.py" "$large" large "${2:-40}" 8
  touch "$work/large.done"
fi
make_stress_lines "$work/stress"
build_jex "$small"
# Drive C is the small files, D the large ones, E the stress lines.
printf '[drives]\r\nC=%s\r\nD=%s\r\nE=%s\r\n' "$small" "$large" \
  "$work/stress" > "$work/bin/jex.ini"
# Every program writes its hits to a file: grep and ugrep stop at the first
# hit when their output is /dev/null.
hits="$work/hits.out"

# compare NAME JEX_ARGS... -- OTHER_COMMAND...: one table of ratios, with
# JEX on all threads and on one.
compare() {
  local name="$1"; shift
  local jex_args=()
  while [ "$1" != "--" ]; do jex_args+=("$1"); shift; done
  shift
  echo "== $name"
  timed "$name" \
    "$JEX ${jex_args[*]} > $hits" \
    "JEX_THREADS=1 $JEX ${jex_args[*]} > $hits" \
    "$@"
}

compare small-case "'C:\\'" /TEXT=needle /CASE -- \
  "rg -uuu -F needle $small > $hits" \
  "grep -rF needle $small > $hits" \
  "ugrep -rF needle $small > $hits"
compare small-nocase "'C:\\'" /TEXT=NeEdLe -- \
  "rg -uuu -Fi NeEdLe $small > $hits" \
  "grep -rFi NeEdLe $small > $hits" \
  "ugrep -rFi NeEdLe $small > $hits"
compare large-case "'D:\\'" /TEXT=needle /CASE -- \
  "rg -uuu -F needle $large > $hits" \
  "grep -rF needle $large > $hits" \
  "ugrep -rF needle $large > $hits"
compare large-nocase "'D:\\'" /TEXT=NeEdLe -- \
  "rg -uuu -Fi NeEdLe $large > $hits" \
  "grep -rFi NeEdLe $large > $hits" \
  "ugrep -rFi NeEdLe $large > $hits"
# An s, i or k in the phrase: characters beyond ASCII fold to these letters,
# which the search looks out for as it scans.
compare large-nocase-sik "'D:\\'" /TEXT=SiNkS -- \
  "rg -uuu -Fi SiNkS $large > $hits" \
  "grep -rFi SiNkS $large > $hits" \
  "ugrep -rFi SiNkS $large > $hits"
compare large-regexp "'D:\\'" "'/REGEXP=Needle[0-9]'" /CASE -- \
  "rg -uuu 'Needle[0-9]' $large > $hits" \
  "grep -rE 'Needle[0-9]' $large > $hits" \
  "ugrep -rE 'Needle[0-9]' $large > $hits"

# grep's line modes on the large files: whole words, inverted lines (the
# few without an e), the first hit of each file, and two lines of context.
same_hits large-word \
  "$JEX --brief 'D:\\' /TEXT=needle /CASE --word --count | $sum" \
  "grep -rFwc needle $large | $sum" "rg -uuu -Fwc needle $large | $sum"
compare large-word "'D:\\'" /TEXT=needle /CASE --word -- \
  "rg -uuu -Fw needle $large > $hits" \
  "grep -rFw needle $large > $hits"
same_hits large-invert \
  "$JEX --brief 'D:\\' /TEXT=e /CASE --invert --count | $sum" \
  "grep -rFvc e $large | $sum" "rg -uuu -Fvc e $large | $sum"
compare large-invert "'D:\\'" /TEXT=e /CASE --invert -- \
  "rg -uuu -Fv e $large > $hits" \
  "grep -rFv e $large > $hits"
# Files with hits and counts: the small files (most without a hit) and
# the large ones.
same_hits small-files-with-matches \
  "$JEX --brief 'C:\\' /TEXT=needle /CASE --files-with-matches | wc -l" \
  "grep -rlF needle $small | wc -l" "rg -uuu -lF needle $small | wc -l"
compare small-files-with-matches "'C:\\'" /TEXT=needle /CASE \
  --files-with-matches -- \
  "rg -uuu -lF needle $small > $hits" \
  "grep -rlF needle $small > $hits"
same_hits large-count \
  "$JEX --brief 'D:\\' /TEXT=needle /CASE --count | $sum" \
  "grep -rcF needle $large | $sum" "rg -uuu -cF needle $large | $sum"
compare large-count "'D:\\'" /TEXT=needle /CASE --count -- \
  "rg -uuu -cF needle $large > $hits" \
  "grep -rcF needle $large > $hits"
same_hits large-max-count \
  "$JEX --brief 'D:\\' /TEXT=needle /CASE --max-count=1 --count | $sum" \
  "grep -rFc -m 1 needle $large | $sum" "rg -uuu -Fc -m 1 needle $large | $sum"
compare large-max-count "'D:\\'" /TEXT=needle /CASE --max-count=1 -- \
  "rg -uuu -F -m 1 needle $large > $hits" \
  "grep -rF -m 1 needle $large > $hits"
same_hits large-context \
  "$JEX --brief 'D:\\' /TEXT=needle /CASE /LINE# --context=2 | grep -Ec '^[0-9]{6,}[-:] '" \
  "grep -rF -C 2 needle $large | grep -vc '^--\$'" \
  "rg -uuu -F -C 2 needle $large | grep -vc '^--\$'"
compare large-context "'D:\\'" /TEXT=needle /CASE --context=2 -- \
  "rg -uuu -F -C 2 needle $large > $hits" \
  "grep -rF -C 2 needle $large > $hits"
# A list of 1,000 phrases (--patterns-from, grep -F -f): random words that
# are in no line, and a few that are.
words="$work/words.txt"
python3 -c "
import random
r = random.Random(5)
words = {''.join(r.choice('bcdfghjklmnpqrstvwxz') for _ in range(7)) for _ in range(995)}
print('\\n'.join(sorted(words) + ['needle', 'Needle12', 'xylophone', 'quartz', 'zebra']))
" > "$words"
same_hits large-list \
  "$JEX --brief 'D:\\' --patterns-from=$words /CASE --count | $sum" \
  "grep -rcF -f $words $large | $sum" "rg -uuu -cF -f $words $large | $sum"
compare large-list "'D:\\'" --patterns-from=$words /CASE -- \
  "rg -uuu -F -f $words $large > $hits" \
  "grep -rF -f $words $large > $hits"
compare large-list-nocase "'D:\\'" --patterns-from=$words -- \
  "rg -uuu -Fi -f $words $large > $hits" \
  "grep -rFi -f $words $large > $hits"
# compare_ere NAME PATTERN [i]: --regex=PATTERN against grep -E and rg on the
# large files, without case when the third word is i; the three must count
# the same hit lines first. A pattern rg does not take (its version 13
# knows neither \< nor \>) leaves rg out of its row.
compare_ere() {
  local name="$1" pattern="$2" jex_case=/CASE flag=""
  if [ "${3:-}" = i ]; then jex_case=""; flag=-i; fi
  local peers=("grep -rE $flag '$pattern' $large > $hits")
  local jex_n grep_n rg_n
  # Nothing found is status 1: the counts are what matters.
  jex_n=$({ "$JEX" --count "--regex=$pattern" $jex_case 'D:\' 2>/dev/null ||
    true; } |
    awk -F: '{ s += $NF } END { print s + 0 }')
  grep_n=$({ LC_ALL=C.UTF-8 grep -rcE $flag -e "$pattern" "$large" || true; } |
    awk -F: '{ s += $NF } END { print s + 0 }')
  rg_n="$grep_n"
  if rg -q -e "$pattern" /dev/null 2>/dev/null || [ $? = 1 ]; then
    rg_n=$({ rg -uuu -c $flag -e "$pattern" "$large" || true; } |
      awk -F: '{ s += $NF } END { print s + 0 }')
    peers=("rg -uuu $flag '$pattern' $large > $hits" "${peers[@]}")
  fi
  if [ "$jex_n" != "$grep_n" ] || [ "$jex_n" != "$rg_n" ]; then
    echo "ere-$name: hit lines differ: jex $jex_n, grep $grep_n, rg $rg_n" >&2
    exit 1
  fi
  echo "ere-$name: $jex_n hit lines"
  compare "ere-$name" "'D:\\'" "'--regex=$pattern'" $jex_case -- "${peers[@]}"
}
compare_ere literals 'needle|Needle12|NEEDLE'
compare_ere word '\bneedle\b'
compare_ere suffix '[a-z]+dle'
compare_ere repeat '(re|tu){2,}'
compare_ere anchored '^NEEDLE [a-z]+'
compare_ere tail 'Needle[0-9]{3}$'
compare_ere word-start '\<st[a-z]*t\>'
compare_ere pair '(value|index) (of|to) '
compare_ere classes '[[:upper:]][a-z]+ [[:upper:]]'
compare_ere nocase 'neEdle[0-9]+' i
# same_match_count NAME JEX_COMMAND OTHER_COMMAND: the two commands count the same
# hits (lines of their output that match GREP_PATTERN), or the run stops.
same_match_count() {
  local name="$1" pattern="$4" ours theirs
  ours=$(bash -c "$2" | grep -c -- "$pattern" || true)
  theirs=$(bash -c "$3" | grep -c -- "$pattern" || true)
  if [ "$ours" != "$theirs" ] || [ "$ours" = 0 ]; then
    echo "$name: jex counts $ours hits, the other $theirs" >&2
    exit 1
  fi
  echo "$name: $ours hits in both"
}

# The editor's and the script's forms against ripgrep's, on one thread
# each way jex runs them.
for shape in "small C $small" "large D $large"; do
  set -- $shape
  same_match_count "$1-vimgrep" "$JEX --vimgrep '$2:\\' /TEXT=needle /CASE" \
    "rg -uuu --vimgrep -F needle $3" ':'
  compare "$1-vimgrep" --vimgrep "'$2:\\'" /TEXT=needle /CASE -- \
    "rg -uuu --vimgrep -F needle $3 > $hits"
  same_match_count "$1-json" "$JEX --json '$2:\\' /TEXT=needle /CASE" \
    "rg -uuu --json -F needle $3" '"type":"match"'
  compare "$1-json" --json "'$2:\\'" /TEXT=needle /CASE -- \
    "rg -uuu --json -F needle $3 > $hits"
done

stress="$(python3 -c "print('.*a' * 40 + '.*z')")"
echo "== matcher stress: $stress on 20 lines of 5,000 bytes"
timed stress "$JEX 'E:\\' '/REGEXP=$stress' /CASE"

echo "== peak memory (KiB)"
for shape in "C small" "D large"; do
  set -- $shape
  echo "jex $2:           $(peak_kb "$JEX '$1:\\' /TEXT=needle /CASE")"
  echo "jex $2, 1 thread: $(peak_kb "JEX_THREADS=1 $JEX '$1:\\' /TEXT=needle /CASE")"
  dir="$small"; [ "$2" = large ] && dir="$large"
  echo "rg $2:            $(peak_kb "rg -uuu -F needle $dir")"
  echo "grep $2:          $(peak_kb "grep -rF needle $dir")"
  echo "ugrep $2:         $(peak_kb "ugrep -rF needle $dir")"
done
