#include "onvif/datagrams.h"

#include <array>

#include "onvif/network_cards.h"

namespace gerador::onvif {

asio::ip::udp::socket SearchSocket(asio::io_context& io, const NetworkCard* card,
                                   asio::error_code& error) {
  using asio::ip::udp;
  udp::socket socket(io);
  const asio::ip::address_v4 address = card != nullptr
                                           ? asio::ip::make_address_v4(card->address, error)
                                           : asio::ip::address_v4::any();
  if (!error) socket.open(udp::v4(), error);
  if (!error) socket.bind(udp::endpoint(address, 0), error);
  if (!error) socket.set_option(asio::ip::multicast::hops(1), error);  // the local network only
  if (!error && card != nullptr) {
    socket.set_option(asio::ip::multicast::outbound_interface(address), error);
  }
  if (!error) {
    // Room for a site's answers that come at once; the system may give less.
    asio::error_code ignored;
    socket.set_option(asio::socket_base::receive_buffer_size(kSearchReceiveBytes), ignored);
  }
  return socket;
}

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
  // Until the deadline with no timer: on Windows a timer starts Asio's timer thread, which
  // crashed once under Wine while two searches ran at once.
  io.run_until(deadline);
  for (asio::ip::udp::socket& socket : sockets) {
    asio::error_code ignored;
    socket.close(ignored);
  }
  io.restart();
  io.run();  // the receives still waiting end, aborted
}

}  // namespace gerador::onvif
