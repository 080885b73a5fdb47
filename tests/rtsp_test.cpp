// The RTSP client against recorded replies: the reply and SDP parsers, Digest and Basic, and the
// probe's whole conversation, fed in pieces of every size.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "rtsp/authentication.h"
#include "rtsp/crypto.h"
#include "rtsp/device_queue.h"
#include "rtsp/parameter_sets.h"
#include "rtsp/probe.h"
#include "rtsp/reply_parser.h"
#include "rtsp/sdp.h"
#include "rtsp/secret_mask.h"

namespace gerador::rtsp {
namespace {

// Replies as the GStreamer RTSP server sent them (dates left out).
constexpr char kOptionsOk[] =
    "RTSP/1.0 200 OK\r\nCSeq: 1\r\nPublic: OPTIONS, DESCRIBE, ANNOUNCE, GET_PARAMETER, PAUSE, "
    "PLAY, RECORD, SETUP, SET_PARAMETER, TEARDOWN\r\nServer: GStreamer RTSP server\r\n\r\n";
constexpr char kChallenge[] =
    "RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Basic realm=\"GStreamer RTSP "
    "Server\"\r\nWWW-Authenticate: Digest realm=\"GStreamer RTSP Server\", "
    "nonce=\"eec19e86e54b2b24\"\r\nServer: GStreamer RTSP server\r\n\r\n";
constexpr char kSdp[] =
    "v=0\r\no=- 13902677970840627195 1 IN IP4 127.0.0.1\r\ns=Session streamed with GStreamer\r\n"
    "t=0 0\r\na=control:*\r\na=range:npt=now-\r\nm=video 0 RTP/AVP 96\r\nc=IN IP4 0.0.0.0\r\n"
    "a=rtpmap:96 H264/90000\r\na=framerate:10\r\na=fmtp:96 packetization-mode=1;"
    "sprop-parameter-sets=Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwCkeLF1,aM48gA==;profile-level-id=42c015\r\n"
    "a=control:stream=0\r\n";
constexpr char kUri[] = "rtsp://127.0.0.1:39945/h264/ch1/main/av_stream";

std::string Describe(int cseq, const std::string& sdp = kSdp) {
  return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
         "\r\nContent-Type: application/sdp\r\nContent-Base: " + kUri +
         "/\r\nContent-Length: " + std::to_string(sdp.size()) + "\r\n\r\n" + sdp;
}
std::string SetupOk(int cseq) {
  return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
         "\r\nTransport: RTP/AVP/TCP;unicast;interleaved=0-1;ssrc=1AE426B6;mode=\"PLAY\"\r\n"
         "Session: CCt1KSPB1Gsn84Ys;timeout=60\r\n\r\n";
}
std::string Status(int cseq, const std::string& status) {
  return "RTSP/1.0 " + status + "\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n";
}
// An interleaved frame holding an RTP packet (version 2) or, with rtp false, anything else.
std::string Frame(int channel, bool rtp = true) {
  std::string payload(12, '\0');
  payload[0] = rtp ? '\x80' : '\x00';
  return std::string{'$', static_cast<char>(channel), '\0', static_cast<char>(payload.size())} +
         payload;
}

// --- the reply parser ---------------------------------------------------------------------

// What the parser makes of `input` fed `chunk` bytes at a time, one word per event; "clean" or
// "cut" says how a connection ending there would have ended.
std::vector<std::string> Events(const std::string& input, std::size_t chunk) {
  ReplyParser parser;
  std::vector<std::string> events;
  for (std::size_t at = 0; at < input.size(); at += chunk) {
    parser.Feed(std::string_view(input).substr(at, chunk));
    for (;;) {
      const ReplyParser::Event e = parser.Next();
      if (e == ReplyParser::Event::kNeedMore) break;
      if (e == ReplyParser::Event::kReply) {
        events.push_back("reply " + std::to_string(parser.reply().status) + " body " +
                         std::to_string(parser.reply().body.size()));
      } else if (e == ReplyParser::Event::kFrame) {
        events.push_back("frame " + std::to_string(parser.frameChannel()) + " " +
                         std::to_string(parser.frame().size()));
      } else {
        events.push_back("error " + parser.error());
        return events;
      }
    }
  }
  events.push_back(parser.EndedCleanly() ? "clean" : "cut");
  return events;
}

// A reply with `count` headers, and one whose one header line is `length` bytes long.
std::string WithHeaders(std::size_t count) {
  std::string reply = "RTSP/1.0 200 OK\r\n";
  for (std::size_t i = 0; i < count; ++i) reply += "X-" + std::to_string(i) + ": y\r\n";
  return reply + "\r\n";
}
std::string WithLine(std::size_t length) {
  return "RTSP/1.0 200 OK\r\nX: " + std::string(length - 3, 'x') + "\r\n\r\n";
}

struct ParserCase {
  const char* name;
  std::string input;
  std::vector<std::string> events;
};

TEST(ReplyParserTest, ReadsRepliesAndFramesHoweverTheyArePieced) {
  const std::vector<ParserCase> cases = {
      {"options", kOptionsOk, {"reply 200 body 0", "clean"}},
      {"describe with body",
       Describe(3),
       {"reply 200 body " + std::to_string(std::size(kSdp) - 1), "clean"}},
      {"frames around a reply",
       Frame(0) + SetupOk(4) + Frame(1, false),
       {"frame 0 12", "reply 200 body 0", "frame 1 12", "clean"}},
      {"a blank line before a reply",
       "\r\n" + std::string(kOptionsOk),
       {"reply 200 body 0", "clean"}},
      {"a folded line with no header before it",
       "RTSP/1.0 200 OK\r\n  folded\r\n\r\n",
       {"error cabeçalho da resposta malformado"}},
      {"bare LF line ends", "RTSP/1.0 404 Not Found\nCSeq: 2\n\n", {"reply 404 body 0", "clean"}},
      {"status line without a reason", "RTSP/1.0 200\r\n\r\n", {"reply 200 body 0", "clean"}},
      {"a request from the server is read past",
       "GET_PARAMETER rtsp://x/ RTSP/1.0\r\nCSeq: 9\r\nContent-Length: 3\r\n\r\nabc" +
           Status(2, "200 OK"),
       {"reply 200 body 0", "clean"}},
      {"ends inside the headers", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n", {"cut"}},
      {"ends inside the body", "RTSP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", {"cut"}},
      {"ends inside a frame", Frame(0).substr(0, 7), {"cut"}},
      {"HTTP, not RTSP",
       "HTTP/1.1 400 Bad Request\r\n\r\n",
       {"error a resposta não é RTSP, é HTTP: \"HTTP/1.1 400 Bad Request\""}},
      {"binary garbage",
       std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n", 12),
       {"error a resposta não é RTSP: \"???????????\""}},
      {"negative Content-Length",
       "RTSP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n",
       {"error Content-Length inválido: \"-5\""}},
      {"Content-Length not a number",
       "RTSP/1.0 200 OK\r\nContent-Length: 12abc\r\n\r\n",
       {"error Content-Length inválido: \"12abc\""}},
      {"Content-Length above the limit",
       "RTSP/1.0 200 OK\r\nContent-Length: 2000000\r\n\r\n",
       {"error Content-Length de 2000000 bytes, acima de 1048576"}},
      {"header without a colon",
       "RTSP/1.0 200 OK\r\nno colon here\r\n\r\n",
       {"error cabeçalho da resposta malformado: \"no colon here\""}},
      {"a status of four digits",
       "RTSP/1.0 2000 OK\r\n\r\n",
       {"error a resposta não é RTSP: \"RTSP/1.0 2000 OK\""}},
      {"a status of four digits and no reason",
       "RTSP/1.0 2000\r\n\r\n",
       {"error a resposta não é RTSP: \"RTSP/1.0 2000\""}},
      // The limits, at the limit and one past it; a line's limit does not count its CR LF.
      {"headers up to the limit",
       WithHeaders(ReplyParser::kMaxHeaders),
       {"reply 200 body 0", "clean"}},
      {"one header past the limit",
       WithHeaders(ReplyParser::kMaxHeaders + 1),
       {"error a resposta tem mais de 100 cabeçalhos"}},
      {"a line up to the limit", WithLine(ReplyParser::kMaxLine), {"reply 200 body 0", "clean"}},
      {"a line one past the limit",
       WithLine(ReplyParser::kMaxLine + 1),
       {"error linha da resposta com mais de 8192 bytes"}},
  };
  for (const ParserCase& c : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, c.input.size()}) {
      EXPECT_EQ(Events(c.input, chunk), c.events) << c.name << ", " << chunk << " bytes at a time";
    }
  }
}

TEST(ReplyParserTest, HeadersAreFoundByNameAndFoldedLinesJoined) {
  ReplyParser parser;
  parser.Feed(
      "RTSP/1.0 401 Unauthorized\r\ncseq: 2\r\nWWW-Authenticate: Basic realm=\"a\"\r\n"
      "www-authenticate: Digest realm=\"b\",\r\n  nonce=\"n\"\r\n\r\n");
  ASSERT_EQ(parser.Next(), ReplyParser::Event::kReply);
  const Reply& reply = parser.reply();
  EXPECT_EQ(reply.statusLine, "RTSP/1.0 401 Unauthorized");
  ASSERT_NE(reply.Header("CSeq"), nullptr);
  EXPECT_EQ(*reply.Header("CSeq"), "2");
  const auto challenges = reply.Headers("WWW-Authenticate");
  ASSERT_EQ(challenges.size(), 2u);
  EXPECT_EQ(*challenges[1], "Digest realm=\"b\", nonce=\"n\"");
  EXPECT_EQ(reply.Header("Session"), nullptr);
}

TEST(ReplyParserTest, AMegabyteLineIsRefusedWithoutBeingKept) {
  ReplyParser parser;
  const std::string piece(4096, 'A');
  std::size_t fed = 0;
  ReplyParser::Event e = ReplyParser::Event::kNeedMore;
  while (fed < (1u << 20) && e == ReplyParser::Event::kNeedMore) {
    parser.Feed(piece);
    fed += piece.size();
    e = parser.Next();
  }
  EXPECT_EQ(e, ReplyParser::Event::kError);
  EXPECT_EQ(parser.error(), "linha da resposta com mais de 8192 bytes");
  EXPECT_LE(fed, ReplyParser::kMaxLine + piece.size());
  // Also inside the headers, and for a status line sent whole.
  for (const std::string& input : {"RTSP/1.0 200 OK\r\nX: " + std::string(20000, 'x') + "\r\n\r\n",
                                   "RTSP/1.0 200 " + std::string(20000, 'x') + "\r\n\r\n"}) {
    EXPECT_EQ(Events(input, input.size()).front(),
              "error linha da resposta com mais de 8192 bytes");
  }
}

TEST(ReplyParserTest, WhatWasReadIsDroppedSoTheBufferStaysSmall) {
  ReplyParser parser;
  const std::string frame =
      "$" + std::string(1, '\0') + "\x04" + std::string(1, '\0') + std::string(1024, 'r');
  std::size_t most = 0;
  for (int i = 0; i < 2000; ++i) {  // 2 MB of frames, fed in pieces that straddle them
    for (std::size_t at = 0; at < frame.size(); at += 300) {
      parser.Feed(std::string_view(frame).substr(at, 300));
      while (parser.Next() == ReplyParser::Event::kFrame) EXPECT_EQ(parser.frame().size(), 1024u);
      most = std::max(most, parser.buffered());
    }
  }
  EXPECT_LT(most, 3 * frame.size());
}

// --- the session description --------------------------------------------------------------

TEST(SdpTest, FindsTheFirstVideoTrack) {
  struct Case {
    const char* name;
    std::string sdp;
    bool video;
    std::string control, codec, sessionControl;
  };
  const std::vector<Case> cases = {
      {"recorded", kSdp, true, "stream=0", "H264", "*"},
      {"audio first, then H.265 video",
       "v=0\nm=audio 0 RTP/AVP 0\na=control:trackID=1\nm=video 0 RTP/AVP 98\n"
       "a=rtpmap:97 H264/90000\na=rtpmap:98 H265/90000\na=control:trackID=2\n"
       "m=video 0 RTP/AVP 96\na=control:trackID=3\n",
       true, "trackID=2", "H265", ""},
      {"static payload type without rtpmap", "v=0\r\nm=video 0 RTP/AVP 26\r\n", true, "", "JPEG",
       ""},
      {"audio only", "v=0\r\nm=audio 0 RTP/AVP 8\r\na=control:trackID=0\r\n", false, "", "", ""},
      {"not an SDP at all", std::string("\x01\x02m=vide", 9), false, "", "", ""},
      {"absolute control", "m=video 0 RTP/AVP 96\r\na=control:rtsp://10.0.0.1/ch1/track1\r\n", true,
       "rtsp://10.0.0.1/ch1/track1", "", ""},
  };
  for (const Case& c : cases) {
    const SessionDescription sdp = ParseSdp(c.sdp);
    ASSERT_EQ(sdp.video.has_value(), c.video) << c.name;
    EXPECT_EQ(sdp.control, c.sessionControl) << c.name;
    if (!c.video) continue;
    EXPECT_EQ(sdp.video->control, c.control) << c.name;
    EXPECT_EQ(sdp.video->codec, c.codec) << c.name;
  }
}

TEST(SdpTest, TheSpsOfEachCodecsParameterPaddedOrNot) {
  const auto spsOf = [](const std::string& fmtp) {
    return ParseSdp("v=0\r\nm=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 " + fmtp +
                    "\r\n")
        .video->sps;
  };
  const std::string h264 = *FromBase64("Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg==");
  const std::string h265 = *FromBase64("QgEBAWAAAAMAkAAAAwAAAwBdoAKAgC0WWVlSk4XgLQEAAAMD6QAAdTAI");
  // H.264's sets hold the PPS too, in either order; some devices leave the padding out.
  EXPECT_EQ(spsOf("sprop-parameter-sets=aM48gA==,Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg=="), h264);
  EXPECT_EQ(spsOf("packetization-mode=1; sprop-parameter-sets=Z0LAKNoB4AiflwEQAAADABAAAAMDIPGDKg"),
            h264);
  EXPECT_EQ(
      spsOf(
          "sprop-vps=QAEMAf//;sprop-sps=QgEBAWAAAAMAkAAAAwAAAwBdoAKAgC0WWVlSk4XgLQEAAAMD6QAAdTAI"),
      h265);
  // An H.265 set under H.264's name is no H.264 SPS; nor is text that is not Base64.
  EXPECT_EQ(spsOf("sprop-parameter-sets=QgEBAWAAAAMAkAAAAwAAAwBdoAKAgC0WWVlSk4XgLQEAAAMD6QAAdTAI"),
            "");
  EXPECT_EQ(spsOf("sprop-parameter-sets=Z0L*AKNo"), "");
}

TEST(SdpTest, ControlAddressesResolveAgainstTheBase) {
  const std::string base = "rtsp://h:554/cam/realmonitor?channel=1&subtype=0";
  EXPECT_EQ(ResolveControl(base, "trackID=0"), base + "/trackID=0");
  EXPECT_EQ(ResolveControl(base + "/", "trackID=0"), base + "/trackID=0");
  EXPECT_EQ(ResolveControl(base, "*"), base);
  EXPECT_EQ(ResolveControl(base, ""), base);
  EXPECT_EQ(ResolveControl(base, "RTSP://other/x"), "RTSP://other/x");
}

// --- authentication -----------------------------------------------------------------------

TEST(CryptoTest, SystemPrimitivesGiveTheStandardValues) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Base64("Aladdin:open sesame"), "QWxhZGRpbjpvcGVuIHNlc2FtZQ==");  // RFC 7617
  EXPECT_EQ(Base64("usuário:sé"), "dXN1w6FyaW86c8Op");
  EXPECT_EQ(Base64(""), "");
  const std::string a = RandomHex(8), b = RandomHex(8);
  EXPECT_EQ(a.size(), 16u);
  EXPECT_NE(a, b);
}

