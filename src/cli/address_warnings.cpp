/*
 * Finds the characters in an address's fields that would make a player or the device read a
 * different address from the one intended. AddressWarnings looks up where the manufacturer's
 * layout puts each field, then runs the rules of kRules that apply to that site. The rules are a
 * constant table of small text tests with their messages, so a new check is usually one more row.
 * Nothing is changed or refused here: the caller gets the messages and decides what to do with
 * them.
 */
#include "cli/address_warnings.h"

#include <charconv>
#include <string_view>

#include "cli/field_site.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

// True if the text has at least one of the characters in `any`, which is a set and not a
// substring.
bool Has(std::string_view text, std::string_view any) {
  return text.find_first_of(any) != std::string_view::npos;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The bound i + 2 < size keeps both digits inside the text: "a%40" matches at i = 1, while "%4" is
// too short to match.
bool PercentEscape(std::string_view t) {  // %XX, which every player decodes
  for (std::size_t i = 0; i + 2 < t.size(); ++i) {
    if (t[i] == '%' && IsHex(t[i + 1]) && IsHex(t[i + 2])) return true;
  }
  return false;
}

// Not the opposite of PercentEscape: "%41%" satisfies both and gets both warnings, while text
// without '%' satisfies neither.
bool LonePercent(std::string_view t) {  // '%' without two hex digits
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && !(i + 2 < t.size() && IsHex(t[i + 1]) && IsHex(t[i + 2]))) return true;
  }
  return false;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, and so would
// pass for a control character.
bool Control(std::string_view t) {
  for (char c : t) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// What Go's net/url refuses in user and password (it accepts letters, digits and
// - . _ : ~ ! $ & ' ( ) * + , ; = % @); '/', '?', '#' and control characters have rules of their
// own.
bool GoRefusesInUserinfo(std::string_view t) {
  for (char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) continue;
    if (std::string_view("-._:~!$&'()*+,;=%@/?#").find(ch) != std::string_view::npos) continue;
    // Left to the Control rule, so that a line break is not also reported as a blank or a letter.
    if (c < 0x20 || c == 0x7F) continue;
    return true;  // a blank, a letter outside ASCII, " < > [ ] \ ^ ` { | }
  }
  return false;
}

// Looks only for a colon in a host not wrapped in brackets; the address itself is not parsed.
bool UnbracketedIpv6(std::string_view t) {
  return Has(t, ":") && !(t.size() >= 2 && t.front() == '[' && t.back() == ']');
}

// The whole text must be the number. from_chars takes no blanks or plus sign, stops at the 'x' of
// "554x" and reports overflow as an error; "0" and "65536" fail the range. Leading zeros pass.
// Empty text counts as not a port, so an empty port field is warned about.
bool NotAPort(std::string_view t) {
  unsigned value = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  return t.empty() || ec != std::errc() || ptr != t.data() + t.size() || value < 1 || value > 65535;
}

// Each row: the sites it applies to, the characters it looks for, and the warning after the
// field's name.
struct Rule {
  // A set of Site bits, so one row can serve several sites.
  unsigned sites;
  // A plain function pointer: the lambdas in the table must capture nothing.
  bool (*found)(std::string_view text);
  const char* warning;
};

constexpr unsigned kUser = static_cast<unsigned>(Site::kUser);
constexpr unsigned kHost = static_cast<unsigned>(Site::kHost);
constexpr unsigned kPort = static_cast<unsigned>(Site::kPort);
constexpr unsigned kPath = static_cast<unsigned>(Site::kPath);

// Macros rather than constants, because adjacent string literals join into one only when written
// as literals.
#define HELPS_ENCODING "; use --codificar"
#define PATH_ENCODING "; --codificar só ajuda se o aparelho decodificar o próprio caminho"

