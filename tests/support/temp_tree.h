#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sheaf::testing {

// A fresh temporary folder, removed with all it holds when the test ends. It also puts back
// the current directory, which every build moves.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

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
  // Every regular file below `relative` by its path under it, with its bytes.
  std::map<std::string, std::string> Snapshot(std::string_view relative) const;

 private:
  std::string root_;
  std::string start_dir_;
};

}  // namespace sheaf::testing
