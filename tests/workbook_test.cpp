// Workbooks read as the sheet shows them, and hostile archives refused before a byte is inflated
// past a bound.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/batch/workbook_rows.h"
#include "cli/sheets/cell_formats.h"
#include "cli/sheets/inflate_ahead.h"
#include "cli/sheets/sheet_rows.h"
#include "cli/sheets/workbook.h"
#include "cli/sheets/workbook_parts.h"
#include "cli/sheets/zip_archive.h"
#include "cli/system/usage_error.h"
#include "zip_builder.h"

namespace gerador::cli {
namespace {

using testing::BuildZip;
using testing::ZipEntry;
using testing::ZipLayout;

// A member's bytes, inflated in turn or, `ahead`, on a thread of their own.
std::string ReadMember(ZipArchive& zip, std::string_view name, bool ahead = false) {
  const ZipMember* member = zip.Find(name);
  if (member == nullptr) throw std::logic_error("no member " + std::string(name));
  std::string all;
  if (ahead) {
    InflateAhead reader(zip, *member);
    for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) {
      all += piece;
    }
    return all;
  }
  ZipArchive::Reader reader(zip, *member);
  for (std::string_view piece = reader.Next(); !piece.empty(); piece = reader.Next()) all += piece;
  return all;
}

// What() of what `f` throws as ZipError, or "" when it throws nothing.
template <typename F>
std::string ZipRefusal(F&& f) {
  try {
    f();
  } catch (const ZipError& e) {
    return e.what();
  }
  return "";
}

TEST(ZipArchiveTest, ReadsStoredDeflatedAndDescribedLaterMembers) {
  const std::string big(200000, 'x');  // more than one piece
  ZipArchive zip(BuildZip({{.name = "a.xml", .data = "<a/>", .deflate = false},
                           {.name = "b/big.xml", .data = big},
                           {.name = "c.xml", .data = "como o LibreOffice", .descriptor = true}},
                          {.comment = "comentário"}));
  ASSERT_EQ(zip.members().size(), 3u);
  for (const bool ahead : {false, true}) {
    EXPECT_EQ(ReadMember(zip, "a.xml", ahead), "<a/>");
    EXPECT_EQ(ReadMember(zip, "b/big.xml", ahead), big);
    EXPECT_EQ(ReadMember(zip, "c.xml", ahead), "como o LibreOffice");
  }
  EXPECT_EQ(zip.Find("d.xml"), nullptr);
}

// Inflated ahead, a member of many pieces comes whole and in order; a reading that gives up
// before the end stops the inflating, however much of it waits.
TEST(ZipArchiveTest, InflatedAheadAMemberComesWholeAndAReadingMayStopEarly) {
  std::string big;
  for (int i = 0; big.size() < 8 * kInflateAheadBytes; ++i) big += std::to_string(i) + ",";
  ZipArchive zip(BuildZip({{.name = "big", .data = big}}));
  EXPECT_EQ(ReadMember(zip, "big", true), big);
  for (int pieces : {0, 1, 2}) {
    InflateAhead reader(zip, *zip.Find("big"));
    for (int i = 0; i < pieces; ++i) EXPECT_FALSE(reader.Next().empty());
  }
}

TEST(ZipArchiveTest, RefusesWhatIsNoWorkbookArchive) {
  const std::string ok = BuildZip({{.name = "a", .data = "abc"}});
  const struct {
    const char* what;
    std::string bytes;
    const char* said;
  } cases[] = {
      {"encrypted", BuildZip({{.name = "a", .data = "abc", .flags = 1}}), "protegida por senha"},
      {"strongly encrypted", BuildZip({{.name = "a", .data = "abc", .flags = 0x40}}),
       "protegida por senha"},
      {"AES", BuildZip({{.name = "a", .data = "abc", .method = 99}}), "protegida por senha"},
      {"bzip2", BuildZip({{.name = "a", .data = "abc", .method = 12}}), "pelo método 12"},
      {"ZIP64", BuildZip({{.name = "a", .data = "abc"}}, {.zip64Locator = true}), "ZIP64"},
      {"ZIP64 sizes", BuildZip({{.name = "a", .data = "", .sizeError = 0xFFFFFFFF}}), "ZIP64"},
      {"spanned", BuildZip({{.name = "a", .data = "abc"}}, {.disk = 1}), "dividido em partes"},
      {"member on disk 2", BuildZip({{.name = "a", .data = "abc", .startDisk = 1}}),
       "dividido em partes"},
      {"cut short", ok.substr(0, ok.size() - 5), "cortado?"},
      {"not a ZIP", "PK\x03\x04 e mais nada", "danificado"},
      {"directory past its end",
       BuildZip({{.name = "a", .data = "abc"}}, {.directoryOffsetError = 7}), "danificado"},
      {"a name twice", BuildZip({{.name = "a", .data = "1"}, {.name = "a", .data = "2"}}),
       "\"a\" duas vezes"},
      {"local name not the directory's", BuildZip({{.name = "a", .data = "1", .localName = "b"}}),
       "dados de \"a\""},
      {"stored with two sizes",
       BuildZip({{.name = "a", .data = "abc", .deflate = false, .sizeError = 1}}),
       "tamanhos de \"a\""},
  };
  for (const auto& c : cases) {
    EXPECT_NE(ZipRefusal([&] { ZipArchive zip(c.bytes); }).find(c.said), std::string::npos)
        << c.what << ": " << ZipRefusal([&] { ZipArchive zip(c.bytes); });
  }
}

TEST(ZipArchiveTest, MembersThatShareBytesAreRefused) {
  // A member whose header lies inside another's data: one set of bytes, read as two files (how a
  // ZIP bomb multiplies its output).
  std::string inner;
  testing::Put32(inner, 0x04034b50);
  inner += std::string(22, '\0');  // stored, CRC and sizes of nothing
  testing::Put16(inner, 1);
  testing::Put16(inner, 0);
  inner += "b";
  const std::int64_t innerAt = 30 + 1;  // after the first member's header and name
  const std::string bytes =
      BuildZip({{.name = "a", .data = inner, .deflate = false},
                {.name = "b", .data = "", .deflate = false, .directoryOffset = innerAt}});
  const std::string said = ZipRefusal([&] { ZipArchive zip(bytes); });
  EXPECT_NE(said.find("sobrepostos"), std::string::npos) << said;
}

TEST(ZipArchiveTest, DataThatIsNotWhatTheDirectorySaysIsRefusedAsItIsRead) {
  const std::string data(5000, 'y');
  const struct {
    const char* what;
    ZipEntry entry;
    const char* said;
  } cases[] = {
      {"longer than declared",
       {.name = "a", .data = data, .sizeError = -1},
       "maior que o declarado"},
      {"shorter than declared",
       {.name = "a", .data = data, .sizeError = 1},
       "menor que o declarado"},
      {"another CRC", {.name = "a", .data = data, .crcError = 1}, "CRC de \"a\""},
      {"stored, another CRC", {.name = "a", .data = data, .deflate = false, .crcError = 4}, "CRC"},
      {"deflate cut short", {.name = "a", .data = data, .compressedCut = 3}, "\"a\""},
  };
  for (const auto& c : cases) {
    for (const bool ahead : {false, true}) {
      ZipArchive zip(BuildZip({c.entry}));
      const std::string said = ZipRefusal([&] { ReadMember(zip, "a", ahead); });
      EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    }
  }
  // Bytes that are no deflate stream at all.
  ZipArchive zip(
      BuildZip({{.name = "a", .data = "\xFF\xFF\xFF\xFF", .deflate = false, .method = 8}}));
  EXPECT_NE(ZipRefusal([&] { ReadMember(zip, "a"); }).find("corrompido"), std::string::npos);
}

TEST(ZipArchiveTest, EachBoundHoldsAtItsLimitAndRefusesOnePast) {
  const std::string kib(1024, 'z');
  // A member's size, as declared.
  const ZipBounds member{.member = 1024};
  EXPECT_EQ(ZipRefusal([&] { ZipArchive(BuildZip({{.name = "a", .data = kib}}), member); }), "");
  EXPECT_NE(ZipRefusal([&] {
              ZipArchive(BuildZip({{.name = "a", .data = kib + "z"}}), member);
            }).find("tem mais de 1024 bytes"),
            std::string::npos);
  // The members' count.
  std::vector<ZipEntry> three;
  for (const char* name : {"a", "b", "c"}) three.push_back({.name = name, .data = "1"});
  EXPECT_EQ(ZipRefusal([&] { ZipArchive(BuildZip(three), {.members = 3}); }), "");
  EXPECT_NE(ZipRefusal([&] { ZipArchive(BuildZip(three), {.members = 2}); }).find("mais de 2"),
            std::string::npos);
  // The archive's size.
  const std::string archive = BuildZip(three);
  EXPECT_EQ(ZipRefusal([&] { ZipArchive(archive, {.archive = archive.size()}); }), "");
  EXPECT_NE(ZipRefusal([&] { ZipArchive(archive, {.archive = archive.size() - 1}); }), "");
  // All that is inflated, member after member: a bomb of small members stops at the bound.
  ZipArchive atLimit(BuildZip({{.name = "a", .data = kib}, {.name = "b", .data = kib}}),
                     {.inflated = 2048});
  EXPECT_EQ(ZipRefusal([&] { ReadMember(atLimit, "a"), ReadMember(atLimit, "b"); }), "");
  ZipArchive past(BuildZip({{.name = "a", .data = kib}, {.name = "b", .data = kib + "z"}}),
                  {.inflated = 2048});
  ReadMember(past, "a");
  const std::string pastInflated = ZipRefusal([&] { ReadMember(past, "b"); });
  EXPECT_NE(pastInflated.find("passa de 2048 bytes"), std::string::npos) << pastInflated;
}

TEST(CellFormatsTest, NumberFormatsAreDatesTimesOrNumbersByWhatTheyShow) {
  const struct {
    int id;
    const char* code;
    CellKind kind;
  } cases[] = {
      {0, "", CellKind::kNumber},
      {1, "", CellKind::kNumber},
      {14, "", CellKind::kDate},
      {17, "", CellKind::kDate},
      {18, "", CellKind::kTime},
      {21, "", CellKind::kTime},
      {22, "", CellKind::kDateTime},
      {45, "", CellKind::kTime},
      {47, "", CellKind::kTime},
      {48, "", CellKind::kNumber},
      {164, "dd/mm/yyyy", CellKind::kDate},
      {164, "[$-416]d\\-mmm;@", CellKind::kDate},
      {165, "hh:mm", CellKind::kTime},
      {165, "mm:ss", CellKind::kTime},
      {165, "[h]:mm", CellKind::kTime},
      {166, "dd/mm/yyyy hh:mm", CellKind::kDateTime},
      {167, "h:mm AM/PM", CellKind::kTime},
      {168, "General", CellKind::kNumber},
      {168, "0.00E+00", CellKind::kNumber},
      {169, "\"dia\" 0", CellKind::kNumber},
      {170, "[Red]0.00", CellKind::kNumber},
      {171, "0_);[Red](0)", CellKind::kNumber},
      {172, "#,##0 \"mês\"", CellKind::kNumber},
      {173, "mmm/yy", CellKind::kDate},
      {174, "0;\"d\"", CellKind::kNumber},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatKind(c.id, c.code), c.kind) << c.id << " " << c.code;
  }
}

