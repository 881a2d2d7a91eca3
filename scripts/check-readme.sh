#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the commands README.md shows, as written, so that they cannot rot.
#
# The commands of its ```sh blocks are taken from the README itself: editing
# them changes what runs here. They run from the top of a scratch copy of the
# tree (its files as they are now, without build trees or history), so that
# the README's build directories and packages are made there and never in the
# user's own, with a scratch HOME, TMPDIR and XDG_RUNTIME_DIR. Only the README's placeholders are filled in:
#   /path/to/nym-client   a copy of the built loopback client with a known
#                         tail, so the carried bytes can be recognised
#   '<inbox address>'     what the running reader printed
#   <public key>          what the running reader printed
#   report.pdf            a small file made for the run
# scripts/test.sh is CI itself (.ci/run): it is not run again from here, and
# neither are the blocks marked "```sh not-run" (see below).
# The commands the prose shows inline are run afterwards where they are
# cheap and say something; each must still appear in the README.
#
# Everything started here is stopped, and every scratch file removed, on any
# exit. Every reader started here gets "-ws-port <a free port>" after the
# README's arguments, so that a reader already running on the README's
# default port (1977) is left alone.
# shellcheck disable=SC2016 # the README's inline commands are quoted with backticks
set -euo pipefail
cd "$(dirname "$0")/.."
readme=$PWD/README.md

# Builds share the machine; the cache stays the user's own under a scratch HOME.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
if command -v ccache >/dev/null && [ -z "${CCACHE_DIR:-}" ]; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi
unset NYM_HOME_DIR QUORVEL_DEBUG QUORVEL_LOOPBACK_PORT_DELAY_MS QUORVEL_LOOPBACK_FORM \
  QUORVEL_LOOPBACK_SENDER_TAG QUORVEL_LOOPBACK_FRAGMENT_BYTES QUORVEL_LOOPBACK_CLOSE_AFTER

# Objects built in earlier scratch copies are found again in the cache.
export CCACHE_BASEDIR

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
# Limits derived from a cold compiler cache on two cores at load 8: a release
# build of the whole tree costs about 25 processor-minutes and gets half a
# core. A fresh copy builds everything, so its first command waits longest.
start_timeout=3600
run_timeout=3600
stop_timeout=120
delivery_timeout=120

work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-readme.XXXXXX")
groups=() # process groups started in the background

