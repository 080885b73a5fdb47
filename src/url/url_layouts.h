#pragma once

// The address layouts and the manufacturer list, as data. An address is the plain concatenation
// of its layout's pieces; a layout never branches on the fields.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "url/url_fields.h"

namespace gerador {

enum class PieceKind : unsigned char { kLiteral, kField, kStreamToken };

struct URLPiece {
  PieceKind kind;
  std::string_view literal;        // kLiteral only
  std::string TURLFields::*field;  // kField only
};

constexpr URLPiece Literal(std::string_view text) {
  return {PieceKind::kLiteral, text, nullptr};
}
constexpr URLPiece Field(std::string TURLFields::*field) {
  return {PieceKind::kField, {}, field};
}
constexpr URLPiece StreamToken() {
  return {PieceKind::kStreamToken, {}, nullptr};
}

struct URLLayout {
  char name;
  std::string_view primaryToken;    // StreamIndex == 0
  std::string_view secondaryToken;  // any other StreamIndex, -1 included
  std::span<const URLPiece> pieces;
};

namespace layout_pieces {
// clang-format off
inline constexpr URLPiece kA[] = {
    Literal("rtsp://"), Field(&TURLFields::IP), Literal(":"), Field(&TURLFields::Porta),
    Literal("/user="), Field(&TURLFields::Usuario), Literal("&password="), Field(&TURLFields::Senha),
    Literal("&channel="), Field(&TURLFields::Canal), Literal("&stream="), StreamToken(),
    Literal(".sdp")};
inline constexpr URLPiece kB[] = {
    Literal("rtsp://"), Field(&TURLFields::Usuario), Literal(":"), Field(&TURLFields::Senha),
    Literal("@"), Field(&TURLFields::IP), Literal(":"), Field(&TURLFields::Porta),
    Literal("/cam/realmonitor?channel="), Field(&TURLFields::Canal), Literal("&subtype="),
    StreamToken()};
inline constexpr URLPiece kC[] = {
    Literal("rtsp://"), Field(&TURLFields::Usuario), Literal(":"), Field(&TURLFields::Senha),
    Literal("@"), Field(&TURLFields::IP), Literal(":"), Field(&TURLFields::Porta),
    Literal("/h264/ch"), Field(&TURLFields::Canal), Literal("/"), StreamToken(),
    Literal("/av_stream")};
inline constexpr URLPiece kD[] = {
    Literal("rtsp://"), Field(&TURLFields::Usuario), Literal(":"), Field(&TURLFields::Senha),
    Literal("@"), Field(&TURLFields::IP), Literal(":"), Field(&TURLFields::Porta),
    Literal("/?chID="), Field(&TURLFields::Canal), Literal("&streamType="), StreamToken()};
inline constexpr URLPiece kE[] = {
    Literal("rtsp://"), Field(&TURLFields::IP), Literal(":"), Field(&TURLFields::Porta),
    StreamToken()};
// clang-format on
}  // namespace layout_pieces

inline constexpr URLLayout kLayoutA{'A', "0", "1", layout_pieces::kA};
inline constexpr URLLayout kLayoutB{'B', "0", "1", layout_pieces::kB};
inline constexpr URLLayout kLayoutC{'C', "main", "sub", layout_pieces::kC};
inline constexpr URLLayout kLayoutD{'D', "main", "sub", layout_pieces::kD};
inline constexpr URLLayout kLayoutE{'E', "/profile1", "/profile2", layout_pieces::kE};

struct ManufacturerEntry {
  std::string_view text;  // as the window lists it (UTF-8)
  const URLLayout* layout;
};

// The manufacturer list in the order the window shows it; FabricanteIndex is a position here.
inline constexpr auto kManufacturers = std::to_array<ManufacturerEntry>({
    {"Giga Security", &kLayoutA},
    {"Intelbras", &kLayoutB},
    {"Hikvision", &kLayoutC},
    {"Genérico 1", &kLayoutA},
    {"Motorola DVR / NVR", &kLayoutD},
    {"Motorola CAM. IP", &kLayoutE},
});

}  // namespace gerador
