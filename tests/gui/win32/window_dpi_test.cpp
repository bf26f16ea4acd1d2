// The windows at the DPI the system started with, and after WM_DPICHANGED. ctest runs this
// program at 96, 144 and 192 dpi, the last two each in a Wine prefix of its own whose LogPixels
// is that DPI, and names the DPI in SHEAF_WINE_DPI (scripts/wine-run).
//
// What Windows documents for a per-monitor-aware program (the manifest's PerMonitorV2): the
// system scales the frame and caption, the program its own controls, their font and the client
// area, each by dpi/96 from its 96-dpi figure, and WM_DPICHANGED gives the new DPI and the
// window's suggested rectangle. The figures here are worked out from the 96-dpi places the
// program gave, not through the layer's own scaling. Wine has one DPI for every monitor, the
// system's, and never sends WM_DPICHANGED itself: the change is sent here as Windows sends it
// when the window moves to a monitor of another DPI.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/fonts.h"
#include "gui/forms/win32/peer.h"
#include "window_fixture.h"

namespace sheaf::test_support {
namespace {

using sheaf::test_support::PrintTo;

// The DPI scripts/wine-run started this program's session at, or 0 where it named none.
UINT HarnessDpi() {
  wchar_t text[16] = {};
  const DWORD length = GetEnvironmentVariableW(L"SHEAF_WINE_DPI", text, 16);
  return length > 0 && length < 16 ? static_cast<UINT>(_wtoi(text)) : 0;
}

int SystemMetric(int index, UINT dpi) {
  static auto* const for_dpi =
      forms::User32Function<int WINAPI(int, UINT)>("GetSystemMetricsForDpi");
  return for_dpi != nullptr ? for_dpi(index, dpi) : GetSystemMetrics(index);
}

// The place the program gave the control, in 96-dpi pixels (a label's has no size: the label
// takes its text's).
RECT DesignedPlace(const forms::TControl& control) {
  return static_cast<const forms::WindowPeer&>(forms::BackendAccess::PeerOf(control)).designed;
}

RECT PlaceOf(HWND control) {
  RECT place;
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

std::string Shown(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " - " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// A 96-dpi figure at `dpi` lies within a pixel of the exact product: how a program rounds is
// its own (MulDiv rounds halves up, a cast truncates), and at 144 dpi every odd figure falls on
// a half pixel; a pixel more is a control out of place.
void ExpectScaled(LONG actual, LONG designed, UINT dpi, const char* edge) {
  const long long exact_96ths = static_cast<long long>(designed) * dpi;
  EXPECT_LE(std::llabs(static_cast<long long>(actual) * 96 - exact_96ths), 96)
      << edge << " " << actual << " for " << designed << " at " << dpi << " dpi";
}

struct Metrics {
  SIZE text;         // of the window's text
  int asked = 0;     // the font's character height as the program asked for it
  int realised = 0;  // as GDI drew it: its cell without the internal leading
};

// As GDI draws in the control's own font.
Metrics MetricsOf(HWND control) {
  wchar_t text[256] = {};
  const int length = GetWindowTextW(control, text, 256);
  HDC dc = GetDC(control);
  const HGDIOBJ before =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  Metrics metrics;
  GetTextExtentPoint32W(dc, text, length, &metrics.text);
  LOGFONTW asked{};
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(asked), &asked);
  TEXTMETRICW font{};
  GetTextMetricsW(dc, &font);
  // A positive height asks for the cell, a negative one for the character.
  metrics.asked = std::abs(asked.lfHeight);
  metrics.realised = asked.lfHeight > 0 ? font.tmHeight : font.tmHeight - font.tmInternalLeading;
  SelectObject(dc, before);
  ReleaseDC(control, dc);
  return metrics;
}

// The height of the form's font at 96 dpi: "MS Sans Serif" 8 pt, else the system's message
// font.
int DesignedFontHeight() {
  if (forms::FaceInstalled(L"MS Sans Serif")) return 11;
  static auto* const for_dpi = forms::User32Function<BOOL WINAPI(UINT, UINT, void*, UINT, UINT)>(
      "SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  if (for_dpi == nullptr || !for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, 96)) {
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return MulDiv(std::abs(metrics.lfMessageFont.lfHeight), 96,
                  static_cast<int>(forms::SystemDpi()));
  }
  return std::abs(metrics.lfMessageFont.lfHeight);
}

// Every control of `form` at its 96-dpi place scaled to `dpi`, in the form's font at `dpi`, and
// every caption whole inside its control in that font.
void ExpectLaidOutAt(const forms::TForm& form, UINT dpi) {
  HWND window = forms::HandleOf(form);
  const auto font = SendMessageW(window, WM_GETFONT, 0, 0);
  const int edge = SystemMetric(SM_CXEDGE, dpi);
  std::vector<std::pair<RECT, std::string>> taken;
  for (const forms::TControl* control : forms::BackendAccess::Controls(form)) {
    HWND handle = forms::HandleOf(*control);
    const RECT designed = DesignedPlace(*control);
    const RECT place = PlaceOf(handle);
    const Metrics metrics = MetricsOf(handle);
    const probe::Kind kind = probe::KindOf(*control);
    SCOPED_TRACE(probe::Text(*control).substr(0, 40) + " designed at " + Shown(designed) +
                 ", placed at " + Shown(place) + ", text " + std::to_string(metrics.text.cx) +
                 " x " + std::to_string(metrics.text.cy) + ", font " +
                 std::to_string(metrics.asked));

    EXPECT_EQ(SendMessageW(handle, WM_GETFONT, 0, 0), font);
    // GDI rounds the ascent and the descent each: a pixel either way of what was asked. A
    // bitmap face drawn at a size of its own would be more.
    ExpectScaled(metrics.asked, DesignedFontHeight(), dpi, "font height");
    EXPECT_LE(std::abs(metrics.realised - metrics.asked), 1) << "font drawn " << metrics.realised;
    ExpectScaled(place.left, designed.left, dpi, "left");
    ExpectScaled(place.top, designed.top, dpi, "top");
    const SIZE size = {place.right - place.left, place.bottom - place.top};
    if (kind == probe::Kind::kLabel) {
      EXPECT_GE(size.cx, metrics.text.cx);
      EXPECT_GE(size.cy, metrics.text.cy);
    } else {
      ExpectScaled(place.right, designed.right, dpi, "right");
      ExpectScaled(place.bottom, designed.bottom, dpi, "bottom");
    }
    // A push button draws its caption inside its 3-D edge; a path box its line inside its
    // sunken edge.
    if (kind == probe::Kind::kButton) {
      EXPECT_LE(metrics.text.cx + 2 * edge, size.cx) << "caption " << metrics.text.cx;
      EXPECT_LE(metrics.text.cy + 2 * edge, size.cy) << "caption " << metrics.text.cy;
    }
    if (kind == probe::Kind::kEdit) {
      RECT client;
      GetClientRect(handle, &client);
      EXPECT_LE(metrics.realised, client.bottom) << "line " << metrics.realised;
    }
    // A caption grown past its scaled place would run into its neighbour.
    for (const auto& [other, name] : taken) {
      RECT common;
      EXPECT_FALSE(IntersectRect(&common, &place, &other)) << "overlaps " << name;
    }
    taken.emplace_back(place, probe::Text(*control));
  }
}

// The largest window the system lets the window be (WM_GETMINMAXINFO's default), about the
// screen's size: a window given more is held to it. Wine's null graphics driver has a screen of
// 1024 x 768 at any DPI, which the main window outgrows at 144 dpi and both windows at 192; the
// places of the controls are checked all the same.
SIZE Largest(HWND window) {
  const UINT dpi = forms::DpiOf(window);
  return {SystemMetric(SM_CXMAXTRACK, dpi), SystemMetric(SM_CYMAXTRACK, dpi)};
}

SIZE ClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  return {client.right, client.bottom};
}

// The outer rectangle Windows suggests with WM_DPICHANGED: the same client area at `dpi`.
RECT SuggestedAt(HWND window, SIZE designed_client, UINT dpi, POINT corner) {
  static auto* const adjust = forms::User32Function<BOOL WINAPI(RECT*, DWORD, BOOL, DWORD, UINT)>(
      "AdjustWindowRectExForDpi");
  RECT outer = {0, 0, MulDiv(designed_client.cx, static_cast<int>(dpi), 96),
                MulDiv(designed_client.cy, static_cast<int>(dpi), 96)};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE));
  if (adjust == nullptr || !adjust(&outer, style, FALSE, ex_style, dpi)) {
    AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  }
  OffsetRect(&outer, corner.x - outer.left, corner.y - outer.top);
  return outer;
}