TEST(CellFormatsTest, SerialNumbersAreTheDaysTheSheetShows) {
  const struct {
    double serial;
    CellKind kind;
    bool date1904;
    const char* text;
  } cases[] = {
      {1, CellKind::kDate, false, "1900-01-01"},
      {59, CellKind::kDate, false, "1900-02-28"},
      {60, CellKind::kDate, false, "1900-02-29"},  // Excel's day that never was
      {61, CellKind::kDate, false, "1900-03-01"},
      {45307, CellKind::kDate, false, "2024-01-16"},
      {0, CellKind::kDate, true, "1904-01-01"},
      {43845, CellKind::kDate, true, "2024-01-16"},
      {0.5, CellKind::kTime, false, "12:00:00"},
      {45307.75, CellKind::kDateTime, false, "2024-01-16 18:00:00"},
      {45307.9999999, CellKind::kDateTime, false, "2024-01-17 00:00:00"},
      {2958465, CellKind::kDate, false, "9999-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SerialText(c.serial, c.kind, c.date1904).value_or("none"), c.text) << c.serial;
  }
  EXPECT_FALSE(SerialText(-1, CellKind::kDate, false));
  EXPECT_FALSE(SerialText(2958466, CellKind::kDate, false));
  for (const auto& [stored, shown] :
       std::vector<std::pair<std::string, std::string>>{{"554", "554"},
                                                        {"554.0", "554"},
                                                        {"1.5", "1.5"},
                                                        {"1E3", "1000"},
                                                        {"-0", "0"},
                                                        {"1e300", "1e300"},
                                                        {"x", "x"},
                                                        {"", ""}}) {
    EXPECT_EQ(NumberText(stored), shown) << stored;
  }
}

TEST(WorkbookPartsTest, CellNamesPathsAndCounts) {
  long row = 0;
  EXPECT_EQ(ColumnOfRef("A1", row), 0u);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(ColumnOfRef("XFD1048576", row), 16383u);
  EXPECT_EQ(row, 1048576);
  for (const char* bad : {"XFE1", "AAAA1", "1", "", "A1x"}) {
    EXPECT_EQ(ColumnOfRef(bad, row), std::string_view::npos) << bad;
  }
  for (const auto& [column, row, name] : std::vector<std::tuple<std::size_t, long, std::string>>{
           {0, 1, "A1"}, {25, 3, "Z3"}, {26, 3, "AA3"}, {16383, 9, "XFD9"}}) {
    EXPECT_EQ(CellName(column, row), name);
  }
  EXPECT_EQ(ResolvePart("xl/workbook.xml", "worksheets/sheet1.xml"), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(ResolvePart("xl/workbook.xml", "/xl/sharedStrings.xml"), "xl/sharedStrings.xml");
  EXPECT_EQ(ResolvePart("xl/worksheets/sheet1.xml", "../styles.xml"), "xl/styles.xml");
  EXPECT_EQ(ResolvePart("", "xl/workbook.xml"), "xl/workbook.xml");
  EXPECT_EQ(ResolvePart("xl/workbook.xml", "../../x"), "");
  EXPECT_EQ(Count("16384", 16384), 16384u);
  EXPECT_EQ(Count("16385", 16384), 16385u);
  EXPECT_EQ(Count("-1", 10), 11u);
}

// A workbook's package, part by part.
std::string Xlsx(const std::string& sheet, const std::string& workbookPr = "",
                 const std::string& strings = "") {
  const std::string ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return BuildZip({
      {.name = "[Content_Types].xml", .data = "<Types/>"},
      {.name = "_rels/.rels",
       .data = "<Relationships><Relationship Id=\"r1\" Type=\"" + rel +
               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {.name = "xl/workbook.xml",
       .data = "<workbook " + ns + " xmlns:r=\"" + rel + "\">" + workbookPr +
               "<sheets><sheet name=\"Aparelhos\" sheetId=\"2\" r:id=\"rB\"/>"
               "<sheet name=\"Gráfico\" sheetId=\"3\" r:id=\"rC\"/>"
               "<sheet name=\"Notas\" sheetId=\"1\" r:id=\"rA\"/></sheets></workbook>"},
      {.name = "xl/_rels/workbook.xml.rels",
       .data =
           "<Relationships><Relationship Id=\"rA\" Type=\"" + rel +
           "/worksheet\" Target=\"worksheets/notes.xml\"/><Relationship Id=\"rB\" Type=\"" + rel +
           "/worksheet\" Target=\"/xl/worksheets/list.xml\"/><Relationship Id=\"rC\" Type=\"" +
           rel + "/chartsheet\" Target=\"chartsheets/c.xml\"/><Relationship Id=\"rS\" Type=\"" +
           rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rT\" Type=\"" +
           rel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {.name = "xl/sharedStrings.xml",
       .data = "<sst " + ns + ">" +
               (strings.empty()
                    ? "<si><t>fabricante</t></si><si><t>ip</t></si>"
                      "<si><r><t>Port</t></r><r><rPr/><t>ão</t></r><rPh><t>ポ</t></rPh></si>"
                      "<si><t xml:space=\"preserve\"> hikvision </t></si>"
                    : strings) +
               "</sst>"},
      {.name = "xl/styles.xml",
       .data = "<styleSheet " + ns +
               "><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
               "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs><xf numFmtId=\"0\"/>"
               "<xf numFmtId=\"164\"/><xf numFmtId=\"14\"/><xf numFmtId=\"20\"/></cellXfs>"
               "</styleSheet>"},
      {.name = "xl/worksheets/list.xml",
       .data = "<worksheet " + ns + "><sheetData>" + sheet + "</sheetData></worksheet>"},
      {.name = "xl/worksheets/notes.xml",
       .data = "<worksheet " + ns +
               "><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is>"
               "<t>nota</t></is></c></row></sheetData></worksheet>"},
  });
}

std::vector<SheetRow> Rows(Workbook& book, std::size_t sheet = 0) {
  std::vector<SheetRow> rows;
  book.ReadSheet(sheet, [&rows](const SheetRow& row) { rows.push_back(row); });
  return rows;
}

// "text/kind" for each cell, "" for an empty one.
std::vector<std::string> Shown(const SheetRow& row) {
  std::vector<std::string> shown;
  for (const SheetCell& cell : row.cells) {
    shown.push_back(cell.kind == CellKind::kEmpty
                        ? ""
                        : cell.text + "/" + std::to_string(static_cast<int>(cell.kind)));
  }
  return shown;
}

std::string K(CellKind kind) {
  return "/" + std::to_string(static_cast<int>(kind));
}

TEST(XlsxTest, CellsAreWhatTheSheetShows) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(
      Xlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>1</v></c></row>"
           "<row r=\"3\" hidden=\"1\"><c r=\"A3\" t=\"s\"><v>3</v></c><c r=\"B3\"><v>554.0</v></c>"
           "<c r=\"C3\" s=\"1\"><v>45307</v></c><c r=\"D3\" s=\"2\"><v>45307</v></c>"
           "<c r=\"E3\" s=\"3\"><v>0.5</v></c><c r=\"F3\" t=\"str\"><f>A1</f><v>x</v></c></row>"
           "<row r=\"4\"><c t=\"b\"><v>1</v></c><c t=\"e\"><v>#N/A</v></c><c><f>1+1</f></c>"
           "<c t=\"d\"><v>2024-01-16T10:00:00</v></c><c t=\"inlineStr\"><is><r><t>a</t></r>"
           "<r><t>b</t></r></is></c><c t=\"s\"><v>2</v></c></row>"
           "<row r=\"5\"><c r=\"B5\"/></row>"));
  EXPECT_EQ(book->kind(), "planilha do Excel (.xlsx)");
  EXPECT_EQ(book->sheetNames(), (std::vector<std::string>{"Aparelhos", "Notas"}));  // no chart
  const std::vector<SheetRow> rows = Rows(*book);
  ASSERT_EQ(rows.size(), 3u);  // the row with nothing in it is none
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(Shown(rows[0]), (std::vector<std::string>{"fabricante" + K(CellKind::kText), "",
                                                      "ip" + K(CellKind::kText)}));
  EXPECT_EQ(rows[1].number, 3);
  EXPECT_TRUE(rows[1].hidden);
  EXPECT_EQ(Shown(rows[1]),
            (std::vector<std::string>{
                " hikvision " + K(CellKind::kText), "554" + K(CellKind::kNumber),
                "2024-01-16" + K(CellKind::kDate), "2024-01-16" + K(CellKind::kDate),
                "12:00:00" + K(CellKind::kTime), "x" + K(CellKind::kText)}));
  EXPECT_FALSE(rows[2].hidden);
  EXPECT_EQ(Shown(rows[2]),
            (std::vector<std::string>{"VERDADEIRO" + K(CellKind::kBoolean),
                                      "#N/A" + K(CellKind::kError), K(CellKind::kNoValue),
                                      "2024-01-16 10:00:00" + K(CellKind::kDateTime),
                                      "ab" + K(CellKind::kText), "Portão" + K(CellKind::kText)}));
  EXPECT_EQ(Shown(Rows(*book, 1)[0]), (std::vector<std::string>{"nota" + K(CellKind::kText)}));

  // The 1904 date system, as a workbook made on a Mac keeps it.
  const std::unique_ptr<Workbook> mac = OpenWorkbook(
      Xlsx("<row r=\"1\"><c s=\"2\"><v>43845</v></c></row>", "<workbookPr date1904=\"1\"/>"));
  EXPECT_EQ(Shown(Rows(*mac)[0]), (std::vector<std::string>{"2024-01-16" + K(CellKind::kDate)}));
}

TEST(XlsxTest, ASheetThatCannotBeWhatItSaysIsRefusedNamingTheCell) {
  const struct {
    const char* sheet;
    const char* said;
  } cases[] = {
      {"<row r=\"1\"><c t=\"s\"><v>9</v></c></row>", "a célula A1 aponta para um texto"},
      {"<row r=\"2\"/><row r=\"1\"/>", "a linha 1 da planilha está fora de ordem"},
      {"<row r=\"1048577\"/>", "além da última"},
      {"<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>", "\"XFE1\" da linha 1"},
      {"<row r=\"1\"><c r=\"B2\"><v>1</v></c></row>", "\"B2\" da linha 1"},
      {"<row r=\"1\"><c r=\"B1\"/><c r=\"A1\"/></row>", "\"A1\" da linha 1"},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<Workbook> book = OpenWorkbook(Xlsx(c.sheet));
    try {
      Rows(*book);
      ADD_FAILURE() << c.sheet;
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
  // A cell's text at Excel's limit is read; past it, refused.
  const std::string longest(kMostCellBytes * 4, 'a');
  EXPECT_NO_THROW(Rows(*OpenWorkbook(
      Xlsx("<row r=\"1\"><c t=\"inlineStr\"><is><t>" + longest + "</t></is></c></row>"))));
  EXPECT_THROW(Rows(*OpenWorkbook(Xlsx("<row r=\"1\"><c t=\"inlineStr\"><is><t>" + longest +
                                       "a</t></is></c></row>"))),
               WorkbookError);
  // No DTD, so no entity to expand.
  EXPECT_THROW(OpenWorkbook(Xlsx("", "", "<!DOCTYPE x [<!ENTITY a \"b\">]>")), WorkbookError);
}

std::string Ods(const std::string& tables, const std::string& manifest = "") {
  const std::string ns =
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";
  std::vector<ZipEntry> entries = {
      {.name = "mimetype",
       .data = "application/vnd.oasis.opendocument.spreadsheet",
       .deflate = false},
      {.name = "content.xml",
       .data = "<office:document-content " + ns + "><office:body><office:spreadsheet>" + tables +
               "</office:spreadsheet></office:body></office:document-content>"}};
  if (!manifest.empty()) entries.push_back({.name = "META-INF/manifest.xml", .data = manifest});
  return BuildZip(entries);
}

TEST(OdsTest, CellsAreWhatTheSheetShowsRepeatsExpandedOnlyWhereTheyHoldSomething) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(Ods(
      "<table:table table:name=\"Lista\">"
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>ip</text:p>"
      "</table:table-cell><table:table-cell table:number-columns-repeated=\"16000\"/>"
      "</table:table-row>"
      "<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell/></table:table-row>"
      "<table:table-row table:number-rows-repeated=\"2\" table:visibility=\"collapse\">"
      "<table:table-cell office:value-type=\"float\" office:value=\"554\" "
      "table:number-columns-repeated=\"2\"><text:p>554,00</text:p></table:table-cell>"
      "<table:table-cell table:number-columns-spanned=\"2\" office:value-type=\"string\">"
      "<text:p>a<text:s text:c=\"3\"/>b<text:span>c</text:span></text:p><text:p>d</text:p>"
      "<office:annotation><text:p>comentário</text:p></office:annotation></table:table-cell>"
      "<table:covered-table-cell office:value-type=\"string\"><text:p>x</text:p>"
      "</table:covered-table-cell>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-16\"/>"
      "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-01-16T10:30:00.5\"/>"
      "<table:table-cell office:value-type=\"time\" office:time-value=\"PT12H05M09S\"/>"
      "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"/>"
      "<table:table-cell table:formula=\"of:=1\"/>"
      "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" "
      "office:string-value=\"\" calcext:value-type=\"error\"><text:p>#DIV/0!</text:p>"
      "</table:table-cell></table:table-row></table:table>"
      "<table:table table:name=\"Outra\"/>"));
  EXPECT_EQ(book->kind(), "planilha do LibreOffice (.ods)");
  EXPECT_EQ(book->sheetNames(), (std::vector<std::string>{"Lista", "Outra"}));
  const std::vector<SheetRow> rows = Rows(*book);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(Shown(rows[0]), (std::vector<std::string>{"ip" + K(CellKind::kText)}));
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(rows[i].number, 1001 + static_cast<long>(i));  // after the 1,000 empty rows
    EXPECT_TRUE(rows[i].hidden);
    EXPECT_EQ(Shown(rows[i]),
              (std::vector<std::string>{
                  "554" + K(CellKind::kNumber), "554" + K(CellKind::kNumber),
                  "a   bc\nd" + K(CellKind::kText), "", "2024-01-16" + K(CellKind::kDate),
                  "2024-01-16 10:30:00" + K(CellKind::kDateTime), "12:05:09" + K(CellKind::kTime),
                  "FALSO" + K(CellKind::kBoolean), K(CellKind::kNoValue),
                  "#DIV/0!" + K(CellKind::kError)}));
  }
  EXPECT_TRUE(Rows(*book, 1).empty());
}

TEST(OdsTest, RepeatsPastTheSheetsBoundsAndProtectedPackagesAreRefused) {
  const auto refusal = [](const std::string& bytes) -> std::string {
    try {
      const std::unique_ptr<Workbook> book = OpenWorkbook(bytes);
      Rows(*book);
    } catch (const WorkbookError& e) {
      return e.what();
    }
    return "";
  };
  const std::string cell = "<table:table-cell office:value-type=\"float\" office:value=\"1\" ";
  // Columns: a cell with something repeated to XFD is read; one more column, refused.
  EXPECT_EQ(
      refusal(Ods("<table:table table:name=\"a\"><table:table-row>" + cell +
                  "table:number-columns-repeated=\"16384\"/></table:table-row></table:table>")),
      "");
  EXPECT_NE(
      refusal(Ods("<table:table table:name=\"a\"><table:table-row>" + cell +
                  "table:number-columns-repeated=\"16385\"/></table:table-row></table:table>"))
          .find("passa da coluna XFD"),
      std::string::npos);
  // Rows: empty ones up to the last row cost nothing; a row with something past it is refused.
  EXPECT_NE(
      refusal(Ods("<table:table table:name=\"a\"><table:table-row "
                  "table:number-rows-repeated=\"1048576\"><table:table-cell/></table:table-row>"
                  "<table:table-row>" +
                  cell + "/></table:table-row></table:table>"))
          .find("passa da linha 1048576"),
      std::string::npos);
  EXPECT_NE(refusal(Ods("<table:table table:name=\"a\"/>",
                        "<manifest><file-entry><encryption-data/></file-entry></manifest>"))
                .find("protegida por senha"),
            std::string::npos);
  EXPECT_NE(
      refusal(BuildZip({{.name = "mimetype", .data = "application/vnd.oasis.opendocument.text"}}))
          .find("não uma planilha"),
      std::string::npos);
  EXPECT_NE(refusal(BuildZip({{.name = "outro.txt", .data = "x"}})).find("não uma planilha"),
            std::string::npos);
}

}  // namespace
}  // namespace gerador::cli

