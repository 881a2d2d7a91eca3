#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of a configured build tree and checks it:
# lintian reports no errors (and, for a release build, no hardening tag at
# info level), the man pages render without warnings, the package holds the
# programs, man pages, desktop entry, icon and user unit, and the unit it
# carries passes scripts/check-unit.sh.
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
# A build of the loopback stand-in says so in its version and description;
# one that carries another client keeps the plain version (a configuration
# of its own, with a small program standing in for that client, shows it).
version=$(dpkg-deb -f "$deb" Version)
description=$(dpkg-deb -f "$deb" Description | tr -s '\n ' '  ')
if grep -q '^QUORVEL_NYM_CLIENT:FILEPATH=$' "$build/CMakeCache.txt"; then
  if [[ $version != *~loopback ]] || ! grep -qF "cannot reach the Nym mixnet" <<<"$description" ||
    grep -qF "connects to the Nym mixnet" <<<"$description"; then
    echo "a loopback build's package passes for the real one: $version: $description"
    exit 1
  fi
fi
printf '#!/bin/sh\nexec true\n' >"$work/nym-client"
chmod 0755 "$work/nym-client"
cmake -S "$src" -B "$work/official" -G Ninja -DQUORVEL_TESTS=OFF -DQUORVEL_GUI=OFF \
  -DQUORVEL_NYM_CLIENT="$work/nym-client" >"$work/official.log" 2>&1 || {
  cat "$work/official.log"
  exit 1
}
official=$(tr -s '\n ' '  ' <"$work/official/CPackConfig.cmake")
if ! grep -qF 'set(CPACK_PACKAGE_VERSION "'"${version%~loopback}"'")' <<<"$official" ||
  ! grep -qF "It carries the nym-client program it was built with, which connects to the Nym mixnet" \
    <<<"$official" || grep -qF "loopback stand-in" <<<"$official"; then
  echo "a build carrying another client is not named plainly"
  exit 1
fi

# The sandbox and metadata removal are recommended, never required.
recommends=$(dpkg-deb -f "$deb" Recommends)
for p in bubblewrap mat2 xauth; do
  if ! grep -qw "$p" <<<"$recommends" || dpkg-deb -f "$deb" Depends | grep -qw "$p"; then
    echo "$p is not among the recommended packages (Recommends: $recommends)"
    exit 1
  fi
done

if ! report=$(lintian --display-info --fail-on error "$deb" 2>&1); then
  echo "$report"
  exit 1
fi
grep -v 'root privileges' <<<"$report" || true
# Release builds are hardened (CMakeLists.txt); the sanitizers and an
# unoptimised build leave out the checked C library calls on purpose.
cache=$build/CMakeCache.txt
if grep -Eq '^QUORVEL_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$cache" ||
  grep -q '^CMAKE_BUILD_TYPE:STRING=Debug$' "$cache"; then
  echo "hardening not checked: not a release build"
elif grep -q 'hardening-' <<<"$report"; then
  echo "the programs are not hardened:"
  grep 'hardening-' <<<"$report"
  exit 1
fi

status=0
"$src/scripts/check-unit.sh" "$deb" || status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  exit 1
fi
echo "package ok: $(basename "$deb")"