cleanup() {
  local g
  for g in "${groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
  for g in "${groups[@]}"; do
    for _ in $(seq 50); do kill -0 -- "-$g" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$g" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The scratch copy: what git tracks and what it would track, else every file
# but the build trees.
top=$work/tree
mkdir "$top"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -C "$top" -xf -
else
  tar --exclude='./build*' --exclude=./.git -cf - . | tar -C "$top" -xf -
fi
cd "$top"
CCACHE_BASEDIR=$top

fail() {
  echo "check-readme: FAIL: $*" >&2
  exit 1
}
say() { echo "check-readme: $*"; }

# A scratch environment named $1, into $senv: HOME, TMPDIR and
# XDG_RUNTIME_DIR, made once.
scratch_env() {
  local d=$work/$1
  install -d -m 0700 "$d" "$d/home" "$d/tmp" "$d/run"
  senv=("HOME=$d/home" "TMPDIR=$d/tmp" "XDG_RUNTIME_DIR=$d/run")
}

# Starts "$@" in a process group of its own, output to $log; sets $pid.
start_bg() {
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  groups+=("$pid")
}

# Drops group $1 from the cleanup list once nothing of it is left, so that
# a later process with its number is never signalled.
forget_group() {
  kill -0 -- "-$1" 2>/dev/null && return 0
  local kept=() g
  for g in "${groups[@]}"; do [ "$g" = "$1" ] || kept+=("$g"); done
  groups=("${kept[@]}")
}

# Waits until file $2 contains $3 while process $1 lives; $4 seconds at most.
wait_for_text() {
  local p=$1 file=$2 text=$3 deadline=$((SECONDS + $4))
  until grep -qF -- "$text" "$file" 2>/dev/null; do
    if ! kill -0 "$p" 2>/dev/null; then
      tail -n 40 "$file" >&2
      fail "process ended before printing \"$text\""
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      tail -n 40 "$file" >&2
      fail "no \"$text\" within $4 s"
    fi
    sleep 0.2
  done
}

port_listened() { [ -n "$(ss -Hltn "sport = :$port")" ]; }

wait_port_free() {
  local deadline=$((SECONDS + 60))
  while port_listened; do
    [ "$SECONDS" -lt "$deadline" ] || fail "port $port is taken: $(ss -Hltnp "sport = :$port")"
    sleep 0.5
  done
}

# SIGINT once the console subscribed to it, as Ctrl+C would; exit status 0.
interrupt_reader() {
  local p=$1 log=$2 mask deadline=$((SECONDS + 60))
  [[ $(readlink "/proc/$p/exe") == */quorvel-reader ]] || fail "process $p is not the reader itself"
  while :; do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$p/status" 2>/dev/null || true)
    [ -n "$mask" ] && [ $((0x$mask & 2)) -ne 0 ] && break
    [ "$SECONDS" -lt "$deadline" ] || fail "the reader never handled SIGINT"
    sleep 0.1
  done
  kill -INT "$p"
  deadline=$((SECONDS + stop_timeout))
  while kill -0 "$p" 2>/dev/null && [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" != Z ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the reader did not stop on SIGINT"
    sleep 0.1
  done
  local status=0
  wait "$p" || status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    fail "the reader exited with status $status on SIGINT"
  fi
  grep -qF "Shutting down." "$log" || fail "the reader did not report its shutdown"
  # Its client went with it: the group is empty.
  deadline=$((SECONDS + 60))
  while kill -0 -- "-$p" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "a child of the reader outlived it"
    sleep 0.1
  done
  forget_group "$p"
}

# The value after "$2" on a line of file $1.
printed() { sed -n "s/^$2//p" "$1" | tail -n 1; }

# --- Blocks that need the network or a login session ---
# A block opened with "```sh not-run" shows commands that cannot run here
# (a download, the user's own systemd session): they are checked for shell
# syntax only. Any other word after "```sh" is a typo that would skip a block.
if grep -nE '^```sh' "$readme" | grep -vE '^[0-9]+:```sh( not-run)?[[:space:]]*$' >&2; then
  fail "README.md opens a block with an unknown kind: use \`\`\`sh or \`\`\`sh not-run"
fi
not_run=$(awk '
  /^```sh not-run[[:space:]]*$/ { inblock = 1; next }
  /^```/ { inblock = 0; next }
  inblock' "$readme")
if [ -n "$not_run" ]; then
  bash -n <<<"$not_run" || fail "a \`\`\`sh not-run block of README.md is not valid shell"
  say "$(grep -cvE '^[[:space:]]*(#|$)' <<<"$not_run") commands of not-run blocks: shell syntax checked, not run"
fi

# --- The commands of the ```sh blocks, continuation lines joined ---
mapfile -t commands < <(awk '
  /^```sh[[:space:]]*$/ { inblock = 1; next }
  /^```/ { inblock = 0; next }
  !inblock { next }
  {
    line = line $0
    if (line ~ /\\$/) { sub(/\\$/, "", line); next }
    if (line !~ /^[[:space:]]*(#|$)/) print line
    line = ""
  }' "$readme")
[ ${#commands[@]} -gt 0 ] || fail "README.md shows no commands in sh blocks"

standin=$top/build/official/nym-client-stand-in
reader_pid=
reader_log=
address=
pubkey=
sent=0
official=0

# The official build carries this file: the built loopback client with a
# known tail appended, which ELF loaders ignore and the check looks for.
make_standin() {
  local loopback=$top/build/release/tools/loopback/quorvel-loopback-client
  [ -x "$loopback" ] || fail "no loopback client built in build/release to stand in for nym-client"
  mkdir -p "$(dirname "$standin")"
  { cat "$loopback"; printf '\nquorvel-readme-check: stand-in for the official nym-client\n'; } \
    >"$work/standin"
  # Unchanged bytes keep their timestamp: no needless rebuild of the reader.
  cmp -s "$work/standin" "$standin" || install -m 0755 "$work/standin" "$standin"
  official=1
}

# The README's placeholders in $1, filled in, into $cmd.
substitute() {
  local c=$1
  if [[ $c == *"/path/to/nym-client"* ]]; then
    [ "$official" -eq 1 ] || make_standin
    c=${c//\/path\/to\/nym-client/$standin}
  fi
  if [[ $c == *"<inbox address>"* || $c == *"<public key>"* ]]; then
    [ -n "$reader_pid" ] || fail "\"$1\" needs a running reader, but none runs"
    c=${c//\'<inbox address>\'/\'$address\'}
    c=${c//<inbox address>/$address}
    c=${c//<public key>/$pubkey}
  fi
  if [[ $c =~ (^|[[:space:]])report\.pdf($|[[:space:]]) ]]; then
    printf '%%PDF-1.4\n%% quorvel-readme-check\n1 0 obj << >> endobj\ntrailer << >>\n%%%%EOF\n' \
      >"$work/report.pdf"
    c=$(sed -E "s#(^|[[:space:]])report\\.pdf($|[[:space:]])#\\1$work/report.pdf\\2#g" <<<"$c")
  fi
  if [[ $c =~ \<[a-z][a-z\ ]*\> ]]; then
    fail "\"$1\": placeholder ${BASH_REMATCH[0]} is unknown to this check"
  fi
  cmd=$c
}

# scripts/run.sh as written: it builds, then runs the reader until Ctrl+C.
start_reader() {
  wait_port_free
  scratch_env console
  reader_log=$work/console.log
  start_bg "$reader_log" env "${senv[@]}" bash -c "$1"
  reader_pid=$pid
  wait_for_text "$reader_pid" "$reader_log" "quorvel-reader listening" "$start_timeout"
  wait_for_text "$reader_pid" "$reader_log" "Press Ctrl+C to quit." 300
  grep -qF "loopback stand-in" "$reader_log" || fail "the default build did not say it carries the loopback client"
  pubkey=$(printed "$reader_log" "Public key (deploy in quorvel-server): ")
  address=$(printed "$reader_log" "Nym inbox address: ")
  [[ $pubkey =~ ^[0-9a-f]{64}$ ]] || fail "no public key printed: '$pubkey'"
  [[ $address =~ ^[A-Za-z0-9]+\.[A-Za-z0-9]+@[A-Za-z0-9]+$ ]] || fail "no inbox address printed: '$address'"
  say "reader runs; inbox address $address"
}

# What the test submission with message $1 must have left: the lines and
# the files.
check_delivery() {
  local deadline=$((SECONDS + delivery_timeout)) stored attachment
  until grep -q "attachment -> .*report\.pdf ([0-9]* bytes)" "$reader_log"; do
    [ "$SECONDS" -lt "$deadline" ] || { tail -n 20 "$reader_log" >&2; fail "the submission did not arrive"; }
    sleep 0.2
  done
  stored=$(sed -n 's/^\[.*\] New submission -> //p' "$reader_log" | tail -n 1)
  attachment=$(sed -n 's/^  attachment -> \(.*\) ([0-9]* bytes)$/\1/p' "$reader_log" | tail -n 1)
  if [ ! -f "$stored" ] || [ "$(cat "$stored")" != "$1" ]; then
    fail "stored message $stored does not hold '$1'"
  fi
  [ "$(dirname "$stored")" = "$work/console/home/quorvel-inbox" ] || fail "message stored outside ~/quorvel-inbox"
  cmp -s "$attachment" "$work/report.pdf" || fail "stored attachment $attachment differs from report.pdf"
  say "submission and attachment stored"
}

stop_reader() {
  [ -n "$reader_pid" ] || return 0
  interrupt_reader "$reader_pid" "$reader_log"
  [ -z "$(ls -A "$work/console/tmp")" ] || fail "the reader left files in TMPDIR"
  reader_pid=
  say "reader stopped with status 0"
}

# Runs command $2 to its end in scratch environment $1. In the background,
# so that a signal to this check is handled at once.
run_command() {
  local status=0 log=$work/$1-command.log
  scratch_env "$1"
  start_bg "$log" env "${senv[@]}" timeout "$run_timeout" bash -c "$2"
  wait "$pid" || status=$?
  forget_group "$pid"
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$log" >&2
    fail "\"$2\" exited with status $status"
  fi
}

for i in "${!commands[@]}"; do
  written=${commands[$i]}
  bare=$(sed -E 's/[[:space:]]+#.*$//; s/^[[:space:]]+//' <<<"$written")
  if [[ $bare =~ ^scripts/test\.sh($|[[:space:]]) ]]; then
    grep -qx 'scripts/test.sh' .ci/run || fail "README shows scripts/test.sh, but CI does not run it"
    say "\$ $bare  -- CI itself (.ci/run), not run again here"
    continue
  fi
  if [ -n "$reader_pid" ] && [[ $bare != *quorvel-send* ]]; then
    stop_reader
  fi
  substitute "$written"
  say "\$ $bare"
  if [[ $bare =~ ^scripts/run\.sh($|[[:space:]]) ]]; then
    start_reader "$bare -ws-port $port"
  elif [[ $bare == *quorvel-send* ]]; then
    [ -n "$reader_pid" ] || fail "\"$bare\" needs a running reader, but none runs"
    # In a second terminal, as the same user: the reader's environment.
    [[ $bare =~ -m\ \'([^\']*)\' ]] || fail "\"$bare\": no -m 'message' to look for"
    message=${BASH_REMATCH[1]}
    run_command console "$cmd"
    check_delivery "$message"
    sent=1
  else
    run_command "cmd$i" "$cmd"
  fi
done
stop_reader
[ "$sent" -eq 1 ] || fail "the README's commands never sent a test submission"

# --- The official build: it carries exactly the named file ---
if [ "$official" -eq 1 ]; then
  debs=("$top"/build/official/quorvel-reader_*.deb)
  [ -f "${debs[0]}" ] || fail "the official build made no Debian package in build/official"
  # What it carries is the stand-in, and its package says so; a package
  # named plainly is checked by scripts/check-package.sh.
  description=$(dpkg-deb -f "${debs[0]}" Description | tr -s '\n ' '  ')
  [[ $(dpkg-deb -f "${debs[0]}" Version) == *~loopback ]] ||
    fail "the package of a build carrying the stand-in has a real package's version"
  grep -qF "cannot reach the Nym mixnet" <<<"$description" ||
    fail "the package of a build carrying the stand-in does not say so: $description"
  dpkg-deb -x "${debs[0]}" "$work/official"
  python3 - "$work/official/usr/bin/quorvel-reader" "$standin" <<'PY' || fail "the packaged reader does not carry the named nym-client"
import sys
program, carried = (open(p, "rb").read() for p in sys.argv[1:])
sys.exit(0 if carried in program else 1)
PY
  # The packaged reader writes out those bytes at its start and runs them.
  wait_port_free
  scratch_env official-run
  start_bg "$work/official-run.log" env "${senv[@]}" "$work/official/usr/bin/quorvel-reader" \
    -ws-port "$port"
  wait_for_text "$pid" "$work/official-run.log" "Press Ctrl+C to quit." 600
  ! grep -qF "loopback stand-in" "$work/official-run.log" || fail "the official reader says it carries the loopback client"
  cmp -s "$standin" "$(ls -d "$work"/official-run/tmp/quorvel-reader-*)/nym-client" ||
    fail "the client the official reader writes out differs from the named file"
  interrupt_reader "$pid" "$work/official-run.log"
  say "official build's package carries and runs the named client, and names the stand-in"
fi

# --- Commands the prose shows inline ---
shown() { grep -qF -- "$1" "$readme" || fail "README no longer shows \`$1\`: update scripts/check-readme.sh"; }

shown '`cmake --install build/release`'
prefix=$work/prefix
cmake --install build/release --prefix "$prefix" >/dev/null
for f in bin/quorvel-reader bin/quorvel-send share/man/man1/quorvel-reader.1.gz \
  share/man/man1/quorvel-send.1.gz share/applications/org.quorvel.quorvel-reader.desktop \
  share/icons/hicolor/scalable/apps/quorvel-reader.svg; do
  [ -f "$prefix/$f" ] || fail "cmake --install build/release installed no $f"
done
say "\$ cmake --install build/release --prefix <scratch>: programs, man pages, desktop entry, icon"

shown 'the man pages `quorvel-reader(1)` and `quorvel-send(1)`'
for page in quorvel-reader quorvel-send; do
  MANPATH=$prefix/share/man man -w "$page" >/dev/null || fail "man $page finds no installed page"
done

shown '`quorvel-reader -h`'
shown '`quorvel-send -h`'
for usage in "quorvel-reader -data-dir -gui -ws-port" "quorvel-send -to -key -m"; do
  read -r program flags <<<"$usage"
  out=$("$prefix/bin/$program" -h 2>&1) || fail "$program -h exited with status $?"
  for flag in $flags; do
    grep -qE "^  $flag( |$)" <<<"$out" || fail "$program -h does not list $flag"
  done
done
say "\$ quorvel-reader -h, quorvel-send -h"

shown '`quorvel-reader -version`'
version=$("$prefix/bin/quorvel-reader" -version) || fail "quorvel-reader -version exited with status $?"
[[ $version =~ ^quorvel-reader\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "quorvel-reader -version printed '$version'"
say "\$ quorvel-reader -version: $version"

shown 'and `cpack -G DEB` in `build/release` makes a Debian package'
rm -f build/release/quorvel-reader_*.deb
(cd build/release && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack -G DEB in build/release"; }
debs=(build/release/quorvel-reader_*.deb)
[ -f "${debs[0]}" ] || fail "cpack -G DEB made no package in build/release"
description=$(dpkg-deb -f "${debs[0]}" Description | tr -s '\n ' '  ')
if [[ $(dpkg-deb -f "${debs[0]}" Version) != *~loopback ]] ||
  ! grep -qF "loopback stand-in" <<<"$description" ||
  ! grep -qF "cannot reach the Nym mixnet" <<<"$description"; then
  fail "the default package does not say it carries the loopback client"
fi
shown "./${debs[0]#build/release/}" # the file the README's install command names
say "\$ cpack -G DEB (in build/release): ${debs[0]#build/release/}"

shown '`quorvel-reader -data-dir /media/you/stick/quorvel`'
wait_port_free
scratch_env portable
stick=$work/portable/stick/quorvel
mkdir -p "$(dirname "$stick")" # the mounted stick
start_bg "$work/portable.log" env "${senv[@]}" "$prefix/bin/quorvel-reader" -data-dir "$stick" \
  -ws-port "$port"
wait_for_text "$pid" "$work/portable.log" "Press Ctrl+C to quit." 600
interrupt_reader "$pid" "$work/portable.log"
for f in .quorvel-reader/privkey.hex .nym/clients/quorvel-inbox quorvel-inbox; do
  [ -e "$stick/$f" ] || fail "-data-dir: no $f in the data directory"
done
[ -z "$(ls -A "$work/portable/home")" ] || fail "-data-dir left files under HOME: $(ls -A "$work/portable/home")"
say "\$ quorvel-reader -data-dir <scratch>: everything in it, nothing under HOME"

shown '`scripts/run.sh -gui`'
wait_port_free
scratch_env gui
# An X server of its own, on the display it picks and reports once it takes
# clients; stopped with everything else on any exit.
start_bg "$work/xvfb.log" bash -c 'exec Xvfb -displayfd 3 -nolisten tcp 3>"$1"' xvfb "$work/xvfb.display"
xvfb=$pid
deadline=$((SECONDS + 120))
until [ "$(wc -l <"$work/xvfb.display" 2>/dev/null || echo 0)" -ge 1 ]; do
  kill -0 "$xvfb" 2>/dev/null || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
  [ "$SECONDS" -lt "$deadline" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb reported no display"; }
  sleep 0.2
done
start_bg "$work/gui.log" env "${senv[@]}" DISPLAY=":$(head -n 1 "$work/xvfb.display")" \
  scripts/run.sh -gui -ws-port "$port"
deadline=$((SECONDS + start_timeout))
# The window's reader is up once its client listens with the key in place.
until [ -f "$work/gui/home/.quorvel-reader/privkey.hex" ] && port_listened; do
  kill -0 "$pid" 2>/dev/null || { cat "$work/gui.log" >&2; fail "scripts/run.sh -gui ended"; }
  [ "$SECONDS" -lt "$deadline" ] || { cat "$work/gui.log" >&2; fail "scripts/run.sh -gui did not start the reader"; }
  sleep 0.2
done
kill -TERM -- "-$pid"
wait "$pid" 2>/dev/null || true
forget_group "$pid"
kill -TERM -- "-$xvfb"
wait "$xvfb" 2>/dev/null || true
forget_group "$xvfb"
say "\$ scripts/run.sh -gui (on an Xvfb of its own): the window's reader starts"

shown "\`ss -ltnp 'sport = :1977'\`"
ss -ltnp 'sport = :1977' >/dev/null || fail "ss rejects the README's filter"
say "\$ ss -ltnp 'sport = :1977'"

say "every command README.md shows ran"
