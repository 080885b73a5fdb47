#pragma once

// The manual page, man(7) for section 1, drawn from the help model.

#include <string>
#include <string_view>

#include "cli/help/help_model.h"

namespace gerador::cli {

// The page for `man`: NOME, SINOPSE, DESCRIÇÃO, OPÇÕES, EXEMPLOS and CÓDIGOS DE SAÍDA. `date` as
// the page's foot shows it ("2027-01-03"). Text outside ASCII is written as groff's \[uXXXX], so
// the page reads the same whatever encoding man assumes.
std::string ManPage(const HelpModel& model, std::string_view version, std::string_view date);

// Text as roff reads it literally: backslashes escaped, a line that would start a request
// guarded, every '-' a minus sign (shown and copied as '-', and no place to break a line: an
// option or a verdict's name stays whole), and every character outside ASCII as \[uXXXX].
// Throws std::invalid_argument for text that is not UTF-8.
std::string RoffText(std::string_view text);

}  // namespace gerador::cli
