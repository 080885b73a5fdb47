// Any datagram as a reply to the SADP probe: it is a reply or not, and every fact taken is what it
// says it is (a MAC of six pairs, a dotted IPv4, a bounded text without control characters, a
// port, a count within its bound).
#include <cstdint>
#include <string_view>

#include "device_facts_checks.h"
#include "discovery/sadp.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<DeviceFacts> facts =
          ReadSadpReply(bytes, "5D0C8A3E-1F2B-4C6D-8E9F-0A1B2C3D4E5F"))
    CheckFacts(*facts);
  return 0;
}
