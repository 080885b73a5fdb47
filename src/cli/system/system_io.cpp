#include "cli/system/system_io.h"

#include <thread>

#include "cli/system/file_reasons.h"
#include "cli/system/usage_error.h"

#ifdef _WIN32
#include <windows.h>

#include "text/utf16.h"
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace gerador::cli {
namespace {
constexpr std::string_view kFolder = "é uma pasta, não um arquivo";
}  // namespace

#ifdef _WIN32

namespace {

// Call this right after the failure, before another system call replaces the code.
std::string LastErrorText() {
  return FileReasonOfWindowsError(GetLastError());
}

class FileSink : public OutputSink {
 public:
  // The handle is borrowed: the sink never closes it.
  explicit FileSink(HANDLE handle) : handle_(handle) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD written = 0;
      // A DWORD holds 32 bits, so a larger size must be split; each call gets at most 1 MiB.
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
      if (!WriteFile(handle_, bytes.data(), chunk, &written, nullptr) || written == 0) {
        // The code is read once and put back before LastErrorText, which reads it again, so the
        // flag and the text speak of the same error.
        const DWORD error = GetLastError();
        readerGone_ = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
                      error == ERROR_PIPE_NOT_CONNECTED;
        SetLastError(error);
        failure_ = LastErrorText();
        return false;
      }
      bytes.remove_prefix(written);
    }
    return true;
  }
  std::string Failure() const override { return failure_; }
  bool ReaderGone() const override { return readerGone_; }

 private:
  HANDLE handle_;
  std::string failure_;
  bool readerGone_ = false;
};

}  // namespace

std::unique_ptr<OutputSink> StandardSink(int which) {
  const HANDLE handle = GetStdHandle(which == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console, which is how redirected output is told apart.
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    // The writer sets this text and the other function reads it. Both share ownership, since they
    // outlive this call.
    auto failure = std::make_shared<std::string>();
    return std::make_unique<ConsoleSink>(
        [handle, failure](std::string_view whole) {
          std::wstring wide = text::Widen(whole);
          std::wstring_view rest = wide;
          while (!rest.empty()) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 8192));
            if (!WriteConsoleW(handle, rest.data(), chunk, &written, nullptr) || written == 0) {
              *failure = LastErrorText();
              return false;
            }
            rest.remove_prefix(written);
          }
          return true;
        },
        [failure] { return *failure; });
  }
  // A missing or invalid handle also ends up here, so its failure shows at the first write.
  return std::make_unique<FileSink>(handle);
}

std::optional<std::string> WhyUnreadable(const std::string& name) {
  const std::wstring path = text::Widen(name);
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorText();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return std::string(kFolder);
  // Opened only to learn whether reading is allowed. Sharing reads and writes keeps this check
  // from refusing a file merely because another program has it open for writing.
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrorText();
  CloseHandle(file);
  return std::nullopt;
}

unsigned UsableProcessors() {
  return std::thread::hardware_concurrency();  // which counts the process's affinity mask here
}

std::optional<std::size_t> RaiseOpenFiles() {
  return std::nullopt;  // sockets are not counted against a per-process limit
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  const std::wstring wideName = text::Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // An empty variable also returns 0 and need not set the error, so an old
    // ERROR_ENVVAR_NOT_FOUND would make it look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD n =
        GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      value.clear();  // set and empty
      break;
    }
    // On success n leaves out the NUL: 255 characters fit in 256, while 256 return 257 and take
    // another round with a buffer of that size. The loop also covers a value that grows between
    // calls.
    if (n < value.size()) {
      value.resize(n);
      break;
    }
    value.resize(n);  // n counts the terminating NUL when the buffer was too small
  }
  std::optional<std::string> utf8 = text::NarrowExact(value);
  if (!utf8) {
    throw UsageError("a variável de ambiente " + name +
                     " não é texto válido (UTF-16 com surrogates sem par)");
  }
  return utf8;
}

#else

namespace {

class DescriptorSink : public OutputSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      // A signal interrupted the call before anything was written, so the same bytes are tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // EPIPE arrives only when SIGPIPE does not end the process first.
        readerGone_ = n < 0 && errno == EPIPE;
        // A write of 0 bytes sets no errno, so EIO is reported in its place.
        failure_ = FileReasonOfErrno(n < 0 ? errno : EIO);
        return false;
      }
      // A write may take only part of the bytes; the rest goes in the next round.
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  std::string Failure() const override { return failure_; }
  bool ReaderGone() const override { return readerGone_; }

 private:
  int fd_;
  std::string failure_;
  bool readerGone_ = false;
};

}  // namespace

std::optional<std::string> WhyUnreadable(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileReasonOfErrno(errno);
  struct stat status {};
  // Opening a folder for reading succeeds on POSIX, so its type has to be asked for separately.
  const bool folder = fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
  close(fd);
  if (folder) return std::string(kFolder);
  return std::nullopt;
}

std::unique_ptr<OutputSink> StandardSink(int which) {
  return std::make_unique<DescriptorSink>(which == 2 ? STDERR_FILENO : STDOUT_FILENO);
}

std::optional<std::size_t> RaiseOpenFiles() {
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) != 0) return std::nullopt;
  if (files.rlim_cur < files.rlim_max) {
    const rlim_t was = files.rlim_cur;
    files.rlim_cur = files.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &files) != 0) files.rlim_cur = was;
  }
  if (files.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(files.rlim_cur);
}

unsigned UsableProcessors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();  // more processors than a set holds
}

std::optional<std::string> EnvironmentVariable(const std::string& name) {
  // Copied at once, since a later change to the environment may invalidate the pointer.
  if (const char* value = std::getenv(name.c_str())) return std::string(value);
  return std::nullopt;
}

#endif

}  // namespace gerador::cli
