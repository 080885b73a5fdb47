// Any bytes: the reader ends; it finds the same separator and gives the same records whether the
// input comes whole or in reads of a few bytes (the chunk size is the first byte); and every
// record it returns is read back the same once written with that separator, with LF and CRLF
// line ends in turn. A set high bit of the first byte reads with a buffer of 64 bytes.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../tests/chunked_input.h"
#include "cli/sheets/csv_reader.h"

using gerador::cli::CsvField;
using gerador::cli::CsvReader;

namespace {

struct Read {
  CsvReader::Result result;
  long line;
  std::vector<std::string> fields;
  bool operator==(const Read&) const = default;
};

std::vector<Read> ReadAll(std::istream& in, char& separator, std::size_t buffer) {
  CsvReader reader(in, nullptr, buffer);
  if (separator == 0) separator = reader.DetectSeparator();
  reader.SetSeparator(separator);
  std::vector<Read> out;
  std::vector<std::string_view> fields;
  for (CsvReader::Result r; (r = reader.Next(fields)) != CsvReader::Result::kEnd;) {
    out.push_back({r, reader.row(), {fields.begin(), fields.end()}});
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t chunk = data[0] % 7 + 1;
  // A small buffer too, so that records outgrow it and move in it.
  const std::size_t buffer = data[0] & 0x80 ? 64 : CsvReader::kBufferSize;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::istringstream whole(text);
  char separator = 0;
  const std::vector<Read> records = ReadAll(whole, separator, buffer);
  gerador::testing::ChunkedInput pieces(text, chunk);
  char inPieces = 0;
  if (ReadAll(pieces, inPieces, buffer) != records || inPieces != separator) std::abort();

  long lastLine = 0;
  bool crlf = false;
  for (const Read& r : records) {
    if (r.line < lastLine) std::abort();  // lines only go forward
    lastLine = r.line;
    if (r.result != CsvReader::Result::kRecord) continue;
    std::string written = "x\n";  // a first line, so a BOM-like field stays data
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
      if (i > 0) written += separator;
      written += CsvField(r.fields[i]);
    }
    written += crlf ? "\r\n" : "\n";
    crlf = !crlf;
    std::istringstream back(written);
    char same = separator;
    const std::vector<Read> again = ReadAll(back, same, buffer);
    if (again.size() != 2 || again[1].result != CsvReader::Result::kRecord ||
        again[1].fields != r.fields) {
      std::abort();
    }
  }
  return 0;
}
