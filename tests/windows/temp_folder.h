#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// A new folder in the system's temporary folder, removed with everything in it (long paths
// too) when the test ends; the current directory found at the start is restored first, since
// Windows keeps the current directory from being removed.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Absolute, without a closing backslash.
  const std::wstring& wide() const { return wide_; }
  // wide() in UTF-8.
  const std::string& path() const { return path_; }

 private:
  std::wstring wide_;
  std::string path_;
  std::wstring start_dir_;
};

// Writes a whole file through Win32 alone, creating or emptying it.
void PutFile(const std::wstring& path, std::string_view bytes);
// The whole content of a file, read through Win32 alone.
std::string FileBytes(const std::wstring& path);

}  // namespace sheaf