struct FormCase {
  const char* name;
  SIZE client;  // at 96 dpi, as the form describes it
};

const FormCase kForms[] = {
    {"Main", {538, 505}},
    {"Findings", {620, 420}},
};

class DpiTest : public WindowTest, public ::testing::WithParamInterface<FormCase> {
 protected:
  // The form of the case, shown at the system's DPI, with its labels worded as after a build.
  forms::TForm& Opened() {
    tree_.Write("prog/Patches/a.vkp", "0001: 01");
    TForm1& main = Open();
    Click(main.Button1);
    if (std::string(GetParam().name) == "Main") return main;
    findings_ = std::make_unique<TForm2>(main, disk_);
    findings_->Show();
    probe::Settle(*findings_);
    return *findings_;
  }

  std::unique_ptr<TForm2> findings_;
};

TEST_P(DpiTest, ShowsAtTheSystemDpiWithEveryControlScaledFromItsPlace) {
  forms::TForm& form = Opened();
  HWND window = forms::HandleOf(form);
  const UINT dpi = forms::DpiOf(window);
  if (const UINT asked = HarnessDpi(); asked != 0) {
    ASSERT_EQ(dpi, asked) << "the system did not start at the DPI the harness set";
  }
  const SIZE client = ClientSize(window);
  RECT outer;
  GetWindowRect(window, &outer);
  const SIZE largest = {Largest(window).cx - (outer.right - outer.left - client.cx),
                        Largest(window).cy - (outer.bottom - outer.top - client.cy)};
  const auto expect_side = [dpi](LONG actual, LONG designed, LONG most, const char* side) {
    if (MulDiv(designed, static_cast<int>(dpi), 96) > most) {
      EXPECT_EQ(actual, most) << side << " held to the largest window";
    } else {
      ExpectScaled(actual, designed, dpi, side);
    }
  };
  expect_side(client.cx, GetParam().client.cx, largest.cx, "client width");
  expect_side(client.cy, GetParam().client.cy, largest.cy, "client height");
  ExpectLaidOutAt(form, dpi);
}

