#include "cli/sheets/csv_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "cli/sheets/utf16_bytes.h"

namespace gerador::cli {

CsvReader::CsvReader(std::istream& in, std::ostream* flushBeforeWaiting, std::size_t bufferSize)
    : in_(&in),
      flushBeforeWaiting_(flushBeforeWaiting),
      buffer_(std::max<std::size_t>(bufferSize, 64), '\0') {
  SetSeparator(',');
  // The first bytes may come in reads of one or two (a slow pipe): read until eight are here (a
  // byte order mark, what a workbook begins with) or the input ends, then look.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  static constexpr std::string_view kLittleEndianMark = "\xFF\xFE", kBigEndianMark = "\xFE\xFF";
  record_ = next_ = end_ = buffer_.data();
  while (end_ - next_ < 8 && ReadMore()) {
  }
  const std::string_view start(next_, static_cast<std::size_t>(end_ - next_));
  head_ = start.substr(0, 8);
  if (start.starts_with(kByteOrderMark)) {
    next_ += kByteOrderMark.size();
  } else if (start.starts_with(kLittleEndianMark) || start.starts_with(kBigEndianMark)) {
    // UTF-16, as Excel saves "Texto Unicode": from here on every read is converted to UTF-8.
    utf16_ = start.starts_with(kLittleEndianMark) ? Utf16::kLittleEndian : Utf16::kBigEndian;
    raw_.assign(start.substr(2));
    next_ = end_ = buffer_.data();
  }
}

CsvReader::CsvReader(std::istream& in, char separator, long row)
    : in_(&in), flushBeforeWaiting_(nullptr), buffer_(kBufferSize, '\0'), currentRow_(row) {
  SetSeparator(separator);
  record_ = next_ = end_ = buffer_.data();
}

CsvReader::CsvReader(std::string bytes, std::size_t from, std::size_t to, char separator, long row)
    : in_(nullptr), flushBeforeWaiting_(nullptr), buffer_(std::move(bytes)), currentRow_(row) {
  SetSeparator(separator);
  record_ = next_ = buffer_.data() + from;
  end_ = buffer_.data() + to;
}

void CsvReader::SetSeparator(char separator) {
  separator_ = separator;
  stops_ = StopBytes({separator, '"', '\r', '\n'});
  ForgetBlock();
}

char CsvReader::DetectSeparator() {
  // The first line whole in the buffer: move what is there to the front, then read on until its
  // end, which is the first line break outside quotes (a quoted header cell may hold one), so
  // that the answer is the same however the input is pieced.
  if (next_ != buffer_.data()) {
    const std::size_t kept = static_cast<std::size_t>(end_ - next_);
    std::copy(next_, end_, buffer_.data());
    record_ = next_ = buffer_.data();
    end_ = next_ + kept;
  }
  ForgetBlock();
  // A first line longer than the buffer is looked at up to the same place whatever the pieces:
  // UTF-16 stops filling the buffer up to 5 bytes short of its end, where a character might not
  // fit, and how short depends on the reads.
  const char* const limit = buffer_.data() + buffer_.size() - 6;
  if (!crLineEnds_) FindLineEnds(limit);
  std::size_t commas = 0, semicolons = 0, tabs = 0;
  bool quoted = false;
  const char* p = next_;
  for (;;) {
    for (const char* stop = std::min<const char*>(end_, limit); p < stop && (quoted || *p != '\n');
         ++p) {
      if (*p == '"') quoted = !quoted;
      if (quoted) continue;
      commas += *p == ',';
      semicolons += *p == ';';
      tabs += *p == '\t';
    }
    // The buffer keeps its place as it fills, so p stays where the scan got to.
    if (p != end_ || p >= limit || !ReadMore()) break;
  }
  if (semicolons > commas && semicolons >= tabs) return ';';
  if (tabs > commas && tabs > semicolons) return '\t';
  return ',';
}

void CsvReader::FindLineEnds(const char* limit) {
  // The first line break outside quotes, and the byte after it.
  bool quoted = false;
  const char* p = next_;
  for (;;) {
    for (const char* stop = std::min<const char*>(end_, limit); p < stop; ++p) {
      if (*p == '"') quoted = !quoted;
      if (!quoted && (*p == '\r' || *p == '\n')) break;
    }
    if (p < end_ && (*p == '\n' || p + 1 < end_)) break;
    if (p >= limit || !ReadMore()) break;
  }
  // A CR alone ends the line (a Mac's old saves): every CR is read as an LF from here on. Told
  // only by bytes before the limit, which are the same however the input came in pieces.
  if (p + 1 < std::min<const char*>(end_, limit) && *p == '\r' && p[1] != '\n') {
    crLineEnds_ = true;
    std::replace(next_, end_, '\r', '\n');
    ForgetBlock();
  }
}

std::size_t CsvReader::ReadSome(char* to, std::size_t most) {
  // What the stream has at hand, waiting only when it has nothing: rows piped in slowly come out
  // as they arrive. What it has is what it holds and what the system says is there to read (the
  // rest of a file, what a pipe holds), taken in one read straight into the buffer.
  std::streambuf* source = in_ != nullptr ? in_->rdbuf() : nullptr;
  if (source == nullptr || most == 0) return 0;
  std::streamsize ready = source->in_avail();
  if (ready <= 0) {
    if (flushBeforeWaiting_ != nullptr) flushBeforeWaiting_->flush();
    if (source->sgetc() == EOF) return 0;
    ready = source->in_avail();
  }
  ready = std::clamp<std::streamsize>(ready, 1, static_cast<std::streamsize>(most));
  return static_cast<std::size_t>(source->sgetn(to, ready));
}

bool CsvReader::ReadMore() {
  const auto room = static_cast<std::size_t>(buffer_.data() + buffer_.size() - end_);
  if (utf16_ == Utf16::kNo) {
    const std::size_t n = ReadSome(end_, room);
    if (crLineEnds_) std::replace(end_, end_ + n, '\r', '\n');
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
      char* const from = end_;
      end_ = std::copy(text.begin(), text.end(), end_);
      if (crLineEnds_) std::replace(from, end_, '\r', '\n');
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
  record_ = next_ = end_ = buffer_.data();
  ForgetBlock();
  return ReadMore() && next_ != end_;
}

bool CsvReader::ReadOnInRecord() {
  const auto kept = static_cast<std::size_t>(end_ - record_);
  if (record_ != buffer_.data()) std::memmove(buffer_.data(), record_, kept);
  if (buffer_.size() - kept < buffer_.size() / 4) buffer_.resize(buffer_.size() * 2);
  record_ = next_ = buffer_.data();
  end_ = record_ + kept;
  ForgetBlock();
  return ReadMore();
}

void CsvReader::SkipRestOfLine(std::size_t at) {
  const char* p = record_ + at;
  for (;;) {
    if (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end_ - p))) {
      ++currentRow_;
      next_ = static_cast<char*>(const_cast<void*>(lf)) + 1;
      return;
    }
    if (!Refill()) return;
    p = next_;
  }
}

