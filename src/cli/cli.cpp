#include "cli.h"

#include <optional>

#include "build.h"
#include "display_text.h"
#include "folders.h"
#include "io_failure.h"
#include "version.h"

namespace sheaf {

namespace {

constexpr std::string_view kProgram = "sheafwright-cli: ";
constexpr std::string_view kUsage =
    "Usage: sheafwright-cli [--] [FOLDER]\n"
    "Merges the *.vkp patches of FOLDER and all its subfolders into \"VadaZidid (N).vkp\"\n"
    "beside the program. Without FOLDER, merges the Patches folder beside the program.\n"
    "One build at a time runs in the program's folder; another one waits for it.\n"
    "\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  --         take the next argument as FOLDER, even if it begins with \"-\"\n"
    "\n"
    "Names and paths are printed in UTF-8, one per line: a control character in them is\n"
    "written as \\n, \\r, \\t or \\xHH, and a backslash as \\\\.\n"
    "\n"
    "Exit status: 0 merged, 1 no patches found, 2 failure, 64 usage error.\n";
constexpr std::string_view kWaiting = "waiting for another build in this program folder to end";
constexpr std::string_view kReportFailed = "cannot write the report to standard output";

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

class CliReport : public BuildReport {
 public:
  explicit CliReport(std::ostream& err) : err_(err) {}

  LineList& StagedNames() override { return names_; }
  // The merged file is all the command line wants of the merged lines.
  LineList* MergedLines() override { return nullptr; }
  void SetFoundCaption(std::string_view text) override { found_ = text; }
  void SetCountCaption(std::string_view text) override { count_ = text; }
  void ShowMessage(MessageKind kind, std::string_view text) override {
    // The success message closes the report on standard output; all else is a complaint.
    if (kind == MessageKind::kInformation) {
      success_ = text;
    } else {
      err_ << kProgram << Shown(text) << '\n';
    }
  }
  void WaitingForAnotherBuild() override { err_ << kProgram << kWaiting << '\n' << std::flush; }

  void PrintMerged(std::ostream& out, const std::string& path) const {
    out << found_ << ' ' << count_ << '\n';
    for (size_t i = 0; i < names_.Count(); ++i) out << Shown(names_[i]) << '\n';
    out << success_ << '\n' << Shown(path) << '\n';
  }

 private:
  std::ostream& err_;
  LineList names_;
  std::string found_;
  std::string count_;
  std::string success_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, Disk& disk, std::ostream& out, std::ostream& err) {
  // Whatever the build did, a report that could not be written is a failure to a script.
  const auto reported = [&out, &err](int status) {
    if (out.flush()) return status;
    err << kProgram << kReportFailed << '\n';
    return kExitFailure;
  };
  std::optional<std::string> folder;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--help") {
      out << kUsage;
      return reported(kExitMerged);
    }
    if (!options_done && arg == "--version") {
      out << kTitle << '\n';
      return reported(kExitMerged);
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      err << kProgram << "unknown option " << Shown(arg) << "\n" << kUsage;
      return kExitUsage;
    } else if (folder) {
      err << kProgram << "only one folder can be merged at a time\n" << kUsage;
      return kExitUsage;
    } else {
      folder = arg;
    }
  }

  // As the window does when it opens.
  disk.MakeDirs(DefaultPatchFolder(disk.ProgramFolder()));
  CliReport report(err);
  try {
    const BuildResult result =
        folder ? BuildFromFolder(disk, report, *folder) : BuildFromProgramFolder(disk, report);
    switch (result.outcome) {
      case BuildOutcome::kMerged:
        report.PrintMerged(out, result.merged_path);
        return reported(kExitMerged);
      case BuildOutcome::kNothingFound:
        return kExitNothingFound;
      case BuildOutcome::kReadError:
        return kExitFailure;
    }
  } catch (const IoFailure& failure) {
    err << kProgram;
    if (!failure.path().empty()) err << Shown(failure.path()) << ": ";
    err << failure.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace sheaf
