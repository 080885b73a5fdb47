#include <algorithm>
#include <fstream>

#include "cli/address_run.h"
#include "cli/csv_reader.h"
#include "cli/manufacturer_names.h"
#include "cli/modes.h"
#include "cli/system_io.h"

namespace gerador::cli {
namespace {

// The column of each header field; an error message when the header is not one rtspurl reads.
std::string ReadHeader(const std::vector<std::string>& fields, std::vector<std::size_t>& columns) {
  for (const std::string& name : fields) {
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(name));
    if (it == std::end(kColumns)) {
      return "coluna desconhecida no cabeçalho: \"" + name + "\" (use " + ColumnNames() + ")";
    }
    const auto column = static_cast<std::size_t>(it - std::begin(kColumns));
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      return "coluna repetida no cabeçalho: \"" + name + "\"";
    }
    columns.push_back(column);
  }
  return {};
}

}  // namespace

// One request a CSV row; a bad row is skipped with its reason and the run goes on.
int Batch(const Options& o, Environment& env, const std::string& password) {
  std::ifstream file;
  std::istream* in = &env.in;
  if (*o.csvFile != "-") {
    file.open(PathFromUtf8(*o.csvFile), std::ios::binary);
    if (!file) {
      env.err << "rtspurl: não foi possível abrir \"" << *o.csvFile << "\"\n";
      return kExitUsage;
    }
    in = &file;
  }
  CsvReader reader(*in, &env.out);
  std::vector<std::string> fields;
  if (reader.Next(fields) != CsvReader::Result::kRecord) {
    env.err << "rtspurl: o CSV não tem cabeçalho válido" << (reader.error().empty() ? "" : ": ")
            << reader.error() << "\n";
    return kExitUsage;
  }
  std::vector<std::size_t> columns;  // per input field, its column
  if (const std::string error = ReadHeader(fields, columns); !error.empty()) {
    env.err << "rtspurl: " << error << "\n";
    return kExitUsage;
  }

  OutputShape shape;
  shape.csvColumns = columns;
  for (std::size_t c = 0; c < kColumnCount; ++c) shape.objectColumns.push_back(c);
  shape.tested = o.testar;
  AddressRun run(o, env, std::move(shape), o.testar ? Testing::kInputOrder : Testing::kNo);

  const Request defaults = RequestFromOptions(o, password);
  Request values = defaults;
  std::vector<std::size_t> missing;  // the columns the file does not have, set from the options
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (std::find(columns.begin(), columns.end(), c) == columns.end()) missing.push_back(c);
  }
  int exitCode = kExitOk;
  for (;;) {
    const CsvReader::Result result = reader.Next(fields);
    if (result == CsvReader::Result::kEnd) break;
    const auto where = [&reader] { return "linha " + std::to_string(reader.line()) + ": "; };
    if (result == CsvReader::Result::kMalformed) {
      env.err << "rtspurl: " << where() << reader.error() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
      continue;
    }
    if (fields.size() == 1 && fields[0].empty() && columns.size() > 1) continue;  // blank line
    if (fields.size() != columns.size()) {
      env.err << "rtspurl: " << where() << fields.size() << " campos, o cabeçalho tem "
              << columns.size() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) values[columns[i]].swap(fields[i]);
    for (std::size_t c : missing) values[c] = defaults[c];
    if (values[kStream].empty()) values[kStream] = defaults[kStream];
    try {
      run.maker().Make(values, reader.line());
    } catch (const RequestError& e) {
      env.err << "rtspurl: " << where() << e.what() << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
    }
  }
  return std::max(exitCode, run.Finish());
}

}  // namespace gerador::cli
