#include "cli/addresses/address_range.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "cli/system/usage_error.h"
#include "text/ipv4.h"

namespace gerador::cli {
namespace {

// A number of 0 to `max` written alone, or nullopt.
std::optional<unsigned> Number(std::string_view s, unsigned max) {
  unsigned n = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (s.empty() || error != std::errc() || end != s.data() + s.size() || n > max ||
      (s.size() > 1 && s[0] == '0')) {
    return std::nullopt;
  }
  return n;
}

std::string Dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 255) + "." +
         std::to_string(a >> 8 & 255) + "." + std::to_string(a & 255);
}

[[noreturn]] void Refuse(std::string_view range, const std::string& why) {
  throw UsageError(
      "--procurar --ip precisa de um IPv4, uma faixa (10.0.0.1-254) ou um bloco "
      "(10.0.0.0/24): \"" +
      std::string(range.substr(0, 60)) + "\"" + why);
}

}  // namespace

std::vector<std::string> ExpandRange(std::string_view range) {
  std::uint64_t first = 0, last = 0;
  if (const std::size_t slash = range.find('/'); slash != std::string_view::npos) {
    const std::optional<std::uint32_t> base = text::DottedIpv4(range.substr(0, slash));
    const std::optional<unsigned> bits = Number(range.substr(slash + 1), 32);
    if (!base || !bits) Refuse(range, "");
    const std::uint64_t size = std::uint64_t{1} << (32 - *bits);
    first = *base & ~(size - 1);
    last = first + size - 1;
    if (size > 2) ++first, --last;  // the network and broadcast addresses are no hosts
  } else if (const std::size_t dash = range.find('-'); dash != std::string_view::npos) {
    const std::string_view from = range.substr(0, dash);
    const std::optional<std::uint32_t> start = text::DottedIpv4(from);
    const std::optional<unsigned> end = Number(range.substr(dash + 1), 255);
    if (!start || !end || *end < (*start & 255)) Refuse(range, "");
    first = *start;
    last = (*start & ~std::uint32_t{255}) | *end;
  } else {
    const std::optional<std::uint32_t> one = text::DottedIpv4(range);
    if (!one) Refuse(range, "");
    first = last = *one;
  }
  if (last - first + 1 > kMaxRangeAddresses) {
    Refuse(range, ": são " + std::to_string(last - first + 1) + " endereços, e o máximo é " +
                      std::to_string(kMaxRangeAddresses));
  }
  std::vector<std::string> out;
  for (std::uint64_t a = first; a <= last; ++a)
    out.push_back(Dotted(static_cast<std::uint32_t>(a)));
  return out;
}

}  // namespace gerador::cli
