// Any text: a channel list expands within its bound or is refused, never anything else.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cli/channel_list.h"

using namespace gerador::cli;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  try {
    const auto channels = ExpandChannels(value);
    if (channels.empty() || channels.size() > kMaxChannels) std::abort();
    if (!IsChannelList(value) && (channels.size() != 1 || channels[0] != value)) std::abort();
    for (const auto& c : channels) {
      if (IsChannelList(value) && (c.empty() || c.find_first_not_of("0123456789") != c.npos)) {
        std::abort();
      }
    }
  } catch (const ChannelListError&) {
    if (!IsChannelList(value)) std::abort();  // only lists can be malformed
  }
  return 0;
}
