#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long checks that the normal test run leaves out: the thread stress
# tests under ThreadSanitizer (scripts/tsan.sh), then a fuzzing campaign of
# every parser (scripts/fuzz.sh), 60 seconds each unless SECONDS is given.
# Any sanitizer report or fuzzer crash makes it fail.
#
#   scripts/stress.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/install-deps.sh test fuzz
scripts/tsan.sh
scripts/fuzz.sh "$seconds"
echo "stress: ThreadSanitizer stress and ${seconds} s of fuzzing per target passed"
