// The ONVIF client on recorded replies: the XML reader (expat natively, XmlLite under Wine), the
// SOAP messages and what is read from replies, HTTP replies in pieces, and the whole
// conversation with a device over a fake transport.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "onvif/device_client.h"
#include "onvif/devices_asked.h"
#include "onvif/dialled_host.h"
#include "onvif/http_reply.h"
#include "onvif/jpeg_picture.h"
#include "onvif/soap_messages.h"
#include "onvif/ws_discovery.h"
#include "onvif/xml_document.h"

namespace gerador::onvif {
namespace {

std::string Envelope12(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
         "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
         "xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\" "
         "xmlns:tr2=\"http://www.onvif.org/ver20/media/wsdl\" "
         "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><env:Body>" +
         body + "</env:Body></env:Envelope>";
}

// --- XML ------------------------------------------------------------------------------------

TEST(XmlTest, ReadsElementsByLocalNameWithTheirTextAndAttributes) {
  const XmlElement root = ParseXml(
      "<?xml version=\"1.0\"?><a:root xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:item "
      "token=\"t&amp;1\">"
      "c&#xE2;mera &lt;1&gt;</b:item><item/><x><item>deep</item></x></a:root>");
  EXPECT_EQ(root.name, "root");
  EXPECT_EQ(root.ns, "urn:a");
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].ns, "urn:b");
  EXPECT_EQ(root.children[0].Attribute("token"), "t&1");
  EXPECT_EQ(root.children[0].text, "câmera <1>");
  EXPECT_EQ(root.FindAll("item").size(), 3u);
  EXPECT_EQ(root.Child("x")->TextOf("item"), "deep");
  EXPECT_EQ(root.Find("missing"), nullptr);
}

TEST(XmlTest, RefusesWhatIsNotPlainWellFormedXmlWithinTheLimits) {
  std::string deep;
  for (int i = 0; i <= kMaxXmlDepth; ++i) deep += "<a>";
  for (int i = 0; i <= kMaxXmlDepth; ++i) deep += "</a>";
  std::string wide = "<r>";
  for (std::size_t i = 0; i < kMaxXmlElements; ++i) wide += "<a/>";
  wide += "</r>";
  const std::string cases[] = {
      "",
      "<a>",
      "<a></b>",
      "text only",
#ifndef _WIN32
      "<a>&undefined;</a>",  // Wine's XmlLite passes it through, unexpanded
#endif
      // Entities declared in a DTD could expand without end: no DTD is read at all.
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 "
      "\"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]><lolz>&lol2;</lolz>",
      "<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>",
      deep,
      wide,
      "<a>" + std::string(kMaxXmlBytes, 'x') + "</a>",
  };
  for (const std::string& text : cases) {
    EXPECT_THROW(ParseXml(text), XmlError) << text.substr(0, 60);
  }
#ifndef _WIN32
  // Said in Portuguese, whatever the parser's own words.
  for (const auto& [text, why] : std::vector<std::pair<std::string, std::string>>{
           {"<a></b>", "XML malformado (linha 1): a marca de fim não é a da de início"},
           {"<a>", "XML malformado (linha 1): nenhum elemento (resposta vazia ou cortada)"},
           {"<a x='1' x='2'/>", "XML malformado (linha 1): atributo repetido"}}) {
    try {
      ParseXml(text);
      ADD_FAILURE() << text;
    } catch (const XmlError& e) {
      EXPECT_EQ(std::string(e.what()), why) << text;
    }
  }
#endif
  // Exactly at the depth and size limits it is read; one past the size, not.
  std::string atLimit;
  for (int i = 0; i < kMaxXmlDepth; ++i) atLimit += "<a>";
  for (int i = 0; i < kMaxXmlDepth; ++i) atLimit += "</a>";
  EXPECT_NO_THROW(ParseXml(atLimit));
  const std::string atSize = "<a>" + std::string(kMaxXmlBytes - 7, 'x') + "</a>";
  ASSERT_EQ(atSize.size(), kMaxXmlBytes);
  EXPECT_NO_THROW(ParseXml(atSize));
  EXPECT_THROW(ParseXml("<a>" + std::string(kMaxXmlBytes - 6, 'x') + "</a>"), XmlError);
}

// --- SOAP -----------------------------------------------------------------------------------

