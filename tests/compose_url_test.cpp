#include "url/compose_url.h"
#include "entry_of_layout.h"
#include "url/url_layouts.h"

#include <gtest/gtest.h>

#include <algorithm>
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

using testing::EntryOfLayout;

// ---------------------------------------------------------------------------------------------
// The manufacturer list as the window shows it, each entry with its layout's letter.

TEST(ComposeURLTest, EachEntryHasItsLayout) {
  const std::pair<const char*, char> expected[] = {
      {"Giga Security", 'A'}, {"Intelbras", 'B'},          {"Hikvision", 'C'},
      {"Genérico 1", 'A'},    {"Motorola DVR / NVR", 'D'}, {"Motorola CAM. IP", 'E'},
  };
  ASSERT_EQ(std::size(expected), kManufacturers.size());
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    EXPECT_EQ(kManufacturers[i].text, expected[i].first) << "entry " << i;
    EXPECT_EQ(kManufacturers[i].layout->name, expected[i].second) << "entry " << i;
  }
}

// ---------------------------------------------------------------------------------------------
// Every entry with realistic fields, for stream positions that mean primary and secondary; the
// address written out for the entry's layout.

struct LayoutCase {
  char layout;
  const char* primary;
  const char* secondary;
};

const LayoutCase kLayoutCases[] = {
    {'A', "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=0.sdp",
     "rtsp://192.168.1.108:554/user=admin&password=Senha123&channel=1&stream=1.sdp"},
    {'B', "rtsp://admin:Senha123@192.168.1.108:554/cam/realmonitor?channel=1&subtype=0",
     "rtsp://admin:Senha123@192.168.1.108:554/cam/realmonitor?channel=1&subtype=1"},
    {'C', "rtsp://admin:Senha123@192.168.1.108:554/h264/ch1/main/av_stream",
     "rtsp://admin:Senha123@192.168.1.108:554/h264/ch1/sub/av_stream"},
    {'D', "rtsp://admin:Senha123@192.168.1.108:554/?chID=1&streamType=main",
     "rtsp://admin:Senha123@192.168.1.108:554/?chID=1&streamType=sub"},
    {'E', "rtsp://192.168.1.108:554/profile1", "rtsp://192.168.1.108:554/profile2"},
};

const LayoutCase* CaseOfLayout(char letter) {
  for (const LayoutCase& c : kLayoutCases) {
    if (c.layout == letter) return &c;
  }
  return nullptr;
}

struct StreamCase {
  const char* name;
  std::int32_t value;
  bool primary;
};

const StreamCase kStreamCases[] = {
    {"Primario", 0, true}, {"Secundario", 1, false},       {"NoneChosen", -1, false},
    {"Two", 2, false},     {"Int32Max", INT32_MAX, false}, {"Int32Min", INT32_MIN, false},
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class EntryStreamTest : public ::testing::TestWithParam<std::tuple<std::int32_t, StreamCase>> {};

TEST_P(EntryStreamTest, GivesTheLayoutsAddressWithTheStreamToken) {
  const auto& [position, stream] = GetParam();
  const char letter = kManufacturers[static_cast<std::size_t>(position)].layout->name;
  const LayoutCase* expected = CaseOfLayout(letter);
  ASSERT_NE(expected, nullptr) << "no address written out for layout " << letter;
  const auto address = ComposeURL(Fields(position, stream.value));
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(*address, stream.primary ? expected->primary : expected->secondary);
}

INSTANTIATE_TEST_SUITE_P(AllEntries, EntryStreamTest,
                         ::testing::Combine(::testing::Range<std::int32_t>(
                                                0,
                                                static_cast<std::int32_t>(kManufacturers.size())),
                                            ::testing::ValuesIn(kStreamCases)),
                         [](const auto& info) {
                           const auto position = std::get<0>(info.param);
                           return "Entry" + std::to_string(position) + "Layout" +
                                  kManufacturers[static_cast<std::size_t>(position)].layout->name +
                                  "_" + std::get<1>(info.param).name;
                         });

// ---------------------------------------------------------------------------------------------

TEST(ComposeURLTest, PositionsOutsideTheListGiveNoAddress) {
  const auto past = static_cast<std::int32_t>(kManufacturers.size());
  for (std::int32_t position : {-1, -2, past, past + 1, 255, 65536, INT32_MAX, INT32_MIN}) {
    for (std::int32_t stream : {0, 1, -1}) {
      EXPECT_EQ(ComposeURL(Fields(position, stream)), std::nullopt)
          << "position " << position << ", stream " << stream;
    }
  }
}

TEST(ComposeURLTest, EmptyFieldsLeaveEveryLiteralInPlace) {
  struct Case {
    char layout;
    const char* expected;
  };
  const Case cases[] = {
      {'A', "rtsp://:/user=&password=&channel=&stream=0.sdp"},
      {'B', "rtsp://:@:/cam/realmonitor?channel=&subtype=0"},
      {'C', "rtsp://:@:/h264/ch/main/av_stream"},
      {'D', "rtsp://:@:/?chID=&streamType=main"},
      {'E', "rtsp://:/profile1"},
  };
  for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
    const char letter = kManufacturers[i].layout->name;
    const auto c = std::find_if(std::begin(cases), std::end(cases),
                                [&](const Case& k) { return k.layout == letter; });
    ASSERT_NE(c, std::end(cases)) << "layout " << letter;
    EXPECT_EQ(ComposeURL(Fields(static_cast<std::int32_t>(i), 0, "", "", "", "", "")), c->expected)
        << "position " << i;
  }
}

