#pragma once

// Why a connection, a name lookup or a datagram failed, in Portuguese whatever the system's
// language (Asio's own texts are the system's, English on Linux's C locale and on Wine): the
// reasons users meet at a site, each with what it means there; any other by its number.

#include <asio/error.hpp>
#include <string>

namespace gerador::rtsp {

std::string SocketReason(const asio::error_code& error);

}  // namespace gerador::rtsp
