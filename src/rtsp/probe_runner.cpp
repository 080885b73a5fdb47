#include "rtsp/probe_runner.h"

#include <asio.hpp>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "rtsp/device_queue.h"
#include "rtsp/socket_reasons.h"

namespace gerador::rtsp {
namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

// "0,35 s": the time taken, as the detail shows it.
std::string Seconds(Clock::duration elapsed) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", std::chrono::duration<double>(elapsed).count());
  std::string out = text;
  for (char& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

// One address on one connection; owned by the handlers that are waiting on it.
class Connection : public Transport, public std::enable_shared_from_this<Connection> {
 public:
  // done(outcome, what the probe learned of the login, whether a connection was ever made);
  // connected() when the first connection is made.
  using Done = std::function<void(Outcome, Login, bool)>;
  // `connected`: once the device answers the connection; `taken`: once it took the login and
  // plays, before the address is done (a stream may take a while to show what it carries).
  Connection(asio::io_context& io, const Target& target, std::chrono::milliseconds limit, Done done,
             std::function<void()> connected, std::function<void()> taken)
      : target_(target),
        limit_(limit),
        resolver_(io),
        socket_(io),
        rtp_(io),
        rtcp_(io),
        timer_(io),
        probe_(target, *this),
        done_(std::move(done)),
        connected_(std::move(connected)),
        taken_(std::move(taken)) {}

  void Start() {
    started_ = Clock::now();
    // Armed once for the whole probe: Reconnect leaves it alone, so redirects share the same limit
    // with lookup and connecting.
    timer_.expires_after(limit_);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& error) {
      if (!error) self->OnDeadline();
    });
    host_ = target_.host;
    port_ = target_.port;
    Resolve();
  }

  void Reconnect(const std::string& host, const std::string& port) override {
    // What is still under way on the old connection ends with it, unheard: its handlers see
    // another generation.
    ++generation_;
    asio::error_code ignored;
    CloseUdp();
    if (socket_.is_open()) {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
      socket_.close(ignored);
    }
    outbox_.clear();
    // The old write's handler returns at the generation check without clearing writing_; left set,
    // it would keep Send from ever starting a write on the new connection.
    writing_ = closing_ = false;
    host_ = host;
    port_ = port;
    Resolve();
  }

  // One write at a time: bytes handed over while one is under way gather in outbox_ and leave
  // together when it ends.
  void Send(std::string bytes) override {
    outbox_ += bytes;
    if (!writing_) WriteMore();
  }

  // With a write under way this only sets the flag, and the write handler shuts the socket once
  // the outbox is empty, so a last request still goes out.
  void Close() override {
    closing_ = true;
    if (!writing_) Shut();
  }

  unsigned OpenUdp() override {
    // On the address the connection goes out from, where the device can reach us; RTP on an
    // even port and RTCP on the next, as RTP/AVP wants.
    asio::error_code error;
    const auto local = socket_.local_endpoint(error).address();
    if (error) return 0;
    // The system picks the port, so its parity is luck: 50001 is dropped and tried again, while
    // 50002 is kept if 50003 can be bound too. A failure on the RTP socket gives up at once; a
    // taken RTCP port costs one attempt.
    for (int attempt = 0; attempt < 32; ++attempt) {
      CloseUdp();
      rtp_.open(local.is_v6() ? udp::v6() : udp::v4(), error);
      if (!error) rtp_.bind({local, 0}, error);
      if (error) return 0;
      const unsigned short port = rtp_.local_endpoint(error).port();
      if (error || port % 2 != 0 || port == 65534) continue;
      rtcp_.open(local.is_v6() ? udp::v6() : udp::v4(), error);
      if (!error) rtcp_.bind({local, static_cast<unsigned short>(port + 1)}, error);
      if (error) continue;
      ReceiveUdp(rtp_, false);
      ReceiveUdp(rtcp_, true);
      return port;
    }
    CloseUdp();
    return 0;
  }

