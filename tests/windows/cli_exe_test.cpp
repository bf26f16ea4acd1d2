// The real sheafwright-cli.exe, copied alone into a folder of its own and started as a user
// starts it: arguments as UTF-16, the report redirected to a file; and on the samples against
// the sample firmware dump beside the build's programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/windows_api.h"
#include "disk/names.h"
#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "sample_firmware.h"
#include "samples.h"
#include "temp_tree.h"
#include "text/text_lines.h"
#include "win32/files.h"

namespace sheaf {
namespace {

using test_support::FileBytes;
using test_support::MergedOf;
using test_support::Samples;
using test_support::StartProcess;
using test_support::TempTree;
using test_support::WithSampleFirmware;

std::wstring Wide(const std::string& utf8) {
  std::wstring wide;
  EXPECT_TRUE(Widen(utf8, wide)) << utf8;
  return wide;
}

// sheafwright-cli.exe copied into `folder` of `tree`, started with `arguments`, its standard
// output going to the file `out` there and its errors to `err`. With `refuse_report`, `out`
// is opened for reading only, so that every write to standard output fails.
class CliProcess {
 public:
  CliProcess(const TempTree& tree, const std::string& folder, const std::string& arguments,
             const std::string& out, const std::string& err = "err.txt",
             bool refuse_report = false) {
    const std::wstring program = Wide(tree.Path(folder + "/sheafwright-cli.exe"));
    const std::wstring built = Wide(RunningProgramFolders().program + "sheafwright-cli.exe");
    if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES &&
        !CopyFileW(built.c_str(), program.c_str(), TRUE)) {
      ADD_FAILURE() << "CopyFileW: " << GetLastError();
      return;
    }
    output_ = Inheritable(tree.Path(out), refuse_report ? GENERIC_READ : GENERIC_WRITE);
    errors_ = Inheritable(tree.Path(err), GENERIC_WRITE);
    process_ =
        StartProcess(program, Wide(arguments), GetStdHandle(STD_INPUT_HANDLE), output_, errors_);
  }
  ~CliProcess() {
    ExitCode();
    if (process_) CloseHandle(process_);
  }

  // Waits for the process to end.
  DWORD ExitCode() {
    DWORD code = 0;
    if (process_) {
      WaitForSingleObject(process_, INFINITE);
      GetExitCodeProcess(process_, &code);
    }
    for (HANDLE* handle : {&output_, &errors_}) {
      if (*handle != INVALID_HANDLE_VALUE)
        CloseHandle(std::exchange(*handle, INVALID_HANDLE_VALUE));
    }
    return code;
  }

