// The command line on Windows: arguments arrive as UTF-16 and become the engine's UTF-8 here,
// so a folder named in any script works whatever the system's code page.
#include "cli/cli.h"
#include "cli/console_stream.h"
#include "disk/program_folders.h"
#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"
#include "words/words.h"

int wmain(int argc, wchar_t** argv) {
  sheaf::ConsoleStream out(STD_OUTPUT_HANDLE);
  sheaf::ConsoleStream err(STD_ERROR_HANDLE);
  const sheaf::ProgramFolders folders = sheaf::RunningProgramFolders();
  // Without its own folder the program would stage and write relative to the drive's root.
  if (folders.program.empty()) {
    err << sheaf::words::kCliProgram << sheaf::words::kCliNoProgramFolder << '\n';
    return sheaf::kExitFailure;
  }
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(sheaf::Narrow(argv[i]));
  sheaf::Win32Disk disk;
  const int status = sheaf::RunCli(args, disk, folders, out, err, err.IsConsole());
  err.flush();
  return status;
}
