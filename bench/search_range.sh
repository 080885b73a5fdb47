#!/usr/bin/env bash
# rtspurl --procurar --ip over a /24 that holds two devices, inside a network namespace of its
# own (the machine's network never sees the sweep): how long the whole /24 takes against the time
# limit. A figure to read, not a test.
#   bench/search_range.sh RTSPURL [LIMIT_SECONDS] [ROUNDS]
set -euo pipefail
if [ "${1:-}" != "--inside" ]; then
  exec unshare -n "$0" --inside "$(readlink -f "$1")" "${2:-2}" "${3:-5}"
fi
rtspurl=$2 limit=$3 rounds=$4
here=$(cd "$(dirname "$0")/.." && pwd)
ip link set lo up
ip addr add 10.77.0.5/24 dev lo
ip addr add 10.77.0.9/24 dev lo
# The emulators live while their standard input is open: a FIFO this script holds.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/alive"
for device in "10.77.0.5 --discovery" "10.77.0.9"; do
  # shellcheck disable=SC2086
  python3 "$here/tests/onvif_emulator.py" --user admin --password x --rtsp-port 554 \
    --http-port 80 --bind $device <"$work/alive" >/dev/null &
done
exec 3>"$work/alive"
sleep 1
for round in $(seq "$rounds"); do
  start=$EPOCHREALTIME
  found=$( ("$rtspurl" --procurar --ip 10.77.0.0/24 --tempo-limite "$limit" </dev/null 2>/dev/null || true) |
          wc -l)
  end=$EPOCHREALTIME
  printf 'round %d: %d devices of 254 addresses in %.2f s (limit %s s)\n' "$round" "$found" \
    "$(echo "$end - $start" | bc)" "$limit"
done
exec 3>&-  # the emulators end with it
wait
