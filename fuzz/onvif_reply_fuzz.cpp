// Any bytes as a device's reply: the HTTP reader and the XML reader end with a reply or an error,
// the same whether the bytes come whole or in pieces (the piece size is the first byte), and
// every reader of a SOAP reply takes whatever tree the XML gives without failing; the JPEG check
// reads any bytes as a snapshot.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "onvif/device_client.h"
#include "onvif/dialled_host.h"
#include "onvif/http_reply.h"
#include "onvif/jpeg_picture.h"
#include "onvif/soap_messages.h"
#include "onvif/ws_discovery.h"
#include "onvif/xml_document.h"
#include "rtsp/reply_parser.h"

using namespace gerador::onvif;

namespace {

HttpReplyReader::State Read(std::string_view bytes, std::size_t piece, HttpReply& reply) {
  HttpReplyReader reader;
  HttpReplyReader::State state = HttpReplyReader::State::kMore;
  for (std::size_t i = 0; i < bytes.size() && state == HttpReplyReader::State::kMore; i += piece) {
    state = reader.Feed(bytes.substr(i, piece));
  }
  if (state == HttpReplyReader::State::kMore) state = reader.End();
  reply = reader.reply();
  return state;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 13 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  HttpReply whole, inPieces;
  const auto a = Read(bytes, bytes.size() + 1, whole);
  const auto b = Read(bytes, piece, inPieces);
  if (a != b) std::abort();
  if (a == HttpReplyReader::State::kDone &&
      (whole.status != inPieces.status || whole.body != inPieces.body)) {
    std::abort();
  }
  if (whole.body.size() > kMaxHttpBody) std::abort();

  // Only an RTSP address is rewritten, and it stays one.
  if (const auto dialled = WithDialledHost(bytes, "h");
      dialled && !gerador::rtsp::SameName(std::string_view(*dialled).substr(0, 7), "rtsp://")) {
    std::abort();
  }
  for (std::string_view document : {bytes, std::string_view(whole.body)}) {
    try {
      const XmlElement root = ParseXml(document);
      (void)FaultOf(root);
      (void)DeviceTime(root);
      (void)ReadDeviceInformation(root);
      (void)ReadMediaService(root);
      for (const Profile& p : ReadProfiles(root)) {
        if (p.token.empty()) std::abort();
      }
      const std::string uri = ReadStreamUri(root);
      (void)CheckStreamAddress(uri);
      // A device's own address made the dialled one keeps its scheme and holds the dialled host.
      if (const auto dialled = WithDialledHost(uri, "203.0.113.7")) {
        if (!gerador::rtsp::SameName(std::string_view(*dialled).substr(0, 7), "rtsp://") ||
            dialled->find("203.0.113.7") == std::string::npos) {
          std::abort();
        }
      }
      (void)ReadProbeMatches(root, "urn:uuid:1");
      (void)ReadMacAddress(root);
      (void)ReadSnapshotUri(root);
    } catch (const XmlError&) {
    }
  }
  // The same bytes, and the reply's body, as a snapshot: a picture only with a size.
  for (std::string_view picture : {bytes, std::string_view(whole.body)}) {
    if (const auto size = JpegSize(picture); size && (size->width == 0 || size->height == 0)) {
      std::abort();
    }
  }
  return 0;
}
