#pragma once

// A device list's header row: each field matched to a request's column, kept as it came, or
// left alone; and what a file that is no list at all begins with.

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch/batch_rows.h"
#include "cli/sheets/list_rows.h"
#include "cli/system/warnings.h"

namespace gerador::cli {

// What each header field is: one of the request's columns, one kept as it came (a site, a
// name, a note), or nothing (a column without a name).
struct Header {
  std::vector<std::size_t> columns;  // per input field, as RowLayout has them
  std::vector<std::string> extraNames;
};

// The header, or an error message when it repeats a column or has none of the request's. A
// known column written another way ("Usuário", " IP") is matched with a note; a column rtspurl
// does not know is kept. `line`: the header's, for the notes.
std::string ReadHeader(const std::vector<std::string_view>& fields, Warnings& warnings,
                       Header& header, long line);

// How many rows may stand above the header (a title, a date, blank-looking rows of spaces).
inline constexpr long kMostRowsAboveHeader = 50;

// Whether a row names one of the request's columns, as a header does (case, accents and blanks
// around ignored); and whether it names the maker's or the address's, as the header below a
// sheet's title rows must.
bool NamesAnyColumn(std::span<const std::string_view> fields);
bool NamesMakerOrAddress(std::span<const std::string_view> fields);

// The header found among a list's first rows, and where.
struct FoundHeader {
  long row = 0;
  std::vector<std::string> cells;
  std::string malformed;  // the first row broke the file's format: why (and no header)
};

// The header: the first row, when it names one of the request's columns; else the first of the
// next rows, up to kMostRowsAboveHeader in all, that names the fabricante or ip column (the rows
// above are the sheet's title); else the first row, whose header is then said to lack them.
// nullopt for a list without a row. Each row's text as `text` finds it, a change said on `err`.
std::optional<FoundHeader> FindHeader(ListRows& rows, FileText& text, std::ostream& err);

// What a workbook file begins with (its first 8 bytes): a ZIP (.xlsx, .ods), or an OLE2 compound
// file (.xls, and an .xlsx encrypted with a password).
bool IsZip(std::string_view head);
// What another kind of file a spreadsheet saves (HTML, SYLK, DIF, flat XML) its first bytes show
// it to be, in words; "" for a file that may be a CSV.
std::string_view ForeignKind(std::string_view start);
bool IsCompoundFile(std::string_view head);

}  // namespace gerador::cli
