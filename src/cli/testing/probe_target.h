#pragma once

// What rtspurl --testar connects to and asks for, from the fields of one address.

#include <optional>
#include <string>
#include <variant>

#include "rtsp/probe.h"
#include "url/url_fields.h"

namespace gerador::cli {

// `composed`: the fields the address was made from (encoded with --codificar); `typed`: the same
// fields as given. The request URI is the address without what goes before the host; the host
// and port are the typed ones; the login is the typed user and password, and only for a layout
// that puts them before the host. An address that cannot be asked for at all (a port that is not
// a number, a blank in the address) gives its outcome instead.
std::variant<rtsp::Target, rtsp::Outcome> TargetFor(const TURLFields& composed,
                                                    const TURLFields& typed);

}  // namespace gerador::cli
