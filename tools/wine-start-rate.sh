#!/usr/bin/env bash
# Counts how often Wine fails in its own start-up, before the program runs ("failed to map the
# shared user data: c0000018"), with address-space randomization as it is and turned off:
#   tools/wine-start-rate.sh STARTS [--first] [--heap MB] [--no-randomization]
# Each start is rtspurl.exe --listar in a warm private prefix, in as many parallel streams as
# the machine has cores (the load of a build); --first makes each start the first one of a new
# prefix (wineboot and Wine's services, as a test run's first program). --heap MB grows the brk
# heap by MB before Wine's loader runs, so that the collision with Wine's fixed page is frequent
# enough to see in a few hundred starts. Wine goes through plain `wine` here, never through
# cmake/wine-run.py: this measures Wine itself, without the tests' retries.
set -euo pipefail
cd "$(dirname "$0")/.."
starts=${1:?usage: tools/wine-start-rate.sh STARTS [--first] [--heap MB] [--no-randomization]}
shift
first=0 heap=0 launcher=()
while [ $# -gt 0 ]; do
  case "$1" in
    --first) first=1 ;;
    --heap) heap=$2; shift ;;
    --no-randomization) launcher=(setarch "$(uname -m)" -R) ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

build=$PWD/build/windows
exe=$build/rtspurl.exe
[ -f "$exe" ] || cmake --build --preset windows --target rtspurl >/dev/null
out=$build/start-rate
rm -rf "$out"
mkdir -p "$out"
export WINEDEBUG=-all,err+all WINEDLLOVERRIDES="mscoree,mshtml="

if [ "$heap" -gt 0 ]; then
  cat >"$out/grow-heap.c" <<EOF
#include <unistd.h>
__attribute__((constructor)) static void grow(void) { sbrk((long)$heap << 20); }
EOF
  cc -shared -fPIC -o "$out/grow-heap.so" "$out/grow-heap.c"
  export LD_PRELOAD=$out/grow-heap.so
fi

stream() {  # stream N: one stream of starts, a line per failure in Wine's start-up
  local n=$1 i prefix log
  for i in $(seq "$n"); do
    if [ "$first" = 1 ]; then
      prefix=$out/prefix-$BASHPID-$i
      mkdir -p "$prefix"
      log=$prefix.log
      WINEPREFIX=$prefix "${launcher[@]}" wine "$exe" --listar </dev/null >/dev/null 2>"$log" || true
      WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
      WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
    else
      log=$out/start-$BASHPID.log
      WINEPREFIX=$out/prefix "${launcher[@]}" wine "$exe" --listar </dev/null >/dev/null 2>"$log" || true
    fi
    if grep -q "failed to map the shared user data\|virtual_alloc_first_teb" "$log"; then
      grep -m1 "virtual_alloc_first_teb\|shared user data" "$log"
    fi
    if [ "$first" = 1 ]; then rm -rf "$prefix" "$log"; fi
  done
}

if [ "$first" = 0 ]; then
  # Made and warmed without the grown heap; its server holds none of our output open.
  LD_PRELOAD= cmake/wine-prefix.sh "$out/prefix" 96 >/dev/null
  WINEPREFIX=$out/prefix wineserver -p </dev/null >/dev/null 2>&1
  WINEPREFIX=$out/prefix LD_PRELOAD= wine cmd /c exit </dev/null >/dev/null 2>&1 || true
fi
cores=$(nproc)
began=$(date +%s)
pids=()
for c in $(seq "$cores"); do
  stream $(((starts + cores - 1) / cores)) >"$out/failures-$c.txt" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
if [ "$first" = 0 ]; then WINEPREFIX=$out/prefix wineserver -k 2>/dev/null || true; fi
failures=$(cat "$out"/failures-*.txt | wc -l)
total=$(((starts + cores - 1) / cores * cores))
mode="randomization on"
[ ${#launcher[@]} -gt 0 ] && mode="randomization off (setarch -R)"
kind="warm starts"
[ "$first" = 1 ] && kind="first starts of new prefixes"
echo "$total $kind, $cores at a time, heap grown by $heap MiB, $mode: $failures failed in Wine's start-up ($(($(date +%s) - began)) s)"
