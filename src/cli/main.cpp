// rtspurl: the entry. Everything but the platform's environment and terminal is in RunRtspurl.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "cli/rtspurl.h"
#include "cli/terminal.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::optional<std::string> GetEnv(const std::string& name) {
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  // The UTF-16 command line, so that accented names survive any code page.
  (void)argc, (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Bytes in and out as they are: the texts are UTF-8 and the line ends our own.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  std::ios::sync_with_stdio(false);
  gerador::cli::Environment env{std::cin, std::cout, std::cerr, GetEnv,
                                gerador::cli::AskPasswordOnTerminal};
  const int code = gerador::cli::RunRtspurl(Arguments(argc, argv), env);
  std::cout.flush();
  return code;
}
