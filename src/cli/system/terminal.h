#pragma once

#include <optional>
#include <string>

namespace gerador::cli {

// Prompts "Senha: " on the terminal and reads one line without echo; nullopt with no terminal.
// Throws PromptCancelled when the input ends before Enter (Ctrl+D; Ctrl+Z on Windows).
std::optional<std::string> AskPasswordOnTerminal();

// Whether standard error is a terminal (a console on Windows).
bool StandardErrorIsTerminal();

}  // namespace gerador::cli
