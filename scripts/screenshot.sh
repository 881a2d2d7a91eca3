#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes the README's pictures of the desktop window after a real start with
# the loopback client that the build carries: docs/window.png shows an inbox
# with submissions of an earlier run (one already read) and two sent with
# quorvel-send, the selected one with its attachments; docs/search.png the
# list narrowed by a search; docs/open-warning.png
# shows the warning before an attachment opens, with its sandbox choice;
# docs/export-dialog.png the export dialog listing each file's metadata;
# docs/not-stored-whole.png a submission that was not stored whole;
# docs/stop-banner.png the banner once receiving stopped for good (the
# client killed, with no restart allowed). Runs under a virtual X server, so
# it needs no display, and checks on the way that closing the window closes
# the reader (exit status 1 after the stop, client stopped, its directory
# removed).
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
  # An X server of its own on the display it picks (and reports once it
  # takes clients), stopped however the run ends.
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
cleanup() {
  if [ -n "$reader_pid" ] && kill -0 "$reader_pid" 2>/dev/null; then
    # Killing the reader orphans its client: stop that first.
    for child in $(ps -o pid= --ppid "$reader_pid"); do kill "$child" 2>/dev/null || true; done
    kill "$reader_pid" 2>/dev/null || true
    wait "$reader_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Everything of the run stays below $work: data, extracted client, mailbox.
mkdir -m 0700 "$work/tmp" "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run
# In a sanitizer build, a leak inside the system's D-Bus library (which Qt
# loads under X) would turn the exit status checked below into 1.
echo 'leak:libdbus-1.so' >"$work/lsan.supp"
export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp
data=$work/data
inbox=$data/quorvel-inbox
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

x11() { python3 scripts/x11.py "$@"; }

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds.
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

# A console start creates the key and the loopback identity and prints the
# public key and the inbox address that quorvel-send needs.
"$reader" -data-dir "$data" -ws-port "$port" >"$work/console.log" 2>&1 &
reader_pid=$!
wait_for 90 grep -q '^Nym inbox address: ' "$work/console.log"
addr=$(sed -n 's/^Nym inbox address: //p' "$work/console.log")
pubkey=$(sed -n 's/^Public key (deploy in quorvel-server): //p' "$work/console.log")
kill -INT "$reader_pid"
wait "$reader_pid"
reader_pid=

# Submissions of an earlier run, as the reader stores and indexes them; the
# older one has been read.
state=$data/.quorvel-reader
printf 'Tip about the harbour contracts. More next week.\n' >"$inbox/20250310-081500.txt"
printf 'Second batch: invoices attached.\nThey match the dates I mentioned.\n' \
  >"$inbox/20250312-191204.txt"
printf 'Date,Amount\n2025-02-01,12000\n' >"$inbox/20250312-191204-invoices.csv"
chmod 600 "$inbox"/2025031*
printf '1\t20250310-081500.txt\t\tend\n1\t20250312-191204.txt\t\t20250312-191204-invoices.csv\tend\n' \
  >>"$state/quorvel-receive/inbox-index"
printf '20250310-081500.txt\n' >"$state/read-marks"

# The window on the same data directory: same key, same address. The first
# end of its client stops receiving for good, for the last picture.
QUORVEL_TEST_LINK_LIMITS=restarts=0 \
  "$reader" -gui -no-notify -data-dir "$data" -ws-port "$port" >"$work/gui.log" 2>&1 &
reader_pid=$!
x11 wait "$title" 90 >/dev/null

printf 'Meeting notes from the third floor.\nAll names removed.\n' >"$work/notes.txt"
# A PDF whose document information names its author, as office programs
# write it: the export dialog shows what it carries.
python3 - "$work/report.pdf" <<'PY'
import sys
objs = ["<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>",
        "<< /Author (J. Doe) /Creator (Writer) /Producer (LibreOffice 7.4) /Title (Contracts) >>"]
out, offsets = b"%PDF-1.4\n", []
for i, o in enumerate(objs):
    offsets.append(len(out))
    out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, o.encode())
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
out += b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
open(sys.argv[1], "wb").write(out)
PY
"$send" -to "$addr" -key "$pubkey" \
  -m $'Hello,\nthe documents you asked about are attached to my next message.'
wait_for 30 count_submissions 3
sleep 1.1  # a new second: its own time stamp rather than a collision counter
"$send" -to "$addr" -key "$pubkey" \
  -m $'Here they are. The second page shows the dates.\nPlease confirm when you have them.' \
  "$work/notes.txt" "$work/report.pdf"
