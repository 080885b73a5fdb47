#pragma once

// What asking a device for an address can end in: each verdict once, with the name records and
// messages show and the phrase --help explains it with.

#include <array>
#include <string>
#include <string_view>

namespace gerador::rtsp {

// RTSP's own port, taken where an address names none.
inline constexpr std::string_view kDefaultPort = "554";

// kCount is no verdict: it counts them, so that a verdict without its row is a build error.
enum class Verdict { kOk, kPasswordRefused, kNotFound, kRefused, kNoAnswer, kError, kCount };

struct VerdictRow {
  Verdict verdict;
  std::string_view name;  // as written in every output format
  std::string_view help;  // "" when the name says it all
};

inline constexpr std::array<VerdictRow, static_cast<std::size_t>(Verdict::kCount)> kVerdicts{{
    {Verdict::kOk, "ok", "chegou vídeo"},
    {Verdict::kPasswordRefused, "senha-recusada", ""},
    {Verdict::kNotFound, "nao-encontrado", ""},
    {Verdict::kRefused, "recusado", "conexão recusada"},
    {Verdict::kNoAnswer, "sem-resposta", ""},
    {Verdict::kError, "erro", ""},
}};

// Every verdict has its row, at the position of its value.
static_assert([] {
  for (std::size_t i = 0; i < kVerdicts.size(); ++i) {
    if (static_cast<std::size_t>(kVerdicts[i].verdict) != i || kVerdicts[i].name.empty()) {
      return false;
    }
  }
  return true;
}());

// What a stream that played was seen to carry; "" for what was not seen.
struct Measured {
  std::string codec;           // as the SDP names it: "H264", "H265"...
  std::string resolution;      // from the stream's SPS: "1920x1080"
  std::string frameRate;       // frames a second, from its SPS timing: "25", "29.97"
  std::string transport;       // "TCP" or "UDP"
  std::string authentication;  // "digest", "basic" or "nenhuma"
};

struct Outcome {
  Verdict verdict = Verdict::kError;
  std::string detail;      // what was seen; never the password
  bool asked = true;       // false: left unasked, so as not to lock the device's user out
  Measured measured = {};  // with kOk
};

constexpr std::string_view VerdictName(Verdict verdict) {
  return kVerdicts[static_cast<std::size_t>(verdict)].name;
}

}  // namespace gerador::rtsp
