#pragma once

// The system's converter to UTF-8 (iconv), natively: one a character set for the run, since
// opening one costs more than converting a field. What the character set leaves undefined, or a
// unit that is not one, becomes U+FFFD and `unit` bytes are skipped.

#ifndef _WIN32

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace gerador::cli {

class IconvConverter {
 public:
  IconvConverter(const char* from, std::size_t unit, const char* whatFails)
      : cd_(iconv_open("UTF-8", from)), unit_(unit) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(whatFails);
  }
  ~IconvConverter() { iconv_close(cd_); }
  IconvConverter(const IconvConverter&) = delete;
  IconvConverter& operator=(const IconvConverter&) = delete;

  std::string Convert(std::string_view bytes) {
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[4096];
    while (inLeft > 0) {
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t done = iconv(cd_, &in, &inLeft, &to, &toLeft);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      out += "\xEF\xBF\xBD";
      const std::size_t skip = inLeft < unit_ ? inLeft : unit_;
      in += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
  std::size_t unit_;
};

}  // namespace gerador::cli

#endif
