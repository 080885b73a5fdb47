/*
 * Percent-encodes URL fields byte by byte, the bytes left alone depending on where the layout puts
 * the field. Both field encoders ask SiteOf for that place and rewrite the fields they are given.
 * A '%' already in a field is encoded again, so a second pass would turn %40 into %2540.
 */
#include "cli/addresses/url_encoding.h"

#include "cli/addresses/field_site.h"
#include "text/ascii_text.h"
#include "url/compose_url.h"

namespace gerador::cli {
namespace {

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// What changes what the device reads in a path or a query.
bool PlainInPath(unsigned char c) {
  return !text::IsControl(static_cast<char>(c)) &&
         std::string_view("&=#?/% ").find(static_cast<char>(c)) == std::string_view::npos;
}

// Every byte that `keep` refuses as %XX.
std::string Encode(std::string_view text, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // Unsigned, so that the shift and the mask index kHex from 0 to 15 for bytes above 0x7F too:
    // 0xC3 gives %C3.
    const auto c = static_cast<unsigned char>(ch);
    if (keep(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace

std::string PercentEncode(std::string_view text) {
  return Encode(text, Unreserved);
}

std::string PathEncode(std::string_view text) {
  return Encode(text, PlainInPath);
}

std::string BracketHost(std::string_view host) {
  if (host.find(':') == std::string_view::npos || text::IsBracketed(host)) return std::string(host);
  // A zone ("fe80::1%eth0") is written as RFC 6874 has it in an address: its '%' as "%25",
  // which FFmpeg, GStreamer and Go decode back.
  const std::size_t zone = host.find('%');
  // A zone already written with "%25" is kept as it is; otherwise "fe80::1%eth0" becomes
  // "[fe80::1%25eth0]".
  if (zone != std::string_view::npos && host.substr(zone, 3) != "%25") {
    return "[" + std::string(host.substr(0, zone)) + "%25" + std::string(host.substr(zone + 1)) +
           "]";
  }
  return "[" + std::string(host) + "]";
}

void EncodeFields(TURLFields& fields) {
  const URLLayout& layout = *LayoutFor(fields.FabricanteIndex);
  for (std::string TURLFields::*field :
       {&TURLFields::Usuario, &TURLFields::Senha, &TURLFields::Canal}) {
    // The place comes from the layout, not from the field's name: a password in the path keeps its
    // '@', while one before the host has it as %40.
    switch (SiteOf(layout, field)) {
      case Site::kUser:
      case Site::kPassword:
        fields.*field = PercentEncode(fields.*field);
        break;
      case Site::kPath:
      case Site::kParameter:
        fields.*field = PathEncode(fields.*field);
        break;
      default:
        break;
    }
  }
  fields.IP = BracketHost(fields.IP);
}

void EncodeLogin(TURLFields& fields) {
  const URLLayout& layout = *LayoutFor(fields.FabricanteIndex);
  for (std::string TURLFields::*field : {&TURLFields::Usuario, &TURLFields::Senha}) {
    const unsigned site = static_cast<unsigned>(SiteOf(layout, field));
    // A login field that the layout puts in the path, or leaves out, shares no bit with kUserinfo
    // and stays as typed.
    if ((site & kUserinfo) != 0) fields.*field = PercentEncode(fields.*field);
  }
}

}  // namespace gerador::cli
