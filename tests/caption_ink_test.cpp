// Every caption of the main window drawn whole on a real screen: each label's pixels, read back
// from the screen, hold as much ink as the same text drawn in the same font into a bitmap with
// room to spare. Runs on a private Xvfb (tests/on-xvfb.sh), at the prefix's resolution.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "ui/untPrincipal.h"
#include "ui/win32/text.h"

namespace gerador {
namespace {

// A 32-bit top-down bitmap to draw into or copy the screen into.
class Bitmap {
 public:
  Bitmap(int width, int height) : width_(width), height_(height), dc_(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<const std::uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Bitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;

  HDC dc() const { return dc_; }
  std::uint32_t At(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)] &
           0xFFFFFF;
  }
  // The columns holding any pixel other than the background's, as [first, last]; {-1, -1}: none.
  std::pair<int, int> InkColumns(std::uint32_t background) const {
    int first = -1, last = -1;
    for (int x = 0; x < width_; ++x) {
      for (int y = 0; y < height_; ++y) {
        if (At(x, y) != background) {
          if (first < 0) first = x;
          last = x;
          break;
        }
      }
    }
    return {first, last};
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  HDC dc_;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  const std::uint32_t* pixels_ = nullptr;
};

void Pump(win32::Form& form, DWORD milliseconds) {
  const DWORD end = GetTickCount() + milliseconds;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) Application::Dispatch(form, msg);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

TEST(CaptionInkTest, EveryCaptionIsDrawnWholeOnTheScreen) {
  const char* dpi = std::getenv("GERADOR_EXPECT_DPI");
  Application app;
  TfrmPrincipal form(LoadMainWindowDefinition(), app.hwnd());
  ASSERT_EQ(form.scale().dpi, dpi != nullptr ? std::atoi(dpi) : 96);
  app.Show(form);
  SetForegroundWindow(form.hwnd());
  RedrawWindow(form.hwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(form, 500);

  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
  // The bitmap's pixels are 0x00RRGGBB; COLORREF is 0x00BBGGRR.
  const std::uint32_t background =
      (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);

  struct Caption {
    std::string name;
    HWND hwnd;
  };
  std::vector<Caption> captions = {{"Label1", form.Label1->hwnd()},
                                   {"Label2", form.Label2->hwnd()},
                                   {"Label3", form.Label3->hwnd()}};
  for (win32::LabeledEdit* edit :
       {form.edtIP, form.edtPorta, form.edtUsuario, form.edtSenha, form.edtCanal}) {
    captions.push_back({edit->name() + " caption", edit->label()});
  }

  HDC screen = GetDC(nullptr);
  for (const Caption& c : captions) {
    SCOPED_TRACE(c.name);
    RECT r{};
    GetWindowRect(c.hwnd, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ASSERT_GT(w, 0);

    Bitmap onScreen(w, h);
    ASSERT_TRUE(BitBlt(onScreen.dc(), 0, 0, w, h, screen, r.left, r.top, SRCCOPY));

    // The same text, font and colours, drawn as the control draws it, with room to spare.
    const std::wstring text = win32::Widen(win32::WindowTextUtf8(c.hwnd));
    Bitmap reference(w + 200, h);
    RECT all{0, 0, reference.width(), reference.height()};
    FillRect(reference.dc(), &all, GetSysColorBrush(COLOR_BTNFACE));
    const HGDIOBJ font = SelectObject(
        reference.dc(), reinterpret_cast<HFONT>(SendMessageW(c.hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(reference.dc(), TRANSPARENT);
    SetTextColor(reference.dc(), GetSysColor(COLOR_WINDOWTEXT));
    RECT room{0, 0, reference.width(), reference.height()};
    DrawTextW(reference.dc(), text.c_str(), static_cast<int>(text.size()), &room,
              DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(reference.dc(), font);

    const auto [refFirst, refLast] = reference.InkColumns(background);
    const auto [first, last] = onScreen.InkColumns(background);
    ASSERT_GE(refLast, 0) << "no ink in the reference";
    EXPECT_EQ(first, refFirst) << "the caption's ink starts elsewhere on the screen";
    EXPECT_EQ(last, refLast) << "the caption is cut: " << (refLast - last)
                             << " px of its ink are missing on the screen (label " << w
                             << " px wide)";
  }
  ReleaseDC(nullptr, screen);
}

}  // namespace
}  // namespace gerador
