#!/usr/bin/env bash
# Runs jex over a small tree (directories, text files, a ZIP, an LZH, a
# tar.gz, a .gz) with one failing C library call injected at a time by the
# fault shim (tests/fault_shim/fault_shim.c), and checks every run: never
# killed by a signal, never past the time limit, and either the output of
# the run without faults (status 0) or status 2 with a console line that
# the run without faults did not write. A directory of the walk that cannot
# be read is said by the count line alone, with status 0.
#
# usage: fault_sweep.sh JEX SHIM [N] [KIND...]
#
# For each kind (default: all), thread count (1 and 4) and search (a text
# search of the archives with line numbers, and a plain listing), the n-th
# call fails for n = 1 .. N (default 50), but never past the calls a run
# without faults makes; then a few runs fail calls at random with a seed.
# Each violation is written with the call, n, thread count, status and
# output; the status is 1 when there is one that the known list below does
# not excuse.
set -u

jex=${1:?usage: fault_sweep.sh JEX SHIM [N] [KIND...]}
shim=${2:?usage: fault_sweep.sh JEX SHIM [N] [KIND...]}
max_n=${3:-50}
shift $(($# < 3 ? $# : 3))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] ||
  kinds=(open read getdents stat close write malloc thread)
data="$(cd "$(dirname "$0")" && pwd)/data/archives"
seeds=3        # random runs per kind, thread count and search
time_limit=10  # seconds for one run of a tree this small

# The shim cannot sit under AddressSanitizer, which owns the allocator.
if ldd "$jex" 2>/dev/null | grep -q 'libasan'; then
  echo "fault_sweep: $jex is a sanitizer build; the sweep is skipped"
  exit 0
fi

# Violations that wait for a fix elsewhere, one a line:
#   <kind> <search> <threads> <symptom>
# with * for any; the symptom is crash, hang, loss (status 0 with other
# output and no console line), unnamed (status 2 without a console line)
# or status (any other status). Remove a line once its fault is fixed.
known_failures=$(
  sed -e 's/#.*//' <<'EOF'
EOF
)

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The tree, inside the temporary directory only.
tree="$tmp/tree"
mkdir -p "$tree/D1/SUB" "$tree/D2/DEEP/ER"
cp "$data/dirs.zip" "$data/level1.lzh" "$data/lh5.lzh" "$data/gnu.tar.gz" \
  "$data/lines.txt.gz" "$tree/D1/"
printf 'one hello\ntwo\nthree hello there\n' > "$tree/D1/A.TXT"
printf 'hello again\r\nand again hello\r\n' > "$tree/D1/SUB/B.TXT"
for i in $(seq 1 120); do echo "$i hello line"; done > "$tree/D2/C.TXT"
printf 'compressed hello\n' | gzip -c > "$tree/D2/NOTE.TXT.GZ"
printf 'deep hello\n' > "$tree/D2/DEEP/ER/D.TXT"
printf 'nothing\n' > "$tree/D2/DEEP/E.TXT"
# A directory with enough files for the walk to share their facts with its
# helpers, which it starts only there: well into the walk.
mkdir -p "$tree/D3"
for i in $(seq 10 49); do printf 'nothing\n' > "$tree/D3/F$i.TXT"; done
# The tree is named by its path: a run that lost its profile (and with it
# the drive table) walks it all the same, and never the whole system.
printf '[drives]\nC=%s\n' "$tree" > "$tmp/jex.ini"

searches=(text list)
search_args() {
  case $1 in
    text) echo "/IC /TEXT=hello /LINE#" ;;
    list) echo "/IC" ;;
  esac
}

# run SEARCH THREADS OUT [VAR=VALUE...]: one run of jex into OUT.out and
# OUT.err; sets $status.
run() {
  local search=$1 threads=$2 out=$3
  shift 3
  # shellcheck disable=SC2046
  env JEX_INI="$tmp/jex.ini" JEX_THREADS="$threads" LD_PRELOAD="$shim" \
    JEX_FAULT_PROGRAM=/jex "$@" \
    timeout -k 5 "$time_limit" "$jex" $(search_args "$search") -- "$tree/*.*" \
    > "$out.out" 2> "$out.err" < /dev/null
  status=$?
}

# Lines of the console in $1 that the console in $2 does not hold.
new_console_lines() {
  grep -vxF -f "$2" "$1" | grep -c .
}