std::vector<Challenge> Challenges(const std::string& header) {
  return ParseChallenges({&header});
}

TEST(AuthenticationTest, DigestWithQopAuthGivesTheRfcResponse) {
  // RFC 2617, section 3.5.
  std::string why;
  auto auth = Authenticator::Choose(
      Challenges("Digest realm=\"testrealm@host.com\", qop=\"auth,auth-int\", "
                 "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", "
                 "opaque=\"5ccc069c403ebaf9f0171e9517f40e41\""),
      {"Mufasa", "Circle Of Life"}, why, [] { return std::string("0a4f113b"); });
  ASSERT_TRUE(auth) << why;
  EXPECT_EQ(auth->Authorization("GET", "/dir/index.html"),
            "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
            "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
            "response=\"6629fae49393a05397450978507c4ef1\", qop=auth, nc=00000001, "
            "cnonce=\"0a4f113b\", opaque=\"5ccc069c403ebaf9f0171e9517f40e41\"");
  // The next request counts on.
  EXPECT_NE(auth->Authorization("GET", "/dir/index.html")
                .find("response=\"15b6bb427e3fecd23a43cb702ce447d5\", qop=auth, nc=00000002"),
            std::string::npos);
}

TEST(AuthenticationTest, DigestWithoutQopAndMd5Sess) {
  // Responses worked out apart from this code (Python's hashlib, RFC 2617's formulas).
  struct Case {
    const char* name;
    std::string challenge;
    Credentials login;
    const char* method;
    std::string uri;
    std::string authorization;  // the whole header
  };
  const Case cases[] = {
      {"MD5, no qop",
       "Digest realm=\"GStreamer RTSP Server\", nonce=\"eec19e86e54b2b24\"",
       {"admin", "s3nh@:x"},
       "DESCRIBE",
       kUri,
       std::string("Digest username=\"admin\", realm=\"GStreamer RTSP Server\", "
                   "nonce=\"eec19e86e54b2b24\", uri=\"") +
           kUri + "\", response=\"4d47de6ee7bdd1cee93f5964b498b42b\""},
      {"a backslash in the user: escaped on the wire, hashed as typed",
       "Digest realm=\"GStreamer RTSP Server\", nonce=\"eec19e86e54b2b24\"",
       {"DOM\\user", "s3nh@:x"},
       "DESCRIBE",
       kUri,
       std::string("Digest username=\"DOM\\\\user\", realm=\"GStreamer RTSP Server\", "
                   "nonce=\"eec19e86e54b2b24\", uri=\"") +
           kUri + "\", response=\"c6e93d4412ccd5b82e3bfe6b237e1164\""},
      {"MD5-sess with qop=auth",
       "Digest realm=\"testrealm@host.com\", algorithm=MD5-sess, qop=auth, "
       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
       {"Mufasa", "Circle Of Life"},
       "GET",
       "/dir/index.html",
       "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
       "response=\"8e3825c57e897f5a0dec6c2d4e5059d0\", qop=auth, nc=00000001, "
       "cnonce=\"0a4f113b\", algorithm=MD5-sess"},
      {"MD5-sess without qop: the cnonce still goes into HA1 and the header",
       "Digest realm=\"testrealm@host.com\", algorithm=MD5-sess, "
       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\"",
       {"Mufasa", "Circle Of Life"},
       "GET",
       "/dir/index.html",
       "Digest username=\"Mufasa\", realm=\"testrealm@host.com\", "
       "nonce=\"dcd98b7102dd2f0e8b11d0f600bfb0c093\", uri=\"/dir/index.html\", "
       "response=\"4726bc10c33fa6cb357eb27807b1cce8\", cnonce=\"0a4f113b\", algorithm=MD5-sess"},
  };
  for (const Case& c : cases) {
    std::string why;
    auto auth = Authenticator::Choose(Challenges(c.challenge), c.login, why,
                                      [] { return std::string("0a4f113b"); });
    ASSERT_TRUE(auth) << c.name << ": " << why;
    EXPECT_EQ(auth->Authorization(c.method, c.uri), c.authorization) << c.name;
  }
}

