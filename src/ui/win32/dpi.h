#pragma once

// Scaling from the 96-dpi design to the screen. Windows' newer DPI functions are looked up at
// run time and fall back to the system-wide values where they are missing.

#include <windows.h>

namespace gerador::win32 {

constexpr int kDesignDpi = 96;

struct Scale {
  int dpi = kDesignDpi;
  // A design measure at this resolution, rounded to the nearest pixel.
  int Px(int designPx) const { return MulDiv(designPx, dpi, kDesignDpi); }
};

// The resolution of the monitor nearest to a screen point.
int MonitorDpiAt(POINT point);

// The system's message font, sized for a resolution.
LOGFONTW MessageFontFor(int dpi);

// The outer size of a window with this client size, frame and title bar for a resolution.
SIZE OuterSizeFor(SIZE client, DWORD style, DWORD exStyle, int dpi);

}  // namespace gerador::win32
