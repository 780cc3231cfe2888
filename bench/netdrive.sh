#!/usr/bin/env bash
# Times jex against fd, find and rg on a network drive: an sshfs mount over
# loopback of a generated tree of 2,000 files, with a delay added each way
# by a proxy in ssh's ProxyCommand (the kernel may have no netem). The
# bench starts its own sshd, bound to 127.0.0.1 only on a free port, with a
# host key and a user key made for the run, and stops it and unmounts at
# the end. Rows, each in interleaved rounds with CPU and wall ratios:
#  (a) names: jex C:\*.C /OF$P$F, fd -j32, find -iname
#  (b) listing: every entry in the default layout against find -printf
#  (c) text: a phrase counted per file against rg -j32 -c
# jex runs with its default threads (it takes io-threads on a network
# drive); one run with one thread checks that its output is the same.
# usage: bench/netdrive.sh [DELAY_MS]   (default 1; JEX_BENCH_RUNS rounds)
# Needs root for the FUSE mount; installs sshfs, openssh-server and fuse3
# when they are missing. Without root, sshfs, sshd or /dev/fuse it says so
# and exits 0.
source "$(dirname "$0")/common.sh"
delay="${1:-1}"
runs="${JEX_BENCH_RUNS:-3}"

skip() {
  echo "netdrive: $*; nothing timed." >&2
  exit 0
}

[ "$(id -u)" = 0 ] || skip "FUSE mounts need root"
if ! command -v sshfs >/dev/null || [ ! -x /usr/sbin/sshd ]; then
  apt-get update -qq >/dev/null 2>&1 || true
  apt-get install -y -qq sshfs openssh-server fuse3 >/dev/null 2>&1 || true
fi
command -v sshfs >/dev/null || skip "sshfs is missing"
[ -x /usr/sbin/sshd ] || skip "sshd is missing"
[ -c /dev/fuse ] || skip "/dev/fuse is missing"
need_tools

net="$(mktemp -d "${TMPDIR:-/tmp}/jex_netdrive_XXXXXX")"
remote="$net/remote"
mnt="$net/mnt"
mkdir -p "$mnt"
sshd_pid=""
cleanup() {
  fusermount3 -u "$mnt" 2>/dev/null || fusermount -u "$mnt" 2>/dev/null ||
    umount -l "$mnt" 2>/dev/null || true
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  rm -rf "$net"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# 2,000 files of about 4 KB of words in 100 directories, nested up to four
# levels; a few lines hold the phrase the text row looks for.
python3 - "$remote" <<'PY'
import os, random, sys
rng = random.Random(28)
root = sys.argv[1]
words = ["alpha", "kari", "tone", "river", "stone", "cloud", "paper",
         "window", "garden", "silver", "orange", "market", "little"]
dirs = [root]
os.makedirs(root)
for d in range(100):
    parent = rng.choice([p for p in dirs if p[len(root):].count("/") < 4])
    path = os.path.join(parent, "dir%d" % d)
    os.mkdir(path)
    dirs.append(path)
exts = ["c", "C", "h", "txt", "md", "log"]
for i in range(2000):
    lines = []
    while sum(len(l) + 1 for l in lines) < 4000:
        lines.append(" ".join(rng.choice(words) for _ in range(10)))
    if i % 7 == 0:
        lines[rng.randrange(len(lines))] += " needle"
    name = "file%d.%s" % (i, exts[i % len(exts)])
    with open(os.path.join(dirs[i % len(dirs)], name), "w") as f:
        f.write("\n".join(lines) + "\n")
PY

# sshd on a free port of 127.0.0.1, with keys of this run only.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
ssh-keygen -q -t ed25519 -N '' -f "$net/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$net/user_key"
cp "$net/user_key.pub" "$net/authorized_keys"
mkdir -p /run/sshd
cat > "$net/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $port
HostKey $net/host_key
AuthorizedKeysFile $net/authorized_keys
PidFile $net/sshd.pid
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
CONF
/usr/sbin/sshd -D -e -f "$net/sshd_config" 2>"$net/sshd.log" &
sshd_pid=$!
cat > "$net/ssh_config" <<CONF
Host jexbench
  HostName 127.0.0.1
  Port $port
  User root
  IdentityFile $net/user_key
  IdentitiesOnly yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
  ProxyCommand python3 $bench_dir/delay_proxy.py %h %p $delay
CONF
for _ in 1 2 3 4 5 6 7 8 9 10; do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port)).close()" \
    2>/dev/null && break
  sleep 0.2
done
# No cache of listings, facts or contents between runs: every run asks
# the network, as a first look at a share does (names looked up stay
# known for the kernel's second).
sshfs -F "$net/ssh_config" "jexbench:$remote" "$mnt" \
  -o dir_cache=no,attr_timeout=0 ||
  skip "sshfs could not mount (see $net/sshd.log)"
[ "$(find "$mnt" -type f | wc -l)" = 2000 ] || skip "the mount shows no tree"

build_jex "$mnt"
cd "$work"
hits="$work/hits.out"
echo "== network drive: sshfs over loopback, $delay ms each way, 2000 files"

echo "== (a) names"
timed net-names \
  "$JEX 'C:\\*.C' '/OF\$P\$F' > $work/jex.out" \
  "fdfind -u -i -j32 -g '*.c' $mnt > $work/fd.out" \
  "find $mnt -iname '*.c' > $work/find.out"
[ "$(wc -l < "$work/jex.out")" = "$(wc -l < "$work/find.out")" ] ||
  echo "jex and find name other files!"

echo "== (b) listing"
timed net-listing \
  "$JEX 'C:\\*.*' > $work/jex.out" \
  "find $mnt -printf '%s %TD %TT %p\n' > $work/find.out"
JEX_THREADS=1 "$JEX" 'C:\*.*' > "$work/jex1.out" 2>/dev/null
cmp -s "$work/jex.out" "$work/jex1.out" ||
  echo "threaded and sequential listings differ!"

same_hits net-text \
  "$JEX --brief 'C:\\' /TEXT=needle /CASE --count | $sum" \
  "rg -uuu -j32 -Fc needle $mnt | $sum"
echo "== (c) text"
timed net-text \
  "$JEX --brief 'C:\\' /TEXT=needle /CASE > $hits" \
  "rg -uuu -j32 -F needle $mnt > $work/rg.out"
JEX_THREADS=1 "$JEX" --brief 'C:\' /TEXT=needle /CASE > "$work/hits1.out" \
  2>/dev/null
cmp -s "$hits" "$work/hits1.out" || echo "threaded and sequential hits differ!"
