#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the systemd user unit as the Debian package carries it: takes the
# unit out of the package (built here from a configured build tree, or the
# .deb given), checks that its ExecStart names a program the package
# installs, verifies it with systemd-analyze as the user manager would load
# it, and holds its exposure score where the hardening put it.
# Exits 77 (skipped) where systemd is not installed.
#   scripts/check-unit.sh BUILD_DIR
#   scripts/check-unit.sh PACKAGE.deb
set -euo pipefail
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not installed: unit not checked"
  exit 77
fi
# What the hardening reaches with systemd 252 (docs/security.md).
max_exposure=2.5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$1" ]; then
  build=$(cd "$1" && pwd)
  (cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log"
    exit 1
  }
  deb=$(ls "$work"/pkg/quorvel-reader_*.deb)
else
  deb=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
fi

root=$work/root
dpkg-deb -x "$deb" "$root"
unit=$root/usr/lib/systemd/user/quorvel-reader.service
if [ ! -f "$unit" ]; then
  echo "the package carries no user unit"
  exit 1
fi
program=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
if [ -z "$program" ] || [ ! -x "$root$program" ]; then
  echo "ExecStart names '$program', which the package does not install"
  exit 1
fi

# systemd-analyze looks for the program and the man page on this machine:
# it is shown the package's own, in the unpacked tree. Nothing else of the
# unit changes.
mkdir -p "$work/run"
chmod 700 "$work/run"
sed "s#^ExecStart=$program#ExecStart=$root$program#" "$unit" >"$work/quorvel-reader.service"
analyze() {
  (cd "$work" && XDG_RUNTIME_DIR="$work/run" MANPATH="$root/usr/share/man" \
    systemd-analyze --user "$@" "$work/quorvel-reader.service" 2>&1)
}
# systemd-analyze reports most mistakes as warnings with status 0: any
# output is a failure.
out=$(analyze verify) || {
  echo "$out"
  exit 1
}
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
exposure=$(analyze security --offline=true | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
if [ -z "$exposure" ] || ! awk -v e="$exposure" -v m="$max_exposure" 'BEGIN { exit !(e <= m) }'; then
  analyze security --offline=true || true
  echo "exposure ${exposure:-unknown} is above $max_exposure"
  exit 1
fi
echo "unit ok: $program, exposure $exposure"
