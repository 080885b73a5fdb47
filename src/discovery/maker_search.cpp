#include "discovery/maker_search.h"

#include <asio.hpp>

#include <atomic>
#include <optional>
#include <set>
#include <thread>

#include "discovery/dhip.h"
#include "discovery/netip.h"
#include "discovery/sadp.h"
#include "discovery/ssdp.h"
#include "onvif/datagrams.h"
#include "onvif/http_client.h"
#include "rtsp/crypto.h"
#include "rtsp/socket_reasons.h"

namespace gerador::discovery {
namespace {

using asio::ip::udp;

// How each protocol searches: where its search goes (a group, or the broadcast address) and
// whether answers may come to that port too (to the group, or broadcast) rather than only back
// to the socket that asked, so that a socket bound there hears them.
struct SearchRow {
  Protocol protocol;
  const char* group;  // nullptr: broadcast
  unsigned short port;
  bool answersToPort;
};
constexpr SearchRow kSearchRows[] = {
    {Protocol::kSadp, kSadpGroup, kSadpPort, true},
    {Protocol::kDhip, kDhipGroup, kDhipPort, true},
    {Protocol::kNetip, nullptr, kNetipPort, true},
    {Protocol::kUpnp, kSsdpGroup, kSsdpPort, false},  // answered to the asker (UDA 1.0 §1.2.3)
};

// "8282F1DB-2FA6-4709-B261-3C6B6A48CA17": the SADP search's own.
std::string NewUuid() {
  std::string r = rtsp::RandomHex(16);
  for (char& c : r) c = c >= 'a' ? static_cast<char>(c - 'a' + 'A') : c;
  return r.substr(0, 8) + "-" + r.substr(8, 4) + "-" + r.substr(12, 4) + "-" + r.substr(16, 4) +
         "-" + r.substr(20, 12);
}

std::string SearchOf(Protocol protocol, const std::string& uuid) {
  switch (protocol) {
    case Protocol::kSadp:
      return SadpProbe(uuid);
    case Protocol::kDhip:
      return DhipSearch();
    case Protocol::kNetip:
      return NetipSearch();
    default:
      return SsdpSearch(1);
  }
}

std::optional<DeviceFacts> FactsOf(Protocol protocol, std::string_view bytes,
                                   const std::string& uuid) {
  switch (protocol) {
    case Protocol::kSadp:
      return ReadSadpReply(bytes, uuid);
    case Protocol::kDhip:
      return ReadDhipReply(bytes);
    case Protocol::kNetip:
      return ReadNetipReply(bytes);
    default:
      return std::nullopt;
  }
}

struct Description {
  std::size_t answer;  // in the answers
  onvif::HttpUrl location;
};

// Each description asked for, kDescriptionsAtOnce at a time, within the time left.
void FetchDescriptions(const std::vector<Description>& wanted, std::vector<MakerAnswer>& answers) {
  const auto deadline = std::chrono::steady_clock::now() + kDescriptionTime;
  std::atomic<std::size_t> next{0};
  std::vector<std::optional<DeviceFacts>> got(wanted.size());
  std::vector<std::thread> hands;
  const auto fetch = [&] {
    for (std::size_t i; (i = next++) < wanted.size();) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      try {
        const onvif::HttpReply reply =
            onvif::Get(wanted[i].location, {}, left, kMostDescriptionBytes);
        if (reply.status == 200) got[i] = ReadDeviceDescription(reply.body);
      } catch (const std::exception&) {
        // No description: the answer stays as it came.
      }
    }
  };
  for (std::size_t h = 1; h < std::min(kDescriptionsAtOnce, wanted.size()); ++h) {
    try {
      hands.emplace_back(fetch);
    } catch (const std::system_error&) {
      break;
    }
  }
  fetch();
  for (std::thread& hand : hands) hand.join();
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (got[i]) answers[wanted[i].answer].facts = std::move(*got[i]);
  }
}

}  // namespace

