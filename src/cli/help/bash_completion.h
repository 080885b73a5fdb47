#pragma once

// The bash completion, drawn from the help model: the options after a '-', and after an option
// what its value may be (the words it takes, a file, a folder, a variable's name).

#include <string>

#include "cli/help/help_model.h"

namespace gerador::cli {

// A script for bash-completion's completions folder: it defines _<program> and registers it
// for the program. A value word a shell would read otherwise (';', a quote, a blank) is left out
// of the offers: completing it would end the command or change it.
std::string BashCompletion(const HelpModel& model);

}  // namespace gerador::cli
