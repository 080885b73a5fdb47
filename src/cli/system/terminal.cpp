#include "cli/system/terminal.h"

#include "cli/system/environment.h"

#ifdef _WIN32
#include <windows.h>

#include "text/utf16.h"
#else
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#endif

namespace gerador::cli {

#ifdef _WIN32

namespace {

// The console's input mode as it was before the prompt, for the control handler to put back:
// the prompt may end by Ctrl+C or Ctrl+Break (or the console closing) as well as by Enter.
HANDLE gConsoleIn = INVALID_HANDLE_VALUE;
DWORD gSavedMode = 0;

BOOL WINAPI RestoreConsoleAndEnd(DWORD) {
  SetConsoleMode(gConsoleIn, gSavedMode);
  return FALSE;  // the next handler, in the end the system's, ends the program as usual
}

class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE h_;
};

// Echo off for the life of the prompt, and back on however the prompt ends.
class QuietConsole {
 public:
  explicit QuietConsole(HANDLE in) {
    if (!GetConsoleMode(in, &gSavedMode)) return;
    gConsoleIn = in;
    SetConsoleCtrlHandler(RestoreConsoleAndEnd, TRUE);
    SetConsoleMode(in,
                   (gSavedMode & ~ENABLE_ECHO_INPUT) | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT);
    active_ = true;
  }
  ~QuietConsole() {
    if (!active_) return;
    SetConsoleMode(gConsoleIn, gSavedMode);
    SetConsoleCtrlHandler(RestoreConsoleAndEnd, FALSE);
  }
  QuietConsole(const QuietConsole&) = delete;
  QuietConsole& operator=(const QuietConsole&) = delete;

 private:
  bool active_ = false;
};

}  // namespace

std::optional<std::string> AskPasswordOnTerminal() {
  const Handle in(CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr));
  const Handle out(
      CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!in.valid() || !out.valid()) return std::nullopt;
  std::wstring line;
  {
    QuietConsole quiet(in.get());
    DWORD n = 0;
    WriteConsoleW(out.get(), L"Senha: ", 7, &n, nullptr);
    wchar_t c;
    bool entered = false;
    while (ReadConsoleW(in.get(), &c, 1, &n, nullptr) && n == 1 && c != 0x1A /* Ctrl+Z */) {
      if (c == L'\n') {
        entered = true;
        break;
      }
      if (c != L'\r') line += c;
    }
    WriteConsoleW(out.get(), L"\r\n", 2, &n, nullptr);
    if (!entered) throw PromptCancelled();  // the console ended without Enter
  }
  return text::Narrow(line);
}

#else

namespace {

// The terminal as it was before the prompt, for a signal handler to put back: the prompt may end
// by Ctrl+C, a hang-up or a kill as well as by Enter.
int gTerminal = -1;
termios gSaved{};
volatile std::sig_atomic_t gQuiet = 0;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RestoreTerminalAndEnd(int signal) {
  if (gQuiet) {
    tcsetattr(gTerminal, TCSANOW, &gSaved);
    (void)!write(gTerminal, "\n", 1);
  }
  // Then end as the signal ends a program, so that the caller sees the usual status.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Echo off for the life of the prompt, and back on however the prompt ends.
class QuietTerminal {
 public:
  explicit QuietTerminal(int fd) {
    if (tcgetattr(fd, &gSaved) != 0) return;
    gTerminal = fd;
    struct sigaction action {};
    action.sa_handler = RestoreTerminalAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &action, &previous_[i]);
    }
    termios quiet = gSaved;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    quiet.c_lflag |= ECHONL;
    gQuiet = 1;
    tcsetattr(fd, TCSAFLUSH, &quiet);
    active_ = true;
  }
  ~QuietTerminal() {
    if (!active_) return;
    tcsetattr(gTerminal, TCSAFLUSH, &gSaved);
    gQuiet = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;

 private:
  bool active_ = false;
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

}  // namespace

std::optional<std::string> AskPasswordOnTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string line;
  bool entered = false;
  {
    QuietTerminal quiet(fd);
    (void)!write(fd, "Senha: ", 7);
    char c;
    for (;;) {
      const ssize_t n = read(fd, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) break;  // Ctrl+D (the end of input) or an error
      if (c == '\n') {
        entered = true;
        break;
      }
      line += c;
    }
    // Enter's newline is echoed; without it, the output would start on the prompt's line.
    if (!entered) (void)!write(fd, "\n", 1);
  }
  close(fd);
  if (!entered) throw PromptCancelled();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

#endif

bool StandardErrorIsTerminal() {
#ifdef _WIN32
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
  return isatty(2) == 1;
#endif
}

}  // namespace gerador::cli
