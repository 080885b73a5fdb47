#include "cli/addresses/channel_list.h"

#include <charconv>

#include "text/ascii_text.h"

namespace gerador::cli {

bool IsChannelList(std::string_view v) {
  if (!(text::ClassesOf(v) & kChannelListMarks)) return false;
  if (v.find(',') != std::string_view::npos) return true;
  const std::string_view t = text::Trim(v);
  // "1-16" and "1-a" are meant as ranges; "ch-1" and a plain number are one channel, as typed.
  return t.find('-') != std::string_view::npos && (text::IsDigit(t.front()) || t.front() == '-');
}

std::optional<std::string> RangesWrittenInWords(std::string_view value) {
  // Between two numbers: "..", or the word "a", "até" or "ate" with blanks around it.
  static constexpr std::string_view kBetween[] = {"..", " a ", " até ", " ate "};
  if (!(text::ClassesOf(value) & kRangeInWordsMarks)) return std::nullopt;
  std::string out;
  bool rewritten = false;
  for (std::size_t start = 0; start <= value.size();) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    std::string item(value.substr(start, end - start));
    const std::string_view t = text::Trim(item);
    if (!t.empty() && text::IsDigit(t.front()) && text::IsDigit(t.back())) {
      for (std::string_view between : kBetween) {
        const std::size_t at = item.find(between);
        if (at == std::string::npos) continue;
        item.replace(at, between.size(), "-");
        rewritten = true;
        break;
      }
    }
    if (start > 0) out += ',';
    out += item;
    start = end + 1;
  }
  if (!rewritten) return std::nullopt;
  return out;
}

namespace {

unsigned long long Number(std::string_view digits, std::string_view whole) {
  unsigned long long n = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size()) {
    const std::string why = digits.empty() ? "falta um número"
                            : ec == std::errc::result_out_of_range
                                ? "\"" + std::string(digits.substr(0, 40)) + "\" é grande demais"
                                : "\"" + std::string(digits.substr(0, 40)) + "\" não é um número";
    throw ChannelListError("lista de canais inválida: \"" + std::string(whole.substr(0, 80)) +
                           "\" (" + why + ")");
  }
  return n;
}

ChannelListError TooMany(std::string_view whole) {
  return ChannelListError("lista de canais com mais de " + std::to_string(kMaxChannels) +
                          " canais: \"" + std::string(whole.substr(0, 40)) +
                          (whole.size() > 40 ? "...\"" : "\""));
}

std::string Padded(unsigned long long n, std::size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

}  // namespace

std::vector<std::string> ExpandChannels(std::string_view value) {
  if (!IsChannelList(value)) return {std::string(value)};
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find(',', start);
    if (end == std::string_view::npos) end = value.size();
    const std::string_view item = text::Trim(value.substr(start, end - start));
    const std::size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      Number(item, value);
      if (out.size() == kMaxChannels) throw TooMany(value);
      out.emplace_back(item);
    } else {
      const std::string_view fromText = text::Trim(item.substr(0, dash));
      const unsigned long long from = Number(fromText, value);
      const unsigned long long to = Number(text::Trim(item.substr(dash + 1)), value);
      if (from > to) {
        throw ChannelListError("intervalo de canais decrescente: \"" + std::string(item) + "\"");
      }
      if (to - from >= kMaxChannels - out.size()) throw TooMany(value);
      const std::size_t width = fromText.size() > 1 && fromText[0] == '0' ? fromText.size() : 0;
      for (unsigned long long n = from;; ++n) {
        out.push_back(Padded(n, width));
        if (n == to) break;
      }
    }
    start = end + 1;
  }
  return out;
}

}  // namespace gerador::cli
