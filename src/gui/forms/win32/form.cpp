#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "gui/forms/controls.h"
#include "gui/forms/win32/dpi.h"
#include "gui/forms/win32/fonts.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"

namespace forms {

namespace {

constexpr wchar_t kFormClass[] = L"SheafwrightForm";
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// An owned form is a dialog: it is neither minimised apart from its owner nor shown in the
// taskbar, and shows no icon of its own.
constexpr wchar_t kOwnedFormClass[] = L"SheafwrightOwnedForm";
constexpr DWORD kOwnedFormStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
// Tab and the arrow keys move between the controls, as in a dialog (IsDialogMessageW).
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// A call of TForm::Queue; its lParam owns a std::function<void()>.
constexpr UINT kQueuedCall = WM_APP + 1;

using QueuedCall = std::function<void()>;

// The forms' windows, oldest first.
std::vector<HWND>& OpenForms() {
  static std::vector<HWND> forms;
  return forms;
}

struct FormPeer : WindowPeer {
  explicit FormPeer(HWND handle) : WindowPeer(handle) {}
  ~FormPeer() override {
    std::erase(OpenForms(), handle);
    // The calls still waiting go with the window.
    MSG waiting;
    while (PeekMessageW(&waiting, handle, kQueuedCall, kQueuedCall, PM_REMOVE)) {
      delete reinterpret_cast<QueuedCall*>(waiting.lParam);
    }
    if (IsWindow(handle)) DestroyWindow(handle);
    if (font != nullptr) DeleteObject(font);
  }

