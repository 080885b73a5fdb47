#pragma once

// rtspurl's exit codes, and what --help says of each; the higher one wins.

#include <string_view>

namespace gerador::cli {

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
    {kExitRowsSkipped, "alguma linha do CSV ou algum perfil ONVIF foi ignorado"},
    {kExitUsage, "uso incorreto (também um CSV vazio ou só com o cabeçalho)"},
    {kExitRuntimeError,
     "não foi possível escrever a saída (disco cheio...; sem mensagem quando quem lê fecha o pipe, "
     "como | head) ou outro erro de execução"},
    {kExitNotOk, "algum endereço testado não respondeu ok (com --descobrir: nenhum respondeu)"},
    {kExitCancelled, "a pergunta da senha foi cancelada (Ctrl+C, Ctrl+D)"},
};

}  // namespace gerador::cli
