// The command line on Windows: arguments arrive as UTF-16 and become the engine's UTF-8 here,
// so a folder named in any script works whatever the system's code page.
#include "cli/cli.h"
#include "cli/console_stream.h"
#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"

int wmain(int argc, wchar_t** argv) {
  sheaf::ConsoleStream out(STD_OUTPUT_HANDLE);
  sheaf::ConsoleStream err(STD_ERROR_HANDLE);
  sheaf::Win32Disk disk = sheaf::Win32Disk::ForRunningProgram();
  // Without its own folder the program would stage and write relative to the drive's root.
  if (disk.ProgramFolder().empty()) {
    err << "sheafwright-cli: cannot find the program's own folder\n";
    return sheaf::kExitFailure;
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(sheaf::Narrow(argv[i]));
  const int status = sheaf::RunCli(args, disk, out, err, err.IsConsole());
  err.flush();
  return status;
}
