#include "cli/batch/workbook_rows.h"

#include <algorithm>

#include "cli/system/usage_error.h"
#include "cli/wording/fold.h"
#include "cli/wording/text_wrap.h"
#include "text/utf8.h"

namespace gerador::cli {
std::string RestOf(std::istream& in, std::string_view start, std::uint64_t most) {
  std::string bytes(start);
  char piece[1 << 16];
  while (bytes.size() <= most) {
    const auto want = static_cast<std::streamsize>(
        std::min<std::uint64_t>(sizeof piece, most + 1 - bytes.size()));
    in.read(piece, want);
    if (in.gcount() == 0) break;
    bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  return bytes;
}

std::size_t ChooseSheet(const Workbook& book, const std::optional<std::string>& wanted) {
  const std::vector<std::string>& names = book.sheetNames();
  if (!wanted) return 0;
  for (const bool exact : {true, false}) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (exact ? names[i] == *wanted : Fold(names[i]) == Fold(*wanted)) return i;
    }
  }
  std::vector<std::string> quoted;
  for (const std::string& name : names) quoted.push_back("\"" + text::Displayable(name) + "\"");
  throw UsageError("a planilha não tem a aba \"" + *wanted + "\"; as abas são " +
                   JoinAlternatives(quoted, "e"));
}

std::string SheetCellName(std::string_view sheet, std::size_t column, long row) {
  const std::string shown = text::Displayable(sheet);  // the workbook's name, fit for a terminal
  const bool plain = !shown.empty() && std::all_of(shown.begin(), shown.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
  });
  std::string name = plain ? shown : "'";
  if (!plain) {
    for (const char c : shown) name += c == '\'' ? std::string("''") : std::string(1, c);
    name += "'";
  }
  return name + "!" + CellName(column, row);
}

std::size_t SheetPlaces::FieldOf(const Place& place) const {
  if (place.field != kWholeRow || place.column == kWholeRow) return place.field;
  const auto it = std::find(columns_.begin(), columns_.end(), place.column);
  return it == columns_.end() ? kWholeRow : static_cast<std::size_t>(it - columns_.begin());
}

std::string SheetPlaces::Name(const Place& place) const {
  const std::size_t field = FieldOf(place);
  if (field != kWholeRow) return SheetCellName(sheet_, field, place.row);
  return "linha " + std::to_string(place.row) + " da aba \"" + text::Displayable(sheet_) + "\"";
}

std::string SheetPlaces::First(const Place& place) const {
  return (FieldOf(place) != kWholeRow ? "a primeira em " : "a primeira a ") + Name(place);
}

}  // namespace gerador::cli
