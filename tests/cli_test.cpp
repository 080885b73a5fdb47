#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "chunked_input.h"
#include "cli/addresses/address_order.h"
#include "cli/addresses/address_range.h"
#include "cli/addresses/address_warnings.h"
#include "cli/addresses/channel_list.h"
#include "cli/addresses/field_site.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/addresses/onvif_records.h"
#include "cli/addresses/url_encoding.h"
#include "cli/batch/list_header.h"
#include "cli/options.h"
#include "cli/output/config_writers.h"
#include "cli/output/record_writer.h"
#include "cli/rtspurl.h"
#include "cli/sheets/csv_reader.h"
#include "cli/sheets/stop_bytes.h"
#include "cli/site_addresses.h"
#include "cli/system/output_sink.h"
#include "cli/system/system_io.h"
#include "cli/testing/probe_target.h"
#include "entry_of_layout.h"
#include "example_csv.h"
#include "fail_allocation.h"
#include "readme.h"
#include "rtsp/verdicts.h"
#include "text/char_classes.h"
#include "url/compose_url.h"
#include "zip_builder.h"

namespace gerador::cli {
namespace {

// Cases written out for a layout hold for any entry of it.
std::int32_t Layout(char letter) {
  return testing::EntryOfLayout(letter);
}

// --- Manufacturer names -------------------------------------------------------------------------

TEST(ManufacturerNamesTest, EntryTextsShortNamesAndPositions) {
  struct Case {
    const char* name;
    int position;
  };
  const Case cases[] = {
      {"Giga Security", 0},
      {"giga security", 0},
      {"giga-security", 0},
      {"0", 0},
      {"Intelbras", 1},
      {"INTELBRAS", 1},
      {"1", 1},
      {"Hikvision", 2},
      {"hikvision", 2},
      {"Genérico 1", 3},
      {"GENÉRICO 1", 3},
      {"generico 1", 3},
      {"generico-1", 3},
      {"3", 3},
      {"Motorola DVR / NVR", 4},
      {"motorola dvr / nvr", 4},
      {"motorola-dvr-nvr", 4},
      {"Motorola CAM. IP", 5},
      {"motorola-cam-ip", 5},
      {"5", 5},
  };
  for (const Case& c : cases) EXPECT_EQ(FindManufacturer(c.name), c.position) << c.name;
  const std::string past = std::to_string(kManufacturers.size());
  for (const std::string& unknown :
       {std::string(), past, std::string("-1"), std::string("00"), std::string("hik"),
        std::string("Motorola"), std::string("generico1"), std::string("giga_security"),
        std::string("Genérico 1 ")}) {
    EXPECT_EQ(FindManufacturer(unknown), std::nullopt) << unknown;
  }
  EXPECT_EQ(ShortName("Motorola CAM. IP"), "motorola-cam-ip");
  EXPECT_EQ(ShortName("Ação  Ñ / Ü"), "acao-n-u");
}

// --- Channel lists -------------------------------------------------------------------------------

// Devices in the order of their addresses: IPv4 by number, then names as text, ports by number.
TEST(AddressOrderTest, ByNumberThenByName) {
  std::vector<std::pair<std::string, std::string>> hosts = {
      {"cam.local", "80"}, {"192.168.1.10", "80"}, {"192.168.1.9", "8080"}, {"192.168.1.9", "80"},
      {"10.0.0.1", "80"},  {"Cam.Aa", "80"},       {"192.168.1.064", "80"}};
  std::stable_sort(hosts.begin(), hosts.end(), [](const auto& a, const auto& b) {
    return AddressOrderKey(a.first, a.second) < AddressOrderKey(b.first, b.second);
  });
  EXPECT_EQ(hosts, (std::vector<std::pair<std::string, std::string>>{{"10.0.0.1", "80"},
                                                                     {"192.168.1.9", "80"},
                                                                     {"192.168.1.9", "8080"},
                                                                     {"192.168.1.10", "80"},
                                                                     {"192.168.1.064", "80"},
                                                                     {"Cam.Aa", "80"},
                                                                     {"cam.local", "80"}}));
}

TEST(ChannelListTest, ExpandsRangesInOrder) {
  struct Case {
    const char* value;
    std::vector<std::string> channels;
  };
  const Case cases[] = {
      {"", {""}},
      {"1", {"1"}},
      {"01", {"01"}},
      {"abc", {"abc"}},
      {"1-3 ", {"1", "2", "3"}},  // blanks around a list, or its items, are no part of it
      {" 1 , 2- 3", {"1", "2", "3"}},
      {"1,3,05-\t8", {"1", "3", "05", "06", "07", "08"}},  // a tab is a blank like a space
      {"ch-1", {"ch-1"}},  // not meant as a list: one channel, verbatim
      {"1-4", {"1", "2", "3", "4"}},
      {"1,3,5-8", {"1", "3", "5", "6", "7", "8"}},
      {"08-11", {"08", "09", "10", "11"}},
      {"5-5", {"5"}},
      {"3,1", {"3", "1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandChannels(c.value), c.channels) << c.value;
  EXPECT_EQ(ExpandChannels("1-16").size(), 16u);
  // Exactly the limit, by a range alone and by a range and a single channel.
  const std::string limit = std::to_string(kMaxChannels);
  EXPECT_EQ(ExpandChannels("1-" + limit).size(), kMaxChannels);
  EXPECT_EQ(ExpandChannels("1-" + std::to_string(kMaxChannels - 1) + ",7").size(), kMaxChannels);
}

TEST(ChannelListTest, RejectsMalformedLists) {
  for (const char* bad : {"-", "1-", "-3", "1,", ",1", "1,,2", "5-3", "1-2-3", "1-999999999",
                          "99999999999999999999-1", "0-99999,1", "1-a", "1, ,2", "a,b", "2-1x"}) {
    EXPECT_TRUE(IsChannelList(bad)) << bad;  // meant as a list, so never one literal channel
    EXPECT_THROW(ExpandChannels(bad), ChannelListError) << bad;
  }
  // The reason names the item at fault.
  const std::pair<const char*, const char*> reasons[] = {
      {"1-a", "lista de canais inválida: \"1-a\" (\"a\" não é um número)"},
      {"1,,2", "lista de canais inválida: \"1,,2\" (falta um número)"},
      {"5-3", "intervalo de canais decrescente: \"5-3\""},
  };
  for (const auto& [bad, reason] : reasons) {
    try {
      ExpandChannels(bad);
      ADD_FAILURE() << bad;
    } catch (const ChannelListError& e) {
      EXPECT_STREQ(e.what(), reason);
    }
  }
  // One past the limit, both ways.
  for (const std::string& over :
       {"1-" + std::to_string(kMaxChannels + 1), "1-" + std::to_string(kMaxChannels) + ",7"}) {
    EXPECT_THROW(ExpandChannels(over), ChannelListError) << over;
  }
}

// --- CSV -----------------------------------------------------------------------------------------

// The next record as strings of its own, which the reader's views are not.
CsvReader::Result NextStrings(CsvReader& reader, std::vector<std::string>& fields) {
  std::vector<std::string_view> views;
  const CsvReader::Result result = reader.Next(views);
  fields.assign(views.begin(), views.end());
  return result;
}

struct Read {
  CsvReader::Result result;
  long row;
  std::vector<std::string> fields;
};

std::vector<Read> ReadAll(const std::string& text) {
  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<Read> out;
  std::vector<std::string> fields;
  for (;;) {
    const auto result = NextStrings(reader, fields);
    if (result == CsvReader::Result::kEnd) return out;
    out.push_back({result, reader.row(), fields});
  }
}

// The bits a block gives are the bytes that are one of the four, at every position of the block
// and of a block cut short by the end of the text.
TEST(CsvReaderTest, FindsTheFourCharactersByKindAtEveryPositionOfABlock) {
  const StopBytes stops({';', '"', '\r', '\n'});
  std::string text(StopBytes::kBlock + 3, 'x');
  const char kinds[] = {';', '"', '\r', '\n', ',', '\0', '\xFF'};  // the last three are none
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (char kind : kinds) {
      std::string t = text;
      t[at] = kind;
      t[(at * 7 + 5) % t.size()] = '\n';
      // From the text's start and from the changed byte, a whole block and one cut short.
      for (const auto& [from, size] : {std::pair<std::size_t, std::size_t>{0, StopBytes::kBlock},
                                       {0, 10},
                                       {at, StopBytes::kBlock},
                                       {at, 10}}) {
        const char* begin = t.data() + from;
        const char* end = begin + std::min(size, t.size() - from);
        StopBits expected;
        for (const char* p = begin; p != end; ++p) {
          const std::uint64_t bit = std::uint64_t{1} << (p - begin);
          if (*p == ';') expected.separators |= bit;
          if (*p == '"' || *p == '\r') expected.others |= bit;
          if (*p == '\n') expected.lineFeeds |= bit;
        }
        const StopBits found = stops.Find(begin, end);
        EXPECT_EQ(found.separators, expected.separators) << at << " " << int(kind) << " " << from;
        EXPECT_EQ(found.others, expected.others) << at << " " << int(kind) << " " << from;
        EXPECT_EQ(found.lineFeeds, expected.lineFeeds) << at << " " << int(kind) << " " << from;
        EXPECT_EQ(stops.In(begin, end), expected.Any()) << at << " " << int(kind) << " " << from;
      }
    }
  }
}

TEST(CsvReaderTest, ReadsRfc4180) {
  const auto rows = ReadAll(
      "\xEF\xBB\xBFip,senha\r\n"
      "a,\"b\"\r\n"  // a quoted last field, CR LF: as spreadsheets write it
      "\"x,y\",\"di\"\"z\"\n"
      "\"two\nlines\",\n"
      ",\n"
      "a\rb,c\r\n"  // a CR alone is the field's
      "last,row\r");
  using R = CsvReader::Result;
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].fields, (std::vector<std::string>{"ip", "senha"}));
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(rows[2].fields, (std::vector<std::string>{"x,y", "di\"z"}));
  EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"two\nlines", ""}));
  EXPECT_EQ(rows[3].row, 4);
  EXPECT_EQ(rows[4].fields, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(rows[4].row, 5);  // the sheet's row: the cell before holds a line break
  EXPECT_EQ(rows[5].fields, (std::vector<std::string>{"a\rb", "c"}));
  EXPECT_EQ(rows[6].fields, (std::vector<std::string>{"last", "row\r"}));
  EXPECT_EQ(rows[6].row, 7);
  for (const Read& r : rows) EXPECT_EQ(r.result, R::kRecord);
}

TEST(CsvReaderTest, GivesTheSameRecordsWhateverTheReadSizes) {
  const std::string inputs[] = {
      "\xEF\xBB\xBF"
      "fabricante,ip\r\nhikvision,10.0.0.1\r\n",  // the mark split between reads
      "\xEF\xBB\xBF",                             // the mark alone
      "\xEF\xBB"
      "x,y\n",                                    // two bytes of it are data
      "a,\"say \"\"hi\"\"\",b\n\"\"\"\",\"\"\n",  // "" at every position of a chunk
      "a,b\r\nc,d\r\n\r\ne,f",                    // CRLF split, no final newline
      "\"two\r\nlines\",x\r\n\"open,y\nok,z\n",   // a quoted line break, a bad one
      "a,\"b\"\r\nc,\"d\"\r\n",                   // CR LF after a closing quote
      // Records past a 64-byte buffer and across scan blocks, a quoted one with "" and a line
      // break, a CR alone in a field.
      std::string(100, 'a') + "," + std::string(70, 'b') + "\r\n\"" + std::string(60, 'c') +
          "\"\"\n" + std::string(90, 'd') + "\",x\r" + std::string(64, 'e') + "\n,\n",
      std::string(63, 'x') + "\n" + std::string(64, 'y') + "\r\n" + std::string(65, 'z'),
  };
  for (const std::string& text : inputs) {
    const std::vector<Read> whole = ReadAll(text);
    // (A buffer asked for below the least, 1 byte, reads as the least one.)
    for (const auto& [chunk, buffer] : {std::pair<std::size_t, std::size_t>{1, 64},
                                        {1, 1},
                                        {2, 64},
                                        {3, 64},
                                        {text.size(), 64},
                                        {1, CsvReader::kBufferSize},
                                        {2, CsvReader::kBufferSize},
                                        {3, CsvReader::kBufferSize}}) {
      testing::ChunkedInput in(text, chunk);
      CsvReader reader(in, nullptr, buffer);
      std::vector<Read> pieces;
      std::vector<std::string> fields;
      for (CsvReader::Result r; (r = NextStrings(reader, fields)) != CsvReader::Result::kEnd;) {
        pieces.push_back({r, reader.row(), fields});
      }
      const std::string how = text + " in reads of " + std::to_string(chunk) + ", buffer " +
                              std::to_string(buffer) + ", record ";
      ASSERT_EQ(pieces.size(), whole.size()) << how;
      for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(pieces[i].result, whole[i].result) << how << i;
        EXPECT_EQ(pieces[i].row, whole[i].row) << how << i;
        EXPECT_EQ(pieces[i].fields, whole[i].fields) << how << i;
      }
    }
  }
  // And the mark is taken off in every read size.
  testing::ChunkedInput in(
      "\xEF\xBB\xBF"
      "fabricante\n",
      1);
  CsvReader reader(in);
  std::vector<std::string> fields;
  ASSERT_EQ(NextStrings(reader, fields), CsvReader::Result::kRecord);
  EXPECT_EQ(fields, std::vector<std::string>{"fabricante"});
  EXPECT_EQ(ReadAll("\xEF\xBB"
                    "x,y\n")[0]
                .fields,
            (std::vector<std::string>{"\xEF\xBB"
                                      "x",
                                      "y"}));
}

// The separator is the header line's, and the header line ends at the first line break outside
// quotes, however the input is pieced: a pipe must read a file as the disk does.
TEST(CsvReaderTest, FindsTheSameSeparatorWhateverTheReadSizes) {
  const std::pair<std::string, char> cases[] = {
      {"ip;porta;canal\n1,2;3\n", ';'},
      {"ip\tporta\n", '\t'},
      {"ip,porta\n;;;;\n", ','},            // the second line does not count
      {"\"nota\nlonga\";ip;porta\n", ';'},  // a quoted break in the header cell
      {"\"a\n\"2\tb\"\"-\n,,,\n", '\t'},    // the same, separators after it
      {"\"a;b\nc;d\",ip\n", ','},           // separators inside quotes do not count
      {"ip;porta", ';'},                    // no line end at all
  };
  for (const auto& [text, separator] : cases) {
    std::istringstream whole(text);
    EXPECT_EQ(CsvReader(whole).DetectSeparator(), separator) << text;
    for (std::size_t chunk : {1, 2, 3}) {
      testing::ChunkedInput in(text, chunk);
      EXPECT_EQ(CsvReader(in).DetectSeparator(), separator) << text << " in reads of " << chunk;
    }
  }
  // A first line past the buffer, in UTF-16, which fills the buffer short of its end by as much
  // as the reads leave: ',' after where the buffer ends, ';' and a tab before it.
  std::string wide = "\xFF\xFE";
  for (char c : std::string(50, 'x') + ";\t;" + std::string(7, 'y') + ",,,,\n") {
    wide += c;
    wide += '\0';
  }
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, wide.size()}) {
    testing::ChunkedInput in(wide, chunk);
    EXPECT_EQ(CsvReader(in, nullptr, 64).DetectSeparator(), ';') << "UTF-16 in reads of " << chunk;
  }
}

// What the input begins with, as it came, however it is pieced: a workbook is told by it.
TEST(CsvReaderTest, TheHeadIsTheFirstEightBytesAsTheyCame) {
  const std::pair<std::string, std::string> cases[] = {
      {std::string("PK\x03\x04\x14\0\0\0\x08\0", 10), std::string("PK\x03\x04\x14\0\0\0", 8)},
      {"\xEF\xBB\xBFip,porta\n", "\xEF\xBB\xBFip,po"},
      {std::string("\xFF\xFEi\0p\0\n\0", 8), std::string("\xFF\xFEi\0p\0\n\0", 8)},
      {"ip\n", "ip\n"},
      {"", ""},
  };
  for (const auto& [text, head] : cases) {
    for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
      testing::ChunkedInput in(text, chunk);
      EXPECT_EQ(CsvReader(in).head(), head) << "in reads of " << chunk;
    }
  }
}

// Bytes of UTF-16 text with its mark, as Excel saves "Texto Unicode" (little-endian) or others
// the other way round.
std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// UTF-16 with a mark reads as the same text in UTF-8 does, in either byte order and however it
// is pieced (a unit or a surrogate pair split between reads); what is not UTF-16 becomes U+FFFD.
TEST(CsvReaderTest, ReadsUtf16AsUtf8) {
  const std::u16string text = u"fabricante\tip\r\nGenérico 1\t\"c\u00e2m\U0001F4F7\"\r\n";
  const std::vector<std::vector<std::string>> expected = {{"fabricante", "ip"},
                                                          {"Genérico 1", "câm\xF0\x9F\x93\xB7"}};
  for (bool big : {false, true}) {
    const std::string bytes = Utf16Bytes(text, big);
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, bytes.size()}) {
      testing::ChunkedInput in(bytes, chunk);
      CsvReader reader(in);
      EXPECT_EQ(reader.DetectSeparator(), '\t');
      reader.SetSeparator('\t');
      std::vector<std::vector<std::string>> rows;
      std::vector<std::string> fields;
      while (NextStrings(reader, fields) == CsvReader::Result::kRecord) rows.push_back(fields);
      EXPECT_EQ(rows, expected) << (big ? "big-endian" : "little-endian") << ", reads of " << chunk;
    }
  }
  // A lone surrogate, and a last unit cut in half.
  const std::string broken = Utf16Bytes(
                                 u"a\xD800"
                                 u"b",
                                 false) +
                             "c";
  for (std::size_t chunk : {std::size_t{1}, broken.size()}) {
    testing::ChunkedInput in(broken, chunk);
    CsvReader reader(in);
    std::vector<std::string> fields;
    ASSERT_EQ(NextStrings(reader, fields), CsvReader::Result::kRecord);
    EXPECT_EQ(fields, std::vector<std::string>{"a\xEF\xBF\xBD"
                                               "b\xEF\xBF\xBD"});
  }
}