  TForm* form = nullptr;
  DWORD style = kFormStyle;
  HFONT font = nullptr;
  std::wstring face;
  int points = 0;
  SIZE client{};
};

FormPeer& PeerOfForm(const TForm& form) {
  return static_cast<FormPeer&>(BackendAccess::PeerOf(form));
}

// The form's face at its DPI, or the system's message font where the face is missing.
HFONT CreateFormFont(const FormPeer& peer, UINT dpi) {
  LOGFONTW font{};
  if (FaceInstalled(peer.face)) {
    font.lfHeight = ScaledFontHeight(-MulDiv(peer.points, kDesignDpi, 72), dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    peer.face.copy(font.lfFaceName, LF_FACESIZE - 1);
  } else {
    font = MessageFont(dpi);
  }
  return CreateFontIndirectW(&font);
}

void SetClientSizeAt(FormPeer& peer, UINT dpi) {
  const SIZE outer = OuterSize(peer.client.cx, peer.client.cy, peer.style, kFormExStyle, dpi);
  SetWindowPos(peer.handle, nullptr, 0, 0, outer.cx, outer.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Font and places at the window's DPI, as the program gave them at 96.
void Relayout(TForm& form, FormPeer& peer, UINT dpi) {
  if (peer.points > 0) {
    HFONT font = CreateFormFont(peer, dpi);
    for (const TControl* control : BackendAccess::Controls(form)) {
      SendMessageW(HandleOf(*control), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    if (peer.font != nullptr) DeleteObject(peer.font);
    peer.font = font;
  }
  for (const TControl* control : BackendAccess::Controls(form)) PlaceAgain(*control, dpi);
}

// The focused push button, which Enter presses as a dialog's default button.
LRESULT DefaultButton(HWND window) {
  HWND focus = GetFocus();
  if (focus == nullptr || GetParent(focus) != window) return 0;
  const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, 0, 0);
  if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) == 0) return 0;
  return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
}

FormPeer* PeerOfWindow(HWND window) {
  return reinterpret_cast<FormPeer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// What the form's OnCloseQuery answers, where it has one.
bool MayClose(HWND window) {
  FormPeer* peer = PeerOfWindow(window);
  bool can_close = true;
  if (peer != nullptr && peer->form != nullptr) {
    Dispatch(peer->form->OnCloseQuery, peer->form, can_close);
  }
  return can_close;
}

LRESULT CALLBACK FormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  FormPeer* peer = PeerOfWindow(window);
  switch (message) {
    case WM_NCCREATE: {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0) {
        if (auto* button = reinterpret_cast<TButton*>(
                GetWindowLongPtrW(reinterpret_cast<HWND>(lparam), GWLP_USERDATA))) {
          Dispatch(button->OnClick, button);
        }
        return 0;
      }
      break;
    // Buttons notify too, and keep their own TButton: a list-view is told by its class.
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      wchar_t name[32] = {};
      GetClassNameW(header->hwndFrom, name, 32);
      auto* list = reinterpret_cast<TListView*>(GetWindowLongPtrW(header->hwndFrom, GWLP_USERDATA));
      if (list != nullptr && lstrcmpiW(name, WC_LISTVIEWW) == 0) {
        return ListViewNotified(*list, *header);
      }
      break;
    }
    case DM_GETDEFID:
      return DefaultButton(window);
    // A top-level window keeps no font of its own; the form's is the one its controls have.
    case WM_GETFONT:
      return peer != nullptr ? reinterpret_cast<LRESULT>(peer->font) : 0;
    case WM_SETCURSOR:
      if (Waiting()) {
        SetCursor(WaitCursor());
        return TRUE;
      }
      break;
    case WM_DPICHANGED:
      if (peer != nullptr && peer->form != nullptr) {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        Relayout(*peer->form, *peer, HIWORD(wparam));
        return 0;
      }
      break;
    case kQueuedCall:
      RunQueued(*std::unique_ptr<QueuedCall>(reinterpret_cast<QueuedCall*>(lparam)));
      return 0;
    case WM_CLOSE:
      if (!MayClose(window)) return 0;
      // As a closed form is hidden, the program ends when the last one is.
      ShowWindow(window, SW_HIDE);
      if (std::none_of(OpenForms().begin(), OpenForms().end(), IsWindowVisible)) {
        PostQuitMessage(0);
      }
      return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// A dialog's window: closed, it gives its owner back the input before it goes, so that the
// system activates the owner rather than another program; Esc closes it.
LRESULT CALLBACK OwnedFormProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wparam) == IDCANCEL && lparam == 0) {
        SendMessageW(window, WM_CLOSE, 0, 0);
        return 0;
      }
      break;
    case WM_CLOSE:
      if (!MayClose(window)) return 0;
      if (HWND owner = GetWindow(window, GW_OWNER)) EnableWindow(owner, TRUE);
      ShowWindow(window, SW_HIDE);
      return 0;
  }
  return FormProcedure(window, message, wparam, lparam);
}

void RegisterClassOf(const wchar_t* name, WNDPROC procedure, bool with_icon) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW form_class{};
  form_class.cbSize = sizeof(form_class);
  form_class.lpfnWndProc = procedure;
  form_class.hInstance = instance;
  if (with_icon) {
    form_class.hIcon = static_cast<HICON>(
        LoadImageW(instance, L"MAINICON", IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    form_class.hIconSm = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  }
  form_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A form has the face colour of dialogs and buttons, as the platform's own forms.
  form_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form_class.lpszClassName = name;
  RegisterClassExW(&form_class);
}

void RegisterFormClasses() {
  static const bool registered = [] {
    RegisterClassOf(kFormClass, FormProcedure, true);
    RegisterClassOf(kOwnedFormClass, OwnedFormProcedure, false);
    return true;
  }();
  (void)registered;
}

std::unique_ptr<FormPeer> NewFormWindow(const TForm* owner) {
  RegisterFormClasses();
  auto peer = std::make_unique<FormPeer>(nullptr);
  peer->style = owner ? kOwnedFormStyle : kFormStyle;
  peer->handle = CreateWindowExW(kFormExStyle, owner ? kOwnedFormClass : kFormClass, L"",
                                 peer->style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                 CW_USEDEFAULT, owner ? HandleOf(*owner) : nullptr, nullptr,
                                 GetModuleHandleW(nullptr), peer.get());
  OpenForms().push_back(peer->handle);
  return peer;
}

}  // namespace

bool Escaped(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_ESCAPE) return false;
  HWND window = GetAncestor(message.hwnd, GA_ROOT);
  wchar_t window_class[std::size(kOwnedFormClass)];
  if (window == nullptr ||
      GetClassNameW(window, window_class, static_cast<int>(std::size(window_class))) == 0) {
    return false;
  }
  const bool owned = lstrcmpW(window_class, kOwnedFormClass) == 0;
  if (!owned && lstrcmpW(window_class, kFormClass) != 0) return false;
  FormPeer* peer = PeerOfWindow(window);
  TForm* form = peer != nullptr ? peer->form : nullptr;
  // Without a handler of its own, a dialog's Esc is its Cancel (IsDialogMessageW): it closes.
  if (owned && (form == nullptr || !form->OnEscape)) return false;
  if (form != nullptr) Dispatch(form->OnEscape, form);
  return true;
}

