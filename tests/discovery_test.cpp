// What devices say of themselves in their makers' discovery, read as the replies come: the facts
// of a reply to our own probe, each checked; every other datagram ignored.

#include <gtest/gtest.h>

#include <string>

#include "discovery/dhip.h"
#include "discovery/netip.h"
#include "discovery/sadp.h"

namespace gerador::discovery {
namespace {

constexpr std::string_view kUuid = "5D0C8A3E-1F2B-4C6D-8E9F-0A1B2C3D4E5F";

// A recorder's reply, as the published captures show them (values of our own).
std::string SadpReply(const std::string& fields, std::string_view uuid = kUuid) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<ProbeMatch>\r\n<Uuid>" +
         std::string(uuid) +
         "</Uuid>\r\n<Types>inquiry</Types>\r\n<Encrypt>true</Encrypt>\r\n"
         "<DeviceType>44322</DeviceType>\r\n" +
         fields + "<CommandPort>8000</CommandPort>\r\n</ProbeMatch>\r\n";
}

const std::string kRecorder =
    "<DeviceDescription>DS-7608NI-K2</DeviceDescription>\r\n"
    "<DeviceSN>DS-7608NI-K20820210101CCRRF12345678WCVU</DeviceSN>\r\n"
    "<HttpPort>80</HttpPort>\r\n<MAC>a4-14-37-0b-cd-EF</MAC>\r\n"
    "<IPv4Address>192.168.1.64</IPv4Address>\r\n<IPv4SubnetMask>255.255.255.0</IPv4SubnetMask>\r\n"
    "<AnalogChannelNum>0</AnalogChannelNum>\r\n<DigitalChannelNum>8</DigitalChannelNum>\r\n"
    "<SoftwareVersion>V4.30.085build 210412</SoftwareVersion>\r\n<Activated>false</Activated>\r\n";

TEST(SadpTest, AReplyToOurProbeGivesTheDevicesFacts) {
  for (const std::string_view uuid :
       {kUuid, std::string_view("5d0c8a3e-1f2b-4c6d-8e9f-0a1b2c3d4e5f")}) {
    const std::optional<DeviceFacts> facts = ReadSadpReply(SadpReply(kRecorder, uuid), kUuid);
    ASSERT_TRUE(facts) << uuid;
    EXPECT_EQ(facts->model, "DS-7608NI-K2");
    EXPECT_EQ(facts->serial, "DS-7608NI-K20820210101CCRRF12345678WCVU");
    EXPECT_EQ(facts->firmware, "V4.30.085build 210412");
    EXPECT_EQ(facts->mac, "a4:14:37:0b:cd:ef");
    EXPECT_EQ(facts->ipv4, "192.168.1.64");
    EXPECT_EQ(facts->httpPort, 80u);
    EXPECT_EQ(facts->channels, 8u);
    EXPECT_EQ(facts->activated, false);
    EXPECT_TRUE(facts->problems.empty());
  }
  // A camera's analog and IP channels are one sum; an element said twice is read the first time.
  const std::optional<DeviceFacts> camera = ReadSadpReply(
      SadpReply("<AnalogChannelNum>1</AnalogChannelNum><DigitalChannelNum>0</DigitalChannelNum>"
                "<Activated>true</Activated><Activated>false</Activated>"),
      kUuid);
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->channels, 1u);
  EXPECT_EQ(camera->activated, true);
  EXPECT_TRUE(camera->model.empty());
}

