#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang in build/fuzz and runs a campaign.
#
#   scripts/fuzz.sh [-j N] [--merge] [SECONDS] [TARGET...]
#
# SECONDS per target (default 60); all targets unless some are named. Each
# target starts from its committed corpus (fuzz/corpus/<target>) and crash
# regressions; new finds go to build/fuzz/finds/<target>, not into the
# committed corpus. --merge then minimises the committed corpus, the finds
# and the hand-made seeds (fuzz/make_seeds.py) back into fuzz/corpus/<target>.
# -j N runs N targets at once (one process each).
#
# Per target it prints the executions and the CPU seconds (user+sys) the
# fuzzer used, and appends a line to build/fuzz/campaigns.log:
#   <date> <target> <seconds> <execs> <cpu seconds> <result>
# A crash leaves its input in build/fuzz/crashes/<target>/ and makes the
# script exit non-zero; copy it to fuzz/regressions/<target>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh fuzz >/dev/null

usage() { sed -n '2,19s/^# \{0,1\}//p' "$0"; exit 2; }

jobs=1
merge=0
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs=${2:?-j needs a number}; shift 2 ;;
    -j*) jobs=${1#-j}; shift ;;
    --merge) merge=1; shift ;;
    -h|--help) usage ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; usage ;;
    *)
      if [ ${#targets[@]} -eq 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then seconds=$1; else targets+=("$1"); fi
      shift ;;
  esac
done

all=($(sed -n 's/^set(QUORVEL_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/targets.cmake))
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz.sh: no target $t (have: ${all[*]})" >&2; exit 2; }
done

build=build/fuzz
CC=clang-19 CXX=clang++-19 cmake -S . -B "$build" -G Ninja -DQUORVEL_FUZZ=ON -DQUORVEL_GUI=OFF \
  -DQUORVEL_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C "$build" -j2 "${targets[@]/%/_fuzz}"

log="$build/campaigns.log"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The storage and key-file targets write files on every run: keep their
# scratch directories in memory when the machine offers it.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

# One campaign of target $1; its summary goes to $build/runs/$1.summary.
campaign() {
  local t=$1 bin="$build/fuzz/$1_fuzz"
  local finds="$build/finds/$t" crashes="$build/crashes/$t" out="$build/runs/$t.log"
  mkdir -p "$finds" "$crashes" fuzz/corpus/"$t" fuzz/regressions/"$t"
  local status=0 cpu
  TIMEFORMAT='%U %S'
  cpu=$( { time "$bin" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
             -artifact_prefix="$crashes/" "$finds" fuzz/corpus/"$t" fuzz/regressions/"$t" \
             >"$out" 2>&1; } 2>&1 ) || status=$?
  cpu=$(awk '{ printf "%.1f", $1 + $2 }' <<<"$cpu")
  local execs
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out" | tail -1)
  local result=ok
  [ "$status" -eq 0 ] || result="crash($(ls -t "$crashes" | head -1))"
  echo "$t: ${execs:-0} execs, $cpu CPU s, $result" >"$build/runs/$t.summary"
  echo "$(date -u +%Y-%m-%dT%H:%M:%SZ) $t $seconds ${execs:-0} $cpu $result" >>"$log"
  return "$status"
}

mkdir -p "$build/runs"
failed=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then wait -n || failed=1; running=$((running - 1)); fi
  echo "fuzzing $t for $seconds s (log: $build/runs/$t.log)"
  campaign "$t" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do wait -n || failed=1; running=$((running - 1)); done

for t in "${targets[@]}"; do cat "$build/runs/$t.summary"; done
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: crashes found; inputs in $build/crashes/, fuzzer output in $build/runs/" >&2
  exit 1
fi

if [ "$merge" -eq 1 ]; then
  seeds="$build/seeds"
  rm -rf "$seeds"
  python3 fuzz/make_seeds.py "$seeds"
  for t in "${targets[@]}"; do
    fresh="$build/merged/$t"
    rm -rf "$fresh" && mkdir -p "$fresh" "$seeds/$t"
    # Edges only, no hit counts: a corpus of tens to hundreds of files.
    "$build/fuzz/${t}_fuzz" -merge=1 -use_counters=0 "$fresh" fuzz/corpus/"$t" "$build/finds/$t" "$seeds/$t" \
      >"$build/runs/$t.merge.log" 2>&1
    rm -rf fuzz/corpus/"$t" && mv "$fresh" fuzz/corpus/"$t"
    echo "$t: corpus minimised to $(ls fuzz/corpus/"$t" | wc -l) files"
  done
fi
