#include "cli.h"

#include <optional>

#include "build.h"
#include "display_text.h"
#include "folders.h"
#include "io_failure.h"

namespace sheaf {

namespace {

constexpr std::string_view kVersion = "Sheafwright v2.0";
constexpr std::string_view kUsage =
    "Usage: sheafwright-cli [--] [FOLDER]\n"
    "Merges the *.vkp patches of FOLDER and all its subfolders into \"VadaZidid (N).vkp\"\n"
    "beside the program. Without FOLDER, merges the Patches folder beside the program.\n"
    "\n"
    "  --help     show this help\n"
    "  --version  show the version\n"
    "  --         take the next argument as FOLDER, even if it begins with \"-\"\n"
    "\n"
    "Exit status: 0 merged, 1 no patches found, 2 failure, 64 usage error.\n";

class CliReport : public BuildReport {
 public:
  explicit CliReport(std::ostream& err) : err_(err) {}

  LineList& StagedNames() override { return names_; }
  LineList& MergedLines() override { return lines_; }
  void SetFoundCaption(std::string_view text) override { found_ = text; }
  void SetCountCaption(std::string_view text) override { count_ = text; }
  void ShowMessage(MessageKind kind, std::string_view text) override {
    // The success message closes the report on standard output; all else is a complaint.
    if (kind == MessageKind::kInformation) {
      success_ = text;
    } else {
      err_ << DisplayUtf8(text) << '\n';
    }
  }

  void PrintMerged(std::ostream& out, const std::string& path) const {
    out << found_ << ' ' << count_ << '\n';
    for (size_t i = 0; i < names_.Count(); ++i) out << DisplayUtf8(names_[i]) << '\n';
    out << success_ << '\n' << DisplayUtf8(path) << '\n';
  }

 private:
  std::ostream& err_;
  LineList names_;
  LineList lines_;
  std::string found_;
  std::string count_;
  std::string success_;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, Disk& disk, std::ostream& out, std::ostream& err) {
  std::optional<std::string> folder;
  bool options_done = false;
  for (const std::string& arg : args) {
    if (!options_done && arg == "--help") {
      out << kUsage;
      return kExitMerged;
    }
    if (!options_done && arg == "--version") {
      out << kVersion << '\n';
      return kExitMerged;
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      err << "sheafwright-cli: unknown option " << DisplayUtf8(arg) << "\n" << kUsage;
      return kExitUsage;
    } else if (folder) {
      err << "sheafwright-cli: only one folder can be merged at a time\n" << kUsage;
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
        return kExitMerged;
      case BuildOutcome::kNothingFound:
        return kExitNothingFound;
      case BuildOutcome::kReadError:
        return kExitFailure;
    }
  } catch (const IoFailure& failure) {
    err << failure.what() << '\n';
  }
  return kExitFailure;
}

}  // namespace sheaf
