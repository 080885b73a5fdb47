// Any bytes as a device's UPnP description: it is one or not, and every fact taken is what it
// says it is.
#include <cstdint>
#include <string_view>

#include "device_facts_checks.h"
#include "discovery/ssdp.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const std::optional<DeviceFacts> facts = ReadDeviceDescription(bytes)) CheckFacts(*facts);
  return 0;
}
