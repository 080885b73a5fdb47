#pragma once

#include <cstdint>
#include <string>

namespace gerador {

// One request, carried from the window to the composer. Every text is UTF-8, exactly as the
// control holds it; the port and the channel are texts too, never numbers.
struct TURLFields {
  std::int32_t FabricanteIndex = -1;  // position in the manufacturer list; -1: nothing chosen
  std::string IP;                     // device address or DDNS host name
  std::string Porta;                  // RTSP port
  std::string Usuario;
  std::string Senha;
  std::string Canal;
  std::int32_t StreamIndex = -1;  // 0 "Primário", 1 "Secundário"; -1: nothing chosen
};

}  // namespace gerador