// A JPEG's markers as a camera writes them: SOI, APP0, a frame header of the given kind and
// size, a scan (its data left short), EOI.
std::string Jpeg(unsigned char frame, unsigned width, unsigned height) {
  std::string bytes("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  bytes += std::string("\xFF", 1) + static_cast<char>(frame) + std::string("\x00\x11\x08", 3) +
           static_cast<char>(height >> 8) + static_cast<char>(height & 0xFF) +
           static_cast<char>(width >> 8) + static_cast<char>(width & 0xFF) +
           std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34", 12);
  return bytes + std::string("\xFF\xD9", 2);
}

TEST(HttpReplyTest, ABodyIsReadUpToItsReadersLimitAndNoFurther) {
  for (const bool chunked : {false, true}) {
    for (const std::size_t size : {std::size_t{10}, std::size_t{11}}) {
      const std::string body(size, 'x');
      const std::string reply =
          chunked
              ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" +
                    std::string(size == 10 ? "a" : "b") + "\r\n" + body + "\r\n0\r\n\r\n"
              : "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + body;
      HttpReplyReader reader(10);
      EXPECT_EQ(reader.Feed(reply),
                size == 10 ? HttpReplyReader::State::kDone : HttpReplyReader::State::kFailed)
          << size << (chunked ? " chunked" : "");
    }
  }
}

// Header names and the chunked coding's name are read without case (RFC 9110 5.1, RFC 9112
// 7): a device that writes "Chunked" has its reply end with its last chunk.
TEST(HttpReplyTest, TheTransferCodingIsReadWithoutCase) {
  for (const char* coding : {"chunked", "Chunked", "CHUNKED"}) {
    HttpReplyReader reader;
    EXPECT_EQ(reader.Feed(std::string("HTTP/1.1 200 OK\r\ntransfer-encoding: ") + coding +
                          "\r\n\r\n3\r\nabc\r\n0\r\n\r\n"),
              HttpReplyReader::State::kDone)
        << coding;
    EXPECT_EQ(reader.reply().body, "abc") << coding;
  }
}

TEST(JpegPictureTest, AWholeJpegAndItsSizeAndNothingElse) {
  const std::string baseline = Jpeg(0xC0, 320, 180);
  ASSERT_TRUE(JpegSize(baseline));
  EXPECT_EQ(JpegSize(baseline)->width, 320u);
  EXPECT_EQ(JpegSize(baseline)->height, 180u);
  const auto progressive = JpegSize(Jpeg(0xC2, 1920, 1080));  // SOF2
  ASSERT_TRUE(progressive);
  EXPECT_EQ(progressive->width, 1920u);
  const struct {
    const char* name;
    std::string bytes;
  } refused[] = {
      {"cut before its end", baseline.substr(0, baseline.size() - 1)},
      {"an error page", "<html><body>401 Unauthorized</body></html>"},
      {"a size of 0 (given later, by DNL)", Jpeg(0xC0, 320, 0)},
      {"a scan before any frame", std::string("\xFF\xD8\xFF\xDA\x00\x02\xFF\xD9", 8)},
      {"a segment longer than the file", std::string("\xFF\xD8\xFF\xE0\x7F\xFF\xFF\xD9", 8)},
      {"a Huffman table where a frame would be", Jpeg(0xC4, 320, 180)},
      {"nothing", ""},
  };
  for (const auto& k : refused) EXPECT_FALSE(JpegSize(k.bytes)) << k.name;
}

TEST(SoapTest, PasswordDigestIsBase64OfSha1OfNonceCreatedAndPassword) {
  // Computed with Python's hashlib and base64.
  EXPECT_EQ(PasswordDigest("0123456789abcdef", "2026-12-16T23:00:00Z", "s3nh@:x-ç"),
            "tCOeBFlfgHMAleBI0IFyhadoukM=");
  EXPECT_EQ(PasswordDigest("", "", ""), "2jmj7l5rSw0yVb/vlWAYkK/YBwk=");
}

TEST(SoapTest, TheEnvelopeCarriesTheTokenButNeverThePassword) {
  const auto deviceNow = std::chrono::system_clock::time_point(std::chrono::seconds(1797462000));
  const UsernameToken token = MakeToken("ad<min", "segredo-123", deviceNow);
  EXPECT_EQ(token.created, "2026-12-16T23:00:00Z");
  EXPECT_EQ(token.nonce.size(), 16u);
  EXPECT_EQ(token.digest, PasswordDigest(token.nonce, token.created, "segredo-123"));
  const std::string text = Envelope(GetDeviceInformation(), token);
  EXPECT_EQ(text.find("segredo-123"), std::string::npos);
  EXPECT_EQ(text.find("PasswordText"), std::string::npos);
  const XmlElement envelope = ParseXml(text);  // well formed, the user escaped
  EXPECT_EQ(envelope.TextOf("Username"), "ad<min");
  EXPECT_EQ(envelope.TextOf("Password"), token.digest);
  EXPECT_EQ(envelope.TextOf("Created"), token.created);
  EXPECT_NE(envelope.Find("GetDeviceInformation"), nullptr);
  // A profile token is escaped too.
  EXPECT_EQ(ParseXml(Envelope(GetStreamUri(true, "a&b<c"), std::nullopt)).TextOf("ProfileToken"),
            "a&b<c");
}

TEST(SoapTest, ReadsTheRepliesOfMediaAndMedia2) {
  const XmlElement time = ParseXml(Envelope12(
      "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time>"
      "<tt:Hour>23</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second></tt:Time><tt:Date>"
      "<tt:Year>2026</tt:Year><tt:Month>12</tt:Month><tt:Day>16</tt:Day></tt:Date>"
      "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>"));
  ASSERT_TRUE(DeviceTime(time).has_value());
  EXPECT_EQ(IsoTime(*DeviceTime(time)), "2026-12-16T23:00:00Z");
  // Each part at its limit is a time; one past it (a year the clock cannot hold, as it
  // overflowed once; a month past 12; a second past the leap second) is none at all.
  const auto clock = [](int year, int month, int second) {
    return DeviceTime(ParseXml(Envelope12(
        "<tt:UTCDateTime><tt:Time><tt:Hour>1</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>" +
        std::to_string(second) + "</tt:Second></tt:Time><tt:Date><tt:Year>" + std::to_string(year) +
        "</tt:Year><tt:Month>" + std::to_string(month) +
        "</tt:Month><tt:Day>1</tt:Day></tt:Date></tt:UTCDateTime>")));
  };
  // LocalDateTime alone: less the POSIX zone's offset, or as UTC without a zone.
  const auto local = [](std::string zone) {
    for (std::size_t at; (at = zone.find_first_of("<>")) != std::string::npos;) {
      zone.replace(at, 1, zone[at] == '<' ? "&lt;" : "&gt;");
    }
    return ReadDeviceClock(ParseXml(Envelope12(
        "<tds:SystemDateAndTime>" +
        (zone.empty() ? std::string() : "<tt:TimeZone><tt:TZ>" + zone + "</tt:TZ></tt:TimeZone>") +
        "<tt:LocalDateTime><tt:Time><tt:Hour>20</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0"
        "</tt:Second></tt:Time><tt:Date><tt:Year>2026</tt:Year><tt:Month>12</tt:Month><tt:Day>16"
        "</tt:Day></tt:Date></tt:LocalDateTime></tds:SystemDateAndTime>")));
  };
  const std::pair<std::string, std::string> zones[] = {
      {"BRT3", "2026-12-16T23:00:00Z"},           {"<-03>3", "2026-12-16T23:00:00Z"},
      {"CST-8", "2026-12-16T12:00:00Z"},          {"IST-5:30", "2026-12-16T14:30:00Z"},
      {"EST5EDT,M3.2.0", "2026-12-17T01:00:00Z"}, {"", "2026-12-16T20:00:00Z"},
      {"nonsense", "2026-12-16T20:00:00Z"}};
  for (const auto& [zone, utc] : zones) {
    const std::optional<DeviceClock> read = local(zone);
    ASSERT_TRUE(read.has_value()) << zone;
    EXPECT_EQ(IsoTime(read->utc), utc) << zone;
    EXPECT_TRUE(read->local);
    EXPECT_EQ(read->zoned, zone != "" && zone != "nonsense") << zone;
  }
  EXPECT_TRUE(clock(2200, 12, 60).has_value());
  EXPECT_TRUE(clock(1970, 1, 0).has_value());
  EXPECT_FALSE(clock(2201, 1, 0).has_value());
  EXPECT_FALSE(clock(9999, 1, 0).has_value());
  EXPECT_FALSE(clock(1969, 1, 0).has_value());
  EXPECT_FALSE(clock(2026, 13, 0).has_value());
  EXPECT_FALSE(clock(2026, 1, 61).has_value());

  const MediaService services = ReadMediaService(ParseXml(Envelope12(
      "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/media/wsdl"
      "</tds:Namespace><tds:XAddr>http://h/media</tds:XAddr></tds:Service><tds:Service>"
      "<tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace><tds:XAddr> "
      "http://h/media2 </tds:XAddr></tds:Service></tds:GetServicesResponse>")));
  EXPECT_EQ(services.address, "http://h/media2");
  EXPECT_TRUE(services.media2);
  const MediaService capabilities = ReadMediaService(ParseXml(
      Envelope12("<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Media><tt:XAddr>http://h/m"
                 "</tt:XAddr></tt:Media></tds:Capabilities></tds:GetCapabilitiesResponse>")));
  EXPECT_EQ(capabilities.address, "http://h/m");
  EXPECT_FALSE(capabilities.media2);

  // Media: the video encoder's encoding, not the audio one's before it.
  const auto media = ReadProfiles(ParseXml(
      Envelope12("<trt:GetProfilesResponse><trt:Profiles token=\"p1\"><tt:Name>Principal</tt:Name>"
                 "<tt:AudioEncoderConfiguration><tt:Encoding>G711</tt:Encoding>"
                 "</tt:AudioEncoderConfiguration><tt:VideoEncoderConfiguration><tt:Encoding>H264"
                 "</tt:Encoding><tt:Resolution><tt:Width>1920</tt:Width><tt:Height>1080</tt:Height>"
                 "</tt:Resolution></tt:VideoEncoderConfiguration></trt:Profiles><trt:Profiles>"
                 "<tt:Name>sem token</tt:Name></trt:Profiles></trt:GetProfilesResponse>")));
  ASSERT_EQ(media.size(), 1u);
  EXPECT_EQ(media[0].token, "p1");
  EXPECT_EQ(media[0].name, "Principal");
  EXPECT_EQ(media[0].encoding, "H264");
  EXPECT_EQ(media[0].width, 1920);
  EXPECT_EQ(media[0].height, 1080);
  const auto media2 = ReadProfiles(ParseXml(Envelope12(
      "<tr2:GetProfilesResponse><tr2:Profiles token=\"m\"><tr2:Name>M2</tr2:Name>"
      "<tr2:Configurations><tr2:VideoEncoder><tt:Encoding>H265</tt:Encoding><tt:Resolution>"
      "<tt:Width>\n        640\n      </tt:Width><tt:Height>360</tt:Height></tt:Resolution>"
      "</tr2:VideoEncoder>"
      "</tr2:Configurations></tr2:Profiles></tr2:GetProfilesResponse>")));
  ASSERT_EQ(media2.size(), 1u);
  EXPECT_EQ(media2[0].encoding, "H265");
  EXPECT_EQ(media2[0].width, 640);

  EXPECT_EQ(ReadStreamUri(ParseXml(Envelope12(
                "<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://h/a?b=1&amp;c=2</tt:Uri>"
                "</trt:MediaUri></trt:GetStreamUriResponse>"))),
            "rtsp://h/a?b=1&c=2");
}

TEST(SoapTest, ReadsFaultsOfSoap12And11) {
  const auto f12 = FaultOf(ParseXml(Envelope12(
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>"
      "ter:NotAuthorized</env:Value></env:Subcode></env:Code><env:Reason><env:Text>Sender not "
      "Authorized</env:Text></env:Reason></env:Fault>")));
  ASSERT_TRUE(f12.has_value());
  EXPECT_EQ(f12->code, "ter:NotAuthorized");
  EXPECT_EQ(f12->reason, "Sender not Authorized");
  EXPECT_TRUE(f12->notAuthorized());
  const auto f11 = FaultOf(
      ParseXml("<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
               "<faultcode>s:Client</faultcode><faultstring>bad</faultstring></s:Fault></s:Body>"
               "</s:Envelope>"));
  ASSERT_TRUE(f11.has_value());
  EXPECT_EQ(f11->reason, "bad");
  EXPECT_FALSE(f11->notAuthorized());
  EXPECT_FALSE(FaultOf(ParseXml(Envelope12("<tds:X/>"))).has_value());
}

// --- HTTP -----------------------------------------------------------------------------------

struct HttpCase {
  const char* name;
  std::string bytes;
  bool closes;  // the connection ends after the bytes
  HttpReplyReader::State state;
  int status;
  std::string body;
};

TEST(HttpReplyTest, ReadsEveryBodyKindInPiecesAndRefusesTheBroken) {
  const HttpCase cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false,
       HttpReplyReader::State::kDone, 200, "hello"},
      {"chunks",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nhel\r\n2;x=y\r\nlo\r\n0\r\n\r\n",
       false, HttpReplyReader::State::kDone, 200, "hello"},
      {"until closed", "HTTP/1.0 500 Erro\r\nServer: x\r\n\r\nhello", true,
       HttpReplyReader::State::kDone, 500, "hello"},
      {"short then closed", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello", true,
       HttpReplyReader::State::kFailed, 200, ""},
      {"not HTTP", "RTSP/1.0 200 OK\r\n\r\n", false, HttpReplyReader::State::kFailed, 0, ""},
      {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false,
       HttpReplyReader::State::kFailed, 0, ""},
      {"too long", "HTTP/1.1 200 OK\r\nContent-Length: 99999999\r\n\r\n", false,
       HttpReplyReader::State::kFailed, 0, ""},
      {"head without end", "HTTP/1.1 200 OK\r\nX: " + std::string(kMaxHttpHead, 'x'), false,
       HttpReplyReader::State::kFailed, 0, ""},
      {"no head at all", "", true, HttpReplyReader::State::kFailed, 0, ""},
      {"a chunk of gigabytes", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffffffff\r\n",
       false, HttpReplyReader::State::kFailed, 0, ""},
      // Seventeen hex digits wrap a 64-bit size round to 5: refused before they can.
      {"a chunk size that would wrap",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000005\r\nhello\r\n"
       "0\r\n\r\n",
       false, HttpReplyReader::State::kFailed, 0, ""},
      {"a chunk size without its line end",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0'), false,
       HttpReplyReader::State::kFailed, 0, ""},
      // The bounds hold at the limit and one past it, whole or in pieces alike.
      {"a head that ends at the limit",
       "HTTP/1.1 200 OK\r\nX: " + std::string(kMaxHttpHead - 20, 'x') + "\r\n\r\nok", true,
       HttpReplyReader::State::kDone, 200, "ok"},
      {"a head that ends one past it",
       "HTTP/1.1 200 OK\r\nX: " + std::string(kMaxHttpHead - 19, 'x') + "\r\n\r\nok", true,
       HttpReplyReader::State::kFailed, 0, ""},
      {"a chunk size line at the limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + std::string(1022, 'x') +
           "\r\nhello\r\n0\r\n\r\n",
       false, HttpReplyReader::State::kDone, 200, "hello"},
      {"a chunk size line one past it",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;" + std::string(1023, 'x') +
           "\r\nhello\r\n0\r\n\r\n",
       false, HttpReplyReader::State::kFailed, 0, ""},
      {"an interim 100 Continue, then the reply",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
       false, HttpReplyReader::State::kDone, 200, "ok"},
      {"a length of nine digits", "HTTP/1.1 200 OK\r\nContent-Length: 000000002\r\n\r\nok", false,
       HttpReplyReader::State::kDone, 200, "ok"},
      {"a length of ten digits", "HTTP/1.1 200 OK\r\nContent-Length: 0000000002\r\n\r\nok", false,
       HttpReplyReader::State::kFailed, 0, ""},
      {"a length at the body limit",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxHttpBody) + "\r\n\r\n" +
           std::string(kMaxHttpBody, 'x'),
       false, HttpReplyReader::State::kDone, 200, std::string(kMaxHttpBody, 'x')},
      {"a length one past it",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxHttpBody + 1) + "\r\n\r\n", false,
       HttpReplyReader::State::kFailed, 0, ""},
      {"chunks that end at the body limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffff\r\n" +
           std::string(0xfffff, 'x') + "\r\n1\r\nx\r\n0\r\n\r\n",
       false, HttpReplyReader::State::kDone, 200, std::string(kMaxHttpBody, 'x')},
      {"chunks one byte past it",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffff\r\n" +
           std::string(0xfffff, 'x') + "\r\n2\r\nxx\r\n0\r\n\r\n",
       false, HttpReplyReader::State::kFailed, 0, ""},
      {"chunks past the body limit",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nfffff\r\n" +
           std::string(0xfffff, 'x') + "\r\nfffff\r\n",
       false, HttpReplyReader::State::kFailed, 0, ""},
  };
  for (const HttpCase& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, c.bytes.size() + 1}) {
      HttpReplyReader reader;
      HttpReplyReader::State state = HttpReplyReader::State::kMore;
      for (std::size_t i = 0; i < c.bytes.size() && state == HttpReplyReader::State::kMore;
           i += piece) {
        state = reader.Feed(std::string_view(c.bytes).substr(i, piece));
      }
      if (c.closes && state == HttpReplyReader::State::kMore) state = reader.End();
      EXPECT_EQ(state, c.state) << c.name << ", pieces of " << piece;
      if (c.state == HttpReplyReader::State::kDone) {
        EXPECT_EQ(reader.reply().status, c.status) << c.name;
        EXPECT_EQ(reader.reply().body, c.body) << c.name;
      }
    }
  }
  // A body of megabytes sent without a length is cut off at the limit.
  HttpReplyReader reader;
  reader.Feed("HTTP/1.1 200 OK\r\n\r\n");
  HttpReplyReader::State state = HttpReplyReader::State::kMore;
  for (int i = 0; i < 40 && state == HttpReplyReader::State::kMore; ++i) {
    state = reader.Feed(std::string(64 * 1024, 'x'));
  }
  EXPECT_EQ(state, HttpReplyReader::State::kFailed);
}

