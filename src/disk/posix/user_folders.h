#pragma once

#include <string>
#include <string_view>

namespace sheaf {

// The environment the installed build's folders are found from: each value as the process was
// given it, empty where the variable is unset.
struct UserEnvironment {
  std::string_view home;         // HOME
  std::string_view data_home;    // XDG_DATA_HOME
  std::string_view config_home;  // XDG_CONFIG_HOME
};

// The installed build's folders, by the XDG base-directory rules: "sheafwright" in the folder
// the variable names where that is an absolute path (a relative one is ignored, as the rules
// say), else in ~/.local/share or ~/.config; ending with a separator. Empty where the home
// folder is needed and is not an absolute path. The one home of this rule: the engine's program
// folder and the window's saved path both come from it.
std::string UserDataFolder(const UserEnvironment& environment);
std::string UserConfigFolder(const UserEnvironment& environment);

}  // namespace sheaf
