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

// What --help says of each exit code, and what most often causes it.
struct ExitCodeRow {
  int code;
  std::string_view meaning;
  std::string_view cause;  // "" when the meaning says it
};
inline constexpr ExitCodeRow kExitCodes[] = {
    {kExitOk, "tudo escrito", ""},
    {kExitRowsSkipped, "alguma linha do CSV ou algum perfil ONVIF foi ignorado",
     "uma célula vazia sem opção que a preencha, um fabricante ou canal inválido, uma data no "
     "lugar do canal; um canal do gravador sem câmera"},
    {kExitUsage, "uso incorreto (também um CSV vazio ou só com o cabeçalho)",
     "uma opção escrita errado, um campo que o endereço leva e não foi dado, uma planilha do Excel "
     "antigo (.xls) ou protegida por senha"},
    {kExitRuntimeError,
     "não foi possível escrever a saída (disco cheio...; sem mensagem quando quem lê fecha o pipe, "
     "como | head) ou outro erro de execução",
     ""},
    {kExitNotOk,
     "algum endereço testado não respondeu ok (com --descobrir: nenhum respondeu; com --procurar: "
     "nenhum aparelho encontrado; com --onvif: o aparelho não respondeu ONVIF)",
     "senha errada, canal ou fabricante errado, o aparelho desligado ou em outra rede, o firewall"},
    {kExitCancelled, "a pergunta da senha foi cancelada (Ctrl+C, Ctrl+D)", ""},
};

}  // namespace gerador::cli
