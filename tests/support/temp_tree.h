#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::test_support {

// `path` with each "/" spelled with the program's separator (disk.h's kSeparator).
std::string Spelled(std::string_view path);

// A fresh temporary folder, removed with all it holds when the test ends. It also puts back
// the current directory, which a test may move. Relative paths are written with "/"; paths
// it gives back are spelled as the program spells them.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Absolute, as the system resolves it, without a closing separator.
  const std::string& root() const { return root_; }
  // `relative` below the root; the root itself for "".
  std::string Path(std::string_view relative) const;
  // The root spelled as a program folder: with its closing separator.
  std::string Folder(std::string_view relative) const;

  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDir(std::string_view relative) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // Names of the entries of one folder, sorted.
  std::vector<std::string> Names(std::string_view relative) const;
  // Every regular file below `relative` by its path under it (spelled with "/"), with its bytes.
  std::map<std::string, std::string> Snapshot(std::string_view relative) const;
  // Takes away every write permission of a file, or gives them back.
  void SetReadOnly(std::string_view relative, bool read_only) const;
  bool IsReadOnly(std::string_view relative) const;
#ifdef _WIN32
  // Sets a file's or folder's attribute word with SetFileAttributesW.
  void SetAttributes(std::string_view relative, uint32_t word) const;
#endif

  // The process's current directory as the system spells it.
  static std::string CurrentDir();

 private:
  std::string root_;
  std::string start_dir_;
};

}  // namespace sheaf::test_support
