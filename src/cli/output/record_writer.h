#pragma once

// The output formats: one address per line, CSV with the input columns plus url, an M3U
// playlist, JSON Lines, or a video system's config (config_writers.h).

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <string_view>

#include "rtsp/verdicts.h"

namespace gerador::cli {

// The columns of a request, in the order CSV headers and JSON objects use: Column names a
// position in kColumns.
enum Column : std::size_t { kFabricante, kIp, kPorta, kUsuario, kSenha, kCanal, kStream };
inline constexpr const char* kColumns[] = {"fabricante", "ip",    "porta", "usuario",
                                           "senha",      "canal", "stream"};
constexpr std::size_t kColumnCount = std::size(kColumns);
static_assert(kColumnCount == kStream + 1);

// What messages call each column's value.
inline constexpr std::string_view kColumnLabels[] = {"fabricante", "IP",    "porta", "usuário",
                                                     "senha",      "canal", "stream"};
static_assert(std::size(kColumnLabels) == kColumnCount);
constexpr std::string_view ColumnLabel(std::size_t column) {
  return kColumnLabels[column];
}

// "fabricante, ip, porta, usuario, senha, canal, stream", for the usage text and messages.
std::string ColumnNames();

// One address with the values it was made from (values[i] is column kColumns[i]; fabricante is
// the entry text, stream "primario" or "secundario").
struct Record {
  std::vector<std::string> values;
  std::string url;
  rtsp::Outcome outcome;  // with --testar: what the device answered
  // Where the password is in url, for a config to write a variable in its place; npos: the
  // address has none.
  std::size_t passwordAt = std::string::npos, passwordSize = 0;
  // A JPEG of what the camera sees, for the site sheet, shared by the records of its device;
  // null for none.
  std::shared_ptr<const std::string> picture;
  std::string pictureNote;  // why there is none, when that is known
};

// A device as the site sheet shows it.
struct SheetDevice {
  std::string key;    // the same for every address of the device
  std::string title;  // its name, or what stands for one
  std::vector<std::pair<std::string, std::string>> facts;  // label and value; empty ones left out
};

// A record's address around its password, for a writer to put something else in its place;
// nullopt when the address has none.
struct AroundPassword {
  std::string_view before, after;
};
std::optional<AroundPassword> AroundPasswordOf(const Record& r);

// What a writer shows of each record.
struct OutputShape {
  // The name of each value column (a CSV header, a JSON key): the request's columns unless set.
  std::vector<std::string> names{std::begin(kColumns), std::end(kColumns)};
  std::vector<std::size_t> csvColumns;     // the value columns CSV shows, in order
  std::vector<std::size_t> objectColumns;  // the ones each JSON object holds
  std::vector<std::size_t> textColumns;    // the ones plain text puts before the url
  bool textShowsColumns = false;           // plain text shows textColumns (objectColumns if none)
  // An M3U entry's title; a request's "fabricante ip canal stream" unless set.
  std::function<std::string(const Record&)> title;
  // For configs (go2rtc, Frigate, MediaMTX): the name of the camera whose stream a record is (a
  // device and channel; made fit for each tool there), and whether it is its secondary stream.
  std::function<std::string(const Record&)> camera;
  std::function<bool(const Record&)> secondary;
  // A config writes ${NAME} (go2rtc) or {NAME} (Frigate) in place of the password; empty: the
  // password itself.
  std::string passwordVariable;
  // The addresses are the devices' own (ONVIF), not made from the fields typed: a config writes
  // every byte of them past ASCII percent-encoded.
  bool devicesAddresses = false;
  // For the site sheet: the device a record's address is of (one card each), with what is known
  // of it, and the stream's name on that card.
  std::function<SheetDevice(const Record&)> sheetDevice;
  std::function<std::string(const Record&)> sheetStream;
  // The size the device says a record's stream has ("1920x1080"), for the sheet to flag a stream
  // measured at another; empty: it says none.
  std::function<std::string(const Record&)> announcedResolution;
  std::string generatedBy;  // the tool and its version, at the sheet's foot
  std::string noPicture;    // why a device has no picture, when its records do not say
  bool tested = false;      // each record carries a verdict and its detail
  char csvSeparator = ',';
  bool csvByteOrderMark = false;  // CSV starts with a UTF-8 BOM, which Excel needs to read UTF-8
  // CSV for a spreadsheet to open: a cell it would run as a formula is written as text. Without
  // it the cells are exact, for programs.
  bool csvForSpreadsheets = false;
};

class RecordWriter {
 public:
  virtual ~RecordWriter() = default;
  virtual void Write(const Record& record) = 0;
  // After the last record: what a format writes only once it has them all (a config).
  virtual void End() {}
  // Whether Write reads record.values (plain text needs the url alone).
  virtual bool NeedsValues() const { return true; }
};

// The output formats, by the name --formato takes.
bool IsFormat(std::string_view name);
// Whether a format writes each record on its own, after what it begins with, untested records
// at least: a file's rows may then be made in pieces and their text put together in order.
bool WritesRecordsAlone(std::string_view format);
// The names, in the order --help lists them.
std::vector<std::string> FormatList();
// "texto, csv, m3u ou json", for messages.
std::string FormatNames();
// The same with what --help says of each: "texto (padrão), ..., json (JSON Lines)".
std::string FormatDescriptions();

// A writer of a format IsFormat knows ("": the default, the first listed).
std::unique_ptr<RecordWriter> MakeWriter(std::string_view format, std::ostream& out,
                                         OutputShape shape);

// A JSON string literal for UTF-8 text; invalid bytes become U+FFFD, so the result is always
// valid JSON.
std::string JsonString(const std::string& text);

}  // namespace gerador::cli
