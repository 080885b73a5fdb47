#pragma once

// UTF-8 inside, UTF-16 only at the Windows boundary: the one place where the two meet, for the
// window and for rtspurl.exe. Windows only.

#include <optional>
#include <string>
#include <string_view>

namespace gerador::text {

// Invalid bytes become U+FFFD rather than failing the whole conversion.
std::wstring Widen(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view utf16);
// nullopt when the text is not valid UTF-16 (an unpaired surrogate): for texts that must not be
// guessed at, such as a password.
std::optional<std::string> NarrowExact(std::wstring_view utf16);

}  // namespace gerador::text
