#pragma once

// Where rtspurl's output goes: a file, a pipe or a console, behind one small interface that tells
// the system's reason when a write fails.

#include <functional>
#include <streambuf>
#include <string>
#include <string_view>

namespace gerador::cli {

class OutputSink {
 public:
  virtual ~OutputSink() = default;
  // Writes all of the bytes; false on failure, and Failure() tells why.
  virtual bool Write(std::string_view bytes) = 0;
  virtual std::string Failure() const = 0;
  // Whether the write failed because the reader has gone (a closed pipe: "| head").
  virtual bool ReaderGone() const { return false; }
};

// A stream buffer over a sink: output collects in the buffer and goes to the sink when the buffer
// is full and on flush; a block of the buffer's size or more goes to it straight, after what the
// buffer holds. After a failed write every later one fails too, so the stream stays bad.
class SinkBuffer : public std::streambuf {
 public:
  explicit SinkBuffer(OutputSink& sink, std::size_t size = 1 << 16);
  ~SinkBuffer() override;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool Drain();

  OutputSink& sink_;
  std::string buffer_;
  bool failed_ = false;
};

// UTF-8 for a console, which must get whole characters: bytes go in split anywhere; what comes
// out ends at a character boundary, and an unfinished character waits for the next bytes.
// Invalid bytes pass through as they are (the console shows them as U+FFFD).
class WholeCharacters {
 public:
  std::string Take(std::string_view bytes);

 private:
  std::string pending_;
};

// A console: UTF-8 in, whole characters out to `write` (which converts them for the console).
class ConsoleSink : public OutputSink {
 public:
  using Writer = std::function<bool(std::string_view wholeCharacters)>;
  using Reason = std::function<std::string()>;
  ConsoleSink(Writer write, Reason failure)
      : write_(std::move(write)), failure_(std::move(failure)) {}
  bool Write(std::string_view bytes) override;
  std::string Failure() const override { return failure_(); }

 private:
  WholeCharacters whole_;
  Writer write_;
  Reason failure_;
};

}  // namespace gerador::cli