TEST(CsvReaderTest, SkipsAMalformedRecordAndGoesOn) {
  // A quote just before the line's end sits where a CR could: it is no CR. A malformed record
  // whose quoted text holds a line break is one row all the same.
  const auto rows = ReadAll("a\"b,c\nok,1\n\"x\ny\"z,2\nok,3\nz,y\"\nok,4\n\"open,5\n");
  using R = CsvReader::Result;
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].result, R::kMalformed);
  EXPECT_EQ(rows[1].fields, (std::vector<std::string>{"ok", "1"}));
  EXPECT_EQ(rows[1].row, 2);
  EXPECT_EQ(rows[2].result, R::kMalformed);
  EXPECT_EQ(rows[3].fields, (std::vector<std::string>{"ok", "3"}));
  EXPECT_EQ(rows[4].result, R::kMalformed);
  EXPECT_EQ(rows[5].fields, (std::vector<std::string>{"ok", "4"}));
  EXPECT_EQ(rows[6].result, R::kMalformed);
  EXPECT_EQ(rows[6].row, 7);
}

TEST(CsvReaderTest, WritesFieldsItCanReadBack) {
  for (const std::string text : {"plain", "", "a,b", "say \"hi\"", "two\r\nlines", "ção"}) {
    const auto rows = ReadAll(CsvField(text) + "," + CsvField(text) + "\n");
    ASSERT_EQ(rows.size(), 1u) << text;
    EXPECT_EQ(rows[0].fields, (std::vector<std::string>{text, text}));
  }
}

// Whatever separator a file uses, a spreadsheet's import may split on any of the three: a field
// holding one is quoted. For a spreadsheet, a cell it would run as a formula becomes text.
TEST(CsvReaderTest, QuotesEverySeparatorAndGuardsFormulasForSpreadsheets) {
  const std::pair<const char*, const char*> fields[] = {
      {"a,b", "\"a,b\""}, {"a;b", "\"a;b\""}, {"a\tb", "\"a\tb\""}, {"x", "x"}, {"=1+1", "=1+1"},
  };
  for (const auto& [text, written] : fields) EXPECT_EQ(CsvField(text), written) << text;
  const std::pair<const char*, const char*> cells[] = {
      {"=1+1", "'=1+1"}, {"+55 11", "'+55 11"}, {"-3", "'-3"},    {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},   {"\rx", "'\rx"},       {"1-16", "1-16"}, {"rtsp://h/", "rtsp://h/"},
      {"", ""},
  };
  for (const auto& [text, shown] : cells) EXPECT_EQ(SpreadsheetText(text), shown) << text;
}

// --- Encoding ------------------------------------------------------------------------------------

TEST(UrlEncodingTest, PercentEncodesAllButUnreserved) {
  EXPECT_EQ(PercentEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(PercentEncode("p@ss:w/rd?#%[] "), "p%40ss%3Aw%2Frd%3F%23%25%5B%5D%20");
  EXPECT_EQ(PercentEncode("ção"), "%C3%A7%C3%A3o");
  EXPECT_EQ(PathEncode("a&b=c#d?e/f%g h\ti@j:kçl"), "a%26b%3Dc%23d%3Fe%2Ff%25g%20h%09i@j:kçl");
  EXPECT_EQ(BracketHost("fe80::1"), "[fe80::1]");
  EXPECT_EQ(BracketHost("[fe80::1]"), "[fe80::1]");
  EXPECT_EQ(BracketHost("cam.local"), "cam.local");
  // A zone as RFC 6874 writes it in an address; one already written so stays.
  EXPECT_EQ(BracketHost("fe80::1%eth0"), "[fe80::1%25eth0]");
  EXPECT_EQ(BracketHost("fe80::1%25eth0"), "[fe80::1%25eth0]");
}

TEST(UrlEncodingTest, EncodesEachFieldForWhereItSits) {
  struct Case {
    std::int32_t position;
    const char* user;
    const char* password;
    const char* channel;
    const char* address;
  };
  const Case cases[] = {
      // Before the host: everything but the unreserved characters.
      {Layout('B'), "a:b", "p@ss&", "1&x",
       "rtsp://a%3Ab:p%40ss%26@[fe80::1]:554/cam/realmonitor?channel=1%26x&subtype=0"},
      {Layout('C'), "u", "ç/", "0 1",
       "rtsp://u:%C3%A7%2F@[fe80::1]:554/h264/ch0%201/main/av_stream"},
      // In the path: '@', ':' and letters stay.
      {Layout('A'), "a@b:c", "p&q=ç", "1#",
       "rtsp://[fe80::1]:554/user=a@b:c&password=p%26q%3Dç&channel=1%23&stream=0.sdp"},
      {Layout('E'), "a b", "c d", "e f", "rtsp://[fe80::1]:554/profile1"},
  };
  for (const Case& c : cases) {
    TURLFields f;
    f.FabricanteIndex = c.position;
    f.IP = "fe80::1";
    f.Porta = "554";
    f.Usuario = c.user;
    f.Senha = c.password;
    f.Canal = c.channel;
    f.StreamIndex = 0;
    EncodeFields(f);
    EXPECT_EQ(*ComposeURL(f), c.address) << c.position;
  }
}

// --- Warnings
// --------------------------------------------------------------------------------------

TEST(CharClassesTest, FindEveryByteAtEveryPositionOfAShortTextAndNothingAroundIt) {
  // Letters and digits are of no class; the text lies between bytes of every class.
  const std::string around = "@:/?#%& \x01\x80\"-,.";
  for (std::size_t size = 0; size <= 17; ++size) {
    for (std::size_t at = 0; at < std::max<std::size_t>(size, 1); ++at) {
      for (int byte = 0; byte < 256; ++byte) {
        std::string buffer = around + std::string(size, 'a') + around;
        if (size > 0) buffer[around.size() + at] = static_cast<char>(byte);
        const std::string_view text(buffer.data() + around.size(), size);
        std::uint32_t expected = 0;
        for (unsigned char c : text) expected |= text::kCharClasses[c];
        ASSERT_EQ(text::ClassesOf(text), expected) << size << " " << at << " " << byte;
      }
    }
  }
  EXPECT_EQ(text::ClassesOf("Cftv123ZZ09az"), 0u);
  EXPECT_EQ(text::ClassesOf("10.0.0.1:554"), text::kDot | text::kColon);
  EXPECT_EQ(text::ClassesOf("sé nha"), text::kHigh | text::kBlank);
}

TEST(AddressWarningsTest, WarnExactlyWhenAPlayerOrTheDeviceReadsSomethingElse) {
  enum Field { kIp, kPorta, kUsuario, kSenha, kCanal };
  // Each case holds for the entries where its field sits at one of `sites`: the case's positions
  // come from the layouts.
  struct Case {
    unsigned sites;
    Field field;
    std::string text;
    std::vector<std::string> warnings;  // how each line starts; none: silence
  };
  constexpr unsigned kAbsent = 1u << 31;  // the layout does not carry the field
  constexpr unsigned credentialsFirst = kUserinfo;
  constexpr unsigned inPath = kAfterHost;
  constexpr unsigned all = ~0u;
  const Case cases[] = {
      // User and password before the host.
      {credentialsFirst, kSenha, "pa:ss", {}},  // every player splits at the first ':'
      {credentialsFirst, kUsuario, "ad:min", {"usuário contém ':'"}},
      {credentialsFirst, kSenha, "xq@z", {"senha contém '@': o GStreamer"}},
      {credentialsFirst, kUsuario, "xq@z", {"usuário contém '@'"}},
      {credentialsFirst, kSenha, "xq/z", {"senha contém '/'"}},
      {credentialsFirst, kSenha, "xq?z", {"senha contém '?'"}},
      {credentialsFirst, kSenha, "xq#z", {"senha contém '#'"}},
      {credentialsFirst, kSenha, "xq%41", {"senha contém %XX"}},
      {credentialsFirst, kSenha, "100%", {"senha contém '%' sem dois dígitos"}},
      {credentialsFirst, kSenha, "xq%4", {"senha contém '%' sem dois dígitos"}},
      {credentialsFirst, kSenha, "xq z", {"senha contém espaço, letra fora do ASCII"}},
      {credentialsFirst, kSenha, "senhação", {"senha contém espaço, letra fora do ASCII"}},
      {credentialsFirst, kUsuario, "xq[z]", {"usuário contém espaço, letra fora do ASCII"}},
      {credentialsFirst, kSenha, "xq\tz", {"senha contém quebra de linha"}},
      {credentialsFirst, kSenha, "x!$&'()*+,;=-._~z", {}},
      {credentialsFirst, kSenha, "", {}},
      {credentialsFirst, kSenha, "xq@/z", {"senha contém '@'", "senha contém '/'"}},
      // In the path: what changes what the device reads, and nothing else.
      {inPath, kSenha, "p&q", {"senha contém '&' ou '=': o aparelho lê outros parâmetros"}},
      {inPath, kUsuario, "xq=z", {"usuário contém '&' ou '='"}},
      {inPath, kSenha, "p@ss:wz", {}},  // plain characters in a path
      {inPath, kSenha, "xq%41", {}},    // no player decodes the path
      {inPath, kSenha, "senhação", {}},
      {inPath, kSenha, "xq z", {"senha contém espaço: o pedido RTSP"}},
      {inPath, kSenha, "xq#z", {"senha contém '#': o FFmpeg o manda como está"}},
      {inPath, kSenha, "xq?z", {"senha contém '?'"}},
      {inPath, kUsuario, "xq/z", {"usuário contém '/'"}},
      {inPath, kSenha, "xq\nz", {"senha contém quebra de linha"}},
      {unsigned(Site::kParameter), kCanal, "1&x", {"canal contém '&' ou '='"}},
      // In a path segment ("/h264/ch1&x=y/"): plain characters.
      {unsigned(Site::kPath), kCanal, "1&x=y", {}},
      {inPath, kCanal, "1 2", {"canal contém espaço"}},
      {inPath, kCanal, "1#", {"canal contém '#'"}},
      {inPath, kCanal, "1/2", {"canal contém '/'"}},
      {inPath, kCanal, "01", {}},
      {inPath, kCanal, "1:2@x%41", {}},
      // Fields the layout does not carry.
      {kAbsent, kUsuario, "a@b:c/d?e#f%g h", {}},
      {kAbsent, kSenha, "a@b:c/d?e#f%g h", {}},
      {kAbsent, kCanal, "1&x y", {}},
      // The host and the port, in every layout.
      {all, kIp, "fe80::1", {"IP é um IPv6 sem colchetes"}},
      {all, kIp, "[fe80::1]", {}},
      {all, kIp, "câmera.local", {}},
      {all, kIp, "cam era", {"IP contém espaço"}},
      {all, kIp, "cam/era", {"IP contém '/', '?', '#' ou '@'"}},
      {all, kPorta, "8554", {}},
      {all, kPorta, "abc", {"porta não é um número de 1 a 65535"}},
      {all, kPorta, "", {"porta não é um número de 1 a 65535"}},
      {all, kPorta, "70000", {"porta não é um número de 1 a 65535"}},
      {all, kPorta, "1", {}},
      {all, kPorta, "65535", {}},
      {all, kPorta, "65536", {"porta não é um número de 1 a 65535"}},
      {all, kPorta, "0", {"porta não é um número de 1 a 65535"}},
  };
  std::string TURLFields::*const fields[] = {&TURLFields::IP, &TURLFields::Porta,
                                             &TURLFields::Usuario, &TURLFields::Senha,
                                             &TURLFields::Canal};
  for (const Case& c : cases) {
    std::vector<std::int32_t> positions;
    for (std::size_t i = 0; i < kManufacturers.size(); ++i) {
      const Site site = SiteOf(*kManufacturers[i].layout, fields[c.field]);
      if (c.sites & (site == Site::kAbsent ? kAbsent : unsigned(site))) {
        positions.push_back(static_cast<std::int32_t>(i));
      }
    }
    EXPECT_FALSE(positions.empty()) << "no entry for the case \"" << c.text << "\"";
    for (std::int32_t position : positions) {
      TURLFields f;
      f.FabricanteIndex = position;
      f.IP = "10.0.0.1";
      f.Porta = "554";
      f.Usuario = "admin";
      f.Senha = "senha";
      f.Canal = "1";
      f.*fields[c.field] = c.text;
      const std::vector<std::string> got = AddressWarnings(f);
      const std::string where = "position " + std::to_string(position) + ", \"" + c.text + "\"";
      ASSERT_EQ(got.size(), c.warnings.size()) << where << (got.empty() ? "" : ": " + got[0]);
      for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].rfind(c.warnings[i], 0), 0u) << where << ": " << got[i];
        if (c.text.size() > 2) {
          EXPECT_EQ(got[i].find(c.text), std::string::npos) << got[i];
        }
        EXPECT_EQ(got[i].find('\n'), std::string::npos) << got[i];
      }
    }
  }
}

// A camera's streams in a config: its main stream under its name, the sub one under "_sub" after
// it; a camera of which only the sub stream is there (the main one did not play) has it under
// its own name, for the tool to show the camera at all.
TEST(ConfigWriterTest, ACameraIsNamedForItsOwnStreamsAlone) {
  const struct {
    std::vector<bool> secondary;  // the records of camera "portao", in turn
    const char* go2rtc;
  } cases[] = {
      {{false, true}, "streams:\n  \"portao\": \"rtsp://h/0\"\n  \"portao_sub\": \"rtsp://h/1\"\n"},
      {{true}, "streams:\n  \"portao\": \"rtsp://h/0\"\n"},
      {{false}, "streams:\n  \"portao\": \"rtsp://h/0\"\n"},
  };
  for (const auto& k : cases) {
    OutputShape shape;
    shape.camera = [](const Record&) { return std::string("Portão"); };
    shape.secondary = [](const Record& r) { return r.values[0] == "sub"; };
    std::ostringstream out;
    const std::unique_ptr<RecordWriter> writer = MakeWriter("go2rtc", out, shape);
    for (std::size_t i = 0; i < k.secondary.size(); ++i) {
      Record r;
      r.values = {k.secondary[i] ? "sub" : "main"};
      r.url = "rtsp://h/" + std::to_string(i);
      writer->Write(r);
    }
    writer->End();
    EXPECT_EQ(out.str(), k.go2rtc);
  }
}

// What a tool would read otherwise than written goes into a config percent-encoded, whatever
// the address came from: go2rtc's "${...}", a control character (C0 or C1, which YAML cannot
// hold), a byte that is not UTF-8; a letter past ASCII stays as typed.
TEST(ConfigWriterTest, WhatAToolWouldReadOtherwiseIsEscaped) {
  OutputShape shape;
  shape.camera = [](const Record&) { return std::string("c"); };
  std::ostringstream out;
  const std::unique_ptr<RecordWriter> writer = MakeWriter("go2rtc", out, shape);
  Record r;
  r.url = "rtsp://h/${X}/$x/\x01\xC2\x9B\xFF/canal-\xC3\xA7";
  writer->Write(r);
  writer->End();
  EXPECT_EQ(out.str(), "streams:\n  \"c\": \"rtsp://h/%24{X}/$x/%01%C2%9B%FF/canal-\xC3\xA7\"\n");
}

// What a device found says of itself is text: its controls, C1 included, are blanks.
TEST(FoundRecordTest, WhatADeviceSaysOfItselfIsText) {
  onvif::FoundDevice device;
  device.name =
      "A\xC2\x9B"
      "31mB\x07";
  device.hardware = "X\xFFY";
  device.xaddrs = {"http://h/\xC2\x85"};
  const discovery::SiteDevice site = discovery::SiteDevices({"10.0.0.1"}, {}).front();
  const Record r = FoundRecord(site, &device, "http://h/");
  EXPECT_EQ(r.values[kFoundNome], "A 31mB ");
  EXPECT_EQ(r.values[kFoundHardware], "X\xEF\xBF\xBDY");
  EXPECT_EQ(r.values[kFoundEnderecos], "http://h/ ");
  EXPECT_EQ(r.values[kFoundProtocolos], "ONVIF");
  EXPECT_EQ(r.values[kFoundIp], "10.0.0.1");
}