HWND DialogOwner() {
  const std::vector<HWND>& forms = OpenForms();
  const auto usable = std::find_if(forms.rbegin(), forms.rend(), [](HWND form) {
    return IsWindowVisible(form) && IsWindowEnabled(form);
  });
  if (usable != forms.rend()) return *usable;
  return forms.empty() ? nullptr : forms.front();
}

TForm::TForm(TForm* owner) : TControl(nullptr, NewFormWindow(owner)), owner_(owner) {
  PeerOfForm(*this).form = this;
}

TForm::~TForm() = default;

void TForm::SetCaption(std::string_view caption) {
  SetWindowTextW(HandleOf(*this), ShownWide(caption).c_str());
}

void TForm::SetClientSize(int width, int height) {
  FormPeer& peer = PeerOfForm(*this);
  peer.client = {width, height};
  SetClientSizeAt(peer, DpiOf(peer.handle));
}

void TForm::SetFont(std::string_view name, int points) {
  FormPeer& peer = PeerOfForm(*this);
  peer.face = Wide(name);
  peer.points = points;
  Relayout(*this, peer, DpiOf(peer.handle));
}

void TForm::Show() {
  HWND window = HandleOf(*this);
  if (!shown_) {
    PlaceOnFirstShow();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    if (const std::vector<TControl*> order = TabOrdered(*this); !order.empty()) {
      SetFocus(HandleOf(*order.front()));
    }
    return;
  }
  ShowWindow(window, SW_SHOW);
}

void TForm::ShowModal() {
  HWND window = HandleOf(*this);
  HWND owner = GetWindow(window, GW_OWNER);
  EnableWindow(owner, FALSE);
  Show();
  ModalLoop(window);
  EnableWindow(owner, TRUE);
}

void TForm::PlaceOnFirstShow() {
  HWND window = HandleOf(*this);
  shown_ = true;
  // The tab order is the z-order of the controls that have WS_TABSTOP.
  HWND after = HWND_TOP;
  for (const TControl* control : TabOrdered(*this)) {
    SetWindowPos(HandleOf(*control), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = HandleOf(*control);
  }
  if (position_ != TPosition::kDesigned) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    RECT area = monitor.rcWork;
    if (position_ == TPosition::kOwnerFormCenter && owner_ != nullptr) {
      GetWindowRect(HandleOf(*owner_), &area);
    }
    RECT outer;
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr,
                 area.left + (area.right - area.left - (outer.right - outer.left)) / 2,
                 area.top + (area.bottom - area.top - (outer.bottom - outer.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TForm::Close() { SendMessageW(HandleOf(*this), WM_CLOSE, 0, 0); }

void TForm::Queue(std::function<void()> call) {
  auto waiting = std::make_unique<QueuedCall>(std::move(call));
  if (PostMessageW(HandleOf(*this), kQueuedCall, 0, reinterpret_cast<LPARAM>(waiting.get()))) {
    waiting.release();
  }
}

}  // namespace forms
