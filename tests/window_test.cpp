// The main window in this process, on its real native controls, driven through the keyboard
// input queue as a user would.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "ui/untPrincipal.h"
#include "ui/win32/text.h"

namespace gerador {
namespace {

using win32::Narrow;
using win32::WindowTextUtf8;

int ExpectedDpi() {
  const char* dpi = std::getenv("GERADOR_EXPECT_DPI");
  return dpi != nullptr ? std::atoi(dpi) : 96;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<Application>();
    form = std::make_unique<TfrmPrincipal>(LoadMainWindowDefinition(), app->hwnd());
    app->Show(*form);
    SetForegroundWindow(form->hwnd());
    Pump();
  }
  void TearDown() override {
    form.reset();
    app.reset();
    Pump();
  }

  // Runs the window's messages until the queue stays empty for a moment.
  void Pump() {
    for (int idle = 0; idle < 3;) {
      MSG msg;
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        Application::Dispatch(*form, msg);
        idle = 0;
      } else {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        ++idle;
      }
    }
  }

  void Keys(std::vector<WORD> down) {
    std::vector<INPUT> inputs;
    for (WORD vk : down) inputs.push_back(Key(vk, 0));
    for (auto it = down.rbegin(); it != down.rend(); ++it)
      inputs.push_back(Key(*it, KEYEVENTF_KEYUP));
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump();
  }
  static INPUT Key(WORD vk, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.dwFlags = flags;
    return input;
  }

  std::string Focused() const {
    win32::Control* c = form->FocusedControl();
    return c != nullptr ? c->name() : "(none)";
  }

  void Click(win32::BitBtn* button) {
    SendMessageW(button->hwnd(), BM_CLICK, 0, 0);
    Pump();
  }

  // A control's rectangle in the window's client coordinates.
  RECT InClient(HWND hwnd) const {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(nullptr, form->hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  }

  std::unique_ptr<Application> app;
  std::unique_ptr<TfrmPrincipal> form;
};

// --- Geometry ----------------------------------------------------------------------------------

TEST_F(MainWindowTest, WindowSitsWhereDesignedWithItsClientAreaScaled) {
  const int dpi = form->scale().dpi;
  ASSERT_EQ(dpi, ExpectedDpi());
  RECT outer{};
  GetWindowRect(form->hwnd(), &outer);
  EXPECT_EQ(outer.left, 248);  // not scaled
  EXPECT_EQ(outer.top, 117);
  RECT client{};
  GetClientRect(form->hwnd(), &client);
  EXPECT_EQ(client.right, MulDiv(500, dpi, 96));
  EXPECT_EQ(client.bottom, MulDiv(409, dpi, 96));

  EXPECT_EQ(WindowTextUtf8(form->hwnd()), "Gerador de URL RTSP - Veltoro");
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form->hwnd(), GWL_STYLE));
  EXPECT_TRUE(style & WS_THICKFRAME);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_HSCROLL | WS_VSCROLL));
  EXPECT_EQ(GetMenu(form->hwnd()), nullptr);
}

