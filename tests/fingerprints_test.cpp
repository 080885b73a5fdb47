// Naming a device from what its servers say before any login: the replies as the reports show
// them, each naming its maker by the table, and what is no reply naming none.

#include <gtest/gtest.h>

#include <string>

#include "discovery/fingerprints.h"
#include "discovery/greeting_sweep.h"
#include "onvif/http_reply.h"

namespace gerador::discovery {
namespace {

Greeting RtspGreeting(const std::string& reply) {
  Greeting greeting;
  EXPECT_TRUE(ReadRtspGreeting(reply, greeting)) << reply;
  return greeting;
}

Greeting HttpGreeting(const std::string& reply) {
  Greeting greeting;
  EXPECT_TRUE(ReadHttpGreeting(reply, greeting)) << reply;
  return greeting;
}

TEST(FingerprintsTest, WhatEachMakersServersSayNamesIt) {
  const struct {
    Greeting greeting;
    std::string vendor, serial;
  } cases[] = {
      // Digest and Basic of the same realm (github.com/google/ExoPlayer/issues/9800).
      {RtspGreeting("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n"
                    "WWW-Authenticate: Digest realm=\"IP Camera(C1214)\", nonce=\"6b2\", "
                    "stale=\"FALSE\"\r\nWWW-Authenticate: Basic realm=\"IP Camera(C1214)\"\r\n"
                    "Date:  Mon, Jan 04 2027 05:00:00 GMT\r\n\r\n"),
       "Hikvision", ""},
      {RtspGreeting("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n"
                    "WWW-Authenticate: Basic realm=\"hikvision\"\r\n\r\n"),
       "Hikvision", ""},
      {RtspGreeting("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nServer: Dahua Rtsp Server\r\n"
                    "WWW-Authenticate: Digest realm=\"Login to 4K02D8DPAZ12345\", "
                    "nonce=\"1\"\r\n\r\n"),
       "Dahua", "4K02D8DPAZ12345"},
      {RtspGreeting("RTSP/1.0 200 OK\r\nCSeq: 1\r\nServer: H264DVR 1.0\r\n\r\n"), "Xiongmai", ""},
      {RtspGreeting("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n"
                    "WWW-Authenticate: Digest realm=\"TP-LINK IP-Camera\", nonce=\"1\"\r\n\r\n"),
       "TP-Link", ""},
      {HttpGreeting("HTTP/1.1 200 OK\r\nServer: App-webs/\r\nContent-Length: 0\r\n\r\n"),
       "Hikvision", ""},
      {HttpGreeting("HTTP/1.1 200 OK\r\nServer: DNVRS-Webs\r\nContent-Length: 0\r\n\r\n"),
       "Hikvision", ""},
      {HttpGreeting("HTTP/1.1 200 OK\r\nServer: uc-httpd 1.0.0\r\nContent-Length: 0\r\n\r\n"),
       "Xiongmai", ""},
      {HttpGreeting("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Device_CGI\""
                    "\r\nContent-Length: 0\r\n\r\n"),
       "Dahua", ""},
      {HttpGreeting("HTTP/1.1 200 OK\r\nContent-Length: 38\r\n\r\n"
                    "<html><TITLE> Intelbras </TITLE></html>"),
       "Intelbras", ""},
      {HttpGreeting("HTTP/1.1 200 OK\r\nServer: lighttpd/1.4\r\nContent-Length: 0\r\n\r\n"), "",
       ""},
      {RtspGreeting("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nServer: GStreamer RTSP server"
                    "\r\nWWW-Authenticate: Basic realm=\"Camera IP Camera(\"\r\n\r\n"),
       "", ""},
  };
  for (const auto& c : cases) {
    const DeviceFacts facts = FactsOfGreeting(c.greeting);
    EXPECT_EQ(facts.vendor, c.vendor) << c.greeting.rtspServer << c.greeting.httpServer;
    EXPECT_EQ(facts.serial, c.serial);
    EXPECT_TRUE(facts.problems.empty());
  }
}

TEST(FingerprintsTest, AnIntelbrasOnDahuasServersIsIntelbras) {
  Greeting greeting = RtspGreeting(
      "RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\nServer: Dahua Rtsp Server\r\n"
      "WWW-Authenticate: Digest realm=\"Login to INT0001\", nonce=\"1\"\r\n\r\n");
  greeting.httpTitle = "Intelbras";
  const DeviceFacts facts = FactsOfGreeting(greeting);
  EXPECT_EQ(facts.vendor, "Intelbras");
  EXPECT_EQ(facts.serial, "INT0001");
}

TEST(FingerprintsTest, ASerialThatIsNotWhatItSeemsIsLeftOutAndSaid) {
  Greeting greeting;
  greeting.rtspRealms = {"Login to " + std::string(kMostFactBytes + 1, '9')};
  const DeviceFacts facts = FactsOfGreeting(greeting);
  EXPECT_EQ(facts.vendor, "Dahua");
  EXPECT_EQ(facts.serial, "");
  ASSERT_EQ(facts.problems.size(), 1u);
  EXPECT_NE(facts.problems[0].find("o número de série"), std::string::npos);
  greeting.rtspRealms = {"Login to " + std::string(kMostFactBytes, '9')};
  EXPECT_EQ(FactsOfGreeting(greeting).serial, std::string(kMostFactBytes, '9'));
}

TEST(FingerprintsTest, TheTitleCountsWhenItEndsWithinTheBound) {
  const std::string title = "<title>Intelbras</title>";
  const std::string atLimit = std::string(kMostPageBytes - title.size(), ' ') + title;
  EXPECT_EQ(PageTitle(atLimit), "Intelbras");
  EXPECT_EQ(PageTitle(" " + atLimit), "");
  EXPECT_EQ(PageTitle("<title lang=\"pt\">\n NVR </title>"), "NVR");
  EXPECT_EQ(PageTitle("<title>never closed"), "");
  EXPECT_EQ(PageTitle("no title</title>"), "");
}

TEST(FingerprintsTest, WhatIsNoReplyOfThatProtocolIsNoGreeting) {
  for (const std::string& bytes :
       {std::string(), std::string("RTSP/1.0 401 Unauthorized\r\nCSeq: 1\r\n"),
        std::string("HTTP/1.1 200 OK\r\n\r\n"), std::string("SSH-2.0-OpenSSH_9.2\r\n")}) {
    Greeting greeting;
    EXPECT_FALSE(ReadRtspGreeting(bytes, greeting)) << bytes;
    EXPECT_FALSE(greeting.rtsp);
  }
  for (const std::string& bytes :
       {std::string(), std::string("HTTP/1.1 200 OK\r\nServer: uc-httpd"),
        std::string("RTSP/1.0 200 OK\r\n\r\n"), std::string("SSH-2.0-OpenSSH_9.2\r\n")}) {
    Greeting greeting;
    EXPECT_FALSE(ReadHttpGreeting(bytes, greeting)) << bytes;
    EXPECT_FALSE(greeting.http);
  }
}

TEST(FingerprintsTest, AReplyIsReadWithinItsBound) {
  // An RTSP reply is read as far as kMostGreetingBytes: a description that ends there is
  // whole, one a byte longer is cut and no reply.
  const std::string head = "RTSP/1.0 200 OK\r\nCSeq: 1\r\nServer: H264DVR\r\nContent-Length: ";
  const auto reply = [&](std::size_t total) {
    std::string text = head + "00000\r\n\r\n";
    const std::size_t body = total - text.size();
    text = head + std::string(5 - std::to_string(body).size(), '0') + std::to_string(body) +
           "\r\n\r\n";
    return text + std::string(body, 'v');
  };
  Greeting greeting;
  EXPECT_TRUE(ReadRtspGreeting(reply(kMostGreetingBytes), greeting));
  EXPECT_FALSE(ReadRtspGreeting(reply(kMostGreetingBytes + 1), greeting));
  // A page as long as it may be says its server whatever its length.
  const Greeting page = HttpGreeting("HTTP/1.1 200 OK\r\nServer: App-webs/\r\nContent-Length: " +
                                     std::to_string(10 * kMostPageBytes) + "\r\n\r\n" +
                                     std::string(2 * kMostPageBytes, 'p'));
  EXPECT_EQ(page.httpServer, "App-webs/");
}

}  // namespace
}  // namespace gerador::discovery