// Which of the list's makers' addresses a found device is tested on: the maker it named, by its
// search or its servers; Dahua's as Intelbras's, built on them; none for a maker the list lacks.
TEST(SiteAddressesTest, ADeviceIsTestedOnTheAddressesOfTheMakerItNamed) {
  using discovery::Protocol;
  const struct {
    std::vector<Protocol> protocols;
    std::string vendor;
    std::optional<std::string_view> entry;
  } cases[] = {
      {{Protocol::kSadp}, "", "Hikvision"},          {{Protocol::kDhip}, "", "Intelbras"},
      {{Protocol::kDhip}, "Intelbras", "Intelbras"}, {{Protocol::kRtsp}, "Dahua", "Intelbras"},
      {{Protocol::kRtsp}, "hikvision", "Hikvision"}, {{Protocol::kNetip}, "", std::nullopt},
      {{Protocol::kUpnp}, "Acme", std::nullopt},     {{Protocol::kHttp}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    discovery::SiteDevice device;
    device.protocols = c.protocols;
    device.facts.vendor = c.vendor;
    const std::optional<std::size_t> entry = EntryOf(device);
    ASSERT_EQ(entry.has_value(), c.entry.has_value()) << c.vendor;
    if (entry) {
      EXPECT_EQ(kManufacturers[*entry].text, *c.entry) << c.vendor;
    }
  }
}

// A device's answers to several searches are one device: by its MAC, else its serial, else its
// address; what each says fills what the others left out, and says what to do.
TEST(FoundRecordTest, ADevicesAnswersAreOneDeviceWithWhatToDo) {
  using discovery::Protocol;
  discovery::DeviceFacts hik;
  hik.model = "DS-2CD2143G2-I";
  hik.serial = "S1";
  hik.mac = "a4:14:37:00:00:01";
  hik.ipv4 = "192.168.1.64";
  hik.activated = false;
  hik.channels = 1;
  discovery::DeviceFacts upnp;  // the same camera's UPnP description, by its serial
  upnp.serial = "S1";
  upnp.name = "Portão";
  upnp.vendor = "Hikvision";
  discovery::DeviceFacts intelbras;
  intelbras.vendor = "INTELBRAS";
  intelbras.model = "VIP 3230 B";
  intelbras.mac = "3c:ef:8c:00:00:02";
  discovery::DeviceFacts elsewhere;  // says another address than the one it answered from
  elsewhere.ipv4 = "192.168.0.50";
  // A device on a network no card is on: which one to change. A card that does not say its
  // network says nothing of it.
  const auto elsewhereHint = [](const std::vector<onvif::NetworkCard>& cards) {
    return discovery::SiteDevices({"192.168.1.64"}, {}, cards).front().hints;
  };
  EXPECT_EQ(elsewhereHint({{"eth0", "192.168.1.10", 24}}), std::vector<std::string>{});
  EXPECT_EQ(elsewhereHint({{"eth0", "192.168.0.10", 23}}), std::vector<std::string>{});
  EXPECT_EQ(elsewhereHint({{"eth0", "10.56.0.1", 0}}), std::vector<std::string>{});
  EXPECT_EQ(elsewhereHint({{"eth0", "192.168.1.64", 32}}), std::vector<std::string>{});
  EXPECT_EQ(elsewhereHint({{"eth0", "192.168.1.10", 32}}).size(), 1u);  // a point-to-point card
  EXPECT_EQ(elsewhereHint({{"eth0", "10.56.0.1", 24}, {"wlan0", "192.168.2.5", 24}}),
            std::vector<std::string>{"está em outra rede que a deste computador (placa eth0 "
                                     "10.56.0.1/24, wlan0 192.168.2.5/24): mude o IP dele para a "
                                     "rede da placa, ou dê à placa um IP da rede dele"});
  // Two ONVIF services of one address are two devices (a router's port forwards).
  EXPECT_EQ(discovery::SiteDevices({"10.0.0.1", "10.0.0.1"}, {}).size(), 2u);
  const std::vector<discovery::SiteDevice> site = discovery::SiteDevices(
      {"192.168.1.108", "10.0.0.9"}, {{Protocol::kUpnp, "192.168.1.64", upnp},
                                      {Protocol::kSadp, "192.168.1.64", hik},
                                      {Protocol::kDhip, "192.168.1.108", intelbras},
                                      {Protocol::kNetip, "192.168.1.7", elsewhere}});
  ASSERT_EQ(site.size(), 4u);
  // In address order: 10.0.0.9, 192.168.1.7, .64, .108.
  EXPECT_EQ(site[0].address, "10.0.0.9");
  const Record onvifOnly = FoundRecord(site[0], nullptr, "");
  EXPECT_EQ(onvifOnly.values[kFoundProtocolos], "ONVIF");
  EXPECT_EQ(onvifOnly.values[kFoundDica], "");

  const Record xiongmai = FoundRecord(site[1], nullptr, "");
  EXPECT_EQ(xiongmai.values[kFoundFabricante], "Xiongmai");
  EXPECT_NE(xiongmai.values[kFoundDica].find("diz ter o IP 192.168.0.50, mas respondeu de "
                                             "192.168.1.7"),
            std::string::npos)
      << xiongmai.values[kFoundDica];

  const Record camera = FoundRecord(site[2], nullptr, "");
  EXPECT_EQ(camera.values[kFoundProtocolos], "SADP, UPnP");
  EXPECT_EQ(camera.values[kFoundFabricante], "Hikvision");
  EXPECT_EQ(camera.values[kFoundNome], "Portão");
  EXPECT_EQ(camera.values[kFoundHardware], "DS-2CD2143G2-I");
  EXPECT_EQ(camera.values[kFoundSerie], "S1");
  EXPECT_EQ(camera.values[kFoundMac], "a4:14:37:00:00:01");
  EXPECT_EQ(camera.values[kFoundCanais], "1");
  EXPECT_NE(camera.values[kFoundDica].find("não está ativado"), std::string::npos);
  EXPECT_NE(camera.values[kFoundDica].find("responde à busca da Hikvision, mas não ao ONVIF"),
            std::string::npos);

  const Record recorder = FoundRecord(site[3], nullptr, "http://192.168.1.108/onvif");
  EXPECT_EQ(recorder.values[kFoundProtocolos], "ONVIF, DHIP");
  EXPECT_EQ(recorder.values[kFoundFabricante], "Intelbras");  // the list's own entry
  EXPECT_EQ(recorder.values[kFoundDica], "");  // it answers ONVIF: nothing to turn on
  EXPECT_EQ(site[3].onvif, 0u);
}

TEST(ConfigNameTest, EveryNameFitsEveryTool) {
  const std::pair<std::string, std::string> cases[] = {
      {"Câmera do Portão", "camera_do_portao"},
      {"  Sala 1/2 -- fundos  ", "sala_1_2_fundos"},
      {"ÁGUA", "agua"},
      {"日本 1", "1"},  // what is no Latin letter is no part of a name
      {"--", "camera"},
      {"", "camera"},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(ConfigName(text), name) << text;
}

TEST(JsonStringTest, IsValidJsonWhateverTheText) {
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString(std::string("\n\t\x01\x7f", 4)), "\"\\u000a\\u0009\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("ção 😀"), "\"ção 😀\"");
  EXPECT_EQ(JsonString("\xff\xc3(\xed\xa0\x80"), "\"\\ufffd\\ufffd(\\ufffd\\ufffd\\ufffd\"");
}

// --- The program ---------------------------------------------------------------------------------

struct Outcome {
  int code;
  std::string out, err;
};

Outcome Rtspurl(std::vector<std::string> args, const std::string& input = "",
                std::map<std::string, std::string> environment = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  Environment env{in,
                  out,
                  err,
                  [&](const std::string& name) -> std::optional<std::string> {
                    const auto it = environment.find(name);
                    if (it == environment.end()) return std::nullopt;
                    return it->second;
                  },
                  [] { return std::optional<std::string>("s3nh@-do-terminal"); },
                  [] { return std::string("(no reason)"); },
                  false,
                  [] { return false; }};
  const int code = RunRtspurl(args, env);
  return {code, out.str(), err.str()};
}

// A file for a run to read, removed after it.
class ScratchFile {
 public:
  explicit ScratchFile(const std::string& content) {
    // Named after the test: ctest runs tests side by side, each in a process of its own.
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = ::testing::TempDir() + "rtspurl-" + test->test_suite_name() + "-" + test->name() + "-" +
            std::to_string(++count) + ".csv";
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// --- Output that fails
// -----------------------------------------------------------------------------

// A disk that fills up after `room` bytes: as write(2) there, what fits is written and then the
// write fails, so what lands does not depend on how the output was cut into writes.
class FullDisk : public OutputSink {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {}
  bool Write(std::string_view bytes) override {
    const std::size_t fits = std::min(bytes.size(), room_);
    room_ -= fits;
    written += bytes.substr(0, fits);
    return fits == bytes.size();
  }
  std::string Failure() const override { return "No space left on device"; }
  std::string written;

 private:
  std::size_t room_;
};

struct FailedRun {
  int code;
  std::string written, err;
  std::size_t unread;  // input bytes never read
};

FailedRun RunOnFullDisk(std::size_t room, std::vector<std::string> args,
                        const std::string& input = "") {
  FullDisk disk(room);
  SinkBuffer buffer(disk, 64);
  std::ostream out(&buffer);
  std::istringstream in(input);
  std::ostringstream err;
  Environment env{in,
                  out,
                  err,
                  [](const std::string& name) {
                    return name == "S" ? std::optional<std::string>("x") : std::nullopt;
                  },
                  [] { return std::optional<std::string>(); },
                  [&disk] { return disk.Failure(); },
                  false,
                  [] { return false; }};
  const int code = RunRtspurl(args, env);
  in.clear();
  const auto unread = static_cast<std::size_t>(in.rdbuf()->in_avail());
  return {code, disk.written, err.str(), unread};
}

// The Portuguese names of --help and --version do what those do; an option given twice with
// the same value is as given once.
TEST(RtspurlTest, TheOptionsInPortugueseAndAnOptionRepeated) {
  const std::map<std::string, std::string> none;
  EXPECT_EQ(Rtspurl({"--ajuda"}, "", none).out, Rtspurl({"--help"}, "", none).out);
  const Outcome version = Rtspurl({"--versao"}, "", none);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, Rtspurl({"--version"}, "", none).out);
  EXPECT_NE(version.out.find(kVersion), std::string::npos);
  const Outcome twice = Rtspurl({"--fabricante", "5", "--ip", "h", "--ip", "h"}, "", none);
  EXPECT_EQ(twice.code, 0) << twice.err;
  EXPECT_EQ(twice.out, Rtspurl({"--fabricante", "5", "--ip", "h"}, "", none).out);
}

TEST(RtspurlOutputTest, AFailedWriteEndsTheRunWithExitThreeAndTheReason) {
  const std::string message =
      "rtspurl: erro: não foi possível escrever a saída: No space left on device\n";
  // Every kind of output: the list, the help, one address, a range, a batch, on a disk full from
  // the start or after a few bytes.
  const std::vector<std::vector<std::string>> runs = {
      {"--listar"},
      {"--help"},
      {"--version"},
      {"--fabricante", "5", "--ip", "h"},
      {"--fabricante", "2", "--ip", "h", "--usuario", "u", "--canal", "1-999", "--senha-env", "S",
       "--formato", "json"},
  };
  for (const auto& args : runs) {
    for (std::size_t room : {0, 10}) {
      const FailedRun r = RunOnFullDisk(room, args);
      EXPECT_EQ(r.code, 3) << args[0] << " " << room;
      EXPECT_EQ(r.err, message) << args[0] << " " << room;
    }
  }
  // A batch stops at the failure instead of reading the rest of its input.
  std::string csv = "fabricante,ip\n";
  for (int i = 0; i < 20000; ++i) csv += "5,10.0.0." + std::to_string(i % 250) + "\n";
  const FailedRun batch = RunOnFullDisk(1000, {"--csv", "-"}, csv);
  EXPECT_EQ(batch.code, 3);
  EXPECT_EQ(batch.err, message);
  EXPECT_LE(batch.written.size(), 1000u);
  EXPECT_GT(batch.unread, csv.size() / 2);
  // With room enough, the same batch is all written.
  EXPECT_EQ(RunOnFullDisk(1 << 30, {"--csv", "-"}, csv).code, 0);
  // Read from a file, ahead of the addresses, it stops there all the same.
  const ScratchFile file(csv);
  const FailedRun fromFile = RunOnFullDisk(1000, {"--csv", file.path()});
  EXPECT_EQ(fromFile.code, 3);
  EXPECT_EQ(fromFile.err, message);
  EXPECT_EQ(fromFile.written, batch.written);
}

// A sink whose first write fails and whose later ones would not: a disk that a moment later
// has room again.
class FailsOnce : public OutputSink {
 public:
  bool Write(std::string_view bytes) override {
    if (!failed_) {
      failed_ = true;
      return false;
    }
    written += bytes;
    return true;
  }
  std::string Failure() const override { return "Input/output error"; }
  std::string written;

 private:
  bool failed_ = false;
};

TEST(SinkBufferTest, AfterAFailedWriteNothingMoreIsWrittenNotEvenABlockStraight) {
  // What comes after a failed write would land after a gap: the output stays failed, whether
  // it is buffered or goes straight as a block of the buffer's size or more.
  FailsOnce sink;
  SinkBuffer buffer(sink, 8);
  EXPECT_EQ(buffer.sputn("abc", 3), 3);
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(buffer.sputn("a block of sixteen", 16), 0);
  EXPECT_EQ(buffer.sputn("abcdefgh"
                         "ijk",
                         11),
            0);
  buffer.sputn("xy", 2);
  EXPECT_EQ(buffer.pubsync(), -1);
  EXPECT_EQ(sink.written, "");
}

TEST(RtspurlOutputTest, AnErrorFromBelowIsARunTimeErrorWithItsReason) {
  std::istringstream in;
  std::ostringstream out, err;
  Environment env{in,
                  out,
                  err,
                  [](const std::string&) -> std::optional<std::string> { throw std::bad_alloc(); },
                  [] { return std::optional<std::string>(); },
                  [] { return std::string(); },
                  false,
                  [] { return false; }};
  EXPECT_EQ(RunRtspurl({"--fabricante", "1", "--ip", "h", "--senha-env", "S"}, env), 3);
  EXPECT_EQ(err.str(), "rtspurl: erro: std::bad_alloc\n");
  EXPECT_EQ(out.str(), "");
}

// --- A console gets whole characters
// ---------------------------------------------------------------

TEST(ConsoleSinkTest, KeepsEveryCharacterWholeWhateverTheWriteSizes) {
  const std::string text = "endereço: rtsp://usuário:ç😀@câmera/日本\n\xff\xc3(\n";
  for (std::size_t piece = 1; piece <= 5; ++piece) {
    std::vector<std::string> chunks;
    ConsoleSink console(
        [&chunks](std::string_view whole) {
          chunks.emplace_back(whole);
          return true;
        },
        [] { return std::string(); });
    for (std::size_t i = 0; i < text.size(); i += piece) {
      ASSERT_TRUE(console.Write(std::string_view(text).substr(i, piece)));
    }
    std::string joined;
    for (const std::string& chunk : chunks) {
      joined += chunk;
      // No chunk ends inside a character, so a console converting each one shows it whole.
      const auto last = static_cast<unsigned char>(chunk.back());
      EXPECT_FALSE(last >= 0xC0 && last < 0xF5) << piece;  // a lead byte waits for the rest
      if ((last & 0xC0) == 0x80) {
        std::size_t lead = chunk.size() - 1;
        while (lead > 0 && (static_cast<unsigned char>(chunk[lead]) & 0xC0) == 0x80) --lead;
        const auto c = static_cast<unsigned char>(chunk[lead]);
        const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        EXPECT_EQ(chunk.size() - lead, needs) << piece << ": " << chunk;
      }
    }
    EXPECT_EQ(joined, text) << piece;
  }
}

TEST(ConsoleSinkTest, AConsoleThatFailsIsAFailedWrite) {
  ConsoleSink console([](std::string_view) { return false; },
                      [] { return std::string("The handle is invalid"); });
  SinkBuffer buffer(console);
  std::ostream out(&buffer);
  out << "x\n" << std::flush;
  EXPECT_FALSE(out);
  EXPECT_EQ(console.Failure(), "The handle is invalid");
}

// --- What --testar connects to and asks for ------------------------------------------------

TEST(ProbeTargetTest, TheRequestUriHostPortAndLoginComeFromTheFields) {
  struct Case {
    int position;
    std::string ip, port, user, password, channel;
    bool codificar;
    std::string uri, host, connectPort;
    bool login;
  };
  const std::vector<Case> cases = {
      {Layout('C'), "10.0.0.7", "554", "admin", "a@b:c", "1", false,
       "rtsp://10.0.0.7:554/h264/ch1/main/av_stream", "10.0.0.7", "554", true},
      {Layout('B'), "cam.local", "8554", "admin", "", "3", false,
       "rtsp://cam.local:8554/cam/realmonitor?channel=3&subtype=0", "cam.local", "8554", true},
      {Layout('D'), "h", "554", "", "", "2", false, "rtsp://h:554/?chID=2&streamType=main", "h",
       "554", false},
      // Layout A carries the login in its path: the device is never sent it as RTSP credentials.
      {Layout('A'), "h", "554", "u", "p", "1", false,
       "rtsp://h:554/user=u&password=p&channel=1&stream=0.sdp", "h", "554", false},
      {Layout('E'), "h", "8554", "u", "p", "", false, "rtsp://h:8554/profile1", "h", "8554", false},
      {Layout('C'), "::1", "554", "admin", "x", "1", true,
       "rtsp://[::1]:554/h264/ch1/main/av_stream", "::1", "554", true},
      {Layout('C'), "[fe80::1]", "554", "admin", "x", "1", false,
       "rtsp://[fe80::1]:554/h264/ch1/main/av_stream", "fe80::1", "554", true},
      // Encoded, the address's path is the encoded one; the login stays as typed.
      {Layout('C'), "h", "554", "us er", "p@ss", "1#2", true,
       "rtsp://h:554/h264/ch1%232/main/av_stream", "h", "554", true},
  };
  for (const Case& c : cases) {
    TURLFields typed;
    typed.FabricanteIndex = c.position;
    typed.IP = c.ip;
    typed.Porta = c.port;
    typed.Usuario = c.user;
    typed.Senha = c.password;
    typed.Canal = c.channel;
    typed.StreamIndex = 0;
    TURLFields composed = typed;
    if (c.codificar) EncodeFields(composed);
    const auto target = TargetFor(composed, typed);
    ASSERT_TRUE(std::holds_alternative<rtsp::Target>(target)) << c.uri;
    const auto& t = std::get<rtsp::Target>(target);
    EXPECT_EQ(t.uri, c.uri);
    EXPECT_EQ(t.host, c.host) << c.uri;
    EXPECT_EQ(t.port, c.connectPort) << c.uri;
    ASSERT_EQ(t.credentials.has_value(), c.login) << c.uri;
    if (c.login) {
      EXPECT_EQ(t.credentials->user, c.user);
      EXPECT_EQ(t.credentials->password, c.password);
    }
    EXPECT_EQ(t.secret, c.password);
  }
}

TEST(ProbeTargetTest, WhatCannotBeAskedForIsAnErrorOutcome) {
  struct Case {
    std::string ip, port, channel, detail, password = "";
  };
  // The verdict is about the address printed: where a player reads another host or port there,
  // trying the typed ones would judge another address.
  const std::string elsewhere =
      "um player leria neste endereço outro host ou outra porta que os testados; use --codificar";
  const std::vector<Case> cases = {
      {"::1", "554", "1",
       "um player não lê este endereço: o IPv6 vai sem colchetes; use --codificar ou escreva o "
       "IPv6 entre colchetes"},
      {"h", "", "1", elsewhere},            // "rtsp://h:/...": FFmpeg reads port 0
      {"h", "554", "1", elsewhere, "a/b"},  // the host part ends at the '/'
      {"h", "554", "1", elsewhere, "a#b"},
      {"h", "554", "1", elsewhere, "a?b"},
      {"h", "abc", "1", "porta inválida: \"abc\""},
      {"h", "0", "1", "porta inválida: \"0\""},
      {"h", "65536", "1", "porta inválida: \"65536\""},
      {"h", "5540000", "1", "porta inválida: \"5540000\""},
      {"", "554", "1", "falta o endereço do aparelho"},
      {"h", "554", "1 2", "o endereço tem espaço e não cabe numa linha de pedido RTSP"},
      {"h", "554", "1\r\nX: y",
       "o endereço tem caractere de controle e não cabe numa linha de pedido RTSP"},
  };
  for (const Case& c : cases) {
    TURLFields fields;
    fields.FabricanteIndex = Layout('C');
    fields.IP = c.ip;
    fields.Porta = c.port;
    fields.Canal = c.channel;
    fields.Usuario = c.password.empty() ? "" : "admin";
    fields.Senha = c.password;
    fields.StreamIndex = 0;
    const auto target = TargetFor(fields, fields);
    ASSERT_TRUE(std::holds_alternative<rtsp::Outcome>(target)) << c.detail;
    EXPECT_EQ(std::get<rtsp::Outcome>(target).verdict, rtsp::Verdict::kError);
    EXPECT_EQ(std::get<rtsp::Outcome>(target).detail, c.detail);
  }
}

TEST(RtspurlTest, OneAddressIsTheWindowsAddress) {
  const Outcome r = Rtspurl({"--fabricante", "Hikvision", "--ip", "10.0.0.7", "--usuario=admin",
                             "--canal", "01", "--senha-env", "SENHA"},
                            "", {{"SENHA", "a@b"}});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "rtsp://admin:a@b@10.0.0.7:554/h264/ch01/main/av_stream\n");
  // The warning names the field, never its text.
  EXPECT_NE(r.err.find("aviso: senha"), std::string::npos);
  EXPECT_EQ(r.err.find("a@b"), std::string::npos);
}

TEST(RtspurlTest, AnAddressTooLongForFfmpegIsWarnedOfOnce) {
  const std::string fixed = "rtsp://u:x@h:554/h264/ch/main/av_stream";  // all but the channel
  for (const std::size_t length : {kFfmpegAddressLimit, kFfmpegAddressLimit + 1}) {
    const std::string channel(length - fixed.size(), '1');
    const Outcome r =
        Rtspurl({"--fabricante", "hikvision", "--ip", "h", "--canal", channel, "--usuario", "u",
                 "--senha-env", "X", "--stream", "ambos", "--codificar"},
                "", {{"X", "x"}});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find('\n'), length);
    EXPECT_EQ(r.err, length > kFfmpegAddressLimit
                         ? "rtspurl: aviso: o endereço tem mais de 1024 caracteres: players "
                           "baseados no FFmpeg o cortam\n"
                         : "")
        << length;
  }
}

