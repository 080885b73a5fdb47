// What devices say of themselves in their makers' discovery, read as the replies come: the facts
// of a reply to our own probe, each checked; every other datagram ignored.

#include <gtest/gtest.h>

#include <string>

#include "discovery/dhip.h"
#include "discovery/netip.h"
#include "discovery/sadp.h"
#include "discovery/ssdp.h"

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
    EXPECT_EQ(facts->problems[0], "o HostIP não é um endereço em hexadecimal: deixado de fora");
  }
  // A number where the reply writes text is refused as the text it is not.
  const std::optional<DeviceFacts> number =
      ReadNetipReply(Netip(NetCommon("\"HostIP\" : 167880896")));
  ASSERT_TRUE(number);
  EXPECT_TRUE(number->ipv4.empty());
}

}  // namespace
}  // namespace gerador::discovery

namespace gerador::discovery {
namespace {

const std::string kSsdpReply =
    "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\n"
    "Location: http://192.168.1.108:49152/upnp_device_desc.xml\r\n"
    "SERVER: Linux/3.8.8, UPnP/1.0, ZheJiang Dahua Technology CO.,LTD. Upnp SDK\r\n"
    "ST: upnp:rootdevice\r\nUSN: "
    "uuid:www.dahuatech.com.device_3_0-ABCD1234::upnp:rootdevice\r\n\r\n";

TEST(SsdpTest, AReplyNamesItsDescription) {
  const std::string search = SsdpSearch(1);
  EXPECT_TRUE(search.starts_with("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"));
  EXPECT_NE(search.find("\r\nMAN: \"ssdp:discover\"\r\nMX: 1\r\nST: upnp:rootdevice\r\n\r\n"),
            std::string::npos);
  EXPECT_FALSE(ReadSsdpReply(search));  // ours, back from the group
  const std::optional<SsdpAnswer> answer = ReadSsdpReply(kSsdpReply);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->location.host, "192.168.1.108");
  EXPECT_EQ(answer->location.port, "49152");
  EXPECT_EQ(answer->location.path, "/upnp_device_desc.xml");
  EXPECT_EQ(answer->server, "Linux/3.8.8, UPnP/1.0, ZheJiang Dahua Technology CO.,LTD. Upnp SDK");
  EXPECT_EQ(answer->usn, "uuid:www.dahuatech.com.device_3_0-ABCD1234::upnp:rootdevice");
}

TEST(SsdpTest, EveryOtherDatagramIsNoReply) {
  std::string headers;
  for (std::size_t i = 1; i < kMostSsdpHeaders; ++i)
    headers += "X-" + std::to_string(i) + ": x\r\n";
  const std::string atBound = "HTTP/1.1 200 OK\r\n" + headers + "LOCATION: http://h/d.xml\r\n\r\n";
  EXPECT_TRUE(ReadSsdpReply(atBound));
  const struct {
    const char* what;
    std::string datagram;
  } cases[] = {
      {"a NOTIFY", "NOTIFY * HTTP/1.1\r\nLOCATION: http://h/d.xml\r\nNTS: ssdp:alive\r\n\r\n"},
      {"another status", "HTTP/1.1 404 Not Found\r\nLOCATION: http://h/d.xml\r\n\r\n"},
      {"no LOCATION", "HTTP/1.1 200 OK\r\nST: upnp:rootdevice\r\n\r\n"},
      {"a LOCATION that is no http:// address", "HTTP/1.1 200 OK\r\nLOCATION: ftp://h/d\r\n\r\n"},
      {"a LOCATION with a login", "HTTP/1.1 200 OK\r\nLOCATION: http://u:p@h/d\r\n\r\n"},
      {"a header without its colon",
       "HTTP/1.1 200 OK\r\nLOCATION: http://h/d\r\nX-Garbage\r\n\r\n"},
      {"a LOCATION that cannot be read, and another",
       "HTTP/1.1 200 OK\r\nLOCATION: http://h:99999/d\r\nLOCATION: http://h/d\r\n\r\n"},
      {"one header past the bound",
       "HTTP/1.1 200 OK\r\nX-0: x\r\n" + headers + "LOCATION: http://h/d.xml\r\n\r\n"},
      {"no line end", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ReadSsdpReply(c.datagram)) << c.what;
  EXPECT_FALSE(ReadSsdpReply(kSsdpReply + std::string(kMostSsdpReplyBytes, ' ')));
  // The first LOCATION is the one.
  const std::optional<SsdpAnswer> two =
      ReadSsdpReply("HTTP/1.1 200 OK\r\nLOCATION: http://a/d\r\nLOCATION: http://b/d\r\n\r\n");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->location.host, "a");
}

// A camera's description, as UPnP Device Architecture 1.0 §2.1 lays it out, with an embedded
// device whose facts are not the root's.
std::string Description(const std::string& device,
                        const std::string& ns = "urn:schemas-upnp-org:device-1-0") {
  return "<?xml version=\"1.0\"?>\n<root xmlns=\"" + ns +
         "\"><specVersion><major>1</major><minor>0</minor></specVersion><device>" + device +
         "<deviceList><device><manufacturer>Outro</manufacturer><modelName>Embutido</modelName>"
         "</device></deviceList></device></root>";
}

TEST(SsdpTest, TheDescriptionGivesTheRootDevicesFacts) {
  const std::optional<DeviceFacts> facts = ReadDeviceDescription(
      Description("<deviceType>urn:schemas-upnp-org:device:Basic:1</deviceType>"
                  "<friendlyName>Portaria</friendlyName><manufacturer>Intelbras</manufacturer>"
                  "<modelName>VIP 1230 B</modelName><serialNumber>XYZ0001</serialNumber>"
                  "<manufacturer>Segundo</manufacturer><UDN>uuid:abc</UDN>"));
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->name, "Portaria");
  EXPECT_EQ(facts->vendor, "Intelbras");
  EXPECT_EQ(facts->model, "VIP 1230 B");
  EXPECT_EQ(facts->serial, "XYZ0001");
  // Elements of the same names elsewhere are not the root device's.
  const std::optional<DeviceFacts> elsewhere = ReadDeviceDescription(
      "<root xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><modelName>Versão</modelName>"
      "</specVersion><device><manufacturer xmlns=\"urn:other\">Outro</manufacturer></device>"
      "</root>");
  ASSERT_TRUE(elsewhere);
  EXPECT_TRUE(elsewhere->model.empty());
  EXPECT_TRUE(elsewhere->vendor.empty());
  // Only the embedded device says it: the root says nothing.
  const std::optional<DeviceFacts> bare = ReadDeviceDescription(Description(""));
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->vendor.empty());
  EXPECT_TRUE(bare->model.empty());
  // No description: another namespace, not XML, past the bound.
  EXPECT_FALSE(ReadDeviceDescription(Description("", "urn:other")));
  EXPECT_FALSE(ReadDeviceDescription("<root"));
  std::string big = Description("<friendlyName>x</friendlyName>");
  big.insert(big.find("<device>"), std::string(kMostDescriptionBytes - big.size(), ' '));
  ASSERT_EQ(big.size(), kMostDescriptionBytes);
  EXPECT_TRUE(ReadDeviceDescription(big));
  EXPECT_FALSE(ReadDeviceDescription(big + " "));
  // A fact that is not what it seems is left out and said.
  const std::optional<DeviceFacts> tab =
      ReadDeviceDescription(Description("<modelName>a\tb</modelName>"));
  ASSERT_TRUE(tab);
  EXPECT_TRUE(tab->model.empty());
  ASSERT_EQ(tab->problems.size(), 1u);
}

}  // namespace
}  // namespace gerador::discovery
