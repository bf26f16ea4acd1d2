#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "disk/disk.h"

namespace sheaf {

// The staging folder of one build, opened once: every copy is made, marked, read and deleted
// relative to that one folder, and no name in it is followed through a link.
class Staging {
 public:
  // Opens the staging folder of `program_folder`. Checked: a staging folder that is a link or
  // not a folder raises the I/O failure for code 5, before anything in it is touched.
  Staging(Disk& disk, std::string program_folder);

  Folder& folder() { return *folder_; }
  // A staged copy's path as the program spells it in messages.
  std::string PathOf(const std::string& name) const;
  // The staging folder's real path, as Folder::RealPath spells it.
  const std::string& real_path() const { return real_path_; }
  // As the message for a copy that cannot be read names it (UnreadableCopyPath).
  std::string UnreadablePathOf(const std::string& name) const;

  // Deletes every entry but the subfolders. Checked: raises the I/O failure when the folder
  // cannot be listed or an entry cannot be deleted.
  void Empty();
  // The same at the end of a build, where nothing may be raised: what stays is removed by the
  // next build's start.
  void EmptyQuietly() noexcept;

  // Ends a staged copy's text at its first 0x1A byte and appends `end`, the copy's end.
  void Mark(const std::string& name, std::string_view end);

 private:
  IoStatus DeleteFiles();

  std::string program_folder_;
  std::unique_ptr<Folder> folder_;
  std::string real_path_;
};

}  // namespace sheaf
