/*
 * Sets environment variables and checks the folders and the output time derived from them. The
 * variables belong to the whole process and some stay set afterwards, so each test first sets or
 * clears those it depends on.
 */
#include "folders.h"
#include "outputtime.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velmora::platform;

TEST(Folders, InstallDirFollowsVelmoraHome) {
  ::setenv("VELMORA_HOME", "/opt/velmora/", 1);
  EXPECT_EQ(installDir(), "/opt/velmora");
  EXPECT_EQ(installSubdir("config"), "/opt/velmora/config");
  ::unsetenv("VELMORA_HOME");
  // Without the override the installation is the parent of the program's folder.
  std::string exe = executablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.rfind(installDir() + "/", 0), 0u);
}

TEST(Folders, UserConfigDirPrecedence) {
  ::setenv("HOME", "/home/u", 1);
  ::unsetenv("VELMORA_CONFIG_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(userConfigDir(), "/home/u/.config/Velmora");
  ::setenv("XDG_CONFIG_HOME", "/x", 1);
  EXPECT_EQ(userConfigDir(), "/x/Velmora");
  ::setenv("VELMORA_CONFIG_HOME", "/tmp/vc/", 1);
  // XDG_CONFIG_HOME is still set here and loses. The winning folder is used as it stands, with no
  // Velmora added.
  EXPECT_EQ(userConfigDir(), "/tmp/vc");
}

// Output stamps follow SOURCE_DATE_EPOCH as UTC, so outputs are reproducible.
TEST(OutputTime, FollowsSourceDateEpoch) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  std::tm tm = velmora::platform::outputTime();
  // tm_year counts from 1900 and tm_mon from 0, so the raw fields hold 123 and 10.
  EXPECT_EQ(tm.tm_year + 1900, 2023);
  EXPECT_EQ(tm.tm_mon + 1, 11);
  EXPECT_EQ(tm.tm_mday, 14);
  EXPECT_EQ(tm.tm_hour, 22);
  EXPECT_EQ(tm.tm_min, 13);
  EXPECT_EQ(tm.tm_sec, 20);
}
