#!/usr/bin/env bash
# Builds the libFuzzer targets (CMake preset "fuzz": Debian's clang, ASan and UBSan) and runs each
# from its checked-in seeds, then says what each one found:
#   fuzz/run.sh [SECONDS [TARGET...]]  each target (or those named) for SECONDS (60), its corpus
#                           kept in build/fuzz/corpus-*
#   fuzz/run.sh --runs [N]  each target N inputs (or its count below) with a fixed seed, from the
#                           seeds alone: the same inputs on every machine; what ./test runs
# Exits 1 when any target found something; its input is in build/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=time
amount=${1:-60}
only=()
if [ "${1:-}" = --runs ]; then
  mode=runs
  amount=${2:-0}
else
  only=("${@:2}")
fi
[[ $amount =~ ^[0-9]+$ ]] || { echo "usage: fuzz/run.sh [SECONDS [TARGET...]] | --runs [N]" >&2; exit 2; }

# Each target and the inputs it runs in ./test: about 10 to 25 s each on this project's 2-core machine, under 2 minutes in all.
declare -A runs_in_test=([csv_reader]=60000 [channel_list]=30000 [layout_definition]=100000
                         [rtsp_reply]=50000 [onvif_reply]=80000 [parameter_sets]=200000
                         [rows_in_pieces]=5000 [login_scope]=100000 [zip_archive]=50000
                         [workbook]=30000 [sadp_reply]=50000 [dhip_reply]=50000 [netip_reply]=50000
                         [ssdp_reply]=50000 [upnp_description]=30000 [server_greeting]=50000)
targets=(csv_reader channel_list layout_definition rtsp_reply onvif_reply parameter_sets
         rows_in_pieces login_scope zip_archive workbook sadp_reply dhip_reply netip_reply
         ssdp_reply upnp_description server_greeting)
if [ ${#only[@]} -gt 0 ]; then
  for target in "${only[@]}"; do
    [ -n "${runs_in_test[$target]:-}" ] || { echo "no fuzz target $target: ${targets[*]}" >&2; exit 2; }
  done
  targets=("${only[@]}")
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
out=$PWD/build/fuzz
bin=$out/fuzz
mkdir -p "$out/artifacts" "$out/logs"

seeds() {  # seeds TARGET: the files a target starts from
  if [ "$1" = layout_definition ]; then
    echo src/ui/frmPrincipal.layout tests/data/*.layout
  else
    echo fuzz/seeds/"$1"/*
  fi
}

results=()
failures=0
for target in "${targets[@]}"; do
  if [ $mode = runs ]; then
    corpus=$(mktemp -d "$out/corpus-run-XXXXXX")  # fresh, so every run starts alike
    count=$amount
    [ "$count" -gt 0 ] || count=${runs_in_test[$target]}
    limit=(-runs="$count" -seed=1)
  else
    corpus=$out/corpus-$target
    mkdir -p "$corpus"
    limit=(-max_total_time="$amount")
  fi
  # shellcheck disable=SC2046
  cp $(seeds "$target") "$corpus/"
  log=$out/logs/$target.log
  echo "== ${target}_fuzz: ${limit[*]}"
  start=$(date +%s%N)
  status=0
  "$bin/${target}_fuzz" "${limit[@]}" -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$target-" "$corpus" >"$log" 2>&1 || status=$?
  ms=$((($(date +%s%N) - start) / 1000000))
  [ $mode = runs ] && rm -rf "$corpus"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ $status -eq 0 ]; then
    verdict="nothing found"
  else
    failures=$((failures + 1))
    artifact=$(sed -n 's/.*Test unit written to \([^ ]*\).*/\1/p' "$log" | tail -1)
    verdict="FOUND (exit $status): ${artifact:-no input written}; log $log"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 || true
  fi
  results+=("$(printf '%-18s %9s runs %4d.%d s  %s' "$target" "${runs:-?}" $((ms / 1000)) $((ms % 1000 / 100)) "$verdict")")
done

echo "== fuzz results"
printf '%s\n' "${results[@]}"
echo "fuzz: $((${#targets[@]} - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
