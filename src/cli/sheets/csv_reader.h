#pragma once

// A streaming RFC 4180 reader: fields separated by ',' (or ';' or a tab, as spreadsheets save
// them), records by CRLF or LF, fields in double quotes may hold the separator, line breaks and
// "" for a quote. A UTF-8 BOM at the start is skipped; after a UTF-16 one (either byte order),
// the text is read as UTF-8 all the same.
//
// Records are read in place: each field is a view of the reader's buffer, unquoted in it, so a
// row costs no copy and no allocation.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/sheets/stop_bytes.h"

namespace gerador::cli {

class CsvReader {
 public:
  // Output to flush before the reader waits for more input, so that results of rows already
  // read are seen without delay; or nullptr.
  // bufferSize: where reading starts; it grows for a record that does not fit.
  static constexpr std::size_t kBufferSize = std::size_t{1} << 16;
  explicit CsvReader(std::istream& in, std::ostream* flushBeforeWaiting = nullptr,
                     std::size_t bufferSize = kBufferSize);
  // Rows that go on from a place in an input read before, from its row `row`, with the
  // separator found there: no byte order mark is looked for. From a stream, or the whole of them
  // in bytes [from, to), read in place (and the bytes given back by TakeBytes).
  CsvReader(std::istream& in, char separator, long row);
  CsvReader(std::string bytes, std::size_t from, std::size_t to, char separator, long row);
  std::string TakeBytes() && { return std::move(buffer_); }

  enum class Result { kRecord, kMalformed, kEnd };

  // The separator of the fields from here on; ',' unless set.
  void SetSeparator(char separator);
  char separator() const { return separator_; }
  // The separator the first line uses most, outside quotes: ';' or a tab, else ','. Reads ahead
  // up to the end of the first line, a line break outside quotes (at most the buffer's size),
  // and consumes nothing. A first line ended by a CR alone (as old Macs save) makes every CR a
  // line end from there on.
  char DetectSeparator();
  // Whether the lines end in a CR alone: read as if each were an LF.
  bool crLineEnds() const { return crLineEnds_; }

  // Reads the next record into fields, views that hold until the next call. kMalformed: the
  // record broke the format (error() says how) and was skipped up to the end of its line, with no
  // fields; reading goes on with the next one.
  Result Next(std::vector<std::string_view>& fields);

  // The bytes of the last record as they came, separators and quotes included (a field with a
  // doubled quote closed up in place), for a check that holds for all its fields at once.
  std::string_view record() const { return {record_, static_cast<std::size_t>(next_ - record_)}; }

  // The input's first bytes, up to 8, as they came (a byte order mark included): what a file of
  // another kind begins with.
  std::string_view head() const { return head_; }

  // What has been read so far, as it came, before any record is: the start of an input that
  // turns out no CSV (a workbook).
  std::string_view BytesRead() const {
    return {buffer_.data(), static_cast<std::size_t>(end_ - buffer_.data())};
  }

  // The row the last record is, counted from 1 as a spreadsheet shows the file: a record whose
  // quoted cells hold line breaks is one row, and so is a blank line.
  long row() const { return recordRow_; }
  // The row of the next record.
  long nextRow() const { return currentRow_; }
  // Bytes read from the stream that no record has taken yet: the stream's place less these is
  // where the next record starts (UTF-8 input only).
  std::size_t unread() const { return static_cast<std::size_t>(end_ - next_); }
  bool readsUtf16() const { return utf16_ != Utf16::kNo; }
  // Whether the input ended inside a quoted field ("aspas sem fechamento"): for input cut at a
  // line break, that the cut fell inside a field.
  bool endedInsideQuotes() const { return endedInsideQuotes_; }
  const std::string& error() const { return error_; }

