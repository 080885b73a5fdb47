// Any datagram as a reply to the M-SEARCH: it is a reply or not; a reply's description address
// is an http:// one without a login, and its texts hold no control character.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "discovery/ssdp.h"
#include "text/ascii_text.h"

using namespace gerador::discovery;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<SsdpAnswer> answer =
      ReadSsdpReply(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!answer) return 0;
  if (answer->location.host.empty() || answer->location.host.find('@') != std::string::npos ||
      !gerador::text::PortNumber(answer->location.port)) {
    std::abort();
  }
  for (const std::string* text : {&answer->server, &answer->usn}) {
    if (text->size() > kMostFactBytes) std::abort();
    for (const char c : *text) {
      if (gerador::text::IsControl(c)) std::abort();
    }
  }
  return 0;
}
