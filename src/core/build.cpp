#include "build.h"

#include <memory>
#include <new>
#include <vector>

#include "collect_patches.h"
#include "display_text.h"
#include "folders.h"
#include "io_failure.h"
#include "merged_file.h"
#include "staging.h"
#include "text_file.h"

namespace sheaf {

namespace {

constexpr std::string_view kFoundCaption = "Найдено патчей:";
constexpr std::string_view kSuccess = "Патчи были успешно собраны";
constexpr std::string_view kReadFailure = "Ошибка доступа к файлу ";
// The marker each staged copy gains: CR LF "+0" CR LF.
constexpr size_t kMarkerSize = 6;

// A staged copy that could not be opened for reading.
struct UnreadableCopy {
  std::string path;
};

// Reads every staged copy, in merge order, with `read`; raises UnreadableCopy for a copy that
// cannot be opened.
template <class Read>
void ReadStagedCopies(Staging& staging, const LineList& names, Read&& read) {
  for (size_t i = 0; i < names.Count(); ++i) {
    const std::string name(names[i]);
    std::unique_ptr<File> file;
    if (staging.folder().Open(name, OpenMode::kRead, file) != 0) {
      throw UnreadableCopy{staging.PathOf(name)};
    }
    TextFile copy(std::move(file), staging.PathOf(name));
    read(copy);
    copy.Close().Check();
  }
}

// Takes the program folder's build lock, waiting while another build holds it.
std::unique_ptr<Lock> LockBuilds(Disk& disk, const std::string& program_folder,
                                 BuildReport& report) {
  const std::string path = BuildLockFile(program_folder);
  std::unique_ptr<Lock> lock;
  int code = disk.LockFile(path, false, lock);
  if (code == err::kLockViolation) {
    report.WaitingForAnotherBuild();
    code = disk.LockFile(path, true, lock);
  }
  Check(code, path);
  return lock;
}

// The build once the source folder is current and the staging folder open.
BuildResult Merge(Disk& disk, BuildReport& report, ScanState& scan, Staging& staging,
                  const std::string& program_folder, std::string_view nothing_found) {
  RemoveStaleMergedFiles(disk, program_folder);
  // Nothing an earlier build left behind may be merged or keep a patch out.
  staging.Empty();
  CollectPatches(disk, scan, staging);
  if (scan.PatchCount == 0) {
    report.ShowMessage(MessageKind::kPlain, nothing_found);
    return {BuildOutcome::kNothingFound, {}};
  }

  LineList& names = report.StagedNames();
  std::vector<DirEntry> staged;
  Check(staging.folder().List(scan.PatchMask, attr::kAnyFile, staged),
        StagingFolder(program_folder));
  size_t bytes = 0;
  for (const DirEntry& entry : staged) {
    names.Add(entry.name);
    bytes += entry.size + kMarkerSize;
  }
  // The count of copies actually merged: two patches of one name merge as one.
  const auto count = static_cast<int32_t>(names.Count());
  const std::string count_text = std::to_string(count);
  report.SetFoundCaption(kFoundCaption);
  report.SetCountCaption(count_text);

  for (size_t i = 0; i < names.Count(); ++i) staging.Mark(std::string(names[i]));

  BuildResult result{BuildOutcome::kMerged, program_folder + MergedFileName(count_text)};
  std::string failed;
  try {
    if (LineList* lines = report.MergedLines()) {
      // Room for a line per eight bytes: room never touched costs no memory, and patch lines
      // are longer than that.
      lines->Reserve(bytes, bytes / 8);
      ReadStagedCopies(staging, names, [lines](TextFile& copy) { copy.ReadLines(*lines).Check(); });
      WriteMergedFile(disk, result.merged_path, count_text, count, *lines);
    } else {
      // Straight from the copies into the merged file.
      WriteMergedFile(disk, result.merged_path, count_text, count, [&](TextFile& out) {
        ReadStagedCopies(staging, names, [&out](TextFile& copy) {
          copy.CopyLinesTo(out).Check();
          out.Check();
        });
      });
    }
  } catch (const UnreadableCopy& unreadable) {
    failed = unreadable.path;
  }
  staging.EmptyQuietly();
  if (!failed.empty()) {
    // The path is shown in readable form, so the message stays one text in one encoding.
    report.ShowMessage(MessageKind::kError, std::string(kReadFailure) + DisplayUtf8(failed));
    return {BuildOutcome::kReadError, {}};
  }
  report.ShowMessage(MessageKind::kInformation, kSuccess);
  return result;
}

BuildResult RunBuild(Disk& disk, BuildReport& report, std::string source,
                     std::string_view nothing_found) {
  const std::string program_folder = disk.ProgramFolder();
  disk.MakeDirs(StagingFolder(program_folder));
  report.StagedNames().Clear();
  if (LineList* lines = report.MergedLines()) lines->Clear();
  report.SetCountCaption("");
  report.SetFoundCaption("");

  ScanState scan;
  scan.PatchMask = "*.vkp";
  scan.ScanDir = std::move(source);
  scan.PatchCount = 0;

  try {
    const std::unique_ptr<Lock> lock = LockBuilds(disk, program_folder, report);
    Check(disk.ChangeDir(scan.ScanDir), scan.ScanDir);
    Staging staging(disk, program_folder);
    // The staging folder is emptied before the scan: a source inside it would lose its files.
    std::string source_folder;
    Check(disk.CurrentDir(source_folder), scan.ScanDir);
    if (staging.Holds(source_folder)) throw IoFailure(err::kAccessDenied, scan.ScanDir);
    try {
      return Merge(disk, report, scan, staging, program_folder, nothing_found);
    } catch (const IoFailure&) {
      staging.EmptyQuietly();
      throw;
    } catch (const std::bad_alloc&) {
      // What the lists hold is of no use now, and the memory is wanted back.
      report.StagedNames().Clear();
      if (LineList* lines = report.MergedLines()) lines->Clear();
      staging.EmptyQuietly();
      throw IoFailure(err::kNotEnoughMemory);
    }
  } catch (const std::bad_alloc&) {
    throw IoFailure(err::kNotEnoughMemory);
  }
}

}  // namespace

BuildResult BuildFromFolder(Disk& disk, BuildReport& report, const std::string& path_box) {
  return RunBuild(disk, report, path_box, "В выбранной директории нет vkp патчей");
}

BuildResult BuildFromProgramFolder(Disk& disk, BuildReport& report) {
  return RunBuild(disk, report, DefaultPatchFolder(disk.ProgramFolder()),
                  "В папке Patches нет vkp патчей");
}

}  // namespace sheaf
