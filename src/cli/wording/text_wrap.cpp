/*
 * Lays out words greedily, counting columns in characters while copying bytes, and joins lists for
 * messages. Runs of blanks between words collapse to one.
 */
#include "cli/wording/text_wrap.h"

namespace gerador::cli {
namespace {

// UTF-8 characters in `s`: every byte that does not continue a character.
std::size_t Characters(std::string_view s) {
  std::size_t n = 0;
  for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

std::string Wrap(std::string_view lead, std::string_view text, std::size_t indent,
                 std::size_t width) {
  std::string out(lead);
  std::size_t column = Characters(lead);
  // With indent 6, a lead of 2 characters gets 4 blanks; one of 8 gets a single blank, and its
  // text starts at column 9.
  const std::size_t pad = column < indent ? indent - column : (lead.empty() ? 0 : 1);
  out.append(pad, ' ');
  column += pad;
  bool lineHasWord = false;
  while (!text.empty()) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::string_view word = text.substr(0, text.find(' '));
    text.remove_prefix(word.size());
    const std::size_t length = Characters(word);
    // At column 70 and width 79, a word of 8 fits exactly and one of 9 wraps. A line's first word
    // is never moved, which keeps overlong words from looping.
    if (lineHasWord && column + 1 + length > width) {
      out += '\n';
      out.append(indent, ' ');
      column = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++column;
    }
    out += word;
    column += length;
    lineHasWord = true;
  }
  out += '\n';
  return out;
}

std::string JoinAlternatives(const std::vector<std::string>& items, std::string_view last) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    // With two items the second is already the last: "a ou b", no comma.
    if (i > 0) out += i + 1 == items.size() ? " " + std::string(last) + " " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace gerador::cli
