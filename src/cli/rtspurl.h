#pragma once

// rtspurl: the window's addresses from the command line, one at a time or a CSV batch.
// Portable; the program's entry supplies the streams, the environment and the terminal.

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

inline constexpr int kExitOk = 0;            // everything written
inline constexpr int kExitRowsSkipped = 1;   // some CSV rows skipped
inline constexpr int kExitUsage = 2;         // bad options or input
inline constexpr int kExitRuntimeError = 3;  // the output could not be written, or another error
inline constexpr int kExitNotOk = 4;         // a tested address did not answer ok
inline constexpr int kExitCancelled = 130;   // the password prompt was ended, as by Ctrl+C

// What --help says of each exit code.
struct ExitCodeRow {
  int code;
  std::string_view meaning;
};
inline constexpr ExitCodeRow kExitCodes[] = {
    {kExitOk, "tudo escrito"},
    {kExitRowsSkipped, "alguma linha do CSV foi ignorada"},
    {kExitUsage, "uso incorreto"},
    {kExitRuntimeError,
     "não foi possível escrever a saída (disco cheio...; sem mensagem quando quem lê fecha o pipe, "
     "como | head) ou outro erro de execução"},
    {kExitNotOk, "algum endereço testado não respondeu ok (com --descobrir: nenhum respondeu)"},
    {kExitCancelled, "a pergunta da senha foi cancelada (Ctrl+C, Ctrl+D)"},
};

// The process's exit code.
int RunRtspurl(const std::vector<std::string>& args, Environment& env);

}  // namespace gerador::cli
