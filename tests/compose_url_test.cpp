#include "url/compose_url.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace gerador {
namespace {

TURLFields Fields(std::int32_t fabricante, std::int32_t stream, std::string ip = "192.168.1.108",
                  std::string porta = "554", std::string usuario = "admin",
                  std::string senha = "Senha123", std::string canal = "1") {
  TURLFields f;
  f.FabricanteIndex = fabricante;
  f.IP = std::move(ip);
  f.Porta = std::move(porta);
  f.Usuario = std::move(usuario);
  f.Senha = std::move(senha);
  f.Canal = std::move(canal);
  f.StreamIndex = stream;
  return f;
}

// ---------------------------------------------------------------------------------------------
// Every entry with realistic fields, for stream positions that mean primary and secondary.

struct EntryCase {
  const char* name;
  std::int32_t fabricante;
  const char* primary;
  const char* secondary;
};

const EntryCase kEntryCases[] = {
    {"GigaSecurity", 0,
     "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=0.sdp",
     "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=1.sdp"},
    {"Intelbras", 1, "rtsp://admin:Senha123@192.168.1.108:554/cam/realmonitor?channel=1&subtype=0",
     "rtsp://admin:Senha123@192.168.1.108:554/cam/realmonitor?channel=1&subtype=1"},
    {"Hikvision", 2, "rtsp://admin:Senha123@192.168.1.108:554/h264/ch1/main/av_stream",
     "rtsp://admin:Senha123@192.168.1.108:554/h264/ch1/sub/av_stream"},
    {"Generico1", 3, "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=0.sdp",
     "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=1.sdp"},
    {"MotorolaDVR", 4, "rtsp://admin:Senha123@192.168.1.108:554/?chID=1&streamType=main",
     "rtsp://admin:Senha123@192.168.1.108:554/?chID=1&streamType=sub"},
    {"MotorolaCAM", 5, "rtsp://192.168.1.108:554/profile1", "rtsp://192.168.1.108:554/profile2"},
};

struct StreamCase {
  const char* name;
  std::int32_t value;
  bool primary;
};

const StreamCase kStreamCases[] = {
    {"Primario", 0, true}, {"Secundario", 1, false},       {"NoneChosen", -1, false},
    {"Two", 2, false},     {"Int32Max", INT32_MAX, false}, {"Int32Min", INT32_MIN, false},
};

void PrintTo(const EntryCase& c, std::ostream* os) {
  *os << c.name;
}
void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryStreamTest : public ::testing::TestWithParam<std::tuple<EntryCase, StreamCase>> {};

TEST_P(EntryStreamTest, GivesTheLayoutsAddressWithTheStreamToken) {
  const auto& [entry, stream] = GetParam();
  const auto address = ComposeURL(Fields(entry.fabricante, stream.value));
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(*address, stream.primary ? entry.primary : entry.secondary);
}

INSTANTIATE_TEST_SUITE_P(AllEntries, EntryStreamTest,
                         ::testing::Combine(::testing::ValuesIn(kEntryCases),
                                            ::testing::ValuesIn(kStreamCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------

TEST(ComposeURLTest, PositionsOutsideTheListGiveNoAddress) {
  for (std::int32_t position : {-1, -2, 6, 7, 255, 65536, INT32_MAX, INT32_MIN}) {
    for (std::int32_t stream : {0, 1, -1}) {
      EXPECT_EQ(ComposeURL(Fields(position, stream)), std::nullopt)
          << "position " << position << ", stream " << stream;
    }
  }
}

TEST(ComposeURLTest, EmptyFieldsLeaveEveryLiteralInPlace) {
  struct Case {
    std::int32_t fabricante;
    const char* expected;
  };
  const Case cases[] = {
      {0, "rtsp://:/user=&password=&channel=&stream=0.sdp"},
      {1, "rtsp://:@:/cam/realmonitor?channel=&subtype=0"},
      {2, "rtsp://:@:/h264/ch/main/av_stream"},
      {3, "rtsp://:/user=&password=&channel=&stream=0.sdp"},
      {4, "rtsp://:@:/?chID=&streamType=main"},
      {5, "rtsp://:/profile1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComposeURL(Fields(c.fabricante, 0, "", "", "", "", "")), c.expected)
        << "position " << c.fabricante;
  }
}

TEST(ComposeURLTest, CameraLayoutLeavesOutCredentialsAndChannel) {
  const auto address = ComposeURL(Fields(5, 1, "cam.example.net", "8554", "usr@x", "p:w", "07"));
  EXPECT_EQ(address, "rtsp://cam.example.net:8554/profile2");
}

TEST(ComposeURLTest, AmbiguousCredentialsAreNotResolved) {
  // An '@' or ':' in the password is copied even where it makes the address ambiguous.
  EXPECT_EQ(ComposeURL(Fields(1, 0, "10.1.1.1", "554", "ad:min", "p@ss:w@rd", "2")),
            "rtsp://ad:min:p@ss:w@rd@10.1.1.1:554/cam/realmonitor?channel=2&subtype=0");
}

// ---------------------------------------------------------------------------------------------
// Texts go in verbatim, whatever they hold. The expected address is written out per layout from
// the layout's own description, independently of the composer's tables.

std::string ExpectedAddress(const TURLFields& f) {
  const bool primary = f.StreamIndex == 0;
  switch (f.FabricanteIndex) {
    case 0:
    case 3:
      return "rtsp://" + f.IP + ":" + f.Porta + "/user=" + f.Usuario + "&password=" + f.Senha +
             "&channel=" + f.Canal + "&stream=" + (primary ? "0" : "1") + ".sdp";
    case 1:
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta +
             "/cam/realmonitor?channel=" + f.Canal + "&subtype=" + (primary ? "0" : "1");
    case 2:
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta + "/h264/ch" +
             f.Canal + "/" + (primary ? "main" : "sub") + "/av_stream";
    case 4:
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta +
             "/?chID=" + f.Canal + "&streamType=" + (primary ? "main" : "sub");
    case 5:
      return "rtsp://" + f.IP + ":" + f.Porta + (primary ? "/profile1" : "/profile2");
  }
  ADD_FAILURE() << "no layout for " << f.FabricanteIndex;
  return {};
}

struct TextCase {
  const char* name;
  std::string text;
};

const TextCase kTexts[] = {
    {"Blanks", "  two  blanks  "},   {"Reserved", ":@/?&#%"},
    {"BrokenEscapes", "%41%zz%"},    {"QueryLike", "a=1&b=2?c#d"},
    {"Accents", "Usuário ção"},      {"OtherScripts", "日本語 😀"},
    {"InvalidUtf8", "\xff\xfe\xc3"}, {"ControlChars", std::string("tab\tnul\0end", 11)},
    {"LeadingZeros", "007"},         {"Quotes", "\"'<>\\"},
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class VerbatimTextTest : public ::testing::TestWithParam<TextCase> {};

// Position 3 is checked against layout A as written out, like position 0, so the two give the
// same address.
TEST_P(VerbatimTextTest, EveryFieldIsCopiedByteForByte) {
  const std::string& t = GetParam().text;
  for (std::int32_t fabricante = 0; fabricante < 6; ++fabricante) {
    for (std::int32_t stream : {0, 1, -1}) {
      // A different text per field, so a field put in the wrong place shows.
      const TURLFields f = Fields(fabricante, stream, "h" + t, "p" + t, "u" + t, "s" + t, "c" + t);
      const auto address = ComposeURL(f);
      ASSERT_TRUE(address.has_value());
      EXPECT_EQ(*address, ExpectedAddress(f)) << "position " << fabricante << ", stream " << stream;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, VerbatimTextTest, ::testing::ValuesIn(kTexts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeURLTest, VeryLongFieldsAreCopiedWhole) {
  std::string longText;
  for (int i = 0; longText.size() < (1u << 20); ++i) longText += std::to_string(i) + ",";
  for (std::int32_t fabricante = 0; fabricante < 6; ++fabricante) {
    const TURLFields f = Fields(fabricante, 0, longText, "554", longText, longText, longText);
    const auto address = ComposeURL(f);
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(*address == ExpectedAddress(f)) << "position " << fabricante;
  }
}

}  // namespace
}  // namespace gerador
