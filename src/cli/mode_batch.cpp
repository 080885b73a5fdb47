#include <algorithm>
#include <fstream>

#include "cli/address_run.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/modes.h"
#include "cli/sheets/csv_reader.h"
#include "cli/sheets/spreadsheet_dates.h"
#include "cli/sheets/windows_1252.h"
#include "cli/system/system_io.h"
#include "cli/system/warnings.h"
#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

std::string SeparatorName(char separator) {
  return separator == '\t' ? "tab" : "'" + std::string(1, separator) + "'";
}

// What each header field is: one of the request's columns, one kept as it came (a site, a
// name, a note), or nothing (a column without a name).
struct Header {
  static constexpr std::size_t kSkipped = static_cast<std::size_t>(-1);
  std::vector<std::size_t> columns;  // per input field: a Column, kColumnCount + an extra, kSkipped
  std::vector<std::string> extraNames;
};

// The header, or an error message when it repeats a column. A known column written another
// way ("Usuário", " IP") is matched with a note; a column rtspurl does not know is kept.
std::string ReadHeader(const std::vector<std::string_view>& fields, Warnings& warnings,
                       Header& header) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string name(fields[i]);
    const std::string_view trimmed = text::Trim(name);
    const auto it = std::find(std::begin(kColumns), std::end(kColumns), Fold(trimmed));
    std::size_t column = Header::kSkipped;
    if (it != std::end(kColumns)) {
      column = static_cast<std::size_t>(it - std::begin(kColumns));
      if (name != *it) warnings.Say("coluna \"" + name + "\" lida como " + *it, 1);
    } else if (trimmed.empty()) {
      warnings.Say("a coluna " + std::to_string(i + 1) + " do cabeçalho não tem nome: ignorada", 1);
    } else {
      const auto same = std::find(header.extraNames.begin(), header.extraNames.end(), trimmed);
      if (same == header.extraNames.end()) {
        column = kColumnCount + header.extraNames.size();
        header.extraNames.emplace_back(trimmed);
      } else {
        column = kColumnCount + static_cast<std::size_t>(same - header.extraNames.begin());
      }
    }
    if (column != Header::kSkipped &&
        std::find(header.columns.begin(), header.columns.end(), column) != header.columns.end()) {
      return "coluna repetida no cabeçalho: \"" + name + "\"";
    }
    header.columns.push_back(column);
  }
  if (std::none_of(header.columns.begin(), header.columns.end(),
                   [](std::size_t c) { return c < kColumnCount; })) {
    return "o cabeçalho não tem nenhuma das colunas " + ColumnNames() + ": \"" +
           rtsp::Printable(fields.front(), 40) + (fields.size() > 1 ? "\"..." : "\"");
  }
  return {};
}

// A spreadsheet marks a cell as text with a leading apostrophe ('1-16, '0123, '=x), and some
// save it so: the mark goes where what follows would be read as a number, a date or a formula.
// Elsewhere an apostrophe is the cell's own ("'segredo" as a password).
bool IsTextMark(std::string_view cell) {
  if (cell.size() < 2 || cell.front() != '\'') return false;
  const std::string_view rest = cell.substr(1);
  return text::IsDigit(rest.front()) || StartsLikeFormula(rest) ||
         RangeBehindDate(rest).has_value();
}

// Reads the file's text as UTF-8 until a record is not, then as Windows-1252 (what Excel in
// Portuguese saves), saying so once.
class FileText {
 public:
  explicit FileText(Environment& env) : env_(env) {}
  // The fields of `record` as UTF-8: as they are, or converted into text of its own that holds
  // until the next call.
  void Decode(std::vector<std::string_view>& fields, std::string_view record, long line) {
    if (text::IsAscii(record)) return;  // the same text in both
    if (!windows1252_) {
      if (std::all_of(fields.begin(), fields.end(), text::IsUtf8)) {
        return;
      }
      windows1252_ = true;
      env_.err << "rtspurl: aviso: o arquivo não é UTF-8 (a linha " << line
               << " não é); lido como Windows-1252, como o Excel salva CSV\n";
    }
    converted_.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      converted_[i] = Utf8FromWindows1252(fields[i]);
      fields[i] = converted_[i];
    }
  }

 private:
  Environment& env_;
  bool windows1252_ = false;
  std::vector<std::string> converted_;
};

