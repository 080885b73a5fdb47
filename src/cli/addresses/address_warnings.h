#pragma once

// The warnings rtspurl gives for an address written verbatim: a field whose characters make a
// common player (FFmpeg, GStreamer, live555 and VLC, Go's net/url) or the device read another
// host, user, password, path or query than the one typed. Never otherwise, and never with the
// field's text.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "url/compose_url.h"
#include "url/url_fields.h"

namespace gerador::cli {

// One line per problem, "<field> <what is in it>: <what goes wrong>; <what helps>", for the
// fields the entry's layout carries. FabricanteIndex must be a position of the list.
std::vector<std::string> AddressWarnings(const TURLFields& fields);
// The same for the texts of a manufacturer position, wherever they lie.
std::vector<std::string> AddressWarnings(std::int32_t fabricanteIndex, const FieldTexts& texts);

// The classes of characters of each text (text/char_classes.h), found once for all the checks of
// a request at a manufacturer position: for the texts whose classes its warnings read, and for the
// host and the channel, which the maker checks whatever the layout. The others (a port, checked
// as a number; a login the layout leaves out) are given none.
using FieldClasses = std::array<std::uint32_t, std::tuple_size_v<FieldTexts>>;
FieldClasses ClassesOf(std::int32_t fabricanteIndex, const FieldTexts& texts);
// The same with the texts' classes at hand.
std::vector<std::string> AddressWarnings(std::int32_t fabricanteIndex, const FieldTexts& texts,
                                         const FieldClasses& classes);

// FFmpeg cuts a request address at about this many characters.
inline constexpr std::size_t kFfmpegAddressLimit = 1024;

// The warning for a whole address too long for FFmpeg-based players; empty when it is not.
std::string LengthWarning(std::string_view address);

}  // namespace gerador::cli
