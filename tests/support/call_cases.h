#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "disk/io_error.h"
#include "io_error_printer.h"

namespace sheaf::test_support {

// A call of the disk layer and the code it must give.
struct CallCase {
  const char* what;
  IoError code;
  std::function<IoStatus()> call;
};

// Makes each call and checks its code.
inline void ExpectCodes(const std::vector<CallCase>& cases) {
  for (const CallCase& c : cases) EXPECT_EQ(c.call(), c.code) << c.what;
}

}  // namespace sheaf::test_support
