#pragma once

// A streaming RFC 4180 reader: fields separated by ',' (or ';' or a tab, as spreadsheets save
// them), records by CRLF or LF, fields in double quotes may hold the separator, line breaks and
// "" for a quote. A UTF-8 BOM at the start is skipped; after a UTF-16 one (either byte order),
// the text is read as UTF-8 all the same.

#include <array>

#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace gerador::cli {

class CsvReader {
 public:
  // Output to flush before the reader waits for more input, so that results of rows already
  // read are seen without delay; or nullptr.
  explicit CsvReader(std::istream& in, std::ostream* flushBeforeWaiting = nullptr);

  enum class Result { kRecord, kMalformed, kEnd };

  // The separator of the fields from here on; ',' unless set.
  void SetSeparator(char separator);
  // The separator the first line uses most, outside quotes: ';' or a tab, else ','. Reads ahead
  // up to the end of the first line, a line break outside quotes (at most the buffer's size),
  // and consumes nothing.
  char DetectSeparator();

  // Reads the next record into fields. kMalformed: the record broke the format (error() says
  // how) and was skipped up to the end of its line; reading goes on with the next one.
  Result Next(std::vector<std::string>& fields);

  // The line the last record started on, counted from 1.
  long line() const { return recordLine_; }
  const std::string& error() const { return error_; }

 private:
  // Characters come from a buffer of our own, refilled in large reads: a call per character
  // into the stream would cost more than the parsing.
  int Get() {
    if (next_ == end_ && !Refill()) return EOF;
    const char c = *next_++;
    if (c == '\n') ++currentLine_;
    return static_cast<unsigned char>(c);
  }
  int Peek() {
    if (next_ == end_ && !Refill()) return EOF;
    return static_cast<unsigned char>(*next_);
  }
  // Empties the buffer and reads into it; false at the end of the input.
  bool Refill();
  // Appends what the stream has (at least one byte) to the buffer, as UTF-8; false at the end of
  // the input.
  bool ReadMore();
  // Reads what the stream has, at most `most` bytes, into `to`: at least one, 0 at the end.
  std::size_t ReadSome(char* to, std::size_t most);
  // Appends the run of characters that cannot end an unquoted field, and skips it.
  void TakePlainRun(std::string& field);
  void SkipRestOfLine(int c);

  enum class Utf16 { kNo, kLittleEndian, kBigEndian };

  std::istream& in_;
  Utf16 utf16_ = Utf16::kNo;
  std::string raw_;  // UTF-16 bytes read and not yet converted
  char separator_ = ',';
  std::array<bool, 256> endsRun_{};  // what ends a run of plain characters
  std::ostream* flushBeforeWaiting_;
  std::string buffer_;
  char* next_ = nullptr;
  char* end_ = nullptr;
  long currentLine_ = 1;
  long recordLine_ = 0;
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
