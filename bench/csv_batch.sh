#!/usr/bin/env bash
# rtspurl --csv against what a user would write instead, on the same rows, alternated in one
# run: the Python script and the mawk one-liner of the same templates; wall time and peak
# memory at 10,000 and 1,000,000 rows, each round and each program's least.
#   bench/csv_batch.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}

cmake --preset release >/dev/null
cmake --build --preset release --target rtspurl >/dev/null
rtspurl=$PWD/build/release/rtspurl
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

# The layout of each short name, for mawk.
layouts=$(python3 -c 'import sys; sys.path.insert(0, "tests"); import listed_entries
print(" ".join(f"{e.short}={e.layout}" for e in listed_entries.listed([sys.argv[1]])))' "$rtspurl")
mawk_run=(mawk -v LAYOUTS="$layouts" -f bench/rtspurl_in_mawk.awk)

for rows in 10000 1000000; do
  python3 bench/make_csv.py "$rows" "$rtspurl" >"$work/in.csv"
  echo "== $rows rows ($(stat -c %s "$work/in.csv") bytes)"
  # Same output, checked once; timed runs write to /dev/null so that the disk does not decide.
  "$rtspurl" --csv "$work/in.csv" >"$work/c.txt"
  python3 bench/rtspurl_in_python.py "$rtspurl" <"$work/in.csv" >"$work/p.txt"
  "${mawk_run[@]}" "$work/in.csv" >"$work/m.txt"
  cmp -s "$work/c.txt" "$work/p.txt" || { echo "outputs differ" >&2; exit 1; }
  cmp -s "$work/c.txt" "$work/m.txt" || { echo "mawk's output differs" >&2; exit 1; }
  echo "   same output: $(wc -l <"$work/c.txt") addresses"
  sync
  best_c=999 best_p=999 best_m=999
  for round in $(seq "$rounds"); do
    read -r ct cm < <(measure /dev/null "$rtspurl" --csv "$work/in.csv")
    read -r pt pm < <(measure /dev/null python3 bench/rtspurl_in_python.py "$rtspurl" <"$work/in.csv")
    read -r mt mm < <(measure /dev/null "${mawk_run[@]}" "$work/in.csv")
    awk -v r="$round" -v ct="$ct" -v cm="$cm" -v pt="$pt" -v pm="$pm" -v mt="$mt" -v mm="$mm" '
      BEGIN {
        printf "round %d: rtspurl %.3f s %d KiB | python %.3f s %d KiB (%.1fx) | mawk %.3f s %d KiB (%.1fx)\n",
               r, ct, cm, pt, pm, (ct > 0 ? pt / ct : 0), mt, mm, (ct > 0 ? mt / ct : 0) }'
    best_c=$(awk -v a="$ct" -v b="$best_c" 'BEGIN { print (a < b ? a : b) }')
    best_p=$(awk -v a="$pt" -v b="$best_p" 'BEGIN { print (a < b ? a : b) }')
    best_m=$(awk -v a="$mt" -v b="$best_m" 'BEGIN { print (a < b ? a : b) }')
  done
  # Each program's least time: what it costs when the machine's noise is least.
  awk -v r="$rounds" -v ct="$best_c" -v pt="$best_p" -v mt="$best_m" '
    BEGIN {
      printf "least of %d: rtspurl %.3f s | python %.3f s (%.1fx) | mawk %.3f s (%.1fx)\n",
             r, ct, pt, (ct > 0 ? pt / ct : 0), mt, (ct > 0 ? mt / ct : 0) }'
done