namespace gerador::cli {
namespace {

// A sheet of rows given as inline strings: "" leaves a cell empty.
std::string SheetOf(const std::vector<std::vector<std::string>>& rows) {
  std::string xml;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    xml += "<row r=\"" + std::to_string(r + 1) + "\">";
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].empty()) continue;
      xml += "<c r=\"" + CellName(c, static_cast<long>(r + 1)) + "\" t=\"inlineStr\"><is><t>" +
             rows[r][c] + "</t></is></c>";
    }
    xml += "</row>";
  }
  return xml;
}

// The header a workbook of this sheet has, found as a run finds it.
std::optional<FoundHeader> HeaderOf(const std::string& sheet) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(Xlsx(sheet));
  SheetRows rows(*book, 0);
  FileText text;
  std::ostringstream err;
  return FindHeader(rows, text, err);
}

TEST(WorkbookRowsTest, TheHeaderIsTheFirstRowNamingTheMakerOrTheAddress) {
  std::vector<std::vector<std::string>> rows = {{"Inventário da obra"},
                                                {""},
                                                {"", "Data: hoje"},
                                                {"Nome", " IP ", "porta"},
                                                {"a", "10.0.0.1"}};
  std::optional<FoundHeader> header = HeaderOf(SheetOf(rows));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->row, 4);
  EXPECT_EQ(header->cells, (std::vector<std::string>{"Nome", " IP ", "porta"}));
  // Within the bound of rows above it, and not one past: then the first row is the header, and
  // is said to lack the columns.
  rows.assign(kMostRowsAboveHeader - 1, {"título"});
  rows.push_back({"fabricante"});
  header = HeaderOf(SheetOf(rows));
  EXPECT_EQ(header->row, kMostRowsAboveHeader);
  rows.insert(rows.begin(), {"título"});
  header = HeaderOf(SheetOf(rows));
  EXPECT_EQ(header->row, 1);
  EXPECT_FALSE(HeaderOf(""));
  // A first row of other columns is the header, whatever rows below it say.
  header = HeaderOf(SheetOf({{"canal", "usuario"}, {"ip", "admin"}}));
  EXPECT_EQ(header->row, 1);
}

