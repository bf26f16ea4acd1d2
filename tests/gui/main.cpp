/*
 * Runs the GUI tests. gtest takes its flags first, so a test listing ends before any application
 * or probe needs a display.
 */
#include <gtest/gtest.h>

#include "gui/Unit1.h"
#include "gui/forms/application.h"
#include "probe.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  sheaf::test_support::probe::Prepare();
  return RUN_ALL_TESTS();
}
