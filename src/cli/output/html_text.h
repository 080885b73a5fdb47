#pragma once

// The one way text goes into HTML: the site sheet's every name, address and detail.

#include <string>
#include <string_view>

namespace gerador::cli {

// As character data or a quoted attribute value: & < > " ' as references, a byte that is not
// UTF-8 and a control character other than a tab or a line break as U+FFFD.
std::string HtmlEscaped(std::string_view text);

}  // namespace gerador::cli
