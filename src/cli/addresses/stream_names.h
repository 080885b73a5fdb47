#pragma once

// The stream names rtspurl takes (--stream and the CSV column) and writes back in records.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gerador::cli {

struct StreamChoice {
  std::string_view name;                  // unaccented, as records write it
  std::span<const std::int32_t> streams;  // the window's stream positions it stands for
  // The other words for it: the window's, the makers' ("main", "sub") and ONVIF's.
  std::span<const std::string_view> alsoCalled;
};

inline constexpr std::int32_t kPrimaryOnly[] = {0};
inline constexpr std::int32_t kSecondaryOnly[] = {1};
inline constexpr std::int32_t kBothStreams[] = {0, 1};

inline constexpr std::string_view kBothStreamsName = "ambos";

inline constexpr std::string_view kPrimaryWords[] = {"principal", "main"};
inline constexpr std::string_view kSecondaryWords[] = {"extra", "sub"};

// The one-stream choices first, at their stream's position.
inline constexpr StreamChoice kStreamChoices[] = {
    {"primario", kPrimaryOnly, kPrimaryWords},
    {"secundario", kSecondaryOnly, kSecondaryWords},
    {kBothStreamsName, kBothStreams, {}},
};

// The streams a name (or another word for it) asks for, accents and case ignored; nullopt for an
// unknown name.
std::optional<std::span<const std::int32_t>> FindStreams(std::string_view name);

// "primario" or "secundario": the name records give a stream position.
std::string_view StreamName(std::int32_t position);

// "primario, secundario ou ambos", for messages.
std::string StreamChoiceNames();

}  // namespace gerador::cli
