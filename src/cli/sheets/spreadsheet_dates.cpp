#include "cli/sheets/spreadsheet_dates.h"

#include <algorithm>
#include <vector>

#include "cli/wording/fold.h"
#include "text/ascii_text.h"

namespace gerador::cli {
namespace {

// The abbreviations spreadsheets write, Portuguese and English, by month.
constexpr std::string_view kMonths[12][2] = {
    {"jan", "jan"}, {"fev", "feb"}, {"mar", "mar"}, {"abr", "apr"}, {"mai", "may"}, {"jun", "jun"},
    {"jul", "jul"}, {"ago", "aug"}, {"set", "sep"}, {"out", "oct"}, {"nov", "nov"}, {"dez", "dec"},
};

std::optional<unsigned> Month(std::string_view part) {
  const std::string folded = Fold(part);
  for (unsigned m = 0; m < 12; ++m) {
    for (std::string_view name : kMonths[m]) {
      if (folded == name) return m + 1;
    }
  }
  return std::nullopt;
}

std::optional<unsigned> Number(std::string_view part, std::size_t maxDigits) {
  if (!text::AllDigits(part) || part.size() > maxDigits) return std::nullopt;
  unsigned n = 0;
  for (char c : part) n = n * 10 + static_cast<unsigned>(c - '0');
  return n;
}

// H:MM or HH:MM, with or without :SS.
bool IsTimeOfDay(std::string_view t) {
  const std::size_t colon = t.find(':');
  if (colon != 1 && colon != 2) return false;
  const std::string_view rest = t.substr(colon);  // ":MM" or ":MM:SS"
  return text::AllDigits(t.substr(0, colon)) && (rest.size() == 3 || rest.size() == 6) &&
         text::AllDigits(rest.substr(1, 2)) &&
         (rest.size() == 3 || (rest[3] == ':' && text::AllDigits(rest.substr(4))));
}

std::string Range(unsigned a, unsigned b) {
  return std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
}

}  // namespace

std::optional<std::string> RangeBehindDateOf(std::string_view cell) {
  cell = text::Trim(cell);
  // A date cell saved with its time ("2026-01-16 00:00:00", "2026-01-16 0:00:00" as LibreOffice
  // writes it, "16/01/2026 00:00"): the time goes.
  if (const std::size_t blank = cell.find(' '); blank != std::string_view::npos) {
    if (!IsTimeOfDay(text::Trim(cell.substr(blank)))) return std::nullopt;
    cell = cell.substr(0, blank);
  }
  // '.' as spreadsheets in German, Russian or Finnish write dates ("16.01.26").
  const char separator = cell.find('/') != std::string_view::npos   ? '/'
                         : cell.find('-') != std::string_view::npos ? '-'
                                                                    : '.';
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = cell.find(separator, start);
    parts.push_back(cell.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (parts.size() == 2) {  // a month's name and a day or a year: "16/jan", "jan/16", "4-Jan"
    const std::optional<unsigned> first = Month(parts[0]), second = Month(parts[1]);
    if (first.has_value() == second.has_value()) return std::nullopt;
    std::optional<unsigned> n = Number(first ? parts[1] : parts[0], 4);
    if (n && *n > 99) n = *n % 100;  // "jan/2016": the year's two digits were typed
    if (!n || *n == 0) return std::nullopt;
    return Range(first ? *first : *second, *n);
  }
  if (parts.size() == 3) {
    // A day, a month's name and a year: "16/jan/2026", "16-Jan-26".
    for (std::size_t m = 0; m < 2; ++m) {
      const std::optional<unsigned> month = Month(parts[m]);
      if (!month) continue;
      const std::optional<unsigned> day = Number(parts[1 - m], 2), year = Number(parts[2], 4);
      if (!day || !year || *day == 0 || *day > 31) return std::nullopt;
      return Range(*month, *day);
    }
    // All numbers: "01/04/2024" (day, month, year), "2024-01-16", "16.01.26". A dotted one has a
    // year of two or four digits: "1.2.3" is none.
    if (separator == '.' && parts[0].size() != 4 && parts[2].size() != 2 && parts[2].size() != 4) {
      return std::nullopt;
    }
    const bool yearFirst = parts[0].size() == 4;
    const auto a = Number(parts[yearFirst ? 1 : 0], 2), b = Number(parts[yearFirst ? 2 : 1], 2);
    const auto year = Number(parts[yearFirst ? 0 : 2], 4);
    if (!a || !b || !year || *a == 0 || *b == 0 || (*a > 12 && *b > 12)) return std::nullopt;
    if (std::min(*a, *b) > 12 || std::max(*a, *b) > 31) return std::nullopt;
    return Range(*a, *b);
  }
  return std::nullopt;
}

}  // namespace gerador::cli