TEST(WorkbookRowsTest, AStreamIsReadUpToItsBoundAndOnePast) {
  for (const auto& [size, read] : std::vector<std::pair<std::size_t, std::size_t>>{
           {100, 100}, {101, 101}, {200000, 101}, {0, 0}}) {
    std::istringstream in(std::string(size, 'x'));
    EXPECT_EQ(RestOf(in, "", 100).size(), read) << size;
  }
  std::istringstream rest("cd");
  EXPECT_EQ(RestOf(rest, "ab", 100), "abcd");
}

TEST(WorkbookRowsTest, TheSheetIsChosenByItsNameAsWrittenElseFolded) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(Xlsx(""));  // "Aparelhos" and "Notas"
  EXPECT_EQ(ChooseSheet(*book, std::nullopt), 0u);
  EXPECT_EQ(ChooseSheet(*book, "Notas"), 1u);
  EXPECT_EQ(ChooseSheet(*book, "NOTAS"), 1u);
  try {
    ChooseSheet(*book, "Gráfico");  // a chart sheet holds no cells
    ADD_FAILURE();
  } catch (const UsageError& e) {
    EXPECT_EQ(std::string(e.what()),
              "a planilha não tem a aba \"Gráfico\"; as abas são \"Aparelhos\" e \"Notas\"");
  }
}