bool CsvReader::TakeUnquoted(std::size_t& at) {
  const std::size_t start = at;
  for (;;) {
    const char* p = FindStop(record_ + at);
    at = static_cast<std::size_t>(p - record_);
    if (p == end_) {
      if (ReadOnInRecord()) continue;
      break;  // the end of the input ends the field
    }
    if (*p == '"') {
      error_ = "aspas no meio de um campo sem aspas";
      SkipRestOfLine(at);
      return false;
    }
    if (*p == '\r') {
      // CR LF ends the record; a CR alone is the field's.
      if (Have(at + 1) && record_[at + 1] == '\n') break;
      ++at;
      continue;
    }
    break;  // the separator or LF
  }
  spans_.emplace_back(start, at - start);
  if (at < static_cast<std::size_t>(end_ - record_) && record_[at] == '\r') ++at;  // on to the LF
  return true;
}

bool CsvReader::TakeQuoted(std::size_t& at) {
  // The text closes up in place over each "" taken for one quote: it never outgrows its field.
  const std::size_t start = at + 1;
  std::size_t from = start, to = start;
  const auto keep = [&](std::size_t until) {  // the text from `from` up to `until`
    if (to != from) std::memmove(record_ + to, record_ + from, until - from);
    to += until - from;
    from = until;
  };
  for (;;) {
    const auto size = static_cast<std::size_t>(end_ - record_);
    const void* quote = std::memchr(record_ + from, '"', size - from);
    if (quote == nullptr) {
      keep(size);
      if (ReadOnInRecord()) continue;
      error_ = "aspas sem fechamento";
      endedInsideQuotes_ = true;
      next_ = end_;
      return false;
    }
    keep(static_cast<std::size_t>(static_cast<const char*>(quote) - record_));
    if (Have(from + 1) && record_[from + 1] == '"') {
      record_[to++] = '"';
      from += 2;
      continue;
    }
    break;
  }
  spans_.emplace_back(start, to - start);
  at = from + 1;  // after the closing quote: the separator, CR LF, LF or the end of the input
  if (!Have(at)) return true;
  if (record_[at] == '\r' && Have(at + 1) && record_[at + 1] == '\n') ++at;
  if (record_[at] == separator_ || record_[at] == '\n') return true;
  error_ = "texto depois das aspas de fechamento";
  SkipRestOfLine(at);
  return false;
}

