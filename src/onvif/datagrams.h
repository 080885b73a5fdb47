#pragma once

// Datagrams gathered from many sockets at once until a deadline: a search's answers.

#include <asio.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace gerador::onvif {

struct NetworkCard;

// What a search socket asks the system to hold of answers not yet read.
inline constexpr int kSearchReceiveBytes = 1 << 20;

// A socket to search out of `card` (nullptr: by the system's routes): bound to its address, so
// that the answers to it come back by the same card, with its multicast kept to the local network
// and leaving by that card. `error` says why it could not be had.
asio::ip::udp::socket SearchSocket(asio::io_context& io, const NetworkCard* card,
                                   asio::error_code& error);

// Hands each datagram that comes to any of `sockets` to take(which socket, sender, bytes) until
// `deadline`, then closes them. Runs `io`.
void ReceiveUntil(
    asio::io_context& io, std::vector<asio::ip::udp::socket>& sockets,
    std::chrono::steady_clock::time_point deadline,
    const std::function<void(std::size_t, const asio::ip::udp::endpoint&, std::string_view)>& take);

}  // namespace gerador::onvif
