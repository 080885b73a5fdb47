#pragma once

// What --codificar changes.

#include <string>
#include <string_view>

#include "url/url_fields.h"

namespace gerador::cli {

// UTF-8 bytes percent-encoded, all but A-Z a-z 0-9 - . _ ~ ("a@b" -> "a%40b").
std::string PercentEncode(std::string_view text);

// For a field in the path or the query: only what would change what the device reads is encoded
// (& = # ? / %, blanks and control characters); '@', ':' and letters outside ASCII stay as typed,
// being plain characters there.
std::string PathEncode(std::string_view text);

// A host holding ':' that is not already in brackets, put in brackets (IPv6), its zone's '%' as
// "%25".
std::string BracketHost(std::string_view host);

// --codificar: user and password before the host percent-encoded (every player decodes them
// before it answers the device), the fields in the path encoded for the path (no player decodes
// those: the device must), an IPv6 host bracketed. FabricanteIndex must be a position of the
// list.
void EncodeFields(TURLFields& fields);

// The user and password before the host percent-encoded, as Go's net/url (go2rtc, MediaMTX)
// reads them: the rest as given.
void EncodeLogin(TURLFields& fields);

}  // namespace gerador::cli
