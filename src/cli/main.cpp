#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "disk/posix/posix_disk.h"
#include "disk/program_folders.h"
#include "words/words.h"

int main(int argc, char** argv) {
  // A reader that stops early (`| head -1`) makes a write fail with EPIPE rather than end the
  // program: the report that could not be written is then said, with status 2.
  ::signal(SIGPIPE, SIG_IGN);
  const sheaf::ProgramFolders folders = sheaf::RunningProgramFolders();
  // Without its own folder the program would stage and write relative to the root.
  if (folders.program.empty()) {
    std::cerr << sheaf::words::kCliProgram << sheaf::words::kCliNoProgramFolder << '\n';
    return sheaf::kExitFailure;
  }
  sheaf::PosixDisk disk;
  return sheaf::RunCli(std::vector<std::string>(argv + 1, argv + argc), disk, folders, std::cout,
                       std::cerr, ::isatty(STDERR_FILENO) == 1);
}
