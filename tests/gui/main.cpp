#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Unit1.h"
#include "forms/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  forms::TApplication application(argc, argv);
  application.SetTitle(kTitle);
  // As the start-up sets it up; the tests create their windows themselves.
  SetUpApplication(application);
  // Tests drive Qt's own dialogs, which every platform has.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  return RUN_ALL_TESTS();
}
