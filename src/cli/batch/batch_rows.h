#pragma once

// The rows of a device list after its header, read into requests: each cell matched to its
// column, blanks around it and a spreadsheet's text mark taken off, an empty one given the
// option's value, the text made UTF-8, a date where a channel should be refused. What each row
// gives goes to a RowHandler in the rows' order.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/addresses/request.h"
#include "cli/sheets/csv_reader.h"
#include "cli/sheets/list_rows.h"
#include "cli/system/warnings.h"

namespace gerador::cli {

class RowHandler {
 public:
  virtual ~RowHandler() = default;
  // A row to make addresses from; the views hold for the call only. Most of them lie in `row`,
  // the row's bytes as read, which a handler that keeps them can copy at once.
  virtual void Request(const RequestView& values, std::span<const std::string_view> extra,
                       std::string_view row, long line) = 0;
  // A row that gives no address, and why; `kind` in words that fit every row refused so
  // (Warnings::Refuse).
  virtual void Skip(const std::string& kind, const std::string& why, const Place& place) = 0;
  // A warning of its kind (Warnings).
  virtual void Warn(const std::string& kind, const Place& place) = 0;
  // The file turned out not to be UTF-8 at this line: from here on it is read as Windows-1252
  // (Windows1252Notice).
  virtual void EncodingChanged(long line) = 0;
};

// What each input field is, by position: a Column, kColumnCount + the number of a column kept as
// it came, or kSkippedColumn.
inline constexpr std::size_t kSkippedColumn = static_cast<std::size_t>(-1);

struct RowLayout {
  std::vector<std::size_t> columns;
  std::size_t extraColumns = 0;
  const Request* defaults = nullptr;  // for a column the file lacks or a row leaves empty
};

// The file's text, its header and its rows alike: UTF-8 up to the first record that is not, and
// from there Windows-1252 (what Excel in Portuguese saves), said in one notice.
class FileText {
 public:
  // windows1252: what the text before was found to be.
  explicit FileText(bool windows1252 = false) : windows1252_(windows1252) {}
  // The fields of `record` as UTF-8: as they are, or converted into text of its own that holds
  // until the next call. Whether this record changed the encoding.
  bool Decode(std::vector<std::string_view>& fields, std::string_view record);
  bool windows1252() const { return windows1252_; }
  // Whether a record outside ASCII came, the only kind the encoding changes.
  bool sawNonAscii() const { return sawNonAscii_; }

 private:
  bool windows1252_;
  bool sawNonAscii_ = false;
  std::vector<std::string> converted_;
};

// What standard error is told when the file turns out Windows-1252 at `line`.
std::string Windows1252Notice(long line);

// Each row's cells made a request, by the layout, into the handler: the rows of a CSV or of a
// workbook's sheet alike.
class RowsToRequests {
 public:
  RowsToRequests(const RowLayout& layout, FileText& text, RowHandler& handler);
  // One row's fields (converted in place when the file's text needs it); `record` the row's
  // bytes as read, where most of them lie ("" when they lie elsewhere).
  void Row(std::vector<std::string_view>& fields, std::string_view record, long line);

 private:
  const RowLayout& layout_;
  FileText& text_;
  RowHandler& handler_;
  RequestView values_;
  std::vector<std::string_view> extra_;
  std::vector<std::pair<std::size_t, std::size_t>> known_, kept_;
};

// Every row up to the end of the list; whether there was any row (a blank line is none). A
// sheet's cell holding a spreadsheet's error, a formula saved without its value, or anything
// past the header's columns refuses its row, naming the cell.
bool ReadRows(ListRows& rows, const RowLayout& layout, FileText& text, RowHandler& handler);
bool ReadRows(CsvReader& reader, const RowLayout& layout, FileText& text, RowHandler& handler);

}  // namespace gerador::cli
