#include "rtsp/socket_reasons.h"

namespace gerador::rtsp {
namespace {

struct Reason {
  asio::error_code code;
  const char* text;
};

// Asio names each error the same on both systems (errno on POSIX, WSA codes on Windows).
const Reason kReasons[] = {
    {asio::error::connection_refused, "conexão recusada (nada escuta nessa porta)"},
    {asio::error::host_unreachable, "sem rota até o aparelho (desligado ou fora desta rede)"},
    {asio::error::network_unreachable, "sem rota para essa rede (nenhuma placa ligada a ela)"},
    {asio::error::network_down, "a rede deste computador está desligada"},
    {asio::error::timed_out, "o aparelho não respondeu a tempo"},
    {asio::error::connection_reset, "o aparelho derrubou a conexão"},
    {asio::error::connection_aborted, "a conexão foi interrompida"},
    {asio::error::network_reset, "a conexão caiu com a rede"},
    {asio::error::broken_pipe, "o aparelho fechou a conexão"},
    {asio::error::eof, "o aparelho fechou a conexão"},
    {asio::error::address_in_use, "o endereço deste computador já está em uso"},
    {asio::error::address_family_not_supported, "este computador não tem essa família de IP"},
    {asio::error::access_denied, "sem permissão"},
    {asio::error::no_permission, "sem permissão"},
    {asio::error::no_buffer_space, "sem memória para a rede"},
    {asio::error::message_size, "mensagem grande demais para a rede"},
    {asio::error::host_not_found, "o nome não existe (DNS)"},
    {asio::error::host_not_found_try_again, "o servidor de nomes não respondeu; tente de novo"},
    {asio::error::no_data, "o nome não tem endereço IP"},
    {asio::error::no_recovery, "falha no servidor de nomes"},
    {asio::error::service_not_found, "a porta não é um número"},
};

}  // namespace

std::string SocketReason(const asio::error_code& error) {
  for (const Reason& r : kReasons) {
    if (r.code == error) return r.text;
  }
  return "erro de rede " + std::to_string(error.value());
}

}  // namespace gerador::rtsp
