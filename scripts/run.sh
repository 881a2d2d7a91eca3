#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the reader and runs it in console mode with the default paths;
# arguments are passed on (for example -gui or -data-dir DIR). With
# QUORVEL_NYM_CLIENT=/path/to/nym-client the build carries that client;
# without it, the loopback stand-in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVEL_TESTS=OFF \
  -DQUORVEL_NYM_CLIENT="${QUORVEL_NYM_CLIENT:-}" >/dev/null
cmake --build "$build"
exec "$build/src/app/quorvel-reader" "$@"
