/*
 * Builds the installed build's per-user data and config folders from HOME and the XDG variables.
 * Both public functions pass their variable, the home folder and the path below home to
 * UserFolder, which appends the program's own folder name.
 */
#include "disk/posix/user_folders.h"

namespace sheaf {

namespace {

constexpr std::string_view kOwnFolder = "sheafwright/";

// `base` without the separators it ends with, which the rules allow.
std::string_view WithoutTrailingSeparators(std::string_view base) {
  while (base.size() > 1 && base.back() == '/') base.remove_suffix(1);
  return base;
}

std::string UserFolder(std::string_view variable, std::string_view home,
                       std::string_view below_home) {
  std::string folder;
  if (variable.starts_with('/')) {
    folder = WithoutTrailingSeparators(variable);
  } else if (home.starts_with('/')) {
    folder = WithoutTrailingSeparators(home);
    if (folder != "/") folder += '/';
    folder += below_home;
  } else {
    return {};
  }
  // A lone "/" gets no second separator, so a variable of "/" gives "/sheafwright/" rather than
  // "//sheafwright/".
  if (folder != "/") folder += '/';
  return folder + std::string(kOwnFolder);
}

}  // namespace

std::string UserDataFolder(const UserEnvironment& environment) {
  return UserFolder(environment.data_home, environment.home, ".local/share");
}

std::string UserConfigFolder(const UserEnvironment& environment) {
  return UserFolder(environment.config_home, environment.home, ".config");
}

}  // namespace sheaf
