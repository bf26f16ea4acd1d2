#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "real_disk.h"
#include "temp_tree.h"

namespace sheaf::test_support {

// A program folder "prog/" in a temporary tree, and the command line run in process against it
// or another disk, its output and errors kept.
class CliFixture : public ::testing::Test {
 protected:
  CliFixture() : folders_{.program = tree_.Folder("prog")} { tree_.MakeDir("prog"); }

  int Run(const std::vector<std::string>& args, Disk& disk) {
    out_.str("");
    err_.str("");
    return RunCli(args, disk, folders_, out_, err_);
  }

  TempTree tree_;
  RealDisk disk_;
  ProgramFolders folders_;
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace sheaf::test_support