TEST(RtspurlTest, RangesGoChannelByChannelPrimaryFirst) {
  const Outcome r = Rtspurl({"--fabricante", "4", "--ip", "h", "--porta", "10554", "--canal",
                             "2,5-6", "--stream", "ambos", "--usuario", "a", "--perguntar-senha"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=2&streamType=main\n"
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=2&streamType=sub\n"
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=5&streamType=main\n"
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=5&streamType=sub\n"
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=6&streamType=main\n"
            "rtsp://a:s3nh@-do-terminal@h:10554/?chID=6&streamType=sub\n");
}

TEST(RtspurlTest, CodificarEncodesCredentialsAndBracketsIpv6) {
  const Outcome r =
      Rtspurl({"--fabricante", "intelbras", "--ip", "fe80::2", "--usuario", "o p", "--senha-stdin",
               "--codificar", "--stream", "secundário", "--canal", "1"},
              "ç@:/\r\nnext line");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "rtsp://o%20p:%C3%A7%40%3A%2F@[fe80::2]:554/cam/realmonitor?channel=1&subtype=1\n");
  EXPECT_EQ(r.err, "");
}

// --stream takes the window's words, the makers' and ONVIF's for each stream, in any case and
// with or without accents; the records write the one name.
TEST(RtspurlTest, EachStreamByEveryNameItGoesBy) {
  const struct {
    const char* word;
    const char* streams;  // what the address ends with, one a line
  } cases[] = {
      {"primario", "subtype=0\n"},   {"Primário", "subtype=0\n"},
      {"principal", "subtype=0\n"},  {"MAIN", "subtype=0\n"},
      {"secundario", "subtype=1\n"}, {"extra", "subtype=1\n"},
      {"Sub", "subtype=1\n"},        {"ambos", "subtype=0\nsubtype=1\n"},
  };
  for (const auto& c : cases) {
    const Outcome r =
        Rtspurl({"--fabricante", "intelbras", "--ip", "h", "--canal", "1", "--usuario", "u",
                 "--senha-env", "X", "--stream", c.word, "--formato", "csv"},
                "", {{"X", "x"}});
    EXPECT_EQ(r.code, 0) << c.word << ": " << r.err;
    std::string ends;
    for (std::size_t at = r.out.find("subtype="); at != std::string::npos;
         at = r.out.find("subtype=", at + 1)) {
      ends += r.out.substr(at, 9) + "\n";
    }
    EXPECT_EQ(ends, c.streams) << c.word;
    // The records' own names.
    EXPECT_EQ(r.out.find(",primario,") != std::string::npos, ends.find('0') != std::string::npos);
    EXPECT_EQ(r.out.find(",secundario,") != std::string::npos, ends.find('1') != std::string::npos);
  }
  for (const char* word : {"principais", "subs", "mainstream", "terciario"}) {
    EXPECT_EQ(Rtspurl({"--fabricante", "intelbras", "--ip", "h", "--stream", word}).code, 2)
        << word;
  }
}

// Blanks around a value pasted into --ip, --porta or --canal are taken off, and said.
TEST(RtspurlTest, BlanksAroundAPastedOptionGoWithANote) {
  const Outcome r = Rtspurl({"--fabricante", "hikvision", "--ip", " 192.168.1.64\t", "--porta",
                             "554 ", "--canal", " 1", "--usuario", "a", "--senha-env", "X"},
                            "", {{"X", "x"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "rtsp://a:x@192.168.1.64:554/h264/ch1/main/av_stream\n");
  EXPECT_EQ(r.err,
            "rtspurl: aviso: espaços em volta de --ip removidos\n"
            "rtspurl: aviso: espaços em volta de --porta removidos\n"
            "rtspurl: aviso: espaços em volta de --canal removidos\n");
}

TEST(RtspurlTest, PasswordRules) {
  const Outcome onCommandLine = Rtspurl({"--fabricante", "1", "--ip", "h", "--senha", "segredo42"});
  EXPECT_EQ(onCommandLine.code, 2);
  EXPECT_EQ(onCommandLine.out, "");
  EXPECT_EQ(onCommandLine.err.find("segredo42"), std::string::npos);
  for (const char* way : {"--senha-stdin", "--senha-env", "--perguntar-senha"}) {
    EXPECT_NE(onCommandLine.err.find(way), std::string::npos) << way;
  }
  EXPECT_EQ(Rtspurl({"--fabricante", "1", "--ip", "h", "--senha=segredo42"}).err.find("segredo42"),
            std::string::npos);

  const Outcome unset = Rtspurl({"--fabricante", "1", "--ip", "h", "--senha-env", "NADA"});
  EXPECT_EQ(unset.code, 2);
  EXPECT_EQ(unset.out, "");
}

// --descobrir asks for channel 1 when none is given, as every maker that numbers channels has
// one, and names no maker the user did not: the device is off, and said once.
TEST(RtspurlTest, DiscoveryNeedsNoChannel) {
  const Outcome r = Rtspurl({"--descobrir", "--ip", "127.0.0.1", "--porta", "9", "--porta-onvif",
                             "9", "--usuario", "u", "--senha-env", "X", "--tempo-limite", "2"},
                            "", {{"X", "x"}});
  EXPECT_EQ(r.code, 4) << r.err;
  EXPECT_NE(r.out.find("rtsp://u:x@127.0.0.1:9/cam/realmonitor?channel=1&subtype=0\trecusado"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err.find("Giga"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("rtspurl: o aparelho 127.0.0.1:9 não responde (conexão recusada em "
                       "127.0.0.1:9, "),
            std::string::npos)
      << r.err;
}

TEST(RtspurlTest, BadOptionsAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;  // the line stderr must start with, after "rtspurl: "
  };
  const Case cases[] = {
      {{"--fabricante", "hik", "--ip", "h"}, "fabricante desconhecido: \"hik\"; os válidos"},
      {{"--fabricante", "hikvison", "--ip", "h"},
       "fabricante desconhecido: \"hikvison\" (quis dizer hikvision?); os válidos"},
      {{"--fabricante", "Motorola DVR/NVR", "--ip", "h"},
       "fabricante desconhecido: \"Motorola DVR/NVR\" (quis dizer motorola-dvr-nvr?)"},
      {{"--ip", "h"}, "falta --fabricante"},
      {{"--fabricante", "1"}, "falta --ip"},
      {{"--fabricante", "1", "--ip"}, "--ip precisa de um valor"},
      {{"--fabricante", "1", "--ip", "h", "--stream", "terciario"}, "stream desconhecido"},
      {{"--fabricante", "1", "--ip", "h", "--canal", "9-1"}, "intervalo de canais decrescente"},
      {{"--fabricante", "1", "--ip", "h", "--canal", "1-60000,1-60000"},
       "lista de canais com mais de 100000 canais"},
      {{"--fabricante", "1", "--ip", "h", "--formato", "xml"}, "formato desconhecido"},
      {{"--fabricante", "1", "--ip", "h", "--formato="}, "formato desconhecido: \"\""},
      // A password variable where the config reads one, named as the tool reads it.
      {{"--fabricante", "1", "--ip", "h", "--senha-variavel", "X"},
       "--senha-variavel só vale com --formato go2rtc ou frigate"},
      {{"--fabricante", "1", "--ip", "h", "--formato", "mediamtx", "--senha-variavel", "X"},
       "o MediaMTX não lê variáveis dentro de um endereço"},
      {{"--fabricante", "1", "--ip", "h", "--formato", "frigate", "--senha-variavel", "SENHA"},
       "o Frigate só lê variáveis começadas por FRIGATE_: use --senha-variavel FRIGATE_SENHA"},
      {{"--fabricante", "1", "--ip", "h", "--formato", "go2rtc", "--senha-variavel", "A-B"},
       "--senha-variavel precisa de um nome de variável (letras, dígitos e _): \"A-B\""},
      {{"--fabricante", "1", "--ip", "h", "--formato", "go2rtc", "--senha-variavel", "1A"},
       "--senha-variavel precisa de um nome de variável"},
      {{"--fabricante", "1", "--ip", "h", "--fotos", "f"},
       "--fotos só vale com --onvif (ou --procurar --onvif)"},
      {{"--onvif", "--ip", "h", "--fotos="}, "--fotos precisa de uma pasta"},
      {{"--procurar", "--formato", "go2rtc"},
       "--procurar lista aparelhos, não endereços de vídeo: para uma configuração do go2rtc, use "
       "--procurar --onvif"},
      {{"--fabricante", "1", "--ip", "h", "--nada"}, "opção desconhecida: --nada\n"},
      {{"--fabricnte", "1", "--ip", "h"},
       "opção desconhecida: --fabricnte (quis dizer --fabricante?)"},
      {{"--fabricante", "1", "--ip", "h", "--codifciar"},
       "opção desconhecida: --codifciar (quis dizer --codificar?)"},
      // A leftover is never echoed: it may be the password.
      {{"--fabricante", "1", "--ip", "h", "segredo"},
       "argumento inesperado na posição 5 (a senha não vai na linha de comando: use "
       "--senha-stdin, --senha-env NOME ou --perguntar-senha)"},
      // An option is no value of the option before it.
      {{"--fabricante", "1", "--ip", "h", "--usuario", "--perguntar-senha"},
       "falta o valor de --usuario"},
      {{"--fabricante", "1", "--ip", "h", "--canal", "--codificar"}, "falta o valor de --canal"},
      {{"--fabricante", "1", "--ip", "h", "--usuario", "--senha-env", "SENHA"},
       "falta o valor de --usuario"},
      {{"--fabricante", "1", "--ip", "h", "--usuario", "--senha=x"}, "falta o valor de --usuario"},
      {{"--fabricante", "1", "--ip", "h", "--codificar=sim"}, "--codificar não leva valor"},
      {{"--csv", "-", "--senha-stdin"}, "--senha-stdin e --csv - usam ambos a entrada padrão"},
      {{"--fabricante", "1", "--ip", "h", "--senha-stdin", "--senha-env", "X"},
       "use só uma forma de dar a senha"},
      {{"--csv", "/nonexistent/dir/file.csv"},
       "não foi possível ler \"/nonexistent/dir/file.csv\": "},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--tempo-limite", "0"},
       "--tempo-limite precisa de segundos entre 0 e 3600: \"0\""},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--tempo-limite=1e3"},
       "--tempo-limite precisa de segundos"},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--tempo-limite=-1"},
       "--tempo-limite precisa de segundos"},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--tempo-limite", "3601"},
       "--tempo-limite precisa de segundos"},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--paralelo", "0"},
       "--paralelo precisa de um número de 1 a 256: \"0\""},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--paralelo", "257"},
       "--paralelo precisa de um número de 1 a 256"},
      {{"--fabricante", "1", "--ip", "h", "--paralelo", "4"},
       "--tempo-limite, --paralelo e --transporte só valem com --testar, --descobrir, --onvif ou "
       "--procurar\n"},
      {{"--fabricante", "1", "--ip", "h", "--transporte", "udp"},
       "--tempo-limite, --paralelo e --transporte só valem com --testar, --descobrir, --onvif ou "
       "--procurar\n"},
      // An option with one dash, and one given twice with two values.
      {{"-fabricante", "1", "--ip", "h"}, "-fabricante não é uma opção: use --fabricante\n"},
      {{"--fabricante", "1", "-ip=h"}, "-ip não é uma opção: use --ip\n"},
      {{"-senha", "x"}, "argumento inesperado na posição 1 (a senha não vai"},
      {{"--fabricante", "1", "--ip", "h", "--usuario", "admin", "--usuario=root"},
       "--usuario foi dado duas vezes, \"admin\" e \"root\": dê um só\n"},
      {{"--fabricante", "1", "--ip", "h", "--ip", "10.0.0.2"},
       "--ip foi dado duas vezes, \"h\" e \"10.0.0.2\": dê um só\n"},
      // A port or an IPv4 the device and the players would read otherwise.
      {{"--fabricante", "1", "--ip", "h", "--porta", "abc"},
       "--porta precisa de um número de 1 a 65535: \"abc\"\n"},
      {{"--fabricante", "1", "--ip", "h", "--porta", "0"},
       "--porta precisa de um número de 1 a 65535: \"0\"\n"},
      {{"--fabricante", "1", "--ip", "h", "--porta", "65536"},
       "--porta precisa de um número de 1 a 65535: \"65536\"\n"},
      {{"--fabricante", "1", "--ip", "192.168.1.064"},
       "--ip \"192.168.1.064\" tem número com zero à esquerda, que o sistema lê em octal "
       "(pediria a 192.168.1.52): use 192.168.1.64\n"},
      {{"--onvif", "--ip", "010.0.0.9"},
       "--ip \"010.0.0.9\" tem número com zero à esquerda, que o sistema lê em octal (pediria "
       "a 8.0.0.9): use 10.0.0.9\n"},
      {{"--fabricante", "1", "--ip", "192.168.1.09"},
       "--ip \"192.168.1.09\" tem número com zero à esquerda, que o sistema lê em octal: use "
       "192.168.1.9\n"},
      {{"--fabricante", "1", "--ip", "192.168.1.64,"},
       "--ip \"192.168.1.64,\" termina com ',': use 192.168.1.64\n"},
      {{"--descobrir", "--ip", "192.168.1.64;"},
       "--ip \"192.168.1.64;\" termina com ';': use 192.168.1.64\n"},
      {{"--fabricante", "1", "--ip", "192.168.1.256"},
       "--ip \"192.168.1.256\" não é um IPv4: são quatro números de 0 a 255 separados por "
       "ponto, como 192.168.1.64\n"},
      {{"--fabricante", "1", "--ip", "192.168.1"},
       "--ip \"192.168.1\" não é um IPv4: são quatro números de 0 a 255 separados por ponto, "
       "como 192.168.1.64\n"},
      {{"--fabricante", "1", "--ip", "h", "--confiar-endereco-do-aparelho"},
       "--confiar-endereco-do-aparelho só vale com --testar, --descobrir ou --onvif"},
      {{"--procurar", "--confiar-endereco-do-aparelho"},
       "--confiar-endereco-do-aparelho só vale com --testar, --descobrir ou --onvif"},
      {{"--testar", "--fabricante", "1", "--ip", "h", "--transporte", "rtp"},
       "--transporte precisa de auto, tcp ou udp: \"rtp\""},
      {{"--descobrir", "--fabricante", "1", "--ip", "h"}, "--descobrir testa todos os fabricantes"},
      {{"--descobrir", "--ip", "h", "--stream", "ambos"}, "--descobrir testa os dois streams"},
      {{"--descobrir", "--ip", "h", "--csv", "x.csv"}, "--descobrir testa um aparelho"},
      {{"--descobrir", "--canal", "1"}, "falta --ip"},
      // The device's own addresses and the search.
      {{"--onvif", "--usuario", "u"}, "falta --ip\n"},
      {{"--onvif", "--ip", "h", "--fabricante", "1"}, "--onvif não usa --fabricante\n"},
      {{"--onvif", "--ip", "h", "--canal", "1"},
       "--onvif não usa --canal nem --stream: o aparelho diz os seus\n"},
      {{"--procurar", "--ip", "h"}, "--procurar --ip precisa de um IPv4, uma faixa"},
      {{"--onvif", "--ip", "h", "--bom"}, "--bom só vale com --formato csv\n"},
      {{"--procurar", "--separador", ";"}, "--separador é o do CSV escrito"},
      {{"--fabricante", "1", "--ip", "h", "--porta-onvif", "80"},
       "--porta-onvif e --caminho-onvif só valem com --onvif ou --descobrir (e --porta-onvif "
       "com --procurar --ip)\n"},
      {{"--onvif", "--ip", "h", "--porta-onvif", "http"},
       "--porta-onvif precisa de um número de 1 a 65535: \"http\"\n"},
      {{"--onvif", "--ip", "h", "--caminho-onvif", "onvif"},
       "--caminho-onvif precisa de um caminho que comece com '/': \"onvif\"\n"},
      {{"--descobrir", "--onvif", "--ip", "h"}, "use --onvif ou --descobrir, não os dois\n"},
      {{"--procurar", "--descobrir", "--onvif"},
       "--procurar --descobrir testa os endereços dos fabricantes: tire --onvif\n"},
      // Spreadsheets and their options.
      {{"--csv", "-", "--separador", "|"}, "--separador precisa de ',', ';' ou tab: \"|\"\n"},
      {{"--fabricante", "1", "--ip", "h", "--bom"}, "--bom só vale com --formato csv\n"},
      {{"--fabricante", "1", "--ip", "h", "--separador", ";"},
       "--separador é o do CSV escrito e só vale com --formato csv; o do CSV lido é "
       "--separador-entrada\n"},
      {{"--csv", "-", "--separador", ";"},  // a ';' file read with the old meaning
       "--separador é o do CSV escrito e só vale com --formato csv; o do CSV lido é "
       "--separador-entrada\n"},
      {{"--fabricante", "1", "--ip", "h", "--separador-entrada", ";"},
       "--separador-entrada só vale com --csv\n"},
      {{"--csv", "-", "--separador-entrada", "|"},
       "--separador-entrada precisa de ',', ';' ou tab: \"|\"\n"},
      {{"--csv", "/"},
       "não foi possível ler \"/\": é uma pasta, não um arquivo; confira o nome "
       "e a pasta do arquivo\n"},
      {{"--fabricante", "2", "--ip", "h", "--canal", "1-a"},
       "lista de canais inválida: \"1-a\" (\"a\" não é um número)\n"},
      {{"--fabricante", "2", "--ip", "h", "--canal", "1, ,3"},
       "lista de canais inválida: \"1, ,3\" (falta um número)\n"},
      // An address range for --procurar.
      {{"--procurar", "--ip", "10.0.0.0/21"},
       "--procurar --ip precisa de um IPv4, uma faixa (10.0.0.1-254) ou um bloco (10.0.0.0/24): "
       "\"10.0.0.0/21\": são 2046 endereços, e o máximo é 1024\n"},
      {{"--procurar", "--ip", "10.0.0.9-2"}, "--procurar --ip precisa de um IPv4"},
      {{"--procurar", "--ip", "cam.local"}, "--procurar --ip precisa de um IPv4"},
      {{"--procurar", "--ip", "10.0.0.1", "--caminho-onvif", "/x"}, "--porta-onvif e"},
      // What the entry's address needs and nobody gave.
      {{"--fabricante", "2", "--ip", "h", "--canal", "1", "--senha-env", "X"},
       "o endereço de Hikvision leva o usuário: falta --usuario\n"},
      {{"--fabricante", "intelbras", "--ip", "h", "--canal", "1", "--usuario", "u"},
       "o endereço de Intelbras leva a senha: falta --senha-env NOME, --senha-stdin ou "
       "--perguntar-senha\n"},
      {{"--fabricante", "4", "--ip", "h", "--usuario", "u", "--senha-env", "X"},
       "o endereço de Motorola DVR / NVR leva o canal: falta --canal\n"},
  };
  for (const Case& c : cases) {
    // Input that a wrong reading would take as a password and a CSV header.
    const Outcome r = Rtspurl(c.args, "fabricante,ip\n1,h\n", {{"X", "x"}});
    const std::string where = c.args.back() + " (" + std::to_string(c.args.size()) + " args)";
    EXPECT_EQ(r.code, 2) << where;
    EXPECT_EQ(r.out, "") << where;
    EXPECT_EQ(r.err.rfind(std::string("rtspurl: ") + c.message, 0), 0u) << where << ": " << r.err;
  }
  EXPECT_NE(Rtspurl({"--fabricante", "x", "--ip", "h"}).err.find("motorola-cam-ip"),
            std::string::npos);
  EXPECT_EQ(Rtspurl({"--fabricante", "1", "--ip", "h", "segredo"}).err.find("segredo"),
            std::string::npos);
}

