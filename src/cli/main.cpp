#include <iostream>

#include "cli.h"
#include "posix_disk.h"

int main(int argc, char** argv) {
  sheaf::PosixDisk disk = sheaf::PosixDisk::ForRunningProgram();
  return sheaf::RunCli(std::vector<std::string>(argv + 1, argv + argc), disk, std::cout, std::cerr);
}
