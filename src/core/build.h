#pragma once

#include <string>
#include <string_view>

#include "disk.h"
#include "line_list.h"

namespace sheaf {

enum class MessageKind {
  kPlain,        // titled with the application title, no icon
  kInformation,  // titled "Information"
  kError,        // titled "Error"
};

// What a build shows its work on: the window, or the command line.
class BuildReport {
 public:
  virtual ~BuildReport() = default;
  virtual LineList& StagedNames() = 0;  // the names merged, in merge order
  // The merged lines, the body of the merged file; null where only the file is wanted, which
  // then is written straight from the staged copies.
  virtual LineList* MergedLines() = 0;
  virtual void SetFoundCaption(std::string_view text) = 0;
  virtual void SetCountCaption(std::string_view text) = 0;
  // Returns when the user has seen the message.
  virtual void ShowMessage(MessageKind kind, std::string_view text) = 0;
  // Another build holds this program folder; this one waits for it to end. A window under a
  // wait cursor need not say more.
  virtual void WaitingForAnotherBuild() {}
};

enum class BuildOutcome {
  kMerged,
  kNothingFound,
  kReadError,  // a staged copy could not be opened for reading
};

struct BuildResult {
  BuildOutcome outcome;
  std::string merged_path;  // set when merged
};

// The build of "Собрать из указанной директории": the patches below `path_box`, taken as typed.
// I/O failures are raised as IoFailure, and so is running out of memory (err::kNotEnoughMemory);
// either way the staging folder is emptied and no merged file is left half-written. One build
// at a time uses a program folder: a second one waits. Leaves the current directory at the
// source folder.
BuildResult BuildFromFolder(Disk& disk, BuildReport& report, const std::string& path_box);

// The build of "Собрать из папки программы": the patches below the default patch folder.
BuildResult BuildFromProgramFolder(Disk& disk, BuildReport& report);

}  // namespace sheaf
