#pragma once

// An input stream that hands out its text a few bytes at a time, as a slow pipe does: each read
// of the underlying buffer gets at most `chunk` bytes, and nothing more is announced as ready.

#include <algorithm>
#include <istream>
#include <streambuf>
#include <string>

namespace gerador::testing {

class ChunkedBuffer : public std::streambuf {
 public:
  ChunkedBuffer(std::string text, std::size_t chunk) : text_(std::move(text)), chunk_(chunk) {}

 protected:
  int_type underflow() override {
    if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (offset_ >= text_.size()) return traits_type::eof();
    const std::size_t n = std::min(chunk_, text_.size() - offset_);
    char* begin = text_.data() + offset_;
    setg(begin, begin, begin + n);
    offset_ += n;
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text_;
  std::size_t chunk_;
  std::size_t offset_ = 0;
};

class ChunkedInput : public std::istream {
 public:
  ChunkedInput(std::string text, std::size_t chunk)
      : std::istream(nullptr), buffer_(std::move(text), chunk) {
    rdbuf(&buffer_);
  }

 private:
  ChunkedBuffer buffer_;
};

}  // namespace gerador::testing
