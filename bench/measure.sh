# Sourced by the benchmarks: `measure OUT COMMAND...` runs the command with its output into OUT
# and prints "seconds peak-KiB"; $work is the benchmark's scratch folder.
measure() {
  local out=$1 start end
  shift
  start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/time" "$@" >"$out"
  end=$EPOCHREALTIME
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }') $(cat "$work/time")"
}