TEST(HttpUrlTest, ReadsTheDevicesAddresses) {
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    const char* path;
  };
  const Case good[] = {
      {"http://192.168.1.64/onvif/device_service", "192.168.1.64", "80", "/onvif/device_service"},
      {"HTTP://cam:8080/onvif/media?x=1", "cam", "8080", "/onvif/media?x=1"},
      {"http://[fe80::1]:81/a", "fe80::1", "81", "/a"},
      {"http://h", "h", "80", "/"},
  };
  for (const Case& c : good) {
    const auto url = ParseHttpUrl(c.url);
    ASSERT_TRUE(url.has_value()) << c.url;
    EXPECT_EQ(url->host, c.host);
    EXPECT_EQ(url->port, c.port);
    EXPECT_EQ(url->path, c.path);
  }
  for (const char* bad :
       {"https://h/", "rtsp://h/", "http://", "http://u:p@h/", "http://h:0/", "http://h:99999/",
        "http://[::1/", "http://h/a b", "http://h/a\r\nX: y"}) {
    EXPECT_FALSE(ParseHttpUrl(bad).has_value()) << bad;
  }
}

// --- The conversation ------------------------------------------------------------------------

// Answers each request from a list, in order, and keeps what was asked.
class RecordedDevice : public SoapTransport {
 public:
  struct Answer {
    std::string operation;  // what the request must be
    HttpReply reply;
  };
  explicit RecordedDevice(std::vector<Answer> answers) : answers_(answers.begin(), answers.end()) {}
  HttpReply Post(const HttpUrl& url, const HttpHeaders& headers, const std::string& body) override {
    asked.push_back({url.path, headers, body, url.host + ":" + url.port});
    if (answers_.empty()) throw HttpFailure(rtsp::Verdict::kNoAnswer, "sem resposta");
    Answer next = answers_.front();
    answers_.pop_front();
    EXPECT_NE(body.find(next.operation), std::string::npos)
        << "expected " << next.operation << " in " << body.substr(0, 400);
    return next.reply;
  }
  // A GET is answered from the same list: its operation is the path it must be for.
  HttpReply Get(const HttpUrl& url, const HttpHeaders& headers, std::size_t maxBody) override {
    EXPECT_EQ(maxBody, kMaxPictureBody);
    return Post(url, headers, "GET " + url.path);
  }
  struct Asked {
    std::string path;
    HttpHeaders headers;
    std::string body;
    std::string hostPort;
  };
  std::vector<Asked> asked;

 private:
  std::deque<Answer> answers_;
};

HttpReply Ok(const std::string& body) {
  return {200, {}, Envelope12(body)};
}

const char kTime[] =
    "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time>"
    "<tt:Hour>12</tt:Hour><tt:Minute>0</tt:Minute><tt:Second>0</tt:Second></tt:Time><tt:Date>"
    "<tt:Year>2031</tt:Year><tt:Month>1</tt:Month><tt:Day>2</tt:Day></tt:Date></tt:UTCDateTime>"
    "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>";
const char kInformation[] =
    "<tds:GetDeviceInformationResponse><tds:Manufacturer>Fab</tds:Manufacturer><tds:Model>M"
    "</tds:Model><tds:FirmwareVersion>1</tds:FirmwareVersion></tds:GetDeviceInformationResponse>";
const char kInterfaces[] =
    "<tds:GetNetworkInterfacesResponse><tds:NetworkInterfaces token=\"eth0\"><tt:Info>"
    "<tt:HwAddress>00:12:34:ab:cd:ef</tt:HwAddress></tt:Info></tds:NetworkInterfaces>"
    "</tds:GetNetworkInterfacesResponse>";
const char kServices[] =
    "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/wsdl"
    "</tds:Namespace><tds:XAddr>http://10.0.0.9/media2</tds:XAddr></tds:Service>"
    "</tds:GetServicesResponse>";
const char kProfiles[] =
    "<tr2:GetProfilesResponse><tr2:Profiles token=\"a\"><tr2:Name>A</tr2:Name><tr2:Configurations>"
    "<tr2:VideoEncoder><tt:Encoding>H264</tt:Encoding></tr2:VideoEncoder></tr2:Configurations>"
    "</tr2:Profiles><tr2:Profiles token=\"b\"><tr2:Name>B</tr2:Name><tr2:Configurations>"
    "<tr2:VideoEncoder><tt:Encoding>H265</tt:Encoding></tr2:VideoEncoder></tr2:Configurations>"
    "</tr2:Profiles></tr2:GetProfilesResponse>";

std::string Uri(const std::string& uri) {
  return "<tr2:GetStreamUriResponse><tr2:Uri>" + uri + "</tr2:Uri></tr2:GetStreamUriResponse>";
}

const HttpUrl kService{"10.0.0.9", "80", "/onvif/device_service"};
// Our clock: 2026-12-16T23:00:00Z; the device's is years ahead.
const Clock kNow = [] {
  return std::chrono::system_clock::time_point(std::chrono::seconds(1797462000));
};

// A whole conversation with a device whose two profiles give these stream addresses.
std::vector<RecordedDevice::Answer> TwoProfiles(const std::string& first,
                                                const std::string& second) {
  return {{"GetSystemDateAndTime", Ok(kTime)},
          {"GetDeviceInformation", Ok(kInformation)},
          {"GetNetworkInterfaces", Ok(kInterfaces)},
          {"GetServices", Ok(kServices)},
          {"GetProfiles", Ok(kProfiles)},
          {"GetStreamUri", Ok(Uri(first))},
          {"GetStreamUri", Ok(Uri(second))}};
}