TEST(SadpTest, EveryOtherDatagramIsNoReply) {
  const std::string probe = SadpProbe(kUuid);
  EXPECT_NE(probe.find("<Types>inquiry</Types>"), std::string::npos);
  const struct {
    const char* what;
    std::string datagram;
  } cases[] = {
      {"another search's", SadpReply(kRecorder, "5D0C8A3E-1F2B-4C6D-8E9F-0A1B2C3D4E50")},
      {"a reply without its Uuid", "<ProbeMatch><DeviceSN>x</DeviceSN></ProbeMatch>"},
      {"our own probe, which the group carries back", probe},
      {"another root", "<Other><Uuid>" + std::string(kUuid) + "</Uuid></Other>"},
      {"a ProbeMatch one level down",
       "<Envelope><ProbeMatch><Uuid>" + std::string(kUuid) + "</Uuid></ProbeMatch></Envelope>"},
      {"not XML", "\x01\x02 DHIP"},
      {"cut short", SadpReply(kRecorder).substr(0, 200)},
      {"a DTD", "<!DOCTYPE p [<!ENTITY a \"aaaa\">]>" + SadpReply(kRecorder)},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadSadpReply(c.datagram, kUuid)) << c.what;
  // The size of a datagram and one past it.
  std::string padded = SadpReply(kRecorder);
  padded.insert(padded.find("<CommandPort>"),
                "<Pad>" + std::string(kMostSadpReplyBytes - padded.size() - 11, 'x') + "</Pad>");
  ASSERT_EQ(padded.size(), kMostSadpReplyBytes);
  EXPECT_TRUE(ReadSadpReply(padded, kUuid));
  padded.insert(padded.find("<Pad>") + 5, "x");
  EXPECT_FALSE(ReadSadpReply(padded, kUuid));
}

// A fact that is not what it seems is left out and said; the others stay.
TEST(SadpTest, AFactThatIsNotWhatItSeemsIsLeftOutAndSaid) {
  const std::string longest(kMostFactBytes, 'M');
  const struct {
    std::string fields;
    const char* problem;  // "" when the fact is taken
  } cases[] = {
      {"<MAC>a4-14-37-0b-cd</MAC>", "o MAC \"a4-14-37-0b-cd\" não é um MAC"},
      {"<MAC>a4-14:37-0b-cd-ef</MAC>", "não é um MAC"},
      {"<MAC>a4-14-37-0b-cd-eg</MAC>", "não é um MAC"},
      {"<MAC>A4:14:37:0B:CD:EF</MAC>", ""},
      {"<IPv4Address>192.168.1.064</IPv4Address>", "o IPv4 \"192.168.1.064\" não é um IPv4"},
      {"<IPv4Address>cam.local</IPv4Address>", "não é um IPv4"},
      {"<HttpPort>0</HttpPort>", "a porta HTTP \"0\" não é uma porta"},
      {"<HttpPort>65536</HttpPort>", "não é uma porta"},
      {"<HttpPort>65535</HttpPort>", ""},
      {"<DigitalChannelNum>99999999999</DigitalChannelNum>", "os canais IP \"99999999999\""},
      {"<AnalogChannelNum>1024</AnalogChannelNum><DigitalChannelNum>0</DigitalChannelNum>", ""},
      {"<AnalogChannelNum>1024</AnalogChannelNum><DigitalChannelNum>1</DigitalChannelNum>",
       "os canais IP \"1\" não é uma contagem de 0 a 0"},
      {"<DigitalChannelNum>-1</DigitalChannelNum>", "não é uma contagem"},
      {"<DeviceDescription>" + longest + "</DeviceDescription>", ""},
      {"<DeviceDescription>" + longest + "M</DeviceDescription>", "passa de 128 bytes"},
      {"<DeviceDescription>a\tb</DeviceDescription>", "tem um caractere de controle"},
      {"<Activated>yes</Activated>", "o Activated \"yes\" não é true nem false"},
  };
  for (const auto& c : cases) {
    const std::optional<DeviceFacts> facts =
        ReadSadpReply(SadpReply(c.fields + "<HttpPort>8080</HttpPort>"), kUuid);
    ASSERT_TRUE(facts) << c.fields;
    const std::string said = facts->problems.empty() ? "" : facts->problems.front();
    if (*c.problem == '\0') {
      EXPECT_TRUE(facts->problems.empty()) << c.fields << ": " << said;
    } else {
      EXPECT_NE(said.find(c.problem), std::string::npos) << c.fields << ": " << said;
      EXPECT_EQ(facts->problems.size(), 1u) << c.fields;
    }
  }
  // A control character never reaches the terminal, neither in a fact nor in what is said of
  // one (expat gives the CR of a character reference; Wine's XmlLite leaves it out).
  const std::optional<DeviceFacts> escape =
      ReadSadpReply(SadpReply("<DeviceSN>a&#13;[2Jb</DeviceSN>"), kUuid);
  ASSERT_TRUE(escape);
  EXPECT_EQ(escape->serial.find('\r'), std::string::npos);
  for (const std::string& problem : escape->problems) {
    EXPECT_EQ(problem.find('\r'), std::string::npos) << problem;
  }
  // Text that is not UTF-8, which other protocols' replies may carry (XML cannot).
  DeviceFacts facts;
  std::string model;
  SetText(model, "Modelo \xC3\x28", "o modelo", facts);
  EXPECT_TRUE(model.empty());
  ASSERT_EQ(facts.problems.size(), 1u);
  EXPECT_NE(facts.problems[0].find("não é UTF-8"), std::string::npos) << facts.problems[0];
}

}  // namespace
}  // namespace gerador::discovery