TEST(ComposeURLTest, CameraLayoutLeavesOutCredentialsAndChannel) {
  const auto address =
      ComposeURL(Fields(EntryOfLayout('E'), 1, "cam.example.net", "8554", "usr@x", "p:w", "07"));
  EXPECT_EQ(address, "rtsp://cam.example.net:8554/profile2");
}

TEST(ComposeURLTest, AmbiguousCredentialsAreNotResolved) {
  // An '@' or ':' in the password is copied even where it makes the address ambiguous.
  EXPECT_EQ(
      ComposeURL(Fields(EntryOfLayout('B'), 0, "10.1.1.1", "554", "ad:min", "p@ss:w@rd", "2")),
      "rtsp://ad:min:p@ss:w@rd@10.1.1.1:554/cam/realmonitor?channel=2&subtype=0");
}

// ---------------------------------------------------------------------------------------------
// Texts go in verbatim, whatever they hold. The expected address is written out per layout from
// the layout's own description, independently of the composer's tables.

std::string ExpectedAddress(const TURLFields& f) {
  const bool primary = f.StreamIndex == 0;
  switch (kManufacturers[static_cast<std::size_t>(f.FabricanteIndex)].layout->name) {
    case 'A':
      return "rtsp://" + f.IP + ":" + f.Porta + "/user=" + f.Usuario + "&password=" + f.Senha +
             "&channel=" + f.Canal + "&stream=" + (primary ? "0" : "1") + ".sdp";
    case 'B':
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta +
             "/cam/realmonitor?channel=" + f.Canal + "&subtype=" + (primary ? "0" : "1");
    case 'C':
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta + "/h264/ch" +
             f.Canal + "/" + (primary ? "main" : "sub") + "/av_stream";
    case 'D':
      return "rtsp://" + f.Usuario + ":" + f.Senha + "@" + f.IP + ":" + f.Porta +
             "/?chID=" + f.Canal + "&streamType=" + (primary ? "main" : "sub");
    case 'E':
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

// Every entry, each against its layout as written out.
TEST_P(VerbatimTextTest, EveryFieldIsCopiedByteForByte) {
  const std::string& t = GetParam().text;
  for (std::int32_t fabricante = 0; fabricante < static_cast<std::int32_t>(kManufacturers.size());
       ++fabricante) {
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
  for (std::int32_t fabricante = 0; fabricante < static_cast<std::int32_t>(kManufacturers.size());
       ++fabricante) {
    const TURLFields f = Fields(fabricante, 0, longText, "554", longText, longText, longText);
    const auto address = ComposeURL(f);
    ASSERT_TRUE(address.has_value());
    EXPECT_TRUE(*address == ExpectedAddress(f)) << "position " << fabricante;
  }
}

}  // namespace
}  // namespace gerador