 private:
  // Whether the record has a byte at offset `at`, reading on when it has not come yet.
  bool Have(std::size_t at) {
    while (record_ + at >= end_) {
      if (!ReadOnInRecord()) return false;
    }
    return true;
  }
  // The first separator, quote, CR or LF at or after `from`, or end_. Here, to be inlined: it
  // runs for every field.
  const char* FindStop(const char* from) {
    for (;;) {
      if (blockEnd_ != end_ || from < block_ || from >= block_ + StopBytes::kBlock) {
        block_ = from;
        blockEnd_ = end_;
        bits_ = stops_.In(from, end_);
      }
      const std::uint64_t ahead = bits_ & (~std::uint64_t{0} << (from - block_));
      if (ahead != 0) return block_ + std::countr_zero(ahead);
      if (end_ - block_ <= static_cast<std::ptrdiff_t>(StopBytes::kBlock)) return end_;
      from = block_ + StopBytes::kBlock;
    }
  }
  // The record from next_ by every rule: quotes, a record past the buffer, a malformed one.
  Result ReadRecord(std::vector<std::string_view>& fields);
  // The unquoted field at `at`; on true, `at` is at what ended it (a separator, an LF or the end
  // of the input).
  bool TakeUnquoted(std::size_t& at);
  // The quoted field whose opening quote is at `at`, as TakeUnquoted.
  bool TakeQuoted(std::size_t& at);
  // Moves the record read so far to the buffer's front, growing the buffer when the record fills
  // most of it, and reads after it; false at the end of the input.
  bool ReadOnInRecord();
  // Empties the buffer and reads into it; false at the end of the input.
  bool Refill();
  // Appends what the stream has (at least one byte) to the buffer, as UTF-8; false at the end of
  // the input.
  bool ReadMore();
  // Reads what the stream has, at most `most` bytes, into `to`: at least one, 0 at the end.
  std::size_t ReadSome(char* to, std::size_t most);
  // Reads on up to the first line break outside quotes and the byte after it (at most to
  // `limit`), and sets crLineEnds_ when it is a CR alone.
  void FindLineEnds(const char* limit);
  // Skips from the record's offset `at` to the next line, which ends the record.
  void SkipRestOfLine(std::size_t at);
  // The scan's block no longer shows the buffer (moved, refilled, another separator).
  void ForgetBlock() { blockEnd_ = nullptr; }

  enum class Utf16 { kNo, kLittleEndian, kBigEndian };

  std::istream* in_;  // nullptr: the input is what the buffer holds
  Utf16 utf16_ = Utf16::kNo;
  std::string raw_;  // UTF-16 bytes read and not yet converted
  std::string head_;
  char separator_ = ',';
  StopBytes stops_{{',', '"', '\r', '\n'}};
  // The last block scanned: where it starts, the end of the buffer then, and its stop bytes.
  const char* block_ = nullptr;
  const char* blockEnd_ = nullptr;
  std::uint64_t bits_ = 0;
  std::ostream* flushBeforeWaiting_;
  std::string buffer_;
  char* record_ = nullptr;  // the record being read, or the last one
  char* next_ = nullptr;    // what comes after it
  char* end_ = nullptr;     // the end of what the buffer holds
  // Where each field of the record being read is: offset from record_, and size.
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  long currentRow_ = 1;
  long recordRow_ = 0;
  bool endedInsideQuotes_ = false;
  bool crLineEnds_ = false;
  std::string error_;
};

// One CSV field as RFC 4180 writes it: quoted when it holds '"', CR, LF or any separator a
// spreadsheet may split on (',', ';', a tab), whichever the file uses.
std::string CsvField(const std::string& text);

// A cell a spreadsheet would run as a formula (one that begins with '=', '+', '-', '@', a tab or
// a CR) shown as text instead, with the leading apostrophe OWASP advises against CSV injection.
std::string SpreadsheetText(const std::string& text);

// Whether a spreadsheet would read a cell beginning so as a formula: '=', '+', '-', '@', a tab or
// a CR first.
bool StartsLikeFormula(std::string_view text);

}  // namespace gerador::cli
