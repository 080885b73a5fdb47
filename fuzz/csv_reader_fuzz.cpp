// Any bytes: the reader ends, and every record it returns is read back the same once written.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cli/csv_reader.h"

using gerador::cli::CsvField;
using gerador::cli::CsvReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  CsvReader reader(in);
  std::vector<std::string> fields, again;
  long lastLine = 0;
  for (;;) {
    const CsvReader::Result result = reader.Next(fields);
    if (result == CsvReader::Result::kEnd) break;
    if (reader.line() < lastLine) std::abort();  // lines only go forward
    lastLine = reader.line();
    if (result != CsvReader::Result::kRecord) continue;
    std::string written;
    for (std::size_t i = 0; i < fields.size(); ++i) written += (i ? "," : "") + CsvField(fields[i]);
    written += "\n";
    std::istringstream back("x\n" + written);  // a first line, so a BOM-like field stays data
    CsvReader reread(back);
    reread.Next(again);
    if (reread.Next(again) != CsvReader::Result::kRecord || again != fields) std::abort();
  }
  return 0;
}
