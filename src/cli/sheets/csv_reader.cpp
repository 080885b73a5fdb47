#include "cli/sheets/csv_reader.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/sheets/utf16_bytes.h"

namespace gerador::cli {

CsvReader::CsvReader(std::istream& in, std::ostream* flushBeforeWaiting)
    : in_(in), flushBeforeWaiting_(flushBeforeWaiting), buffer_(1 << 16, '\0') {
  SetSeparator(',');
  // The mark may come in reads of one or two bytes (a slow pipe): read until three are here or
  // the input ends, then look.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  static constexpr std::string_view kLittleEndianMark = "\xFF\xFE", kBigEndianMark = "\xFE\xFF";
  next_ = end_ = buffer_.data();
  while (end_ - next_ < 3 && ReadMore()) {
  }
  const std::string_view start(next_, static_cast<std::size_t>(end_ - next_));
  if (start.starts_with(kByteOrderMark)) {
    next_ += kByteOrderMark.size();
  } else if (start.starts_with(kLittleEndianMark) || start.starts_with(kBigEndianMark)) {
    // UTF-16, as Excel saves "Texto Unicode": from here on every read is converted to UTF-8.
    utf16_ = start.starts_with(kLittleEndianMark) ? Utf16::kLittleEndian : Utf16::kBigEndian;
    raw_.assign(start.substr(2));
    next_ = end_ = buffer_.data();
  }
}

void CsvReader::SetSeparator(char separator) {
  separator_ = separator;
  endsRun_ = {};
  endsRun_['\n'] = endsRun_['\r'] = endsRun_['"'] = true;
  endsRun_[static_cast<unsigned char>(separator)] = true;
}

char CsvReader::DetectSeparator() {
  // The first line whole in the buffer: move what is there to the front, then read on until its
  // end, which is the first line break outside quotes (a quoted header cell may hold one), so
  // that the answer is the same however the input is pieced.
  if (next_ != buffer_.data()) {
    const std::size_t kept = static_cast<std::size_t>(end_ - next_);
    std::copy(next_, end_, buffer_.data());
    next_ = buffer_.data();
    end_ = next_ + kept;
  }
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  const char* p = next_;
  for (;;) {
    for (; p != end_ && (quoted || *p != '\n'); ++p) {
      if (*p == '"') quoted = !quoted;
      if (quoted) continue;
      commas += *p == ',';
      semicolons += *p == ';';
      tabs += *p == '\t';
    }
    // The buffer keeps its place as it fills, so p stays where the scan got to.
    if (p != end_ || end_ == buffer_.data() + buffer_.size() || !ReadMore()) break;
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

std::size_t CsvReader::ReadSome(char* to, std::size_t most) {
  // What the stream has at hand, waiting only when it has nothing: rows piped in slowly come out
  // as they arrive.
  std::streambuf* source = in_.rdbuf();
  if (source == nullptr || most == 0) return 0;
  if (flushBeforeWaiting_ != nullptr && source->in_avail() <= 0) flushBeforeWaiting_->flush();
  if (source->sgetc() == EOF) return 0;
  const std::streamsize ready =
      std::clamp<std::streamsize>(source->in_avail(), 1, static_cast<std::streamsize>(most));
  return static_cast<std::size_t>(source->sgetn(to, ready));
}

bool CsvReader::ReadMore() {
  const auto room = static_cast<std::size_t>(buffer_.data() + buffer_.size() - end_);
  if (utf16_ == Utf16::kNo) {
    const std::size_t n = ReadSome(end_, room);
    end_ += n;
    return n > 0;
  }
  // UTF-16: whole units are converted, each into at most 3 bytes; a unit split between reads,
  // or the first half of a surrogate pair, waits for the rest, so pieces read as the whole.
  const bool big = utf16_ == Utf16::kBigEndian;
  const auto highSurrogateAt = [&](std::size_t at) {
    const auto lead = static_cast<unsigned char>(raw_[big ? at : at + 1]);
    return lead >= 0xD8 && lead <= 0xDB;
  };
  for (;;) {
    std::size_t take = std::min(raw_.size(), room / 3 * 2) & ~std::size_t{1};
    if (take > 0 && highSurrogateAt(take - 2)) take -= 2;
    if (take > 0) {
      const std::string text = Utf8FromUtf16(std::string_view(raw_).substr(0, take), big);
      end_ = std::copy(text.begin(), text.end(), end_);
      raw_.erase(0, take);
      return true;
    }
    if (room < 6) return false;  // the buffer is full: DetectSeparator reads no further
    char more[4096];
    const std::size_t n = ReadSome(more, sizeof more);
    if (n == 0) {
      if (raw_.empty()) return false;
      // The input ended inside a unit or a pair: what is left is one replacement character.
      raw_.clear();
      end_ = std::copy_n("\xEF\xBF\xBD", 3, end_);
      return true;
    }
    raw_.append(more, n);
  }
}

bool CsvReader::Refill() {
  next_ = end_ = buffer_.data();
  return ReadMore() && next_ != end_;
}

void CsvReader::TakePlainRun(std::string& field) {
  char* p = next_;
  while (p != end_ && !endsRun_[static_cast<unsigned char>(*p)]) ++p;
  field.append(next_, p);
  next_ = p;
}

void CsvReader::SkipRestOfLine(int c) {
  while (c != '\n' && c != EOF) c = Get();
}

CsvReader::Result CsvReader::Next(std::vector<std::string>& fields) {
  fields.clear();
  error_.clear();
  recordLine_ = currentLine_;
  int c = Get();
  if (c == EOF) return Result::kEnd;

  std::string field;
  for (;;) {
    if (c == '"') {
      // Quoted field: up to the closing quote, "" being one quote.
      for (;;) {
        c = Get();
        if (c == EOF) {
          error_ = "aspas sem fechamento";
          return Result::kMalformed;
        }
        if (c == '"') {
          if (Peek() == '"') {
            Get();
            field += '"';
            continue;
          }
          break;
        }
        field += static_cast<char>(c);
      }
      c = Get();
      if (c == '\r' && Peek() == '\n') c = Get();
      if (c != separator_ && c != '\n' && c != EOF) {
        error_ = "texto depois das aspas de fechamento";
        SkipRestOfLine(c);
        return Result::kMalformed;
      }
    } else {
      while (c != separator_ && c != '\n' && c != EOF) {
        if (c != '"' && c != '\r') {
          field += static_cast<char>(c);
          TakePlainRun(field);
          c = Get();
          continue;
        }
        if (c == '"') {
          error_ = "aspas no meio de um campo sem aspas";
          SkipRestOfLine(c);
          return Result::kMalformed;
        }
        if (c == '\r' && Peek() == '\n') {
          c = Get();
          break;
        }
        field += static_cast<char>(c);
        c = Get();
      }
    }
    fields.push_back(std::move(field));
    field.clear();
    if (c != separator_) return Result::kRecord;
    c = Get();
  }
}

std::string CsvField(const std::string& text) {
  if (text.find_first_of(",;\t\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool StartsLikeFormula(std::string_view text) {
  return !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string SpreadsheetText(const std::string& text) {
  return StartsLikeFormula(text) ? "'" + text : text;
}

}  // namespace gerador::cli