TEST(AuthenticationTest, ChoosesDigestOverBasicAndBasicOverTheUnknown) {
  struct Case {
    const char* name;
    std::vector<std::string> headers;
    const char* starts;  // the Authorization's start; nullptr: no answer
    const char* why;
  };
  const std::vector<Case> cases = {
      {"Basic first, Digest second",
       {"Basic realm=\"r\"", "Digest realm=\"r\", nonce=\"n\""},
       "Digest username=\"u\\\"q\"",
       ""},
      {"both in one header",
       {"Basic realm=\"r\", Digest realm=\"r\", nonce=\"n\""},
       "Digest username=",
       ""},
      {"Basic only", {"Basic realm=\"r\""}, "Basic dSJxOnA6QA==", ""},
      {"a parameter before any scheme", {"realm=\"x\", Basic realm=\"r\""}, "Basic ", ""},
      {"escapes in a quoted value",
       {"Digest realm=\"a\\\"b\", nonce=\"n\""},
       "Digest username=\"u\\\"q\", realm=\"a\\\"b\", nonce=\"n\"",
       ""},
      {"Digest SHA-256 and Basic",
       {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256", "Basic realm=\"r\""},
       "Basic ",
       ""},
      {"Digest SHA-256 only",
       {"Digest realm=\"r\", nonce=\"n\", algorithm=SHA-256"},
       nullptr,
       "o aparelho pede Digest com um algoritmo que não é MD5"},
      {"Digest without a nonce",
       {"Digest realm=\"r\""},
       nullptr,
       "o aparelho pede Digest sem nonce"},
      // auth-int would hash the body into every response; it is not answered as auth.
      {"Digest with qop auth-int only",
       {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\""},
       nullptr,
       "o aparelho pede Digest com qop=auth-int, que não é suportado"},
      {"Digest with qop auth-int only, and Basic",
       {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int\"", "Basic realm=\"r\""},
       "Basic ",
       ""},
      {"Digest with qop auth-int or auth",
       {"Digest realm=\"r\", nonce=\"n\", qop=\"auth-int, auth\""},
       "Digest username=",
       ""},
      {"no challenge", {}, nullptr, "401 sem desafio WWW-Authenticate"},
      {"another scheme",
       {"Negotiate abc"},
       nullptr,
       "o aparelho pede autenticação negotiate, que não é Digest nem Basic"},
  };
  for (const Case& c : cases) {
    std::vector<const std::string*> headers;
    for (const std::string& h : c.headers) headers.push_back(&h);
    std::string why;
    auto auth = Authenticator::Choose(ParseChallenges(headers), {"u\"q", "p:@"}, why);
    if (c.starts == nullptr) {
      EXPECT_FALSE(auth) << c.name;
      EXPECT_EQ(why, c.why) << c.name;
      continue;
    }
    ASSERT_TRUE(auth) << c.name;
    EXPECT_EQ(auth->Authorization("DESCRIBE", "rtsp://h/").rfind(c.starts, 0), 0u)
        << c.name << ": " << auth->Authorization("DESCRIBE", "rtsp://h/");
  }
}

// --- the probe ----------------------------------------------------------------------------

class RecordingTransport : public Transport {
 public:
  void Send(std::string bytes) override { sent.push_back(std::move(bytes)); }
  void Close() override { ++closes; }
  unsigned OpenUdp() override {
    ++udpOpened;
    return udpPort;
  }
  void Reconnect(const std::string& host, const std::string& port) override {
    reconnects.push_back(host + " " + port);
  }
  std::vector<std::string> reconnects;
  std::vector<std::string> sent;
  int closes = 0;
  int udpOpened = 0;
  unsigned udpPort = 5000;  // 0: none could be bound
};

// One probe, its transport, and the replies fed in pieces of `chunk` bytes.
struct Conversation {
  explicit Conversation(Target target, std::size_t chunk = 1 << 20)
      : probe(std::move(target), transport, [] { return std::string("0a4f113b"); }), chunk(chunk) {
    probe.Connected();
  }
  void Reply(const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      probe.Received(std::string_view(bytes).substr(at, chunk));
    }
  }
  // The request line of the last request sent.
  std::string LastRequest() const {
    return transport.sent.empty()
               ? ""
               : transport.sent.back().substr(0, transport.sent.back().find("\r\n"));
  }
  bool LastHas(const std::string& text) const {
    return !transport.sent.empty() && transport.sent.back().find(text) != std::string::npos;
  }
  RecordingTransport transport;
  Probe probe;
  std::size_t chunk;
};

Target Device(std::optional<Credentials> login = Credentials{"admin", "s3nh@:x"}) {
  Target t;
  t.host = "127.0.0.1";
  t.port = "39945";
  t.uri = kUri;
  t.credentials = login;
  t.secret = login ? login->password : "";
  return t;
}

TEST(ProbeTest, AWholeSessionWithDigestEndsOkOnTheFirstRtpPacket) {
  for (std::size_t chunk : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
    SCOPED_TRACE("replies " + std::to_string(chunk) + " bytes at a time");
    Conversation c(Device(), chunk);
    EXPECT_EQ(c.LastRequest(), std::string("OPTIONS ") + kUri + " RTSP/1.0");
    EXPECT_FALSE(c.LastHas("Authorization"));  // never before the device asks
    c.Reply(kOptionsOk);
    EXPECT_EQ(c.LastRequest(), std::string("DESCRIBE ") + kUri + " RTSP/1.0");
    EXPECT_TRUE(c.LastHas("Accept: application/sdp\r\n"));
    EXPECT_FALSE(c.LastHas("Authorization"));
    c.Reply(kChallenge);
    EXPECT_EQ(c.LastRequest(), std::string("DESCRIBE ") + kUri + " RTSP/1.0");
    EXPECT_TRUE(c.LastHas("CSeq: 3\r\n"));
    EXPECT_TRUE(c.LastHas("response=\"4d47de6ee7bdd1cee93f5964b498b42b\""));
    c.Reply(Describe(3));
    EXPECT_EQ(c.LastRequest(), std::string("SETUP ") + kUri + "/stream=0 RTSP/1.0");
    EXPECT_TRUE(c.LastHas("Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"));
    EXPECT_TRUE(c.LastHas("Authorization: Digest username=\"admin\""));
    c.Reply(SetupOk(4));
    EXPECT_EQ(c.LastRequest(), std::string("PLAY ") + kUri + "/ RTSP/1.0");
    EXPECT_TRUE(c.LastHas("Session: CCt1KSPB1Gsn84Ys\r\n"));
    EXPECT_FALSE(c.probe.done());
    // RTCP on channel 1 and a frame that is not RTP do not count; data may come before the reply.
    c.Reply(Frame(1) + Frame(0, false) + Status(5, "200 OK"));
    EXPECT_FALSE(c.probe.done());
    c.Reply(Frame(0));
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
    EXPECT_EQ(c.probe.outcome().detail, "RTP de H264 por TCP, 320x240, 10 fps");
    EXPECT_EQ(c.LastRequest(), std::string("TEARDOWN ") + kUri + "/ RTSP/1.0");
    EXPECT_EQ(c.transport.closes, 1);
    for (const std::string& request : c.transport.sent) {
      EXPECT_EQ(request.find("s3nh@:x"), std::string::npos) << request;
      EXPECT_EQ(request.find(" rtsp://admin"), std::string::npos) << request;
    }
  }
}

TEST(ProbeTest, TheRtpChannelAndSessionAreTheOnesTheDeviceChose) {
  Conversation c(Device(std::nullopt));
  c.Reply(kOptionsOk);
  c.Reply(Describe(2));
  c.Reply(
      "RTSP/1.0 200 OK\r\nCSeq: 3\r\nTransport: RTP/AVP/TCP;unicast;interleaved=6-7\r\n"
      "Session: 42 ; timeout=60\r\n\r\n");
  EXPECT_TRUE(c.LastHas("Session: 42\r\n"));
  c.Reply(Status(4, "200 OK") + Frame(0));
  EXPECT_FALSE(c.probe.done());
  c.Reply(Frame(6));
  EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
}

// SETUP's answer for RTP over UDP to the client ports the probe bound.
std::string SetupUdpOk(int cseq) {
  return "RTSP/1.0 200 OK\r\nCSeq: " + std::to_string(cseq) +
         "\r\nTransport: RTP/AVP;unicast;client_port=5000-5001;server_port=6970-6971\r\n"
         "Session: 7\r\n\r\n";
}

TEST(ProbeTest, ADeviceThatRefusesTcpIsAskedForUdp) {
  const std::string udpSetup = std::string("SETUP ") + kUri + "/stream=0 RTSP/1.0";
  for (const char* refusal : {"461 Unsupported Transport", "400 Bad Request"}) {
    SCOPED_TRACE(refusal);
    Conversation c(Device(std::nullopt));
    c.Reply(kOptionsOk);
    c.Reply(Describe(2));
    ASSERT_TRUE(c.LastHas("Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n"));
    EXPECT_EQ(c.transport.udpOpened, 0);  // ports are bound only when UDP is asked for
    c.Reply(Status(3, refusal));
    EXPECT_EQ(c.LastRequest(), udpSetup);
    EXPECT_TRUE(c.LastHas("Transport: RTP/AVP;unicast;client_port=5000-5001\r\n"));
    EXPECT_EQ(c.transport.udpOpened, 1);
    c.Reply(SetupUdpOk(4));
    EXPECT_EQ(c.LastRequest(), std::string("PLAY ") + kUri + "/ RTSP/1.0");
    EXPECT_TRUE(c.LastHas("Session: 7\r\n"));
    // Interleaved data, RTCP and what is not RTP do not count; an RTP datagram does.
    c.Reply(Status(5, "200 OK") + Frame(0));
    c.probe.Datagram(true, Frame(0).substr(4));
    c.probe.Datagram(false, Frame(0, false).substr(4));
    c.probe.Datagram(false, "\x80");
    EXPECT_FALSE(c.probe.done());
    c.probe.Datagram(false, Frame(0).substr(4));
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
    EXPECT_EQ(c.probe.outcome().detail, "RTP de H264 por UDP, 320x240, 10 fps");
    EXPECT_EQ(c.LastRequest(), std::string("TEARDOWN ") + kUri + "/ RTSP/1.0");
  }
}

