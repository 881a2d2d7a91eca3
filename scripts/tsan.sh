#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the thread-race tests with ThreadSanitizer (no other sanitizer) and
# runs them with their full number of rounds; any report fails: Close racing
# the receive loop, and the window's hooks called from the receive task and
# other threads while the window runs, closes and is destroyed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test >/dev/null
build=${QUORVEL_TSAN_BUILD:-build-tsan}
# Asio's fenced blocks use std::atomic_thread_fence, which ThreadSanitizer
# cannot see (and g++ warns about); its scheduler's mutex orders the handlers
# all the same.
cmake -S . -B "$build" -G Ninja -DQUORVEL_TSAN=ON -DQUORVEL_SANITIZE=OFF -DQUORVEL_TESTS=ON \
  -DQUORVEL_GUI=ON -DCMAKE_CXX_FLAGS=-DBOOST_ASIO_DISABLE_FENCED_BLOCK >/dev/null
ninja -C "$build" -j2 connection_race_test gui_hooks_race_test
# scripts/tsan.supp says why Qt's own memory calls are left out.
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp}
"$build/tests/connection/connection_race_test"
QT_QPA_PLATFORM=offscreen "$build/tests/gui/gui_hooks_race_test"
