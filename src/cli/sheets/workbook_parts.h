#pragma once

// What the two workbook readers share: an archive's part read as XML, the path a relationship
// or a manifest names resolved, a cell's name and a column's letters.

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/sheets/workbook.h"
#include "cli/sheets/zip_archive.h"
#include "xml/xml_stream.h"

namespace gerador::cli {

// The part at `path` read into `handler`; throws WorkbookError naming the part when it is
// missing (and required), malformed, or past a bound. Whether it was there.
bool ReadPart(ZipArchive& zip, std::string_view path, xml::Handler& handler, bool required);

// `target` as a path inside the archive: relative to the folder of `from` ("xl/workbook.xml"
// and "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml"), or from the root when it starts
// with '/'; ".." goes up a folder. "" when it leaves the archive.
std::string ResolvePart(std::string_view from, std::string_view target);

// A column's letters ("A" 0, "XFD" 16383) and back; nullopt-like npos for letters past XFD or
// none at all. The row number after them in `ref` ("F3") in `row`.
std::size_t ColumnOfRef(std::string_view ref, long& row);

// A count written in decimal digits: its value, or most + 1 for anything else ("", a sign, a
// value past most).
std::size_t Count(std::string_view digits, std::size_t most);

// Text that grows, bounded: a cell's text past kMostCellBytes refuses the workbook, naming the
// cell by where() (made only then: this runs for every piece of every cell).
[[noreturn]] void RefuseLongCell(const std::string& where);
template <typename Where>
void AppendCellText(std::string& to, std::string_view more, const Where& where) {
  if (to.size() + more.size() > kMostCellBytes * 4)
    RefuseLongCell(where());  // UTF-8: 4 a character
  to += more;
}

}  // namespace gerador::cli