TEST_F(MainWindowTest, ResizingMovesAndStretchesNothing) {
  // Every window on the form: the controls and the edits' caption labels.
  std::vector<HWND> children;
  for (HWND h = GetWindow(form->hwnd(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    children.push_back(h);
  }
  ASSERT_FALSE(children.empty());
  const auto rects = [&] {
    std::vector<RECT> out;
    for (HWND h : children) out.push_back(InClient(h));
    return out;
  };
  const std::vector<RECT> designed = rects();
  RECT outer{};
  GetWindowRect(form->hwnd(), &outer);
  const SIZE original{outer.right - outer.left, outer.bottom - outer.top};
  // Even at 200% the screen of these tests (1024x768) is smaller than the window, which still
  // opened at its designed size (see WindowSitsWhereDesignedWithItsClientAreaScaled).
  if (form->scale().dpi >= 192) {
    EXPECT_GT(outer.bottom, GetSystemMetrics(SM_CYSCREEN));
  }

  form->edtIP->SetText("h");
  SendMessageW(form->cbFabricante->hwnd(), CB_SETCURSEL, 5, 0);
  for (const SIZE size : {SIZE{300, 200}, SIZE{120, 60}, SIZE{800, 600}, original}) {
    SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    SetWindowPos(form->hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Pump();
    RECT now{};
    GetWindowRect(form->hwnd(), &now);
    // As asked, but never below the system's smallest window (its title bar's own needs).
    EXPECT_EQ(now.right - now.left, std::max<LONG>(size.cx, GetSystemMetrics(SM_CXMINTRACK)));
    EXPECT_EQ(now.bottom - now.top, std::max<LONG>(size.cy, GetSystemMetrics(SM_CYMINTRACK)));
    EXPECT_EQ(now.left, 248);
    EXPECT_EQ(now.top, 117);
    const std::vector<RECT> after = rects();
    for (std::size_t i = 0; i < children.size(); ++i) {
      EXPECT_TRUE(EqualRect(&after[i], &designed[i])) << "child " << i;
    }
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(form->hwnd(), GWL_STYLE));
    EXPECT_FALSE(style & (WS_HSCROLL | WS_VSCROLL));
    // The button still works: a click on it, as a user's, generates.
    form->mURL->SetText("");
    Click(form->btnURL);
    EXPECT_EQ(form->mURL->Text(), "rtsp://h:554/profile1");
  }
}

struct Designed {
  const char* name;
  int left, top, width, height;  // -1: the control sizes it itself
};

TEST_F(MainWindowTest, ControlsAreScaledExceptWhereTheySizeThemselves) {
  const int dpi = form->scale().dpi;
  auto px = [dpi](int v) { return MulDiv(v, dpi, 96); };

  HDC dc = GetDC(form->hwnd());
  const HGDIOBJ old = SelectObject(
      dc, reinterpret_cast<HFONT>(SendMessageW(form->Label1->hwnd(), WM_GETFONT, 0, 0)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  auto extent = [dc](HWND hwnd) {
    const std::wstring text = win32::Widen(WindowTextUtf8(hwnd));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
  };

  // The font is the system's message font: the prefix's resolution is the system resolution, so
  // the system's own answer is the expected one.
  LOGFONTW used{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(form->edtIP->hwnd(), WM_GETFONT, 0, 0)),
             sizeof(used), &used);
  NONCLIENTMETRICSW system{};
  system.cbSize = sizeof(system);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(system), &system, 0));
  EXPECT_EQ(used.lfHeight, system.lfMessageFont.lfHeight);
  EXPECT_EQ(std::wstring(used.lfFaceName), std::wstring(system.lfMessageFont.lfFaceName));

  const int editHeight = tm.tmHeight + px(8);
  const std::vector<std::pair<win32::Control*, Designed>> fixed = {
      {form->btnURL, {"btnURL", 264, 184, 115, 38}},
      {form->mURL, {"mURL", 16, 248, 464, 152}},
      {form->edtIP, {"edtIP", 16, 81, 374, -1}},
      {form->edtPorta, {"edtPorta", 400, 81, 80, -1}},
      {form->edtUsuario, {"edtUsuario", 16, 136, 168, -1}},
      {form->edtSenha, {"edtSenha", 200, 136, 168, -1}},
      {form->edtCanal, {"edtCanal", 16, 200, 80, -1}},
      {form->cbFabricante, {"cbFabricante", 16, 32, 160, -1}},
      {form->cbStream, {"cbStream", 104, 200, 108, -1}},
      {form->Label1, {"Label1", 16, 16, -1, -1}},
      {form->Label2, {"Label2", 112, 176, -1, -1}},
      {form->Label3, {"Label3", 24, 232, -1, -1}},
  };
  for (const auto& [control, d] : fixed) {
    SCOPED_TRACE(d.name);
    const RECT r = InClient(control->hwnd());
    EXPECT_EQ(r.left, px(d.left));
    EXPECT_EQ(r.top, px(d.top));
    if (d.width >= 0) {
      EXPECT_EQ(r.right - r.left, px(d.width));
    } else {  // labels: as wide as their caption (its last glyph's overhang included), a line high
      EXPECT_GE(r.right - r.left, extent(control->hwnd()));
      EXPECT_LE(r.right - r.left, extent(control->hwnd()) + tm.tmAveCharWidth / 2);
      EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    }
    if (d.height >= 0) {
      EXPECT_EQ(r.bottom - r.top, px(d.height));
    }
  }

  for (win32::LabeledEdit* edit :
       {form->edtIP, form->edtPorta, form->edtUsuario, form->edtSenha, form->edtCanal}) {
    SCOPED_TRACE(edit->name());
    const RECT e = InClient(edit->hwnd());
    const RECT l = InClient(edit->label());
    EXPECT_EQ(e.bottom - e.top, editHeight);
    EXPECT_EQ(l.bottom, e.top - 3);
    EXPECT_EQ(l.left, e.left);
    EXPECT_EQ(l.right, e.right);
    EXPECT_EQ(l.bottom - l.top, tm.tmHeight);
  }
  // Combo boxes take the height of their text field from the font, both alike, and as high as
  // the edits beside them; their entries are as high as the definition says.
  const RECT cf = InClient(form->cbFabricante->hwnd());
  const RECT cs = InClient(form->cbStream->hwnd());
  EXPECT_EQ(cf.bottom - cf.top, cs.bottom - cs.top);
  EXPECT_GT(cf.bottom - cf.top, tm.tmHeight);
  EXPECT_LT(cf.bottom - cf.top, 2 * tm.tmHeight + px(8));
  const FormDefinition definition = LoadMainWindowDefinition();
  for (win32::ComboBox* combo : {form->cbFabricante, form->cbStream}) {
    SCOPED_TRACE(combo->name());
    const RECT c = InClient(combo->hwnd());
    EXPECT_EQ(c.bottom - c.top, editHeight);
    const ControlDefinition* designed = definition.Find(combo->name());
    ASSERT_NE(designed, nullptr);
    ASSERT_GT(designed->itemHeight, 0);
    EXPECT_EQ(SendMessageW(combo->hwnd(), CB_GETITEMHEIGHT, 0, 0), px(designed->itemHeight));
  }

  SelectObject(dc, old);
  ReleaseDC(form->hwnd(), dc);
}

TEST_F(MainWindowTest, ControlsAreStackedInCreationOrder) {
  // In the definition's order; each edit is created before its caption label.
  std::vector<HWND> expected;
  for (const ControlDefinition& d : LoadMainWindowDefinition().controls) {
    win32::Control* control = form->ControlNamed(d.name);
    ASSERT_NE(control, nullptr) << d.name;
    expected.push_back(control->hwnd());
    if (auto* edit = dynamic_cast<win32::LabeledEdit*>(control)) expected.push_back(edit->label());
  }
  std::vector<HWND> actual;
  for (HWND h = GetWindow(form->hwnd(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    actual.push_back(h);
  }
  EXPECT_EQ(actual, expected);
}

// --- Texts and settings --------------------------------------------------------------------------

TEST_F(MainWindowTest, StartsWithTheDesignedTexts) {
  EXPECT_EQ(WindowTextUtf8(form->cbFabricante->hwnd()), "Selecione um fabricante");
  EXPECT_EQ(form->cbFabricante->ItemIndex(), -1);
  const std::vector<std::string> entries = LoadMainWindowDefinition().Find("cbFabricante")->items;
  ASSERT_EQ(SendMessageW(form->cbFabricante->hwnd(), CB_GETCOUNT, 0, 0),
            static_cast<LRESULT>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    wchar_t text[64] = {};
    SendMessageW(form->cbFabricante->hwnd(), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(Narrow(text), entries[i]);
  }
  EXPECT_EQ(form->cbStream->ItemIndex(), 0);
  EXPECT_EQ(WindowTextUtf8(form->cbStream->hwnd()), "Primário");
  EXPECT_EQ(SendMessageW(form->cbStream->hwnd(), CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(form->edtPorta->Text(), "554");
  for (auto* c : std::initializer_list<win32::Control*>{
           form->edtIP, form->edtUsuario, form->edtSenha, form->edtCanal, form->mURL}) {
    EXPECT_EQ(c->Text(), "") << c->name();
  }
  EXPECT_EQ(WindowTextUtf8(form->Label1->hwnd()), "Fabricante");
  EXPECT_EQ(WindowTextUtf8(form->Label2->hwnd()), "Stream (qualidade)");
  EXPECT_EQ(WindowTextUtf8(form->Label3->hwnd()), "Copie o  texto abaixo para usar o link RTSP");
  EXPECT_EQ(WindowTextUtf8(form->edtIP->label()), "Endereço IP ou DDNS");
  EXPECT_EQ(WindowTextUtf8(form->edtPorta->label()), "Porta RTSP");
  EXPECT_EQ(WindowTextUtf8(form->edtUsuario->label()), "Usuário");
  EXPECT_EQ(WindowTextUtf8(form->edtSenha->label()), "Senha");
  EXPECT_EQ(WindowTextUtf8(form->edtCanal->label()), "Canal");
  EXPECT_EQ(WindowTextUtf8(form->btnURL->hwnd()), "Gerar URL");
}

TEST_F(MainWindowTest, ControlsHaveTheirKindsSettings) {
  auto style = [](HWND h) { return static_cast<DWORD>(GetWindowLongPtrW(h, GWL_STYLE)); };
  for (auto* combo : {form->cbFabricante, form->cbStream}) {
    EXPECT_EQ(style(combo->hwnd()) & 3, static_cast<DWORD>(CBS_DROPDOWN)) << combo->name();
    EXPECT_FALSE(style(combo->hwnd()) & CBS_SORT);
  }
  for (auto* edit : {form->edtIP, form->edtPorta, form->edtUsuario, form->edtCanal}) {
    EXPECT_FALSE(style(edit->hwnd()) & (ES_PASSWORD | ES_NUMBER)) << edit->name();
    EXPECT_GE(static_cast<DWORD>(SendMessageW(edit->hwnd(), EM_GETLIMITTEXT, 0, 0)), 0x7FFFFFFEu);
  }
  EXPECT_TRUE(style(form->edtSenha->hwnd()) & ES_PASSWORD);
  EXPECT_NE(SendMessageW(form->edtSenha->hwnd(), EM_GETPASSWORDCHAR, 0, 0), 0);

  const DWORD memo = style(form->mURL->hwnd());
  EXPECT_TRUE(memo & ES_MULTILINE);
  EXPECT_TRUE(memo & ES_WANTRETURN);
  EXPECT_FALSE(memo & (WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL | ES_READONLY));
  EXPECT_GE(static_cast<DWORD>(SendMessageW(form->mURL->hwnd(), EM_GETLIMITTEXT, 0, 0)),
            0x7FFFFFFEu);

  EXPECT_EQ(style(form->btnURL->hwnd()) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_TRUE(style(form->Label3->hwnd()) & SS_NOPREFIX);
}

TEST_F(MainWindowTest, LongAddressWrapsInTheOutputBox) {
  form->mURL->SetText("rtsp://" + std::string(400, 'a') + "/profile1");
  Pump();
  EXPECT_GT(SendMessageW(form->mURL->hwnd(), EM_GETLINECOUNT, 0, 0), 1);
}

// --- Keyboard ------------------------------------------------------------------------------------

TEST_F(MainWindowTest, StartsWithTheManufacturerPromptSelected) {
  EXPECT_EQ(Focused(), "cbFabricante");
  DWORD start = 1, end = 0;
  SendMessageW(form->cbFabricante->hwnd(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, std::wstring(L"Selecione um fabricante").size());
}

TEST_F(MainWindowTest, TabFollowsTheTabOrderBothWays) {
  // From the first control on: each Tab goes to the next of the tab order, then back to it.
  std::vector<std::string> order = LoadMainWindowDefinition().tabOrder;
  ASSERT_EQ(order.front(), Focused());
  std::rotate(order.begin(), order.begin() + 1, order.end());
  std::vector<std::string> forward;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Keys({VK_TAB});
    forward.push_back(Focused());
  }
  EXPECT_EQ(forward, order);

  std::vector<std::string> backward;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Keys({VK_SHIFT, VK_TAB});
    backward.push_back(Focused());
  }
  std::vector<std::string> reversed(order.rbegin() + 1, order.rend());
  reversed.push_back(order.back());
  EXPECT_EQ(backward, reversed);
}

TEST_F(MainWindowTest, EnteringWithTabSelectsTheTextExceptInTheOutputBox) {
  form->mURL->SetText("rtsp://x");
  Keys({VK_TAB, VK_TAB});  // edtPorta, "554"
  DWORD start = 1, end = 0;
  SendMessageW(form->edtPorta->hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 3u);

  const std::vector<std::string> tabs = LoadMainWindowDefinition().tabOrder;
  const auto at = [&](const char* name) { return std::find(tabs.begin(), tabs.end(), name); };
  for (auto i = at("edtPorta"); i != at("mURL"); ++i) Keys({VK_TAB});
  ASSERT_EQ(Focused(), "mURL");
  SendMessageW(form->mURL->hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, end);
}

TEST_F(MainWindowTest, EnterPressesOnlyTheFocusedButtonAndEscapeNothing) {
  SendMessageW(form->cbFabricante->hwnd(), CB_SETCURSEL, 2, 0);
  for (win32::Control* field : std::initializer_list<win32::Control*>{
           form->cbFabricante, form->edtIP, form->edtPorta, form->edtUsuario, form->edtSenha,
           form->edtCanal, form->cbStream}) {
    SetFocus(field->hwnd());
    Keys({VK_RETURN});
    Keys({VK_ESCAPE});
    EXPECT_EQ(form->mURL->Text(), "") << field->name();
  }
  EXPECT_TRUE(IsWindow(form->hwnd()));
  SetFocus(form->btnURL->hwnd());
  Keys({VK_ESCAPE});
  EXPECT_EQ(form->mURL->Text(), "");
  Keys({VK_RETURN});  // Tab to the button, Enter: pressed
  EXPECT_EQ(form->mURL->Text(), "rtsp://:@:554/h264/ch/main/av_stream");
  form->mURL->SetText("");
  Keys({VK_SPACE});  // and with the space bar, as everywhere
  EXPECT_EQ(form->mURL->Text(), "rtsp://:@:554/h264/ch/main/av_stream");
  EXPECT_EQ(Focused(), "btnURL");
}

TEST_F(MainWindowTest, InTheOutputBoxEnterMakesANewLineAndTabLeaves) {
  SetFocus(form->mURL->hwnd());
  Keys({'A'});
  Keys({VK_RETURN});
  Keys({'B'});
  EXPECT_EQ(form->mURL->Text(), "a\r\nb");
  Keys({VK_TAB});
  EXPECT_EQ(Focused(), "cbFabricante");
  EXPECT_EQ(form->mURL->Text(), "a\r\nb");
}

TEST_F(MainWindowTest, CtrlASelectsTheWholeOutput) {
  form->mURL->SetText("rtsp://10.0.0.1:554/profile1");
  SetFocus(form->mURL->hwnd());
  Keys({VK_CONTROL, 'A'});
  DWORD start = 1, end = 0;
  SendMessageW(form->mURL->hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, std::string("rtsp://10.0.0.1:554/profile1").size());
}

// --- The generate command over the real controls -------------------------------------------------

struct LayoutCase {
  int fabricante;
  int stream;
  const char* expected;
};

TEST_F(MainWindowTest, GenerateWritesEachLayoutsAddress) {
  const LayoutCase cases[] = {
      {0, 0, "rtsp://câmera.local:554/user=admin&password=Sê@:nh a&channel=01&stream=0.sdp"},
      {1, 1, "rtsp://admin:Sê@:nh a@câmera.local:554/cam/realmonitor?channel=01&subtype=1"},
      {2, 0, "rtsp://admin:Sê@:nh a@câmera.local:554/h264/ch01/main/av_stream"},
      {3, 1, "rtsp://câmera.local:554/user=admin&password=Sê@:nh a&channel=01&stream=1.sdp"},
      {4, 0, "rtsp://admin:Sê@:nh a@câmera.local:554/?chID=01&streamType=main"},
      {5, 1, "rtsp://câmera.local:554/profile2"},
      {2, -1, "rtsp://admin:Sê@:nh a@câmera.local:554/h264/ch01/sub/av_stream"},
  };
  form->edtIP->SetText("câmera.local");
  form->edtUsuario->SetText("admin");
  form->edtSenha->SetText("Sê@:nh a");
  form->edtCanal->SetText("01");
  for (const LayoutCase& c : cases) {
    SendMessageW(form->cbFabricante->hwnd(), CB_SETCURSEL, static_cast<WPARAM>(c.fabricante), 0);
    SendMessageW(form->cbStream->hwnd(), CB_SETCURSEL, static_cast<WPARAM>(c.stream), 0);
    form->mURL->SetText("texto digitado");
    Click(form->btnURL);
    EXPECT_EQ(form->mURL->Text(), c.expected) << c.fabricante << "/" << c.stream;
    Click(form->btnURL);  // pressed again: the same one line
    EXPECT_EQ(form->mURL->Text(), c.expected);
  }
}

TEST_F(MainWindowTest, GenerateWithoutManufacturerClearsAndFocusesTheList) {
  // Text in the list's text part is no choice: only the chosen entry's position is read.
  form->cbFabricante->SetText("Hikvision");
  ASSERT_EQ(form->cbFabricante->ItemIndex(), -1);
  form->mURL->SetText("rtsp://an-earlier-address");
  SetFocus(form->edtCanal->hwnd());
  Pump();
  Click(form->btnURL);
  EXPECT_EQ(form->mURL->Text(), "");
  EXPECT_EQ(Focused(), "cbFabricante");
}

TEST_F(MainWindowTest, ChoosingAManufacturerChangesNothingElse) {
  form->edtPorta->SetText("8554");
  form->mURL->SetText("rtsp://anterior");
  std::vector<std::string> before;
  for (HWND h = GetWindow(form->hwnd(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != form->cbFabricante->hwnd()) before.push_back(WindowTextUtf8(h));
  }
  SetFocus(form->cbFabricante->hwnd());
  Keys({VK_DOWN});  // the keyboard chooses the next entry and the list reports the change
  Keys({VK_DOWN});
  EXPECT_EQ(form->cbFabricante->ItemIndex(), 1);
  std::vector<std::string> after;
  for (HWND h = GetWindow(form->hwnd(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != form->cbFabricante->hwnd()) after.push_back(WindowTextUtf8(h));
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(form->cbStream->ItemIndex(), 0);
}

// The pixels of an icon drawn at its size onto white.
std::vector<std::uint32_t> IconPixels(HICON icon, int size) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, size, size);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, size, size};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  std::vector<std::uint32_t> pixels;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

int IconWidth(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}

TEST_F(MainWindowTest, CarriesTheApplicationIconBigAndSmall) {
  for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, {ICON_SMALL, SM_CXSMICON}}) {
    SCOPED_TRACE(which == ICON_BIG ? "big" : "small");
    const auto icon = reinterpret_cast<HICON>(SendMessageW(form->hwnd(), WM_GETICON, which, 0));
    ASSERT_NE(icon, nullptr);
    // The size the title bar or the task switcher asks for, and MAINICON's picture at that size.
    const int size = GetSystemMetrics(metric);
    EXPECT_EQ(IconWidth(icon), size);
    const auto fromResource = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
    ASSERT_NE(fromResource, nullptr);
    EXPECT_EQ(IconPixels(icon, size), IconPixels(fromResource, size));
    const auto other = LoadIconW(nullptr, IDI_APPLICATION);  // a picture that is not ours
    EXPECT_NE(IconPixels(icon, size), IconPixels(other, size));
    DestroyIcon(fromResource);
  }
}

// The manifest carries the project's version as Windows writes an assembly's ("1.0.0.0"), and
// the program no version resource of its own.
TEST(ResourcesTest, TheManifestCarriesTheProjectVersion) {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(resource, nullptr);
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, resource))),
                             SizeofResource(module, resource));
  const std::string identity = "<assemblyIdentity version=\"" GERADOR_VERSION ".0\"";
  EXPECT_NE(manifest.find(identity), std::string::npos) << manifest.substr(0, 300);
  EXPECT_EQ(manifest.find("@"), std::string::npos);  // nothing left for the build to fill in
  EXPECT_EQ(FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16)), nullptr);
}