TEST(ProbeTest, TheTransportChosenAndWhatComesOfIt) {
  struct Case {
    const char* name;
    TransportChoice choice;
    unsigned udpPort;                  // what binding gives: 0 none
    std::vector<std::string> replies;  // after OPTIONS and DESCRIBE
    bool timeOut;                      // the time limit passes after the replies
    Verdict verdict;
    std::string detail;
  };
  const std::string refused = Status(3, "461 Unsupported Transport");
  const Case cases[] = {
      {"tcp: a refusal is final",
       TransportChoice::kTcp,
       5000,
       {refused},
       false,
       Verdict::kError,
       "SETUP: RTSP/1.0 461 Unsupported Transport"},
      {"udp: asked for at once",
       TransportChoice::kUdp,
       5000,
       {SetupUdpOk(3), Status(4, "200 OK")},
       true,
       Verdict::kNoAnswer,
       "nenhum pacote RTP de H264 por UDP depois de PLAY"},
      {"auto: TCP refused, UDP never came",
       TransportChoice::kAuto,
       5000,
       {refused, SetupUdpOk(4), Status(5, "200 OK")},
       true,
       Verdict::kNoAnswer,
       "nenhum pacote RTP de H264 por UDP depois de PLAY (o aparelho recusou TCP; um firewall no "
       "caminho costuma barrar o UDP)"},
      {"auto: no ports to bind",
       TransportChoice::kAuto,
       0,
       {refused},
       false,
       Verdict::kError,
       "SETUP: não foi possível abrir portas UDP"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Target target = Device(std::nullopt);
    target.transport = k.choice;
    Conversation c(target);
    c.transport.udpPort = k.udpPort;
    c.Reply(kOptionsOk);
    c.Reply(Describe(2));
    const bool udpFirst = c.LastHas("client_port=");
    EXPECT_EQ(udpFirst, k.choice == TransportChoice::kUdp);
    for (const std::string& reply : k.replies) c.Reply(reply);
    if (k.timeOut) {
      EXPECT_FALSE(c.probe.done());
      c.probe.TimedOut();
    }
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, k.verdict);
    EXPECT_EQ(c.probe.outcome().detail, k.detail);
  }
}

std::string Moved(int cseq, const std::string& location) {
  return "RTSP/1.0 302 Found\r\nCSeq: " + std::to_string(cseq) +
         (location.empty() ? "" : "\r\nLocation: " + location) + "\r\n\r\n";
}

