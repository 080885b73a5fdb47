#include "cli/sheets/csv_reader.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace gerador::cli {

CsvReader::CsvReader(std::istream& in, std::ostream* flushBeforeWaiting)
    : in_(in), flushBeforeWaiting_(flushBeforeWaiting), buffer_(1 << 16, '\0') {
  SetSeparator(',');
  // The mark may come in reads of one or two bytes (a slow pipe): read until three are here or
  // the input ends, then look.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  next_ = end_ = buffer_.data();
  while (end_ - next_ < 3 && ReadMore()) {
  }
  if (std::string_view(next_, static_cast<std::size_t>(end_ - next_)).starts_with(kByteOrderMark)) {
    next_ += kByteOrderMark.size();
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

bool CsvReader::ReadMore() {
  // What the stream has at hand, waiting only when it has nothing: rows piped in slowly come out
  // as they arrive.
  std::streambuf* source = in_.rdbuf();
  if (source == nullptr) return false;
  if (flushBeforeWaiting_ != nullptr && source->in_avail() <= 0) flushBeforeWaiting_->flush();
  if (source->sgetc() == EOF) return false;
  char* const limit = buffer_.data() + buffer_.size();
  const std::streamsize ready = std::clamp<std::streamsize>(
      source->in_avail(), 1, static_cast<std::streamsize>(limit - end_));
  end_ += source->sgetn(end_, ready);
  return true;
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

std::string CsvField(const std::string& text, char separator) {
  const char special[] = {separator, '"', '\r', '\n', '\0'};
  if (text.find_first_of(special) == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace gerador::cli
