#include "build.h"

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

// Reads every staged copy's lines into `lines`; returns false, naming the copy in `failed`,
// when one cannot be opened.
bool ReadStagedCopies(Disk& disk, const std::string& program_folder, const LineList& names,
                      LineList& lines, std::string& failed) {
  for (size_t i = 0; i < names.Count(); ++i) {
    TextFile copy(disk, StagedPath(program_folder, names[i]));
    if (copy.Reset().TakeResult() != 0) {
      failed = copy.path();
      return false;
    }
    copy.ReadLines(lines).Check();
    copy.Close().Check();
  }
  return true;
}

BuildResult RunBuild(Disk& disk, BuildReport& report, std::string source,
                     std::string_view nothing_found) {
  const std::string program_folder = disk.ProgramFolder();
  disk.MakeDirs(StagingFolder(program_folder));
  LineList& names = report.StagedNames();
  LineList& lines = report.MergedLines();
  names.Clear();
  lines.Clear();
  report.SetCountCaption("");
  report.SetFoundCaption("");

  ScanState scan;
  scan.PatchMask = "*.vkp";
  scan.ScanDir = std::move(source);
  scan.PatchCount = 0;
  Check(disk.ChangeDir(scan.ScanDir));

  try {
    // Nothing an earlier build left behind may be merged or keep a patch out.
    EmptyStaging(disk, program_folder);
    CollectPatches(disk, scan, program_folder);
    if (scan.PatchCount == 0) {
      report.ShowMessage(MessageKind::kPlain, nothing_found);
      return {BuildOutcome::kNothingFound, {}};
    }

    std::vector<DirEntry> staged;
    Check(disk.List(StagingFolder(program_folder), scan.PatchMask, attr::kAnyFile, staged));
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

    for (size_t i = 0; i < names.Count(); ++i) {
      MarkStagedCopy(disk, StagedPath(program_folder, names[i]));
    }

    // Room for a line per eight bytes: room never touched costs no memory, and patch lines are
    // longer than that.
    lines.Reserve(bytes, bytes / 8);
    std::string failed;
    if (!ReadStagedCopies(disk, program_folder, names, lines, failed)) {
      EmptyStagingQuietly(disk, program_folder);
      // The path is shown in readable form, so the message stays one text in one encoding.
      report.ShowMessage(MessageKind::kError, std::string(kReadFailure) + DisplayUtf8(failed));
      return {BuildOutcome::kReadError, {}};
    }

    BuildResult result{BuildOutcome::kMerged, program_folder + MergedFileName(count_text)};
    WriteMergedFile(disk, result.merged_path, count_text, count, lines);
    EmptyStagingQuietly(disk, program_folder);
    report.ShowMessage(MessageKind::kInformation, kSuccess);
    return result;
  } catch (const IoFailure&) {
    EmptyStagingQuietly(disk, program_folder);
    throw;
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
