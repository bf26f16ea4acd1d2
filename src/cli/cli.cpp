#include "cli/cli.h"

#include <functional>
#include <optional>

#include "base/display_text.h"
#include "check/check_folder.h"
#include "check/list_writes.h"
#include "cli/json_report.h"
#include "cli/progress_line.h"
#include "disk/system_words.h"
#include "merge/build.h"
#include "merge/folders.h"
#include "version.h"
#include "words/check_report.h"
#include "words/words.h"
#include "words/writes_report.h"

namespace sheaf {

namespace {

// The report of a merge: the count, the names merged, the success message and the merged file.
void PrintMerged(std::ostream& out, const BuildResult& result) {
  out << words::kFound << ' ' << *result.count << '\n';
  for (size_t i = 0; i < result.staged_names.Count(); ++i) {
    out << ShownOneLine(result.staged_names[i]) << '\n';
  }
  out << words::kMerged << '\n' << ShownOneLine(result.merged_path) << '\n';
}

void Complain(std::ostream& err, std::string_view text) {
  err << words::kCliProgram << ShownOneLine(text) << '\n';
}

// A failure after `words`. `empty_source`: the folder named was the empty path, which a failure
// without a path of its own is about, shown as ''.
void PrintFailure(std::ostream& err, std::string_view words, const IoFailure& failure,
                  bool empty_source) {
  err << words::kCliProgram << words;
  if (!failure.path().empty()) {
    err << ShownOneLine(failure.path()) << ": ";
  } else if (empty_source && failure.code() != IoError::kNotEnoughMemory) {
    err << "'': ";
  }
  const std::string system_words = SystemWords(failure.system_error());
  err << (system_words.empty() ? words::FailureMessage(failure.code())
                               : words::FailureMessage(failure.code(), ShownOneLine(system_words)))
      << '\n';
}

bool IsEmpty(const std::optional<std::string>& folder) { return folder && folder->empty(); }

std::string_view NothingFound(const std::optional<std::string>& folder) {
  return words::NothingFound(folder ? BuildSource::kChosenFolder : BuildSource::kPatchFolder);
}

int Merge(Disk& disk, const ProgramFolders& folders, const std::optional<std::string>& folder,
          std::ostream& out, std::ostream& err, bool terminal) {
  // As the window does when it opens.
  MakePatchFolder(disk, folders);
  BuildOptions options;
  options.keep_merged_lines = false;
  ProgressLine progress(err, terminal, false);
  options.waiting = [&err, &progress] {
    progress.Clear();
    err << words::kCliProgram << words::kCliWaiting << '\n' << std::flush;
  };
  options.progress = [&progress](const Progress& p) { progress.Update(p); };
  const BuildResult result = folder ? BuildFromFolder(disk, folders, *folder, options)
                                    : BuildFromProgramFolder(disk, folders, options);
  progress.Clear();
  if (result.lock_was_open_to_others) {
    Complain(err, std::string(words::kCliLockWasOpenToOthers) + BuildLockFile(folders.program));
  }
  switch (result.outcome) {
    case BuildOutcome::kMerged:
      PrintMerged(out, result);
      if (result.copy_left) PrintFailure(err, words::kCliCopyLeft, *result.copy_left, false);
      if (result.unconfirmed) {
        PrintFailure(err, words::kCliNotConfirmed, *result.unconfirmed, false);
        return kExitNotConfirmed;
      }
      return kExitDone;
    case BuildOutcome::kNothingFound:
      Complain(err, NothingFound(folder));
      return kExitNothingFound;
    case BuildOutcome::kUnreadableCopy:
      // The path is shown in readable form, as the window shows it.
      Complain(err, std::string(words::kUnreadableCopy) + ShownUtf8(result.failure->path()));
      return kExitFailure;
    case BuildOutcome::kCancelled:  // the command line asks no build to stop
    case BuildOutcome::kFailed:
      break;
  }
  if (!result.failure) return kExitFailure;
  PrintFailure(err, "", *result.failure, IsEmpty(folder));
  return kExitFailure;
}

// Of a check or a listing that has no report: says why, and gives its status.
int Unreported(const CheckResult& result, const std::optional<std::string>& folder,
               std::ostream& err) {
  switch (result.outcome) {
    case CheckOutcome::kNothingFound:
      Complain(err, NothingFound(folder));
      return kExitNothingFound;
    case CheckOutcome::kFailed:
      PrintFailure(err, "", *result.failure, IsEmpty(folder));
      break;
    case CheckOutcome::kChecked:
    case CheckOutcome::kCancelled:  // the command line asks nothing to stop
      break;
  }
  return kExitFailure;
}

// `json`: the report as a JSON document, which a check with nothing to report on also writes.
int Check(Disk& disk, const ProgramFolders& folders, const std::optional<std::string>& folder,
          const std::optional<FirmwareDump>& firmware, bool json, std::ostream& out,
          std::ostream& err, bool terminal) {
  ProgressLine line(err, terminal, true);
  const ProgressFunction progress = [&line](const Progress& p) { line.Update(p); };
  const CheckResult result = folder ? CheckFolder(disk, folders, *folder, firmware, progress)
                                    : CheckProgramFolder(disk, folders, firmware, progress);
  line.Clear();
  if (result.outcome != CheckOutcome::kChecked) {
    const int status = Unreported(result, folder, err);
    if (json) PrintJsonStatus(out, JsonDocument::kCheck, status);
    return status;
  }
  const FirmwareReport* against = result.firmware ? &*result.firmware : nullptr;
  const int status = HasConflicts(result.report, against) ? kExitConflicts : kExitDone;
  if (json) {
    PrintJsonReport(out, result.report, against, status);
  } else {
    PrintCheckReport(out, CliReportWords(), result.report, against);
  }
  return status;
}

// Every write as it is read; the lines not read, and the status they give, once all are.
int Writes(Disk& disk, const ProgramFolders& folders, const std::optional<std::string>& folder,
           bool json, std::ostream& out, std::ostream& err, bool terminal) {
  ProgressLine line(err, terminal, true);
  const ProgressFunction progress = [&line](const Progress& p) { line.Update(p); };
  // The progress line is cleared before each piece of the report goes out.
  const std::function<void(std::string_view)> write = [&line, &out](std::string_view text) {
    line.Clear();
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  std::optional<JsonWrites> as_json;
  std::optional<WritesReport> as_text;
  WriteSink writes;
  if (json) {
    as_json.emplace(write);
    writes = [&as_json](std::string_view patch, const PatchLine& l) { as_json->Write(patch, l); };
  } else {
    as_text.emplace(write);
    writes = [&as_text](std::string_view patch, const PatchLine& l) { as_text->Write(patch, l); };
  }
  const CheckResult result = folder ? ListWrites(disk, folders, *folder, writes, progress)
                                    : ListProgramFolderWrites(disk, folders, writes, progress);
  line.Clear();
  if (result.outcome != CheckOutcome::kChecked) {
    const int status = Unreported(result, folder, err);
    if (json) as_json->Fail(status);
    return status;
  }
  const int status = result.report.LinesNotRead() != 0 ? kExitConflicts : kExitDone;
  if (json) {
    as_json->End(result.report, status);
  } else {
    as_text->End(result.report);
  }
  return status;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, Disk& disk, const ProgramFolders& folders,
           std::ostream& out, std::ostream& err, bool terminal) {
  // Whatever the build did, a report that could not be written is a failure to a script.
  const auto reported = [&out, &err](int status) {
    if (out.flush()) return status;
    err << words::kCliProgram << words::kCliReportFailed << '\n';
    return kExitFailure;
  };
  const auto usage_error = [&err](std::string_view words, std::string_view shown = {}) {
    err << words::kCliProgram << words << ShownOneLine(shown) << "\n" << words::kCliUsage;
    return kExitUsage;
  };
  std::optional<std::string> folder;
  std::optional<std::string> dump;
  std::optional<std::string> base;
  bool options_done = false;
  bool check = false;
  bool writes = false;
  bool json = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!options_done && arg == "--help") {
      out << words::kCliUsage;
      return reported(kExitDone);
    }
    if (!options_done && arg == "--version") {
      out << kTitle << '\n';
      return reported(kExitDone);
    }
    if (!options_done && arg == "--check") {
      check = true;
    } else if (!options_done && arg == "--writes") {
      writes = true;
    } else if (!options_done && arg == "--json") {
      json = true;
    } else if (!options_done && (arg == "--firmware" || arg == "--base")) {
      if (i + 1 == args.size()) return usage_error(words::kCliMissingValue, arg);
      std::optional<std::string>& value = arg == "--firmware" ? dump : base;
      // Which of two would be meant is not for the program to guess.
      if (value) return usage_error(words::kCliRepeatedOption, arg);
      value = args[++i];
    } else if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      return usage_error(words::kCliUnknownOption, arg);
    } else if (folder) {
      return usage_error(words::kCliOneFolder);
    } else {
      folder = arg;
    }
  }

  if (base && !dump) return usage_error(words::kCliBaseWithoutFirmware);
  if (dump && !check) return usage_error(words::kCliFirmwareWithoutCheck);
  if (check && writes) return usage_error(words::kCliCheckOrWrites);
  if (json && !check && !writes) return usage_error(words::kCliJsonWithoutCheck);
  std::optional<FirmwareDump> firmware;
  if (dump) {
    const std::optional<uint32_t> address =
        base ? ParseFirmwareBase(*base) : std::optional<uint32_t>(0);
    if (!address) return usage_error(words::kCliBadBase, *base);
    firmware = FirmwareDump{*dump, *address};
  }

  const int status = check    ? Check(disk, folders, folder, firmware, json, out, err, terminal)
                     : writes ? Writes(disk, folders, folder, json, out, err, terminal)
                              : Merge(disk, folders, folder, out, err, terminal);
  // Without a JSON document, a failure or nothing found leaves nothing on standard output but
  // the writes listed before a failure.
  const bool printed = json || writes || (status != kExitFailure && status != kExitNothingFound);
  return printed ? reported(status) : status;
}

}  // namespace sheaf
