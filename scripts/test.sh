#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
build=build/test
# -O1 and light debug info keep the sanitizer build quick and its stacks readable.
cmake -S . -B "$build" -G Ninja -DQUORVEL_SANITIZE=ON -DQUORVEL_TESTS=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" >/dev/null
cmake --build "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test waits on events, with limits stretched for a loaded machine
# (tests/e2e/process_helpers.h); the timeout only ends one that hangs.
ctest --test-dir "$build" --output-on-failure --timeout 1500 -j2
