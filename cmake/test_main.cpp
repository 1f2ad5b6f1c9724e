// Entry point of every test executable. Tests run with the build tree as
// their installation and with a fixed SOURCE_DATE_EPOCH, so programs started
// by a test find their data and write reproducible dates. Values already in
// the environment win, so a person can point a test elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("VELMORA_HOME", VELMORA_BUILD_DIR, 0);
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
