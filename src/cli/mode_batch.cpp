#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <system_error>

#include "cli/address_run.h"
#include "cli/addresses/manufacturer_names.h"
#include "cli/batch/batch_rows.h"
#include "cli/batch/list_header.h"
#include "cli/batch/piece_addresses.h"
#include "cli/batch/rows_ahead.h"
#include "cli/batch/rows_in_pieces.h"
#include "cli/batch/workbook_rows.h"
#include "cli/modes.h"
#include "cli/sheets/csv_reader.h"
#include "cli/sheets/csv_rows.h"
#include "cli/sheets/sheet_rows.h"
#include "cli/sheets/workbook.h"
#include "cli/sheets/zip_archive.h"
#include "cli/system/system_io.h"
#include "cli/system/warnings.h"
#include "cli/wording/text_wrap.h"
#include "rtsp/reply_parser.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

std::string SeparatorName(char separator) {
  return separator == '\t' ? "tab" : "'" + std::string(1, separator) + "'";
}

// Threads that make a file's pieces at most: past a few, writing the output is what waits.
constexpr unsigned kMostPieceThreads = 4;

// What each row gives, acted on: its addresses made, or why it gives none.
class MakeAddresses : public RowHandler {
 public:
  MakeAddresses(AddressMaker& maker, Environment& env) : maker_(maker), env_(env) {}
  void Request(const RequestView& values, std::span<const std::string_view> extra, std::string_view,
               long line) override {
    try {
      maker_.Make(values, line, extra);
    } catch (const RequestError& e) {
      Skip(e.kind(), e.what(), Place(line, e.column()));
    }
  }
  void Skip(const std::string& kind, const std::string& why, const Place& place) override {
    maker_.warnings().Refuse(kind, why, place);
    exitCode_ = kExitRowsSkipped;
  }
  void Warn(const std::string& kind, const Place& place) override {
    maker_.warnings().Say(kind, place);
  }
  void EncodingChanged(long line) override { env_.err << Windows1252Notice(line); }
  int exitCode() const { return exitCode_; }

 private:
  AddressMaker& maker_;
  Environment& env_;
  int exitCode_ = kExitOk;
};

// The output's shape for a list with this header: the request's columns the file has, in its
// order, then the others as they came; and the names a "nome" column gives.
OutputShape ListShape(const Header& header) {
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
  return shape;
}

// The name the messages give the input.
std::string InputName(const Options& o) {
  return *o.csvFile == "-" ? std::string("a entrada") : "\"" + *o.csvFile + "\"";
}

// How the messages name a list: a CSV, or a workbook's sheet.
struct ListWords {
  std::string empty;       // "o CSV está vazio"
  std::string onlyHeader;  // "o CSV só tem o cabeçalho"
  std::string ofList;      // after "a linha N": "" or " da aba \"Aparelhos\""
  // After a CSV header's error: what may have gone wrong reading it (its separator). A sheet's
  // is followed by the header's row.
  std::string headerHint;
  std::optional<std::string> sheet;  // the sheet's name, as the workbook has it
};

// A CSV file's rows, which may be made in pieces on several threads: where they lie.
struct CsvFile {
  std::ifstream& file;
  CsvReader& reader;
  bool readsAhead;  // a regular file, on more than one processor
};

// A CSV file's rows after the header made in pieces on as many threads as may run at once.
RowsInPieces::Outcome InPieces(const Options& o, Environment& env, AddressRun& run,
                               const RowLayout& layout, MakeAddresses& make, CsvFile& csv,
                               const FileText& text) {
  const PieceWiring wiring{
      [&run](std::ostream& out) { return run.WriterInto(out); },
      [&run](Environment& pieceEnv, AddressSink& sink) { return run.MakerInto(pieceEnv, sink); }};
  RowsInPieces pieces({*o.csvFile, csv.reader.separator(), &layout,
                       std::min(UsableProcessors(), kMostPieceThreads),
                       [&wiring] { return std::make_unique<PieceAddresses>(wiring); }});
  const std::streamoff readSoFar = csv.file.tellg();
  const RowsPlace from{static_cast<std::uint64_t>(readSoFar) - csv.reader.unread(),
                       csv.reader.nextRow(), text.windows1252()};
  return pieces.Run(from, make, run.maker().warnings(), env);
}

