#pragma once

// Owning wrappers for the few Win32 handles the program creates and must release itself. Child
// controls are not among them (their parent window destroys them), nor the shared icons.

#include <windows.h>

#include <utility>

namespace gerador::win32 {

template <typename Handle, BOOL(WINAPI* Release)(Handle)>
class Unique {
 public:
  Unique() = default;
  explicit Unique(Handle h) : handle_(h) {}
  ~Unique() { reset(); }
  Unique(Unique&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Unique& operator=(Unique&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, nullptr));
    return *this;
  }
  Unique(const Unique&) = delete;
  Unique& operator=(const Unique&) = delete;

  Handle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset(Handle h = nullptr) {
    if (handle_ != nullptr) Release(handle_);
    handle_ = h;
  }

 private:
  Handle handle_ = nullptr;
};

inline BOOL WINAPI DeleteFont(HFONT font) {
  return DeleteObject(font);
}

using UniqueFont = Unique<HFONT, DeleteFont>;

inline BOOL WINAPI DeleteBitmap(HBITMAP bitmap) {
  return DeleteObject(bitmap);
}

using UniqueBitmap = Unique<HBITMAP, DeleteBitmap>;
using UniqueDC = Unique<HDC, DeleteDC>;

// A screen device context for measuring, released on scope exit.
class ScreenDC {
 public:
  ScreenDC() : dc_(GetDC(nullptr)) {}
  ~ScreenDC() {
    if (dc_ != nullptr) ReleaseDC(nullptr, dc_);
  }
  ScreenDC(const ScreenDC&) = delete;
  ScreenDC& operator=(const ScreenDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
};

// Selects a GDI object into a DC for one scope.
class SelectObjectScope {
 public:
  SelectObjectScope(HDC dc, HGDIOBJ object) : dc_(dc), old_(SelectObject(dc, object)) {}
  ~SelectObjectScope() { SelectObject(dc_, old_); }
  SelectObjectScope(const SelectObjectScope&) = delete;
  SelectObjectScope& operator=(const SelectObjectScope&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

}  // namespace gerador::win32