TEST(RtspurlTest, RowsAsSpreadsheetsSaveThem) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string csv;
    std::string out, err;
  };
  // Every case runs with the defaults --usuario u, --canal 1 and the password p, unless it gives
  // them: the cells left empty take them.
  const std::string hik = "rtsp://u:p@10.0.0.1:8554/h264/ch1/main/av_stream\n";
  const Case cases[] = {
      {"Excel in Portuguese: ';' and Windows-1252",
       {},
       "fabricante;ip;porta;usuario;canal\r\nGen\xE9rico 1;10.0.0.1;554;usu\xE1rio;1\r\n",
       "rtsp://10.0.0.1:554/user=usuário&password=p&channel=1&stream=0.sdp\n",
       "rtspurl: aviso: o arquivo não é UTF-8 (a linha 2 não é); lido como Windows-1252, como o "
       "Excel salva CSV\n"},
      {"Excel's CSV UTF-8: a BOM and ';'",
       {},
       "\xEF\xBB\xBF"
       "fabricante;ip;canal\r\nGenérico 1;10.0.0.1;\"1;2\"\r\n",
       "rtsp://10.0.0.1:554/user=u&password=p&channel=1;2&stream=0.sdp\n",
       ""},
      {"Excel's Unicode text: UTF-16 with its mark, tabs",
       {},
       Utf16Bytes(u"fabricante\tip\tusuario\r\nhikvision\t10.0.0.1\tJoão\r\n", false),
       "rtsp://João:p@10.0.0.1:554/h264/ch1/main/av_stream\n",
       "rtspurl: aviso: linha 2: usuário contém espaço, letra fora do ASCII"},
      {"Tab-separated",
       {},
       "fabricante\tip\r\nhikvision\t10.0.0.1\r\n",
       "rtsp://u:p@10.0.0.1:554/h264/ch1/main/av_stream\n",
       ""},
      {"The separator given wins",
       {"--separador-entrada", ";"},
       "fabricante;ip\nhikvision;h,1\n",
       "rtsp://u:p@h,1:554/h264/ch1/main/av_stream\n",
       ""},
      {"Empty cells take the options",
       {"--porta", "8554", "--usuario", "u", "--canal", "1"},
       "fabricante,ip,porta,usuario,canal\nhikvision,10.0.0.1,,,\n",
       hik,
       ""},
      {"Blanks around cells",
       {"--porta", "8554", "--usuario", "u"},
       "fabricante,ip,porta,canal\n hikvision , 10.0.0.1,\t,1 \n",
       hik,
       "rtspurl: aviso: linha 2: espaços em volta de fabricante removidos\n"
       "rtspurl: aviso: linha 2: espaços em volta de IP removidos\n"
       "rtspurl: aviso: linha 2: espaços em volta de porta removidos\n"
       "rtspurl: aviso: linha 2: espaços em volta de canal removidos\n"},
      {"A blank inside stays",
       {},
       "fabricante,ip,usuario\nhikvision,h,a b\n",
       "rtsp://a b:p@h:554/h264/ch1/main/av_stream\n",
       "rtspurl: aviso: linha 2: usuário contém"},
      {"The apostrophe that marks a cell as text goes, once said",
       {},
       "fabricante,ip,canal,senha\nhikvision,h,'1-2,'segredo\nhikvision,h,'03,x\n",
       "rtsp://u:'segredo@h:554/h264/ch1/main/av_stream\n"
       "rtsp://u:'segredo@h:554/h264/ch2/main/av_stream\nrtsp://u:x@h:554/h264/ch03/main/"
       "av_stream\n",
       "rtspurl: aviso: linha 2: apóstrofo do começo de canal removido: a planilha o usa para "
       "marcar a célula como texto\n"
       "rtspurl: aviso: linha 3: o canal \"03\" tem zero à esquerda: os aparelhos esperam 3\n"
       "rtspurl: aviso: apóstrofo do começo de canal removido: a planilha o usa para marcar a "
       "célula como texto: em 2 linhas, a primeira a 2\n"},
      {"A warning of every row is said once, with the count at the end",
       {},
       "fabricante,ip\nhikvision, h\nhikvision, h\n\nhikvision,h\nhikvision,h \n",
       "rtsp://u:p@h:554/h264/ch1/main/av_stream\nrtsp://u:p@h:554/h264/ch1/main/av_stream\n"
       "rtsp://u:p@h:554/h264/ch1/main/av_stream\nrtsp://u:p@h:554/h264/ch1/main/av_stream\n",
       "rtspurl: aviso: linha 2: espaços em volta de IP removidos\n"
       "rtspurl: aviso: espaços em volta de IP removidos: em 3 linhas, a primeira a 2\n"},
      {"A warning whose words name the cell is one kind, whatever the cell",
       {},
       "fabricante,ip,canal\nhikvision,h,ch1\nhikvision,h,ch2\nhikvision,h,1 a 2\n"
       "hikvision,h,3 a 3\n",
       "rtsp://u:p@h:554/h264/chch1/main/av_stream\nrtsp://u:p@h:554/h264/chch2/main/av_stream\n"
       "rtsp://u:p@h:554/h264/ch1/main/av_stream\nrtsp://u:p@h:554/h264/ch2/main/av_stream\n"
       "rtsp://u:p@h:554/h264/ch3/main/av_stream\n",
       "rtspurl: aviso: linha 2: o canal \"ch1\" repete o \"ch\" que o endereço de Hikvision já "
       "escreve antes dele: use só 1\n"
       "rtspurl: aviso: linha 4: canal \"1 a 2\" lido como \"1-2\"\n"
       "rtspurl: aviso: o canal repete o \"ch\" que o endereço de Hikvision já escreve antes dele: "
       "em 2 linhas, a primeira a 2\n"
       "rtspurl: aviso: canal com intervalo por extenso lido como intervalo: em 2 linhas, a "
       "primeira a 4\n"},
      {"A blank line of a one-column file is skipped like any other",
       {"--fabricante", "hikvision"},
       "ip\nh1\n\nh2\n",
       "rtsp://u:p@h1:554/h264/ch1/main/av_stream\nrtsp://u:p@h2:554/h264/ch1/main/av_stream\n",
       ""},
      {"Format names in any case",
       {"--formato", "M3U"},
       "fabricante,ip\nhikvision,h\n",
       "#EXTM3U\n#EXTINF:-1,Hikvision h canal 1 "
       "primario\nrtsp://u:p@h:554/h264/ch1/main/av_stream\n",
       ""},
      {"An entry without channel or login",
       {"--stream", "ambos"},
       "fabricante,ip,usuario,senha,canal\nmotorola-cam-ip,h,u,p,1-4\nmotorola-cam-ip,h,,,\n"
       "motorola-cam-ip,h,u,p,1\n",
       "rtsp://h:554/profile1\nrtsp://h:554/profile2\nrtsp://h:554/profile1\n"
       "rtsp://h:554/profile2\nrtsp://h:554/profile1\nrtsp://h:554/profile2\n",
       "rtspurl: aviso: linha 2: o endereço de Motorola CAM. IP não leva usuário, senha nem "
       "canal: ficam de fora (nesta linha e nas seguintes)\n"},
  };
  // A header that the separator given does not read says which one the header uses.
  const std::pair<std::string, std::string> forced[] = {
      {"fabricante;ip\nhikvision;h\n",
       "rtspurl: o cabeçalho não tem nenhuma das colunas fabricante, ip, porta, usuario, senha, "
       "canal, stream: \"fabricante;ip\"; o separador lido é ',', mas o cabeçalho usa ';': use "
       "--separador-entrada ';'"},
      {"\"fabricante\";\"ip\"\nhikvision;h\n",
       "rtspurl: o cabeçalho do CSV não pôde ser lido: texto depois das aspas de fechamento; o "
       "separador lido é ',', mas o cabeçalho usa ';': use --separador-entrada ';'"},
  };
  for (const auto& [csv, message] : forced) {
    const Outcome r = Rtspurl({"--csv", "-", "--separador-entrada", ","}, csv);
    EXPECT_EQ(r.code, 2) << csv;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), message);
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--csv", "-", "--senha-env", "S"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const char* option : {"--usuario", "--canal"}) {
      if (std::find(args.begin(), args.end(), option) == args.end()) {
        args.insert(args.end(), {option, option == std::string("--usuario") ? "u" : "1"});
      }
    }
    const Outcome r = Rtspurl(args, c.csv, {{"S", "p"}});
    EXPECT_EQ(r.code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    if (c.err.empty() || c.err.back() == '\n') {
      EXPECT_EQ(r.err, c.err) << c.name;
    } else {
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << c.name << ": " << r.err;
    }
  }
}

// A channel cell that a spreadsheet made a date is never an address: its row is refused with the
// range it likely was and how to keep it as text, with no other word about the cell, and the
// rows after it go on.
TEST(RtspurlTest, ADateInAChannelCellRefusesItsRow) {
  const std::pair<const char*, const char*> dates[] = {
      {"16/jan", "1-16"},
      {"jan/16", "1-16"},
      {"Jan-16", "1-16"},
      {"16-Jan", "1-16"},
      {"1-Apr", "1-4"},
      {"Dec-16", "12-16"},  // the month whose names differ in Portuguese and English
      {"16-Dec", "12-16"},
      {"16/dez", "12-16"},
      {"01/04/2026", "1-4"},
      {"2026-01-16", "1-16"},
      {"2026-01-16 00:00:00", "1-16"},
      {"16/01/2026 00:00", "1-16"},
      {"2026-01-16 0:00:00", "1-16"},  // as LibreOffice saves a date cell
      {"16/jan/2026", "1-16"},         // pt-BR's DD/MMM/AAAA
      {"16-Jan-26", "1-16"},           // Excel's d-mmm-yy
      {"Jan-16-2026", "1-16"},
      {"16.01.26", "1-16"},  // a German or Russian locale's short date
      {"2026.01.16", "1-16"},
      {"16.01.2026 00:00", "1-16"},
  };
  for (const auto& [date, range] : dates) {
    const Outcome r =
        Rtspurl({"--csv", "-", "--usuario", "u", "--senha-env", "S"},
                std::string("fabricante,ip,canal\nhikvision,h,") + date + "\nhikvision,h,2\n",
                {{"S", "p"}});
    EXPECT_EQ(r.code, 1) << date;
    EXPECT_EQ(r.out, "rtsp://u:p@h:554/h264/ch2/main/av_stream\n") << date;
    EXPECT_EQ(r.err,
              std::string("rtspurl: linha 2: o canal \"") + date +
                  "\" é uma data que a planilha fez do intervalo \"" + range +
                  "\"; na planilha, formate a coluna canal como texto ou escreva o intervalo "
                  "com um apóstrofo antes ('" +
                  range + "); linha ignorada\n");
  }
  // What only looks like one stays a channel.
  for (const char* channel : {"ch-1", "1/2", "16/xyz", "16/jan 0:0", "16/jan x:00", "1.5", "1.2.3",
                              "40/jan/2026", "jan.16.2026x"}) {
    const Outcome r =
        Rtspurl({"--csv", "-", "--formato", "json", "--usuario", "u", "--senha-env", "S"},
                std::string("fabricante,ip,canal\nintelbras,h,") + channel + "\n", {{"S", "p"}});
    EXPECT_EQ(r.code, 0) << channel << ": " << r.err;
    EXPECT_NE(r.out.find(std::string("channel=") + channel), std::string::npos) << r.out;
  }
}

// The Excel pair reads a ',' file and writes ';' with the mark, a formula as text; without
// --bom the cells are exact, for programs.
TEST(RtspurlTest, TheSpreadsheetsCsvFromAnyFile) {
  const std::string csv = "fabricante,ip,usuario\nhikvision,h,=1+1\n";
  const Outcome excel = Rtspurl({"--csv", "-", "--formato", "csv", "--separador", ";", "--bom",
                                 "--canal", "1", "--senha-env", "S"},
                                csv, {{"S", "p"}});
  EXPECT_EQ(excel.code, 0) << excel.err;
  EXPECT_EQ(excel.out,
            "\xEF\xBB\xBF"
            "fabricante;ip;usuario;url\r\nHikvision;h;'=1+1;rtsp://=1+1:p@h:554/h264/ch1/main/"
            "av_stream\r\n");
  const Outcome exact = Rtspurl(
      {"--csv", "-", "--formato", "csv", "--canal", "1", "--senha-env", "S"}, csv, {{"S", "p"}});
  EXPECT_EQ(exact.out,
            "fabricante,ip,usuario,url\r\nHikvision,h,=1+1,rtsp://=1+1:p@h:554/h264/ch1/main/"
            "av_stream\r\n");
}

