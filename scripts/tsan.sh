#!/usr/bin/env bash
# Builds the close-versus-receive race test with ThreadSanitizer (no other
# sanitizer) and runs it with its full number of rounds; any report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${QUORVEL_TSAN_BUILD:-build-tsan}
# Asio's fenced blocks use std::atomic_thread_fence, which ThreadSanitizer
# cannot see (and g++ warns about); its scheduler's mutex orders the handlers
# all the same.
cmake -S . -B "$build" -G Ninja -DQUORVEL_TSAN=ON -DQUORVEL_SANITIZE=OFF -DQUORVEL_TESTS=ON \
  -DCMAKE_CXX_FLAGS=-DBOOST_ASIO_DISABLE_FENCED_BLOCK >/dev/null
ninja -C "$build" -j2 connection_race_test
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:abort_on_error=1:second_deadlock_stack=1}
"$build/tests/connection/connection_race_test"
