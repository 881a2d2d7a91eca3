#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Load run: N submissions (default 10,000) posted back to back into the
# loopback mailbox of a running reader (Release build, console mode). Checks
# that all N are stored and none lost, and prints the reader's resident
# memory and open descriptors after the first 1,000 and after all N.
#
#   scripts/load.sh [N]
#
# Flat means: VmRSS after N at most 10% (and at least 4 MiB of slack) above
# VmRSS after 1,000, and the same number of open descriptors.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
first=$(( n < 1000 ? n : 1000 ))
build=build/release-load

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=ON >/dev/null
ninja -C "$build" -j2 quorvel-reader quorvel-load-poster >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-load-XXXXXX")
reader_pid=
cleanup() {
  if [[ -n $reader_pid ]] && kill -0 "$reader_pid" 2>/dev/null; then
    kill -INT "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -m 0700 "$scratch/home" "$scratch/tmp" "$scratch/run"
export HOME=$scratch/home TMPDIR=$scratch/tmp XDG_RUNTIME_DIR=$scratch/run
unset QUORVEL_DEBUG NYM_HOME_DIR "${!QUORVEL_LOOPBACK_@}"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
out=$scratch/reader.out err=$scratch/reader.err
inbox=$HOME/quorvel-inbox

"$build/src/app/quorvel-reader" -id "load-$$" -ws-port "$port" >"$out" 2>"$err" &
reader_pid=$!
for _ in $(seq 600); do
  grep -q '^Press Ctrl+C to quit.$' "$out" && break
  kill -0 "$reader_pid" 2>/dev/null || { cat "$out" "$err"; echo "load: the reader ended" >&2; exit 1; }
  sleep 0.1
done
address=$(sed -n 's/^Nym inbox address: //p' "$out")
[[ -n $address ]] || { cat "$out" "$err"; echo "load: no inbox address" >&2; exit 1; }

stored() { grep -c '] New submission -> ' "$out" || true; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$reader_pid/status"; }
fds() { ls "/proc/$reader_pid/fd" | wc -l; }

echo "reader pid $reader_pid: posting $n submissions"
start=$(date +%s.%N)
"$build/tests/faults/quorvel-load-poster" "$address" "$HOME/.quorvel-reader/privkey.hex" "$n" &
poster_pid=$!

rss_first= fds_first= t_first= last=0 last_change=$(date +%s)
while :; do
  count=$(stored)
  now=$(date +%s)
  if [[ -z $rss_first && $count -ge $first ]]; then
    rss_first=$(rss_kib) fds_first=$(fds) t_first=$(date +%s.%N)
  fi
  [[ $count -ge $n ]] && break
  if [[ $count -ne $last ]]; then last=$count last_change=$now; fi
  if (( now - last_change > 120 )); then
    echo "load: stuck at $count of $n stored" >&2
    exit 1
  fi
  sleep 0.05
done
end=$(date +%s.%N)
rss_last=$(rss_kib) fds_last=$(fds)
wait "$poster_pid"

texts=$(find "$inbox" -maxdepth 1 -name '*.txt' | wc -l)
distinct=$(find "$inbox" -maxdepth 1 -name '*.txt' -exec head -qn1 {} + | sort -u |
  grep -c "^load submission [0-9]* of $n\$" || true)
errors=$(wc -l <"$err")
kill -INT "$reader_pid"
wait "$reader_pid" && status=0 || status=$?
reader_pid=

awk -v n="$n" -v first="$first" -v start="$start" -v t1="$t_first" -v end="$end" \
    -v texts="$texts" -v distinct="$distinct" -v errors="$errors" -v status="$status" \
    -v r1="$rss_first" -v r2="$rss_last" -v f1="$fds_first" -v f2="$fds_last" 'BEGIN {
  printf "stored %d of %d (%d distinct), lost %d, errors reported %d, exit status %d\n",
         texts, n, distinct, n - distinct, errors, status
  printf "time %.1f s, %.0f submissions/s (first %d: %.0f/s, the rest: %.0f/s)\n",
         end - start, n / (end - start), first, first / (t1 - start),
         (n - first) / (end - t1 > 0 ? end - t1 : 1)
  printf "VmRSS after %d: %d KiB, after %d: %d KiB (%+d KiB, %+.1f%%)\n",
         first, r1, n, r2, r2 - r1, (r2 - r1) * 100 / r1
  printf "open descriptors after %d: %d, after %d: %d\n", first, f1, n, f2
  slack = r1 / 10 > 4096 ? r1 / 10 : 4096
  flat = (r2 - r1 <= slack) && (f1 == f2)
  ok = flat && texts == n && distinct == n && errors == 0 && status == 0
  print (flat ? "memory and descriptors: flat" : "memory or descriptors: NOT flat")
  print (ok ? "load: PASS" : "load: FAIL")
  exit !ok
}'
