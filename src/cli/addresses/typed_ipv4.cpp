/*
 * Builds the message for a mistyped IPv4 by testing for one slip after another. A stray mark at
 * the end comes first; then the text is split at its dots and each part is read twice, as a
 * resolver would and as the user meant. Text with anything but digits and dots left in it gets no
 * message.
 */
#include "cli/addresses/typed_ipv4.h"

#include <vector>

#include "text/ipv4.h"

namespace gerador::cli {
namespace {

// The parts between the dots, when the text holds digits and dots alone.
std::optional<std::vector<std::string_view>> DottedParts(std::string_view ip) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The end of the text counts as one more dot, so the last part is kept, and "1..2" yields an
  // empty middle part.
  for (std::size_t i = 0; i <= ip.size(); ++i) {
    if (i == ip.size() || ip[i] == '.') {
      parts.push_back(ip.substr(start, i - start));
      start = i + 1;
    } else if (ip[i] < '0' || ip[i] > '9') {
      return std::nullopt;
    }
  }
  return parts;
}

// A part as inet_aton reads it: octal after a leading zero.
std::optional<unsigned long> AsResolverReads(std::string_view part) {
  const bool octal = part.size() > 1 && part[0] == '0';
  unsigned long value = 0;
  for (char c : part) {
    if (octal && c > '7') return std::nullopt;
    value = value * (octal ? 8 : 10) + static_cast<unsigned long>(c - '0');
    if (value > 0xFFFFFFFF) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::string> Ipv4Slip(std::string_view ip) {
  if (ip.empty() || text::DottedIpv4(ip)) return std::nullopt;
  const std::string typed(ip);
  // Tested before the split, which would refuse a ',' or ';' and count an empty fifth part after a
  // final '.'.
  if (const char end = ip.back(); end == ',' || end == '.' || end == ';') {
    const std::string_view rest = ip.substr(0, ip.size() - 1);
    if (text::DottedIpv4(rest)) {
      return "\"" + typed + "\" termina com '" + std::string(1, end) + "': use " +
             std::string(rest);
    }
  }
  const std::optional<std::vector<std::string_view>> parts = DottedParts(ip);
  if (!parts || parts->size() < 2) return std::nullopt;  // a name, an IPv6, a plain number
  std::string meant, read;
  bool leadingZero = false, readable = parts->size() == 4;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    std::string_view part = (*parts)[i];
    if (part.size() > 1 && part[0] == '0') leadingZero = true;
    const std::optional<unsigned long> value = AsResolverReads(part);
    readable = readable && value && *value <= 255;
    if (value) read += (i > 0 ? "." : "") + std::to_string(*value);
    while (part.size() > 1 && part[0] == '0') part.remove_prefix(1);
    meant += (i > 0 ? "." : "") + std::string(part);
  }
  if (leadingZero && text::DottedIpv4(meant)) {
    return "\"" + typed + "\" tem número com zero à esquerda, que o sistema lê em octal" +
           (readable ? " (pediria a " + read + ")" : "") + ": use " + meant;
  }
  return "\"" + typed +
         "\" não é um IPv4: são quatro números de 0 a 255 separados por ponto, como 192.168.1.64";
}

}  // namespace gerador::cli
