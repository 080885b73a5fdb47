#pragma once

// What rtspurl runs in: its standard streams, the environment's variables, the terminal and how
// a failed write is told. The program's entry supplies them; the tests give their own.

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace gerador::cli {

struct Environment {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  std::function<std::optional<std::string>(const std::string&)> getenv;
  // Asks for the password on the terminal without echo; nullopt when there is no terminal.
  std::function<std::optional<std::string>()> askPassword;
  // The system's reason why writing to `out` failed (a full disk, a closed pipe...).
  std::function<std::string()> outputFailure;
  // Whether standard error is a terminal, where --testar shows its progress.
  bool errIsTerminal = false;
  // Whether writing to `out` failed because its reader has gone (a closed pipe).
  std::function<bool()> outputReaderGone;
};

// Thrown by askPassword when the user ends the prompt without Enter (Ctrl+D; Ctrl+Z on Windows).
class PromptCancelled : public std::runtime_error {
 public:
  PromptCancelled() : std::runtime_error("a senha não foi dada") {}
};

}  // namespace gerador::cli