wait_for 30 count_submissions 5  # the second one's text and its attachment notes.txt
wait_for 30 sh -c "ls '$inbox' | grep -q 'report.pdf\$'"
sleep 1

# Select the newest row (the top one), so the content pane shows its text and
# its attachment.
x11 click "$title" 120 "${QUORVEL_SCREENSHOT_ROW_Y:-255}" ||
  echo "screenshot: could not click the list; the picture shows no selection" >&2
sleep 0.5

mkdir -p docs
import -window "$(x11 wait "$title" 5)" docs/window.png
echo "screenshot: wrote docs/window.png"

# A search: typed into the field above the list, which keeps the two
# submissions whose text mentions dates; cleared again afterwards.
x11 click "$title" "${QUORVEL_SCREENSHOT_SEARCH_X:-120}" "${QUORVEL_SCREENSHOT_SEARCH_Y:-206}"
for key in d a t e s; do x11 key "$title" "$key"; done
sleep 1
import -window "$(x11 wait "$title" 5)" docs/search.png
echo "screenshot: wrote docs/search.png"
for _ in d a t e s; do x11 key "$title" BackSpace; done
sleep 0.5
# Back to the newest row, for the attachment's buttons below.
x11 click "$title" 120 "${QUORVEL_SCREENSHOT_ROW_Y:-255}"
sleep 0.5

# "Open..." on the attachment: the warning comes first, and Escape cancels it.
x11 click "$title" "${QUORVEL_SCREENSHOT_OPEN_X:-535}" "${QUORVEL_SCREENSHOT_OPEN_Y:-439}"
x11 wait "Open attachment?" 10 >/dev/null
sleep 0.5
# The dialog is a window of its own: the picture is the screen, cut to the
# main window (which sits at 0,0 with no window manager).
import -window root docs/open-warning.png
convert docs/open-warning.png -crop 900x560+0+0 +repage docs/open-warning.png
echo "screenshot: wrote docs/open-warning.png"
x11 key "Open attachment?" Escape
sleep 0.5

# "Export..." on the same submission: the dialog lists each file's metadata
# (mat2 -s) before anything is copied.
x11 click "$title" "${QUORVEL_SCREENSHOT_EXPORT_X:-716}" "${QUORVEL_SCREENSHOT_OPEN_Y:-439}"
x11 wait "Export submission" 10 >/dev/null
sleep 6 # mat2 -s on each file
import -window "$(x11 wait "Export submission" 5)" docs/export-dialog.png
echo "screenshot: wrote docs/export-dialog.png"
x11 key "Export submission" Escape
sleep 0.5

# A submission with a line that looks like an attachment and is none: it is
# not stored whole, and its row and content pane say so.
sleep 1.1
"$send" -to "$addr" -key "$pubkey" \
  -m $'Dear editor,\n---FILE:see below\nThe documents prove it; the list follows in my next message.'
wait_for 30 count_submissions 7  # its text and its whole text
sleep 1
x11 click "$title" 120 "${QUORVEL_SCREENSHOT_ROW_Y:-255}"
sleep 0.5
import -window "$(x11 wait "$title" 5)" docs/not-stored-whole.png
echo "screenshot: wrote docs/not-stored-whole.png"

# Receiving stops for good: the client is killed and may not be restarted.
client_pids=$(ps -o pid= --ppid "$reader_pid" || true)
for pid in $client_pids; do kill -KILL "$pid" 2>/dev/null || true; done
sleep 4  # the end is seen within a second
import -window "$(x11 wait "$title" 5)" docs/stop-banner.png
echo "screenshot: wrote docs/stop-banner.png"

# Closing the window closes the reader and ends the program with status 1:
# receiving had stopped for good.
x11 close "$title"
status=0
wait "$reader_pid" || status=$?
reader_pid=
if [ "$status" -ne 1 ]; then
  echo "screenshot: quorvel-reader -gui exited with status $status, not 1 after the stop" >&2
  cat "$work/gui.log" >&2
  exit 1
fi
if [ -n "$(ls -A "$TMPDIR")" ]; then
  echo "screenshot: the client's directory was left behind: $(ls -A "$TMPDIR")" >&2
  exit 1
fi
for pid in $client_pids; do
  # Gone, or a zombie that nobody reaps in a container without init.
  if ps -o stat= -p "$pid" | grep -qv '^Z'; then
    echo "screenshot: the client (pid $pid) still runs after the window closed" >&2
    exit 1
  fi
done
echo "screenshot: closing the window after the stop ended the reader with status 1"
