#pragma once

// What --codificar changes, and the warnings given without it.

#include <string>
#include <string_view>
#include <vector>

#include "url/url_fields.h"

namespace gerador::cli {

// UTF-8 bytes percent-encoded, all but A-Z a-z 0-9 - . _ ~ ("a@b" -> "a%40b").
std::string PercentEncode(std::string_view text);

// A host holding ':' that is not already in brackets, put in brackets (IPv6).
std::string BracketHost(std::string_view host);

// --codificar: user and password encoded, an IPv6 host bracketed.
void EncodeFields(TURLFields& fields);

// The fields that common players would misread in a verbatim address, with what is wrong, for
// warnings; never the field's text itself.
std::vector<std::string> AmbiguousFields(const TURLFields& fields);

}  // namespace gerador::cli