// --- Binding the window to its definition
// ---------------------------------------------------------

// The definition the program carries, as text.
std::string CarriedDefinition() {
  const HMODULE module = GetModuleHandleW(nullptr);
  const HRSRC resource = FindResourceW(module, L"TFRMPRINCIPAL", MAKEINTRESOURCEW(10));
  const void* data = LockResource(LoadResource(module, resource));
  return std::string(static_cast<const char*>(data), SizeofResource(module, resource));
}

std::string Edited(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

int LineOf(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

TEST(MainWindowBindingTest, ADefinitionThatDoesNotFitTheWindowIsRefused) {
  const std::string real = CarriedDefinition();
  const std::size_t label3 = real.find("label Label3");
  ASSERT_NE(label3, std::string::npos);
  const std::string withoutLabel3 =
      real.substr(0, label3) + real.substr(real.find("end\n", label3) + 4);
  struct Case {
    const char* name;
    std::string text;
    int line;
    std::string message;
  };
  const Case cases[] = {
      {"wrong class", Edited(real, "class = TfrmPrincipal", "class = TfrmOutro"), 0,
       "a definição é de 'TfrmOutro', não de TfrmPrincipal"},
      {"missing control", withoutLabel3, 0, "falta o controle da janela 'Label3'"},
      {"wrong kind", Edited(real, "label Label1", "bitbtn Label1"), LineOf(real, "label Label1"),
       "tipo de controle errado para 'Label1'"},
      {"unknown handler", Edited(real, "onClick = btnURLClick", "onClick = btnURLClique"),
       LineOf(real, "bitbtn btnURL"), "tratador de evento desconhecido 'btnURLClique'"},
  };
  Application app;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormDefinition definition = ParseLayout(c.text);
    try {
      TfrmPrincipal form(definition, app.hwnd());
      ADD_FAILURE() << "accepted";
    } catch (const LayoutError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Nothing is left behind: no window of the form's class remains.
  EXPECT_EQ(FindWindowW(L"GeradorURLForm", nullptr), nullptr);
  // And the real one binds.
  EXPECT_NO_THROW(TfrmPrincipal(ParseLayout(real), app.hwnd()));
}

}  // namespace
}  // namespace gerador