TEST(WorkbookRowsTest, ReferencesQuoteTheSheetsThatNeedIt) {
  EXPECT_EQ(SheetCellName("Aparelhos", 5, 3), "Aparelhos!F3");
  EXPECT_EQ(SheetCellName("Câmeras_2", 0, 1), "Câmeras_2!A1");
  EXPECT_EQ(SheetCellName("Lista 2", 1, 9), "'Lista 2'!B9");
  EXPECT_EQ(SheetCellName("D'Ávila", 0, 1), "'D''Ávila'!A1");
}

// Each event with its place as the run names it.
class Recorded : public RowHandler {
 public:
  explicit Recorded(const PlaceNames& places) : places_(places) {}
  std::vector<std::string> said;
  void Request(const RequestView& values, std::span<const std::string_view>, std::string_view,
               long line) override {
    said.push_back(std::to_string(line) + " " + std::string(values[kIp]) + " " +
                   std::string(values[kCanal]));
  }
  void Skip(const std::string&, const std::string& why, const Place& place) override {
    said.push_back(places_.Name(place) + ": " + why);
  }
  void Warn(const std::string& kind, const Place& place) override {
    said.push_back(places_.Name(place) + ": aviso " + kind);
  }
  void EncodingChanged(long) override { said.push_back("encoding"); }

