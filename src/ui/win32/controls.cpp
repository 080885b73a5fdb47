#include "ui/win32/controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "ui/win32/handles.h"

#include "ui/win32/text.h"

namespace gerador::win32 {
namespace {

// Gap between an edit's caption label and the edit.
constexpr int kLabelSpacingPx = 3;
// Border and inner margin around an edit's line of text, at 96 dpi.
constexpr int kEditChromePx = 8;
// Rows a combo box shows when dropped down.
constexpr int kDropDownRows = 8;

RECT Scaled(const PixelRect& r, const Scale& s) {
  return {s.Px(r.left), s.Px(r.top), s.Px(r.width), s.Px(r.height)};  // right/bottom: size
}

// How a caption (a Static with SS_LEFTNOWORDWRAP | SS_NOPREFIX) draws its text.
constexpr UINT kCaptionFormat = DT_LEFT | DT_EXPANDTABS | DT_NOPREFIX;

// How far right the text's ink reaches when drawn as a caption with room to spare, in pixels
// from its left edge; 0 when it draws nothing or cannot be drawn. The glyphs' own metrics do not
// always tell: at some sizes the drawn glyphs run past the advance that the extent adds up (by
// up to a few pixels at 125%), and that last ')' or 'P' would be cut.
int InkWidth(HDC measuring, const std::wstring& text, int width, int height) {
  const UniqueDC dc(CreateCompatibleDC(measuring));
  if (!dc) return 0;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const UniqueBitmap bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return 0;
  SelectObjectScope selectBitmap(dc.get(), bitmap.get());
  SelectObjectScope selectFont(dc.get(), GetCurrentObject(measuring, OBJ_FONT));
  RECT all{0, 0, width, height};
  FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc.get(), TRANSPARENT);
  SetTextColor(dc.get(), RGB(0, 0, 0));
  DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &all,
            kCaptionFormat | DT_NOCLIP);
  GdiFlush();
  const auto* pixels = static_cast<const std::uint32_t*>(bits);
  for (int x = width - 1; x >= 0; --x) {
    for (int y = 0; y < height; ++y) {
      if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] &
           0xFFFFFF) != 0xFFFFFF) {
        return x + 1;
      }
    }
  }
  return 0;
}

// The width a caption needs to show all of its ink: the text's extent as the control draws it,
// or, where the drawn glyphs reach further, as far as they reach.
int CaptionWidth(const ControlContext& context, std::string_view caption) {
  const std::wstring text = Widen(caption);
  if (text.empty()) return 0;
  RECT r{0, 0, 0, 0};
  DrawTextW(context.measuring, text.c_str(), static_cast<int>(text.size()), &r,
            kCaptionFormat | DT_CALCRECT);
  const int extent = r.right - r.left;
  return std::max(extent, InkWidth(context.measuring, text, extent + 4 * context.maxCharWidth,
                                   context.textHeight));
}

// Selects the whole text of an Edit, single-line or multi-line.
bool SelectAllOfEdit(HWND edit) {
  SendMessageW(edit, EM_SETSEL, 0, -1);
  return true;
}

// A visible child window of the form in the form's font; bounds' right and bottom are the size.
HWND CreateChild(const ControlContext& context, const wchar_t* windowClass, DWORD style,
                 DWORD exStyle, RECT bounds, std::string_view text) {
  const HWND hwnd =
      CreateWindowExW(exStyle, windowClass, Widen(text).c_str(), style | WS_CHILD | WS_VISIBLE,
                      bounds.left, bounds.top, bounds.right, bounds.bottom, context.parent, nullptr,
                      GetModuleHandleW(nullptr), nullptr);
  if (hwnd != nullptr)
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(context.font), FALSE);
  return hwnd;
}

}  // namespace

void Control::Create(const ControlContext& context, const wchar_t* windowClass, DWORD style,
                     DWORD exStyle, RECT bounds, std::string_view text) {
  hwnd_ = CreateChild(context, windowClass, style, exStyle, bounds, text);
  if (hwnd_ == nullptr) throw std::runtime_error("não foi possível criar o controle " + name());
}

std::string Control::Text() const {
  return WindowTextUtf8(hwnd_);
}
void Control::SetText(std::string_view text) {
  SetWindowTextUtf8(hwnd_, text);
}

Label::Label(const ControlDefinition& d, const ControlContext& context) : Control(d) {
  RECT bounds = Scaled(d.bounds, context.scale);
  bounds.right = CaptionWidth(context, d.caption);
  bounds.bottom = context.textHeight;
  Create(context, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, bounds, d.caption);
}

LabeledEdit::LabeledEdit(const ControlDefinition& d, const ControlContext& context) : Control(d) {
  RECT bounds = Scaled(d.bounds, context.scale);
  bounds.bottom = context.textHeight + context.scale.Px(kEditChromePx);
  DWORD style = WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT;
  if (d.password) style |= ES_PASSWORD;
  Create(context, L"EDIT", style, WS_EX_CLIENTEDGE, bounds, d.text);
  SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);  // 0: as long as the control can hold

  const int labelHeight = context.textHeight;
  const RECT labelBounds{bounds.left, bounds.top - kLabelSpacingPx - labelHeight, bounds.right,
                         labelHeight};
  label_ =
      CreateChild(context, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0, labelBounds, d.caption);
  if (label_ == nullptr) throw std::runtime_error("não foi possível criar o rótulo de " + name());
}

bool LabeledEdit::SelectAll() {
  return SelectAllOfEdit(hwnd_);
}

