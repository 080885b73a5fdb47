// Any bytes as what an RTSP or a web server said to the sweep: read as either (the first byte
// picks which), they give a greeting or none, and the facts a greeting names are checked ones:
// a maker of the table, a serial within its bound and without control characters.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device_facts_checks.h"
#include "discovery/fingerprints.h"
#include "discovery/greeting_sweep.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Greeting greeting;
  const bool read =
      data[0] % 2 == 0 ? ReadRtspGreeting(bytes, greeting) : ReadHttpGreeting(bytes, greeting);
  if (!read && (greeting.rtsp || greeting.http)) std::abort();
  const DeviceFacts facts = FactsOfGreeting(greeting);
  CheckFacts(facts);
  if (!facts.vendor.empty() &&
      std::none_of(std::begin(kFingerprints), std::end(kFingerprints),
                   [&](const Fingerprint& row) { return row.vendor == facts.vendor; })) {
    std::abort();
  }
  if (greeting.httpTitle.size() > kMostPageBytes) std::abort();
  return 0;
}
