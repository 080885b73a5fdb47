#include "discovery/device_facts.h"

#include "text/ascii_text.h"
#include "text/ipv4.h"
#include "text/utf8.h"

namespace gerador::discovery {
namespace {

// A value as a problem shows it: fit for the terminal, cut short.
std::string Shown(std::string_view value) {
  return "\"" + text::Displayable(value.substr(0, 40)) + (value.size() > 40 ? "...\"" : "\"");
}

void Refuse(std::string_view what, std::string_view value, std::string_view why,
            DeviceFacts& facts) {
  facts.problems.push_back(std::string(what) + " " + Shown(value) + " " + std::string(why) +
                           ": deixado de fora");
}

}  // namespace

void SetText(std::string& into, std::string_view value, std::string_view what, DeviceFacts& facts) {
  value = text::Trim(value);
  if (value.empty()) return;
  if (value.size() > kMostFactBytes) {
    return Refuse(what, value, "passa de " + std::to_string(kMostFactBytes) + " bytes", facts);
  }
  if (!text::IsUtf8(value)) return Refuse(what, value, "não é UTF-8", facts);
  for (const char c : value) {
    if (text::IsControl(c)) return Refuse(what, value, "tem um caractere de controle", facts);
  }
  into = value;
}

void SetMac(std::string_view value, DeviceFacts& facts) {
  value = text::Trim(value);
  // Six pairs of hexadecimal digits joined by '-' (as SADP writes it) or ':'.
  std::string mac;
  bool ok = value.size() == 17;
  for (std::size_t i = 0; ok && i < value.size(); ++i) {
    const char c = value[i];
    if (i % 3 == 2) {
      ok = c == (value[2] == '-' ? '-' : ':');
      mac += ':';
    } else {
      ok = text::IsHexDigit(c);
      mac += text::LowerAscii(c);
    }
  }
  if (!ok) return Refuse("o MAC", value, "não é um MAC", facts);
  facts.mac = mac;
}

void SetIpv4(std::string_view value, DeviceFacts& facts) {
  value = text::Trim(value);
  if (!text::DottedIpv4(value)) return Refuse("o IPv4", value, "não é um IPv4", facts);
  facts.ipv4 = value;
}

void SetPort(std::optional<unsigned>& into, std::string_view value, std::string_view what,
             DeviceFacts& facts) {
  value = text::Trim(value);
  const std::optional<unsigned> port = text::PortNumber(value);
  if (!port) return Refuse(what, value, "não é uma porta de 1 a 65535", facts);
  into = port;
}

void AddCount(std::optional<unsigned>& into, std::string_view value, std::string_view what,
              DeviceFacts& facts) {
  value = text::Trim(value);
  unsigned count = 0;
  bool ok = !value.empty() && value.size() <= 5;
  for (const char c : value) {
    ok = ok && text::IsDigit(c);
    if (ok) count = count * 10 + static_cast<unsigned>(c - '0');
  }
  const unsigned before = into.value_or(0);
  if (!ok || count > kMostChannels - before) {
    return Refuse(what, value,
                  "não é uma contagem de 0 a " + std::to_string(kMostChannels - before), facts);
  }
  into = before + count;
}

void SetBoolean(std::optional<bool>& into, std::string_view value, std::string_view what,
                DeviceFacts& facts) {
  value = text::Trim(value);
  if (value == "true") {
    into = true;
  } else if (value == "false") {
    into = false;
  } else {
    Refuse(what, value, "não é true nem false", facts);
  }
}

}  // namespace gerador::discovery
