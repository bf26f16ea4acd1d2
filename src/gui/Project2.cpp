#include "Unit1.h"
#include "forms/application.h"
#include "system_disk.h"

int main(int argc, char* argv[]) {
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  application.SetVersion(SHEAF_VERSION);
  sheaf::SystemDisk disk = sheaf::SystemDisk::ForRunningProgram();
  return StartMainWindow(application, disk);
}
