#pragma once

#include <optional>
#include <string>

namespace gerador::cli {

// Prompts "Senha: " on the terminal and reads one line without echo; nullopt with no terminal.
std::optional<std::string> AskPasswordOnTerminal();

}  // namespace gerador::cli
