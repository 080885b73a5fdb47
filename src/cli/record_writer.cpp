/*
 * Turns records into plain text, CSV, an M3U playlist or JSON Lines, with one writer class for
 * each. MakeWriter picks the class by name from kFormats, the table that the name checks and the
 * help lists read too. Each writer sends a record to the stream as soon as Write gets it and keeps
 * none. The CSV and M3U writers put their header out in the constructor, so making one already
 * writes to the stream.
 */
#include "cli/record_writer.h"

#include "cli/csv_reader.h"
#include "cli/text_wrap.h"
#include "text/ascii_text.h"

namespace gerador::cli {
namespace {

// One line per address; tab-separated when more than the address is shown.
class TextWriter : public RecordWriter {
 public:
  TextWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {}
  void Write(const Record& r) override {
    if (shape_.textShowsColumns) {
      for (std::size_t c : shape_.objectColumns) out_ << r.values[c] << '\t';
    }
    out_ << r.url;
    if (shape_.tested)
      out_ << '\t' << rtsp::VerdictName(r.outcome.verdict) << '\t' << r.outcome.detail;
    out_ << '\n';
  }
  // Must agree with the condition in Write: when this is false the caller may leave r.values
  // empty, and Write then does not index it.
  bool NeedsValues() const override { return shape_.textShowsColumns; }

 private:
  // Held by reference: the stream must outlive the writer.
  std::ostream& out_;
  OutputShape shape_;
};

// Header and rows walk csvColumns in the same order, then add url and, in a tested run, the
// verdict and its detail. With csvColumns {1, 2} and no test the header is "ip,porta,url". Lines
// end in CRLF, the usual line end of CSV.
class CsvWriter : public RecordWriter {
 public:
  CsvWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {
    for (std::size_t c : shape_.csvColumns) out_ << kColumns[c] << ',';
    out_ << (shape_.tested ? "url,resultado,detalhe\r\n" : "url\r\n");
  }
  void Write(const Record& r) override {
    // csvColumns holds positions in kColumns, so r.values must reach the highest one listed.
    for (std::size_t c : shape_.csvColumns) out_ << CsvField(r.values[c]) << ',';
    out_ << CsvField(r.url);
    if (shape_.tested)
      out_ << ',' << CsvField(std::string(rtsp::VerdictName(r.outcome.verdict))) << ','
           << CsvField(r.outcome.detail);
    out_ << "\r\n";
  }

 private:
  std::ostream& out_;
  OutputShape shape_;
};

// A playlist; after a test, of the addresses that played only.
class M3uWriter : public RecordWriter {
 public:
  // The header goes out even if no record follows, which leaves a valid empty playlist.
  M3uWriter(std::ostream& out, bool tested) : out_(out), tested_(tested) { out_ << "#EXTM3U\n"; }
  void Write(const Record& r) override {
    if (tested_ && r.outcome.verdict != rtsp::Verdict::kOk) return;
    // The title reads these four columns whatever the shape lists, so this writer keeps the
    // default NeedsValues, true.
    std::string title = r.values[kFabricante] + " " + r.values[kIp] + " canal " + r.values[kCanal] +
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
    // A length of -1 is how extended M3U marks a stream of unknown duration.
    out_ << "#EXTINF:-1," << title << '\n' << url << '\n';
  }

 private:
  std::ostream& out_;
  bool tested_;
};

// One object per line. Each column ends with a comma, which is right because url always follows,
// even with no columns at all. The keys are written unescaped: those in kColumns are plain ASCII
// words.
class JsonWriter : public RecordWriter {
 public:
  JsonWriter(std::ostream& out, OutputShape shape) : out_(out), shape_(std::move(shape)) {}
  void Write(const Record& r) override {
    out_ << '{';
    for (std::size_t c : shape_.objectColumns) {
      out_ << '"' << kColumns[c] << "\":" << JsonString(r.values[c]) << ',';
    }
    out_ << "\"url\":" << JsonString(r.url);
    if (shape_.tested) {
      out_ << ",\"resultado\":" << JsonString(std::string(rtsp::VerdictName(r.outcome.verdict)))
           << ",\"detalhe\":" << JsonString(r.outcome.detail);
    }
    out_ << "}\n";
  }

 private:
  std::ostream& out_;
  OutputShape shape_;
};

// The length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Length(const std::string& s, std::size_t i) {
  // Unsigned, because where char is signed, bytes from 0x80 up would be negative and fail the
  // range tests below.
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  unsigned min;
  if (c < 0x80) return 1;
  // min is the smallest code point that needs n bytes, checked at the end. 0xC0 and 0xC1 are left
  // out as they could only begin an overlong form, and 0xF5 and up would pass 0x10FFFF.
  if (c >= 0xC2 && c <= 0xDF)
    n = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF)
    n = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4)
    n = 4, min = 0x10000;
  else
    return 0;
  // A sequence cut off by the end of the text is invalid; this also keeps the loop inside the
  // string.
  if (i + n > s.size()) return 0;
  // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. For C3
  // A9, 0xC3 gives 3, then 3 << 6 | 0x29 is 0xE9, "é".
  unsigned cp = c & (0xFF >> (n + 1));
  for (std::size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Refuses overlong forms (E0 80 80 gives 0, below 0x800), values past Unicode's end (F4 90 80 80
  // gives 0x110000) and the UTF-16 surrogates.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string JsonString(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = Utf8Length(text, i);
    if (n == 0) {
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
  // A plain function pointer, which a lambda without captures converts to, so the table can be
  // constexpr.
  std::unique_ptr<RecordWriter> (*make)(std::ostream& out, OutputShape shape);
};

constexpr Format kFormats[] = {
    {"texto", " (padrão)",
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<TextWriter>(out, std::move(shape));
     }},
    {"csv", "",
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<CsvWriter>(out, std::move(shape));
     }},
    {"m3u", "",
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<M3uWriter>(out, shape.tested);
     }},
    {"json", " (JSON Lines)",
     [](std::ostream& out, OutputShape shape) -> std::unique_ptr<RecordWriter> {
       return std::make_unique<JsonWriter>(out, std::move(shape));
     }},
};

// The match is exact, case included; null for a name not in the table.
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
    // A description brings its own leading space, so "texto" and " (padrão)" join as they are.
    names.push_back(std::string(f.name) + (withDescriptions ? std::string(f.description) : ""));
  }
  return JoinAlternatives(names);
}

}  // namespace

std::string ColumnNames() {
  std::string out;
  for (const char* column : kColumns) out += (out.empty() ? "" : ", ") + std::string(column);
  return out;
}

bool IsFormat(std::string_view name) {
  return FormatNamed(name) != nullptr;
}

std::string FormatNames() {
  return Listed(false);
}

std::string FormatDescriptions() {
  return Listed(true);
}

std::unique_ptr<RecordWriter> MakeWriter(std::string_view format, std::ostream& out,
                                         OutputShape shape) {
  // An empty name takes the first entry. An unknown one gives a null writer, so callers check
  // IsFormat first or test the result.
  const Format* f = format.empty() ? &kFormats[0] : FormatNamed(format);
  return f != nullptr ? f->make(out, std::move(shape)) : nullptr;
}

}  // namespace gerador::cli
