/*
 * Supplies the measurements Form::Build takes before it creates a window: the resolution at the
 * form's origin first, then the font and the outer size for that resolution. Each newer user32
 * function is looked up once and kept in a function-local static, so a null result is remembered
 * too and the fallback then runs on every call.
 */
#include "ui/win32/dpi.h"

#include "ui/win32/handles.h"

namespace gerador::win32 {
namespace {

// Null when the module or the export is absent, so callers test the pointer before calling through
// it.
template <typename Function>
Function Lookup(const wchar_t* module, const char* name) {
  const HMODULE handle = GetModuleHandleW(module);  // user32, loaded with the program
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

int SystemDpi() {
  using GetDpiForSystemFn = UINT(WINAPI*)();
  static const auto getDpiForSystem = Lookup<GetDpiForSystemFn>(L"user32.dll", "GetDpiForSystem");
  if (getDpiForSystem != nullptr) return static_cast<int>(getDpiForSystem());
  ScreenDC dc;
  return GetDeviceCaps(dc.get(), LOGPIXELSY);
}

}  // namespace

int MonitorDpiAt(POINT point) {
  // Read from the monitor's own device context: for a system-DPI-aware program that is what
  // GetDpiForMonitor would report too, without loading shcore.dll at start-up.
  MONITORINFOEXW info{};
  // GetMonitorInfoW tells the extended structure, with szDevice, from the plain one by this size.
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST), &info)) {
    if (const HDC dc = CreateDCW(L"DISPLAY", info.szDevice, nullptr, nullptr)) {
      const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
      DeleteDC(dc);
      if (dpi > 0) return dpi;
    }
  }
  return SystemDpi();
}

LOGFONTW MessageFontFor(int dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  using SpiForDpiFn = BOOL(WINAPI*)(UINT, UINT, void*, UINT, UINT);
  static const auto spiForDpi = Lookup<SpiForDpiFn>(L"user32.dll", "SystemParametersInfoForDpi");
  if (spiForDpi != nullptr &&
      spiForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(dpi))) {
    return metrics.lfMessageFont;
  }
  // lfHeight scales with its sign kept: -12 at a system resolution of 96 becomes -18 for 144.
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
  // Those metrics are for the system resolution.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, dpi, SystemDpi());
  return metrics.lfMessageFont;
}

// The adjustment pushes left and top below zero, so the size is a difference: {-8, -31, 408, 308}
// gives 416 x 339.
SIZE OuterSizeFor(SIZE client, DWORD style, DWORD exStyle, int dpi) {
  RECT rect{0, 0, client.cx, client.cy};
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  static const auto adjustForDpi =
      Lookup<AdjustForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjustForDpi == nullptr ||
      !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) {
    // This frame ignores dpi; Form::Build measures the client area afterwards and corrects the
    // difference.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return {rect.right - rect.left, rect.bottom - rect.top};
}

}  // namespace gerador::win32
