/*
 * Keeps one folder path in a small text file between runs. SavedPathFile picks where the file
 * lives, ReadSavedPath turns its first line into the folder and reports a failed close separately,
 * and WriteSavedPath makes any settings folder first, then replaces the file with the path as its
 * one line.
 */
#include "merge/saved_path.h"

#include "disk/path_text.h"
#include "text/text_file.h"

namespace sheaf {

namespace {

constexpr std::string_view kSavedPathName = "root.sf";

}  // namespace

std::string SavedPathFile(Disk& disk, std::string_view settings_folder) {
  if (!settings_folder.empty()) return std::string(settings_folder) + std::string(kSavedPathName);
  std::string folder;
  // Without a current folder, the bare file name is returned.
  if (disk.CurrentDir(folder) != IoError::kNone) return std::string(kSavedPathName);
  if (!folder.ends_with(kSeparator)) folder += kSeparator;
  return folder + std::string(kSavedPathName);
}

SavedPath ReadSavedPath(Disk& disk, const std::string& file) {
  TextFile text(disk, file);
  std::string line;
  try {
    text.Reset().ReadLine(line);
  } catch (const IoFailure&) {
    // A failed read leaves both the folder and the close failure empty.
    return {};
  }
  SavedPath saved;
  saved.folder = PathFromText(line);
  try {
    text.Close();
  } catch (const IoFailure& failure) {
    saved.unclosed = failure;
  }
  return saved;
}

std::optional<IoFailure> WriteSavedPath(Disk& disk, std::string_view settings_folder,
                                        const std::string& file, std::string_view folder) {
  if (!settings_folder.empty()) {
    const std::string settings(settings_folder);
    ThrowIfFailed(disk.MakeDirs(settings), settings);
  }
  const std::string text = PathAsText(folder);
  return ReplaceTextFile(disk, file, [&text](TextFile& out) { out.WriteLine(text); });
}

}  // namespace sheaf
