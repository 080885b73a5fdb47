#include "cli/sheets/utf16_bytes.h"

#include <stdexcept>

#ifdef _WIN32
#include "text/utf16.h"
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace gerador::cli {

#ifdef _WIN32

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    wide[i] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return text::Narrow(wide);
}

#else

namespace {

// One converter a byte order for the run: opening one costs more than converting a read.
class Converter {
 public:
  explicit Converter(const char* from) : cd_(iconv_open("UTF-8", from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("o sistema não converte UTF-16 (iconv)");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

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
      out += "\xEF\xBF\xBD";  // an unpaired surrogate: one unit goes
      const std::size_t skip = inLeft < 2 ? inLeft : 2;
      in += skip;
      inLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  static Converter littleEndian("UTF-16LE"), bigEndianOrder("UTF-16BE");
  return (bigEndian ? bigEndianOrder : littleEndian).Convert(bytes);
}

#endif

}  // namespace gerador::cli