namespace gerador::discovery {
namespace {

// A datagram in DHIP framing: the header says `length` (the body's own when negative) twice.
std::string Dhip(const std::string& body, long length = -1, const std::string& after = "") {
  const auto word = [](std::uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
  };
  const auto said = static_cast<std::uint32_t>(length < 0 ? body.size() : length);
  return word(32) + "DHIP" + word(0) + word(0) + word(said) + word(0) + word(said) + word(0) +
         body + after;
}

std::string NotifyDevInfo(const std::string& info, const std::string& around = "") {
  return "{\"mac\":\"3c-ef-8c-12-34-56\",\"method\":\"client.notifyDevInfo\"," + around +
         "\"params\":{\"deviceInfo\":{" + info + "}}}";
}

const std::string kCamera =
    "\"DeviceClass\":\"IPC\",\"DeviceType\":\"VIP 3230 B\",\"SerialNo\":\"ABCD1234567890\","
    "\"Vendor\":\"Intelbras\",\"Version\":\"2.800.0000000.25.R\",\"HttpPort\":80,\"Port\":37777,"
    "\"VideoInputChannels\":1,\"IPv4Address\":{\"IPAddress\":\"192.168.1.108\","
    "\"SubnetMask\":\"255.255.255.0\",\"DhcpEnable\":false}";

TEST(DhipTest, TheSearchIsFramedAsTheDevicesReadIt) {
  const std::string search = DhipSearch();
  ASSERT_GT(search.size(), kDhipHeaderBytes);
  const std::string body = search.substr(kDhipHeaderBytes);
  EXPECT_EQ(search.substr(0, kDhipHeaderBytes), Dhip(body).substr(0, kDhipHeaderBytes));
  EXPECT_NE(body.find("\"method\":\"DHDiscover.search\""), std::string::npos);
  // The group carries our own search back: it is no reply.
  EXPECT_FALSE(ReadDhipReply(search));
}

TEST(DhipTest, AReplyGivesTheDevicesFacts) {
  const std::optional<DeviceFacts> facts = ReadDhipReply(Dhip(NotifyDevInfo(kCamera)));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->vendor, "Intelbras");
  EXPECT_EQ(facts->model, "VIP 3230 B");
  EXPECT_EQ(facts->serial, "ABCD1234567890");
  EXPECT_EQ(facts->firmware, "2.800.0000000.25.R");
  EXPECT_EQ(facts->mac, "3c:ef:8c:12:34:56");  // beside the facts, as some devices send it
  EXPECT_EQ(facts->ipv4, "192.168.1.108");
  EXPECT_EQ(facts->httpPort, 80u);
  EXPECT_EQ(facts->channels, 1u);
  EXPECT_TRUE(facts->problems.empty());
  // A MAC among the facts wins; a port may come as text; zero bytes may pad the reply.
  const std::optional<DeviceFacts> other =
      ReadDhipReply(Dhip(NotifyDevInfo("\"Mac\":\"3C:EF:8C:AA:BB:CC\",\"HttpPort\":\"8080\""), -1,
                         std::string(4, '\0')));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->mac, "3c:ef:8c:aa:bb:cc");
  EXPECT_EQ(other->httpPort, 8080u);
}

