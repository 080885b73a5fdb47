#include "cli/output/record_writer.h"

#include "cli/output/config_writers.h"
#include "cli/output/site_sheet.h"
#include "cli/sheets/csv_reader.h"
#include "cli/wording/text_wrap.h"
#include "text/ascii_text.h"
#include "text/utf8.h"

namespace gerador::cli {
namespace {

// What a test measured of each stream, as columns of their own after the verdict and detail.
struct MeasuredColumn {
  const char* name;
  // A pointer to member: applied to a record's measurements it picks the string for this column.
  std::string rtsp::Measured::*value;
};
// The CSV header, the CSV rows and the JSON objects walk this table in order, which keeps a value
// under its heading.
constexpr MeasuredColumn kMeasuredColumns[] = {
    {"codec", &rtsp::Measured::codec},
    {"resolucao_medida", &rtsp::Measured::resolution},
    {"fps", &rtsp::Measured::frameRate},
    {"transporte", &rtsp::Measured::transport},
    {"autenticacao", &rtsp::Measured::authentication},
};

// One line per address; tab-separated when more than the address is shown.
class TextWriter : public RecordWriter {
 public:
  TextWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {}
  void Write(const Record& r) override {
    if (shape_.textShowsColumns) {
      // With no text columns chosen, the columns of the JSON objects are shown instead. A tab
      // follows each value because the address always comes after.
      for (std::size_t c : shape_.textColumns.empty() ? shape_.objectColumns : shape_.textColumns) {
        out_ << r.values[c] << '\t';
      }
    }
    if (!shape_.tested) {
      // The address alone, as a batch writes most: straight into the stream's buffer, a failure
      // kept in the stream's state as its own writes keep it.
      std::streambuf& buffer = *out_.rdbuf();
      const auto size = static_cast<std::streamsize>(r.url.size());
      if (buffer.sputn(r.url.data(), size) != size || buffer.sputc('\n') == EOF) {
        out_.setstate(std::ios::badbit);
      }
      return;
    }
    out_ << r.url << '\t' << rtsp::VerdictName(r.outcome.verdict) << '\t' << r.outcome.detail
         << '\n';
  }
  // Write reads r.values under this same flag, so a record that carries only its url is enough
  // when the flag is off.
  bool NeedsValues() const override { return shape_.textShowsColumns; }

 private:
  std::ostream& out_;
  OutputShape shape_;
};

class CsvWriter : public RecordWriter {
 public:
  CsvWriter(std::ostream& out, OutputShape shape)
      : out_(out), shape_(std::move(shape)), separator_(shape_.csvSeparator) {
    // The mark has to be the first bytes of the output, hence before the header and not with the
    // first row.
    if (shape_.csvByteOrderMark) out_ << "\xEF\xBB\xBF";
    // Each name brings its separator along, as url always follows; with no columns chosen the line
    // starts at url.
    for (std::size_t c : shape_.csvColumns) out_ << Field(shape_.names[c]) << separator_;
    out_ << "url";
    if (shape_.tested) {
      out_ << separator_ << "resultado" << separator_ << "detalhe";
      for (const MeasuredColumn& m : kMeasuredColumns) out_ << separator_ << m.name;
    }
    out_ << "\r\n";
  }
  void Write(const Record& r) override {
    for (std::size_t c : shape_.csvColumns) out_ << Field(r.values[c]) << separator_;
    out_ << Field(r.url);
    if (shape_.tested) {
      out_ << separator_ << Field(std::string(rtsp::VerdictName(r.outcome.verdict))) << separator_
           << Field(r.outcome.detail);
      for (const MeasuredColumn& m : kMeasuredColumns) {
        out_ << separator_ << Field(r.outcome.measured.*m.value);
      }
    }
    out_ << "\r\n";
  }

 private:
  std::string Field(const std::string& text) const {
    // Quoting comes last, so that it covers the text as SpreadsheetText leaves it.
    return CsvField(shape_.csvForSpreadsheets ? SpreadsheetText(text) : text);
  }

  std::ostream& out_;
  OutputShape shape_;
  char separator_;
};

// A playlist; after a test, of the addresses that played only.
class M3uWriter : public RecordWriter {
 public:
  M3uWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {
    out_ << "#EXTM3U\n";
  }
  void Write(const Record& r) override {
    if (shape_.tested && r.outcome.verdict != rtsp::Verdict::kOk) return;
    // Without a title function the title is built from the record's values; an empty kCanal drops
    // the word "canal" along with the number.
    std::string title = shape_.title
                            ? shape_.title(r)
                            : r.values[kFabricante] + " " + r.values[kIp] +
                                  (r.values[kCanal].empty() ? "" : " canal " + r.values[kCanal]) +
                                  " " + r.values[kStream];
    for (char& c : title) {
      if (c == '\r' || c == '\n') c = ' ';  // one line per directive
    }
    // A line break in an address would end the entry: escaped as players decode it.
    std::string url;
    for (char c : r.url) {
      if (c == '\r')
        url += "%0D";
      else if (c == '\n')
        url += "%0A";
      else
        url += c;
    }
    // The -1 is the playlist convention for a stream of no known length.
    out_ << "#EXTINF:-1," << title << '\n' << url << '\n';
  }

