#include "cli/sheets/csv_rows.h"

namespace gerador::cli {

bool CsvRows::Read(const std::function<bool(const ListRow&)>& row) {
  for (;;) {
    if (findEach_) reader_.SetSeparator(reader_.DetectSeparator());
    const CsvReader::Result result = reader_.Next(fields_);
    if (result == CsvReader::Result::kEnd) return true;
    ListRow r;
    r.number = reader_.row();
    if (result == CsvReader::Result::kMalformed) {
      r.malformed = reader_.error();
    } else {
      r.cells = fields_;
      r.bytes = reader_.record();
    }
    if (!row(r)) return false;
  }
}

}  // namespace gerador::cli
