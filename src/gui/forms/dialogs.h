#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace forms {

enum class BoxIcon { kNone, kInformation, kWarning, kError };

// One modal box with a single "OK" button. Title and text are the program's bytes; the text's
// lines are separated by CR.
struct BoxRequest {
  BoxIcon icon = BoxIcon::kNone;
  std::string title;
  std::string text;

  bool operator==(const BoxRequest&) const = default;
};

// Every message box goes through this function; tests put a recorder in its place. Returns
// the function it replaces.
using MessageBoxFunction = std::function<void(const BoxRequest&)>;
MessageBoxFunction SetMessageBoxFunction(MessageBoxFunction function);
void ShowMessageBox(const BoxRequest& request);

// The plain box: titled with the application title, without icon.
void ShowMessage(std::string_view text);

enum class TMsgDlgType { kInformation, kWarning, kError };
// Titled "Information", "Warning" or "Error", with the icon of its kind.
void MessageDlg(std::string_view text, TMsgDlgType type);

// The platform's modal folder browser titled `caption`, with no folder chosen at the start.
// Returns the chosen file-system folder in native form and in the path box's encoding (see
// TEdit), without a trailing separator unless it is a root; empty when cancelled.
std::string SelectDirectory(std::string_view caption);

// The platform's modal dialog for opening a file, of any kind, titled `caption`. Returns the
// chosen file's path as SelectDirectory does; empty when cancelled.
std::string SelectFile(std::string_view caption);

}  // namespace forms