TEST(DeviceClientTest, AsksInOrderWithTheTokenOnTheDevicesClock) {
  RecordedDevice device(TwoProfiles("rtsp://10.0.0.9/a", "rtsp ://10.0.0.9/b"));
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  EXPECT_TRUE(report.media2);
  EXPECT_EQ(report.information.manufacturer, "Fab");
  ASSERT_EQ(report.streams.size(), 2u);
  EXPECT_EQ(report.streams[0].address, "rtsp://10.0.0.9/a");
  EXPECT_FALSE(report.streams[0].problem.has_value());
  ASSERT_TRUE(report.streams[1].problem.has_value());  // a blank: no player takes it
  EXPECT_EQ(report.streams[1].problem->verdict, rtsp::Verdict::kError);
  ASSERT_EQ(device.asked.size(), 7u);
  EXPECT_EQ(report.information.mac, "00:12:34:ab:cd:ef");
  // The clock is asked without a login; every other request carries the token, created on the
  // device's clock (2031-01-02T12:00:00Z, years off ours), and never the password.
  EXPECT_EQ(device.asked[0].body.find("UsernameToken"), std::string::npos);
  for (std::size_t i = 1; i < device.asked.size(); ++i) {
    const XmlElement sent = ParseXml(device.asked[i].body);
    EXPECT_EQ(sent.TextOf("Created"), "2031-01-02T12:00:00Z") << i;
    EXPECT_EQ(device.asked[i].body.find("segredo"), std::string::npos);
  }
  EXPECT_EQ(device.asked[4].path, "/media2");  // the media service's own address
  EXPECT_NE(device.asked[5].body.find("<tr2:ProfileToken>a</tr2:ProfileToken>"), std::string::npos);
}

// The MAC is for the site sheet only: a device that will not tell it is asked on; one that
// refuses the login there is refused.
TEST(DeviceClientTest, TheMacIsAskedForButNotNeeded) {
  const std::string fault = [](const char* code) {
    return std::string(
               "<env:Fault><env:Code><env:Value>env:Receiver</env:Value><env:Subcode>"
               "<env:Value>") +
           code +
           "</env:Value></env:Subcode></env:Code><env:Reason><env:Text>no</env:Text>"
           "</env:Reason></env:Fault>";
  }("ter:ActionNotSupported");
  std::vector<RecordedDevice::Answer> answers =
      TwoProfiles("rtsp://10.0.0.9/a", "rtsp://10.0.0.9/b");
  answers[2] = {"GetNetworkInterfaces", {500, {}, Envelope12(fault)}};
  RecordedDevice device(answers);
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  EXPECT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  EXPECT_EQ(report.information.mac, "");
  EXPECT_EQ(report.streams.size(), 2u);
}

// The picture: GetSnapshotUri, then its address with the login HTTP asks for (Digest; Basic
// over plain HTTP only where allowed), kept only as a whole JPEG; whatever fails is a note, never
// the device's outcome.
TEST(DeviceClientTest, ThePictureIsAskedForWithDigestAndCheckedAsAJpeg) {
  const std::string jpeg = Jpeg(0xC0, 640, 360);
  const HttpReply digest{
      401, {{"www-authenticate", "Digest realm=\"cam\", qop=\"auth\", nonce=\"p1\""}}, ""};
  const HttpReply basic{401, {{"www-authenticate", "Basic realm=\"cam\""}}, ""};
  const struct {
    const char* name;
    std::vector<HttpReply> replies;  // to the GETs of the picture
    HttpBasic allowed;
    std::string note;  // "" when the picture is taken
    std::string uri = "http://10.0.0.9/snap.jpg";
  } cases[] = {
      {"behind Digest", {digest, {200, {}, jpeg}}, HttpBasic::kRefused, ""},
      {"Basic, refused",
       {basic},
       HttpBasic::kRefused,
       "o aparelho só dá a imagem com a senha em texto claro (HTTP Basic); para mandá-la assim "
       "mesmo, use --permitir-http-basic"},
      {"Basic, allowed", {basic, {200, {}, jpeg}}, HttpBasic::kAllowed, ""},
      {"refused after the login",
       {digest, digest},
       HttpBasic::kRefused,
       "HTTP 401 no endereço da imagem"},
      {"an error page",
       {{200, {}, "<html>erro</html>"}},
       HttpBasic::kRefused,
       "o aparelho deu uma imagem que não é um JPEG inteiro"},
      {"an address that is not http://",
       {},
       HttpBasic::kRefused,
       "o aparelho deu um endereço de imagem que não é http://",
       "rtsp://10.0.0.9/snap"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<RecordedDevice::Answer> answers =
        TwoProfiles("rtsp://10.0.0.9/a", "rtsp://10.0.0.9/b");
    answers.push_back({"GetSnapshotUri", Ok("<tr2:GetSnapshotUriResponse><tr2:Uri>" + k.uri +
                                            "</tr2:Uri></tr2:GetSnapshotUriResponse>")});
    for (const HttpReply& reply : k.replies) answers.push_back({"GET /snap.jpg", reply});
    RecordedDevice device(answers);
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow,
                                          {k.allowed, Snapshot::kTaken, {}, {}});
    EXPECT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
    EXPECT_EQ(report.snapshotNote, k.note);
    EXPECT_EQ(report.snapshot, k.note.empty() ? jpeg : "");
    if (k.note.empty()) {
      EXPECT_EQ(report.snapshotSize.width, 640u);
      const std::string& sent = device.asked.back().headers.back().second;
      EXPECT_EQ(sent.substr(0, sent.find(' ')),
                k.allowed == HttpBasic::kAllowed ? "Basic" : "Digest");
    }
  }
}

TEST(DeviceClientTest, AnswersHttpDigestWhenTheDeviceAsks) {
  HttpReply challenge{
      401, {{"www-authenticate", "Digest realm=\"r\", qop=\"auth\", nonce=\"n1\""}}, ""};
  RecordedDevice device({{"GetSystemDateAndTime", Ok(kTime)},
                         {"GetDeviceInformation", challenge},
                         {"GetDeviceInformation", Ok(kInformation)},
                         {"GetNetworkInterfaces", Ok(kInterfaces)},
                         {"GetServices", Ok(kServices)},
                         {"GetProfiles", Ok(kProfiles)},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/a"))},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/b"))}});
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  const auto authorization = [](const RecordedDevice::Asked& a) {
    for (const auto& [name, value] : a.headers) {
      if (name == "Authorization") return value;
    }
    return std::string();
  };
  EXPECT_EQ(authorization(device.asked[1]), "");
  for (std::size_t i = 2; i < device.asked.size(); ++i) {
    EXPECT_EQ(authorization(device.asked[i]).rfind("Digest username=\"admin\"", 0), 0u) << i;
    EXPECT_EQ(authorization(device.asked[i]).find("segredo"), std::string::npos);
  }
}

// A device behind NAT names itself by its LAN address: its services are called, and its streams
// written, on the host the user dialled.
TEST(DialledHostTest, ALocalOnlyHostOfAnotherNetworkIsTheDialledOne) {
  const std::tuple<const char*, const char*, std::optional<std::string>> cases[] = {
      {"rtsp://192.168.1.64:554/Streaming/101", "cam.example.com",
       "rtsp://cam.example.com:554/Streaming/101"},
      {"rtsp://127.0.1.1/live", "203.0.113.5", "rtsp://203.0.113.5/live"},
      {"rtsp://0.0.0.0:8554/a?b=c", "2001:db8::1", "rtsp://[2001:db8::1]:8554/a?b=c"},
      {"rtsp://:554/a", "h", "rtsp://h:554/a"},
      {"rtsp:///a", "h", "rtsp://h/a"},
      {"rtsp://10.1.2.3:/a", "h", "rtsp://h/a"},
      {"rtsp://u:p@10.1.2.3:554/a", "h", "rtsp://u:p@h:554/a"},
      {"rtsp://[fe80::1]:554/a", "h", "rtsp://h:554/a"},
      {"rtsp://[fd00::5]/a", "h", "rtsp://h/a"},
      {"rtsp://172.16.0.1/a", "h", "rtsp://h/a"},
      {"rtsp://172.31.0.10/a", "h", "rtsp://h/a"},  // 172.16/12 to its last block
      {"rtsp://169.254.3.4/a", "h", "rtsp://h/a"},
      // Left as they are: a host others can reach, the dialled one, a name.
      {"rtsp://203.0.113.9/a", "h", std::nullopt},
      {"rtsp://172.32.0.1/a", "h", std::nullopt},
      {"rtsp://192.168.1.64/a", "192.168.1.64", std::nullopt},
      {"rtsp://[fe80::1]/a", "[fe80::1]", std::nullopt},
      {"rtsp://cam.local/a", "h", std::nullopt},
      {"rtsp://1.2.3.4.5/a", "h", std::nullopt},
      {"RTSP://10.1.2.3/a", "h", "RTSP://h/a"},
      {"http://10.1.2.3/a", "h", std::nullopt},  // only RTSP addresses
      {"\x01\x01"
       "0\r\n\r\nR",
       "h", std::nullopt},  // no scheme at all
  };
  for (const auto& [address, dialled, expected] : cases) {
    EXPECT_EQ(WithDialledHost(address, dialled), expected) << address;
  }
}