// Columns rtspurl does not read are kept, as they came, after its own in CSV and JSON; "nome"
// names the camera in a playlist; a known column written another way is read, with a note.
TEST(RtspurlTest, ExtraColumnsGoAlong) {
  const std::string csv =
      "Local, IP ,fabricante,Usuário,nome,,observação\n"
      "Portão, 10.0.0.1,hikvision,u,Câmera 1,x,\"a, b\"\n"
      "Garagem,10.0.0.2,hikvision,u,,y,\n";
  const std::vector<std::string> rest = {"--canal", "1", "--senha-env", "S"};
  const auto run = [&](const char* format) {
    std::vector<std::string> args = {"--csv", "-", "--formato", format};
    args.insert(args.end(), rest.begin(), rest.end());
    return Rtspurl(args, csv, {{"S", "p"}});
  };
  const Outcome json = run("json");
  EXPECT_EQ(json.code, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"fabricante\":\"Hikvision\",\"ip\":\"10.0.0.1\",\"porta\":\"554\",\"usuario\":\"u\","
            "\"senha\":\"p\",\"canal\":\"1\",\"stream\":\"primario\",\"Local\":\"Portão\","
            "\"nome\":\"Câmera 1\",\"observação\":\"a, b\",\"url\":\"rtsp://u:p@10.0.0.1:554/h264/"
            "ch1/main/av_stream\"}\n"
            "{\"fabricante\":\"Hikvision\",\"ip\":\"10.0.0.2\",\"porta\":\"554\",\"usuario\":\"u\","
            "\"senha\":\"p\",\"canal\":\"1\",\"stream\":\"primario\",\"Local\":\"Garagem\","
            "\"nome\":\"\",\"observação\":\"\",\"url\":\"rtsp://u:p@10.0.0.2:554/h264/ch1/main/"
            "av_stream\"}\n");
  EXPECT_EQ(json.err,
            "rtspurl: aviso: linha 1: coluna \" IP \" lida como ip\n"
            "rtspurl: aviso: linha 1: coluna \"Usuário\" lida como usuario\n"
            "rtspurl: aviso: linha 1: a coluna 6 do cabeçalho não tem nome: ignorada\n"
            "rtspurl: aviso: linha 2: espaços em volta de IP removidos\n");
  const Outcome table = run("csv");
  EXPECT_EQ(table.out.substr(0, table.out.find("\r\n", table.out.find("\r\n") + 2)),
            "ip,fabricante,usuario,Local,nome,observação,url\r\n"
            "10.0.0.1,Hikvision,u,Portão,Câmera 1,\"a, b\",rtsp://u:p@10.0.0.1:554/h264/ch1/main/"
            "av_stream");
  const Outcome playlist = run("m3u");
  EXPECT_EQ(
      playlist.out,
      "#EXTM3U\n#EXTINF:-1,Câmera 1 canal 1 "
      "primario\nrtsp://u:p@10.0.0.1:554/h264/ch1/main/av_stream\n"
      "#EXTINF:-1,10.0.0.2 canal 1 primario\nrtsp://u:p@10.0.0.2:554/h264/ch1/main/av_stream\n");
}

// An IP pasted with its port, scheme or path is refused with the fields to give instead, on the
// command line and in a CSV; a host alone, IPv6 included, is taken.
TEST(RtspurlTest, AnIpPastedWithMoreIsRefusedWithTheRemedy) {
  const std::pair<const char*, const char*> pasted[] = {
      {"127.0.0.1:8554",
       "traz a porta, que o endereço já escreve: use --ip 127.0.0.1 --porta 8554"},
      {"[fe80::1]:8554",
       "traz a porta, que o endereço já escreve: use --ip [fe80::1] --porta 8554"},
      {"rtsp://127.0.0.1", "traz o esquema rtsp://, que o endereço já escreve: use --ip 127.0.0.1"},
      {"http://10.0.0.1:8080/live",
       "traz o esquema http://, a porta e um caminho, que o endereço já escreve: use --ip "
       "10.0.0.1 --porta 8080"},
      {"10.0.0.1/live", "traz um caminho, que o endereço já escreve: use --ip 10.0.0.1"},
      {"cam.local:", "traz a porta, que o endereço já escreve: use --ip cam.local"},
  };
  for (const auto& [ip, why] : pasted) {
    const Outcome r = Rtspurl({"--fabricante", "hikvision", "--ip", ip});
    EXPECT_EQ(r.code, 2) << ip;
    EXPECT_EQ(r.out, "") << ip;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              std::string("rtspurl: o IP \"") + ip + "\" " + why);
  }
  // What does not split as a host and a port is left to the warnings: a login before the host,
  // a bracket left open or followed by other text, a port without a host.
  for (const char* host : {"10.0.0.1", "cam.local", "[fe80::1]", "fe80::1", "a:b@h", "[fe80::1",
                           "[fe80::1]x", ":8554"}) {
    EXPECT_EQ(Rtspurl({"--fabricante", "hikvision", "--ip", host, "--usuario", "u", "--canal", "1",
                       "--senha-env", "S"},
                      "", {{"S", "p"}})
                  .code,
              0)
        << host;
  }
  const Outcome row = Rtspurl({"--csv", "-", "--fabricante", "hikvision", "--usuario", "u",
                               "--canal", "1", "--senha-env", "S"},
                              "ip\n127.0.0.1:8554\n10.0.0.2\n", {{"S", "p"}});
  EXPECT_EQ(row.code, 1);
  EXPECT_EQ(row.out, "rtsp://u:p@10.0.0.2:554/h264/ch1/main/av_stream\n");
  EXPECT_EQ(row.err,
            "rtspurl: linha 2: o IP \"127.0.0.1:8554\" traz a porta, que o endereço já escreve: "
            "escreva na coluna ip só 127.0.0.1 e na coluna porta 8554; linha ignorada\n");
}

// A list without a device in it is said, not taken for success.
TEST(RtspurlTest, AListWithoutRowsIsAUsageError) {
  const std::pair<std::string, std::string> cases[] = {
      {"",
       "rtspurl: o CSV está vazio: a primeira linha deve ser o cabeçalho, com as colunas "
       "fabricante, ip, porta, usuario, senha, canal, stream\n"},
      {"fabricante,ip\r\n",
       "rtspurl: o CSV só tem o cabeçalho: nenhuma linha de aparelho para "
       "gerar endereços\n"},
      {"fabricante,ip\n\n\n",
       "rtspurl: o CSV só tem o cabeçalho: nenhuma linha de aparelho para "
       "gerar endereços\n"},
  };
  for (const auto& [csv, message] : cases) {
    const Outcome r = Rtspurl({"--csv", "-"}, csv);
    EXPECT_EQ(r.code, 2) << csv;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), message) << csv;
  }  // A broken row is a row, not a blank line, even when what was read of it is one empty field.
  const Outcome broken = Rtspurl({"--csv", "-"}, "fabricante,ip\n,\"x\"y\n");
  EXPECT_EQ(broken.code, 1);
  EXPECT_EQ(broken.err, "rtspurl: linha 2: texto depois das aspas de fechamento; linha ignorada\n");
}

TEST(RtspurlTest, HeadersPastTheReadBufferAndTestsOfNothing) {
  // A first line longer than what is read ahead to find the separator.
  const Outcome wide = Rtspurl({"--csv", "-"}, std::string(70000, 'x') + ";ip\nhikvision;h\n");
  EXPECT_EQ(wide.code, 2);
  EXPECT_EQ(wide.err.rfind("rtspurl: o cabeçalho não tem nenhuma das colunas fabricante, ip, "
                           "porta, usuario, senha, canal, stream: \"xxx",
                           0),
            0u)
      << wide.err.substr(0, 80);
  // The same in UTF-16, where the read-ahead fills up while converting, and the last few bytes
  // of it cannot hold another character.
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : std::u16string(30000, u'\u20ac') + u"\tip\r\nhikvision\th\r\n") {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const Outcome wide16 = Rtspurl({"--csv", "-"}, utf16);
  EXPECT_EQ(wide16.code, 2);
  EXPECT_EQ(wide16.err.rfind("rtspurl: o cabeçalho não tem nenhuma das colunas", 0), 0u)
      << wide16.err.substr(0, 80);
  // Every row skipped: nothing tested, so no summary.
  const Outcome none = Rtspurl({"--csv", "-", "--testar"}, "fabricante,ip\nnenhum,h\n");
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err.find("de 0 ok"), std::string::npos) << none.err;
}

TEST(RtspurlTest, ChannelLessEntriesGiveEachAddressOnceAndSaySo) {
  const Outcome r = Rtspurl({"--fabricante", "motorola-cam-ip", "--ip", "h", "--canal", "1-4",
                             "--stream", "ambos", "--formato", "m3u"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "#EXTM3U\n#EXTINF:-1,Motorola CAM. IP h primario\nrtsp://h:554/profile1\n"
            "#EXTINF:-1,Motorola CAM. IP h secundario\nrtsp://h:554/profile2\n");
  EXPECT_EQ(r.err, "rtspurl: aviso: o endereço de Motorola CAM. IP não leva canal: fica de fora\n");
  // Discovery gives the fields to every entry: no word about the one that leaves them out.
  EXPECT_EQ(Rtspurl({"--fabricante", "hikvision", "--ip", "h", "--canal", "1-2", "--usuario", "u",
                     "--senha-env", "S"},
                    "", {{"S", "p"}})
                .err,
            "");
}

// A field given empty on purpose is taken, and said; one not given at all is a usage error (in
// BadOptionsAreUsageErrors).
// Ranges as people write them are read as ranges, with a note; a channel typed with the letters
// the address already writes before it is warned of.
TEST(RtspurlTest, ChannelsAsPeopleTypeThem) {
  struct Case {
    const char* entry;
    const char* channel;
    std::vector<std::string> channels;  // in the addresses, in order
    const char* warning;                // "" none
  };
  const Case cases[] = {
      {"hikvision", "1..3", {"1", "2", "3"}, "canal \"1..3\" lido como \"1-3\""},
      {"hikvision", "1 a 2", {"1", "2"}, "canal \"1 a 2\" lido como \"1-2\""},
      {"hikvision",
       "1 até 2, 5..6",
       {"1", "2", "5", "6"},
       "canal \"1 até 2, 5..6\" lido como \"1-2, 5-6\""},
      {"hikvision",
       "ch1",
       {"ch1"},
       "o canal \"ch1\" repete o \"ch\" que o endereço de Hikvision já escreve antes dele: use "
       "--canal 1"},
      {"motorola-dvr-nvr",
       "CHID4",
       {"CHID4"},
       "o canal \"CHID4\" repete o \"chID\" que o endereço de Motorola DVR / NVR já escreve "
       "antes dele: use --canal 4"},
      // Neither: a name that only starts like the letters, a word between other things.
      {"hikvision", "chave", {"chave"}, ""},
      {"intelbras", "a a b", {"a a b"}, "canal contém espaço"},
  };
  for (const Case& c : cases) {
    const Outcome r = Rtspurl({"--fabricante", c.entry, "--ip", "h", "--usuario", "u",
                               "--senha-env", "S", "--canal", c.channel, "--formato", "json"},
                              "", {{"S", "p"}});
    EXPECT_EQ(r.code, 0) << c.channel << ": " << r.err;
    std::vector<std::string> channels;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find("\"canal\":\"") + 9;
      channels.push_back(line.substr(at, line.find('"', at) - at));
    }
    EXPECT_EQ(channels, c.channels) << c.channel;
    if (*c.warning == '\0') {
      EXPECT_EQ(r.err, "") << c.channel;
    } else {
      EXPECT_EQ(r.err.rfind(std::string("rtspurl: aviso: ") + c.warning, 0), 0u)
          << c.channel << ": " << r.err;
    }
  }
}

TEST(AddressRangeTest, GivesTheHostsOfARangeOrBlock) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"10.0.0.7", {"10.0.0.7"}},
      {"10.0.0.1-3", {"10.0.0.1", "10.0.0.2", "10.0.0.3"}},
      {"10.0.0.5-5", {"10.0.0.5"}},
      {"10.0.0.9/30", {"10.0.0.9", "10.0.0.10"}},  // the network .8 and broadcast .11 left out
      {"10.0.0.0/31", {"10.0.0.0", "10.0.0.1"}},
      {"10.0.0.4/32", {"10.0.0.4"}},
  };
  for (const auto& [range, hosts] : cases) EXPECT_EQ(ExpandRange(range), hosts) << range;
  const std::vector<std::string> block = ExpandRange("192.168.4.0/22");
  ASSERT_EQ(block.size(), 1022u);
  EXPECT_EQ(block.front(), "192.168.4.1");
  EXPECT_EQ(block.back(), "192.168.7.254");
  for (const char* bad : {"10.0.0.0/33", "10.0.0.256", "10.0.0", "10.0.0.1-256", "010.0.0.1",
                          "10.0.0.0/", "-5", ""}) {
    EXPECT_THROW(ExpandRange(bad), UsageError) << bad;
  }
}

TEST(RtspurlTest, AFieldGivenEmptyIsWarned) {
  const std::vector<std::string> hik = {"--fabricante", "hikvision", "--ip", "h"};
  const auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), hik.begin(), hik.end());
    return more;
  };
  for (const char* in : {"", "\n", "\r\n"}) {
    const Outcome r = Rtspurl(with({"--usuario", "u", "--canal", "1", "--senha-stdin"}), in);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "rtsp://u:@h:554/h264/ch1/main/av_stream\n");
    EXPECT_EQ(r.err, "rtspurl: aviso: a senha lida da entrada padrão está vazia\n");
  }
  EXPECT_EQ(Rtspurl(with({"--usuario", "u", "--canal", "1", "--senha-stdin"}), "x\n").err, "");
  EXPECT_EQ(
      Rtspurl(with({"--usuario", "u", "--canal", "1", "--senha-env", "S"}), "", {{"S", ""}}).err,
      "rtspurl: aviso: a senha da variável S está vazia\n");
  // Blanks alone are as good as none (and as blanks, warned as every blank in a password is);
  // blanks around a password are the password's.
  const std::string blanks = "rtspurl: aviso: a senha lida da entrada padrão está só de espaços\n";
  for (const auto& [in, said] : std::vector<std::pair<std::string, bool>>{
           {"   \n", true}, {"\t \n", true}, {" x \n", false}}) {
    const std::string err =
        Rtspurl(with({"--usuario", "u", "--canal", "1", "--senha-stdin"}), in).err;
    EXPECT_EQ(err.rfind(blanks, 0) == 0, said) << in << err;
    EXPECT_EQ(err.find("só de espaços") != std::string::npos, said) << in << err;
  }
  EXPECT_EQ(Rtspurl(with({"--usuario", "u", "--canal", "1", "--senha-env", "S"}), "", {{"S", "  "}})
                .err.rfind("rtspurl: aviso: a senha da variável S está só de espaços\n", 0),
            0u);
  const Outcome noChannel =
      Rtspurl(with({"--usuario", "u", "--canal", "", "--senha-env", "S"}), "", {{"S", "p"}});
  EXPECT_EQ(noChannel.code, 0);
  EXPECT_EQ(noChannel.out, "rtsp://u:p@h:554/h264/ch/main/av_stream\n");
  EXPECT_EQ(noChannel.err,
            "rtspurl: aviso: o canal veio vazio: o endereço de Hikvision leva o canal e fica sem "
            "ele\n");
  // In a CSV, an empty cell takes the option's value; without one, the row goes.
  const Outcome rows = Rtspurl({"--csv", "-", "--usuario", "u", "--senha-env", "S"},
                               "fabricante,ip,canal\nhikvision,h,\nhikvision,h,2\n", {{"S", "p"}});
  EXPECT_EQ(rows.code, 1);
  EXPECT_EQ(rows.out, "rtsp://u:p@h:554/h264/ch2/main/av_stream\n");
  EXPECT_EQ(rows.err,
            "rtspurl: linha 2: o endereço de Hikvision leva o canal, e a célula canal está vazia, "
            "sem --canal para valer no lugar; linha ignorada\n");
}

TEST(RtspurlTest, HelpAndReadmeNameEveryVerdictAndExitCode) {
  const std::string usage = Rtspurl({"--help"}).out;
  for (const rtsp::VerdictRow& row : rtsp::kVerdicts) {
    EXPECT_NE(kReadme.find("`" + std::string(row.name) + "`"), std::string_view::npos) << row.name;
    EXPECT_NE(usage.find(std::string(row.name)), std::string::npos) << row.name;
  }
  std::string flowing;  // the text with its line breaks and indents as single blanks
  for (char c : usage) {
    if (c == '\n') c = ' ';
    if (c != ' ' || flowing.empty() || flowing.back() != ' ') flowing += c;
  }
  for (const ExitCodeRow& row : kExitCodes) {
    EXPECT_NE(flowing.find(std::to_string(row.code) + " " + std::string(row.meaning)),
              std::string::npos)
        << row.code;
  }
  // Wrapped to the terminal's width, the synopsis and the example commands apart (a command is
  // copied whole).
  std::istringstream lines(usage.substr(usage.find("\n\n")));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  rtspurl ", 0) == 0) continue;
    std::size_t characters = 0;
    for (char c : line) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    EXPECT_LE(characters, 79u) << line;
  }
}

