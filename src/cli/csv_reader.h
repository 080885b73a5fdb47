#pragma once

// A streaming RFC 4180 reader: fields separated by ',', records by CRLF or LF, fields in double
// quotes may hold ',', line breaks and "" for a quote. A UTF-8 BOM at the start is skipped.

#include <istream>
#include <string>
#include <vector>

namespace gerador::cli {

class CsvReader {
 public:
  explicit CsvReader(std::istream& in);

  enum class Result { kRecord, kMalformed, kEnd };

  // Reads the next record into fields. kMalformed: the record broke the format (error() says
  // how) and was skipped up to the end of its line; reading goes on with the next one.
  Result Next(std::vector<std::string>& fields);

  // The line the last record started on, counted from 1.
  long line() const { return recordLine_; }
  const std::string& error() const { return error_; }

 private:
  int Get();
  void SkipRestOfLine(int c);

  std::istream& in_;
  long currentLine_ = 1;
  long recordLine_ = 0;
  std::string error_;
};

// One CSV field as RFC 4180 writes it: quoted when it holds ',', '"', CR or LF.
std::string CsvField(const std::string& text);

}  // namespace gerador::cli