TEST(DeviceClientTest, ServicesAndStreamsOfAnotherNetworkGoToTheDialledHost) {
  RecordedDevice device(
      {{"GetSystemDateAndTime", Ok(kTime)},
       {"GetDeviceInformation", Ok(kInformation)},
       {"GetNetworkInterfaces", Ok(kInterfaces)},
       {"GetServices",
        Ok("<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/"
           "wsdl</tds:Namespace><tds:XAddr>http://192.168.1.64:8080/onvif/media2</tds:XAddr>"
           "</tds:Service></tds:GetServicesResponse>")},
       {"GetProfiles", Ok(kProfiles)},
       {"GetStreamUri", Ok(Uri("rtsp://192.168.1.64:554/a"))},
       {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9:554/b"))}});
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  ASSERT_EQ(device.asked.size(), 7u);
  EXPECT_EQ(device.asked[4].hostPort, "10.0.0.9:80");
  EXPECT_EQ(device.asked[4].path, "/onvif/media2");
  ASSERT_EQ(report.streams.size(), 2u);
  EXPECT_EQ(report.streams[0].address, "rtsp://10.0.0.9:554/a");
  EXPECT_EQ(report.streams[0].deviceAddress, "rtsp://192.168.1.64:554/a");
  EXPECT_EQ(report.streams[1].address, "rtsp://10.0.0.9:554/b");
  EXPECT_EQ(report.streams[1].deviceAddress, "");
  EXPECT_EQ(report.notes,
            std::vector<std::string>{"o aparelho deu endereços de stream com o host 192.168.1.64, "
                                     "que é de outra rede: escritos com 10.0.0.9 (url_aparelho "
                                     "tem o que ele deu)"});
}

// Anything may answer as a device: what its answers name on another host is asked on the host
// dialled (or that answered), or, for a stream, given without the login.
TEST(DialledHostTest, EachAddressADeviceNamesIsAskedWhereTheLoginMayGo) {
  const HttpUrl dialled{"10.0.0.9", "8080", "/onvif/device_service"};
  const struct {
    const char* address;
    rtsp::DeviceAddresses addresses;
    const char* asked;  // host:port path, "" for none
    const char* elsewhere;
  } services[] = {
      {"http://10.0.0.9/onvif/media", rtsp::DeviceAddresses::kPinned, "10.0.0.9:80 /onvif/media",
       ""},
      {"http://203.0.113.7/onvif/media", rtsp::DeviceAddresses::kPinned,
       "10.0.0.9:8080 /onvif/media", "203.0.113.7"},
      {"http://203.0.113.7/onvif/media", rtsp::DeviceAddresses::kTrusted,
       "203.0.113.7:80 /onvif/media", ""},
      {"http://127.0.0.1/snap.jpg", rtsp::DeviceAddresses::kTrusted, "10.0.0.9:8080 /snap.jpg",
       "127.0.0.1"},
      {"http://:80/onvif/media_service", rtsp::DeviceAddresses::kPinned,
       "10.0.0.9:80 /onvif/media_service", ""},
      {"http:///onvif/media", rtsp::DeviceAddresses::kPinned, "10.0.0.9:80 /onvif/media", ""},
      {"rtsp://10.0.0.9/a", rtsp::DeviceAddresses::kPinned, "", ""},
  };
  for (const auto& k : services) {
    std::string elsewhere = "x";
    const std::optional<HttpUrl> url = ServiceOnDialledHost(
        k.address, dialled, rtsp::LoginScope(dialled.host, k.addresses), &elsewhere);
    EXPECT_EQ(url ? url->host + ":" + url->port + " " + url->path : "", k.asked) << k.address;
    EXPECT_EQ(url ? elsewhere : "", k.elsewhere) << k.address;
  }

  const struct {
    const char* address;
    rtsp::DeviceAddresses addresses;
    PinnedStream pinned;
  } streams[] = {
      {"rtsp://10.0.0.9/a", rtsp::DeviceAddresses::kPinned, {"rtsp://10.0.0.9/a", "", ""}},
      {"rtsp://192.168.1.64:554/a",
       rtsp::DeviceAddresses::kPinned,
       {"rtsp://10.0.0.9:554/a", "rtsp://192.168.1.64:554/a", ""}},
      {"rtsp://203.0.113.7/a",
       rtsp::DeviceAddresses::kPinned,
       {"rtsp://203.0.113.7/a", "", "203.0.113.7"}},
      {"rtsp://u:p@cam.example/a",
       rtsp::DeviceAddresses::kPinned,
       {"rtsp://u:p@cam.example/a", "", "cam.example"}},
      {"rtsp://203.0.113.7/a", rtsp::DeviceAddresses::kTrusted, {"rtsp://203.0.113.7/a", "", ""}},
      {"rtsp://127.0.0.1/a",
       rtsp::DeviceAddresses::kTrusted,
       {"rtsp://10.0.0.9/a", "rtsp://127.0.0.1/a", ""}},
  };
  for (const auto& k : streams) {
    const PinnedStream pinned = PinStream(k.address, rtsp::LoginScope("10.0.0.9", k.addresses));
    EXPECT_EQ(pinned.address, k.pinned.address) << k.address;
    EXPECT_EQ(pinned.deviceAddress, k.pinned.deviceAddress) << k.address;
    EXPECT_EQ(pinned.otherHost, k.pinned.otherHost) << k.address;
  }

  // A dialled host no address can hold is never written in: the address stays as given, and
  // its host gets no login.
  const PinnedStream odd = PinStream("rtsp://192.168.1.64/a", rtsp::LoginScope("cam@x.example"));
  EXPECT_EQ(odd.address, "rtsp://192.168.1.64/a");
  EXPECT_EQ(odd.otherHost, "192.168.1.64");

  // A found device is asked on the address it answered from.
  const struct {
    std::vector<std::string> xaddrs;
    rtsp::DeviceAddresses addresses;
    const char* asked;
    const char* elsewhere;
  } answers[] = {
      {{"http://10.0.0.5/onvif/device_service"},
       rtsp::DeviceAddresses::kPinned,
       "10.0.0.9:80 /onvif/device_service",
       "10.0.0.5"},
      {{"http://[fe80::1]/x", "http://10.0.0.9:8000/onvif/device_service"},
       rtsp::DeviceAddresses::kPinned,
       "10.0.0.9:8000 /onvif/device_service",
       ""},
      {{"http://10.0.0.5/a", "http://10.0.0.9/b"},
       rtsp::DeviceAddresses::kTrusted,
       "10.0.0.9:80 /b",
       ""},
      {{"http://10.0.0.5/a"}, rtsp::DeviceAddresses::kTrusted, "10.0.0.5:80 /a", ""},
      {{"http://127.0.0.1:81/a"}, rtsp::DeviceAddresses::kTrusted, "10.0.0.9:81 /a", "127.0.0.1"},
      {{"http://:8080/onvif/device_service"},
       rtsp::DeviceAddresses::kPinned,
       "10.0.0.9:8080 /onvif/device_service",
       ""},
      {{"urn:uuid:1", "https://10.0.0.9/a"}, rtsp::DeviceAddresses::kPinned, "", ""},
  };
  for (const auto& k : answers) {
    std::string elsewhere = "x";
    const std::optional<HttpUrl> url = ServiceOfAnswer(
        k.xaddrs, "10.0.0.9", rtsp::LoginScope("10.0.0.9", k.addresses), &elsewhere);
    EXPECT_EQ(url ? url->host + ":" + url->port + " " + url->path : "", k.asked) << k.xaddrs[0];
    EXPECT_EQ(url ? elsewhere : "", k.elsewhere) << k.xaddrs[0];
  }
}

TEST(DeviceClientTest, NoLoginGoesToAnotherHostTheDeviceNames) {
  std::vector<RecordedDevice::Answer> answers = {
      {"GetSystemDateAndTime", Ok(kTime)},
      {"GetDeviceInformation", Ok(kInformation)},
      {"GetNetworkInterfaces", Ok(kInterfaces)},
      // No host at all, as some devices write it: the dialled one.
      {"GetServices",
       Ok("<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver20/media/"
          "wsdl</tds:Namespace><tds:XAddr>http://:80/onvif/media2</tds:XAddr>"
          "</tds:Service></tds:GetServicesResponse>")},
      {"GetProfiles", Ok(kProfiles)},
      {"GetStreamUri", Ok(Uri("rtsp://203.0.113.7:554/a"))},
      {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/b"))},
      {"GetSnapshotUri", Ok("<tr2:GetSnapshotUriResponse><tr2:Uri>http://198.51.100.3:8000/s.jpg"
                            "</tr2:Uri></tr2:GetSnapshotUriResponse>")},
      {"GET /s.jpg", {200, {}, Jpeg(0xC0, 64, 48)}},
  };
  for (const auto addresses : {rtsp::DeviceAddresses::kPinned, rtsp::DeviceAddresses::kTrusted}) {
    const bool trusted = addresses == rtsp::DeviceAddresses::kTrusted;
    SCOPED_TRACE(trusted ? "trusted" : "pinned");
    RecordedDevice device(answers);
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow,
                                          {HttpBasic::kRefused, Snapshot::kTaken, addresses, {}});
    ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
    ASSERT_EQ(device.asked.size(), 9u);
    for (std::size_t i = 0; i < device.asked.size(); ++i) {
      EXPECT_EQ(device.asked[i].hostPort, i == 8 && trusted ? "198.51.100.3:8000" : "10.0.0.9:80")
          << i;
    }
    ASSERT_EQ(report.streams.size(), 2u);
    EXPECT_EQ(report.streams[0].address, "rtsp://203.0.113.7:554/a");
    EXPECT_EQ(report.streams[0].withheld.empty(), trusted);
    EXPECT_EQ(report.streams[1].withheld, "");
    EXPECT_FALSE(report.snapshot.empty());
    const std::vector<std::string> notes = {
        "endereços de stream escritos e testados sem o usuário e a senha: o host 203.0.113.7 não "
        "é o aparelho perguntado (10.0.0.9) e não recebe o usuário e a senha; para mandá-los, use "
        "--confiar-endereco-do-aparelho",
        "imagem pedida a 10.0.0.9:80, e não ao endereço que o aparelho deu: o host 198.51.100.3 "
        "não é o aparelho perguntado (10.0.0.9) e não recebe o usuário e a senha; para mandá-los, "
        "use --confiar-endereco-do-aparelho"};
    EXPECT_EQ(report.notes, trusted ? std::vector<std::string>{} : notes);
  }
}

// A recorder lists a profile a channel and stream; past kMaxProfiles the rest are left, with a
// note, and never asked for.
TEST(DeviceClientTest, ProfilesAreReadUpToTheirBound) {
  for (const std::size_t count : {kMaxProfiles, kMaxProfiles + 1}) {
    SCOPED_TRACE(count);
    std::string profiles = "<tr2:GetProfilesResponse>";
    for (std::size_t i = 0; i < count; ++i) {
      profiles += "<tr2:Profiles token=\"p" + std::to_string(i) +
                  "\"><tr2:Name>P</tr2:Name><tr2:Configurations><tr2:VideoEncoder><tt:Encoding>"
                  "H264</tt:Encoding></tr2:VideoEncoder></tr2:Configurations></tr2:Profiles>";
    }
    std::vector<RecordedDevice::Answer> answers = {
        {"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", Ok(kInformation)},
        {"GetNetworkInterfaces", Ok(kInterfaces)},
        {"GetServices", Ok(kServices)},
        {"GetProfiles", Ok(profiles + "</tr2:GetProfilesResponse>")}};
    for (std::size_t i = 0; i < count; ++i) {
      answers.push_back({"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/" + std::to_string(i)))});
    }
    RecordedDevice device(answers);
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
    ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
    EXPECT_EQ(report.streams.size(), kMaxProfiles);
    EXPECT_EQ(device.asked.size(), 5 + kMaxProfiles);
    EXPECT_EQ(report.notes, count > kMaxProfiles
                                ? std::vector<std::string>{"o aparelho deu 129 perfis: lidos os "
                                                           "128 primeiros"}
                                : std::vector<std::string>{});
  }
}

// A device that answers each request after `pause`, by the operation asked, and within the
// limits a transport keeps (the time limit, and the device's deadline).
class SlowDevice : public SoapTransport {
 public:
  SlowDevice(std::chrono::milliseconds pause, std::chrono::milliseconds limit, std::string profiles)
      : pause_(pause), limit_(limit), profiles_(std::move(profiles)) {}
  void Until(std::chrono::steady_clock::time_point deadline) override { deadline_ = deadline; }
  HttpReply Post(const HttpUrl&, const HttpHeaders&, const std::string& body) override {
    const auto now = std::chrono::steady_clock::now();
    const auto end = std::min(now + limit_, deadline_.value_or(now + limit_));
    if (now + pause_ > end) {
      std::this_thread::sleep_until(end);
      throw HttpFailure(rtsp::Verdict::kNoAnswer, "sem resposta HTTP");
    }
    std::this_thread::sleep_for(pause_);
    const std::pair<const char*, std::string> answers[] = {
        {"GetSystemDateAndTime", kTime},
        {"GetDeviceInformation", kInformation},
        {"GetNetworkInterfaces", kInterfaces},
        {"GetServices", kServices},
        {"GetProfiles", profiles_},
        {"GetStreamUri", Uri("rtsp://10.0.0.9/a")}};
    for (const auto& [operation, reply] : answers) {
      if (body.find(operation) != std::string::npos) return Ok(reply);
    }
    return {500, {}, ""};
  }

 private:
  std::chrono::milliseconds pause_, limit_;
  std::string profiles_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
};

// Devices of a search, two at a time, a host's in turn: each ends at its budget, and what was
// not begun when the run's budget ran out is not asked. Host a has five service addresses, b
// one; each device lists every profile it may and takes longer on them than its budget allows:
// a's first three fill the run's budget (three turns of the longest a device may take), its
// fourth and fifth are left.
TEST(AskDevicesTest, EachDeviceWithinItsBudgetAndTheRunWithinItsOwn) {
  using std::chrono::milliseconds;
  std::string profiles = "<tr2:GetProfilesResponse>";
  for (std::size_t i = 0; i < kMaxProfiles; ++i) {
    profiles += "<tr2:Profiles token=\"p" + std::to_string(i) +
                "\"><tr2:Configurations><tr2:VideoEncoder><tt:Encoding>H264</tt:Encoding>"
                "</tr2:VideoEncoder></tr2:Configurations></tr2:Profiles>";
  }
  profiles += "</tr2:GetProfilesResponse>";
  // Each request well within the limit, and the device's 5 + 128 of them far past its budget
  // of 5 + 128 / 8 limits.
  const milliseconds limit(80), pause(20);
  std::vector<HttpUrl> services;
  for (const char* port : {"1", "2", "3", "4", "5"}) services.push_back({"a", port, "/"});
  services.push_back({"b", "1", "/"});
  AskSettings settings;
  settings.limit = limit;
  std::vector<std::pair<std::size_t, rtsp::Verdict>> ended;
  std::vector<std::string> notAsked;
  const auto started = std::chrono::steady_clock::now();
  AskDevices(
      services, {"admin", "segredo"}, settings, 2,
      [&](std::size_t i, DeviceReport report) {
        ended.emplace_back(i, report.outcome.verdict);
        if (!report.outcome.asked) notAsked.push_back(report.outcome.detail);
      },
      [&](milliseconds each) { return std::make_unique<SlowDevice>(pause, each, profiles); });
  const auto took = std::chrono::steady_clock::now() - started;
  using V = rtsp::Verdict;
  EXPECT_EQ(ended, (std::vector<std::pair<std::size_t, V>>{{0, V::kOk},
                                                           {1, V::kOk},
                                                           {2, V::kOk},
                                                           {3, V::kNoAnswer},
                                                           {4, V::kNoAnswer},
                                                           {5, V::kOk}}));
  EXPECT_EQ(notAsked,
            std::vector<std::string>(2, "não perguntado: a busca passou do tempo que tem"));
  const milliseconds run = RunBudget(limit, services.size(), 2, Snapshot::kNone);
  EXPECT_EQ(run, 3 * DeviceBudget(limit, kMaxProfiles, Snapshot::kNone));
  EXPECT_GE(took, run);
  EXPECT_LT(took, run + 3 * limit + milliseconds(1500));
}

// A host that refused the login on one of its service addresses is not asked on the others; the
// other hosts are asked as ever.
TEST(AskDevicesTest, AHostThatRefusedTheLoginIsAskedOnNoOtherPort) {
  struct Refusing : SoapTransport {
    Refusing(std::mutex& m, std::vector<std::string>& a) : mutex(m), asked(a) {}
    HttpReply Post(const HttpUrl& url, const HttpHeaders&, const std::string& body) override {
      {
        const std::lock_guard lock(mutex);
        asked.push_back(url.host + ":" + url.port);
      }
      if (body.find("GetSystemDateAndTime") != std::string::npos) return Ok(kTime);
      return {401, {}, ""};
    }
    HttpReply Get(const HttpUrl&, const HttpHeaders&, std::size_t) override {
      return {404, {}, ""};
    }
    std::mutex& mutex;
    std::vector<std::string>& asked;
  };
  std::mutex mutex;
  std::vector<std::string> asked;
  const std::vector<HttpUrl> services = {{"a", "80", "/"}, {"A", "8080", "/"}, {"b", "80", "/"}};
  AskSettings settings;
  settings.limit = std::chrono::milliseconds(500);
  std::vector<rtsp::Outcome> outcomes(services.size());
  AskDevices(
      services, {"admin", "segredo"}, settings, 1,
      [&](std::size_t i, DeviceReport report) { outcomes[i] = report.outcome; },
      [&](std::chrono::milliseconds) { return std::make_unique<Refusing>(mutex, asked); });
  EXPECT_EQ(asked, (std::vector<std::string>{"a:80", "a:80", "b:80", "b:80"}));
  EXPECT_EQ(outcomes[1].detail,
            "não perguntado: o aparelho recusou a senha por outra porta, e não recebe outra "
            "tentativa, para não bloquear o usuário");
  EXPECT_EQ(outcomes[2].verdict, rtsp::Verdict::kPasswordRefused);
}

// A refused password is offered no more: once refused, the device's run ends there, wherever the
// refusal comes, so that a device that locks the user out after a few refusals sees one.
TEST(DeviceClientTest, ARefusedPasswordIsOfferedOnceWhereverItIsRefused) {
  const HttpReply refused{
      400,
      {},
      Envelope12("<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>"
                 "ter:NotAuthorized</env:Value></env:Subcode></env:Code><env:Reason><env:Text>"
                 "Sender not Authorized</env:Text></env:Reason></env:Fault>")};
  // Media2 and the older Media both offered: a refusal on Media2 is not tried again on Media.
  const std::string bothMedia =
      "<tds:GetServicesResponse><tds:Service><tds:Namespace>http://www.onvif.org/ver10/media/wsdl"
      "</tds:Namespace><tds:XAddr>http://10.0.0.9/media</tds:XAddr></tds:Service><tds:Service>"
      "<tds:Namespace>http://www.onvif.org/ver20/media/wsdl</tds:Namespace><tds:XAddr>"
      "http://10.0.0.9/media2</tds:XAddr></tds:Service></tds:GetServicesResponse>";
  const struct {
    const char* name;
    std::vector<RecordedDevice::Answer> answers;  // the last is the refusal
  } cases[] = {
      {"GetProfiles of Media2",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", Ok(kInformation)},
        {"GetNetworkInterfaces", Ok(kInterfaces)},
        {"GetServices", Ok(bothMedia)},
        {"GetProfiles", refused},
        {"GetProfiles", Ok(kProfiles)}}},
      {"the first profile's GetStreamUri",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", Ok(kInformation)},
        {"GetNetworkInterfaces", Ok(kInterfaces)},
        {"GetServices", Ok(kServices)},
        {"GetProfiles", Ok(kProfiles)},
        {"GetStreamUri", refused},
        {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/b"))}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    RecordedDevice device(k.answers);
    rtsp::RefusedLogins refused;
    AskSettings settings;
    settings.refused = &refused;
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow, settings);
    EXPECT_EQ(report.outcome.verdict, rtsp::Verdict::kPasswordRefused) << report.outcome.detail;
    // Asked up to the refusal, and not once after it.
    EXPECT_EQ(device.asked.size(), k.answers.size() - 1);
    // The run knows it: asked again in the same run, the device is sent no login at all.
    EXPECT_TRUE(refused.Refused(kService.host, kService.port, "admin"));
    RecordedDevice again(k.answers);
    const DeviceReport second = AskDevice(again, kService, {"admin", "segredo"}, kNow, settings);
    EXPECT_EQ(second.outcome.verdict, rtsp::Verdict::kPasswordRefused);
    EXPECT_FALSE(second.outcome.asked);
    ASSERT_EQ(again.asked.size(), 1u);  // the clock, which goes without a login
    EXPECT_EQ(again.asked[0].body.find("UsernameToken"), std::string::npos);
  }
  // A Fault on the clock, asked without a login, is no refused login: the device is asked on.
  RecordedDevice clockRefused(
      {{"GetSystemDateAndTime", refused}, {"GetDeviceInformation", Ok(kInformation)}});
  rtsp::RefusedLogins run;
  AskSettings settings;
  settings.refused = &run;
  AskDevice(clockRefused, kService, {"admin", "segredo"}, kNow, settings);
  EXPECT_GE(clockRefused.asked.size(), 2u);
  EXPECT_FALSE(run.Refused(kService.host, kService.port, "admin"));
}

// A device that speaks only SOAP 1.1 is asked again in 1.1, and in 1.1 from then on.
TEST(DeviceClientTest, SoapOneOneWhenTheDeviceAnswersOneTwoWithNothing) {
  const std::string mismatch =
      "<env:Fault><env:Code><env:Value>env:VersionMismatch</env:Value></env:Code><env:Reason>"
      "<env:Text>1.1 only</env:Text></env:Reason></env:Fault>";
  for (const HttpReply& first :
       {HttpReply{200, {}, ""}, HttpReply{500, {}, Envelope12(mismatch)}, HttpReply{415, {}, ""},
        // 415 with the web server's own error page, which is no envelope at all.
        HttpReply{415, {}, "<html><body><h1>415 Unsupported Media Type</h1></body></html>"}}) {
    std::vector<RecordedDevice::Answer> answers =
        TwoProfiles("rtsp://10.0.0.9/a", "rtsp://10.0.0.9/b");
    answers.insert(answers.begin(), {"GetSystemDateAndTime", first});
    RecordedDevice device(answers);
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
    ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk)
        << first.status << ": " << report.outcome.detail;
    EXPECT_EQ(report.streams.size(), 2u);
    const auto header = [](const RecordedDevice::Asked& a, const std::string& name) {
      for (const auto& [n, value] : a.headers) {
        if (n == name) return value;
      }
      return std::string();
    };
    EXPECT_EQ(header(device.asked[0], "Content-Type").rfind("application/soap+xml", 0), 0u);
    for (std::size_t i = 1; i < device.asked.size(); ++i) {
      EXPECT_EQ(header(device.asked[i], "Content-Type"), "text/xml; charset=utf-8") << i;
      EXPECT_EQ(header(device.asked[i], "SOAPAction").rfind("\"http://www.onvif.org/", 0), 0u) << i;
      EXPECT_NE(device.asked[i].body.find("http://schemas.xmlsoap.org/soap/envelope/"),
                std::string::npos)
          << i;
    }
  }
}