 private:
  void Resolve() {
    // The generation is captured by value: a lookup begun under 0 is dropped if a redirect has
    // moved the connection to 1 by the time it answers.
    resolver_.async_resolve(
        host_, port_, tcp::resolver::numeric_service,
        [self = shared_from_this(), gen = generation_](
            const asio::error_code& error, const tcp::resolver::results_type& endpoints) {
          if (gen == self->generation_) self->OnResolved(error, endpoints);
        });
  }

  void OnResolved(const asio::error_code& error, const tcp::resolver::results_type& endpoints) {
    if (reported_) return;
    if (error) {
      return Report({Verdict::kError, "não foi possível resolver \"" + Printable(host_) +
                                          "\": " + SocketReason(error)});
    }
    // Tries the endpoints in turn until one accepts, so the error OnConnected sees is that of the
    // last one tried.
    asio::async_connect(socket_, endpoints,
                        [self = shared_from_this(), gen = generation_](const asio::error_code& e,
                                                                       const tcp::endpoint&) {
                          if (gen == self->generation_) self->OnConnected(e);
                        });
  }

  void OnConnected(const asio::error_code& error) {
    if (reported_) return;
    if (error == asio::error::connection_refused) {
      return Report({Verdict::kRefused, "conexão recusada em " + Printable(host_) + ":" + port_});
    }
    if (error) {
      return Report({Verdict::kError, "não foi possível conectar a " + Printable(host_) + ":" +
                                          port_ + ": " + SocketReason(error)});
    }
    asio::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    // Taken from the socket, since a name may resolve to several addresses and ReceiveUdp compares
    // senders with the one that answered.
    device_ = socket_.remote_endpoint(ignored).address();
    if (!reached_ && connected_) connected_();
    reached_ = true;
    probe_.Connected();
    Read();
    Check();
  }

