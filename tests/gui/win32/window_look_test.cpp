// The window as Windows builds it: the native controls' classes and styles, the frame, the font,
// and the memos read back from the controls.
#include <string>
#include <vector>

#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/fonts.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

LONG_PTR Style(const forms::TControl& control) {
  return GetWindowLongPtrW(forms::HandleOf(control), GWL_STYLE);
}

LONG_PTR ExStyle(const forms::TControl& control) {
  return GetWindowLongPtrW(forms::HandleOf(control), GWL_EXSTYLE);
}

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font), &font);
  return font;
}

TEST_F(WindowTest, IsAnOrdinaryResizableWindowOfTheDescribedClientSizeCentred) {
  TForm1& form = Open();
  HWND window = forms::HandleOf(form);

  EXPECT_EQ(forms::WindowText(window), "Sheafwright v2.0");
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  for (LONG_PTR bit : {WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX}) {
    EXPECT_EQ(style & bit, bit) << std::hex << bit;
  }
  const UINT dpi = forms::DpiOf(window);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, forms::Scaled(538, dpi));
  EXPECT_EQ(client.bottom, forms::Scaled(505, dpi));
  // With the classic sizing frame of 4 px the window is 546 wide, as it was drawn. (Its height
  // follows the caption: Wine's is 19 px, which gives 532.)
  RECT outer;
  GetWindowRect(window, &outer);
  if (GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER) == 4 && dpi == 96) {
    EXPECT_EQ(outer.right - outer.left, 546);
  }
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  EXPECT_LE(std::abs((outer.left + outer.right) - (work.left + work.right)), 2);
  EXPECT_LE(std::abs((outer.top + outer.bottom) - (work.top + work.bottom)), 2);
  EXPECT_NE(GetClassLongPtrW(window, GCLP_HICON), 0);
  EXPECT_NE(GetClassLongPtrW(window, GCLP_HICONSM), 0);
}

// Erasing the window's background, which DefWindowProc does with the class brush, paints the
// face colour of dialogs and buttons.
TEST_F(WindowTest, BackgroundIsTheDialogFace) {
  TForm1& form = Open();
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 1;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP pixel = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(pixel, nullptr);
  HDC memory = CreateCompatibleDC(nullptr);
  const HGDIOBJ before = SelectObject(memory, pixel);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  SetPixel(memory, 0, 0, face ^ 0xFFFFFF);
  SendMessageW(forms::HandleOf(form), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  EXPECT_EQ(GetPixel(memory, 0, 0), face);
  SelectObject(memory, before);
  DeleteDC(memory);
  DeleteObject(pixel);
}

TEST_F(WindowTest, ControlsHaveTheDescribedStyles) {
  TForm1& form = Open();
  // The memos are the program's own, framed by one line as the system's edit box is.
  constexpr LONG_PTR kMemo = WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_BORDER;
  for (const forms::TMemo* memo : {&form.Memo1, &form.Memo2}) {
    EXPECT_EQ(Style(*memo) & kMemo, kMemo);
    EXPECT_EQ(ExStyle(*memo) & WS_EX_CLIENTEDGE, 0);
  }
  EXPECT_EQ(ExStyle(form.Edit1) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
  EXPECT_EQ(Style(form.Edit1) & (ES_MULTILINE | WS_TABSTOP), WS_TABSTOP);
  for (const forms::TLabel* label : {&form.Label1, &form.Label2}) {
    EXPECT_EQ(Style(*label) & WS_TABSTOP, 0);
  }
  for (const forms::TButton* button : {&form.Button1, &form.Button2, &form.Button3, &form.Button4,
                                       &form.Button5, &form.Button6, &form.Button7}) {
    EXPECT_EQ(Style(*button) & WS_TABSTOP, WS_TABSTOP);
  }
}

// "MS Sans Serif" 8 pt where it is installed, else the system's message font; every control
// has the window's font.
TEST_F(WindowTest, FontIsMsSansSerifOrTheMessageFont) {
  TForm1& form = Open();
  HWND window = forms::HandleOf(form);
  const LOGFONTW font = FontOf(window);
  if (forms::FaceInstalled(L"MS Sans Serif")) {
    EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    EXPECT_EQ(font.lfHeight, -11 * static_cast<int>(forms::DpiOf(window)) / 96);
  } else {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    EXPECT_STREQ(font.lfFaceName, metrics.lfMessageFont.lfFaceName);
  }
  for (const forms::TControl* control :
       std::vector<const forms::TControl*>{&form.Memo1, &form.Memo2, &form.Edit1, &form.Label1,
                                           &form.Label2, &form.Button1, &form.Button6}) {
    EXPECT_EQ(SendMessageW(forms::HandleOf(*control), WM_GETFONT, 0, 0),
              SendMessageW(window, WM_GETFONT, 0, 0));
  }
}

// What a person types into a memo is what the program reads; so are lines the control cannot
// hand over with EM_GETLINE (65,535 characters and more).
TEST_F(WindowTest, MemoIsReadBackFromTheControl) {
  TForm1& form = Open();
  HWND memo = forms::HandleOf(form.Memo2);
  LineList lines;
  lines.Add("\xef\xe0\xf2\xf7");
  lines.Add("second");
  lines.Add(std::string(70000, 'x'));
  form.Memo2.SetLines(std::move(lines));
  ASSERT_EQ(LinesOf(form.Memo2),
            (std::vector<std::string>{"патч", "second", std::string(70000, 'x')}));

  SendMessageW(memo, EM_SETSEL, 0, 0);
  for (wchar_t typed : std::wstring(L"й\r")) SendMessageW(memo, WM_CHAR, typed, 0);
  const int end = GetWindowTextLengthW(memo);
  SendMessageW(memo, EM_SETSEL, end, end);
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"!\r\nend"));

  EXPECT_EQ(LinesOf(form.Memo2), (std::vector<std::string>{"й", "патч", "second",
                                                           std::string(70000, 'x') + "!", "end"}));
  SetWindowTextW(memo, L"");
  EXPECT_EQ(form.Memo2.LineCount(), 0u);
}

// The manifest this program carries, as sheafwright.exe does, takes effect: version 6 of the
// common controls and per-monitor DPI awareness.
TEST(ManifestEffectTest, CommonControlsSixAndPerMonitorDpi) {
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  auto* get_version = reinterpret_cast<DLLGETVERSIONPROC>(
      reinterpret_cast<void*>(GetProcAddress(controls, "DllGetVersion")));
  ASSERT_NE(get_version, nullptr);
  DLLVERSIONINFO version{};
  version.cbSize = sizeof(version);
  ASSERT_EQ(get_version(&version), S_OK);
  // Wine serves the version-6 assembly from the same comctl32.dll, which reports 5.80 whatever
  // the manifest asks; Windows loads the side-by-side version 6.
  const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  if (!wine) {
    EXPECT_EQ(version.dwMajorVersion, 6u);
  }
  // Windows 10 1607 on; where the call is missing the manifest's older entry holds.
  auto* awareness = forms::User32Function<DPI_AWARENESS WINAPI(DPI_AWARENESS_CONTEXT)>(
      "GetAwarenessFromDpiAwarenessContext");
  auto* context =
      forms::User32Function<DPI_AWARENESS_CONTEXT WINAPI()>("GetThreadDpiAwarenessContext");
  if (awareness != nullptr && context != nullptr) {
    EXPECT_EQ(awareness(context()), DPI_AWARENESS_PER_MONITOR_AWARE);
  }
}

}  // namespace
}  // namespace sheaf::test_support