// Rows are tried in this order, and one field can match several. The ':' row covers the user
// alone: players split at the first ':', so a later one in the password does not move the split.
constexpr Rule kRules[] = {
    // User and password before the host.
    {kUserinfo, [](std::string_view t) { return Has(t, "@"); },
     "contém '@': o GStreamer lê outro host (separa no primeiro '@')" HELPS_ENCODING},
    {kUser, [](std::string_view t) { return Has(t, ":"); },
     "contém ':': todos os players leem outro usuário e outra senha (separam no primeiro "
     "':')" HELPS_ENCODING},
    {kUserinfo, [](std::string_view t) { return Has(t, "/"); },
     "contém '/': todos os players leem outro host (o endereço do aparelho acaba no primeiro "
     "'/')" HELPS_ENCODING},
    {kUserinfo, [](std::string_view t) { return Has(t, "?"); },
     "contém '?': FFmpeg, GStreamer, VLC e Go leem outro host (a consulta começa no "
     "'?')" HELPS_ENCODING},
    {kUserinfo, [](std::string_view t) { return Has(t, "#"); },
     "contém '#': FFmpeg, VLC e Go leem outro host (cortam o endereço no '#')" HELPS_ENCODING},
    {kUserinfo, PercentEscape,
     "contém %XX: todos os players o decodificam e mandam ao aparelho outro texto" HELPS_ENCODING},
    {kUserinfo, LonePercent,
     "contém '%' sem dois dígitos hexadecimais: Go e GStreamer recusam o endereço" HELPS_ENCODING},
    {kUserinfo, GoRefusesInUserinfo,
     "contém espaço, letra fora do ASCII ou \" < > [ ] \\ ^ ` { | }: ferramentas em Go "
     "(MediaMTX, go2rtc) recusam o endereço" HELPS_ENCODING},
    {kUserinfo, Control,
     "contém quebra de linha ou caractere de controle: o endereço se quebra" HELPS_ENCODING},
    // Fields in the path or the query, which the device reads itself.
    {kPath, [](std::string_view t) { return Has(t, "&="); },
     "contém '&' ou '=': o aparelho lê outros parâmetros" PATH_ENCODING},
    {kPath, [](std::string_view t) { return Has(t, "?"); },
     "contém '?': o aparelho lê outro caminho e outra consulta" PATH_ENCODING},
    {kPath, [](std::string_view t) { return Has(t, "/"); },
     "contém '/': o aparelho lê outro caminho" PATH_ENCODING},
    {kPath, [](std::string_view t) { return Has(t, "#"); },
     "contém '#': FFmpeg, VLC e Go cortam o endereço no '#'" PATH_ENCODING},
    {kPath, [](std::string_view t) { return Has(t, " "); },
     "contém espaço: o pedido RTSP (método, endereço, versão) se quebra" PATH_ENCODING},
    {kPath, Control,
     "contém quebra de linha ou caractere de controle: o pedido RTSP se quebra" PATH_ENCODING},
    // The host and the port.
    {kHost, [](std::string_view t) { return Has(t, " "); },
     "contém espaço: os players leem outro host"},
    {kHost, [](std::string_view t) { return Has(t, "/?#@"); },
     "contém '/', '?', '#' ou '@': os players leem outro host"},
    {kHost, UnbracketedIpv6,
     "é um IPv6 sem colchetes: os players leem outro host e outra porta" HELPS_ENCODING},
    {kHost, Control, "contém quebra de linha ou caractere de controle: o endereço se quebra"},
    {kPort, NotAPort, "não é um número de 1 a 65535: os players usam outra porta"},
};

#undef HELPS_ENCODING
#undef PATH_ENCODING

struct NamedField {
  const char* name;  // as the options and CSV columns call it
  std::string TURLFields::*field;
};

// The order here is the order of the warnings, field by field.
constexpr NamedField kFields[] = {{"ip", &TURLFields::IP},
                                  {"porta", &TURLFields::Porta},
                                  {"usuario", &TURLFields::Usuario},
                                  {"senha", &TURLFields::Senha},
                                  {"canal", &TURLFields::Canal}};

}  // namespace

// FabricanteIndex must be a known manufacturer's position, as the layout is used without a check.
// For a user "a:b@c" placed before the host, the result is two warnings, '@' first and then ':',
// each starting with "usuario".
std::vector<std::string> AddressWarnings(const TURLFields& fields) {
  std::vector<std::string> out;
  const URLLayout& layout = *LayoutFor(fields.FabricanteIndex);
  for (const NamedField& f : kFields) {
    // The site depends on the manufacturer: the same field can stand before the host in one layout
    // and in the path or query in another, where different rules apply.
    const auto site = static_cast<unsigned>(SiteOf(layout, f.field));
    for (const Rule& rule : kRules) {
      if ((rule.sites & site) && rule.found(fields.*f.field)) {
        out.push_back(std::string(f.name) + " " + rule.warning);
      }
    }
  }
  return out;
}

}  // namespace gerador::cli
