#include "cli/sheets/windows_1252.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "text/utf16.h"
#else
#include <iconv.h>

#include <cerrno>
#endif

namespace gerador::cli {

#ifdef _WIN32

std::string Utf8FromWindows1252(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  std::wstring wide(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(1252, 0, bytes.data(), size, wide.data(), size);
  if (n <= 0) throw std::runtime_error("a conversão de Windows-1252 falhou");
  wide.resize(static_cast<std::size_t>(n));
  return text::Narrow(wide);
}

#else

namespace {

// One converter for the run: opening one costs more than converting a field.
class Converter {
 public:
  Converter() : cd_(iconv_open("UTF-8", "CP1252")) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error("o sistema não converte Windows-1252 (iconv)");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  std::string Convert(std::string_view bytes) {
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t done = iconv(cd_, &in, &inLeft, &to, &toLeft);
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done != static_cast<std::size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      out += "\xEF\xBF\xBD";  // a byte the code page leaves undefined
      ++in;
      --inLeft;
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Utf8FromWindows1252(std::string_view bytes) {
  static Converter converter;
  return converter.Convert(bytes);
}

#endif

}  // namespace gerador::cli
