// Any bytes from a device: the reply parser gives the same items whether they come whole or in
// reads of a few bytes (the chunk size is the first byte); a probe fed them ends once, its detail
// never holding the password, as typed or percent-encoded; the SDP parser reads any body.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "rtsp/probe.h"
#include "rtsp/reply_parser.h"
#include "rtsp/sdp.h"

namespace {

using gerador::rtsp::ReplyParser;

std::vector<std::string> Items(const std::string& bytes, std::size_t chunk) {
  ReplyParser parser;
  std::vector<std::string> items;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    parser.Feed(std::string_view(bytes).substr(at, chunk));
    for (ReplyParser::Event e; (e = parser.Next()) != ReplyParser::Event::kNeedMore;) {
      if (e == ReplyParser::Event::kError) {
        items.push_back("error " + parser.error());
        return items;
      }
      if (e == ReplyParser::Event::kFrame) {
        items.push_back("frame " + std::to_string(parser.frameChannel()) +
                        std::string(parser.frame()));
        continue;
      }
      std::string item = parser.reply().statusLine + "\n";
      for (const auto& [name, value] : parser.reply().headers) item += name + ":" + value + "\n";
      items.push_back(item + "\n" + parser.reply().body);
    }
  }
  items.push_back(parser.EndedCleanly() ? "clean" : "cut");
  return items;
}

class NullTransport : public gerador::rtsp::Transport {
 public:
  void Send(std::string bytes) override { sent += bytes.size(); }
  void Close() override { ++closes; }
  unsigned OpenUdp() override { return 5000; }
  void Reconnect(const std::string&, const std::string&) override {}
  std::size_t sent = 0;
  int closes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 7 + 1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (Items(bytes, chunk) != Items(bytes, bytes.size() + 1)) std::abort();

  // The probe, with a login, through whatever the bytes make of the conversation.
  gerador::rtsp::Target target;
  target.host = "127.0.0.1";
  target.port = "554";
  target.uri = "rtsp://127.0.0.1:554/x";
  target.credentials = gerador::rtsp::Credentials{"u", "Zq9#seg"};
  target.secret = "Zq9#seg";
  NullTransport transport;
  gerador::rtsp::Probe probe(target, transport, [] { return std::string("c"); });
  probe.Connected();
  for (std::size_t at = 0; at < bytes.size() && !probe.done(); at += chunk) {
    probe.Received(std::string_view(bytes).substr(at, chunk));
    // The same bytes as datagrams too, on the RTP or the RTCP port.
    if (!probe.done()) probe.Datagram(at % 2 != 0, std::string_view(bytes).substr(at, chunk));
  }
  if (!probe.done()) probe.Closed();
  if (!probe.done() || transport.closes != 1) std::abort();
  // Whatever the device echoes, the detail never holds the password, as typed or as the
  // address carries it.
  for (const char* form : {"Zq9#seg", "Zq9%23seg"}) {
    if (probe.outcome().detail.find(form) != std::string::npos) std::abort();
  }

  (void)gerador::rtsp::ParseSdp(bytes);
  return 0;
}
