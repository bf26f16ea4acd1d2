#include "gui/forms/dialogs.h"

#include <vector>

#include "gui/forms/application.h"
#include "gui/forms/win32/peer.h"
#include "gui/forms/win32/shell_api.h"

namespace forms {

namespace {

UINT IconOf(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::kInformation:
      return MB_ICONINFORMATION;
    case BoxIcon::kWarning:
      return MB_ICONWARNING;
    case BoxIcon::kError:
      return MB_ICONERROR;
    case BoxIcon::kNone:
      break;
  }
  return 0;
}

}  // namespace

void ShowSystemBox(const BoxRequest& request) {
  const std::wstring text = Wide(ShownBoxText(request.text));
  const std::wstring title = ShownWide(request.title);
  // The box has its own arrow cursor; the window behind it keeps the wait cursor of a build.
  MessageBoxW(DialogOwner(), text.c_str(), title.c_str(), MB_OK | IconOf(request.icon));
}

std::string SelectDirectory(std::string_view caption) {
  // The new dialog style needs OLE on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const std::wstring title = ShownWide(caption);
  BROWSEINFOW browse{};
  browse.hwndOwner = DialogOwner();
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  // No "insert a disk" box from the system while the user browses drives.
  const UINT error_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
  SetErrorMode(error_mode);
  std::string folder;
  if (chosen != nullptr) {
    std::vector<wchar_t> path(32768);
    if (SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()),
                              GPFIDL_DEFAULT)) {
      folder = Utf8(path.data());
    }
    CoTaskMemFree(chosen);
  }
  if (SUCCEEDED(com)) CoUninitialize();
  return folder;
}

std::string SelectFile(std::string_view caption) {
  const std::wstring title = ShownWide(caption);
  std::vector<wchar_t> path(32768);
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = DialogOwner();
  dialog.lpstrFile = path.data();
  dialog.nMaxFile = static_cast<DWORD>(path.size());
  dialog.lpstrTitle = title.c_str();
  // The folder the program started in stays current: relative paths are taken from it.
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
  const UINT error_mode = SetErrorMode(SEM_FAILCRITICALERRORS);
  const bool chosen = GetOpenFileNameW(&dialog) != 0;
  SetErrorMode(error_mode);
  return chosen ? Utf8(path.data()) : std::string();
}

}  // namespace forms
