#include "cli/sheets/cell_formats.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "text/ascii_text.h"

namespace gerador::cli {
namespace {

struct BuiltInFormat {
  int from, to;
  CellKind kind;
};
constexpr BuiltInFormat kBuiltInFormats[] = {
    {14, 17, CellKind::kDate},
    {18, 21, CellKind::kTime},
    {22, 22, CellKind::kDateTime},
    {45, 47, CellKind::kTime},
};
// Ids up to this one are built in; a workbook's own start above it (LibreOffice writes its
// dates as its own, from 164).
constexpr int kLastBuiltInId = 163;

bool Lower(char c, char letter) {
  return text::LowerAscii(c) == letter;
}

// Whether `word` (lower case) is at `at` in the code, case ignored.
bool Word(std::string_view code, std::size_t at, std::string_view word) {
  if (code.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    if (text::LowerAscii(code[at + k]) != word[k]) return false;
  }
  return true;
}

// Days from 1970-01-01 to a civil date and back (Howard Hinnant's algorithms, public domain).
void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

constexpr long long kDays1899_12_30 = -25569;  // from 1970-01-01
constexpr long long kDays1904_01_01 = -24107;
constexpr double kLastSerial1900 = 2958465;  // 9999-12-31

}  // namespace

CellKind FormatKind(int id, std::string_view code) {
  for (const BuiltInFormat& f : kBuiltInFormats) {
    if (id >= f.from && id <= f.to) return f.kind;
  }
  if (id <= kLastBuiltInId && code.empty()) return CellKind::kNumber;
  bool date = false, time = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == ';') break;  // the first section: positive numbers, and dates
    if (c == '"') {
      const std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;  // the next character is shown as it is, spaced or repeated
    } else if (c == '[') {
      const std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // Elapsed hours, minutes or seconds: [h], [mm], [ss]. Colours, locales ([$-416]) and
      // conditions are not.
      if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
        time = true;
      }
      i = close;
    } else if (Word(code, i, "general")) {
      i += 6;
    } else if (Word(code, i, "am/pm") || Word(code, i, "a/p")) {
      time = true;
      i += code[i + 1] == '/' ? 2 : 4;
    } else if (Lower(c, 'e') && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
      ++i;  // a scientific number's exponent: 0.00E+00
    } else if (Lower(c, 'y') || Lower(c, 'd') || Lower(c, 'e')) {
      date = true;
    } else if (Lower(c, 'h') || Lower(c, 's')) {
      time = true;
    } else if (Lower(c, 'm')) {
      // Minutes after an h or before an s ("mm:ss"); months elsewhere.
      std::size_t next = i;
      while (next < code.size() && Lower(code[next], 'm')) ++next;
      while (next < code.size() && (code[next] == ':' || code[next] == '.')) ++next;
      const bool beforeSeconds = next < code.size() && Lower(code[next], 's');
      if (!time && !beforeSeconds) date = true;
      i = next - 1;
    }
  }
  if (date && time) return CellKind::kDateTime;
  if (date) return CellKind::kDate;
  if (time) return CellKind::kTime;
  return CellKind::kNumber;
}

std::optional<std::string> SerialText(double serial, CellKind kind, bool date1904) {
  if (!(serial >= 0 && serial <= kLastSerial1900)) return std::nullopt;
  long long day = static_cast<long long>(std::floor(serial));
  long long seconds = std::llround((serial - static_cast<double>(day)) * 86400.0);
  if (seconds == 86400) {
    ++day;
    seconds = 0;
  }
  char text[32];
  std::string out;
  if (kind != CellKind::kTime) {
    long long y;
    unsigned m, d;
    if (!date1904 && day == 60) {
      y = 1900, m = 2, d = 29;  // the day Excel's 1900 system counts and no calendar has
    } else {
      // Before that day, the 1900 system counts one day more than the calendar.
      const long long days =
          date1904 ? kDays1904_01_01 + day : kDays1899_12_30 + day + (day < 60 ? 1 : 0);
      CivilFromDays(days, y, m, d);
    }
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", y, m, d);
    out = text;
  }
  if (kind == CellKind::kTime || kind == CellKind::kDateTime) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    out += (out.empty() ? "" : " ") + std::string(text);
  }
  return out;
}

std::string NumberText(std::string_view stored) {
  // Most cells of a device list: digits alone, shown as stored.
  if (!stored.empty() && stored.size() < 16 && stored.front() != '0' && text::AllDigits(stored)) {
    return std::string(stored);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(stored.data(), stored.data() + stored.size(), value);
  if (error != std::errc() || end != stored.data() + stored.size()) return std::string(stored);
  if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {  // 2^53
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", value);
    return text == std::string("-0") ? "0" : text;
  }
  return std::string(stored);
}

}  // namespace gerador::cli