 private:
  // A new empty file for the child, whichever of its own the child writes at the same time.
  static HANDLE Inheritable(const std::string& path, DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  HANDLE process_ = nullptr;
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE errors_ = INVALID_HANDLE_VALUE;
};

TEST(CliExeTest, AloneInAFolderOfItsOwnItMergesTheSamplesByteForByte) {
  auto samples = Samples();
  ASSERT_FALSE(samples.empty());
  std::sort(samples.begin(), samples.end(),
            [](const auto& a, const auto& b) { return ListingBefore(a.first, b.first); });
  const std::string count = std::to_string(samples.size());
  TempTree tree;
  // A folder name in Cyrillic and Greek: the program folder reaches the engine as UTF-8.
  const std::string prog = "Программа Ω";
  for (const auto& [name, text] : samples) tree.Write(prog + "/Patches/" + name, text);

  CliProcess cli(tree, prog, "", "report.txt");

  ASSERT_EQ(cli.ExitCode(), 0u);
  const std::string merged = "VadaZidid (" + count + ").vkp";
  EXPECT_EQ(tree.Read(prog + "/" + merged), MergedOf(samples));
  std::string report = "Найдено патчей: " + count + "\n";
  for (const auto& [name, text] : samples) report += name + "\n";
  report += "Патчи были успешно собраны\n" + tree.Folder(prog) + merged + "\n";
  EXPECT_EQ(tree.Read("report.txt"), report);
  EXPECT_EQ(tree.Read("err.txt"), "");
  EXPECT_EQ(tree.Names(prog), (std::vector<std::string>{"Patches", "Temp", "Temp.lock", merged,
                                                        "sheafwright-cli.exe"}));
}

TEST(CliExeTest, AFolderNamedInCyrillicAndGreekOnTheCommandLineMerges) {
  TempTree tree;
  tree.Write("Ελληνικά/Патчи/Ωμέγα.vkp", "0001: 00 01\r\n");
  tree.MakeDir("prog");

  CliProcess cli(tree, "prog", "\"" + tree.Path("Ελληνικά/Патчи") + "\"", "report.txt");

  ASSERT_EQ(cli.ExitCode(), 0u);
  EXPECT_EQ(tree.Read("prog/VadaZidid (1).vkp"), MergedOf({{"Ωμέγα.vkp", "0001: 00 01\r\n"}}));
  EXPECT_EQ(tree.Read("report.txt"), "Найдено патчей: 1\nΩμέγα.vkp\nПатчи были успешно собраны\n" +
                                         tree.Folder("prog") + "VadaZidid (1).vkp\n");
  EXPECT_EQ(tree.Read("err.txt"), "");
}

// Two processes started together on one program folder: the lock lets one build at a time use
// its staging folder, so that each merges exactly its own patches.
TEST(CliExeTest, TwoProcessesOnOneProgramFolderEachMergeTheirOwn) {
  TempTree tree;
  tree.MakeDir("prog");
  std::vector<std::pair<std::string, std::string>> first, second;
  for (int i = 0; i < 40; ++i) first.emplace_back("a" + std::to_string(i) + ".vkp", "a\r\n");
  for (int i = 0; i < 60; ++i) second.emplace_back("b" + std::to_string(i) + ".vkp", "b\r\n");
  for (const auto& [name, text] : first) tree.Write("first/" + name, text);
  for (const auto& [name, text] : second) tree.Write("second/" + name, text);

  CliProcess one(tree, "prog", "\"" + tree.Path("first") + "\"", "one.txt", "one-err.txt");
  CliProcess two(tree, "prog", "\"" + tree.Path("second") + "\"", "two.txt", "two-err.txt");

  EXPECT_EQ(one.ExitCode(), 0u);
  EXPECT_EQ(two.ExitCode(), 0u);
  EXPECT_EQ(tree.Read("prog/VadaZidid (40).vkp"), MergedOf(first));
  EXPECT_EQ(tree.Read("prog/VadaZidid (60).vkp"), MergedOf(second));
  EXPECT_EQ(tree.Names("prog/Temp"), std::vector<std::string>{});
}

// A report that cannot be written is a failure, though the merged file is in place.
TEST(CliExeTest, AReportThatCannotBeWrittenFails) {
  TempTree tree;
  tree.Write("src/p.vkp", "p\r\n");
  tree.MakeDir("prog");
  for (const std::string& arguments : {"\"" + tree.Path("src") + "\"", std::string("--version")}) {
    SCOPED_TRACE(arguments);
    CliProcess cli(tree, "prog", arguments, "report.txt", "err.txt", true);

    EXPECT_EQ(cli.ExitCode(), 2u);
    EXPECT_EQ(tree.Read("err.txt"),
              "sheafwright-cli: cannot write the report to standard output\n");
    EXPECT_EQ(tree.Read("report.txt"), "");
  }
  EXPECT_EQ(tree.Read("prog/VadaZidid (1).vkp"), MergedOf({{"p.vkp", "p\r\n"}}));
}

// The sample firmware dump the build writes beside the programs fits every sample there but the
// one it is made to miss: checked against it, the samples' report gains that one finding and
// the firmware's counts, and nothing else.
TEST(CliExeTest, TheSampleFirmwareFitsTheSamplesButOne) {
  TempTree tree;
  tree.MakeDir("prog");
  const std::string built = RunningProgramFolders().program;
  const std::string patches = "\"" + built + "Patches\"";
  CliProcess plain(tree, "prog", "--check " + patches, "plain.txt", "plain-err.txt");
  EXPECT_EQ(plain.ExitCode(), 3u);
  CliProcess against(tree, "prog",
                     "--check --firmware \"" + built + "firmware-sample.bin\" --base " +
                         SHEAF_SAMPLE_FIRMWARE_BASE + " " + patches,
                     "firmware.txt");
  EXPECT_EQ(against.ExitCode(), 3u);
  EXPECT_EQ(tree.Read("plain-err.txt") + tree.Read("err.txt"), "");
  const std::string expected = WithSampleFirmware(tree.Read("plain.txt"));
  ASSERT_NE(expected, "") << tree.Read("plain.txt");
  EXPECT_EQ(tree.Read("firmware.txt"), expected);
}

}  // namespace
}  // namespace sheaf
