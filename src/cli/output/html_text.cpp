/*
 * Escapes text for HTML in one pass over the input, so the & of a reference just written is not
 * escaped again.
 */
#include "cli/output/html_text.h"

#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = text::Utf8Length(text, i);
    // A bad byte costs one replacement and one step, so decoding resumes at the very next byte and
    // valid text after it survives.
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    const char c = text[i];
    if (n > 1) {
      out.append(text, i, n);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&#39;";
    } else if (text::IsControl(c) && c != '\t' && c != '\n' && c != '\r') {
      out += "\xEF\xBF\xBD";
    } else {
      out += c;
    }
    i += n;
  }
  return out;
}

}  // namespace gerador::cli
