#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs, from Debian 12 packages, what one use of this tree needs:
#   scripts/install-deps.sh run          build and run the reader (the default)
#   scripts/install-deps.sh test         build and run every test
#   scripts/install-deps.sh fuzz         the libFuzzer campaigns (clang 19)
#   scripts/install-deps.sh screenshot   the window's pictures under Xvfb
# Several uses may be named at once. Idempotent: packages already present
# are left alone, and apt is not touched at all when nothing is missing.
set -euo pipefail

run=(
  g++ cmake ninja-build pkg-config ccache
  libssl-dev libsodium-dev libfmt-dev
  libboost1.81-dev libboost-json1.81-dev
  qt6-base-dev qt6-qpa-plugins
  # the window's translations (lupdate, lrelease, CMake's LinguistTools),
  # and Qt's own texts in the same languages, built in
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  # kernel confinement of the reader and nym-client
  libseccomp-dev
  # the loopback stand-in's stores, in the official client's mode
  libsqlite3-dev
  # recommended: attachments opened in a sandbox (xauth makes the viewer's
  # untrusted X key), metadata removed on export
  bubblewrap xauth mat2
)
test=(
  "${run[@]}" git clang-format clang-tidy-19
  libgtest-dev libgmock-dev libbenchmark-dev
  # runs of the window under a virtual X server; the sandbox's display test
  # types (xdotool), grabs (xwd) and watches keys (xev)
  xvfb xauth xdotool x11-apps x11-utils
  # the sandbox and export tests: a session bus, and an independent
  # metadata reader
  dbus-daemon dbus-bin libimage-exiftool-perl
  # process-level tests and fault injection
  procps util-linux iproute2 python3 dosfstools
  # the package and its man pages
  dpkg-dev lintian groff man-db
  # Persian and Arabic text, as those desktops show it
  fonts-farsiweb fonts-kacst
)
fuzz=("${run[@]}" clang-19 libclang-rt-19-dev)
screenshot=("${run[@]}" xvfb xauth x11-apps imagemagick fonts-farsiweb fonts-kacst)

[ $# -gt 0 ] || set -- run
packages=()
for use in "$@"; do
  case $use in
    run) packages+=("${run[@]}") ;;
    test) packages+=("${test[@]}") ;;
    fuzz) packages+=("${fuzz[@]}") ;;
    screenshot) packages+=("${screenshot[@]}") ;;
    *)
      echo "install-deps: unknown use '$use' (run, test, fuzz, screenshot)" >&2
      exit 2
      ;;
  esac
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages for $* present"
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: missing ${missing[*]}" >&2
    echo "install-deps: there is no sudo here; run as root (su asks for root's password):" >&2
    echo "  su -c 'apt-get update && apt-get install --no-install-recommends ${missing[*]}'" >&2
    echo "then run this again." >&2
    exit 1
  fi
  sudo=(sudo)
fi

# apt's own output goes to a log, shown only when it fails. Only the missing
# packages are named, so apt upgrades nothing but what they depend on.
echo "install-deps: installing ${missing[*]}"
log=$(mktemp "${TMPDIR:-/tmp}/install-deps-XXXXXX.log")
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo[@]}" apt-get update -qq && "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "install-deps: apt-get failed" >&2
  exit 1
fi
rm -f "$log"
echo "install-deps: done"
