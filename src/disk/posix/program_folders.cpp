#include "disk/program_folders.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "disk/posix/user_folders.h"

namespace sheaf {

// The installed build (SHEAF_INSTALLED in CMake) is told where its samples are installed.
#ifdef SHEAF_SAMPLES_FOLDER
namespace {
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}
}  // namespace

ProgramFolders RunningProgramFolders() {
  const UserEnvironment environment{Variable("HOME"), Variable("XDG_DATA_HOME"),
                                    Variable("XDG_CONFIG_HOME")};
  std::string data = UserDataFolder(environment);
  std::string config = UserConfigFolder(environment);
  // Without both there is no folder of the user's to keep them in, and the programs say so,
  // rather than keep "root.sf" in whatever folder they were started in.
  if (config.empty()) data.clear();
  return {std::move(data), std::move(config), SHEAF_SAMPLES_FOLDER};
}
#else
ProgramFolders RunningProgramFolders() {
  std::string exe(PATH_MAX, '\0');
  ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  exe.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return {.program = exe.substr(0, exe.rfind('/') + 1)};
}
#endif

}  // namespace sheaf
