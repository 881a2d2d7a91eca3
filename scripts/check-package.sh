#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of a configured build tree and checks it:
# lintian reports no errors, the man pages render without warnings, and the
# package holds the programs, man pages, desktop entry, icon and user unit.
#   scripts/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$(dirname "$0")/.." && pwd)

out=$(groff -ww -z -man "$src/docs/man/quorvel-reader.1" "$src/docs/man/quorvel-send.1" 2>&1)
if [ -n "$out" ]; then
  echo "man pages: $out"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work" >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  exit 1
}
deb=$(ls "$work"/quorvel-reader_*.deb)

contents=$(dpkg-deb -c "$deb")
for f in usr/bin/quorvel-reader usr/bin/quorvel-send \
  usr/share/man/man1/quorvel-reader.1.gz usr/share/man/man1/quorvel-send.1.gz \
  usr/share/applications/org.quorvel.quorvel-reader.desktop \
  usr/share/icons/hicolor/scalable/apps/quorvel-reader.svg \
  usr/share/doc/quorvel-reader/copyright usr/lib/systemd/user/quorvel-reader.service; do
  if ! grep -q "\./$f\$" <<<"$contents"; then
    echo "package lacks $f"
    exit 1
  fi
done
dpkg-deb -f "$deb" Depends | grep -q libssl3 || {
  echo "Depends was not computed from the shared libraries"
  exit 1
}
# The sandbox and metadata removal are recommended, never required.
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in bubblewrap mat2; do
  if ! grep -qw "$p" <<<"$recommends" || dpkg-deb -f "$deb" Depends | grep -qw "$p"; then
    echo "$p is not among the recommended packages (Recommends: $recommends)"
    exit 1
  fi
done

if ! report=$(lintian --fail-on error "$deb" 2>&1); then
  echo "$report"
  exit 1
fi
grep -v 'root privileges' <<<"$report" || true
echo "package ok: $(basename "$deb")"
