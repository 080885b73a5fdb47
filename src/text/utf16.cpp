/*
 * Each conversion calls the Windows function twice: first without a buffer to learn the length,
 * then into a string of exactly that size.
 */
#include "text/utf16.h"

#include <windows.h>

#include <limits>
#include <stdexcept>

namespace gerador::text {
namespace {

int Length(std::size_t n) {
  // A larger size would not survive the cast to int, and a length of -1 tells these functions to
  // look for a terminating null.
  if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("texto longo demais para o Windows");
  }
  return static_cast<int>(n);
}

std::optional<std::string> ToUtf8(std::wstring_view utf16, DWORD flags) {
  // The Windows function fails on a length of 0, so empty text is answered here and stays distinct
  // from nullopt.
  if (utf16.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, flags, utf16.data(), Length(utf16.size()), nullptr, 0,
                                    nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, flags, utf16.data(), Length(utf16.size()), out.data(), n, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), Length(utf8.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  return ToUtf8(utf16, 0).value_or(std::string());
}

std::optional<std::string> NarrowExact(std::wstring_view utf16) {
  return ToUtf8(utf16, WC_ERR_INVALID_CHARS);
}

}  // namespace gerador::text
