#!/usr/bin/env bash
# Runs the Windows test suite RUNS times, each time on newly made Wine prefixes and with -j 2 as
# ./test does, counting the runs and tests that failed; keeps each run's ctest output and Wine's
# logs in build/windows/stress/run-N/.
#   tools/wine-stress.sh [--load] RUNS [CTEST_ARGS...]     e.g. tools/wine-stress.sh 20 -E acceptance
# --load keeps every core busy besides, as a build beside the tests would.
set -euo pipefail
cd "$(dirname "$0")/.."
load_pids=()
if [ "${1:-}" = --load ]; then
  shift
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    load_pids+=($!)
  done
  trap 'kill "${load_pids[@]}" 2>/dev/null || true' EXIT
fi
runs=${1:?usage: tools/wine-stress.sh [--load] RUNS [CTEST_ARGS...]}
shift

build=build/windows
cmake --preset windows >/dev/null
cmake --build --preset windows -j 2 >/dev/null
out=$build/stress
rm -rf "$out"
mkdir -p "$out"

failed_runs=0 failed_tests=0 retries=0
for run in $(seq "$runs"); do
  dir=$out/run-$run
  mkdir -p "$dir"
  # New prefixes: our own servers ended (by prefix), the folders removed, the build remakes them.
  for prefix in "$build"/wine-prefix*/; do
    [ -d "$prefix" ] || continue
    WINEPREFIX=$PWD/$prefix wineserver -k 2>/dev/null || true
    rm -rf "$prefix"
  done
  rm -rf "$build/wine-logs" "$build/acceptance/wine-logs"
  start=$(date +%s)
  status=passed
  if ! cmake --build --preset windows -j 2 >"$dir/build.log" 2>&1; then
    status=failed  # making a prefix failed: its log is in build.log
    cp "$dir/build.log" "$dir/ctest.log"
  else
    ctest --preset windows -j 2 "$@" >"$dir/ctest.log" 2>&1 || status=failed
  fi
  [ -d "$build/wine-logs" ] && mv "$build/wine-logs" "$dir/wine-logs"
  failures=$(sed -n 's/.* \([0-9]*\) tests failed out of .*/\1/p' "$dir/ctest.log")
  failures=${failures:-0}
  if [ "$status" = failed ]; then
    failed_runs=$((failed_runs + 1))
    [ "$failures" -eq 0 ] && failures=1  # ctest itself failed
    grep -E '\*\*\*|Failed|Timeout|FAILED|failed' "$dir/ctest.log" | grep -v 'tests failed' >"$dir/failed.txt" || true
  fi
  failed_tests=$((failed_tests + failures))
  # Starts that failed in Wine's own start-up and were made again (cmake/wine-run.py).
  run_retries=$( (cat "$dir"/wine-logs/retries.log "$build"/acceptance/wine-logs/retries.log 2>/dev/null || true) | wc -l)
  retries=$((retries + run_retries))
  echo "run $run: $status ($failures failed, $run_retries Wine start-up retries, $(($(date +%s) - start)) s)"
done
echo "$runs runs: $failed_runs failed, $failed_tests failed tests, $retries Wine start-up retries in all; logs in $out"
[ "$failed_runs" -eq 0 ]
