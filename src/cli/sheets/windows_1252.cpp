#include "cli/sheets/windows_1252.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>

#include "text/utf16.h"
#else
#include "cli/sheets/iconv_converter.h"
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

std::string Utf8FromWindows1252(std::string_view bytes) {
  // One a thread: a converter keeps state as it goes, and a file's pieces are read side by side.
  static thread_local IconvConverter converter("CP1252", 1,
                                               "o sistema não converte Windows-1252 (iconv)");
  return converter.Convert(bytes);
}

#endif

}  // namespace gerador::cli