TEST(DhipTest, EveryOtherDatagramIsNoReply) {
  const std::string body = NotifyDevInfo(kCamera);
  std::string sizeWord = Dhip(body);
  sizeWord[0] = 0x21;
  std::string highWord = Dhip(body);
  highWord[20] = 1;
  std::string secondLength = Dhip(body);
  secondLength[24] = static_cast<char>(secondLength[24] + 1);
  const struct {
    const char* what;
    std::string datagram;
  } cases[] = {
      {"shorter than a header", Dhip(body).substr(0, 31)},
      {"another header size", sizeWord},
      {"another magic", "\x20\0\0\0DHIX" + Dhip(body).substr(8)},
      {"a length past the datagram", Dhip(body, static_cast<long>(body.size()) + 1)},
      {"a length that leaves bytes after the body", Dhip(body, static_cast<long>(body.size()) - 1)},
      {"bytes after the body", Dhip(body, -1, "x")},
      {"a length's high word", highWord},
      {"the two lengths differ", secondLength},
      {"no JSON", Dhip("{\"method\":")},
      {"JSON that is no object", Dhip("[1,2]")},
      {"another method",
       Dhip("{\"method\":\"client.notifyOther\",\"params\":{\"deviceInfo\":{}}}")},
      {"a method that is no text", Dhip("{\"method\":7,\"params\":{\"deviceInfo\":{}}}")},
      {"no params", Dhip("{\"method\":\"client.notifyDevInfo\"}")},
      {"deviceInfo that is no object",
       Dhip("{\"method\":\"client.notifyDevInfo\",\"params\":{\"deviceInfo\":\"x\"}}")},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadDhipReply(c.datagram)) << c.what;
  // The size of a datagram and one past it.
  std::string padded = Dhip(body, -1);
  padded = Dhip(body, -1, std::string(kMostDhipReplyBytes - padded.size(), '\0'));
  ASSERT_EQ(padded.size(), kMostDhipReplyBytes);
  EXPECT_TRUE(ReadDhipReply(padded));
  EXPECT_FALSE(ReadDhipReply(padded + '\0'));
}

TEST(DhipTest, AFactThatIsNotWhatItSeemsIsLeftOutAndSaid) {
  const struct {
    std::string info;
    const char* problem;
  } cases[] = {
      {"\"HttpPort\":-80", "o campo HttpPort não é um texto nem um número"},
      {"\"HttpPort\":80.5", "o campo HttpPort não é um texto nem um número"},
      {"\"SerialNo\":{\"a\":1}", "o campo SerialNo não é um texto nem um número"},
      {"\"HttpPort\":70000", "a porta HTTP \"70000\" não é uma porta"},
      {"\"VideoInputChannels\":1025", "os canais \"1025\" não é uma contagem"},
      {"\"DeviceType\":\"a\\u001b[2J\"", "o modelo \"a [2J\" tem um caractere de controle"},
      {"\"Mac\":\"3c-ef-8c\"", "o MAC \"3c-ef-8c\" não é um MAC"},
      {"\"IPv4Address\":{\"IPAddress\":\"192.168.1.300\"}", "o IPv4 \"192.168.1.300\""},
  };
  for (const auto& c : cases) {
    const std::optional<DeviceFacts> facts = ReadDhipReply(Dhip(NotifyDevInfo(c.info)));
    ASSERT_TRUE(facts) << c.info;
    ASSERT_EQ(facts->problems.size(), 1u) << c.info;
    EXPECT_NE(facts->problems[0].find(c.problem), std::string::npos)
        << c.info << ": " << facts->problems[0];
  }
}

}  // namespace
}  // namespace gerador::discovery

