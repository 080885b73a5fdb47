// Any text: a channel list expands to exactly the channels it names, within the bound, or is
// refused; any other text is one channel, verbatim. A cell a spreadsheet made a date gives the
// range it was, of two numbers below 100 ("Oct-99" was 10-99), and the quick test before the
// reading lets every such cell through. An IPv4 typed with a slip is named, and the form it gives
// to use instead is a well-formed IPv4; digits and dots that are not one never pass. The host, the
// port and the channel pass the cell checks as the device reads them: a well-formed IPv4 and a
// port of 1 to 65535 always, a plain number as host never, and only a channel is ever merely
// warned.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "cli/addresses/cell_slips.h"
#include "cli/addresses/channel_list.h"
#include "cli/addresses/typed_ipv4.h"
#include "cli/sheets/spreadsheet_dates.h"
#include "text/ascii_text.h"
#include "text/ipv4.h"

using namespace gerador::cli;

namespace {

// Blanks (space, tab, the CR of a CR LF) around an item or around a range's '-' are no part of
// it: "1, 2" and "5 - 8" are lists.
std::string_view WithoutBlanks(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r";
  const std::size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// How many channels a well-formed list names, counted apart from the code under test: one per
// number, to - from + 1 per range. 0 when it is malformed.
unsigned long long ExpectedCount(std::string_view value) {
  unsigned long long total = 0;
  for (std::size_t start = 0; start <= value.size();) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view item = WithoutBlanks(value.substr(start, end - start));
    const std::size_t dash = item.find('-');
    unsigned long long from = 0, to = 0;
    const std::string_view a = WithoutBlanks(item.substr(0, dash));
    const auto r1 = std::from_chars(a.data(), a.data() + a.size(), from);
    if (a.empty() || r1.ec != std::errc() || r1.ptr != a.data() + a.size()) return 0;
    if (dash == std::string_view::npos) {
      to = from;
    } else {
      const std::string_view b = WithoutBlanks(item.substr(dash + 1));
      const auto r2 = std::from_chars(b.data(), b.data() + b.size(), to);
      if (b.empty() || r2.ec != std::errc() || r2.ptr != b.data() + b.size() || from > to) return 0;
    }
    total += to - from + 1;
    if (total > kMaxChannels) return total;  // enough to know it is over
    start = end + 1;
  }
  return total;
}

// The IPv4 slips: what passes as digits and dots is an IPv4, and a remedy is one.
void CheckIpv4Slip(std::string_view value) {
  const std::optional<std::string> slip = Ipv4Slip(value);
  const bool dotted = value.find('.') != std::string_view::npos &&
                      value.find_first_not_of("0123456789.") == std::string_view::npos;
  if (!slip) {
    if (dotted && !gerador::text::DottedIpv4(value)) std::abort();
    return;
  }
  if (gerador::text::DottedIpv4(value)) std::abort();  // a good address is no slip
  constexpr std::string_view kUse = ": use ";
  if (const std::size_t at = slip->rfind(kUse); at != std::string::npos) {
    if (!gerador::text::DottedIpv4(std::string_view(*slip).substr(at + kUse.size()))) {
      std::abort();
    }
  }
}

void CheckCellSlips(std::string_view value) {
  const auto host = FieldSlip(SlipField::kHost, value);
  const auto port = FieldSlip(SlipField::kPort, value);
  const auto channel = FieldSlip(SlipField::kChannel, value);
  if (host && (gerador::text::DottedIpv4(value) || !host->refused)) std::abort();
  if (port && (gerador::text::PortNumber(value) || !port->refused)) std::abort();
  if (!value.empty() && !host && value.find_first_not_of("0123456789") == std::string_view::npos) {
    std::abort();  // a plain number is read as an IPv4 by the resolver
  }
  if (!value.empty() && !port && !gerador::text::PortNumber(value)) std::abort();
  for (const auto* slip : {&host, &port, &channel}) {
    if (*slip && (*slip)->text.empty()) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  CheckIpv4Slip(value);
  CheckCellSlips(value);
  // Ranges in words become ranges with '-': never longer, and read by the list parser like any.
  if (const auto rewritten = RangesWrittenInWords(value)) {
    if (rewritten->size() >= value.size() || !IsChannelList(*rewritten)) std::abort();
    try {
      (void)ExpandChannels(*rewritten);
    } catch (const ChannelListError&) {
    }
  }
  const std::optional<std::string> date = RangeBehindDateOf(value);
  if (date != RangeBehindDate(value)) std::abort();
  if (date && (!IsChannelList(*date) || ExpandChannels(*date).size() > 99)) std::abort();
  const bool list = IsChannelList(value);
  const unsigned long long expected = list ? ExpectedCount(value) : 1;
  try {
    const auto channels = ExpandChannels(value);
    if (channels.size() != expected || expected > kMaxChannels) std::abort();
    if (!list && channels[0] != value) std::abort();
    for (const auto& c : channels) {
      if (list && (c.empty() || c.find_first_not_of("0123456789") != c.npos)) std::abort();
    }
  } catch (const ChannelListError&) {
    if (!list) std::abort();                                      // only lists can be malformed
    if (expected != 0 && expected <= kMaxChannels) std::abort();  // a good list was refused
  }
  return 0;
}
