// rtspurl: the entry. Everything but the system's streams, environment and terminal is in
// RunRtspurl.
#include <clocale>
#include <csignal>
#include <exception>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "cli/rtspurl.h"
#include "cli/system/output_sink.h"
#include "cli/system/system_io.h"
#include "cli/system/terminal.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include <fcntl.h>
#include <io.h>

#include "text/utf16.h"
#endif

namespace {

std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  // The UTF-16 command line, so that accented names survive any code page.
  (void)argc, (void)argv;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; i < n; ++i) args.push_back(gerador::text::Narrow(wide[i]));
  LocalFree(wide);
  return args;
#else
  return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  using namespace gerador::cli;
#ifdef _WIN32
  // Input bytes as they are: the texts are UTF-8 and the line ends our own.
  _setmode(_fileno(stdin), _O_BINARY);
#else
  // A closed pipe is a failed write that ends the run as written, not a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Text as UTF-8 whatever the charset of the user's locale; numbers and everything else stay
  // as the C locale has them (the system's reasons are our own words: cli/system/file_reasons.h).
  std::setlocale(LC_CTYPE, "C.UTF-8");
#endif
  std::ios::sync_with_stdio(false);
  const auto outSink = StandardSink(1);
  const auto errSink = StandardSink(2);
  SinkBuffer outBuffer(*outSink), errBuffer(*errSink, 1 << 12);
  std::ostream out(&outBuffer), err(&errBuffer);
  err << std::unitbuf;  // messages as they happen
  int code = kExitRuntimeError;
  try {
    Environment env{std::cin,
                    out,
                    err,
                    EnvironmentVariable,
                    AskPasswordOnTerminal,
                    [&] { return outSink->Failure(); },
                    StandardErrorIsTerminal(),
                    [&] { return outSink->ReaderGone(); }};
    code = RunRtspurl(Arguments(argc, argv), env);
  } catch (const std::exception& e) {
    err << "rtspurl: erro: " << e.what() << "\n";
  }
  err.flush();
  return code;
}