CsvReader::Result CsvReader::Next(std::vector<std::string_view>& fields) {
  fields.clear();
  error_.clear();
  recordRow_ = currentRow_;
  // Most records are unquoted fields wholly in the buffer, read here a block at a time: its
  // separators up to the first LF end the fields. A quote, or a CR other than the LF's, sends the
  // record to the whole rules, read again from its start (nothing was changed or counted yet).
  if (next_ != end_) {
    record_ = next_;
    const char* field = next_;
    for (const char* block = next_; block < end_; block += StopBytes::kBlock) {
      const StopBits bits = stops_.Find(block, end_);
      const std::uint64_t lf = bits.lineFeeds & (~bits.lineFeeds + 1);  // the first, or none
      const std::uint64_t before = lf - 1;  // every byte before it; all of them when none
      // A CR just before it, or a quote there, which is told apart below.
      const std::uint64_t crLf = (lf >> 1) & bits.others;
      if ((bits.others & before & ~crLf) != 0) break;
      for (std::uint64_t seps = bits.separators & before; seps != 0; seps &= seps - 1) {
        const char* p = block + std::countr_zero(seps);
        fields.emplace_back(field, static_cast<std::size_t>(p - field));
        field = p + 1;
      }
      if (lf == 0) continue;
      const char* p = block + std::countr_zero(lf);
      if (crLf != 0 && p[-1] != '\r') break;  // a quote right before the LF
      fields.emplace_back(field, static_cast<std::size_t>(p - (crLf != 0) - field));
      ++currentRow_;
      next_ = const_cast<char*>(p) + 1;
      return Result::kRecord;
    }
    fields.clear();
  }
  return ReadRecord(fields);
}

CsvReader::Result CsvReader::ReadRecord(std::vector<std::string_view>& fields) {
  fields.clear();  // what the one pass took before it gave up
  spans_.clear();
  if (next_ == end_ && !Refill()) return Result::kEnd;
  record_ = next_;
  std::size_t at = 0;
  for (;;) {          // a field a turn, from its first byte
    if (!Have(at)) {  // the input ends after a separator
      spans_.emplace_back(at, 0);
      break;
    }
    const bool ok = record_[at] == '"' ? TakeQuoted(at) : TakeUnquoted(at);
    if (!ok) {
      spans_.clear();
      record_ = next_;
      return Result::kMalformed;
    }
    if (!Have(at)) break;
    if (record_[at++] == separator_) continue;
    ++currentRow_;  // the LF
    break;
  }
  next_ = record_ + at;
  for (const auto& [offset, size] : spans_) fields.emplace_back(record_ + offset, size);
  return Result::kRecord;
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
