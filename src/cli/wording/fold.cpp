#include "cli/wording/fold.h"

namespace gerador::cli {

std::string Fold(std::string_view text) {
  // U+00C0..U+00FF, in order, without their accents ('*' for the two that are not letters).
  static constexpr std::string_view kBase =
      "aaaaaaaceeeeiiiidnooooo*ouuuuyts"   // U+00C0..U+00DF
      "aaaaaaaceeeeiiiidnooooo*ouuuuyty";  // U+00E0..U+00FF
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if ((c == 0xC3) && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0xBF) {
        out += kBase[next - 0x80 + 0x00];  // U+00C0 + (next - 0x80)
        ++i;
        continue;
      }
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace gerador::cli
