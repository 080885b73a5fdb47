// Any datagram as a reply to the DHIP search: it is a reply or not, and every fact taken is what
// it says it is (a MAC of six pairs, a dotted IPv4, a bounded text without control characters,
// a port, a count within its bound).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discovery/dhip.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"
#include "text/utf8.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<DeviceFacts> facts =
      ReadDhipReply(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!facts) return 0;
  for (const std::string* text :
       {&facts->vendor, &facts->model, &facts->serial, &facts->firmware}) {
    if (text->size() > kMostFactBytes || !gerador::text::IsUtf8(*text)) std::abort();
    for (const char c : *text) {
      if (gerador::text::IsControl(c)) std::abort();
    }
  }
  if (!facts->mac.empty() && facts->mac.size() != 17) std::abort();
  if (!facts->ipv4.empty() && !gerador::text::DottedIpv4(facts->ipv4)) std::abort();
  if (facts->channels && *facts->channels > kMostChannels) std::abort();
  if (facts->httpPort && (*facts->httpPort == 0 || *facts->httpPort > 65535)) std::abort();
  for (const std::string& problem : facts->problems) {
    for (const char c : problem) {
      if (gerador::text::IsControl(c)) std::abort();
    }
  }
  return 0;
}
