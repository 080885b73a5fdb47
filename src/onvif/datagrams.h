#pragma once

// Datagrams gathered from many sockets at once until a deadline: a search's answers.

#include <asio.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace gerador::onvif {

// Hands each datagram that comes to any of `sockets` to take(which socket, sender, bytes) until
// `deadline`, then closes them. Runs `io`.
void ReceiveUntil(
    asio::io_context& io, std::vector<asio::ip::udp::socket>& sockets,
    std::chrono::steady_clock::time_point deadline,
    const std::function<void(std::size_t, const asio::ip::udp::endpoint&, std::string_view)>& take);

}  // namespace gerador::onvif
