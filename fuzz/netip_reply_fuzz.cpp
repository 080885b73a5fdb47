// Any datagram as a reply to the NETIP search: it is a reply or not, and every fact taken is what
// it says it is (a MAC of six pairs, a dotted IPv4, a bounded text without control characters, a
// port, a count within its bound).
#include <cstdint>
#include <string_view>

#include "device_facts_checks.h"
#include "discovery/netip.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<DeviceFacts> facts = ReadNetipReply(bytes)) CheckFacts(*facts);
  return 0;
}
