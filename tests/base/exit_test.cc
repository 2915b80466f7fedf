/*
 * Runs each way out of the process in a death test, matching the whole of standard error and exit
 * code 1.
 */
#include "base/exit.h"

#include <gtest/gtest.h>

TEST(Fatal, WritesDateTimeAndTextThenExitsWithOne) {
  EXPECT_EXIT(tessarow::base::Fatal("open config.yaml: Permission denied"), testing::ExitedWithCode(1),
              "^[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} open config.yaml: Permission denied\n$");
}

TEST(Fatal, AddsNoSecondLineEndToTextThatHasOne) {
  // Text that already ends in a newline must still end in exactly one.
  EXPECT_EXIT(tessarow::base::Fatal("gone\n"), testing::ExitedWithCode(1), "^[0-9/]{10} [0-9:]{8} gone\n$");
}

TEST(ErrorReport, WritesErrorPrefixThenExitsWithOne) {
  EXPECT_EXIT(tessarow::base::ExitWithErrorReport("blank output when reading home directory"),
              testing::ExitedWithCode(1), "^Error: blank output when reading home directory\n$");
}