ComboBox::ComboBox(const ControlDefinition& d, const ControlContext& context) : Control(d) {
  RECT bounds = Scaled(d.bounds, context.scale);
  Create(context, L"COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, bounds,
         "");
  for (const std::string& item : d.items) {
    const std::wstring wide = Widen(item);
    SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  SendMessageW(hwnd_, CB_LIMITTEXT, 0, 0);  // 0: no limit
  SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(d.itemIndex), 0);
  SetText(d.text);  // the text part: the chosen entry, or a prompt that is no entry

  // The closed height follows the font as an edit's does, so that the two agree at every scale
  // (Wine's own chrome around the field does not grow with the resolution).
  MatchHeight(context.textHeight + context.scale.Px(kEditChromePx));
  if (d.itemHeight > 0) SetItemHeight(context.scale.Px(d.itemHeight));

  // Dropped down, up to eight rows show.
  SendMessageW(hwnd_, CB_SETMINVISIBLE, kDropDownRows, 0);
}

void ComboBox::MatchHeight(int height) {
  // The closed height is the selection field's and a chrome around it. Wine reads the field back
  // 2 px other than it was set, so the first setting is measured and corrected once.
  const auto closed = [this] {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    return static_cast<int>(r.bottom - r.top);
  };
  const auto field = static_cast<int>(SendMessageW(hwnd_, CB_GETITEMHEIGHT, WPARAM(-1), 0));
  if (field <= 0) return;
  int wanted = field + (height - closed());
  for (int tries = 0; tries < 2 && wanted > 0 && closed() != height; ++tries) {
    SendMessageW(hwnd_, CB_SETITEMHEIGHT, WPARAM(-1), wanted);
    wanted += height - closed();
  }
}

void ComboBox::SetItemHeight(int height) {
  // Wine takes CB_SETITEMHEIGHT for list entries only from owner-drawn combo boxes; the list
  // itself takes it from any.
  if (SendMessageW(hwnd_, CB_SETITEMHEIGHT, 0, height) != CB_ERR) return;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (GetComboBoxInfo(hwnd_, &info) && info.hwndList != nullptr) {
    SendMessageW(info.hwndList, LB_SETITEMHEIGHT, 0, height);
  }
}

std::int32_t ComboBox::ItemIndex() const {
  const LRESULT index = SendMessageW(hwnd_, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? -1 : static_cast<std::int32_t>(index);
}

bool ComboBox::DroppedDown() const {
  return SendMessageW(hwnd_, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void ComboBox::OnCommand(WORD code) {
  if ((code == CBN_SELCHANGE || code == CBN_EDITCHANGE) && onChange) onChange();
}

bool ComboBox::SelectAll() {
  SendMessageW(hwnd_, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
  return true;
}

Memo::Memo(const ControlDefinition& d, const ControlContext& context) : Control(d) {
  // No ES_AUTOHSCROLL and no scroll bars: long lines wrap, the text scrolls with the caret.
  Create(context, L"EDIT", WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_LEFT,
         WS_EX_CLIENTEDGE, Scaled(d.bounds, context.scale), d.text);
  SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
}

bool Memo::SelectAll() {
  return SelectAllOfEdit(hwnd_);
}

BitBtn::BitBtn(const ControlDefinition& d, const ControlContext& context) : Control(d) {
  Create(context, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0, Scaled(d.bounds, context.scale),
         d.caption);
}

void BitBtn::OnCommand(WORD code) {
  if (code == BN_CLICKED && onClick) onClick();
}

void BitBtn::PressEnter() {
  SendMessageW(hwnd_, BM_CLICK, 0, 0);
}

namespace {

using Factory = std::unique_ptr<Control> (*)(const ControlDefinition&, const ControlContext&,
                                             const HandlerLookup&);

struct Kind {
  ControlKind kind;
  Factory make;
};

// One row a control kind; the layout parser's table gives each kind its word.
constexpr Kind kKinds[] = {
    {ControlKind::kLabel,
     [](const ControlDefinition& d, const ControlContext& c, const HandlerLookup&)
         -> std::unique_ptr<Control> { return std::make_unique<Label>(d, c); }},
    {ControlKind::kLabeledEdit,
     [](const ControlDefinition& d, const ControlContext& c, const HandlerLookup&)
         -> std::unique_ptr<Control> { return std::make_unique<LabeledEdit>(d, c); }},
    {ControlKind::kComboBox,
     [](const ControlDefinition& d, const ControlContext& c,
        const HandlerLookup& handler) -> std::unique_ptr<Control> {
       auto combo = std::make_unique<ComboBox>(d, c);
       combo->onChange = handler(d.onChange);
       return combo;
     }},
    {ControlKind::kMemo,
     [](const ControlDefinition& d, const ControlContext& c,
        const HandlerLookup&) -> std::unique_ptr<Control> { return std::make_unique<Memo>(d, c); }},
    {ControlKind::kBitBtn,
     [](const ControlDefinition& d, const ControlContext& c,
        const HandlerLookup& handler) -> std::unique_ptr<Control> {
       auto button = std::make_unique<BitBtn>(d, c);
       button->onClick = handler(d.onClick);
       return button;
     }},
};

// Every control kind has its factory, once.
static_assert([] {
  for (std::size_t k = 0; k < static_cast<std::size_t>(ControlKind::kCount); ++k) {
    int rows = 0;
    for (const Kind& row : kKinds) rows += static_cast<std::size_t>(row.kind) == k;
    if (rows != 1) return false;
  }
  return true;
}());

}  // namespace

std::unique_ptr<Control> CreateControl(const ControlDefinition& d, const ControlContext& context,
                                       const HandlerLookup& handler) {
  for (const Kind& k : kKinds) {
    if (k.kind == d.kind) return k.make(d, context, handler);
  }
  throw std::logic_error("tipo de controle sem fábrica");
}

}  // namespace gerador::win32