// What a workbook file begins with, for the mistake of giving one to --csv: a ZIP (.xlsx, .ods)
// or an OLE2 compound file (.xls). "" for anything else; the file is read again from its start.
std::string_view SpreadsheetKind(std::ifstream& file) {
  char head[8] = {};
  file.read(head, sizeof head);
  const std::string_view bytes(head, static_cast<std::size_t>(file.gcount()));
  file.clear();
  file.seekg(0);
  if (bytes.substr(0, 4) == std::string_view("PK\x03\x04", 4)) {
    return "uma planilha (.xlsx ou .ods)";
  }
  if (bytes == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) {
    return "uma planilha do Excel antigo (.xls)";
  }
  return {};
}

}  // namespace

// One request a CSV row; a bad row is skipped with its reason and the run goes on.
int Batch(const Options& o, Environment& env, const std::string& password) {
  std::ifstream file;
  // Reads of the file's size in few calls: the stream's own few kilobytes cost a call each.
  std::vector<char> fileBuffer(CsvReader::kBufferSize);
  file.rdbuf()->pubsetbuf(fileBuffer.data(), static_cast<std::streamsize>(fileBuffer.size()));
  std::istream* in = &env.in;
  if (*o.csvFile != "-") {
    if (const std::optional<std::string> why = WhyUnreadable(*o.csvFile)) {
      throw UsageError("não foi possível ler \"" + *o.csvFile + "\": " + *why +
                       "; confira o nome e a pasta do arquivo");
    }
    file.open(PathFromUtf8(*o.csvFile), std::ios::binary);
    if (!file) throw UsageError("não foi possível abrir \"" + *o.csvFile + "\"");
    if (const std::string_view kind = SpreadsheetKind(file); !kind.empty()) {
      throw UsageError("\"" + *o.csvFile + "\" é " + std::string(kind) +
                       ", não um CSV: salve a planilha como CSV (Excel: Arquivo > Salvar como > "
                       "CSV UTF-8; LibreOffice: Arquivo > Salvar como > Texto CSV) e dê esse "
                       "arquivo a --csv");
    }
    in = &file;
  }
  // A file has all its rows at hand: only a stream read as it comes (a pipe) is waited on.
  CsvReader reader(*in, in == &file ? nullptr : &env.out);
  const char found = reader.DetectSeparator();
  const char separator = o.inputSeparator.value_or(found);
  reader.SetSeparator(separator);
  // A header the separator given does not read says which one the header uses.
  const std::string hint = separator == found
                               ? std::string()
                               : "; o separador lido é " + SeparatorName(separator) +
                                     ", mas o cabeçalho usa " + SeparatorName(found) +
                                     ": use --separador-entrada " + SeparatorName(found);
  FileText fileText(env);
  std::vector<std::string_view> fields;
  switch (reader.Next(fields)) {
    case CsvReader::Result::kEnd:
      throw UsageError("o CSV está vazio: a primeira linha deve ser o cabeçalho, com as colunas " +
                       ColumnNames());
    case CsvReader::Result::kMalformed:
      throw UsageError("o cabeçalho do CSV não pôde ser lido: " + reader.error() + hint);
    case CsvReader::Result::kRecord:
      break;
  }
  fileText.Decode(fields, reader.record(), reader.line());
  Warnings headerNotes(env.err);
  Header header;
  if (const std::string error = ReadHeader(fields, headerNotes, header); !error.empty()) {
    throw UsageError(error + hint);
  }
  const std::vector<std::size_t>& columns = header.columns;

  // The request's columns the file has, in its order, then the others as they came.
  OutputShape shape;
  for (std::size_t c : columns) {
    if (c < kColumnCount) shape.csvColumns.push_back(c);
  }
  for (std::size_t c = 0; c < kColumnCount; ++c) shape.objectColumns.push_back(c);
  for (std::size_t e = 0; e < header.extraNames.size(); ++e) {
    shape.names.push_back(header.extraNames[e]);
    shape.csvColumns.push_back(kColumnCount + e);
    shape.objectColumns.push_back(kColumnCount + e);
  }
  // A "nome" column names each camera in a playlist.
  const auto nome = std::find_if(header.extraNames.begin(), header.extraNames.end(),
                                 [](const std::string& n) { return Fold(n) == "nome"; });
  if (nome != header.extraNames.end()) {
    const std::size_t at =
        kColumnCount + static_cast<std::size_t>(nome - header.extraNames.begin());
    shape.title = [at](const Record& r) {
      const std::string& name = r.values[at].empty() ? r.values[kIp] : r.values[at];
      return name + (r.values[kCanal].empty() ? "" : " canal " + r.values[kCanal]) + " " +
             r.values[kStream];
    };
    // And the camera in a config; a row without a name is named as any request is.
    shape.camera = [at](const Record& r) {
      if (r.values[at].empty()) return RequestCamera(r);
      return r.values[at] + (r.values[kCanal].empty() ? "" : " canal " + r.values[kCanal]);
    };
  }
  // On the site sheet, what the list says of a device: its name (the first row's) and the rest.
  shape.sheetDevice = [names = header.extraNames](const Record& r) {
    SheetDevice device = RequestDevice(r);
    for (std::size_t e = 0; e < names.size(); ++e) {
      const std::string& value = r.values[kColumnCount + e];
      if (Fold(names[e]) == "nome" && !value.empty()) {
        device.title = value;
      } else {
        std::string label = names[e];  // "local" as "Local", as the other labels are written
        if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] -= 'a' - 'A';
        device.facts.emplace_back(std::move(label), value);
      }
    }
    return device;
  };
  AddressRun run(o, env, std::move(shape), o.testar ? Testing::kInputOrder : Testing::kNo);

  const Request defaults = RequestFromOptions(o, password);
  // Each row's values where they lie in the reader's buffer; a column the file does not have, or
  // that a row leaves empty, takes the option's value or the default.
  RequestView values = ViewOf(defaults);
  std::vector<std::string_view> extra(header.extraNames.size());
  Warnings& warnings = run.maker().warnings();
  int exitCode = kExitOk;
  bool anyRow = false;
  for (;;) {
    const CsvReader::Result result = reader.Next(fields);
    if (result == CsvReader::Result::kEnd) break;
    const long line = reader.line();
    const auto skip = [&](const std::string& why) {
      env.err << "rtspurl: linha " << line << ": " << why << "; linha ignorada\n";
      exitCode = kExitRowsSkipped;
    };
    if (result == CsvReader::Result::kMalformed) {
      anyRow = true;
      skip(reader.error());
      continue;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line, whatever the columns
    anyRow = true;
    if (fields.size() != columns.size()) {
      skip(std::to_string(fields.size()) + " campos, o cabeçalho tem " +
           std::to_string(columns.size()));
      continue;
    }
    fileText.Decode(fields, reader.record(), line);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string_view cell = fields[i];
      if (columns[i] == Header::kSkipped) continue;
      if (columns[i] >= kColumnCount) {  // kept as it came
        extra[columns[i] - kColumnCount] = cell;
        continue;
      }
      const std::string_view trimmed = text::Trim(cell);
      if (trimmed.size() != cell.size()) {
        warnings.Say("espaços em volta de " + std::string(ColumnLabel(columns[i])) + " removidos",
                     line);
        cell = trimmed;
      }
      if (IsTextMark(cell)) {
        warnings.Say("apóstrofo do começo de " + std::string(ColumnLabel(columns[i])) +
                         " removido: a planilha o usa para marcar a célula como texto",
                     line);
        cell.remove_prefix(1);
      }
      values[columns[i]] = cell.empty() ? std::string_view(defaults[columns[i]]) : cell;
    }
    // A date is no channel anyone meant: the row goes, with the range it likely was.
    if (const std::optional<std::string> range = RangeBehindDate(values[kCanal])) {
      skip("o canal \"" + std::string(values[kCanal]) +
           "\" é uma data que a planilha fez do intervalo \"" + *range +
           "\"; na planilha, formate a coluna canal como texto ou escreva o intervalo com um "
           "apóstrofo antes ('" +
           *range + ")");
      continue;
    }
    try {
      run.maker().Make(values, line, extra);
    } catch (const RequestError& e) {
      skip(e.what());
    }
  }
  if (!anyRow) {
    throw UsageError("o CSV só tem o cabeçalho: nenhuma linha de aparelho para gerar endereços");
  }
  return std::max(exitCode, run.Finish());
}

}  // namespace gerador::cli
