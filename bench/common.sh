# Shared by the benchmark scripts: builds a release jex, places it beside a
# jex.ini whose drive C is the generated data, and reports ratios.
set -euo pipefail
bench_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$bench_dir/.." && pwd)"
work="${JEX_BENCH_DIR:-$bench_dir/work}"
mkdir -p "$work"

need_tools() {
  local missing=()
  command -v fdfind >/dev/null || missing+=(fd-find)
  command -v rg >/dev/null || missing+=(ripgrep)
  [ -x /usr/bin/time ] || missing+=(time)
  command -v python3 >/dev/null || missing+=(python3)
  if [ "${#missing[@]}" -gt 0 ]; then
    if [ "$(id -u)" = 0 ]; then
      apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
    else
      echo "missing: ${missing[*]}" >&2
      exit 1
    fi
  fi
}

# build_jex DATA_DIR: leaves $work/bin/jex with a jex.ini mapping C to DATA_DIR.
build_jex() {
  cmake -S "$root" -B "$root/build-bench" -DCMAKE_BUILD_TYPE=Release \
    -DJEX_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target jex -j "$(nproc)" >/dev/null
  mkdir -p "$work/bin"
  cp -f "$root/build-bench/jex" "$work/bin/jex"
  printf '[drives]\r\nC=%s\r\n' "$1" > "$work/bin/jex.ini"
  JEX="$work/bin/jex"
}

# peak_kb COMMAND...: peak resident memory of one run, in KiB.
peak_kb() {
  /usr/bin/time -f '%M' -o "$work/time.out" bash -c "$*" >/dev/null 2>&1 || true
  tail -n 1 "$work/time.out"
}

# Rounds of each timing; JEX_BENCH_RUNS sets another number.
runs="${JEX_BENCH_RUNS:-10}"

# timed NAME COMMAND...: times the commands in interleaved rounds (each
# round runs every command once, so that a machine whose speed drifts
# slows them alike) and prints their ratios. A command may start with
# NAME=VALUE words and end with "> FILE"; it runs without a shell.
timed() {
  local name="$1"
  shift
  python3 "$bench_dir/interleave.py" "$runs" 2 "$work/$name.json" "$@"
  ratios "$work/$name.json"
}

# ratios JSON: prints each command's median wall and CPU time and the
# first command's times over its (the median, as other work on a shared
# machine makes outliers). Below 1: the first command is faster.
ratios() {
  python3 - "$1" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))["results"]
base, base_cpu = res[0]["median"], res[0].get("cpu_median", 0)
print("%-60s %8s %8s %8s %8s" % ("command", "wall s", "cpu s", "jex/x", "cpu j/x"))
for r in res:
    cpu = r.get("cpu_median", 0)
    print("%-60.60s %8.3f %8.3f %8.2f %8.2f" % (
        r["command"], r["median"], cpu, base / r["median"],
        base_cpu / cpu if cpu else 0))
PY
}

# same_hits NAME COMMAND...: each command prints a number of lines found;
# all must agree before the row is timed.
same_hits() {
  local name="$1" want got
  shift
  want=$(bash -c "$1" 2>/dev/null)
  for command in "$@"; do
    got=$(bash -c "$command")
    if [ "$got" != "$want" ]; then
      echo "$name: [$command] finds $got lines, [$1] $want" >&2
      exit 1
    fi
  done
  echo "== $name: $want lines from each"
}
# The sum of NAME:N lines.
sum='awk -F: "{ s += \$NF } END { print s + 0 }"'
# need_text_tools: the searchers the text benchmark compares with.
need_text_tools() {
  command -v ugrep >/dev/null && command -v rg >/dev/null && return 0
  if [ "$(id -u)" = 0 ]; then
    apt-get update -qq && apt-get install -y -qq ugrep ripgrep >/dev/null
  else
    echo "missing: ugrep or ripgrep" >&2
    exit 1
  fi
}

# make_stress_lines DIR: twenty lines of 5,000 letters and blanks, with an
# a in every ninth place and no z, for the matcher's stress test.
make_stress_lines() {
  mkdir -p "$1"
  python3 - "$1/lines.txt" <<'PY'
import sys
line = "".join("abcdefgh "[(i * 7) % 9] for i in range(5000))
open(sys.argv[1], "w").write((line + "\n") * 20)
PY
}