// A list's header, then each row after it a request.
int ListRun(const Options& o, Environment& env, const std::string& password, ListRows& rows,
            const ListWords& words, CsvFile* csv, bool readAhead,
            const std::function<void()>& rowsRead) {
  FileText fileText;
  const std::optional<FoundHeader> found = FindHeader(rows, fileText, env.err);
  if (!found) {
    throw UsageError(words.empty + ": a primeira linha deve ser o cabeçalho, com as colunas " +
                     ColumnNames());
  }
  if (!found->malformed.empty()) {
    throw UsageError("o cabeçalho do CSV não pôde ser lido: " + found->malformed +
                     words.headerHint);
  }
  if (found->row > 1) {
    env.err << "rtspurl: nota: o cabeçalho é a linha " << found->row << words.ofList
            << "; as linhas acima dele ficaram de fora\n";
  }
  // The header's own cells named as the rest are.
  const std::optional<SheetPlaces> headerPlaces =
      words.sheet
          ? std::optional<SheetPlaces>(std::in_place, *words.sheet, std::vector<std::size_t>())
          : std::nullopt;
  Warnings headerNotes(env.err);
  if (headerPlaces) headerNotes.NameBy(&*headerPlaces);
  const std::vector<std::string_view> fields(found->cells.begin(), found->cells.end());
  Header header;
  if (const std::string error = ReadHeader(fields, headerNotes, header, found->row);
      !error.empty()) {
    throw UsageError(error + (words.sheet
                                  ? " (linha " + std::to_string(found->row) + words.ofList + ")"
                                  : words.headerHint));
  }
  const std::optional<SheetPlaces> places =
      words.sheet ? std::optional<SheetPlaces>(std::in_place, *words.sheet, header.columns)
                  : std::nullopt;
  AddressRun run(o, env, ListShape(header), o.testar ? Testing::kInputOrder : Testing::kNo);
  if (places) run.maker().warnings().NameBy(&*places);
  const Request defaults = RequestFromOptions(o, password);
  const RowLayout layout{header.columns, header.extraNames.size(), &defaults};
  MakeAddresses make(run.maker(), env);
  bool anyRow = false;
  ListRows* rest = &rows;  // what is read in turn, or read ahead; nullptr: nothing
  std::optional<CsvReader> restReader;
  std::optional<CsvRows> restRows;
  if (csv != nullptr && csv->readsAhead && run.MadeInPieces() && !csv->reader.readsUtf16() &&
      !csv->reader.crLineEnds()) {
    const RowsInPieces::Outcome made = InPieces(o, env, run, layout, make, *csv, fileText);
    anyRow = made.anyRow;
    rest = nullptr;
    if (made.rest) {  // from where the pieces stopped (a failure), read as below
      csv->file.clear();
      csv->file.seekg(static_cast<std::streamoff>(made.rest->at));
      rest = &restRows.emplace(
          restReader.emplace(csv->file, csv->reader.separator(), made.rest->row), true);
      fileText = FileText(made.rest->windows1252);
    }
  }
  if (rest != nullptr) {
    const auto read = [&](RowHandler& handler) {
      return ReadRows(*rest, layout, fileText, handler);
    };
    std::optional<RowsAhead> ahead;
    if (readAhead) {
      try {
        ahead.emplace(read);
      } catch (const std::system_error&) {  // no thread to be had: the rows are read in turn
      }
    }
    anyRow = (ahead ? ahead->ReplayInto(make) : read(make)) || anyRow;
  }
  if (!anyRow)
    throw UsageError(words.onlyHeader + ": nenhuma linha de aparelho para gerar endereços");
  if (rowsRead) rowsRead();
  return std::max(make.exitCode(), run.Finish());
}

// A workbook's sheet as the list. Throws WorkbookError for a workbook that cannot be read.
int WorkbookRun(const Options& o, Environment& env, const std::string& password,
                std::string bytes) {
  const std::unique_ptr<Workbook> book = OpenWorkbook(std::move(bytes));
  const std::size_t sheet = ChooseSheet(*book, o.planilha);
  const std::vector<std::string>& names = book->sheetNames();
  // The workbook's own names, fit for the terminal: no control character reaches it.
  const std::string sheetName = text::Displayable(names[sheet]);
  if (names.size() > 1) {
    std::vector<std::string> others;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i != sheet) others.push_back("\"" + text::Displayable(names[i]) + "\"");
    }
    env.err << "rtspurl: aba \"" << sheetName << "\" lida; "
            << (others.size() > 1 ? "as outras, " : "a outra, ") << JoinAlternatives(others, "e")
            << ", " << (others.size() > 1 ? "ficaram" : "ficou")
            << " de fora (--planilha NOME lê outra)\n";
  }
  const std::string quoted = "a aba \"" + sheetName + "\"";
  const ListWords words{quoted + " está vazia", quoted + " só tem o cabeçalho",
                        " da aba \"" + sheetName + "\"", "", names[sheet]};
  SheetRows rows(*book, sheet);
  // Its bytes are all in memory: reading them ahead never waits.
  return ListRun(o, env, password, rows, words, nullptr, UsableProcessors() != 1, [&] {
    if (rows.hidden() > 0) {
      env.err << "rtspurl: nota: " << rows.hidden()
              << (rows.hidden() > 1 ? " linhas ocultas na aba foram lidas"
                                    : " linha oculta na aba foi lida")
              << " como as outras\n";
    }
  });
}

