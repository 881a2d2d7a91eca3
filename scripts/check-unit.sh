#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the systemd user unit with systemd-analyze, as the user manager
# would load it, pointing at the built reader and the man page in the tree.
# Exits 77 (skipped) where systemd is not installed.
#   scripts/check-unit.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not installed: unit not checked"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run" "$work/man/man1"
chmod 700 "$work/run"
cp "$src/docs/man/quorvel-reader.1" "$work/man/man1/"
sed "s#@QUORVEL_UNIT_EXEC@#$build/src/app/quorvel-reader#" \
  "$src/src/app/data/quorvel-reader.service.in" >"$work/quorvel-reader.service"
grep -q '^ExecStart=/' "$work/quorvel-reader.service"

# systemd-analyze reports most mistakes as warnings with status 0: any
# output is a failure.
out=$(cd "$work" && XDG_RUNTIME_DIR="$work/run" MANPATH="$work/man" \
  systemd-analyze --user verify "$work/quorvel-reader.service" 2>&1) || {
  echo "$out"
  exit 1
}
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
echo "unit ok"