// A refused login with the device's clock far from ours names the clock as the likely cause.
TEST(DeviceClientTest, ARefusalSaysWhenTheClockIsOff) {
  const std::string refused =
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>"
      "ter:NotAuthorized</env:Value></env:Subcode></env:Code><env:Reason><env:Text>no</env:Text>"
      "</env:Reason></env:Fault>";
  const auto at = [](int hour, int minute) {
    return Ok(
        "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:UTCDateTime><tt:Time>"
        "<tt:Hour>" +
        std::to_string(hour) + "</tt:Hour><tt:Minute>" + std::to_string(minute) +
        "</tt:Minute><tt:Second>0</tt:Second></tt:Time><tt:Date><tt:Year>2026</tt:Year>"
        "<tt:Month>12</tt:Month><tt:Day>16</tt:Day></tt:Date></tt:UTCDateTime>"
        "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>");
  };
  const std::pair<HttpReply, std::string> cases[] = {
      {at(23, 4), ""},  // kNow is 23:00: four minutes is no cause
      {at(23, 6),
       "; o relógio do aparelho está 6 min à frente deste computador, causa provável "
       "da recusa: acerte o relógio do aparelho (NTP)"},
      {at(20, 0),
       "; o relógio do aparelho está 3 h atrás deste computador, causa provável da "
       "recusa: acerte o relógio do aparelho (NTP)"},
  };
  for (const auto& [clock, hint] : cases) {
    RecordedDevice device({{"GetSystemDateAndTime", clock},
                           {"GetDeviceInformation", {400, {}, Envelope12(refused)}}});
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
    EXPECT_EQ(report.outcome.verdict, rtsp::Verdict::kPasswordRefused);
    EXPECT_EQ(report.outcome.detail,
              "SOAP Fault em GetDeviceInformation: no (ter:NotAuthorized)" + hint);
  }
}