 private:
  std::ostream& out_;
  OutputShape shape_;
};

class JsonWriter : public RecordWriter {
 public:
  JsonWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {}
  void Write(const Record& r) override {
    out_ << '{';
    // Every pair ends in a comma because "url" follows, so the object stays valid even with no
    // columns.
    for (std::size_t c : shape_.objectColumns) {
      out_ << JsonString(shape_.names[c]) << ':' << JsonString(r.values[c]) << ',';
    }
    out_ << "\"url\":" << JsonString(r.url);
    if (shape_.tested) {
      out_ << ",\"resultado\":" << JsonString(std::string(rtsp::VerdictName(r.outcome.verdict)))
           << ",\"detalhe\":" << JsonString(r.outcome.detail);
      for (const MeasuredColumn& m : kMeasuredColumns) {
        // Measured values are strings, so fps too is written in quotes, and one that is empty is
        // written as "".
        out_ << ',' << JsonString(m.name) << ':' << JsonString(r.outcome.measured.*m.value);
      }
    }
    out_ << "}\n";
  }

 private:
  std::ostream& out_;
  OutputShape shape_;
};

// The length of the valid UTF-8 sequence at s[i], or 0.
}  // namespace

// Gives a quoted string that fits on one line, since line breaks inside it are escaped; JSON Lines
// relies on that, and the config writers use it for their YAML keys and addresses.
std::string JsonString(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = text::Utf8Length(text, i);
    if (n == 0) {
      // One replacement per bad byte: two stray bytes in a row give two of them, and the loop
      // still moves forward.
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (n > 1) {
      out.append(text, i, n);
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (text::IsControl(static_cast<char>(c))) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
    i += n;
  }
  return out + "\"";
}

namespace {

// The formats, in the order --help lists them; the first is the default.
struct Format {
  std::string_view name;
  std::string_view description;  // what --help adds after the name
  // Each record's text is its own, after what the writer begins with: a file's rows can be
  // written in pieces made apart. Not so where records wait for the end or for one another.
  bool recordsAlone;
  // A plain function pointer, so the table can be constexpr; the lambdas put in it must capture
  // nothing.
  std::unique_ptr<RecordWriter> (*make)(std::ostream& out, OutputShape shape);
};

constexpr Format kFormats[] = {
    {"texto", " (padrão)", true,
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       // The return type is spelled out on this lambda because make_unique gives a pointer to the
       // derived writer, and a lambda returning that would not convert to the type of make.
       return std::make_unique<TextWriter>(out, std::move(shape));
     }},
    {"csv", "", true,
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<CsvWriter>(out, std::move(shape));
     }},
    {"m3u", "", true,
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<M3uWriter>(out, std::move(shape));
     }},
    {"json", " (JSON Lines)", true,
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<JsonWriter>(out, std::move(shape));
     }},
    {"html", " (a ficha do local: uma página para imprimir, com cada aparelho)", false,
     [](std::ostream& out, OutputShape shape) {
       return MakeSiteSheetWriter(out, std::move(shape));
     }},
    {kConfigTools[0].format, " (streams: do go2rtc)", false,
     [](std::ostream& out, OutputShape shape) {
       return MakeConfigWriter(kConfigTools[0], out, std::move(shape));
     }},
    {kConfigTools[1].format, " (cameras: do Frigate)", false,
     [](std::ostream& out, OutputShape shape) {
       return MakeConfigWriter(kConfigTools[1], out, std::move(shape));
     }},
    {kConfigTools[2].format, " (paths: do MediaMTX)", false,
     [](std::ostream& out, OutputShape shape) {
       return MakeConfigWriter(kConfigTools[2], out, std::move(shape));
     }},
};
// The entries above take the config tools by position, so a fourth tool would go unlisted without
// this check; adding one means adding its entry and raising the count.
static_assert(std::size(kConfigTools) == 3);

// The match is exact, case included, and null means unknown. The empty name is unknown here too:
// callers that accept it as the default replace it first.
const Format* FormatNamed(std::string_view name) {
  for (const Format& f : kFormats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// "a, b, c ou d" from the formats.
std::string Listed(bool withDescriptions) {
  std::vector<std::string> names;
  for (const Format& f : kFormats) {
    names.push_back(std::string(f.name) + (withDescriptions ? std::string(f.description) : ""));
  }
  return JoinAlternatives(names);
}

}  // namespace

std::optional<AroundPassword> AroundPasswordOf(const Record& r) {
  if (r.passwordAt == std::string::npos) return std::nullopt;
  const std::string_view url = r.url;
  return AroundPassword{url.substr(0, r.passwordAt), url.substr(r.passwordAt + r.passwordSize)};
}

std::string ColumnNames() {
  std::string out;
  for (const char* column : kColumns) out += (out.empty() ? "" : ", ") + std::string(column);
  return out;
}

bool IsFormat(std::string_view name) {
  return FormatNamed(name) != nullptr;
}

// An empty format counts as the first one and gives true; an unknown name gives false.
bool WritesRecordsAlone(std::string_view format) {
  const Format* f = format.empty() ? &kFormats[0] : FormatNamed(format);
  return f != nullptr && f->recordsAlone;
}

std::vector<std::string> FormatList() {
  std::vector<std::string> names;
  for (const Format& f : kFormats) names.emplace_back(f.name);
  return names;
}

std::string FormatNames() {
  return Listed(false);
}

std::string FormatDescriptions() {
  return Listed(true);
}

// Returns null for an unknown name. An empty one gives the default writer, although IsFormat
// refuses it, so a check made beforehand has to let the empty name through.
std::unique_ptr<RecordWriter> MakeWriter(std::string_view format, std::ostream& out,
                                         OutputShape shape) {
  const Format* f = format.empty() ? &kFormats[0] : FormatNamed(format);
  return f != nullptr ? f->make(out, std::move(shape)) : nullptr;
}

}  // namespace gerador::cli