int WorkbookBatch(const Options& o, Environment& env, const std::string& password,
                  std::string bytes) {
  try {
    return WorkbookRun(o, env, password, std::move(bytes));
  } catch (const WorkbookError& e) {
    // The workbook's own names in the message, fit for the terminal.
    throw UsageError(InputName(o) + ": " + text::Displayable(e.what()));
  }
}

}  // namespace

// One request a CSV row; a bad row is skipped with its reason and the run goes on.
int Batch(const Options& o, Environment& env, const std::string& password) {
  std::ifstream file;
  std::istream* in = &env.in;
  // A regular file's reads never wait; a pipe's given by name (a shell's <(command)) may.
  const bool regularFile = *o.csvFile != "-" && IsRegularFile(*o.csvFile);
  if (*o.csvFile != "-") {
    // Opened once, and asked why only when that fails (or opens a folder, as it does here): a
    // named pipe opened first to ask would be left by its reader, and its writer could end.
    file.open(PathFromUtf8(*o.csvFile), std::ios::binary);
    std::error_code error;
    if (!file || std::filesystem::is_directory(PathFromUtf8(*o.csvFile), error)) {
      if (const std::optional<std::string> why = WhyUnreadable(*o.csvFile)) {
        throw UsageError("não foi possível ler \"" + *o.csvFile + "\": " + *why +
                         "; confira o nome e a pasta do arquivo");
      }
      throw UsageError("não foi possível abrir \"" + *o.csvFile + "\"");
    }
    in = &file;
  }
  // A file's rows are read ahead on a thread of their own, while the addresses of the rows
  // before are made (not where the process may run on one processor only, where the two would
  // take turns); a pipe's are read in turn, each as it comes.
  const bool readAhead = regularFile && UsableProcessors() != 1;
  CsvReader reader(*in, readAhead ? nullptr : &env.out);
  if (IsZip(reader.head()))
    return WorkbookBatch(o, env, password, RestOf(*in, reader.BytesRead(), kMostArchiveBytes));
  if (IsCompoundFile(reader.head())) {
    // Excel keeps a workbook encrypted with a password in a compound file too, as the stream
    // "EncryptedPackage" (MS-OFFCRYPTO 2.3.4.4).
    const std::string bytes = RestOf(*in, reader.BytesRead(), kMostArchiveBytes);
    const std::u16string_view mark = u"EncryptedPackage";
    const std::string_view markBytes(reinterpret_cast<const char*>(mark.data()), mark.size() * 2);
    if (bytes.find(markBytes) != std::string::npos) {
      throw UsageError(InputName(o) +
                       " é uma planilha protegida por senha: abra-a, salve uma cópia sem senha e "
                       "dê essa cópia a --csv");
    }
    throw UsageError(InputName(o) +
                     " é uma planilha do Excel antigo (.xls), que não é lida: salve-a como .xlsx "
                     "(Arquivo > Salvar como > Pasta de Trabalho do Excel) ou como CSV UTF-8");
  }
  if (const std::string_view kind = ForeignKind(reader.BytesRead()); !kind.empty()) {
    throw UsageError(InputName(o) + " é " + std::string(kind) +
                     ", não uma lista: abra-o na planilha e salve como .xlsx, .ods ou CSV UTF-8");
  }
  if (o.planilha) {
    throw UsageError("--planilha é a aba de uma planilha .xlsx ou .ods, e " + InputName(o) +
                     " é um CSV");
  }
  const char found = reader.DetectSeparator();
  const char separator = o.inputSeparator.value_or(found);
  reader.SetSeparator(separator);
  // A header the separator given does not read says which one the header uses.
  const std::string hint = separator == found
                               ? std::string()
                               : "; o separador lido é " + SeparatorName(separator) +
                                     ", mas o cabeçalho usa " + SeparatorName(found) +
                                     ": use --separador-entrada " + SeparatorName(found);
  const ListWords words{"o CSV está vazio", "o CSV só tem o cabeçalho", "", hint, std::nullopt};
  CsvRows rows(reader, o.inputSeparator.has_value());
  CsvFile csv{file, reader, readAhead};
  return ListRun(o, env, password, rows, words, &csv, readAhead, nullptr);
}

}  // namespace gerador::cli