std::vector<MakerAnswer> SearchMakers(const std::vector<onvif::NetworkCard>& cards,
                                      std::chrono::milliseconds limit,
                                      std::vector<std::string>& problems) {
  asio::io_context io;
  const std::string uuid = NewUuid();
  std::vector<udp::socket> sockets;
  std::vector<Protocol> protocolOf;  // by socket
  // A socket a card and protocol, bound to the card's address so that the search leaves by it
  // and the answers to the asker come back by it; without cards, one a protocol by the system's
  // routes.
  const auto sendFrom = [&](const onvif::NetworkCard* card, const SearchRow& row) {
    asio::error_code error;
    udp::socket socket = onvif::SearchSocket(io, card, error);
    udp::endpoint to(asio::ip::address_v4::broadcast(), row.port);
    if (row.group != nullptr) {
      to.address(asio::ip::make_address_v4(row.group));
    } else if (!error) {
      socket.set_option(asio::socket_base::broadcast(true), error);
    }
    if (!error) socket.send_to(asio::buffer(SearchOf(row.protocol, uuid)), to, 0, error);
    if (error) {
      problems.push_back(
          "a busca " + std::string(kProtocolNames[static_cast<std::size_t>(row.protocol)]) +
          (card != nullptr ? " pela placa " + card->name + " (" + card->address + ")" : "") +
          " não saiu: " + rtsp::SocketReason(error));
      return;
    }
    sockets.push_back(std::move(socket));
    protocolOf.push_back(row.protocol);
  };
  // And a socket a protocol on its own port, joined to its group on each card, for the answers
  // that go there. One that cannot be had (the port another program's alone) leaves the answers
  // to the asker.
  const auto listen = [&](const SearchRow& row) {
    udp::socket socket(io);
    asio::error_code error;
    socket.open(udp::v4(), error);
    if (!error) socket.set_option(asio::socket_base::reuse_address(true), error);
    if (!error) socket.bind(udp::endpoint(asio::ip::address_v4::any(), row.port), error);
    if (!error) {
      asio::error_code ignored;
      socket.set_option(asio::socket_base::receive_buffer_size(onvif::kSearchReceiveBytes),
                        ignored);
    }
    if (!error && row.group != nullptr) {
      const asio::ip::address_v4 group = asio::ip::make_address_v4(row.group);
      if (cards.empty()) socket.set_option(asio::ip::multicast::join_group(group), error);
      for (const onvif::NetworkCard& card : cards) {
        asio::error_code ignored;  // a card that cannot join hears the answers to the asker
        const asio::ip::address_v4 address = asio::ip::make_address_v4(card.address, ignored);
        if (!ignored) socket.set_option(asio::ip::multicast::join_group(group, address), ignored);
      }
    }
    if (error) return;
    sockets.push_back(std::move(socket));
    protocolOf.push_back(row.protocol);
  };
  // Listening first: an answer to the group may come as soon as a search is out.
  for (const SearchRow& row : kSearchRows) {
    if (row.answersToPort) listen(row);
  }
  for (const SearchRow& row : kSearchRows) {
    for (const onvif::NetworkCard& card : cards) sendFrom(&card, row);
    if (cards.empty()) sendFrom(nullptr, row);
  }

  std::vector<MakerAnswer> answers;
  std::vector<Description> descriptions;
  std::set<std::pair<Protocol, std::string>> seen;
  bool capped = false;
  onvif::ReceiveUntil(io, sockets, std::chrono::steady_clock::now() + limit,
                      [&](std::size_t s, const udp::endpoint& sender, std::string_view bytes) {
                        const Protocol protocol = protocolOf[s];
                        const std::string from = sender.address().to_string();
                        std::optional<DeviceFacts> facts;
                        std::optional<SsdpAnswer> ssdp;
                        if (protocol == Protocol::kUpnp) {
                          ssdp = ReadSsdpReply(bytes);
                          if (ssdp) facts.emplace();
                        } else {
                          facts = FactsOf(protocol, bytes, uuid);
                        }
                        if (!facts || capped || seen.count({protocol, from}) != 0) return;
                        if (answers.size() == kMostAnswers) {
                          problems.push_back("a busca parou em " + std::to_string(kMostAnswers) +
                                             " respostas: as outras ficaram de fora");
                          capped = true;
                          return;
                        }
                        seen.insert({protocol, from});
                        if (ssdp) {
                          // The description only from the host that answered: a reply may point
                          // anywhere.
                          if (ssdp->location.host == from) {
                            descriptions.push_back({answers.size(), ssdp->location});
                          } else {
                            facts->problems.push_back("a descrição UPnP está em outro host (" +
                                                      ssdp->location.host + "): não foi pedida");
                          }
                        }
                        answers.push_back({protocol, from, std::move(*facts)});
                      });
  if (!descriptions.empty()) FetchDescriptions(descriptions, answers);
  return answers;
}

}  // namespace gerador::discovery
