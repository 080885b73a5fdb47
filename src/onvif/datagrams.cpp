#include "onvif/datagrams.h"

#include <array>

namespace gerador::onvif {

void ReceiveUntil(asio::io_context& io, std::vector<asio::ip::udp::socket>& sockets,
                  std::chrono::steady_clock::time_point deadline,
                  const std::function<void(std::size_t, const asio::ip::udp::endpoint&,
                                           std::string_view)>& take) {
  struct Reader {
    std::array<char, 65536> buffer{};
    asio::ip::udp::endpoint sender;
  };
  std::vector<Reader> readers(sockets.size());
  std::function<void(std::size_t)> receive = [&](std::size_t i) {
    sockets[i].async_receive_from(asio::buffer(readers[i].buffer), readers[i].sender,
                                  [&, i](const asio::error_code& error, std::size_t n) {
                                    if (error) return;
                                    take(i, readers[i].sender,
                                         std::string_view(readers[i].buffer.data(), n));
                                    receive(i);
                                  });
  };
  for (std::size_t i = 0; i < sockets.size(); ++i) receive(i);
  asio::steady_timer timer(io, deadline);
  timer.async_wait([&](const asio::error_code&) {
    for (asio::ip::udp::socket& socket : sockets) {
      asio::error_code ignored;
      socket.close(ignored);
    }
  });
  io.run();
}

}  // namespace gerador::onvif
