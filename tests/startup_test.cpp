// The program as a separate process, watched and driven from this one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/win32/text.h"

namespace {

using gerador::win32::Narrow;
using gerador::win32::WindowTextUtf8;

// A program built next to this test.
std::wstring Beside(const wchar_t* file) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path = self;
  // The + 1 keeps the last separator, so a relative name such as "..\\GeradorURL.exe" joins
  // directly onto the test's own folder.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + file;
}

// Class names are ASCII here, so the tests can compare them with plain narrow literals.
std::string ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return Narrow(name);
}

// Hidden windows are returned too; callers that want what the user sees must test IsWindowVisible
// themselves.
std::vector<HWND> TopLevelWindowsOf(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
  } search{pid, {}};
  // The callback is a lambda without captures, as EnumWindows needs a plain function pointer, so
  // the pid and the results travel through the LPARAM.
  EnumWindows(
      [](HWND hwnd, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid) s->found.push_back(hwnd);
        // FALSE would end the enumeration at this window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Owns the process and thread handles from CreateProcessW until destruction. Check started()
// before calling the rest: without a process there is no pid or handle to wait on.
class Program {
 public:
  explicit Program(const std::wstring& exe, const std::wstring& arguments = L"") {
    // The path is quoted so that spaces in it do not split it into several arguments.
    // CreateProcessW may write to its command line, hence a modifiable string and data().
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    started_ = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              nullptr, &si, &pi_) != 0;
    // The result is not needed: WaitForWindow polls for the window in any case.
    if (started_) WaitForInputIdle(pi_.hProcess, 10000);
  }
  ~Program() {
    if (!started_) return;
    // A wait of 0 ms just asks whether the process still runs. A test that leaves early through an
    // ASSERT gets here with the program open, and it is ended with code 99, unlike the 0 and 1 the
    // tests expect.
    if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 99);
    CloseHandle(pi_.hThread);
    CloseHandle(pi_.hProcess);
  }

  bool started() const { return started_; }
  DWORD pid() const { return pi_.dwProcessId; }

  // The first visible top-level window of the program of a class, waiting up to 10 s.
  HWND WaitForWindow(const char* windowClass) const {
    // 1000 rounds of a 10 ms wait make up the 10 s.
    for (int i = 0; i < 1000; ++i) {
      for (HWND hwnd : TopLevelWindowsOf(pi_.dwProcessId)) {
        if (ClassOf(hwnd) == windowClass && IsWindowVisible(hwnd)) return hwnd;
      }
      // Waiting on the process rather than sleeping paces the loop and also ends it at once when
      // the program exits without showing the window.
      if (WaitForSingleObject(pi_.hProcess, 10) == WAIT_OBJECT_0) return nullptr;
    }
    return nullptr;
  }

  std::vector<std::string> WindowClasses() const {
    std::vector<std::string> classes;
    for (HWND hwnd : TopLevelWindowsOf(pi_.dwProcessId)) {
      if (IsWindowVisible(hwnd)) classes.push_back(ClassOf(hwnd));
    }
    return classes;
  }

  // The exit code once the program ends, waiting up to 10 s; STILL_ACTIVE if it did not.
  DWORD ExitCode() const {
    // After a timeout GetExitCodeProcess itself reports STILL_ACTIVE, so a program that hangs
    // fails the comparison with 0 or 1.
    WaitForSingleObject(pi_.hProcess, 10000);
    DWORD code = STILL_ACTIVE;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

 private:
  bool started_ = false;
  PROCESS_INFORMATION pi_{};
};

TEST(StartupTest, ClosingTheWindowEndsWithExitCodeZeroWhateverTheArguments) {
  for (const wchar_t* arguments : {L"", L"--help -x \"C:\\nada\" /?"}) {
    Program program(Beside(L"..\\GeradorURL.exe"), arguments);
    ASSERT_TRUE(program.started());
    const HWND form = program.WaitForWindow("GeradorURLForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(WindowTextUtf8(form), "Gerador de URL RTSP - Veltoro");
    // The taskbar entry is the application's own window, named after the executable.
    const HWND owner = GetWindow(form, GW_OWNER);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(WindowTextUtf8(owner), "GeradorURL");
    EXPECT_TRUE(IsWindowVisible(owner));
    EXPECT_EQ(GetWindow(owner, GW_OWNER), nullptr);
    // A tool window would get no taskbar button.
    EXPECT_FALSE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);

    // Posted, not sent, so this process does not block while the other one handles its closing.
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.ExitCode(), 0u);
  }
}

// A program built with a faulty definition, and the exact UTF-8 text its message box must show.
struct BrokenProgram {
  const wchar_t* exe;
  const char* message;
};

TEST(StartupTest, AnUnusableDefinitionStopsWithAMessageAndNoWindow) {
  const BrokenProgram cases[] = {
      {L"startup_missing_layout.exe",
       "Recurso TFRMPRINCIPAL não encontrado: a definição da janela principal falta no "
       "executável."},
      {L"startup_broken_layout.exe",
       "Definição inválida no recurso TFRMPRINCIPAL, linha 6: esperava 2 números inteiros"},
      {L"startup_incomplete_layout.exe",
       "Definição inválida no recurso TFRMPRINCIPAL: falta o controle da janela 'btnURL'"},
  };
  for (const BrokenProgram& c : cases) {
    SCOPED_TRACE(Narrow(c.exe));
    Program program(Beside(c.exe));
    ASSERT_TRUE(program.started());
    // "#32770" is the system's dialog class, which message boxes use.
    const HWND box = program.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    std::string title = Narrow(c.exe);
    title.resize(title.size() - 4);  // the application's name: the file name without ".exe"
    EXPECT_EQ(WindowTextUtf8(box), title);
    EXPECT_EQ(WindowTextUtf8(GetDlgItem(box, 0xFFFF)), c.message);
    // The visible windows must be the box alone; the loop below repeats the check for hidden ones,
    // which WindowClasses leaves out.
    EXPECT_EQ(program.WindowClasses(), std::vector<std::string>{"#32770"});
    for (HWND hwnd : TopLevelWindowsOf(program.pid())) {  // not even a hidden one of ours
      EXPECT_NE(ClassOf(hwnd), "GeradorURLForm");
      EXPECT_NE(ClassOf(hwnd), "GeradorURLApplication");
    }
    // The same command the OK button would give; the program then ends with 1, not the 0 of a
    // normal close.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.ExitCode(), 1u);
  }
}

}  // namespace