 private:
  const PlaceNames& places_;
};

TEST(WorkbookRowsTest, ACellThatIsNotWhatItSeemsRefusesItsRowByName) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(Xlsx(
      "<row r=\"1\"><c t=\"inlineStr\"><is><t>ip</t></is></c><c t=\"inlineStr\"><is><t>canal"
      "</t></is></c></row>"
      "<row r=\"2\" hidden=\"1\"><c t=\"inlineStr\"><is><t>10.0.0.1</t></is></c><c><v>3</v></c>"
      "</row>"
      "<row r=\"3\"><c t=\"inlineStr\"><is><t>10.0.0.2</t></is></c><c t=\"e\"><v>#REF!</v></c>"
      "</row>"
      "<row r=\"4\"><c t=\"inlineStr\"><is><t>10.0.0.3</t></is></c><c><f>A1</f></c></row>"
      "<row r=\"5\"><c t=\"inlineStr\"><is><t>10.0.0.4</t></is></c><c r=\"D5\"><v>1</v></c></row>"
      "<row r=\"6\"><c t=\"inlineStr\"><is><t> 10.0.0.5</t></is></c><c s=\"2\"><v>45307</v></c>"
      "</row><row r=\"7\"><c t=\"inlineStr\"><is><t>10.0.0.6</t></is></c></row>"));
  Request defaults{};
  defaults[kCanal] = "9";
  const RowLayout layout{{kIp, kCanal}, 0, &defaults};
  const SheetPlaces places("Aparelhos", layout.columns);
  Recorded handler(places);
  SheetRows rows(*book, 0);
  FileText text;
  std::ostringstream err;
  ASSERT_EQ(FindHeader(rows, text, err)->row, 1);
  // The rows after it, read on from there.
  EXPECT_TRUE(ReadRows(rows, layout, text, handler));
  EXPECT_EQ(rows.hidden(), 1);
  EXPECT_EQ(handler.said,
            (std::vector<std::string>{
                "2 10.0.0.1 3",
                "Aparelhos!B3: a célula tem o erro #REF! da planilha; corrija a fórmula ou o "
                "valor dela",
                "Aparelhos!B4: a célula é uma fórmula salva sem o valor dela: abra a planilha, "
                "recalcule (F9) e salve",
                "Aparelhos!D5: a célula está fora das colunas do cabeçalho",
                "Aparelhos!A6: aviso espaços em volta de IP removidos",
                "Aparelhos!B6: o canal \"2024-01-16\" é uma data que a planilha fez do intervalo "
                "\"1-16\"; na planilha, formate a coluna canal como texto ou escreva o intervalo "
                "com um apóstrofo antes ('1-16)",
                "7 10.0.0.6 9"}));
  // A row as a whole, and a column the sheet does not have.
  EXPECT_EQ(places.Name(Place(7)), "linha 7 da aba \"Aparelhos\"");
  EXPECT_EQ(places.Name(Place(7, kUsuario)), "linha 7 da aba \"Aparelhos\"");
  EXPECT_EQ(places.First(Place(7, kCanal)), "a primeira em Aparelhos!B7");
}

}  // namespace
}  // namespace gerador::cli