  void Read() {
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this(), gen = generation_](
                                const asio::error_code& error, std::size_t n) {
                              if (self->reported_ || gen != self->generation_) return;
                              if (error) {
                                self->probe_.Closed();
                              } else {
                                // The view points into buffer_, which the next read overwrites, so
                                // it holds only during this call.
                                self->probe_.Received(std::string_view(self->buffer_.data(), n));
                                // A redirect has opened another connection, which reads for itself.
                                if (!self->probe_.done() && gen == self->generation_) self->Read();
                              }
                              self->Check();
                            });
  }

  // Datagrams from the device's address only; anyone else's are read past.
  void ReceiveUdp(udp::socket& socket, bool rtcp) {
    auto& buffer = rtcp ? rtcpBuffer_ : rtpBuffer_;
    auto& sender = rtcp ? rtcpSender_ : rtpSender_;
    socket.async_receive_from(
        asio::buffer(buffer), sender,
        [self = shared_from_this(), &socket, &buffer, &sender, rtcp](const asio::error_code& error,
                                                                     std::size_t n) {
          // Closing a UDP socket aborts its pending receive. The error is tested besides is_open()
          // because a later OpenUdp may have reopened the same socket, which then has a receive of
          // its own.
          if (self->reported_ || error == asio::error::operation_aborted || !socket.is_open()) {
            return;
          }
          if (!error && sender.address() == self->device_) {
            self->probe_.Datagram(rtcp, std::string_view(buffer.data(), n));
            self->Check();
          }
          if (!self->reported_) self->ReceiveUdp(socket, rtcp);
        });
  }

  void CloseUdp() {
    asio::error_code ignored;
    if (rtp_.is_open()) rtp_.close(ignored);
    if (rtcp_.is_open()) rtcp_.close(ignored);
  }

  void WriteMore() {
    if (outbox_.empty() || !socket_.is_open()) return;
    writing_ = true;
    // The bytes being written must not move, so they sit in inflight_ while Send appends to
    // outbox_.
    inflight_.swap(outbox_);
    outbox_.clear();
    asio::async_write(
        socket_, asio::buffer(inflight_),
        [self = shared_from_this(), gen = generation_](const asio::error_code& error, std::size_t) {
          if (gen != self->generation_) return;
          self->writing_ = false;
          if (error) {
            self->outbox_.clear();
            if (!self->reported_) self->probe_.Closed();
            self->Check();
          }
          // Pending bytes go before a pending close.
          if (!self->outbox_.empty()) return self->WriteMore();
          if (self->closing_) self->Shut();
        });
  }

  void OnDeadline() {
    if (reported_) return;
    probe_.TimedOut();
    Check();
    Shut();  // at the time limit, nothing more is waited for
  }

  // Reports the probe's verdict once it has one; says so once the device took the login and
  // plays, its last request with the login answered.
  void Check() {
    if (!reported_ && probe_.done()) return Report(probe_.outcome());
    if (!reported_ && !saidTaken_ && probe_.login() == Login::kTaken && probe_.playing()) {
      saidTaken_ = true;
      if (taken_) taken_();
    }
  }

  // Cancelling the timer lets io.run() end without waiting out the limit. A probe that is not
  // done, as after a failed lookup, gets its sockets shut here; a finished one may still have
  // bytes going out. An empty detail becomes "0,35 s", any other gets ", 0,35 s" appended.
  void Report(Outcome outcome) {
    if (reported_) return;
    reported_ = true;
    timer_.cancel();
    resolver_.cancel();
    if (!probe_.done()) Shut();
    outcome.detail += (outcome.detail.empty() ? "" : ", ") + Seconds(Clock::now() - started_);
    done_(std::move(outcome), probe_.login(), reached_);
  }

  // Can be called repeatedly. Closing makes the waiting handlers complete, and with them go the
  // references that keep this object alive.
  void Shut() {
    CloseUdp();
    asio::error_code ignored;
    if (socket_.is_open()) {
      socket_.shutdown(tcp::socket::shutdown_both, ignored);
      socket_.close(ignored);
    }
    resolver_.cancel();
  }

  const Target& target_;
  const std::chrono::milliseconds limit_;
  tcp::resolver resolver_;
  tcp::socket socket_;
  udp::socket rtp_, rtcp_;
  asio::ip::address device_;  // the connection's peer: whose datagrams count
  std::array<char, 2048> rtpBuffer_, rtcpBuffer_;
  udp::endpoint rtpSender_, rtcpSender_;
  asio::steady_timer timer_;
  Probe probe_;
  Done done_;
  std::function<void()> connected_, taken_;
  std::string host_, port_;  // where the connection goes now: a redirect changes them
  unsigned generation_ = 0;  // of the connection; a redirect starts the next one
  Clock::time_point started_;
  std::array<char, 16384> buffer_;
  std::string outbox_, inflight_;
  bool writing_ = false, closing_ = false, reported_ = false, reached_ = false;
  bool saidTaken_ = false;
};

}  // namespace

void ProbeAll(const std::vector<Target>& targets, const RunSettings& settings,
              const std::function<void(std::size_t, Outcome)>& done) {
  asio::io_context io;
  RefusedLogins ownRefused;
  DeviceQueue queue(targets, settings.refused != nullptr ? *settings.refused : ownRefused,
                    settings.perHost);
  const std::size_t atOnce = settings.atOnce == 0 ? 1 : settings.atOnce;
  std::size_t running = 0;
  std::function<void()> startMore = [&] {
    while (running < atOnce) {
      std::optional<DeviceQueue::Turn> turn = queue.Next();
      if (!turn) return;
      if (turn->unasked) {
        done(turn->index, std::move(*turn->unasked));
        continue;
      }
      ++running;
      const std::size_t i = turn->index;
      std::make_shared<Connection>(
          io, targets[i], settings.limit,
          [&, i](Outcome outcome, Login login, bool reached) {
            --running;
            const std::size_t unasked = queue.Ended(i, outcome, login, reached);
            if (unasked > 0 && settings.silent) settings.silent(targets[i], outcome, unasked);
            done(i, std::move(outcome));
            startMore();
          },
          [&, i] {
            queue.Connected(i);
            startMore();
          },
          [&, i] {
            queue.Taken(i);
            startMore();
          })
          ->Start();
    }
  };
  startMore();
  io.run();
}

}  // namespace gerador::rtsp