namespace gerador::discovery {
namespace {

// A datagram in NETIP framing: 0xFF, the message at 14, the body's length (its own when
// negative) at 16.
std::string Netip(const std::string& body, long length = -1, unsigned message = 1531,
                  char version = 1) {
  std::string out(20, '\0');
  out[0] = '\xFF';
  out[1] = version;
  out[14] = static_cast<char>(message & 0xFF);
  out[15] = static_cast<char>(message >> 8);
  const auto said = static_cast<std::uint32_t>(length < 0 ? body.size() : length);
  for (int i = 0; i < 4; ++i) out[16 + i] = static_cast<char>((said >> (8 * i)) & 0xFF);
  return out + body;
}

std::string NetCommon(const std::string& members) {
  return "{ \"Name\" : \"NetWork.NetCommon\", \"NetWork.NetCommon\" : { " + members +
         " }, \"Ret\" : 100, \"SessionID\" : \"0x00000000\" }\n";
}

TEST(NetipTest, AReplyGivesTheDevicesFacts) {
  const std::string search = NetipSearch();
  ASSERT_EQ(search.size(), kNetipHeaderBytes);
  EXPECT_EQ(search, Netip("", -1, 1530, 0));
  EXPECT_FALSE(ReadNetipReply(search));  // the broadcast brings ours back
  // A recorder's, its body ended by a line break and a NUL, as they send it.
  const std::optional<DeviceFacts> facts = ReadNetipReply(Netip(
      NetCommon("\"ChannelNum\" : 8, \"GateWay\" : \"0x0101A8C0\", \"HostIP\" : \"0x0A01A8C0\", "
                "\"HostName\" : \"NVR-Loja\", \"HttpPort\" : 80, \"MAC\" : \"00:12:41:AB:CD:EF\", "
                "\"SN\" : \"a1b2c3d4e5f60718\", \"TCPPort\" : 34567, "
                "\"Version\" : \"V4.02.R11.A6420144.10001.131900.00000\"") +
      std::string(1, '\0')));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->ipv4, "192.168.1.10");
  EXPECT_EQ(facts->name, "NVR-Loja");
  EXPECT_EQ(facts->serial, "a1b2c3d4e5f60718");
  EXPECT_EQ(facts->mac, "00:12:41:ab:cd:ef");
  EXPECT_EQ(facts->firmware, "V4.02.R11.A6420144.10001.131900.00000");
  EXPECT_EQ(facts->httpPort, 80u);
  EXPECT_EQ(facts->channels, 8u);
  EXPECT_TRUE(facts->problems.empty());
}

TEST(NetipTest, EveryOtherDatagramIsNoReply) {
  const std::string body = NetCommon("\"HostIP\" : \"0x0A01A8C0\"");
  std::string notOurs = Netip(body);
  notOurs[0] = '\xFE';
  const struct {
    const char* what;
    std::string datagram;
  } cases[] = {
      {"another first byte", notOurs},
      {"a length past the datagram", Netip(body, static_cast<long>(body.size()) + 1)},
      {"a body cut short by its length", Netip(body, 10)},
      {"no JSON", Netip("{\"NetWork.NetCommon\":")},
      {"another object", Netip("{\"NetWork.Other\":{}}")},
      {"NetCommon that is no object", Netip("{\"NetWork.NetCommon\":[1]}")},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadNetipReply(c.datagram)) << c.what;
  std::string padded = Netip(body);
  padded += std::string(kMostNetipReplyBytes - padded.size(), '\0');
  EXPECT_TRUE(ReadNetipReply(padded));
  EXPECT_FALSE(ReadNetipReply(padded + '\0'));
}

TEST(NetipTest, AnAddressThatIsNotWhatItSeemsIsLeftOutAndSaid) {
  for (const char* host :
       {"0x0A01A8C", "0x0A01A8C0F", "0A01A8C000", "0x0A01A8CG", "192.168.1.10"}) {
    const std::optional<DeviceFacts> facts =
        ReadNetipReply(Netip(NetCommon("\"HostIP\" : \"" + std::string(host) + "\"")));
    ASSERT_TRUE(facts) << host;
    EXPECT_TRUE(facts->ipv4.empty()) << host;
    ASSERT_EQ(facts->problems.size(), 1u) << host;
    EXPECT_EQ(facts->problems[0], "o HostIP não é um endereço em hexadecimal");
  }
  // A number where the reply writes text is refused as the text it is not.
  const std::optional<DeviceFacts> number =
      ReadNetipReply(Netip(NetCommon("\"HostIP\" : 167880896")));
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->ipv4.empty());
}

}  // namespace
}  // namespace gerador::discovery
