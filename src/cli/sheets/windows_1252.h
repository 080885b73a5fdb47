#pragma once

// Windows-1252, the code page Excel in Portuguese saves "CSV (separado por vírgulas)" in, read
// with the system's converter (iconv, MultiByteToWideChar).

#include <string>
#include <string_view>

namespace gerador::cli {

// The text as UTF-8. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) become what the system makes of them: U+FFFD here, the C1 control of that value on
// Windows.
std::string Utf8FromWindows1252(std::string_view bytes);

}  // namespace gerador::cli
