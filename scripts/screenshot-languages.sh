#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the window in other languages, after a real
# start with the loopback client the build carries: docs/window-fa.png under a
# Persian desktop (right to left) with a Persian message, docs/window-de.png
# under a German one. Runs under a virtual X server, so it needs no display.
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
  xdir=$(mktemp -d)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$xdir/display" 2>"$xdir/log" &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$xdir"' EXIT
  until [ -s "$xdir/display" ]; do
    kill -0 "$xvfb" 2>/dev/null || { cat "$xdir/log" >&2; exit 1; }
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$xdir/display")" "$0" --under-xvfb "$build"
  exit
fi

build=$2
reader=$build/src/app/quorvel-reader
send=$build/tools/send/quorvel-send
title="Quorvel Reader"

work=$(mktemp -d)
reader_pid=
stop_reader() {
  if [ -n "$reader_pid" ] && kill -0 "$reader_pid" 2>/dev/null; then
    kill -INT "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
  fi
  reader_pid=
}
trap 'stop_reader; rm -rf "$work"' EXIT

mkdir -m 0700 "$work/tmp" "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
echo 'leak:libdbus-1.so' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
x11() { python3 scripts/x11.py "$@"; }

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
count_submissions() { [ "$(find "$1" -maxdepth 1 -name '*.txt' | wc -l)" -ge "$2" ]; }

# shoot LANG PICTURE X Y MESSAGE ATTACHMENT: a window under that locale on a
# data directory of its own, one submission with an attachment, selected by a
# click at X,Y (where its row is in that language's layout).
shoot() {
  local lang=$1 picture=$2 x=$3 y=$4 message=$5 attachment=$6
  local data=$work/data-$lang
  local inbox=$data/quorvel-inbox
  LANG=$lang LANGUAGE= LC_ALL= LC_MESSAGES= \
    "$reader" -gui -no-notify -data-dir "$data" -ws-port "$port" >"$work/gui-$lang.log" 2>&1 &
  reader_pid=$!
  x11 wait "$title" 90 >/dev/null
  # The key and the address, as the window's data directory keeps them.
  local pubkey addr
  wait_for 90 test -s "$data/.quorvel-reader/reader-state"
  wait_for 90 grep -q '"address": *"[^"]' "$data/.quorvel-reader/reader-state"
  pubkey=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["public_key"])' \
    "$data/.quorvel-reader/reader-state")
  addr=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["address"])' \
    "$data/.quorvel-reader/reader-state")
  "$send" -to "$addr" -key "$pubkey" -m "$message" "$attachment"
  wait_for 30 count_submissions "$inbox" 2
  sleep 1
  x11 click "$title" "$x" "$y" ||
    echo "screenshot: could not click the list; the picture shows no selection" >&2
  sleep 0.5
  import -window "$(x11 wait "$title" 5)" "$picture"
  echo "screenshot: wrote $picture"
  stop_reader
}

mkdir -p docs "$work/fa" "$work/de"
printf 'فهرست قراردادها و تاریخ‌ها\n' >"$work/fa/قراردادها.txt"
shoot fa_IR.UTF-8 docs/window-fa.png 650 268 \
  $'سلام،\nاسناد قراردادهای بندر پیوست است. تاریخ‌ها با آنچه گفته بودم می‌خواند.\nInvoice INV-2025-114 (page 2)\nلطفاً دریافت را تأیید کنید.' \
  "$work/fa/قراردادها.txt"
printf 'Verträge und Daten\n' >"$work/de/Hafenverträge.txt"
shoot de_DE.UTF-8 docs/window-de.png 200 312 \
  $'Guten Tag,\nanbei die Unterlagen zu den Hafenverträgen. Die Daten stimmen mit dem überein, was ich erwähnt habe.\nBitte bestätigen Sie den Eingang.' \
  "$work/de/Hafenverträge.txt"