// Moved to a monitor of another DPI, the window takes the rectangle the system suggests and lays
// itself out at the new DPI; moved back, every control is where it was to the pixel, however
// often it moves.
TEST_P(DpiTest, FollowsWmDpiChangedAndComesBackToThePixel) {
  forms::TForm& form = Opened();
  HWND window = forms::HandleOf(form);
  const UINT start = forms::DpiOf(window);
  std::vector<RECT> before;
  for (const forms::TControl* control : forms::BackendAccess::Controls(form)) {
    before.push_back(PlaceOf(forms::HandleOf(*control)));
  }
  RECT outer;
  GetWindowRect(window, &outer);

  for (const UINT dpi : {120u, 144u, 192u, 288u, start}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const RECT suggested = SuggestedAt(window, GetParam().client, dpi, {outer.left + 10, 20});
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    const RECT held = {
        suggested.left, suggested.top,
        suggested.left + std::min(suggested.right - suggested.left, Largest(window).cx),
        suggested.top + std::min(suggested.bottom - suggested.top, Largest(window).cy)};
    RECT taken;
    GetWindowRect(window, &taken);
    EXPECT_TRUE(EqualRect(&taken, &held)) << Shown(taken) << " for " << Shown(suggested);
    ExpectLaidOutAt(form, dpi);
  }
  std::vector<RECT> after;
  for (const forms::TControl* control : forms::BackendAccess::Controls(form)) {
    after.push_back(PlaceOf(forms::HandleOf(*control)));
  }
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_TRUE(EqualRect(&after[i], &before[i])) << Shown(after[i]) << " was " << Shown(before[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, DpiTest, ::testing::ValuesIn(kForms), CaseName());

}  // namespace
}  // namespace sheaf::test_support
