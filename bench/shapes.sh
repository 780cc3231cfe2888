#!/usr/bin/env bash
# Times jex against grep, ripgrep and ugrep on the shapes that stress the
# expression matcher, long lines and output (data from make_shapes.py):
#   no-literal     an expression without a literal on log lines, no hit
#   address        an address expression anchored at the line end
#   literal-class  a literal in every line, then classes
#   expr-output    an expression most lines match, all of them written
#   expr-gap       an expression with a gap, most lines matching
#   long-*         lines of 1 MB: a phrase that is absent (with and without
#                  line numbers, with and without case) and one that is in
#                  every line once
#   output         a phrase on every line, all of them written
#   ere-*          --regex on log lines: classes without a literal, a line
#                  end, choices of texts
#   two-phrases, common-*, absent-byte
#                  two phrases either of which is a hit, phrases in most
#                  lines (with and without case), a byte in none
# Before each row jex and grep must count the same hit lines.
#   greek-*, cyrillic-*  case-free phrases in Greek and Russian text: one
#                  that is absent (ΨΨΨ), common ones (ΛΑ, ДО), and an
#                  absent ASCII one whose s could be a long s (SUN), their
#                  hits counted equal first
# Prints each command's median wall and CPU time and jex's ratios (below 1:
# jex is faster). Every program writes its hits to a file.
# usage: bench/shapes.sh [MEGABYTES]   (JEX_BENCH_RUNS rounds, default 10)
# JEX_BENCH_BASELINE=PATH times another jex build in the same rounds (its
# jex.ini is written beside it).
source "$(dirname "$0")/common.sh"
need_tools
need_text_tools
data="$work/shapes"
size="${1:-100}"
if [ ! -f "$work/shapes-$size.done" ]; then
  rm -rf "$data" "$work"/shapes-*.done
  python3 "$bench_dir/make_shapes.py" "$data" "$size"
  touch "$work/shapes-$size.done"
fi
build_jex "$data/logs"
baseline="${JEX_BENCH_BASELINE:-}"
for bin in "$JEX" $baseline; do
  printf '[drives]\r\nC=%s\r\nD=%s\r\nE=%s\r\nF=%s\r\nG=%s\r\n' \
    "$data/logs" "$data/long" "$data/out" "$data/greek" "$data/cyrillic" \
    > "$(dirname "$bin")/jex.ini"
done
hits="$work/hits.out"

# shape NAME JEX_ARGS... -- EXPRESSION_OR_PHRASE OTHER_FLAGS DIR
shape() {
  local name="$1"; shift
  local jex_args=()
  while [ "$1" != "--" ]; do jex_args+=("$1"); shift; done
  shift
  local what="$1" flags="$2" dir="$3"
  echo "== $name"
  same_hits "$name" "$JEX --brief --count ${jex_args[*]} | $sum" \
    "grep -rc $flags '$what' $dir | $sum"
  local before=()
  [ -n "$baseline" ] && before=("$baseline ${jex_args[*]} > $hits")
  # -E is ripgrep's --encoding: its expressions are extended already.
  local rg_flags="${flags//E/}"
  [ "$rg_flags" = - ] && rg_flags=""
  timed "$name" \
    "$JEX ${jex_args[*]} > $hits" \
    "${before[@]}" \
    "rg -uuu $rg_flags '$what' $dir > $hits" \
    "grep -r $flags '$what' $dir > $hits" \
    "ugrep -r $flags '$what' $dir > $hits"
}

shape no-literal "'C:\\'" "'/REGEXP=:d:d:d:d:d:d'" /CASE -- \
  '[0-9][0-9][0-9][0-9][0-9][0-9]' -E "$data/logs"
shape address "'C:\\'" "'/REGEXP=[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+1\$'" /CASE -- \
  '[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+1$' -E "$data/logs"
shape literal-class "'C:\\'" "'/REGEXP=user[0-9][0-9][0-9]7 '" /CASE -- \
  'user[0-9][0-9][0-9]7 ' -E "$data/logs"
shape expr-output "'C:\\'" "'/REGEXP=took [0-9]+ ms from 1'" /CASE -- \
  'took [0-9]+ ms from 1' -E "$data/logs"
shape expr-gap "'C:\\'" "'/REGEXP=ERROR.*items/:d:d:d:d'" /CASE -- \
  'ERROR.*items/[0-9][0-9][0-9][0-9]' -E "$data/logs"
shape long-absent "'D:\\'" /TEXT=zqxjv /CASE -- zqxjv -F "$data/long"
shape long-absent-numbers "'D:\\'" /TEXT=zqxjv /CASE /LINE# -- \
  zqxjv -Fn "$data/long"
shape long-absent-nocase "'D:\\'" /TEXT=ZqXjV -- ZqXjV -Fi "$data/long"
shape long-hit "'D:\\'" /TEXT=needle /CASE /LINE# -- needle -Fn "$data/long"
shape output "'E:\\'" /TEXT=hit /CASE -- hit -F "$data/out"
# Extended expressions of the shapes no literal picks lines for: every
# byte goes through the automaton, or through its skip over the idle state.
for shape_row in "suffix|[a-z]+ing" "whole-lines|^.*\$" \
  "three-words|[a-z]+ [a-z]+ [a-z]+ [0-9]" "capital-word|[A-Z][a-z]+[0-9]" \
  "pair-class|[xq][xq]" "digits-end|[0-9]+\$" "gap|e.e" \
  "classes|k[aeiou]r[aeiou]t" "choice|ERROR|WARN" "choice-rare|DELETE|POST 1"; do
  name="${shape_row%%|*}" pattern="${shape_row#*|}"
  shape "ere-$name" "'C:\\'" "'--regex=$pattern'" /CASE -- "$pattern" -E \
    "$data/logs"
done
# Two phrases, phrases in most lines, and a byte in none.
shape two-phrases "'C:\\'" "'/TEXT=DELETE|took 99'" /CASE -- 'DELETE|took 99' -E \
  "$data/logs"
shape common-e "'C:\\'" /TEXT=e /CASE -- e -F "$data/logs"
shape common-it "'C:\\'" /TEXT=It -- It -Fi "$data/logs"
shape absent-byte "'C:\\'" /TEXT=% /CASE -- % -F "$data/logs"

# A case-free phrase in another script, its hits counted equal first.
# ugrep folds letters beyond ASCII only in its Perl mode (-P).
# script_shape NAME DRIVE PHRASE DIR
script_shape() {
  local name="$1" drive="$2" phrase="$3" dir="$4"
  local jex_args="--brief '$drive:\\' '/TEXT=$phrase'"
  same_hits "$name" \
    "$JEX $jex_args --count | $sum" \
    "rg -uuu -c -Fi '$phrase' $dir | $sum" \
    "grep -r -c -Fi '$phrase' $dir | $sum" \
    "ugrep -r -c -Pi '$phrase' $dir | $sum"
  local before=()
  [ -n "$baseline" ] && before=("$baseline $jex_args > $hits")
  timed "$name" \
    "$JEX $jex_args > $hits" \
    "${before[@]}" \
    "rg -uuu -Fi '$phrase' $dir > $hits" \
    "grep -r -Fi '$phrase' $dir > $hits" \
    "ugrep -r -Pi '$phrase' $dir > $hits"
}
script_shape greek-absent F ΨΨΨ "$data/greek"
script_shape greek-common F ΛΑ "$data/greek"
script_shape cyrillic-common G ДО "$data/cyrillic"
script_shape greek-ascii-absent F SUN "$data/greek"
