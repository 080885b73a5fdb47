/*
 * Turns UTF-16 bytes of either order into UTF-8: through wide characters on Windows, through an
 * iconv converter for each order elsewhere.
 */
#include "cli/sheets/utf16_bytes.h"

#include <stdexcept>

#ifdef _WIN32
#include "text/utf16.h"
#else
#include "cli/sheets/iconv_converter.h"
#endif

namespace gerador::cli {

#ifdef _WIN32

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  // Halving rounds down, so the loop never reads past the end; a lone last byte is ignored.
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
    // Little-endian 41 00 gives 0x00 << 8 | 0x41 = 0x0041, the letter A.
    wide[i] = static_cast<wchar_t>(bigEndian ? first << 8 | second : second << 8 | first);
  }
  return text::Narrow(wide);
}

#else

std::string Utf8FromUtf16(std::string_view bytes, bool bigEndian) {
  // An unpaired surrogate: its unit of two bytes goes.
  // One a thread, as for Windows-1252.
  static thread_local IconvConverter littleEndian("UTF-16LE", 2,
                                                  "o sistema não converte UTF-16 (iconv)");
  // Both converters are built on a thread's first call, whichever order it asks for.
  static thread_local IconvConverter bigEndianOrder("UTF-16BE", 2,
                                                    "o sistema não converte UTF-16 (iconv)");
  return (bigEndian ? bigEndianOrder : littleEndian).Convert(bytes);
}

#endif

}  // namespace gerador::cli
