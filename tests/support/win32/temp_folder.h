#pragma once

#include <string>

#include "disk/win32/wide_path.h"
#include "temp_tree.h"
#include "win32/files.h"

namespace sheaf {

using test_support::FileBytes;
using test_support::PutFile;

// A TempTree for the tests of the Win32 layer, which name their files by wide paths.
class TempFolder {
 public:
  TempFolder() { Widen(tree_.root(), wide_); }

  // Absolute, without a closing backslash.
  const std::wstring& wide() const { return wide_; }
  // wide() in UTF-8.
  const std::string& path() const { return tree_.root(); }

 private:
  test_support::TempTree tree_;
  std::wstring wide_;
};

}  // namespace sheaf
