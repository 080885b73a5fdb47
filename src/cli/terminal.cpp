/*
 * Asks for a password on the terminal itself rather than on standard input and output, so
 * redirected streams neither feed it nor receive the prompt. The platform picks one of two bodies
 * with the same order: open, save the mode, turn echo off, prompt, read to the end of the line,
 * restore, close. An empty line gives an empty string, not nullopt.
 */
#include "cli/terminal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace gerador::cli {

#ifdef _WIN32

std::optional<std::string> AskPasswordOnTerminal() {
  const HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  const HANDLE out =
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
    // One of the two may have opened, and it must not leak.
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return std::nullopt;
  }
  DWORD mode = 0, n = 0;
  GetConsoleMode(in, &mode);
  SetConsoleMode(in, (mode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT);
  WriteConsoleW(out, L"Senha: ", 7, &n, nullptr);
  std::wstring line;
  wchar_t c;
  while (ReadConsoleW(in, &c, 1, &n, nullptr) && n == 1 && c != L'\n') {
    if (c != L'\r') line += c;
  }
  // With echo off the user's Enter is not shown, so the cursor is moved on by hand.
  WriteConsoleW(out, L"\r\n", 2, &n, nullptr);
  SetConsoleMode(in, mode);
  CloseHandle(in);
  CloseHandle(out);
  // This first call only measures. The length is passed explicitly, so no terminator is counted.
  const int size = WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

#else

std::optional<std::string> AskPasswordOnTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  termios saved{};
  const bool isTerminal = tcgetattr(fd, &saved) == 0;
  if (isTerminal) {
    termios quiet = saved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // Still shows the newline of Enter while the other characters stay hidden.
    quiet.c_lflag |= ECHONL;
    tcsetattr(fd, TCSAFLUSH, &quiet);
  }
  (void)!write(fd, "Senha: ", 7);
  std::string line;
  char c;
  while (read(fd, &c, 1) == 1 && c != '\n') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (isTerminal) tcsetattr(fd, TCSAFLUSH, &saved);
  close(fd);
  return line;
}

#endif

}  // namespace gerador::cli
