#include "disk/posix/user_folders.h"

#include <gtest/gtest.h>

#include <string>

namespace sheaf {
namespace {

// The environment, and the data and config folders the installed build takes from it.
struct UserFolderCase {
  const char* name;
  UserEnvironment environment;
  std::string data;
  std::string config;
};

void PrintTo(const UserFolderCase& c, std::ostream* out) { *out << c.name; }

const UserFolderCase kUserFolders[] = {
    {"HomeOnly",
     {"/home/u", "", ""},
     "/home/u/.local/share/sheafwright/",
     "/home/u/.config/sheafwright/"},
    {"BothVariables", {"/home/u", "/data", "/conf"}, "/data/sheafwright/", "/conf/sheafwright/"},
    // Each variable stands for its own folder only.
    {"DataVariableOnly",
     {"/home/u", "/data", ""},
     "/data/sheafwright/",
     "/home/u/.config/sheafwright/"},
    {"ConfigVariableOnly",
     {"/home/u", "", "/conf"},
     "/home/u/.local/share/sheafwright/",
     "/conf/sheafwright/"},
    // The rules ignore a relative path, which would follow the current folder.
    {"RelativeVariablesIgnored",
     {"/home/u", "data", "./conf"},
     "/home/u/.local/share/sheafwright/",
     "/home/u/.config/sheafwright/"},
    {"TrailingSeparatorsJoinOnce",
     {"/home/u//", "/data/", "/conf//"},
     "/data/sheafwright/",
     "/conf/sheafwright/"},
    {"HomeIsTheRoot", {"/", "", ""}, "/.local/share/sheafwright/", "/.config/sheafwright/"},
    {"VariableIsTheRoot", {"/home/u", "/", "//"}, "/sheafwright/", "/sheafwright/"},
    // Without an absolute home only the variables can say where: no folder at all otherwise,
    // rather than one relative to wherever the program was started.
    {"NoHome", {"", "", ""}, "", ""},
    {"RelativeHome", {"home/u", "", ""}, "", ""},
    {"NoHomeButVariables", {"", "/data", "/conf"}, "/data/sheafwright/", "/conf/sheafwright/"},
    // Bytes stay bytes: a name that is not UTF-8 is kept as it is.
    {"BytesKept",
     {"/home/\xE8\xEC\xFF", "", ""},
     "/home/\xE8\xEC\xFF/.local/share/sheafwright/",
     "/home/\xE8\xEC\xFF/.config/sheafwright/"},
};

class UserFoldersTest : public ::testing::TestWithParam<UserFolderCase> {};

TEST_P(UserFoldersTest, FollowTheBaseDirectoryRules) {
  const UserFolderCase& c = GetParam();
  EXPECT_EQ(UserDataFolder(c.environment), c.data);
  EXPECT_EQ(UserConfigFolder(c.environment), c.config);
}

INSTANTIATE_TEST_SUITE_P(Installed, UserFoldersTest, ::testing::ValuesIn(kUserFolders),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheaf
