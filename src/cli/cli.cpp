#include "cli.h"

#include <optional>

#include "build.h"
#include "display_text.h"
#include "folders.h"
#include "texts.h"
#include "version.h"

namespace sheaf {

namespace {

// Bytes as one line of readable UTF-8: control characters and the escape character itself
// are escaped, so a script reads one name per line whatever the name holds.
std::string Shown(std::string_view bytes) {
  // Where the backslash separates folders it is never part of a name.
  constexpr bool kEscapeBackslash = kSeparator != "\\";
  std::string shown;
  for (const char c : DisplayUtf8(bytes)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\\' && kEscapeBackslash) {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += c;
    }
  }
  return shown;
}

// The report of a merge: the count, the names merged, the success message and the merged file.
void PrintMerged(std::ostream& out, const BuildResult& result) {
  out << texts::kFound << ' ' << *result.count << '\n';
  for (size_t i = 0; i < result.staged_names.Count(); ++i) {
    out << Shown(result.staged_names[i]) << '\n';
  }
  out << texts::kMerged << '\n' << Shown(result.merged_path) << '\n';
}

void Complain(std::ostream& err, std::string_view text) {
  err << texts::kCliProgram << Shown(text) << '\n';
}

}  // namespace

int RunCli(const std::vector<std::string>& args, Disk& disk, std::ostream& out, std::ostream& err) {
  // Whatever the build did, a report that could not be written is a failure to a script.
  const auto reported = [&out, &err](int status) {
    if (out.flush()) return status;
    err << texts::kCliProgram << texts::kCliReportFailed << '\n';
    return kExitFailure;
  };
  std::optional<std::string> folder;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--help") {
      out << texts::kCliUsage;
      return reported(kExitMerged);
    }
    if (!options_done && arg == "--version") {
      out << kTitle << '\n';
      return reported(kExitMerged);
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      err << texts::kCliProgram << texts::kCliUnknownOption << Shown(arg) << "\n"
          << texts::kCliUsage;
      return kExitUsage;
    } else if (folder) {
      err << texts::kCliProgram << texts::kCliOneFolder << "\n" << texts::kCliUsage;
      return kExitUsage;
    } else {
      folder = arg;
    }
  }

  // As the window does when it opens.
  disk.MakeDirs(DefaultPatchFolder(disk.ProgramFolder()));
  BuildOptions options;
  options.keep_merged_lines = false;
  options.waiting = [&err] {
    err << texts::kCliProgram << texts::kCliWaiting << '\n' << std::flush;
  };
  const BuildResult result =
      folder ? BuildFromFolder(disk, *folder, options) : BuildFromProgramFolder(disk, options);
  switch (result.outcome) {
    case BuildOutcome::kMerged:
      PrintMerged(out, result);
      return reported(kExitMerged);
    case BuildOutcome::kNothingFound:
      Complain(err, texts::NothingFound(folder ? BuildSource::kChosenFolder
                                               : BuildSource::kPatchFolder));
      return kExitNothingFound;
    case BuildOutcome::kUnreadableCopy:
      // The path is shown in readable form, as the window shows it.
      Complain(err, std::string(texts::kUnreadableCopy) + DisplayUtf8(result.unreadable_path));
      return kExitFailure;
    case BuildOutcome::kFailed:
      break;
  }
  err << texts::kCliProgram;
  if (!result.failure->path().empty()) err << Shown(result.failure->path()) << ": ";
  err << texts::FailureMessage(result.failure->code()) << '\n';
  return kExitFailure;
}

}  // namespace sheaf
