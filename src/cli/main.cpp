#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "disk/posix/posix_disk.h"

int main(int argc, char** argv) {
  sheaf::PosixDisk disk = sheaf::PosixDisk::ForRunningProgram();
  // Without its own folder the program would stage and write relative to the root.
  if (disk.ProgramFolder().empty()) {
    std::cerr << "sheafwright-cli: cannot find the program's own folder\n";
    return sheaf::kExitFailure;
  }
  return sheaf::RunCli(std::vector<std::string>(argv + 1, argv + argc), disk, std::cout, std::cerr,
                       ::isatty(STDERR_FILENO) == 1);
}
