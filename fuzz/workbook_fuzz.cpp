// Any bytes as one part of a workbook that is otherwise sound: the first byte picks the part (an
// .xlsx's sheet, shared strings, styles, workbook or relationships, or an .ods's content), the
// rest is its XML. The workbook is read or refused with WorkbookError; every row it gives lies
// within the sheet's bounds, in order, with no cell's text past the bound.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/zip_builder.h"
#include "cli/sheets/workbook.h"

using namespace gerador::cli;
using gerador::testing::BuildZip;
using gerador::testing::ZipEntry;

namespace {

const std::string kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::vector<ZipEntry> Xlsx() {
  return {
      {.name = "[Content_Types].xml", .data = "<Types/>"},
      {.name = "_rels/.rels",
       .data = "<Relationships><Relationship Id=\"r1\" Type=\"" + kRel +
               "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {.name = "xl/workbook.xml",
       .data = "<workbook xmlns:r=\"" + kRel +
               "\"><sheets><sheet name=\"A\" r:id=\"rA\"/></sheets></workbook>"},
      {.name = "xl/_rels/workbook.xml.rels",
       .data = "<Relationships><Relationship Id=\"rA\" Type=\"" + kRel +
               "/worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rS\" Type=\"" +
               kRel +
               "/sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rT\" "
               "Type=\"" +
               kRel + "/styles\" Target=\"styles.xml\"/></Relationships>"},
      {.name = "xl/sharedStrings.xml", .data = "<sst><si><t>ip</t></si></sst>"},
      {.name = "xl/styles.xml",
       .data = "<styleSheet><cellXfs><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
      {.name = "xl/worksheets/sheet1.xml",
       .data = "<worksheet><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c></row></sheetData>"
               "</worksheet>"},
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string part(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::vector<ZipEntry> entries;
  const unsigned which = data[0] % 6;
  if (which == 5) {
    entries = {{.name = "mimetype",
                .data = "application/vnd.oasis.opendocument.spreadsheet",
                .deflate = false},
               {.name = "content.xml", .data = part}};
  } else {
    entries = Xlsx();
    const char* names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml",
                           "xl/workbook.xml", "xl/_rels/workbook.xml.rels"};
    for (ZipEntry& e : entries) {
      if (e.name == names[which]) e.data = part;
    }
  }
  try {
    const std::unique_ptr<Workbook> book = OpenWorkbook(BuildZip(entries));
    if (book->sheetNames().empty() || book->sheetNames().size() > kMostSheets) std::abort();
    for (std::size_t sheet = 0; sheet < book->sheetNames().size(); ++sheet) {
      long last = 0;
      book->ReadSheet(sheet, [&last](const SheetRow& row) {
        if (row.number <= last || row.number > kMostSheetRows) std::abort();
        if (row.cells.empty() || row.cells.size() > kMostSheetColumns) std::abort();
        for (const SheetCell& cell : row.cells) {
          if (cell.text.size() > kMostCellBytes * 4) std::abort();
        }
        last = row.number;
      });
    }
  } catch (const WorkbookError&) {
  }
  return 0;
}
