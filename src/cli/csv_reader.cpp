/*
 * Reads a CSV stream byte by byte, one record for each call of Next. The constructor drops a
 * leading BOM, and Get counts line feeds, those inside quotes included, so that line() stays right
 * after a record that spans several lines.
 */
#include "cli/csv_reader.h"

namespace gerador::cli {

CsvReader::CsvReader(std::istream& in) : in_(in) {
  if (in_.peek() == 0xEF) {
    char bom[3] = {};
    in_.read(bom, 3);
    if (in_.gcount() != 3 || std::string(bom, 3) != "\xEF\xBB\xBF") {
      // A short read leaves the stream failed, so its state is cleared before the bytes are put
      // back. The count is copied into i because unget() resets gcount().
      in_.clear();
      for (std::streamsize i = in_.gcount(); i > 0; --i) in_.unget();
    }
  }
}

int CsvReader::Get() {
  const int c = in_.get();
  if (c == '\n') ++currentLine_;
  return c;
}

void CsvReader::SkipRestOfLine(int c) {
  while (c != '\n' && c != EOF) c = Get();
}

CsvReader::Result CsvReader::Next(std::vector<std::string>& fields) {
  fields.clear();
  error_.clear();
  recordLine_ = currentLine_;
  int c = Get();
  // The input ends only where a record would start; a last line without a line feed is still a
  // record.
  if (c == EOF) return Result::kEnd;

  std::string field;
  for (;;) {
    if (c == '"') {
      // Quoted field: up to the closing quote, "" being one quote.
      for (;;) {
        c = Get();
        if (c == EOF) {
          error_ = "aspas sem fechamento";
          return Result::kMalformed;
        }
        if (c == '"') {
          if (in_.peek() == '"') {
            Get();
            field += '"';
            continue;
          }
          break;
        }
        field += static_cast<char>(c);
      }
      c = Get();
      if (c == '\r' && in_.peek() == '\n') c = Get();
      if (c != ',' && c != '\n' && c != EOF) {
        error_ = "texto depois das aspas de fechamento";
        SkipRestOfLine(c);
        return Result::kMalformed;
      }
    } else {
      while (c != ',' && c != '\n' && c != EOF) {
        if (c == '"') {
          error_ = "aspas no meio de um campo sem aspas";
          SkipRestOfLine(c);
          return Result::kMalformed;
        }
        // A CR is dropped only before an LF; a lone one stays in the field. The break leaves c at
        // the LF, which ends the record below.
        if (c == '\r' && in_.peek() == '\n') {
          c = Get();
          break;
        }
        field += static_cast<char>(c);
        c = Get();
      }
    }
    fields.push_back(std::move(field));
    field.clear();
    if (c != ',') return Result::kRecord;
    // After a comma another field is due, so "a," gives two, the second empty.
    c = Get();
  }
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    // The text a"b comes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace gerador::cli
