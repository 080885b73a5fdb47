#include "cli/request.h"

namespace gerador::cli {

Request RequestFromOptions(const Options& o, const std::string& password) {
  Request r;
  r[kFabricante] = o.fabricante.value_or("");
  r[kIp] = o.ip.value_or("");
  r[kPorta] = o.porta.value_or(std::string(kDefaultPort));
  r[kUsuario] = o.usuario.value_or("");
  r[kSenha] = password;
  r[kCanal] = o.canal.value_or("");
  r[kStream] = o.stream.value_or(std::string(kDefaultStream));
  return r;
}

}  // namespace gerador::cli