// As devices take Digest: at the clock too, a nonce per service's address, a stale one answered
// once with the fresh one (and a second stale one is a refusal).
TEST(DeviceClientTest, DigestAtTheClockPerPathAndStaleOnce) {
  const auto challenge = [](const std::string& nonce, bool stale = false) {
    return HttpReply{401,
                     {{"www-authenticate", "Digest realm=\"r\", qop=\"auth\", nonce=\"" + nonce +
                                               "\"" + (stale ? ", stale=true" : "")}},
                     ""};
  };
  RecordedDevice device({{"GetSystemDateAndTime", challenge("n0")},
                         {"GetSystemDateAndTime", Ok(kTime)},
                         {"GetDeviceInformation", Ok(kInformation)},
                         {"GetNetworkInterfaces", Ok(kInterfaces)},
                         {"GetServices", Ok(kServices)},
                         {"GetProfiles", challenge("n2")},  // the media service's own nonce
                         {"GetProfiles", Ok(kProfiles)},
                         {"GetStreamUri", challenge("n3", true)},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/a"))},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/b"))}});
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  const auto nonce = [&](std::size_t i) {
    for (const auto& [name, value] : device.asked[i].headers) {
      if (name != "Authorization") continue;
      const std::size_t at = value.find("nonce=\"") + 7;
      return value.substr(at, value.find('"', at) - at);
    }
    return std::string("(none)");
  };
  const std::vector<std::string> sent = {nonce(0), nonce(1), nonce(2), nonce(3), nonce(4),
                                         nonce(5), nonce(6), nonce(7), nonce(8), nonce(9)};
  EXPECT_EQ(sent, (std::vector<std::string>{"(none)", "n0", "n0", "n0", "n0", "n0", "n2", "n2",
                                            "n3", "n3"}));

  RecordedDevice staleTwice({{"GetSystemDateAndTime", Ok(kTime)},
                             {"GetDeviceInformation", challenge("n0")},
                             {"GetDeviceInformation", challenge("n1", true)},
                             {"GetDeviceInformation", challenge("n2", true)}});
  EXPECT_EQ(AskDevice(staleTwice, kService, {"admin", "segredo"}, kNow).outcome.verdict,
            rtsp::Verdict::kPasswordRefused);
  EXPECT_EQ(staleTwice.asked.size(), 4u);
}

// HTTP Basic over plain HTTP is the password in the clear: sent only when the user allows it;
// a device that also offers Digest gets Digest either way.
TEST(DeviceClientTest, BasicOverHttpOnlyWhenAllowed) {
  const auto authorizations = [](const RecordedDevice& device) {
    std::vector<std::string> sent;
    for (const RecordedDevice::Asked& a : device.asked) {
      for (const auto& [name, value] : a.headers) {
        if (name == "Authorization") sent.push_back(value.substr(0, value.find(' ')));
      }
    }
    return sent;
  };
  const HttpReply basicOnly{401, {{"www-authenticate", "Basic realm=\"cam\""}}, ""};
  RecordedDevice refused(
      {{"GetSystemDateAndTime", Ok(kTime)}, {"GetDeviceInformation", basicOnly}});
  const DeviceReport report = AskDevice(refused, kService, {"admin", "segredo"}, kNow);
  EXPECT_EQ(report.outcome.verdict, rtsp::Verdict::kError);
  EXPECT_EQ(report.outcome.detail,
            "HTTP 401 em GetDeviceInformation: o aparelho só aceita a senha em texto claro (HTTP "
            "Basic sem criptografia); para mandá-la assim mesmo, use --permitir-http-basic");
  EXPECT_TRUE(authorizations(refused).empty());

  std::vector<RecordedDevice::Answer> answers =
      TwoProfiles("rtsp://10.0.0.9/a", "rtsp://10.0.0.9/b");
  answers.insert(answers.begin() + 1, {"GetDeviceInformation", basicOnly});
  RecordedDevice allowed(answers);
  EXPECT_EQ(
      AskDevice(allowed, kService, {"admin", "segredo"}, kNow, {HttpBasic::kAllowed, {}, {}, {}})
          .outcome.verdict,
      rtsp::Verdict::kOk);
  EXPECT_EQ(authorizations(allowed), std::vector<std::string>(6, "Basic"));

  const HttpReply both{401,
                       {{"www-authenticate", "Basic realm=\"cam\""},
                        {"www-authenticate", "Digest realm=\"cam\", nonce=\"n\""}},
                       ""};
  answers[1] = {"GetDeviceInformation", both};
  RecordedDevice digest(answers);
  EXPECT_EQ(AskDevice(digest, kService, {"admin", "segredo"}, kNow).outcome.verdict,
            rtsp::Verdict::kOk);
  EXPECT_EQ(authorizations(digest), std::vector<std::string>(6, "Digest"));
}

