#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang under ASan and UBSan and runs each for a
# bounded time: fuzz/run.sh [SECONDS_EACH]. Corpora and crashes stay under build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=build/fuzz
mkdir -p "$out"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)

build() {  # build NAME SOURCES...
  local name=$1
  shift
  clang++ "${flags[@]}" "$@" -o "$out/$name"
}
build csv_reader_fuzz fuzz/csv_reader_fuzz.cpp src/cli/csv_reader.cpp
build channel_list_fuzz fuzz/channel_list_fuzz.cpp src/cli/channel_list.cpp
build layout_definition_fuzz fuzz/layout_definition_fuzz.cpp src/ui/layout_definition.cpp
build rtsp_reply_fuzz fuzz/rtsp_reply_fuzz.cpp src/rtsp/reply_parser.cpp src/rtsp/sdp.cpp \
  src/rtsp/probe.cpp src/rtsp/authentication.cpp src/rtsp/crypto.cpp src/rtsp/crypto_nettle.cpp \
  -lnettle
build onvif_reply_fuzz fuzz/onvif_reply_fuzz.cpp src/onvif/http_reply.cpp src/onvif/xml_builder.cpp \
  src/onvif/xml_document.cpp src/onvif/xml_expat.cpp src/onvif/soap_messages.cpp \
  src/onvif/device_client.cpp src/onvif/ws_discovery.cpp src/onvif/http_client.cpp \
  src/rtsp/authentication.cpp src/rtsp/reply_parser.cpp src/rtsp/crypto.cpp src/rtsp/crypto_nettle.cpp \
  -lexpat -lnettle

# Corpora start from the checked-in seeds, which ./test also runs through fuzz/seed_driver.cpp.
for target in csv_reader channel_list rtsp_reply onvif_reply; do
  mkdir -p "$out/corpus-${target}_fuzz"
  cp fuzz/seeds/$target/* "$out/corpus-${target}_fuzz/"
done
mkdir -p "$out/corpus-layout_definition_fuzz"
cp src/ui/frmPrincipal.layout tests/data/*.layout "$out/corpus-layout_definition_fuzz/"

for target in csv_reader_fuzz channel_list_fuzz layout_definition_fuzz rtsp_reply_fuzz onvif_reply_fuzz; do
  echo "== $target, ${seconds}s"
  (cd "$out" && ./"$target" -max_total_time="$seconds" -max_len=4096 -print_final_stats=1 \
      "corpus-$target" 2>&1 | grep -E 'stat::number_of_executed_units|stat::peak_rss|ERROR|SUMMARY|Done' || true)
done
