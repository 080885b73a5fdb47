#!/usr/bin/env bash
# rtspurl --testar on 100 addresses served by the device emulator (50 channels, both streams),
# one at a time and in parallel, against ffprobe (its default transport: UDP, then TCP) asked the
# same addresses one after the other; once with the emulator serving both transports, once with
# it serving RTP over UDP only (TCP refused, as many devices do).
#   bench/probe_batch.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}

cmake --preset release >/dev/null
cmake --build --preset release --target rtspurl >/dev/null
rtspurl=$PWD/build/release/rtspurl
emulator=$PWD/build/release/device_emulator
if [ ! "$emulator" -nt tests/acceptance/device_emulator.cpp ]; then
  c++ -std=c++20 -O1 -o "$emulator" tests/acceptance/device_emulator.cpp \
    $(pkg-config --cflags --libs gstreamer-rtsp-server-1.0 gstreamer-rtsp-1.0)
fi
work=$(mktemp -d)
emulator_pid=""
trap 'exec 3>&- 2>/dev/null; [ -n "$emulator_pid" ] && wait "$emulator_pid" 2>/dev/null; rm -rf "$work"' EXIT
seconds() { awk -v s="$1" -v e="$2" 'BEGIN { printf "%.2f", e - s }'; }
export SENHA=senha

for transports in both udp; do
  # The emulator lives while its standard input is open: a FIFO held by this script.
  rm -f "$work/alive" "$work/emulator.out"
  mkfifo "$work/alive"
  "$emulator" C admin senha 1-50 600 both "$transports" <"$work/alive" >"$work/emulator.out" &
  emulator_pid=$!
  exec 3>"$work/alive"
  for _ in $(seq 50); do grep -q '^port ' "$work/emulator.out" && break; sleep 0.1; done
  port=$(awk '/^port/ { print $2 }' "$work/emulator.out")

  args=(--fabricante hikvision --ip 127.0.0.1 --porta "$port" --usuario admin --senha-env SENHA
        --canal 1-50 --stream ambos)
  "$rtspurl" "${args[@]}" >"$work/urls.txt"
  echo "== $(wc -l <"$work/urls.txt") addresses on 127.0.0.1:$port, RTP over $transports"
  for round in $(seq "$rounds"); do
    line="round $round:"
    for parallel in 1 4 8 16; do
      start=$EPOCHREALTIME
      "$rtspurl" --testar --paralelo "$parallel" "${args[@]}" >"$work/results.txt" || true
      end=$EPOCHREALTIME
      ok=$(awk -F'\t' '$2 == "ok"' "$work/results.txt" | wc -l)
      udp=$(grep -c 'por UDP' "$work/results.txt" || true)
      line+=" --paralelo $parallel $(seconds "$start" "$end") s ($ok ok, $udp by UDP) |"
    done
    start=$EPOCHREALTIME
    plays=0
    while read -r url; do
      if timeout 20 ffprobe -v error -timeout 5000000 -analyzeduration 0 \
          -probesize 32 -select_streams v -read_intervals %+#1 -show_entries frame=width,height \
          -of csv=p=0 "$url" 2>/dev/null | grep -q ,; then
        plays=$((plays + 1))
      fi
    done <"$work/urls.txt"
    end=$EPOCHREALTIME
    echo "$line ffprobe one at a time $(seconds "$start" "$end") s ($plays play)"
  done
  exec 3>&-
  wait "$emulator_pid" 2>/dev/null || true
  emulator_pid=""
done
