// Takes the lock of the file named on its command line through Win32Disk, says "locked" on its
// standard output and holds the lock until its standard input ends: the other process of the
// lock tests.
#include <cstdio>
#include <memory>

#include "disk/win32/wide_path.h"
#include "disk/win32/win32_disk.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  sheaf::Win32Disk disk;
  std::unique_ptr<sheaf::Lock> lock;
  const sheaf::IoStatus status = disk.LockFile(sheaf::Narrow(argv[1]), false, lock);
  if (status != sheaf::IoError::kNone) {
    std::printf("error %d\n", static_cast<int>(status.code()));
    return 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