TEST(DeviceClientTest, EveryRefusalHasItsVerdict) {
  struct Case {
    const char* name;
    std::vector<RecordedDevice::Answer> answers;
    rtsp::Verdict verdict;
    const char* detail;  // what the detail starts with
  };
  const std::string notAuthorized =
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>"
      "ter:NotAuthorized</env:Value></env:Subcode></env:Code><env:Reason><env:Text>no</env:Text>"
      "</env:Reason></env:Fault>";
  const std::string otherFault =
      "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason>"
      "<env:Text>ocupado</env:Text></env:Reason></env:Fault>";
  const Case cases[] = {
      {"nothing answers", {}, rtsp::Verdict::kNoAnswer, "sem resposta"},
      {"not found",
       {{"GetSystemDateAndTime", {404, {}, "nada"}}},
       rtsp::Verdict::kNotFound,
       "HTTP 404 em /onvif/device_service"},
      {"not XML",
       {{"GetSystemDateAndTime", {200, {}, "<html>"}}},
       rtsp::Verdict::kError,
       "resposta a GetSystemDateAndTime: XML "},
      {"the login refused",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", {400, {}, Envelope12(notAuthorized)}}},
       rtsp::Verdict::kPasswordRefused,
       "SOAP Fault em GetDeviceInformation: no (ter:NotAuthorized)"},
      {"a Fault",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", {500, {}, Envelope12(otherFault)}}},
       rtsp::Verdict::kError,
       "SOAP Fault em GetDeviceInformation: ocupado (env:Receiver)"},
      {"401 twice",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation",
         {401, {{"www-authenticate", "Digest realm=\"r\", nonce=\"n\""}}, ""}},
        {"GetDeviceInformation",
         {401, {{"www-authenticate", "Digest realm=\"r\", nonce=\"n\""}}, ""}}},
       rtsp::Verdict::kPasswordRefused,
       "HTTP 401 em GetDeviceInformation"},
      {"the password echoed in a Fault, percent-encoded",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation",
         {500,
          {},
          Envelope12("<env:Fault><env:Reason><env:Text>senha s%65gredo errada</env:Text>"
                     "</env:Reason></env:Fault>")}}},
       rtsp::Verdict::kError,
       "SOAP Fault em GetDeviceInformation: senha *** errada"},
      {"no media service",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", Ok(kInformation)},
        {"GetNetworkInterfaces", Ok(kInterfaces)},
        {"GetServices", Ok(otherFault)},
        {"GetCapabilities", Ok("<tds:GetCapabilitiesResponse/>")}},
       rtsp::Verdict::kError,
       "o aparelho não diz onde está o serviço de mídia"},
      {"no profiles",
       {{"GetSystemDateAndTime", Ok(kTime)},
        {"GetDeviceInformation", Ok(kInformation)},
        {"GetNetworkInterfaces", Ok(kInterfaces)},
        {"GetServices", Ok(kServices)},
        {"GetProfiles", Ok("<tr2:GetProfilesResponse/>")}},
       rtsp::Verdict::kNotFound,
       "o aparelho não tem perfis de mídia"},
  };
  for (const Case& c : cases) {
    RecordedDevice device(c.answers);
    const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
    EXPECT_EQ(report.outcome.verdict, c.verdict) << c.name << ": " << report.outcome.detail;
    EXPECT_EQ(report.outcome.detail.rfind(c.detail, 0), 0u)
        << c.name << ": " << report.outcome.detail;
    EXPECT_EQ(report.outcome.detail.find("segredo"), std::string::npos);
  }
}

TEST(DeviceClientTest, AStreamAddressThatEchoesThePasswordIsRefusedWithoutIt) {
  RecordedDevice device(TwoProfiles("http://admin:segredo@10.0.0.9/a", "rtsp://10.0.0.9/b"));
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.streams.size(), 2u);
  ASSERT_TRUE(report.streams[0].problem.has_value());
  EXPECT_EQ(report.streams[0].problem->detail,
            "o aparelho deu um endereço que não é rtsp://: \"http://admin:***@10.0.0.9/a\"");
}

TEST(DeviceClientTest, AClockRefusedWithAFaultLeavesOurs) {
  const std::string refused =
      "<env:Fault><env:Code><env:Value>env:Sender</env:Value><env:Subcode><env:Value>"
      "ter:NotAuthorized</env:Value></env:Subcode></env:Code><env:Reason><env:Text>no</env:Text>"
      "</env:Reason></env:Fault>";
  RecordedDevice device({{"GetSystemDateAndTime", {400, {}, Envelope12(refused)}},
                         {"GetDeviceInformation", Ok(kInformation)},
                         {"GetNetworkInterfaces", Ok(kInterfaces)},
                         {"GetServices", Ok(kServices)},
                         {"GetProfiles", Ok(kProfiles)},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/a"))},
                         {"GetStreamUri", Ok(Uri("rtsp://10.0.0.9/b"))}});
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  EXPECT_EQ(ParseXml(device.asked[1].body).TextOf("Created"), "2026-12-16T23:00:00Z");
}

TEST(DeviceClientTest, MediaWhenNoMedia2AndGetCapabilitiesWhenNoGetServices) {
  RecordedDevice device(
      {{"GetSystemDateAndTime", Ok(kTime)},
       {"GetDeviceInformation", Ok(kInformation)},
       {"GetNetworkInterfaces", Ok(kInterfaces)},
       {"GetServices",
        {400,
         {},
         Envelope12("<env:Fault><env:Reason><env:Text>x</env:Text>"
                    "</env:Reason></env:Fault>")}},
       {"GetCapabilities", Ok("<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Media><tt:XAddr>"
                              "http://10.0.0.9/media</tt:XAddr></tt:Media></tds:Capabilities>"
                              "</tds:GetCapabilitiesResponse>")},
       {"trt:GetProfiles", Ok("<trt:GetProfilesResponse><trt:Profiles token=\"p\"><tt:Name>P"
                              "</tt:Name><tt:VideoEncoderConfiguration><tt:Encoding>H264"
                              "</tt:Encoding></tt:VideoEncoderConfiguration></trt:Profiles>"
                              "</trt:GetProfilesResponse>")},
       {"RTP-Unicast", Ok("<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>rtsp://10.0.0.9/p"
                          "</tt:Uri></trt:MediaUri></trt:GetStreamUriResponse>")}});
  const DeviceReport report = AskDevice(device, kService, {"admin", "segredo"}, kNow);
  ASSERT_EQ(report.outcome.verdict, rtsp::Verdict::kOk) << report.outcome.detail;
  EXPECT_FALSE(report.media2);
  ASSERT_EQ(report.streams.size(), 1u);
  EXPECT_EQ(report.streams[0].address, "rtsp://10.0.0.9/p");
}

TEST(DeviceClientTest, StreamAddressesAPlayerCannotTakeAreRefused) {
  const std::string tooLong = "rtsp://h/" + std::string(4096, 'a');
  for (const std::string& bad : {std::string("http://h/a"), std::string("rtsp:/h"), std::string(),
                                 std::string("rtsp://h/a b"), std::string("rtsp://h/a\r\nX: y"),
                                 std::string("file:///etc/passwd"), tooLong}) {
    EXPECT_TRUE(CheckStreamAddress(bad).has_value()) << bad;
  }
  for (const char* good : {"rtsp://h/a", "RTSP://h:554/a?b=1&c=2"}) {
    EXPECT_FALSE(CheckStreamAddress(good).has_value()) << good;
  }
}

// --- WS-Discovery ----------------------------------------------------------------------------

TEST(DiscoveryTest, ReadsTheMatchesOfOurProbeOnly) {
  const std::string reply =
      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
      "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
      "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Header><a:RelatesTo>"
      "urn:uuid:1</a:RelatesTo></e:Header><e:Body><d:ProbeMatches><d:ProbeMatch>"
      "<a:EndpointReference><a:Address>urn:uuid:dev</a:Address></a:EndpointReference>"
      "<d:Scopes> onvif://www.onvif.org/name/C%C3%A2mera%20Port%C3%A3o "
      "onvif://www.onvif.org/hardware/X%31 onvif://www.onvif.org/location/city/Recife "
      "onvif://www.onvif.org/name/second</d:Scopes><d:XAddrs>http://10.0.0.9/onvif/device_service "
      "http://[fe80::9]/onvif/device_service</d:XAddrs></d:ProbeMatch></d:ProbeMatches></e:Body>"
      "</e:Envelope>";
  const XmlElement envelope = ParseXml(reply);
  const auto devices = ReadProbeMatches(envelope, "urn:uuid:1");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].endpoint, "urn:uuid:dev");
  EXPECT_EQ(devices[0].name, "Câmera Portão");
  EXPECT_EQ(devices[0].hardware, "X1");
  EXPECT_EQ(devices[0].location, "city/Recife");
  EXPECT_EQ(devices[0].xaddrs, (std::vector<std::string>{"http://10.0.0.9/onvif/device_service",
                                                         "http://[fe80::9]/onvif/device_service"}));
  EXPECT_TRUE(ReadProbeMatches(envelope, "urn:uuid:2").empty());  // an answer to someone else
  const XmlElement probe = ParseXml(ProbeMessage("urn:uuid:1", "dn:NetworkVideoTransmitter"));
  EXPECT_EQ(probe.TextOf("MessageID"), "urn:uuid:1");
  EXPECT_EQ(probe.TextOf("Types"), "dn:NetworkVideoTransmitter");
}

}  // namespace
}  // namespace gerador::onvif
