/*
 * Carries stream output to a sink in large blocks and, for a console, regroups it into whole
 * characters. Full buffers, flushes and the destructor all pass through Drain, which also keeps
 * the failed state. A ConsoleSink then holds back a split character until a later write completes
 * it.
 */
#include "cli/system/output_sink.h"

namespace gerador::cli {

SinkBuffer::SinkBuffer(OutputSink& sink, std::size_t size) : sink_(sink), buffer_(size, '\0') {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

SinkBuffer::~SinkBuffer() {
  Drain();
}

bool SinkBuffer::Drain() {
  const std::string_view pending(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The buffer is emptied even when the write fails, so the same bytes are never offered twice.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  if (failed_) return false;
  if (!pending.empty() && !sink_.Write(pending)) failed_ = true;
  return !failed_;
}

SinkBuffer::int_type SinkBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  // With eof there is no character to store: the call asks only for room.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize SinkBuffer::xsputn(const char* s, std::streamsize n) {
  if (n < static_cast<std::streamsize>(buffer_.size())) return std::streambuf::xsputn(s, n);
  if (!Drain()) return 0;
  if (!sink_.Write({s, static_cast<std::size_t>(n)})) {
    failed_ = true;
    return 0;
  }
  return n;
}

int SinkBuffer::sync() {
  return Drain() ? 0 : -1;
}

std::string WholeCharacters::Take(std::string_view bytes) {
  pending_.append(bytes);
  // The last byte that starts a character, at most three back: if its character needs more
  // bytes than are here, it waits.
  std::size_t cut = pending_.size();
  for (std::size_t back = 1; back <= 4 && back <= pending_.size(); ++back) {
    const auto c = static_cast<unsigned char>(pending_[pending_.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t needs = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // For E2 82, the start of a three-byte character, back is 2 and needs is 3, so both bytes
    // wait; once AC arrives, back is 3 and all go.
    if (needs > back) cut = pending_.size() - back;
    break;
  }
  std::string whole = pending_.substr(0, cut);
  pending_.erase(0, cut);
  return whole;
}

bool ConsoleSink::Write(std::string_view bytes) {
  const std::string whole = whole_.Take(bytes);
  // Bytes that only wait count as written.
  return whole.empty() || write_(whole);
}

}  // namespace gerador::cli
