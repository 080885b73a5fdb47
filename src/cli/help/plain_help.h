#pragma once

// --help and -h: the help model as terminal text, wrapped at the text width.

#include <string>

#include "cli/help/help_model.h"

namespace gerador::cli {

// Everything: the synopsis, each section's options, the examples and the exit codes.
std::string PlainHelp(const HelpModel& model);
// -h: the commonest ways, the first examples, and where the rest is.
std::string ShortHelp(const HelpModel& model);

}  // namespace gerador::cli
