#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Soak run: a reader (Release build, console mode, loopback nym-client in the
# JSON form) receives submissions posted without pause for MINUTES minutes
# (default 30), while every 2 to 6 seconds, at random, its nym-client is
# killed with SIGKILL or a text frame of invalid UTF-8 breaks its connection.
#
#   scripts/soak.sh [MINUTES]
#
# Checks, once the mailbox has drained:
#   - no submission stored twice, and every stored one complete;
#   - every one posted is stored, or was lost in flight: it left the mailbox
#     on a connection that then broke (between the stored submissions before
#     and after it the output reports a lost link);
#   - the reader's VmRSS and open descriptors stay flat: the last sample at
#     most 10% (and at least 4 MiB of slack) above the first one taken after
#     the first minute, and the most descriptors at most 4 above the first.
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}
build=build/release-load

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
ninja -C "$build" -j2 quorvel-reader-test-limits quorvel-send >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-soak-XXXXXX")
reader_pid= sender_pid= breaker_pid= sampler_pid=
cleanup() {
  for p in $sender_pid $breaker_pid $sampler_pid; do kill "$p" 2>/dev/null || true; done
  if [[ -n $reader_pid ]] && kill -0 "$reader_pid" 2>/dev/null; then
    kill -INT "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
  fi
  [[ -n ${SOAK_KEEP:-} ]] && echo "soak: kept $scratch" || rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 0700 "$scratch/home" "$scratch/tmp" "$scratch/run" "$scratch/msg"
export HOME=$scratch/home TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run
unset QUORVEL_DEBUG NYM_HOME_DIR "${!QUORVEL_LOOPBACK_@}"
# Kills every few seconds would soon use up the five restarts in ten minutes:
# the reader is the test build that takes smaller limits.
export QUORVEL_LOOPBACK_FORM=json QUORVEL_TEST_LINK_LIMITS=restarts=1000000
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
id=soak-$$
log=$scratch/reader.log  # both streams, in the order written
inbox=$HOME/quorvel-inbox
send=$build/tools/send/quorvel-send

"$build/tests/faults/quorvel-reader-test-limits" -id "$id" -ws-port "$port" >"$log" 2>&1 &
reader_pid=$!
for _ in $(seq 600); do
  grep -q '^Press Ctrl+C to quit.$' "$log" && break
  kill -0 "$reader_pid" 2>/dev/null || { cat "$log"; echo "soak: the reader ended" >&2; exit 1; }
  sleep 0.1
done
address=$(sed -n 's/^Nym inbox address: //p' "$log")
key=$(sed -n 's/^Public key (deploy in quorvel-server): //p' "$log")
[[ -n $address && -n $key ]] || { cat "$log"; echo "soak: no address or key" >&2; exit 1; }

# Submission n: its number on the first line, then 64 B to 256 KiB of text.
sizes=(64 4096 65536 262144)
(
  n=0
  while :; do
    f=$scratch/msg/m
    { printf 'soak submission %d\n' "$n"; head -c "${sizes[n % 4]}" /dev/zero | tr '\0' 's'; } >"$f"
    "$send" -to "$address" -key "$key" -message-file "$f" >/dev/null 2>>"$scratch/send.err"
    echo "$n" >>"$scratch/sent"
    n=$((n + 1))
  done
) &
sender_pid=$!

printf '{"type":"received","message":"\xff\xfe"}' >"$scratch/bad-utf8"
(
  while :; do
    sleep "$((2 + RANDOM % 5))"
    if ((RANDOM % 2)); then
      for p in $(pgrep -f -- "run --id $id --port" || true); do kill -KILL "$p" 2>/dev/null || true; done
      echo kill >>"$scratch/breaks"
    else
      "$send" -to "$address" -raw "$scratch/bad-utf8" >/dev/null 2>>"$scratch/send.err"
      echo bad-utf8 >>"$scratch/breaks"
    fi
  done
) &
breaker_pid=$!

(
  while :; do
    echo "$(date +%s) $(awk '/^VmRSS:/ {print $2}' "/proc/$reader_pid/status") $(ls "/proc/$reader_pid/fd" | wc -l)" >>"$scratch/samples"
    sleep 10
  done
) &
sampler_pid=$!

echo "soak: reader pid $reader_pid, $minutes minutes"
sleep "$((minutes * 60))"
kill "$breaker_pid" "$sender_pid"
wait "$breaker_pid" "$sender_pid" 2>/dev/null || true
breaker_pid= sender_pid=
kill -0 "$reader_pid" || { tail -20 "$log"; echo "soak: the reader ended" >&2; exit 1; }

# Let the mailbox drain: the link may still be on its way back. Drained: no
# message waits and the output has not grown for five seconds.
mbox=$XDG_RUNTIME_DIR/quorvel-loopback-$(id -u)/${address%%.*}
quiet=0 size=-1
for _ in $(seq 600); do
  now_size=$(stat -c %s "$log")
  if [[ -z $(ls -A "$mbox" 2>/dev/null) && $now_size -eq $size ]]; then
    quiet=$((quiet + 1))
    ((quiet >= 10)) && break
  else
    quiet=0
  fi
  size=$now_size
  sleep 0.5
done
sleep 2
kill "$sampler_pid"; wait "$sampler_pid" 2>/dev/null || true; sampler_pid=
kill -INT "$reader_pid"
wait "$reader_pid" && status=0 || status=$?
reader_pid=

python3 - "$scratch" "$inbox" "$log" "$status" "$minutes" <<'PY'
import os, re, sys
scratch, inbox, log, status, minutes = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
sizes = [64, 4096, 65536, 262144]
def expected(n): return f"soak submission {n}\n" + "s" * sizes[n % 4]
sent = [int(x) for x in open(f"{scratch}/sent").read().split()]
breaks = open(f"{scratch}/breaks").read().split() if os.path.exists(f"{scratch}/breaks") else []
stored, torn = {}, []
for name in os.listdir(inbox):
    if not name.endswith(".txt"): continue
    text = open(os.path.join(inbox, name), encoding="utf-8", errors="replace").read()
    m = re.match(r"soak submission (\d+)\n", text)
    if not m or text != expected(int(m.group(1))): torn.append(name); continue
    stored.setdefault(int(m.group(1)), []).append(name)
twice = {n: v for n, v in stored.items() if len(v) > 1}
# The reader's output in order: which submission each stored line was, and
# where the link was lost.
events, path_of = [], {}
for name_list in stored.values():
    for name in name_list: path_of[os.path.join(inbox, name)] = int(re.match(r"soak submission (\d+)", open(os.path.join(inbox, name)).readline()).group(1))
for line in open(log, encoding="utf-8", errors="replace"):
    m = re.search(r"\] New submission -> (\S+)", line)
    if m and m.group(1) in path_of: events.append(("stored", path_of[m.group(1)]))
    elif line.startswith("Reconnecting to nym-client"): events.append(("lost", line.strip()))
order = {}
for i, (kind, n) in enumerate(events):
    if kind == "stored": order.setdefault(n, i)
lost = [n for n in sent if n not in stored]
in_flight, unexplained = [], []
for n in lost:
    before = max((m for m in stored if m < n), default=None)
    after = min((m for m in stored if m > n), default=None)
    lo = order[before] if before is not None else 0
    hi = order[after] if after is not None else len(events)
    (in_flight if any(events[i][0] == "lost" for i in range(lo, hi)) else unexplained).append(n)
samples = [tuple(map(int, l.split())) for l in open(f"{scratch}/samples") if len(l.split()) == 3]
t0 = samples[0][0]
base = next((s for s in samples if s[0] - t0 >= 60), samples[-1])
last = samples[-1]
max_fds = max(s[2] for s in samples if s[0] >= base[0])
slack = max(base[1] // 10, 4096)
flat = last[1] - base[1] <= slack and max_fds <= base[2] + 4
kills, bad = breaks.count("kill"), breaks.count("bad-utf8")
reconnected = sum(1 for l in open(log, errors="replace") if l.startswith("Reconnected to nym-client"))
print(f"soak: {minutes} minutes, {len(sent)} posted, {kills} nym-client kills, {bad} invalid UTF-8 frames, "
      f"{sum(1 for e in events if e[0] == 'lost')} links lost, {reconnected} restored")
print(f"stored complete {len(stored)}, lost in flight {len(in_flight)}, unexplained {len(unexplained)}, "
      f"stored twice {len(twice)}, torn {len(torn)}, exit status {status}")
print(f"VmRSS after 1 min {base[1]} KiB, at the end {last[1]} KiB ({last[1] - base[1]:+d} KiB), "
      f"max {max(s[1] for s in samples)} KiB; descriptors after 1 min {base[2]}, at the end {last[2]}, max {max_fds}")
if unexplained: print("unexplained:", unexplained[:20])
if twice: print("stored twice:", list(twice.items())[:10])
if torn: print("torn:", torn[:10])
ok = flat and not unexplained and not twice and not torn and status == 0
print("memory and descriptors: flat" if flat else "memory or descriptors: NOT flat")
print("soak: PASS" if ok else "soak: FAIL")
sys.exit(0 if ok else 1)
PY
