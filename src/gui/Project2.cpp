#include "Unit1.h"
#include "forms/application.h"
#include "posix_disk.h"

int main(int argc, char* argv[]) {
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  application.SetVersion(SHEAF_VERSION);
  sheaf::PosixDisk disk = sheaf::PosixDisk::ForRunningProgram();
  return StartMainWindow(application, disk);
}
