#include <algorithm>
#include <fstream>

#include "cli/address_run.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/modes.h"
#include "cli/sheets/csv_reader.h"
#include "cli/sheets/spreadsheet_dates.h"
#include "cli/sheets/windows_1252.h"
#include "cli/system/system_io.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

std::string SeparatorName(char separator) {
  return separator == '\t' ? "tab" : "'" + std::string(1, separator) + "'";
}

// The column of each header field; an error message when the header is not one rtspurl reads.
std::string ReadHeader(const std::vector<std::string>& fields, char separator,
                       std::vector<std::size_t>& columns) {
  for (const std::string& name : fields) {
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(text::Trim(name)));
    if (it == std::end(kColumns)) {
      std::string message =
          "coluna desconhecida no cabeçalho: \"" + name + "\" (use " + ColumnNames() + ")";
      for (const char other : {',', ';', '\t'}) {
        if (other != separator && name.find(other) != std::string::npos) {
          message += "; o separador lido é " + SeparatorName(separator) + ": se o arquivo usa " +
                     SeparatorName(other) + ", use --separador " + SeparatorName(other);
          break;
        }
      }
      return message;
    }
    const auto column = static_cast<std::size_t>(it - std::begin(kColumns));
    if (std::find(columns.begin(), columns.end(), column) != columns.end()) {
      return "coluna repetida no cabeçalho: \"" + name + "\"";
    }
    columns.push_back(column);
  }
  return {};
}

// Reads the file's text as UTF-8 until a record is not, then as Windows-1252 (what Excel in
// Portuguese saves), saying so once.
class FileText {
 public:
  explicit FileText(Environment& env) : env_(env) {}
  void Decode(std::vector<std::string>& fields, long line) {
    if (!windows1252_) {
      if (std::all_of(fields.begin(), fields.end(),
                      [](const std::string& f) { return text::IsUtf8(f); })) {
        return;
      }
      windows1252_ = true;
      env_.err << "rtspurl: aviso: o arquivo não é UTF-8 (a linha " << line
               << " não é); lido como Windows-1252, como o Excel salva CSV\n";
    }
    for (std::string& field : fields) field = Utf8FromWindows1252(field);
  }

 private:
  Environment& env_;
  bool windows1252_ = false;
};

}  // namespace

// One request a CSV row; a bad row is skipped with its reason and the run goes on.
int Batch(const Options& o, Environment& env, const std::string& password) {
  std::ifstream file;
  std::istream* in = &env.in;
  if (*o.csvFile != "-") {
    if (const std::optional<std::string> why = WhyUnreadable(*o.csvFile)) {
      throw UsageError("não foi possível ler \"" + *o.csvFile + "\": " + *why +
                       "; confira o nome e a pasta do arquivo");
    }
    file.open(PathFromUtf8(*o.csvFile), std::ios::binary);
    if (!file) throw UsageError("não foi possível abrir \"" + *o.csvFile + "\"");
    in = &file;
  }
  CsvReader reader(*in, &env.out);
  const char separator = o.separator ? *o.separator : reader.DetectSeparator();
  reader.SetSeparator(separator);
  FileText fileText(env);
  std::vector<std::string> fields;
  if (reader.Next(fields) != CsvReader::Result::kRecord) {
    throw UsageError("o CSV não tem cabeçalho válido" +
                     (reader.error().empty() ? std::string() : ": " + reader.error()));
  }
  fileText.Decode(fields, reader.line());
  std::vector<std::size_t> columns;  // per input field, its column
  if (const std::string error = ReadHeader(fields, separator, columns); !error.empty()) {
    throw UsageError(error);
  }

  OutputShape shape;
  shape.csvColumns = columns;
  for (std::size_t c = 0; c < kColumnCount; ++c) shape.objectColumns.push_back(c);
  AddressRun run(o, env, std::move(shape), o.testar ? Testing::kInputOrder : Testing::kNo);

  const Request defaults = RequestFromOptions(o, password);
  Request values = defaults;
  int exitCode = kExitOk;
  for (;;) {
    const CsvReader::Result result = reader.Next(fields);
    if (result == CsvReader::Result::kEnd) break;
    const long line = reader.line();
    const auto say = [&](const std::string& what, const char* kind) {
      env.err << "rtspurl: " << kind << "linha " << line << ": " << what << "\n";
    };
    if (result == CsvReader::Result::kMalformed) {
      say(reader.error() + "; linha ignorada", "");
      exitCode = kExitRowsSkipped;
      continue;
    }
    if (fields.size() == 1 && fields[0].empty() && columns.size() > 1) continue;  // blank line
    if (fields.size() != columns.size()) {
      say(std::to_string(fields.size()) + " campos, o cabeçalho tem " +
              std::to_string(columns.size()) + "; linha ignorada",
          "");
      exitCode = kExitRowsSkipped;
      continue;
    }
    fileText.Decode(fields, line);
    // Every column the row leaves empty, like those the file does not have, takes the option's
    // value or the default.
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string& cell = fields[i];
      const std::string_view trimmed = text::Trim(cell);
      if (trimmed.size() != cell.size()) {
        say("espaços em volta de " + std::string(ColumnLabel(columns[i])) + " removidos",
            "aviso: ");
        cell = std::string(trimmed);
      }
      if (cell.empty()) {
        values[columns[i]] = defaults[columns[i]];
      } else {
        values[columns[i]].swap(cell);
      }
    }
    if (const std::optional<std::string> range = RangeBehindDate(values[kCanal])) {
      say("o canal \"" + values[kCanal] + "\" parece uma data que a planilha fez do intervalo \"" +
              *range + "\"; na planilha, escreva o intervalo como texto ('" + *range + ")",
          "aviso: ");
    }
    try {
      run.maker().Make(values, line);
    } catch (const RequestError& e) {
      say(std::string(e.what()) + "; linha ignorada", "");
      exitCode = kExitRowsSkipped;
    }
  }
  return std::max(exitCode, run.Finish());
}

}  // namespace gerador::cli