violations=0
excused=0
runs=0
report() {  # SYMPTOM SEARCH THREADS WHAT OUT
  local symptom=$1 search=$2 threads=$3 what=$4 out=$5 kind=${4%% *}
  local line
  while read -r k s t y; do
    [ -n "$k" ] || continue
    if [[ ($k == '*' || $k == "$kind") && ($s == '*' || $s == "$search") &&
      ($t == '*' || $t == "$threads") && ($y == '*' || $y == "$symptom") ]]; then
      excused=$((excused + 1))
      echo "known: $symptom: $what, $search, $threads thread(s), status $status"
      return
    fi
  done <<< "$known_failures"
  violations=$((violations + 1))
  echo "VIOLATION $symptom: $what, $search, $threads thread(s), status $status"
  echo "  console:"
  sed 's/^/    /' "$out.err" | head -n 8
  echo "  output (diff with the run without faults):"
  diff "$tmp/ref.$search.$threads.out" "$out.out" | head -n 12 |
    sed 's/^/    /'
}

# check SEARCH THREADS WHAT OUT: judges the run that wrote OUT.
check() {
  local search=$1 threads=$2 what=$3 out=$4
  local ref="$tmp/ref.$search.$threads"
  runs=$((runs + 1))
  if [ "$status" = 124 ] || [ "$status" = 137 ]; then
    report hang "$@"
  elif [ "$status" -ge 128 ]; then
    report crash "$@"
  elif [ "$status" = 0 ] && cmp -s "$ref.out" "$out.out"; then
    :
  elif [ "$status" = 2 ]; then
    [ "$(new_console_lines "$out.err" "$ref.err")" -gt 0 ] ||
      report unnamed "$@"
  elif [ "$status" = 0 ]; then
    grep -q 'could not be read' "$out.err" || report loss "$@"
  else
    report status "$@"
  fi
}

# The runs without faults, which also count the calls of each kind.
for search in "${searches[@]}"; do
  for threads in 1 4; do
    ref="$tmp/ref.$search.$threads"
    run "$search" "$threads" "$ref"
    if [ "$status" != 0 ]; then
      echo "fault_sweep: the run without faults ended with $status" >&2
      cat "$ref.err" >&2
      exit 1
    fi
  done
done

# Threads change nothing: the runs without faults agree, so every run that
# ends with status 0 must give the one-thread output.
for search in "${searches[@]}"; do
  if ! cmp -s "$tmp/ref.$search.1.out" "$tmp/ref.$search.4.out"; then
    violations=$((violations + 1))
    echo "VIOLATION threads: the $search run with 4 threads differs from 1"
    diff "$tmp/ref.$search.1.out" "$tmp/ref.$search.4.out" | head -n 12
  fi
done

for kind in "${kinds[@]}"; do
  # A failing write on the console could name nothing: only the output's
  # writes fail.
  extra=()
  [ "$kind" = write ] && extra=(JEX_FAULT_FD=1)
  for search in "${searches[@]}"; do
    for threads in 1 4; do
      run "$search" "$threads" "$tmp/count" JEX_FAULT_CALL="$kind" \
        JEX_FAULT_REPORT="$tmp/count.calls" "${extra[@]}"
      calls=0
      [ -f "$tmp/count.calls" ] && read -r calls _ < "$tmp/count.calls"
      rm -f "$tmp/count.calls"
      # A kind that is never seen is not tried: the shim missed its calls.
      if [ "$calls" = 0 ] && [ "$kind/$threads" != thread/1 ]; then
        violations=$((violations + 1))
        echo "VIOLATION shim: no $kind call seen in the $search run"
      fi
      last=$((calls < max_n ? calls : max_n))
      for n in $(seq 1 "$last"); do
        run "$search" "$threads" "$tmp/run" JEX_FAULT_CALL="$kind" \
          JEX_FAULT_NTH="$n" "${extra[@]}"
        check "$search" "$threads" "$kind n=$n" "$tmp/run"
      done
      for seed in $(seq 1 "$seeds"); do
        run "$search" "$threads" "$tmp/run" JEX_FAULT_CALL="$kind" \
          JEX_FAULT_SEED="$seed" JEX_FAULT_ODDS=10 "${extra[@]}"
        check "$search" "$threads" "$kind seed=$seed" "$tmp/run"
      done
      echo "$kind, $search, $threads thread(s): $calls calls, $last failed one at a time"
    done
  done
done

echo "fault_sweep: $runs runs, $violations violations, $excused known"
[ "$violations" = 0 ]
