#pragma once

#include <string>
#include <thread>

namespace sheaf::test_support {

// True under Wine, where a link is the Linux host's symbolic link.
bool UnderWine();

// Makes `link` a symbolic link to `target` (absolute paths; `folder` for a link to a folder):
// under Wine a Linux link, made by the host's shell, since Wine's CreateSymbolicLinkW makes
// nothing and says it succeeded; on Windows a symbolic link, which wants developer mode or the
// privilege. False where no link could be made.
bool MakeLink(const std::wstring& target, const std::wstring& link, bool folder);

// Swaps the folder `folder` for a link to the folder `outside` and back, over and over, until
// destroyed, when the folder is back in place: under Wine from a Linux shell, as another program
// of the user's would, on Windows from a thread.
class LinkSwapper {
 public:
  LinkSwapper(const std::wstring& folder, const std::wstring& outside);
  ~LinkSwapper();
  LinkSwapper(const LinkSwapper&) = delete;
  LinkSwapper& operator=(const LinkSwapper&) = delete;

  // False when the swapping could not start.
  bool running() const { return running_; }

 private:
  std::wstring stop_;
  std::wstring done_;
  std::jthread thread_;
  bool running_ = false;
};

}  // namespace sheaf::test_support
