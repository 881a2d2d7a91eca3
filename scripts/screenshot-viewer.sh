#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes docs/viewer.png: the window opened beside a console reader that
# receives on the same data directory, as the service would, with one
# submission stored before the window opened and one while it is open. Runs
# under a virtual X server with the loopback client the build carries, and
# ends both readers.
#
# QUORVEL_BUILD_DIR names an existing build to use; otherwise a release build
# is made in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--under-xvfb" ]; then
  build=${QUORVEL_BUILD_DIR:-build/release}
  if [ -z "${QUORVEL_BUILD_DIR:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" --target quorvel-reader quorvel-send
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" --under-xvfb "$build"
fi

build=$2
reader=$build/src/app/quorvel-reader
send=$build/tools/send/quorvel-send

work=$(mktemp -d)
service_pid=
window_pid=
stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then
    kill -INT "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
  fi
}
cleanup() {
  stop "$window_pid"
  stop "$service_pid"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 0700 "$work/tmp" "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
echo 'leak:libdbus-1.so' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp
data=$work/data
inbox=$data/quorvel-inbox
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    if [ $SECONDS -ge $deadline ]; then
      echo "screenshot: timed out waiting for: $*" >&2
      return 1
    fi
    sleep 0.2
  done
}
count_submissions() { [ "$(find "$inbox" -maxdepth 1 -name '*.txt' | wc -l)" -ge "$1" ]; }

# The receiving reader, as the service runs it.
"$reader" -quiet -data-dir "$data" -ws-port "$port" >"$work/service.log" 2>&1 &
service_pid=$!
wait_for 90 grep -q '^Nym inbox address: ' "$work/service.log"
addr=$(sed -n 's/^Nym inbox address: //p' "$work/service.log")
pubkey=$(sed -n 's/^Public key (deploy in quorvel-server): //p' "$work/service.log")

"$send" -to "$addr" -key "$pubkey" -m $'Tip about the harbour contracts.\nMore next week.'
wait_for 30 count_submissions 1

# The window from the menu: the same data directory, so it views.
"$reader" -gui -no-notify -data-dir "$data" -ws-port "$port" >"$work/gui.log" 2>&1 &
window_pid=$!
sleep 8
sleep 1.1
"$send" -to "$addr" -key "$pubkey" -m $'Second batch: the invoices follow.\nThey match the dates.'
wait_for 30 count_submissions 2
sleep 2

mkdir -p docs
import -window root docs/viewer.png
convert docs/viewer.png -crop 900x560+0+0 +repage docs/viewer.png
echo "screenshot: wrote docs/viewer.png"

if [ "$(pgrep -c -f -- "run --id quorvel-inbox" || true)" -gt 1 ]; then
  echo "screenshot: more than one nym-client ran" >&2
  exit 1
fi
stop "$window_pid"
window_pid=
kill -0 "$service_pid" || { echo "screenshot: the service ended with the window" >&2; exit 1; }
