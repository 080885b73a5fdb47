// Start-up time from process start to the idle window (WaitForInputIdle), for several programs
// alternated in one run: startup_timer ROUNDS PROGRAM...
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Launches each program given on the command line and times it with the performance counter until
// its input is idle. One untimed pass comes first, then the rounds go through the programs in
// turn, collecting milliseconds per program. Each list is then sorted for its median, minimum and
// maximum, and the first program's median is the base of the printed ratios.
double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Starts the program, waits for its window to be idle, closes it; the milliseconds to idle.
double TimeOnce(const std::wstring& program) {
  // Quoted so a path with spaces stays one argument; CreateProcessW may write to this buffer, so
  // it can't be a literal.
  std::wstring commandLine = L"\"" + program + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  LARGE_INTEGER start, idle;
  QueryPerformanceCounter(&start);
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &si, &pi)) {
    std::fprintf(stderr, "cannot start %ls\n", program.c_str());
    std::exit(2);
  }
  WaitForInputIdle(pi.hProcess, 30000);
  QueryPerformanceCounter(&idle);

  // The clock has already been read, so closing doesn't count. The lambda captures nothing, as a
  // Windows callback requires, and gets the process id through the LPARAM.
  EnumWindows(
      [](HWND hwnd, LPARAM pid) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == static_cast<DWORD>(pid) && IsWindowVisible(hwnd)) {
          PostMessageW(hwnd, WM_CLOSE, 0, 0);
        }
        return TRUE;
      },
      static_cast<LPARAM>(pi.dwProcessId));
  if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return Seconds(start, idle) * 1000.0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_timer ROUNDS PROGRAM...\n");
    return 2;
  }
  const int rounds = _wtoi(argv[1]);
  std::vector<std::vector<double>> times(static_cast<std::size_t>(argc - 2));
  for (std::size_t p = 0; p < times.size(); ++p) TimeOnce(argv[p + 2]);  // warm-up
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t p = 0; p < times.size(); ++p) times[p].push_back(TimeOnce(argv[p + 2]));
  }
  double baseline = 0;
  for (std::size_t p = 0; p < times.size(); ++p) {
    std::vector<double>& t = times[p];
    std::sort(t.begin(), t.end());
    // The upper middle when the count is even: 4 rounds take index 2, the third smallest.
    const double median = t[t.size() / 2];
    if (p == 0) baseline = median;
    std::printf("%-28ls median %7.1f ms  min %7.1f ms  max %7.1f ms  (%.2fx the first)\n",
                argv[p + 2], median, t.front(), t.back(), median / baseline);
  }
  return 0;
}
