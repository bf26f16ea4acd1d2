// The installed build's folders as the engine finds them (src/disk/posix/user_folders.h), held
// against where Qt's QStandardPaths puts a Qt program's: a desktop's user finds the window's files
// where any other program keeps its own.
#include "disk/posix/user_folders.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sheaf::test_support {
namespace {

// The environment a case runs in; none: the variable unset.
struct Environment {
  const char* name;
  std::optional<QByteArray> home, data_home, config_home;
};

void PrintTo(const Environment& e, std::ostream* out) { *out << e.name; }

// Only absolute paths: Qt 6.4 also takes a relative XDG_DATA_HOME as it is, where the
// base-directory rules, which the engine follows, ignore it (user_folders_test.cpp).
const Environment kEnvironments[] = {
    {"HomeOnly", "/home/u", std::nullopt, std::nullopt},
    {"EmptyVariables", "/home/u", "", ""},
    {"BothVariables", "/home/u", "/srv/data", "/srv/conf"},
    {"DataVariableOnly", "/home/u", "/srv/data", std::nullopt},
    {"TrailingSeparators", "/home/u/", "/srv/data/", "/srv/conf/"},
};

// Sets the variables of a case, and puts back the ones before.
class VariablesSet {
 public:
  explicit VariablesSet(const Environment& e) {
    Set("HOME", e.home);
    Set("XDG_DATA_HOME", e.data_home);
    Set("XDG_CONFIG_HOME", e.config_home);
  }
  ~VariablesSet() {
    for (const auto& [name, value] : before_) Put(name, value);
  }
  VariablesSet(const VariablesSet&) = delete;
  VariablesSet& operator=(const VariablesSet&) = delete;

 private:
  static void Put(const char* name, const std::optional<QByteArray>& value) {
    if (value) {
      qputenv(name, *value);
    } else {
      qunsetenv(name);
    }
  }
  void Set(const char* name, const std::optional<QByteArray>& value) {
    before_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                   ? std::optional<QByteArray>(qgetenv(name))
                                   : std::nullopt);
    Put(name, value);
  }

  std::vector<std::pair<const char*, std::optional<QByteArray>>> before_;
};

// Qt's folder for `location` with the program's own folder in it, spelled as the engine spells
// a folder.
std::string QtFolder(QStandardPaths::StandardLocation location) {
  const QString base = QDir::cleanPath(QStandardPaths::writableLocation(location));
  return (base + "/sheafwright/").toStdString();
}

class UserFoldersAgreeTest : public ::testing::TestWithParam<Environment> {};

TEST_P(UserFoldersAgreeTest, AsQtFindsThem) {
  const Environment& e = GetParam();
  const VariablesSet set(e);
  const QByteArray home = e.home.value_or(""), data_home = e.data_home.value_or(""),
                   config_home = e.config_home.value_or("");
  const UserEnvironment environment{home.constData(), data_home.constData(),
                                    config_home.constData()};

  EXPECT_EQ(UserDataFolder(environment), QtFolder(QStandardPaths::GenericDataLocation));
  EXPECT_EQ(UserConfigFolder(environment), QtFolder(QStandardPaths::GenericConfigLocation));
}

INSTANTIATE_TEST_SUITE_P(Installed, UserFoldersAgreeTest, ::testing::ValuesIn(kEnvironments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sheaf::test_support