TEST(ProbeTest, RedirectsAreFollowedUpToThreeTimes) {
  struct Case {
    const char* name;
    std::vector<std::string> locations;    // each DESCRIBE's answer, a connection each
    std::vector<std::string> connections;  // the ones opened for the redirects
    Verdict verdict;
    std::string detail;
  };
  const std::string real = "rtsp://10.0.0.2:8554/real";
  const Case cases[] = {
      {"one, with a login in it that is not used",
       {"rtsp://outro:segredo@10.0.0.2:8554/real"},
       {"10.0.0.2 8554"},
       Verdict::kOk,
       "RTP de H264 por TCP, 320x240, 10 fps (redirecionado para " + real + ")"},
      {"three",
       {"rtsp://a/1", "rtsp://[fe80::2]/2", real},
       {"a 554", "fe80::2 554", "10.0.0.2 8554"},
       Verdict::kOk,
       "RTP de H264 por TCP, 320x240, 10 fps (redirecionado para " + real + ")"},
      {"a fourth",
       {"rtsp://a/1", "rtsp://b/2", "rtsp://c/3", real},
       {"a 554", "b 554", "c 554"},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: mais de 3 redirecionamentos (redirecionado para rtsp://c/3)"},
      {"back to where it started",
       {real, kUri},
       {"10.0.0.2 8554"},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: redirecionamentos em ciclo (redirecionado para " + real +
           ")"},
      {"to another scheme",
       {"http://10.0.0.2/real"},
       {},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: redirecionado para um endereço inválido: "
       "http://10.0.0.2/real"},
      {"to an address with a blank",
       {"rtsp://10.0.0.2/a b"},
       {},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: redirecionado para um endereço inválido: rtsp://10.0.0.2/a "
       "b"},
      {"to a port that is no port",
       {"rtsp://10.0.0.2:99999/x"},
       {},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: redirecionado para um endereço inválido: "
       "rtsp://10.0.0.2:99999/x"},
      {"to a host with an empty port",
       {"rtsp://10.0.0.2:/x"},
       {},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 302 Found: redirecionado para um endereço inválido: rtsp://10.0.0.2:/x"},
      {"without Location", {""}, {}, Verdict::kError, "DESCRIBE: RTSP/1.0 302 Found sem Location"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Conversation c(Device(std::nullopt));
    int cseq = 0;
    for (const std::string& location : k.locations) {
      c.Reply(Status(++cseq, "200 OK"));  // OPTIONS
      c.Reply(Moved(++cseq, location));   // DESCRIBE
      if (c.probe.done()) break;
      c.probe.Connected();  // as the runner does once the new connection is up
      const AddressParts parts = *SplitAddress(location);
      EXPECT_EQ(c.LastRequest(), "OPTIONS " + parts.uri + " RTSP/1.0");
    }
    if (!c.probe.done()) {
      c.Reply(Status(++cseq, "200 OK"));
      c.Reply(Describe(++cseq));
      c.Reply(SetupOk(++cseq));
      c.Reply(Frame(0));
    }
    EXPECT_EQ(c.transport.reconnects, k.connections);
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, k.verdict);
    EXPECT_EQ(c.probe.outcome().detail, k.detail);
  }
  // At SETUP a redirect is no redirect.
  Conversation c(Device(std::nullopt));
  c.Reply(kOptionsOk);
  c.Reply(Describe(2));
  c.Reply(Moved(3, real));
  EXPECT_TRUE(c.transport.reconnects.empty());
  EXPECT_EQ(c.probe.outcome().detail, "SETUP: RTSP/1.0 302 Found");
}

// The login follows a redirect only to the host first asked (curl's rule), or where the user
// trusts the device's addresses; never to this computer unless it was the one asked.
TEST(ProbeTest, TheLoginFollowsARedirectOnlyToTheHostAskedFirst) {
  const std::string basic =
      "RTSP/1.0 401 Unauthorized\r\nCSeq: 4\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n";
  const struct {
    const char* name;
    const char* dialled;
    const char* location;
    DeviceAddresses addresses;
    bool loginSent;
    std::string detail;  // when it is not
  } cases[] = {
      {"the same host, another port", "10.0.0.1", "rtsp://10.0.0.1:8554/real",
       DeviceAddresses::kPinned, true, ""},
      {"the same host in capitals, with its final dot", "cam.example", "rtsp://CAM.example.:554/x",
       DeviceAddresses::kPinned, true, ""},
      {"another host", "10.0.0.1", "rtsp://203.0.113.7/real", DeviceAddresses::kPinned, false,
       "DESCRIBE: RTSP/1.0 401 Unauthorized (redirecionado para rtsp://203.0.113.7/real; sem a "
       "senha: o host 203.0.113.7 não é o aparelho perguntado (10.0.0.1) e não recebe o usuário "
       "e a senha; para mandá-los, use --confiar-endereco-do-aparelho)"},
      {"another host, trusted", "10.0.0.1", "rtsp://203.0.113.7/real", DeviceAddresses::kTrusted,
       true, ""},
      {"this computer, trusted", "10.0.0.1", "rtsp://127.0.0.1:8554/real",
       DeviceAddresses::kTrusted, false,
       "DESCRIBE: RTSP/1.0 401 Unauthorized (redirecionado para rtsp://127.0.0.1:8554/real; sem a "
       "senha: o host 127.0.0.1 é este computador, e não o aparelho perguntado (10.0.0.1): não "
       "recebe o usuário e a senha)"},
      {"this computer, when it was the one asked", "localhost", "rtsp://[::1]:8554/real",
       DeviceAddresses::kTrusted, true, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Target target = Device();
    target.host = k.dialled;
    target.addresses = k.addresses;
    Conversation c(target);
    c.Reply(kOptionsOk);
    c.Reply(Moved(2, k.location));
    c.probe.Connected();
    c.Reply(Status(3, "200 OK"));
    c.Reply(basic);  // the new host asks for the login
    if (k.loginSent) {
      EXPECT_FALSE(c.probe.done());
      EXPECT_TRUE(c.LastHas("Authorization: Basic ")) << c.transport.sent.back();
      continue;
    }
    for (const std::string& sent : c.transport.sent) {
      EXPECT_EQ(sent.find("Authorization"), std::string::npos) << sent;
    }
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, Verdict::kError);
    EXPECT_EQ(c.probe.outcome().detail, k.detail);
  }
}

TEST(LoginScopeTest, TheLoginGoesToTheDialledHostAloneUnlessTheDeviceIsTrusted) {
  const struct {
    const char* dialled;
    const char* host;
    bool pinned, trusted;  // whether each lets the login go there
  } cases[] = {
      {"192.168.1.64", "192.168.1.64", true, true},
      {"Cam.Example", "cam.example.", true, true},
      {"[fe80::1]", "fe80::1", true, true},
      {"192.168.1.64", "192.168.1.65", false, true},
      {"192.168.1.64", "", false, false},
      {"192.168.1.64", "127.0.0.1", false, false},
      {"192.168.1.64", "127.8.9.10", false, false},
      {"192.168.1.64", "localhost", false, false},
      {"192.168.1.64", "a.localhost", false, false},
      {"192.168.1.64", "[::1]", false, false},
      {"192.168.1.64", "::ffff:127.0.0.1", false, false},
      {"127.0.0.1", "127.0.0.2", false, true},  // the user dialled this computer
      {"localhost", "::1", false, true},
      // Not loopback: 128/8.
      {"192.168.1.64", "128.0.0.1", false, true},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(LoginScope(k.dialled).Allows(k.host), k.pinned) << k.dialled << " " << k.host;
    EXPECT_EQ(LoginScope(k.dialled, DeviceAddresses::kTrusted).Allows(k.host), k.trusted)
        << k.dialled << " " << k.host;
  }
}

TEST(ProbeTest, RtpThatComesBeforePlaysReplyCounts) {
  // Some devices stream as soon as PLAY is sent and answer it late, or never.
  Conversation c(Device(std::nullopt));
  c.Reply(kOptionsOk);
  c.Reply(Describe(2));
  c.Reply(SetupOk(3));
  ASSERT_EQ(c.LastRequest(), std::string("PLAY ") + kUri + "/ RTSP/1.0");
  c.Reply(Frame(0));
  ASSERT_TRUE(c.probe.done());
  EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
  EXPECT_EQ(c.LastRequest(), std::string("TEARDOWN ") + kUri + "/ RTSP/1.0");
}

// An interleaved RTP packet on channel 0 carrying `payload`, with `csrcs` contributing sources
// and, when `extension`, a one-word header extension before it.
std::string RtpFrame(const std::string& payload, int csrcs = 0, bool extension = false) {
  std::string packet(12, '\0');
  packet[0] = static_cast<char>(0x80 | (extension ? 0x10 : 0) | csrcs);
  packet += std::string(4 * static_cast<std::size_t>(csrcs), '\x11');
  if (extension) packet += std::string("\xBE\xDE\0\1\xAA\xAA\xAA\xAA", 8);
  packet += payload;
  return std::string{'$', '\0', static_cast<char>(packet.size() >> 8),
                     static_cast<char>(packet.size() & 0xFF)} +
         packet;
}

// The SPS of the recorded SDP (320x240, 10 fps), as a NAL unit.
std::string RecordedSps() {
  return *FromBase64("Z0LAFdoFB+wFqDAwNSgAAAMACAAAAwCkeLF1");
}

// The recorded session up to PLAY's answer, with an SDP that gives no SPS.
void PlayWithoutSprop(Conversation& c) {
  std::string sdp = kSdp;
  sdp.replace(sdp.find("sprop-parameter-sets="), 0, "x-");
  c.Reply(kOptionsOk);
  c.Reply(Describe(2, sdp));
  c.Reply(SetupOk(3));
  c.Reply(Status(4, "200 OK"));
}

TEST(ProbeTest, WithoutTheSdpsSpsTheStreamsOwnIsRead) {
  // Devices whose SDP leaves out sprop-parameter-sets send the SPS before each key frame, alone,
  // in a STAP-A with the PPS, or (rarely) as the start of an FU-A.
  const std::string sps = RecordedSps();
  const std::string stapA = std::string("\x18") + '\0' + static_cast<char>(4) + "\x68\xCE\x3C\x80" +
                            '\0' + static_cast<char>(sps.size()) + sps;
  const std::string fuA = std::string("\x7C") + static_cast<char>(0x80 | 7) + sps.substr(1);
  const struct {
    const char* name;
    std::string packet;
  } cases[] = {{"alone", RtpFrame(sps)},
               {"in a STAP-A after the PPS", RtpFrame(stapA)},
               {"as the start of an FU-A", RtpFrame(fuA)},
               {"after contributing sources and an extension", RtpFrame(sps, 2, true)}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Conversation c(Device(std::nullopt));
    PlayWithoutSprop(c);
    c.Reply(RtpFrame("\x41\x9A\x02"));  // a slice: it plays, its size is yet to come
    EXPECT_FALSE(c.probe.done());
    c.Reply(k.packet);
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
    EXPECT_EQ(c.probe.outcome().detail, "RTP de H264 por TCP, 320x240, 10 fps");
    const Measured& m = c.probe.outcome().measured;
    EXPECT_EQ(std::vector<std::string>(
                  {m.codec, m.resolution, m.frameRate, m.transport, m.authentication}),
              std::vector<std::string>({"H264", "320x240", "10", "TCP", "nenhuma"}));
  }
}

TEST(ProbeTest, AStreamThatPlaysIsOkWhetherOrNotItsSpsComes) {
  enum class End { kTimeLimit, kPackets, kClosed };
  for (const End end : {End::kTimeLimit, End::kPackets, End::kClosed}) {
    SCOPED_TRACE(end == End::kTimeLimit ? "the time limit"
                 : end == End::kPackets ? "enough packets without one"
                                        : "the device closed the connection");
    Conversation c(Device(std::nullopt));
    PlayWithoutSprop(c);
    for (int i = 0; i < (end == End::kPackets ? 599 : 3); ++i) c.Reply(RtpFrame("\x41\x9A\x02"));
    EXPECT_FALSE(c.probe.done());
    const std::size_t sent = c.transport.sent.size();
    if (end == End::kTimeLimit) c.probe.TimedOut();
    if (end == End::kPackets) c.Reply(RtpFrame("\x41\x9A\x02"));
    if (end == End::kClosed) c.probe.Closed();
    ASSERT_TRUE(c.probe.done());
    EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
    EXPECT_EQ(c.probe.outcome().detail, "RTP de H264 por TCP");
    EXPECT_EQ(c.probe.outcome().measured.resolution, "");
    if (end == End::kClosed) {
      EXPECT_EQ(c.transport.sent.size(), sent);  // nothing more to a connection that is gone
    } else {
      EXPECT_EQ(c.LastRequest(), std::string("TEARDOWN ") + kUri + "/ RTSP/1.0");
    }
  }
}

TEST(ParameterSetsTest, TheSpsOfEachPacketisationAndNothingElse) {
  const std::string sps = RecordedSps();
  const std::string h265Sps = std::string("\x42\x01") + "\x01\x01";
  const struct {
    const char* name;
    std::string payload;
    bool h265;
    std::string found;
  } cases[] = {
      {"an SPS alone", sps, false, sps},
      {"a slice", "\x65\x88\x84", false, ""},
      {"a STAP-A, SPS first", std::string("\x18\0", 2) + static_cast<char>(sps.size()) + sps, false,
       sps},
      {"a STAP-A whose size runs past its end",
       std::string("\x18\0", 2) + static_cast<char>(sps.size() + 1) + sps, false, ""},
      {"an FU-A that does not start a unit", std::string("\x7C\x07") + "\x42", false, ""},
      {"an FU-A of a slice", std::string("\x7C\x85") + "\x88", false, ""},
      {"an H.265 SPS alone", h265Sps, true, h265Sps},
      {"an H.265 AP: VPS, then SPS",
       std::string("\x60\x01\0\x02\x40\x01\0", 7) + static_cast<char>(h265Sps.size()) + h265Sps,
       true, h265Sps},
      {"an H.265 FU starting an SPS",
       std::string("\x62\x01") + static_cast<char>(0x80 | 33) + "\x01\x01", true, h265Sps},
      {"an H.264 SPS read as H.265", sps, true, ""},
      {"nothing", "", false, ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(SpsInRtpPayload(k.payload, k.h265), k.found) << k.name;
  }
}

// An H.264 baseline SPS of the given size in macroblocks and crop (left, right, top, bottom),
// written bit by bit as 7.3.2.1.1 lays it out.
std::string H264Sps(unsigned widthMbs, unsigned heightMbs, std::array<unsigned, 4> crop = {}) {
  std::vector<bool> bits;
  const auto u = [&](unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) bits.push_back(((value >> i) & 1u) != 0);
  };
  const auto ue = [&](unsigned value) {
    const unsigned code = value + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    u(0, length);
    u(code, length + 1);
  };
  u(66, 8), u(0, 8), u(30, 8);  // profile, constraints, level
  ue(0), ue(0), ue(0), ue(0);   // ids, frame_num and POC sizes, POC type 0
  ue(1), u(0, 1);               // one reference, no gaps
  ue(widthMbs - 1), ue(heightMbs - 1);
  u(1, 1), u(1, 1);  // frame_mbs_only, direct_8x8
  const bool cropped = crop != std::array<unsigned, 4>{};
  u(cropped ? 1 : 0, 1);
  if (cropped) {
    for (unsigned c : crop) ue(c);
  }
  u(0, 1), u(1, 1);  // no VUI, then the stop bit
  std::string nal = "\x67";
  for (std::size_t i = 0; i < bits.size(); i += 8) {
    unsigned byte = 0;
    for (std::size_t b = 0; b < 8; ++b) byte = (byte << 1) | (i + b < bits.size() && bits[i + b]);
    nal += static_cast<char>(byte);
  }
  return nal;
}

TEST(ParameterSetsTest, ThePictureMustFitTheStandards) {
  ASSERT_TRUE(ReadH264Sps(H264Sps(120, 68, {0, 0, 0, 4})));
  EXPECT_EQ(ResolutionText(*ReadH264Sps(H264Sps(120, 68, {0, 0, 0, 4}))), "1920x1080");
  EXPECT_EQ(ResolutionText(*ReadH264Sps(H264Sps(1024, 1))), "16384x16");  // the widest read
  EXPECT_FALSE(ReadH264Sps(H264Sps(1025, 1)));                            // one past
  EXPECT_FALSE(ReadH264Sps(H264Sps(2, 2, {16, 0, 0, 0})));  // cropped to nothing (32 wide)
  EXPECT_FALSE(ReadH264Sps(H264Sps(2, 2, {0, 0, 0, 16})));
}

TEST(ParameterSetsTest, WhatDoesNotParseGivesNothing) {
  const std::string sps = RecordedSps();
  ASSERT_TRUE(ReadH264Sps(sps));
  for (std::size_t cut = 1; cut < 12; ++cut) {  // cut before the picture size is read
    EXPECT_FALSE(ReadH264Sps(sps.substr(0, cut))) << cut;
  }
  EXPECT_FALSE(ReadH264Sps("\x68" + sps.substr(1)));  // a PPS's header
  EXPECT_FALSE(ReadH265Sps(sps));
  EXPECT_FALSE(ReadH264Sps(std::string("\x67\x42\0\x1E") + std::string(8, '\0')));  // no ue end
}

// Replies after OPTIONS and their verdict.
struct Refusal {
  const char* name;
  std::optional<Credentials> login;
  std::vector<std::string> replies;
  Verdict verdict;
  std::string detail;
};

// A 401 whose Digest challenge says the nonce went stale.
std::string Stale(int cseq, const std::string& nonce) {
  return "RTSP/1.0 401 Unauthorized\r\nCSeq: " + std::to_string(cseq) +
         "\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"" + nonce + "\", stale=TRUE\r\n\r\n";
}

TEST(ProbeTest, AStaleNonceIsAnsweredWithTheFreshOne) {
  Conversation c(Device());
  c.Reply(kOptionsOk);
  c.Reply(kChallenge);
  c.Reply(Stale(3, "fresh"));
  EXPECT_EQ(c.LastRequest(), std::string("DESCRIBE ") + kUri + " RTSP/1.0");
  EXPECT_TRUE(c.LastHas("CSeq: 4\r\n"));
  EXPECT_TRUE(c.LastHas("nonce=\"fresh\""));
  EXPECT_FALSE(c.probe.done());
}

// What the other addresses of the device are told: whether the login was put to the test.
TEST(ProbeTest, WhatTheProbeLearnsOfTheLogin) {
  struct Case {
    const char* name;
    std::optional<Credentials> login;
    std::vector<std::string> replies;  // after OPTIONS' 200
    Login learnt;
  };
  const std::string denied = "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\n\r\n";
  const std::vector<Case> cases = {
      {"refused after it was sent",
       Credentials{"admin", "x"},
       {kChallenge, denied},
       Login::kRefused},
      {"403 after it was sent",
       Credentials{"admin", "x"},
       {kChallenge, Status(3, "403 Forbidden")},
       Login::kRefused},
      {"taken, and the path not found",
       Credentials{"admin", "x"},
       {kChallenge, Status(3, "404 Not Found")},
       Login::kTaken},
      {"taken after a stale nonce",
       Credentials{"admin", "x"},
       {kChallenge, Stale(3, "fresh"), Describe(4)},
       Login::kTaken},
      {"served without asking", Credentials{"admin", "x"}, {Describe(2)}, Login::kTaken},
      {"not found before any challenge",
       Credentials{"admin", "x"},
       {Status(2, "404 Not Found")},
       Login::kUnknown},
      {"a challenge with no login to send", std::nullopt, {kChallenge}, Login::kUnknown},
  };
  for (const Case& c : cases) {
    Conversation conversation(Device(c.login));
    conversation.Reply(kOptionsOk);
    for (const std::string& reply : c.replies) conversation.Reply(reply);
    EXPECT_EQ(conversation.probe.login(), c.learnt) << c.name;
  }
}

TEST(ProbeTest, EachRefusalHasItsVerdict) {
  const std::string denied = "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\n\r\n";
  const std::vector<Refusal> cases = {
      {"a stale nonce is answered once more",
       Credentials{"admin", "x"},
       {kChallenge, Stale(3, "fresh"), Status(4, "404 Not Found")},
       Verdict::kNotFound,
       "DESCRIBE: RTSP/1.0 404 Not Found"},
      {"but only once",
       Credentials{"admin", "x"},
       {kChallenge, Stale(3, "fresh"), Stale(4, "fresher")},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 401 Unauthorized"},
      {"stale counts for Digest only",
       Credentials{"admin", "x"},
       {kChallenge,
        "RTSP/1.0 401 Unauthorized\r\nCSeq: 3\r\nWWW-Authenticate: Basic realm=\"r\", "
        "stale=true\r\n\r\n"},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 401 Unauthorized"},
      {"wrong password",
       Credentials{"admin", "x"},
       {kChallenge, denied},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 401 Unauthorized"},
      {"403 after answering",
       Credentials{"admin", "x"},
       {kChallenge, Status(3, "403 Forbidden")},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 403 Forbidden"},
      {"403 without a login asked",
       Credentials{"admin", "x"},
       {Status(2, "403 Forbidden")},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 403 Forbidden"},
      {"401 with no user and password",
       std::nullopt,
       {kChallenge},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 401 Unauthorized, sem usuário e senha"},
      {"no scheme to answer with",
       Credentials{"admin", "s3nh@:x"},
       {"RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Bearer x\r\n\r\n"},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 401 Unauthorized: o aparelho pede autenticação bearer, que não é "
       "Digest nem Basic"},
      {"not found",
       std::nullopt,
       {Status(2, "404 Not Found")},
       Verdict::kNotFound,
       "DESCRIBE: RTSP/1.0 404 Not Found"},
      {"session not found",
       std::nullopt,
       {Status(2, "454 Session Not Found")},
       Verdict::kNotFound,
       "DESCRIBE: RTSP/1.0 454 Session Not Found"},
      {"another status",
       std::nullopt,
       {Status(2, "500 Internal Server Error")},
       Verdict::kError,
       "DESCRIBE: RTSP/1.0 500 Internal Server Error"},
      {"SDP without video",
       std::nullopt,
       {Describe(2, "v=0\r\nm=audio 0 RTP/AVP 0\r\n")},
       Verdict::kError,
       "DESCRIBE: SDP sem vídeo"},
      {"no SDP",
       std::nullopt,
       {Status(2, "200 OK")},
       Verdict::kError,
       "DESCRIBE: resposta sem SDP"},
      {"TCP refused, and then UDP",
       std::nullopt,
       {Describe(2), Status(3, "461 Unsupported Transport"),
        Status(4, "461 Unsupported Transport")},
       Verdict::kError,
       "SETUP: RTSP/1.0 461 Unsupported Transport"},
      {"404 to SETUP is no missing address",
       std::nullopt,
       {Describe(2), Status(3, "404 Not Found")},
       Verdict::kError,
       "SETUP: RTSP/1.0 404 Not Found"},
      {"UDP only",
       std::nullopt,
       {Describe(2),
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 1\r\nTransport: "
        "RTP/AVP;unicast;client_port=5000-5001\r\n\r\n"},
       Verdict::kError,
       "SETUP: o aparelho não aceitou RTP sobre TCP: RTP/AVP;unicast;client_port=5000-5001"},
      {"a track address the device garbled",
       std::nullopt,
       {Describe(2, "m=video 0 RTP/AVP 96\r\na=control:track 1\r\n")},
       Verdict::kError,
       "DESCRIBE: o SDP dá um endereço de faixa inválido"},
      {"a session id with a blank",
       std::nullopt,
       {Describe(2), "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: a b\r\n\r\n"},
       Verdict::kError,
       "SETUP: Session inválida"},
      {"an unreadable channel",
       std::nullopt,
       {Describe(2),
        "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 1\r\nTransport: "
        "RTP/AVP/TCP;interleaved=x-y\r\n\r\n"},
       Verdict::kError,
       "SETUP: Transport inválido: RTP/AVP/TCP;interleaved=x-y"},
      {"no session",
       std::nullopt,
       {Describe(2), Status(3, "200 OK")},
       Verdict::kError,
       "SETUP: resposta sem Session"},
      {"not RTSP",
       std::nullopt,
       {"SSH-2.0-OpenSSH_9.2\r\n"},
       Verdict::kError,
       "DESCRIBE: a resposta não é RTSP: \"SSH-2.0-OpenSSH_9.2\""},
      {"the password echoed back",
       Credentials{"admin", "s3nh@:x"},
       {kChallenge, "RTSP/1.0 401 no s3nh@:x here\r\nCSeq: 3\r\n\r\n"},
       Verdict::kPasswordRefused,
       "DESCRIBE: RTSP/1.0 401 no *** here"},
      {"the password echoed in a broken reply",
       Credentials{"admin", "s3nh@:x"},
       {kChallenge, "RTSP/1.\xe8 403 s3nh@:x\r\n\r\n"},
       Verdict::kError,
       "DESCRIBE: a resposta não é RTSP: \"RTSP/1.? 403 ***\""},
  };
  for (const Refusal& r : cases) {
    Conversation c(Device(r.login));
    c.Reply(kOptionsOk);
    for (const std::string& reply : r.replies) c.Reply(reply);
    ASSERT_TRUE(c.probe.done()) << r.name;
    EXPECT_EQ(c.probe.outcome().verdict, r.verdict) << r.name;
    EXPECT_EQ(c.probe.outcome().detail, r.detail) << r.name;
    EXPECT_EQ(c.transport.closes, 1) << r.name;
  }
}

TEST(SecretMaskTest, CatchesThePasswordInEveryFormADeviceMayEchoIt) {
  const struct {
    const char* secret;
    const char* text;
    const char* masked;
  } cases[] = {
      {"s3nh@:x", "401 s3nh@:x", "401 ***"},
      {"s3nh@:x", "401 s3nh%40%3Ax", "401 ***"},        // percent-encoded, as the address has it
      {"s3nh@:x", "401 %73%33nh%40%3ax!", "401 ***!"},  // any byte, either case of hex
      {"senha\xC3\xA7", "401 senha?? de novo", "401 *** de novo"},  // as Printable shows it
      {"100%", "a 100% b 100%25 c", "a *** b *** c"},               // a '%' of its own, and encoded
      {"ab", "abab a b", "****** a b"},
      {"ab", "nada aqui", "nada aqui"},
      {"", "RTSP/1.0 401", "RTSP/1.0 401"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecret(c.text, c.secret), c.masked) << c.text;
}

// Whatever a device echoes, and wherever the detail quotes it (the status line, the challenge,
// the Transport header, a redirect, a reply that cannot be read), the password is not there, as
// typed or percent-encoded.
TEST(ProbeTest, NoDetailHoldsThePasswordWhereverTheDeviceEchoesIt) {
  const std::string secret = "Zq9#seg";
  for (const std::string& echoed : {secret, std::string("Zq9%23seg"), std::string("Zq9%23s%65g")}) {
    const std::vector<std::vector<std::string>> conversations = {
        {kChallenge, "RTSP/1.0 401 no " + echoed + "\r\nCSeq: 3\r\n\r\n"},
        {"RTSP/1.0 401 Unauthorized\r\nCSeq: 2\r\nWWW-Authenticate: Digest realm=\"r\", "
         "nonce=\"n\", qop=\"auth0 403 " +
         echoed + "\"\r\n\r\n"},
        {Describe(2),
         "RTSP/1.0 200 OK\r\nCSeq: 3\r\nSession: 1\r\nTransport: RTP/AVP;" + echoed + "\r\n\r\n"},
        {"RTSP/1.0 302 Moved\r\nCSeq: 2\r\nLocation: http://" + echoed + "/\r\n\r\n"},
        {"RTSP/1.0 200 OK\r\nCSeq: 2\r\n" + echoed + "\r\n\r\n"},
        {"HTTP/1.1 400 " + echoed + "\r\n\r\n"},
    };
    for (const auto& replies : conversations) {
      Conversation c(Device(Credentials{"admin", secret}));
      c.Reply(kOptionsOk);
      for (const std::string& reply : replies) c.Reply(reply);
      ASSERT_TRUE(c.probe.done()) << replies.back();
      const std::string& detail = c.probe.outcome().detail;
      EXPECT_NE(detail.find("***"), std::string::npos) << detail;
      for (const char* form : {"Zq9#seg", "Zq9%23seg", "Zq9%23s%65g", "Zq9"}) {
        EXPECT_EQ(detail.find(form), std::string::npos) << detail;
      }
    }
    // Redirected to an address that holds it, where the connection then closes: a detail of our
    // own words but for the address it names.
    Conversation c(Device(Credentials{"admin", secret}));
    c.Reply(kOptionsOk);
    c.Reply("RTSP/1.0 302 Moved\r\nCSeq: 2\r\nLocation: rtsp://127.0.0.1:39945/a/" + echoed +
            "\r\n\r\n");
    ASSERT_FALSE(c.probe.done()) << c.probe.outcome().detail;
    c.probe.Connected();
    c.probe.Closed();
    const std::string& detail = c.probe.outcome().detail;
    EXPECT_EQ(detail.rfind("a conexão foi fechada sem resposta a OPTIONS (redirecionado para ", 0),
              0u)
        << detail;
    EXPECT_EQ(detail.find("Zq9"), std::string::npos) << detail;
  }
}

TEST(ProbeTest, WhatTheDeviceLeavesOutOrGarblesHasADefault) {
  Conversation c(Device(std::nullopt));
  c.Reply(kOptionsOk);
  // A session control that cannot go on a request line: PLAY goes to the address asked for.
  c.Reply(Describe(2, "a=control:a b\r\nm=video 0 RTP/AVP 96\r\na=control:t0\r\n"));
  EXPECT_EQ(c.LastRequest(), std::string("SETUP ") + kUri + "/t0 RTSP/1.0");
  // TCP without the channels named: the first pair, 0 and 1.
  c.Reply("RTSP/1.0 200 OK\r\nCSeq: 3\r\nTransport: RTP/AVP/TCP;unicast\r\nSession: 9\r\n\r\n");
  EXPECT_EQ(c.LastRequest(), std::string("PLAY ") + kUri + " RTSP/1.0");
  c.Reply(Status(4, "200 OK"));
  // Once playing, a stray reply ends nothing.
  c.Reply("RTSP/1.0 500 Internal Server Error\r\n\r\n");
  EXPECT_FALSE(c.probe.done());
  c.Reply(Frame(0));
  EXPECT_EQ(c.probe.outcome().verdict, Verdict::kOk);
  EXPECT_EQ(c.probe.outcome().detail, "RTP de codec não informado por TCP");
}

TEST(ProbeTest, TheTimeLimitBeforeAConnection) {
  // A password of one letter of the message leaves the message whole.
  for (const char* password : {"s3nh@:x", "o"}) {
    RecordingTransport transport;
    Probe probe(Device(Credentials{"admin", password}), transport);
    probe.TimedOut();
    EXPECT_EQ(probe.outcome().verdict, Verdict::kNoAnswer);
    EXPECT_EQ(probe.outcome().detail, "sem conexão a 127.0.0.1:39945");
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(transport.closes, 1);
  }
}

TEST(ProbeTest, OptionsMayAskForTheLoginToo) {
  Conversation c(Device());
  c.Reply("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nWWW-Authenticate: Basic realm=\"r\"\r\n\r\n");
  EXPECT_EQ(c.LastRequest(), std::string("OPTIONS ") + kUri + " RTSP/1.0");
  EXPECT_TRUE(c.LastHas("Authorization: Basic YWRtaW46czNuaEA6eA==\r\n"));
  c.Reply(Status(2, "404 Not Found"));
  EXPECT_EQ(c.probe.outcome().verdict, Verdict::kNotFound);
  EXPECT_EQ(c.probe.outcome().detail, "OPTIONS: RTSP/1.0 404 Not Found");
}

TEST(ProbeTest, AReplyWithAnotherCSeqIsNotItsAnswer) {
  Conversation c(Device(std::nullopt));
  c.Reply(Status(7, "404 Not Found"));
  EXPECT_FALSE(c.probe.done());
  c.Reply(kOptionsOk);
  EXPECT_EQ(c.LastRequest(), std::string("DESCRIBE ") + kUri + " RTSP/1.0");
}

TEST(ProbeTest, AnEndOrTheTimeLimitSaysWhereItCame) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;
    bool timeout;  // else the device closes
    Verdict verdict;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {"closed before any reply",
       {},
       false,
       Verdict::kError,
       "a conexão foi fechada sem resposta a OPTIONS"},
      {"closed mid-reply",
       {"RTSP/1.0 200 OK\r\nCSeq: 1\r\nContent-Len"},
       false,
       Verdict::kError,
       "a conexão foi fechada no meio da resposta a OPTIONS"},
      {"closed before the body's end",
       {kOptionsOk, Describe(2).substr(0, 200)},
       false,
       Verdict::kError,
       "a conexão foi fechada no meio da resposta a DESCRIBE"},
      {"closed after PLAY",
       {kOptionsOk, Describe(2), SetupOk(3), Status(4, "200 OK")},
       false,
       Verdict::kError,
       "a conexão foi fechada depois de PLAY, sem pacote RTP"},
      {"silent", {}, true, Verdict::kNoAnswer, "sem resposta a OPTIONS"},
      {"a reply trickling in",
       {"RTSP/1.0 200"},
       true,
       Verdict::kNoAnswer,
       "resposta incompleta a OPTIONS"},
      {"Content-Length larger than what arrives",
       {kOptionsOk, Describe(2).substr(0, 300)},
       true,
       Verdict::kNoAnswer,
       "resposta incompleta a DESCRIBE"},
      {"no answer to PLAY",
       {kOptionsOk, Describe(2), SetupOk(3)},
       true,
       Verdict::kNoAnswer,
       "sem resposta a PLAY"},
      {"no RTP after PLAY",
       {kOptionsOk, Describe(2), SetupOk(3), Status(4, "200 OK")},
       true,
       Verdict::kNoAnswer,
       "nenhum pacote RTP de H264 depois de PLAY"},
  };
  // Without a login, and with a password short enough to be in our own words: a detail that
  // quotes nothing of the device keeps them whole ("conexão", not "c***nexã***").
  for (const std::optional<Credentials>& login :
       {std::optional<Credentials>(), std::optional<Credentials>(Credentials{"admin", "o"})}) {
    for (const Case& k : cases) {
      Conversation c(Device(login));
      for (const std::string& reply : k.replies) c.Reply(reply);
      ASSERT_FALSE(c.probe.done()) << k.name;
      k.timeout ? c.probe.TimedOut() : c.probe.Closed();
      ASSERT_TRUE(c.probe.done()) << k.name;
      EXPECT_EQ(c.probe.outcome().verdict, k.verdict) << k.name;
      EXPECT_EQ(c.probe.outcome().detail, k.detail) << k.name;
    }
  }
}

TEST(ProbeTest, AnAddressThatCannotGoOnARequestLine) {
  EXPECT_FALSE(CheckRequestUri(kUri));
  EXPECT_FALSE(CheckRequestUri("rtsp://h/ção"));  // bytes above ASCII go as they are
  for (const std::string& uri :
       std::vector<std::string>{"rtsp://h/a b", "rtsp://h/a\tb", std::string("rtsp://h/\0", 10),
                                "rtsp://h/a\r\nX: y", "rtsp://h/\x7F"}) {
    const auto outcome = CheckRequestUri(uri);
    ASSERT_TRUE(outcome) << uri;
    EXPECT_EQ(outcome->verdict, Verdict::kError);
    EXPECT_NE(outcome->detail.find("não cabe numa linha de pedido RTSP"), std::string::npos);
  }
}

// --- the order addresses are asked in -------------------------------------------------------

// The queue as ProbeAll drives it: `Started` takes every address whose turn it is, and keeps
// apart those that end unasked, with the outcome they are given.
struct QueueRun {
  QueueRun(const std::vector<Target>& targets, RefusedLogins& refused) : queue(targets, refused) {}
  std::vector<std::size_t> Started() {
    std::vector<std::size_t> started;
    while (auto next = queue.Next()) {
      if (next->unasked) {
        unasked.push_back(next->index);
        given.push_back(std::move(*next->unasked));
      } else {
        started.push_back(next->index);
      }
    }
    return started;
  }
  DeviceQueue queue;
  std::vector<std::size_t> unasked;
  std::vector<Outcome> given;
};

Target At(std::string host, std::string port, std::optional<std::string> user) {
  Target t;
  t.host = std::move(host);
  t.port = std::move(port);
  if (user) t.credentials = Credentials{*user, "x"};
  return t;
}

TEST(DeviceQueueTest, ADevicesOtherAddressesWaitOnItsFirst) {
  // One device, cam:554: 0-2 with one login, 3 with another user, 5 the host written in
  // capitals, 6 without a login. 4 is another device, on another port.
  const std::vector<Target> targets = {At("cam", "554", "admin"),     At("cam", "554", "admin"),
                                       At("cam", "554", "admin"),     At("cam", "554", "outro"),
                                       At("cam", "8554", "admin"),    At("CAM", "554", "admin"),
                                       At("cam", "554", std::nullopt)};
  const Outcome ok{Verdict::kOk, "", true};
  using V = std::vector<std::size_t>;
  {
    RefusedLogins refused;
    QueueRun run(targets, refused);
    EXPECT_EQ(run.Started(), (V{0, 4}));  // a device's first, alone until it connects
    run.queue.Connected(0);
    EXPECT_EQ(run.Started(), (V{3, 6}));  // another user's first, and what needs no login
    EXPECT_EQ(run.queue.Ended(0, ok, Login::kTaken, true), 0u);
    EXPECT_EQ(run.Started(), (V{1, 2, 5}));  // at once, in order
    EXPECT_EQ(run.unasked, V{});
  }
  {
    RefusedLogins refused;
    QueueRun run(targets, refused);
    run.Started();
    run.queue.Connected(0);
    run.Started();
    run.queue.Ended(0, ok, Login::kRefused, true);
    EXPECT_EQ(run.Started(), V{});
    EXPECT_EQ(run.unasked, (V{1, 2, 5}));
    EXPECT_EQ(run.given[0].detail, NotAsked().detail);
    EXPECT_TRUE(refused.Refused("cam", "554", "admin"));  // for the run's other requests
    run.queue.Ended(3, ok, Login::kTaken, true);          // another user goes on as it was
    EXPECT_FALSE(refused.Refused("cam", "554", "outro"));
  }
  {
    // Taken while it is still out (it plays, and waits for what the stream shows): the rest go
    // then, and its end opens nothing more.
    RefusedLogins refused;
    QueueRun run(targets, refused);
    run.Started();
    run.queue.Connected(0);
    run.Started();
    run.queue.Taken(0);
    EXPECT_EQ(run.Started(), (V{1, 2, 5}));
    run.queue.Ended(0, ok, Login::kTaken, true);
    EXPECT_EQ(run.Started(), V{});
  }
  {
    // Not put to the test: the next goes, alone, until one is.
    RefusedLogins refused;
    QueueRun run(targets, refused);
    run.Started();
    run.queue.Connected(0);
    run.Started();
    run.queue.Ended(0, ok, Login::kUnknown, true);
    EXPECT_EQ(run.Started(), V{1});
    run.queue.Ended(1, ok, Login::kUnknown, true);
    EXPECT_EQ(run.Started(), V{2});
    run.queue.Ended(2, ok, Login::kRefused, true);
    EXPECT_EQ(run.Started(), V{});
    EXPECT_EQ(run.unasked, V{5});
  }
  {
    // Connected, and then one of its addresses runs out of time: no login got there, and the
    // rest need not wait one after the other.
    RefusedLogins refused;
    QueueRun run(targets, refused);
    run.Started();
    run.queue.Connected(0);
    run.Started();
    run.queue.Ended(0, ok, Login::kUnknown, true);
    run.Started();
    EXPECT_EQ(run.queue.Ended(1, {Verdict::kNoAnswer, "sem resposta"}, Login::kUnknown, false), 0u);
    EXPECT_EQ(run.Started(), (V{2, 5}));
  }
  {
    // Refused earlier in the run (by another of its requests): not one address of that login
    // is asked, and the device's others go on without waiting on one never asked.
    RefusedLogins refused;
    refused.Refuse("Cam", "554", "admin");
    QueueRun run(targets, refused);
    EXPECT_EQ(run.Started(), (V{3, 4}));
    EXPECT_EQ(run.unasked, (V{0, 1, 2}));
    run.queue.Connected(3);
    EXPECT_EQ(run.Started(), V{6});
    EXPECT_EQ(run.unasked, (V{0, 1, 2, 5}));
  }
  {
    // The one that goes in its place is its user's first: that user's others wait on it.
    RefusedLogins refused;
    refused.Refuse("cam", "554", "admin");
    const std::vector<Target> two = {At("cam", "554", "admin"), At("cam", "554", "outro"),
                                     At("cam", "554", "outro")};
    QueueRun run(two, refused);
    EXPECT_EQ(run.Started(), V{1});
    run.queue.Connected(1);
    EXPECT_EQ(run.Started(), V{});
    run.queue.Ended(1, ok, Login::kTaken, true);
    EXPECT_EQ(run.Started(), V{2});
  }
}

// A host has at most so many addresses out at once, whatever its ports: the lowest of another
// host with room goes in the meantime, and one ending makes room for the next.
TEST(DeviceQueueTest, AHostHasAtMostSoManyAddressesOut) {
  // cam:554 0-3 and cam:8554 4 (one host), other:554 5-6; none with a login.
  const std::vector<Target> targets = {
      At("cam", "554", std::nullopt),  At("cam", "554", std::nullopt),
      At("cam", "554", std::nullopt),  At("cam", "554", std::nullopt),
      At("CAM", "8554", std::nullopt), At("other", "554", std::nullopt),
      At("other", "554", std::nullopt)};
  const Outcome ok{Verdict::kOk, "", true};
  using V = std::vector<std::size_t>;
  RefusedLogins refused;
  DeviceQueue queue(targets, refused, 2);
  const auto started = [&] {
    V out;
    while (auto next = queue.Next()) out.push_back(next->index);
    return out;
  };
  EXPECT_EQ(started(), (V{0, 4, 5}));  // each device's first; cam's two are out
  queue.Connected(0);
  queue.Connected(5);
  EXPECT_EQ(started(), V{6});  // cam has no room for 1 yet
  queue.Ended(4, ok, Login::kUnknown, true);
  EXPECT_EQ(started(), V{1});
  queue.Ended(0, ok, Login::kUnknown, true);
  queue.Ended(1, ok, Login::kUnknown, true);
  EXPECT_EQ(started(), (V{2, 3}));
  EXPECT_EQ(started(), V{});
}

// A device that does not answer its first address is asked no more: its other addresses take
// that verdict unasked, whatever their login, and the run spends one time limit on it.
TEST(DeviceQueueTest, ADeviceThatDoesNotAnswerIsAskedOnce) {
  std::vector<Target> targets;
  for (int i = 0; i < 32; ++i) targets.push_back(At("10.0.0.70", "554", "admin"));
  targets.push_back(At("10.0.0.70", "8554", std::nullopt));  // another port: another device
  targets.push_back(At("10.0.0.70", "554", std::nullopt));
  for (const Verdict verdict : {Verdict::kRefused, Verdict::kNoAnswer, Verdict::kError}) {
    RefusedLogins refused;
    QueueRun run(targets, refused);
    EXPECT_EQ(run.Started(), (std::vector<std::size_t>{0, 32}));
    const Outcome silence{verdict, "sem rota até 10.0.0.70:554, 5,0 s"};
    EXPECT_EQ(run.queue.Ended(0, silence, Login::kUnknown, false), 32u);
    EXPECT_EQ(run.Started(), std::vector<std::size_t>{});
    ASSERT_EQ(run.unasked.size(), 32u);
    EXPECT_EQ(run.unasked.back(), 33u);
    for (const Outcome& given : run.given) {
      EXPECT_EQ(given.verdict, verdict);
      EXPECT_FALSE(given.asked);
      EXPECT_EQ(given.detail,
                "não perguntado: o aparelho 10.0.0.70:554 não responde (sem rota até "
                "10.0.0.70:554, 5,0 s)");
    }
    EXPECT_FALSE(refused.Refused("10.0.0.70", "554", "admin"));
  }
}

// A device is its host without case and its port; on any port, for a search's host.
TEST(RefusedLoginsTest, ADeviceIsItsHostItsPortAndTheUser) {
  RefusedLogins refused;
  refused.Refuse("Cam.Local", "80", "admin");
  EXPECT_TRUE(refused.Refused("cam.local", "80", "admin"));
  EXPECT_FALSE(refused.Refused("cam.local", "8080", "admin"));
  EXPECT_FALSE(refused.Refused("cam.local", "80", "Admin"));
  EXPECT_TRUE(refused.RefusedOnHost("CAM.LOCAL", "admin"));
  EXPECT_FALSE(refused.RefusedOnHost("cam.local", "outro"));
  EXPECT_FALSE(refused.RefusedOnHost("cam.loca", "admin"));
  EXPECT_FALSE(refused.RefusedOnHost("cam.local.", "admin"));
}

TEST(RefusedLoginsTest, ADevicesRefusalsAreOneBudgetAcrossItsServersAndUsers) {
  // Its RTSP server, its ONVIF service and its web server are one device to lock out.
  RefusedLogins refused;
  const std::pair<const char*, const char*> logins[] = {
      {"554", "admin"}, {"80", "onvif"}, {"8000", "admin"}};
  static_assert(std::size(logins) == kMostRefusedPerDevice);
  for (std::size_t i = 0; i < kMostRefusedPerDevice; ++i) {
    EXPECT_FALSE(refused.Refused("cam", "443", "outro")) << i;
    EXPECT_FALSE(refused.RefusedOnHost("cam", "outro")) << i;
    refused.Refuse("cam", logins[i].first, logins[i].second);
    refused.Refuse("cam", logins[i].first, logins[i].second);  // the same one again counts once
  }
  EXPECT_TRUE(refused.Refused("cam", "443", "outro"));
  EXPECT_TRUE(refused.RefusedOnHost("CAM", "outro"));
  EXPECT_FALSE(refused.Refused("cam2", "554", "admin"));  // another device's budget is its own
}

}  // namespace
}  // namespace gerador::rtsp
