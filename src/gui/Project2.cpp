/*
 * Starts the program: a titled application, the system disk, and the main window on the running
 * program's folders.
 */
#include "disk/program_folders.h"
#include "disk/system_disk.h"
#include "gui/Unit1.h"
#include "gui/forms/application.h"

int main(int argc, char* argv[]) {
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  sheaf::SystemDisk disk;
  return StartMainWindow(application, disk, sheaf::RunningProgramFolders());
}
