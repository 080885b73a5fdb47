// Reads an H.264 or H.265 elementary stream (Annex B, start codes) from a file and prints what
// rtspurl reads in its first SPS: "WIDTHxHEIGHT RATE" ("-" for no rate), or "none". For the test
// that compares it with ffprobe on streams ffmpeg's encoders wrote.
//   sps_reader h264|h265 FILE
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "rtsp/parameter_sets.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::string(argv[1]) != "h264" && std::string(argv[1]) != "h265")) {
    std::fprintf(stderr, "usage: sps_reader h264|h265 FILE\n");
    return 2;
  }
  const bool h265 = std::string(argv[1]) == "h265";
  std::ifstream file(argv[2], std::ios::binary);
  const std::string stream((std::istreambuf_iterator<char>(file)), {});
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "cannot read %s\n", argv[2]);
    return 2;
  }
  // Each NAL unit starts after 00 00 01 and ends at the next start code.
  for (std::size_t at = stream.find(std::string("\0\0\1", 3)); at != std::string::npos;) {
    const std::size_t start = at + 3;
    std::size_t end = stream.find(std::string("\0\0\1", 3), start);
    const std::size_t next = end;
    if (end != std::string::npos && end > start && stream[end - 1] == '\0') --end;  // 00 00 00 01
    const std::string nal =
        stream.substr(start, (end == std::string::npos ? stream.size() : end) - start);
    if (gerador::rtsp::IsSps(nal, h265)) {
      const auto format = h265 ? gerador::rtsp::ReadH265Sps(nal) : gerador::rtsp::ReadH264Sps(nal);
      if (!format) {
        std::puts("none");
      } else {
        const std::string rate = gerador::rtsp::FrameRateText(*format);
        std::printf("%s %s\n", gerador::rtsp::ResolutionText(*format).c_str(),
                    rate.empty() ? "-" : rate.c_str());
      }
      return 0;
    }
    at = next;
  }
  std::puts("none");
  return 0;
}