TEST(RtspurlTest, HelpHowEverAskedForAndAValueThatLooksLikeAnOption) {
  const std::string usage = Rtspurl({"--help"}).out;
  ASSERT_EQ(usage.rfind("Uso: rtspurl", 0), 0u);
  EXPECT_EQ(Rtspurl({"/?"}).out, usage);
  // -h, and no argument at all: the synopsis, three examples and where the rest is.
  const Outcome brief = Rtspurl({"-h"});
  EXPECT_EQ(brief.code, 0);
  EXPECT_EQ(brief.out.rfind("Uso: rtspurl", 0), 0u);
  EXPECT_LT(std::count(brief.out.begin(), brief.out.end(), '\n'), 16);
  EXPECT_EQ(std::count(brief.out.begin(), brief.out.end(), '\n') -
                    std::count(usage.begin(), usage.end(), '\n') <
                0,
            true);
  EXPECT_NE(brief.out.find("Exemplos:\n"), std::string::npos);
  EXPECT_NE(brief.out.find("rtspurl --help\n"), std::string::npos);
  const Outcome none = Rtspurl({});
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, brief.out);
  // With '=', a value that starts like an option is taken as it is.
  EXPECT_EQ(Rtspurl({"--fabricante", "hikvision", "--ip", "h", "--usuario=--x", "--canal", "1",
                     "--senha-env", "S"},
                    "", {{"S", "p"}})
                .out,
            "rtsp://--x:p@h:554/h264/ch1/main/av_stream\n");
}

// Every example --help and the README show runs as written, on the device list shipped in
// exemplos/, and gives the output the README shows after it (those that ask a device are run
// against emulators by the probe tests).
TEST(RtspurlTest, TheExamplesRunAsWritten) {
  struct Example {
    std::string command;
    std::vector<std::string> shown;  // the README's output block after it; "..." skipped
  };
  std::vector<Example> examples;
  std::istringstream help(Rtspurl({"--help"}).out);
  for (std::string line; std::getline(help, line);) {
    if (line.rfind("  rtspurl ", 0) == 0) examples.push_back({line.substr(10), {}});
  }
  const std::size_t fromHelp = examples.size();
  ASSERT_GE(fromHelp, 3u);
  // The README: the sh blocks' commands, and the plain block that follows one.
  std::istringstream readme{std::string(kReadme)};
  std::string block;  // the language of the fenced block we are in; "-" for none
  bool afterSh = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("```", 0) == 0) {
      if (!block.empty()) {
        afterSh = block == "sh";
        block.clear();
      } else {
        block = line.size() > 3 ? line.substr(3) : "-";
        if (block != "-") afterSh = false;
      }
      continue;
    }
    if (block == "sh" && line.rfind("rtspurl ", 0) == 0) {
      examples.push_back({line.substr(8, line.find("  #") - 8), {}});
    } else if (block == "-" && afterSh && examples.size() > fromHelp && line != "...") {
      examples.back().shown.push_back(line);
    }
  }
  ASSERT_GE(examples.size(), fromHelp + 6);
  std::size_t run = 0, compared = 0;
  for (const auto& [command, shown] : examples) {
    std::vector<std::string> args;
    std::istringstream words(command.substr(0, command.find(" >")));
    for (std::string word; words >> word;) {
      // As the shell reads a word in single quotes.
      if (word.size() >= 2 && word.front() == '\'' && word.back() == '\'') {
        word = word.substr(1, word.size() - 2);
      }
      // The example list from the standard input, the example workbooks from the source tree.
      if (word == "exemplos/aparelhos.csv") {
        word = "-";
      } else if (word.rfind("exemplos/", 0) == 0) {
        word = std::string(GERADOR_SOURCE_DIR) + "/" + word;
      }
      args.push_back(word);
    }
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
          return a == "--testar" || a == "--procurar" || a == "--onvif" || a == "--descobrir";
        }) != args.end()) {
      continue;
    }
    ++run;
    const bool csv = std::find(args.begin(), args.end(), "-") != args.end();
    const Outcome r = Rtspurl(args, csv ? std::string(kExampleCsv) : "", {{"SENHA", "s3nha"}});
    EXPECT_EQ(r.code, 0) << command << ": " << r.err;
    EXPECT_NE(r.out.find("rtsp://"), std::string::npos) << command;
    // What the README shows comes out, in that order.
    std::size_t at = 0;
    for (const std::string& line : shown) {
      at = r.out.find(line, at);
      EXPECT_NE(at, std::string::npos) << command << ": no \"" << line << "\" in\n" << r.out;
      if (at == std::string::npos) break;
    }
    compared += !shown.empty();
  }
  EXPECT_GE(run, 6u);
  EXPECT_GE(compared, 3u);
  // The README's examples name the same file, which is there.
  EXPECT_NE(kReadme.find("exemplos/aparelhos.csv"), std::string_view::npos);
  EXPECT_NE(kReadme.find("exemplos/aparelhos.xlsx"), std::string_view::npos);
}

TEST(RtspurlTest, BlankCsvLinesAreSkippedQuietly) {
  for (const char* eol : {"\n", "\r\n"}) {
    const std::string n = eol;
    const Outcome r =
        Rtspurl({"--csv", "-"}, "fabricante,ip" + n + n + "5,a" + n + n + n + "5,b" + n + n);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "rtsp://a:554/profile1\nrtsp://b:554/profile1\n");
  }
}

TEST(RtspurlTest, BatchStreamsGoodRowsAndReportsBadOnes) {
  const Outcome r = Rtspurl({"--csv", "-", "--usuario", "padrao", "--senha-env", "S"},
                            "Fabricante,ip,canal,stream\n"
                            "hikvision,10.0.0.1,1-2,\n"
                            "nenhum,10.0.0.2,1,\n"
                            "5,10.0.0.3,,ambos\n"
                            "1,10.0.0.4\n"
                            "1,10.0.0.5,x\"y,\n"
                            "\n"
                            "intelbras,10.0.0.6,3,secundario\n",
                            {{"S", "p"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out,
            "rtsp://padrao:p@10.0.0.1:554/h264/ch1/main/av_stream\n"
            "rtsp://padrao:p@10.0.0.1:554/h264/ch2/main/av_stream\n"
            "rtsp://10.0.0.3:554/profile1\n"
            "rtsp://10.0.0.3:554/profile2\n"
            "rtsp://padrao:p@10.0.0.6:554/cam/realmonitor?channel=3&subtype=1\n");
  EXPECT_NE(r.err.find("linha 3: fabricante desconhecido"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("linha 5: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("linha 6: aspas"), std::string::npos) << r.err;

  // Each kind of bad row alone skips that row, says why and ends with 1.
  const std::pair<std::string, std::string> lone[] = {
      {"5,a\"b", "rtspurl: linha 2: aspas no meio de um campo sem aspas; linha ignorada"},
      {"5,a,b", "rtspurl: linha 2: 3 campos, o cabeçalho tem 2; linha ignorada"},
      {"nenhum,a", "rtspurl: linha 2: fabricante desconhecido"},
      {"5,", "rtspurl: linha 2: falta o IP, e não há --ip para valer no lugar; linha ignorada"},
  };
  for (const auto& [row, err] : lone) {
    const Outcome r = Rtspurl({"--csv", "-"}, "fabricante,ip\n" + row + "\n5,ok\n");
    EXPECT_EQ(r.code, 1) << row;
    EXPECT_EQ(r.out, "rtsp://ok:554/profile1\n") << row;
    EXPECT_EQ(r.err.rfind(err, 0), 0u) << row << ": " << r.err;
  }

  // A channel list over the limit skips its row only, naming the limit and the line.
  const Outcome over =
      Rtspurl({"--csv", "-"}, "fabricante,ip,canal\n5,a,\"1-60000,1-60000\"\n5,b,1\n");
  EXPECT_EQ(over.code, 1);
  EXPECT_EQ(over.out, "rtsp://b:554/profile1\n");
  EXPECT_EQ(over.err.rfind("rtspurl: linha 2: lista de canais com mais de 100000 canais", 0), 0u)
      << over.err;
}

TEST(RtspurlTest, AFileGivesWhatTheSameRowsPipedInGive) {
  // A file's rows are read ahead of the addresses, a pipe's in turn: the same output, the same
  // messages in the same order, the same exit code. Enough rows and bytes for several hand-overs,
  // with every kind of message among them.
  std::string mixed = "fabricante,ip,canal,usuario,local\n";
  for (int i = 0; i < 9000; ++i) {
    const std::string n = std::to_string(i);
    const char* rows[] = {
        "2,10.0.0.", "nenhum,h", "1,h", "2, 10.0.1.", "2,10.0.2.",
    };
    mixed += rows[i % 5] + n;
    mixed += i % 13 == 0 ? ",16/jan" : i % 17 == 0 ? ",'1-3" : ",1";
    mixed += i % 19 == 0 ? ",u@x" : ",u";
    mixed += i % 23 == 0 ? ",\"sala\n" + n + "\"" : i % 29 == 0 ? ",\"a\"b" : ",sala " + n;
    mixed += i % 31 == 0 ? ",extra\n" : i % 37 == 0 ? "\n\n" : "\n";
  }
  std::string encodings = "fabricante,ip,senha\n";
  for (int i = 0; i < 3000; ++i) encodings += "1,h" + std::to_string(i) + ",s\xC3\xA9\n";
  encodings += "1,h,s\xE9nha\n1,h,\xC3\xA9\n";
  const std::string bigCell = "fabricante,ip,local\n5,a," + std::string(300000, 'x') + "\n5,b,y\n";
  std::string oldMac = mixed;  // every line ended by a CR alone
  std::replace(oldMac.begin(), oldMac.end(), '\n', '\r');
  const std::string inputs[] = {mixed, encodings, bigCell, "fabricante,ip\n", "fabricante,ip\n5,a",
                                oldMac};
  // The formats that write each record alone, and configs, whose records wait for the end (the
  // site sheet waits too, but says the minute it was made).
  const std::vector<std::vector<std::string>> formats = {{},
                                                         {"--formato", "json"},
                                                         {"--formato", "csv"},
                                                         {"--formato", "m3u"},
                                                         {"--formato", "go2rtc"},
                                                         {"--formato", "mediamtx"}};
  for (const std::string& input : inputs) {
    const ScratchFile file(input);
    for (const auto& format : formats) {
      std::vector<std::string> piped = {"--csv", "-", "--senha-env", "S"}, read = piped;
      read[1] = file.path();
      piped.insert(piped.end(), format.begin(), format.end());
      read.insert(read.end(), format.begin(), format.end());
      const Outcome fromPipe = Rtspurl(piped, input, {{"S", "p"}});
      const Outcome fromFile = Rtspurl(read, "", {{"S", "p"}});
      const std::string what = input.substr(0, 30) + " " + (format.empty() ? "" : format[1]);
      EXPECT_EQ(fromFile.code, fromPipe.code) << what;
      EXPECT_EQ(fromFile.out, fromPipe.out) << what;
      EXPECT_EQ(fromFile.err, fromPipe.err) << what;
    }
  }
}

TEST(RtspurlTest, AFailureWhileReadingComesAfterTheRowsBeforeIt) {
  // Memory runs out for a cell too big, read ahead or in turn: the rows before it give their
  // addresses, then the run ends with the reason.
  std::string csv = "fabricante,ip,local\n";
  for (int i = 0; i < 5000; ++i) csv += "5,10.0.0." + std::to_string(i % 250) + ",sala\n";
  csv += "5,a," + std::string(std::size_t{1} << 20, 'x') + "\n5,b,y\n";
  const ScratchFile file(csv);
  const auto run = [](std::vector<std::string> args, std::istream& in) {
    std::ostringstream out, err;
    out.str(std::string(std::size_t{1} << 18, ' '));  // room enough, made before memory runs out
    out.seekp(0);
    Environment env{in,
                    out,
                    err,
                    [](const std::string&) { return std::nullopt; },
                    [] { return std::optional<std::string>(); },
                    [] { return std::string(); },
                    false,
                    [] { return false; }};
    int code = 0;
    {
      const testing_support::FailAllocationsFrom failing(std::size_t{1} << 19);
      code = RunRtspurl(args, env);
    }
    std::string written = out.str();
    written.resize(static_cast<std::size_t>(out.tellp()));
    return Outcome{code, written, err.str()};
  };
  std::istringstream none, piped(csv);
  const Outcome fromFile = run({"--csv", file.path()}, none);
  const Outcome fromPipe = run({"--csv", "-"}, piped);
  EXPECT_EQ(fromFile.code, 3);
  EXPECT_EQ(fromFile.err, "rtspurl: erro: std::bad_alloc\n");
  EXPECT_EQ(std::count(fromFile.out.begin(), fromFile.out.end(), '\n'), 5000);
  EXPECT_EQ(fromFile.code, fromPipe.code);
  EXPECT_EQ(fromFile.out, fromPipe.out);
  EXPECT_EQ(fromFile.err, fromPipe.err);
}

// A workbook piped in is named as one given by name is.
TEST(RtspurlTest, AWorkbookPipedInIsNamedWithHowToSaveIt) {
  const Outcome r =
      Rtspurl({"--csv", "-"}, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\n", 11));
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "rtspurl: a entrada é uma planilha do Excel antigo (.xls), que não é lida: salve-a "
            "como .xlsx (Arquivo > Salvar como > Pasta de Trabalho do Excel) ou como CSV UTF-8");
  // The same kind of file holds an .xlsx encrypted with a password, as its stream
  // "EncryptedPackage".
  std::string encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  encrypted += std::string(600, '\0');
  for (const char c : std::string("EncryptedPackage")) encrypted += std::string{c, '\0'};
  const Outcome e = Rtspurl({"--csv", "-"}, encrypted);
  EXPECT_EQ(e.code, 2);
  EXPECT_EQ(e.err.substr(0, e.err.find('\n')),
            "rtspurl: a entrada é uma planilha protegida por senha: abra-a, salve uma cópia sem "
            "senha e dê essa cópia a --csv");
}

// What spreadsheets and hurried typing leave in a cell: each slip refuses its row (or, for a
// channel devices would read otherwise, is warned), naming the cell and what to write; the same
// on the command line, where a refusal is a usage error.
TEST(RtspurlTest, WhatASpreadsheetLeavesInACellIsNoAddress) {
  const struct {
    const char* ip;
    const char* port;
    const char* channel;
    const char* said;  // after "linha 2: ", before "; linha ignorada" when refused
    bool refused;
  } cases[] = {
      {"192.168.1.064", "554", "1",
       "o IP \"192.168.1.064\" tem número com zero à esquerda, que o sistema lê em octal "
       "(pediria a 192.168.1.52): use 192.168.1.64",
       true},
      {"192.168.1.64,", "554", "1", "o IP \"192.168.1.64,\" termina com ',': use 192.168.1.64",
       true},
      {"192.168.1.256", "554", "1",
       "o IP \"192.168.1.256\" não é um IPv4: são quatro números de 0 a 255 separados por ponto, "
       "como 192.168.1.64",
       true},
      {"192168100200", "554", "1",
       "o IP \"192168100200\" é um número, não um IP: a planilha tirou os pontos ao ler o IP "
       "como número; formate a coluna como texto e digite os IPs de novo",
       true},
      {"192.168.1.64\xC2\xA0", "554", "1",
       "o IP tem um caractere invisível (U+00A0, espaço sem quebra) que veio com uma cópia: "
       "apague a célula e digite o valor de novo",
       true},
      {"\xE2\x80\x8B"
       "192.168.1.64",
       "554", "1",
       "o IP tem um caractere invisível (U+200B, espaço de largura zero) que veio com uma cópia: "
       "apague a célula e digite o valor de novo",
       true},
      {"\xEF\xBC\x91\xEF\xBC\x99\xEF\xBC\x92.168.1.64", "554", "1",
       "o IP tem algarismos ou ponto de largura total (como os de um teclado japonês ou chinês): "
       "digite-os de novo com algarismos comuns",
       true},
      {"#N/A", "554", "1",
       "o IP \"#N/A\" é um erro da planilha, não um valor: corrija a fórmula da célula ou digite "
       "o valor",
       true},
      {"192.168.1.64", "#REF!", "1",
       "a porta \"#REF!\" é um erro da planilha, não um valor: corrija a fórmula da célula ou "
       "digite o valor",
       true},
      {"=\"\"192.168.1.\"\"&G2", "554", "1",
       "o IP é uma fórmula salva como texto: na planilha, copie a coluna e cole só os valores "
       "antes de salvar",
       true},
      {"192.168.1. 64", "554", "1", "o IP \"192.168.1. 64\" tem espaço no meio: use 192.168.1.64",
       true},
      {"cam..local", "554", "1",
       "o IP \"cam..local\" tem um ponto a mais (uma parte vazia entre pontos): não é um nome "
       "de host",
       true},
      {"-cam.local", "554", "1",
       "o IP \"-cam.local\" tem uma parte que começa ou acaba em '-': não é um nome de host", true},
      {"192.168.1.64", "8.554", "1",
       "a porta \"8.554\" tem separador de milhar: a planilha formatou a porta como número; use "
       "8554",
       true},
      {"192.168.1.64", "554,00", "1",
       "a porta \"554,00\" tem casas decimais: a planilha formatou a porta como número; use 554",
       true},
      {"192.168.1.64", "65536", "1", "a porta \"65536\" não é um número de 1 a 65535", true},
      {"192.168.1.64", "554", "1,00",
       "o canal \"1,00\" tem casas decimais: a planilha formatou o canal como número; use 1", true},
      {"192.168.1.64", "554", "1.0",
       "o canal \"1.0\" tem casas decimais: a planilha formatou o canal como número; use 1", true},
      {"192.168.1.64", "554", "0", "o canal 0: os aparelhos contam os canais a partir de 1", false},
      {"192.168.1.64", "554", "01", "o canal \"01\" tem zero à esquerda: os aparelhos esperam 1",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    const std::string quoted = std::string(c.ip).find_first_of(",\"") != std::string::npos
                                   ? "\"" + std::string(c.ip) + "\""
                                   : std::string(c.ip);
    const std::string portCell = std::string(c.port).find(',') != std::string::npos
                                     ? "\"" + std::string(c.port) + "\""
                                     : std::string(c.port);
    const std::string channelCell = std::string(c.channel).find(',') != std::string::npos
                                        ? "\"" + std::string(c.channel) + "\""
                                        : std::string(c.channel);
    const std::string list = "fabricante,ip,porta,usuario,canal\nhikvision," + quoted + "," +
                             portCell + ",admin," + channelCell +
                             "\nhikvision,192.168.1.65,554,admin,1\n";
    const Outcome row = Rtspurl({"--csv", "-", "--senha-env", "X"}, list, {{"X", "x"}});
    const std::string good = "rtsp://admin:x@192.168.1.65:554/h264/ch1/main/av_stream\n";
    if (c.refused) {
      EXPECT_EQ(row.code, 1);
      EXPECT_EQ(row.out, good);
      EXPECT_EQ(row.err, "rtspurl: linha 2: " + std::string(c.said) + "; linha ignorada\n");
    } else {
      EXPECT_EQ(row.code, 0);
      EXPECT_EQ(row.out, "rtsp://admin:x@192.168.1.64:554/h264/ch" + std::string(c.channel) +
                             "/main/av_stream\n" + good);
      EXPECT_EQ(row.err, "rtspurl: aviso: linha 2: " + std::string(c.said) + "\n");
    }
    // The same typed as options.
    const Outcome typed = Rtspurl({"--fabricante", "hikvision", "--ip", c.ip, "--porta", c.port,
                                   "--canal", c.channel, "--usuario", "admin", "--senha-env", "X"},
                                  "", {{"X", "x"}});
    EXPECT_EQ(typed.code, c.refused ? 2 : 0) << typed.err;
    EXPECT_EQ(typed.out.empty(), c.refused) << typed.out;
  }
  // A name's part of 63 letters is one, of 64 none; 253 in all, and not one more.
  const auto named = [](const std::string& host) {
    return Rtspurl({"--fabricante", "hikvision", "--ip", host, "--canal", "1", "--usuario", "a",
                    "--senha-env", "X"},
                   "", {{"X", "x"}});
  };
  std::string longest;
  while (longest.size() + 4 <= 253) longest += "abc.";
  longest += std::string(253 - longest.size(), 'd');
  for (const auto& [host, code] :
       std::vector<std::pair<std::string, int>>{{std::string(63, 'a') + ".local", 0},
                                                {std::string(64, 'a') + ".local", 2},
                                                {longest, 0},
                                                {longest + "d", 2}}) {
    const Outcome r = named(host);
    EXPECT_EQ(r.code, code) << host.size() << ": " << r.err;
    EXPECT_EQ(r.err.find("longo demais para um nome de host") != std::string::npos, code == 2)
        << r.err;
  }
}

TEST(RtspurlTest, BatchHeaderMustNameKnownColumns) {
  EXPECT_EQ(Rtspurl({"--csv", "-"}, "host,local\n1,h\n").code, 2);
  EXPECT_EQ(Rtspurl({"--csv", "-"}, "ip,ip\n1,h\n").code, 2);
  EXPECT_EQ(Rtspurl({"--csv", "-"}, "ip,local,local\n1,h,i\n").code, 2);
  EXPECT_EQ(Rtspurl({"--csv", "-"}, "").code, 2);
  // A missing fabricante column takes the option; no option and no column: every row is bad.
  EXPECT_EQ(Rtspurl({"--csv", "-", "--fabricante", "5"}, "ip\nh\n").out, "rtsp://h:554/profile1\n");
  EXPECT_EQ(Rtspurl({"--csv", "-"}, "ip\nh\n").code, 1);
}

// --- The system's texts
// ------------------------------------------------------------------------------

#ifndef _WIN32
// taskset, or a container's CPU set, leaves a process fewer processors than the machine has: a
// batch on one reads its rows in turn, as two threads there would only take turns.
TEST(SystemTest, TheProcessorsCountedAreThoseTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned pinned = UsableProcessors();
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(CPU_COUNT(&all)));
}
#else
// The same, with the process's affinity as Windows sets it (start /affinity).
TEST(SystemTest, TheProcessorsCountedAreThoseTheProcessMayRunOn) {
  DWORD_PTR all = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &all, &system));
  const DWORD_PTR one = all & (~all + 1);  // the lowest it may run on
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), one));
  const unsigned pinned = UsableProcessors();
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), all));
  EXPECT_EQ(pinned, 1u);
  EXPECT_EQ(UsableProcessors(), static_cast<unsigned>(std::popcount(std::uint64_t{all})));
}
#endif

