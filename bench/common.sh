# Shared by the benchmark scripts: builds a release jex, places it beside a
# jex.ini whose drive C is the generated data, and reports ratios.
set -euo pipefail
bench_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$bench_dir/.." && pwd)"
work="${JEX_BENCH_DIR:-$bench_dir/work}"
mkdir -p "$work"

need_tools() {
  local missing=()
  command -v hyperfine >/dev/null || missing+=(hyperfine)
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

# ratios JSON: prints each command's median and its ratio to the first
# (the median, as other work on a shared machine makes outliers).
ratios() {
  python3 - "$1" <<'PY'
import json, sys
res = json.load(open(sys.argv[1]))["results"]
base = res[0]["median"]
print("%-60s %10s %8s" % ("command", "median s", "jex/x"))
for r in res:
    print("%-60.60s %10.3f %8.2f" % (r["command"], r["median"], base / r["median"]))
PY
}
