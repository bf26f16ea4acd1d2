// The real sheafwright-cli, copied alone into a program folder of its own, run as processes:
// side by side, against a lock held by another process, with nowhere to write its report, with
// little memory, on the samples against the sample firmware dump, on a terminal, and under strace
// with every read of a file interrupted.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "cli/cli.h"
#include "disk/posix/interrupted.h"
#include "merged_bytes.h"
#include "sample_firmware.h"
#include "temp_tree.h"

namespace sheaf {
namespace {

using test_support::MergedBytes;
using test_support::TempTree;
using test_support::WithSampleFirmware;
using Lines = std::vector<std::string>;

struct Redirect {
  std::string out = "/dev/null";  // empty: standard output closed
  std::string err = "/dev/null";
  int err_fd = -1;  // when set, standard error goes to this descriptor instead
  int out_fd = -1;  // when set, standard output goes to this descriptor instead
};

// Starts `program` with `args`; the address space is limited to `address_space` bytes if set.
pid_t Start(const std::string& program, const Lines& args, const Redirect& redirect,
            std::optional<rlim_t> address_space = std::nullopt) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Only async-signal-safe calls from here on.
  const int err = redirect.err_fd >= 0
                      ? redirect.err_fd
                      : ::open(redirect.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(err, 2);
  // As a shell starts it, whatever this test program does with the signal.
  ::signal(SIGPIPE, SIG_DFL);
  if (redirect.out_fd >= 0) {
    ::dup2(redirect.out_fd, 1);
  } else if (redirect.out.empty()) {
    ::close(1);
  } else {
    const int out = ::open(redirect.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
  }
  if (address_space) {
    const rlimit limit{*address_space, *address_space};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// The exit status, or 128 + the signal that ended the process.
int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CliProcessTest : public ::testing::Test {
 protected:
  CliProcessTest() : program_(tree_.Path("prog/sheafwright-cli")) {
    tree_.MakeDir("prog");
    std::filesystem::copy_file(SHEAF_CLI_BINARY, program_);
  }

  // `count` patches in `folder`, each of its own lines; returns the merged body they make.
  Lines LayPatches(const std::string& folder, int count) {
    Lines body;
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s-%05d", folder.c_str(), i);
      tree_.Write(folder + "/" + name + ".vkp", std::string("; ") + name + "\r\n0001: 00 01\r\n");
      body.insert(body.end(), {std::string("; ") + name, "0001: 00 01", "", "+0"});
    }
    return body;
  }

  std::string Merged(int count) {
    return tree_.Read("prog/VadaZidid (" + std::to_string(count) + ").vkp");
  }

  TempTree tree_;
  std::string program_;
};

// Builds on one program folder at the same moment each merge exactly their own patches.
TEST_F(CliProcessTest, BuildsStartedTogetherEachMergeTheirOwnPatches) {
  const Lines few = LayPatches("few", 3);
  const Lines many = LayPatches("many", 400);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const pid_t first = Start(program_, {tree_.Path("few")}, {});
    const pid_t second = Start(program_, {tree_.Path("many")}, {});
    EXPECT_EQ(Wait(first), kExitDone);
    EXPECT_EQ(Wait(second), kExitDone);
    EXPECT_EQ(Merged(3), MergedBytes(3, few));
    EXPECT_EQ(Merged(400), MergedBytes(400, many));
    EXPECT_EQ(tree_.Names("prog"), (Lines{"Patches", "Temp", "Temp.lock", "VadaZidid (3).vkp",
                                          "VadaZidid (400).vkp", "sheafwright-cli"}));
    EXPECT_EQ(tree_.Names("prog/Temp"), Lines{});
  }
}

// A build waits, saying so once, while another process holds the program folder; when that
// process is killed its lock goes with it, and the lock file it leaves blocks no one.
TEST_F(CliProcessTest, WaitsForAnotherProcessAndNotForItsLeftovers) {
  const Lines body = LayPatches("src", 2);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    const int fd = ::open(tree_.Path("prog/Temp.lock").c_str(), O_RDONLY | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "L", 1) != 1) ::_exit(1);
    for (;;) ::pause();
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  int err[2];
  ASSERT_EQ(::pipe(err), 0);
  Redirect redirect;
  redirect.err_fd = err[1];
  const pid_t build = Start(program_, {tree_.Path("src")}, redirect);
  ::close(err[1]);
  const std::string waiting =
      "sheafwright-cli: waiting for another build in this program folder to end\n";
  std::string said;
  while (said.size() < waiting.size()) {
    char buffer[256];
    const ssize_t n = ::read(err[0], buffer, std::min(sizeof buffer, waiting.size() - said.size()));
    if (n <= 0) break;
    said.append(buffer, static_cast<size_t>(n));
  }
  EXPECT_EQ(said, waiting);
  // It has said it waits, so it holds nothing yet and has written nothing.
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (2).vkp"));

  ::kill(holder, SIGKILL);
  Wait(holder);
  EXPECT_EQ(Wait(build), kExitDone);
  char rest[256];
  EXPECT_EQ(::read(err[0], rest, sizeof rest), 0) << "more on standard error";
  ::close(err[0]);
  EXPECT_EQ(Merged(2), MergedBytes(2, body));

  ASSERT_TRUE(tree_.Exists("prog/Temp.lock"));
  const pid_t again = Start(program_, {tree_.Path("src")}, {.err = tree_.Path("err.txt")});
  EXPECT_EQ(Wait(again), kExitDone);
  EXPECT_EQ(tree_.Read("err.txt"), "");
}

// A report that cannot be written is a failure, though the merged file is in place.
TEST_F(CliProcessTest, AReportThatCannotBeWrittenFails) {
  LayPatches("src", 1);
  for (const std::string& out : {std::string("/dev/full"), std::string()}) {
    SCOPED_TRACE(out.empty() ? "closed" : out);
    const pid_t build = Start(program_, {tree_.Path("src")}, {out, tree_.Path("err.txt")});
    EXPECT_EQ(Wait(build), kExitFailure);
    EXPECT_EQ(tree_.Read("err.txt"),
              "sheafwright-cli: cannot write the report to standard output\n");
    const pid_t version = Start(program_, {"--version"}, {out, tree_.Path("err.txt")});
    EXPECT_EQ(Wait(version), kExitFailure);
  }
}

// A reader that stops early (`| head -1`) is a report that cannot be written, not a signal that
// kills: status 2, one line on standard error, and the merged file in place.
TEST_F(CliProcessTest, AReaderThatStopsEarlyIsAFailedReport) {
  const Lines body = LayPatches("src", 2);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  ::close(out[0]);
  Redirect redirect{.err = tree_.Path("err.txt"), .out_fd = out[1]};
  const pid_t build = Start(program_, {tree_.Path("src")}, redirect);
  ::close(out[1]);

  EXPECT_EQ(Wait(build), kExitFailure);
  EXPECT_EQ(tree_.Read("err.txt"), "sheafwright-cli: cannot write the report to standard output\n");
  EXPECT_EQ(Merged(2), MergedBytes(2, body));
}

// A file whose every read is interrupted by a signal (strace makes each fail with EINTR) is a
// read failure naming it, after kInterruptedCalls reads in a row, not a read retried for ever:
// the dump of a check, a patch of a merge and of a check.
struct InterruptedCase {
  const char* name;
  Lines args;        // before the folder "src"
  std::string file;  // the one whose reads are interrupted, in the tree
};

class InterruptedReadTest : public CliProcessTest,
                            public ::testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedReadTest, FailsNamingTheFile) {
  const InterruptedCase& c = GetParam();
  if (Wait(Start("/usr/bin/strace", {"-f", "-qq", "-o", "/dev/null", "/bin/true"}, {})) != 0) {
    GTEST_SKIP() << "strace cannot trace here (missing, or not allowed to)";
  }
  tree_.Write("src/a.vkp", "0001: 00 01\r\n");
  tree_.Write("dump.bin", std::string("\x00\x00\x00\x00", 4));
  const std::string file = std::filesystem::canonical(tree_.Path(c.file));
  const std::string trace = tree_.Path("trace.txt");
  // The kill after two minutes only keeps a program that never ends from holding the tests.
  Lines args = {
      "-s", "KILL",       "120", "/usr/bin/strace",         "-f",    "-qq", "-o", trace, "-P", file,
      "-e", "trace=read", "-e",  "inject=read:error=EINTR", program_};
  for (const std::string& arg : c.args)
    args.push_back(arg == "DUMP" ? tree_.Path("dump.bin") : arg);
  args.push_back(tree_.Path("src"));

  const pid_t run = Start("/usr/bin/timeout", args, {.err = tree_.Path("err.txt")});

  EXPECT_EQ(Wait(run), kExitFailure);
  EXPECT_EQ(tree_.Read("err.txt"), "sheafwright-cli: " + tree_.Path(c.file) +
                                       ": I/O error 995 (Interrupted system call).\n");
  std::ifstream traced(trace);
  int interrupted = 0;
  for (std::string line; std::getline(traced, line);) {
    interrupted += line.find("(INJECTED)") != std::string::npos;
  }
  EXPECT_EQ(interrupted, kInterruptedCalls);
  EXPECT_FALSE(tree_.Exists("prog/VadaZidid (1).vkp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, InterruptedReadTest,
    ::testing::Values(
        InterruptedCase{"TheDumpOfACheck", {"--check", "--firmware", "DUMP"}, "dump.bin"},
        InterruptedCase{"APatchOfAMerge", {}, "src/a.vkp"},
        InterruptedCase{"APatchOfACheck", {"--check"}, "src/a.vkp"}),
    [](const ::testing::TestParamInfo<InterruptedCase>& info) { return info.param.name; });

// The command line writes the merged file straight from the staged copies: a patch of more
// lines than its memory could list merges in a small address space.
TEST_F(CliProcessTest, MergesAPatchOfMillionsOfLinesInLittleMemory) {
  constexpr size_t kLines = size_t(40) << 20;
  tree_.MakeDir("src");
  {
    std::ofstream patch(tree_.Path("src/blank.vkp"), std::ios::binary);
    const std::string block(1 << 20, '\n');
    for (size_t written = 0; written < kLines; written += block.size()) patch << block;
  }
  const pid_t build =
      Start(program_, {tree_.Path("src")}, {.err = tree_.Path("err.txt")}, rlim_t(64) << 20);

  EXPECT_EQ(Wait(build), kExitDone) << tree_.Read("err.txt");
  const std::string merged = tree_.Path("prog/VadaZidid (1).vkp");
  const std::string header = MergedBytes(1, {});
  EXPECT_EQ(std::filesystem::file_size(merged), header.size() + (kLines + 2) * 2 + 2);
  std::ifstream in(merged, std::ios::binary);
  std::string start(header.size() + 4, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  EXPECT_EQ(start, header + "\r\n\r\n");
  in.seekg(-6, std::ios::end);
  std::string end(6, '\0');
  in.read(end.data(), 6);
  EXPECT_EQ(end, "\r\n+0\r\n");
}

// The writes are listed as they are read: a patch of more writes than the listing's memory
// could keep lists them all in a small address space.
TEST_F(CliProcessTest, ListsMillionsOfWritesInLittleMemory) {
  constexpr size_t kWrites = size_t(8) << 20;
  tree_.MakeDir("src");
  {
    std::ofstream patch(tree_.Path("src/many.vkp"), std::ios::binary);
    std::string block;
    for (int i = 0; i < 4096; ++i) block += "0:00\n";
    for (size_t written = 0; written < kWrites; written += 4096) patch << block;
  }
  const Redirect redirect{tree_.Path("out.txt"), tree_.Path("err.txt")};
  const pid_t listing =
      Start(program_, {"--writes", tree_.Path("src")}, redirect, rlim_t(64) << 20);

  EXPECT_EQ(Wait(listing), kExitDone) << tree_.Read("err.txt");
  const std::string last = "many.vkp:" + std::to_string(kWrites) + ": 00000000: 00\n";
  const std::string summary =
      "1 patch read, " + std::to_string(kWrites) +
      " writes listed, 0 malformed lines, 0 templates, 0 lines not understood\n";
  const std::string out = tree_.Path("out.txt");
  std::ifstream in(out, std::ios::binary);
  in.seekg(-static_cast<std::streamoff>(last.size() + summary.size()), std::ios::end);
  std::string end(last.size() + summary.size(), '\0');
  in.read(end.data(), static_cast<std::streamsize>(end.size()));
  EXPECT_EQ(end, last + summary);
  // Every write a line of the same length but for its line number's digits.
  uint64_t size = summary.size();
  for (uint64_t line = 1, digits = 1, next = 10; line <= kWrites; ++line) {
    if (line == next) ++digits, next *= 10;
    size += std::string_view("many.vkp:: 00000000: 00\n").size() + digits;
  }
  EXPECT_EQ(std::filesystem::file_size(out), size);
}

// The sample firmware dump the build writes beside the program fits every sample but the one
// it is made to miss: checked against it, the samples' report gains that one finding and the
// firmware's counts, and nothing else.
TEST_F(CliProcessTest, TheSampleFirmwareFitsTheSamplesButOne) {
  const Redirect plain{tree_.Path("plain.txt"), tree_.Path("plain-err.txt")};
  EXPECT_EQ(Wait(Start(program_, {"--check", SHEAF_SAMPLE_PATCHES}, plain)), kExitConflicts);
  const Redirect against{tree_.Path("firmware.txt"), tree_.Path("err.txt")};
  EXPECT_EQ(Wait(Start(program_,
                       {"--check", "--firmware", SHEAF_SAMPLE_FIRMWARE, "--base",
                        SHEAF_SAMPLE_FIRMWARE_BASE, SHEAF_SAMPLE_PATCHES},
                       against)),
            kExitConflicts);
  EXPECT_EQ(tree_.Read("plain-err.txt") + tree_.Read("err.txt"), "");
  const std::string expected = WithSampleFirmware(tree_.Read("plain.txt"));
  ASSERT_NE(expected, "") << tree_.Read("plain.txt");
  EXPECT_EQ(tree_.Read("firmware.txt"), expected);
}

// On a terminal, a build's and a check's progress show on standard error, each rewritten over
// the last, and are gone before the report; a pipe or a file gets none of it, and standard
// output is the same either way.
TEST_F(CliProcessTest, ProgressShowsOnATerminalOnlyAndIsClearedBeforeTheReport) {
  LayPatches("src", 3000);
  for (const Lines& args : {Lines{tree_.Path("src")}, Lines{"--check", tree_.Path("src")}}) {
    SCOPED_TRACE(args.front());
    int terminal = -1;
    int side = -1;
    ASSERT_EQ(::openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
    Redirect redirect;
    redirect.out = tree_.Path("terminal-out.txt");
    redirect.err_fd = side;
    const pid_t shown = Start(program_, args, redirect);
    ::close(side);
    std::string seen;
    char buffer[4096];
    // Once the program has ended, the terminal reads as ended (EIO).
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;) {
      seen.append(buffer, static_cast<size_t>(n));
    }
    ::close(terminal);
    const int status = Wait(shown);
    const pid_t piped =
        Start(program_, args, {.out = tree_.Path("out.txt"), .err = tree_.Path("err.txt")});

    EXPECT_EQ(Wait(piped), status);
    EXPECT_EQ(tree_.Read("err.txt"), "");
    EXPECT_EQ(tree_.Read("terminal-out.txt"), tree_.Read("out.txt"));
    // What the terminal's line shows at the end: each piece written from its start over the
    // one before.
    std::string line;
    size_t from = 0;
    for (size_t cr = seen.find('\r'); from <= seen.size(); cr = seen.find('\r', from)) {
      const std::string piece = seen.substr(from, cr - from);
      const std::string words = piece.substr(0, piece.find_last_not_of(' ') + 1);
      if (!words.empty()) {
        EXPECT_TRUE(std::regex_match(words, std::regex("(found \\d+|(staged|read) \\d+ of "
                                                       "3000) patches")))
            << words;
      }
      line.resize(std::max(line.size(), piece.size()), ' ');
      line.replace(0, piece.size(), piece);
      if (cr == std::string::npos) break;
      from = cr + 1;
    }
    EXPECT_EQ(line.find_first_not_of(' '), std::string::npos) << "left on the terminal: " << line;
  }
}

}  // namespace
}  // namespace sheaf