#ifdef _WIN32
TEST(SystemTextTest, AnEnvironmentVariableIsReadAsUtf16AndNeverGuessed) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"GERADOR_TESTE", L"s\u00e9-\u00e7\u00e3o \U0001F600"));
  EXPECT_EQ(EnvironmentVariable("GERADOR_TESTE"), "sé-ção 😀");
  ASSERT_TRUE(SetEnvironmentVariableW(L"GERADOR_TESTE", L""));
  EXPECT_EQ(EnvironmentVariable("GERADOR_TESTE"), "");
  ASSERT_TRUE(SetEnvironmentVariableW(L"GERADOR_TESTE", std::wstring(300, L'x').c_str()));
  EXPECT_EQ(EnvironmentVariable("GERADOR_TESTE"), std::string(300, 'x'));
  const wchar_t unpaired[] = {L'a', 0xD800, L'b', 0};
  ASSERT_TRUE(SetEnvironmentVariableW(L"GERADOR_TESTE", unpaired));
  try {
    EnvironmentVariable("GERADOR_TESTE");
    ADD_FAILURE() << "an unpaired surrogate was converted";
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("a variável de ambiente GERADOR_TESTE não é texto", 0),
              0u);
  }
  ASSERT_TRUE(SetEnvironmentVariableW(L"GERADOR_TESTE", nullptr));
  EXPECT_EQ(EnvironmentVariable("GERADOR_TESTE"), std::nullopt);
}
#endif

}  // namespace
}  // namespace gerador::cli

namespace gerador::cli {
namespace {

// Title rows above a list's header (a sheet saved whole): the header is the first row below that
// names the maker or the address, read with the separator its own line uses, within a bound; a
// first row naming any column is the header itself.
TEST(RtspurlTest, AHeaderBelowTitleRowsIsFoundWithinItsBound) {
  const std::string rows = "fabricante;ip;usuario;canal\r\nhikvision;10.0.0.1;admin;1\r\n";
  const std::map<std::string, std::string> password{{"SENHA", "s"}};
  const std::vector<std::string> args = {"--csv", "-", "--senha-env", "SENHA"};
  const std::string url = "rtsp://admin:s@10.0.0.1:554/h264/ch1/main/av_stream\n";

  Outcome r = Rtspurl(args, "Inventário da obra\r\n\r\nData: 03/01,2027\r\n" + rows, password);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, url);
  EXPECT_EQ(r.err,
            "rtspurl: nota: o cabeçalho é a linha 4; as linhas acima dele ficaram de fora\n");

  std::string titles;
  for (long i = 1; i < kMostRowsAboveHeader; ++i) titles += "título " + std::to_string(i) + "\n";
  r = Rtspurl(args, titles + rows, password);
  EXPECT_EQ(r.out, url) << r.err;
  r = Rtspurl(args, "um título a mais\n" + titles + rows, password);
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
            "rtspurl: o cabeçalho não tem nenhuma das colunas fabricante, ip, porta, usuario, "
            "senha, canal, stream: \"um título a mais\"");
  // Title rows that break the format count towards the bound as well: a file of them all is
  // looked through no further.
  std::string broken = "Inventário\n";
  for (long i = 2; i < kMostRowsAboveHeader; ++i) broken += "a\"b\n";
  r = Rtspurl(args, broken + rows, password);
  EXPECT_EQ(r.out, url) << r.err;
  r = Rtspurl(args, broken + "a\"b\n" + rows, password);
  EXPECT_EQ(r.code, 2) << r.err;

  // The header's own notes name its line.
  r = Rtspurl(args, "Obra\nFabricante;ip;usuario;canal\nhikvision;10.0.0.1;admin;1\n", password);
  EXPECT_NE(r.err.find("rtspurl: aviso: linha 2: coluna \"Fabricante\" lida como fabricante"),
            std::string::npos)
      << r.err;

  // A header of other columns is the header: the options give the maker and the address.
  r = Rtspurl(
      {"--csv", "-", "--fabricante", "hikvision", "--ip", "10.0.0.1", "--senha-env", "SENHA"},
      "usuario,canal\nadmin,1\nip,2\n", password);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), url) << r.err;
  EXPECT_EQ(r.err.find("nota"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gerador::cli

namespace gerador::cli {
namespace {

// A refused row's reason is said with its row the first time of its kind; at the end, each kind
// more than one row had, with their rows: up to ten named, then how many more.
TEST(RtspurlTest, ARefusedRowsReasonIsSaidOncePerKindWithItsRowsAtTheEnd) {
  struct Case {
    const char* name;
    std::string csv;
    std::string out, err;
  };
  const std::string hik = "rtsp://u:p@h:554/h264/ch1/main/av_stream\n";
  const auto number = [](const std::string& line, const std::string& ip) {
    return "rtspurl: linha " + line + ": o IP \"" + ip +
           "\" é um número, não um IP: a planilha tirou os pontos ao ler o IP como número; "
           "formate a coluna como texto e digite os IPs de novo; linha ignorada\n";
  };
  const Case cases[] = {
      {"Kinds whose words name the value, and one row of a kind",
       "fabricante,ip\nacme,h\nhikvision,\nacmi,h\nhikvision,h\nhikvision,192168\n"
       "hikvision,3232\n",
       hik,
       "rtspurl: linha 2: fabricante desconhecido: \"acme\"; os válidos são: " +
           ManufacturerNames() +
           "; linha ignorada\n"
           "rtspurl: linha 3: falta o IP, e não há --ip para valer no lugar; linha ignorada\n" +
           number("6", "192168") +
           "rtspurl: fabricante desconhecido: 2 linhas ignoradas (2 e 4)\n"
           "rtspurl: o IP é um número, não um IP: 2 linhas ignoradas (6 e 7)\n"},
      {"Ten rows, all named",
       "fabricante,ip\nhikvision,1\nhikvision,2\nhikvision,3\nhikvision,4\nhikvision,5\nhikvision,"
       "6\nhikvision,7\nhikvision,8\nhikvision,9\nhikvision,10\n",
       "",
       number("2", "1") +
           "rtspurl: o IP é um número, não um IP: 10 linhas ignoradas (2, 3, 4, 5, 6, 7, 8, 9, 10 "
           "e 11)\n"},
      {"Eleven rows, one past the names",
       "fabricante,ip\nhikvision,1\nhikvision,2\nhikvision,3\nhikvision,4\nhikvision,5\nhikvision,"
       "6\nhikvision,7\nhikvision,8\nhikvision,9\nhikvision,10\nhikvision,11\n",
       "",
       number("2", "1") +
           "rtspurl: o IP é um número, não um IP: 11 linhas ignoradas (2, 3, 4, 5, 6, 7, 8, 9, 10, "
           "11 e mais 1)\n"},
  };
  for (const Case& c : cases) {
    const Outcome r = Rtspurl({"--csv", "-", "--usuario", "u", "--canal", "1", "--senha-env", "S"},
                              c.csv, {{"S", "p"}});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

// Lines ended by a CR alone, as old Macs save a CSV: each is a row, numbered as such, a quoted
// cell's CR a line break of its own; a file whose first line ends in CR LF keeps a lone CR as
// the cell's.
TEST(RtspurlTest, LinesEndedByACrAloneAreRows) {
  const std::map<std::string, std::string> password{{"SENHA", "s"}};
  const std::vector<std::string> args = {"--csv",       "-",     "--usuario", "a",
                                         "--senha-env", "SENHA", "--formato", "csv"};
  Outcome r = Rtspurl(args,
                      "fabricante,ip,canal,nome\rhikvision,10.0.0.1,1,\"Portão\rFrente\"\r"
                      "hikvision,10.0.0.02,1,\rintelbras,10.0.0.3,2,\r",
                      password);
  EXPECT_EQ(r.code, 1) << r.err;
  // A header, two rows, and the line break inside the quoted cell; the row after that cell is
  // the sheet's third.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
  EXPECT_NE(r.out.find("\"Portão\nFrente\""), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("rtspurl: linha 3: "), std::string::npos) << r.err;
  // Past the reader's first buffer: every read after it is read the same way.
  std::string many = "fabricante,ip,canal\r";
  for (int i = 0; i < 5000; ++i)
    many += "hikvision,10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + ",1\r";
  r = Rtspurl({"--csv", "-", "--usuario", "a", "--senha-env", "SENHA"}, many, password);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5000);
  r = Rtspurl(args, "fabricante,ip,canal,nome\r\nhikvision,10.0.0.1,1,a\rb\r\n", password);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("a\rb"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace gerador::cli

namespace gerador::cli {
namespace {

// What a workbook names (its sheets, its cells' errors) reaches the terminal without a control
// character: XML lets a line break and the C1 controls (U+0085, U+009B, a terminal's CSI) in.
TEST(RtspurlTest, AWorkbooksOwnNamesReachNoTerminalAsControls) {
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const std::string sheet =
      "<worksheet><sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>ip</t></is></c></row>"
      "<row r=\"2\"><c t=\"e\"><v>#N/A\xC2\x9B"
      "31m</v></c></row></sheetData></worksheet>";
  const std::string book = testing::BuildZip({
      {.name = "[Content_Types].xml", .data = "<Types/>"},
      {.name = "_rels/.rels",
       .data = "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {.name = "xl/workbook.xml",
       .data = "<workbook xmlns:r=\"" + rel +
               "\"><sheets><sheet name=\"A&#10;rtspurl: falso\xC2\x9B\" r:id=\"a\"/>"
               "<sheet name=\"B&#13;\" r:id=\"a\"/></sheets></workbook>"},
      {.name = "xl/_rels/workbook.xml.rels",
       .data = "<Relationships><Relationship Id=\"a\" Type=\"" + rel +
               "/worksheet\" Target=\"s.xml\"/></Relationships>"},
      {.name = "xl/s.xml", .data = sheet},
  });
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--csv", "-", "--fabricante", "hikvision"},
        std::vector<std::string>{"--csv", "-", "--planilha", "C"}}) {
    const Outcome r = Rtspurl(args, book);
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("rtspurl: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\xC2\x9B"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\nrtspurl: falso"), std::string::npos) << r.err;
  }
  // A header's, read from a CSV or a sheet alike.
  const Outcome header = Rtspurl({"--csv", "-"},
                                 "fabricante,ip,x\xC2\x9B"
                                 "31m,x\xC2\x9B"
                                 "31m\nhikvision,h,1,2\n");
  EXPECT_EQ(header.code, 2);
  EXPECT_NE(header.err.find("coluna repetida no cabeçalho: \"x 31m\""), std::string::npos)
      << header.err;
  // A member's name in the archive's own refusal.
  const Outcome r =
      Rtspurl({"--csv", "-"}, testing::BuildZip({{.name = "x\x1b]0;t\x07", .method = 12}}));
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("pelo método 12"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace gerador::cli

namespace gerador::cli {
namespace {

// The other files a spreadsheet saves are no list: each is named, with how to save the list.
TEST(RtspurlTest, WhatASpreadsheetSavesThatIsNoListIsNamed) {
  const struct {
    const char* start;
    const char* kind;
  } cases[] = {
      {"<!DOCTYPE html><html>", "uma página HTML"},
      {"\xEF\xBB\xBF  <HTML><body>", "uma página HTML"},
      {"<table><tr><td>ip", "uma tabela HTML (como o Excel salva \"Página da Web\")"},
      {"ID;PWXL;N;E\r\n", "uma planilha SYLK (.slk)"},
      {"TABLE\r\n0,1\r\n\"EXCEL\"\r\n", "uma planilha DIF (.dif)"},
      {"<?xml version=\"1.0\"?><office:document",
       "um arquivo XML (uma planilha .fods ou "
       "\"Planilha XML 2003\" do Excel)"},
  };
  for (const auto& c : cases) {
    const Outcome r = Rtspurl({"--csv", "-"}, c.start);
    EXPECT_EQ(r.code, 2) << c.start;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "rtspurl: a entrada é " + std::string(c.kind) +
                  ", não uma lista: abra-o na planilha e salve como .xlsx, .ods ou CSV UTF-8")
        << c.start;
  }
  // A list that only begins like one of them is read as a list.
  const Outcome list = Rtspurl({"--csv", "-"}, "ID;fabricante;ip\n1;motorola-cam-ip;h\n");
  EXPECT_EQ(list.code, 0) << list.err;
  // A sheet is a workbook's: asked of a CSV, or with no list at all, it is a usage error.
  const Outcome sheetOfCsv = Rtspurl({"--csv", "-", "--planilha", "A"}, "ip\nh\n");
  EXPECT_EQ(sheetOfCsv.code, 2);
  EXPECT_EQ(sheetOfCsv.err.substr(0, sheetOfCsv.err.find('\n')),
            "rtspurl: --planilha é a aba de uma planilha .xlsx ou .ods, e a entrada é um CSV");
  const Outcome sheetAlone = Rtspurl({"--fabricante", "hikvision", "--ip", "h", "--planilha", "A"});
  EXPECT_EQ(sheetAlone.code, 2);
  EXPECT_EQ(sheetAlone.err.substr(0, sheetAlone.err.find('\n')),
            "rtspurl: --planilha só vale com --csv");
}

}  // namespace
}  // namespace gerador::cli
