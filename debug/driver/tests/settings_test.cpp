/*
 * Checks how the driver finds and reads its settings: path to folder, folder to ini file, file to
 * value, and text to list. The command script path is shared state that outlives a single call, so
 * the test that changes it also puts it back to empty. The files it reads are mostly written to
 * temporary folders first; one check reads the installed configuration instead. Lists passed in
 * with a stale entry show that the functions replace their output rather than append to it.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "driver_test_util.h"
#include "folders.h"

using namespace velmora::driver;
using velmora::driver::test::TempDir;

namespace {
std::string cwd() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}
}  // namespace

TEST(DriverSettings, FolderOfPath) {
  // The trailing slash is part of the expected result, because folderOfPath ends each folder with
  // one.
  std::string here = cwd() + "/";
  struct Case {
    const char *path, *folder;
  } cases[] = {
      {"/a/b/scripts.ini", "/a/b/"},
      {"/a/./b/../c//f.ini", "/a/c/"},
      {"\\a\\b\\f.ini", "/a/b/"},
      {"/f.ini", "/"},
      {"/a/b/", "/a/b/"},
  };
  for (const auto& c : cases) EXPECT_EQ(folderOfPath(c.path), c.folder) << c.path;
  // An empty path stays empty, while "." and a bare file name resolve against the working
  // directory.
  EXPECT_EQ(folderOfPath(""), "");
  EXPECT_EQ(folderOfPath("."), here);
  EXPECT_EQ(folderOfPath("./"), here);
  EXPECT_EQ(folderOfPath("f.ini"), here);
  EXPECT_EQ(folderOfPath("sub/f.ini"), here + "sub/");
}

TEST(DriverSettings, SettingsFolderFollowsTheScriptPath) {
  // Before an open: config beside the host program's bin (the build tree).
  setCommandScriptPath("");
  EXPECT_EQ(settingsFolder(), velmora::platform::installSubdir("config") + "/");
  EXPECT_EQ(readDriverSetting(kSettingsSection, "DTLiResponseTimeout", -1), 10000);  // the installed file

  TempDir dir;
  dir.write("any-name.ini", "[X]\nk=v\n");
  // Three special values: Empty has no text, Marked holds a placeholder that must read as if the
  // key were absent, and Text has blanks around it that must be trimmed.
  dir.write("driver.ini", "[emulink]\nCommRetry=7\nEmpty=\nMarked=dummyDefaultValue_XXXXXXXX\nText= guid \n");
  setCommandScriptPath(dir / "any-name.ini");
  EXPECT_EQ(commandScriptPath(), dir / "any-name.ini");
  EXPECT_EQ(settingsFolder(), dir.path() + "/");
  EXPECT_EQ(readDriverSetting(kSettingsSection, "CommRetry", 3), 7);
  EXPECT_EQ(readDriverSetting(kSettingsSection, "WriteTimeout", 5000), 5000);
  EXPECT_EQ(readDriverSettingText(kSettingsSection, "Text"), "guid");
  EXPECT_EQ(readDriverSettingText(kSettingsSection, "Empty"), "");
  EXPECT_EQ(readDriverSettingText(kSettingsSection, "Marked"), "");
  std::string v;
  EXPECT_FALSE(IniFile(dir / "driver.ini").getString(kSettingsSection, "Marked", "def", v));
  EXPECT_EQ(v, "def");
  // An empty section name finds nothing, even though the key exists under [emulink].
  EXPECT_FALSE(IniFile(dir / "driver.ini").getString("", "Text", "def", v));

  // No driver.ini at all: every key at its default.
  TempDir bare;
  setCommandScriptPath(bare / "s.ini");
  EXPECT_EQ(readDriverSetting(kSettingsSection, "CommRetry", 3), 3);
  EXPECT_EQ(readDriverSettingText(kSettingsSection, "UsbDriverGUID"), "");
  // Puts the shared path back, so that later tests do not look in a temporary folder.
  setCommandScriptPath("");
}

TEST(DriverSettings, ReadersNameTheirFiles) {
  // A name that has an extension is kept; one without gets ".ini", and the slash is added only
  // where it is missing.
  EXPECT_EQ(IniFile("/x", "ICEError.ini").path(), "/x/ICEError.ini");
  EXPECT_EQ(IniFile("/x/", "name").path(), "/x/name.ini");
  std::string exe = velmora::platform::executablePath();
  EXPECT_EQ(IniFile("").path(), exe + ".ini");
}

TEST(DriverSettings, KeyListsKeepDuplicatesAndOrder) {
  TempDir dir;
  dir.write("s.ini", "[Cmd]\nb=1\na=2\nB=3\n[other]\nc=4\n");
  std::vector<std::string> names{"stale"};
  // The section matches without regard to case, yet b and B both stay in the list.
  EXPECT_EQ(IniFile(dir / "s.ini").getKeyNames("cmd", names), 3);
  EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "B"}));
  EXPECT_EQ(IniFile(dir / "s.ini").getKeyNames("", names), 0);
  EXPECT_TRUE(names.empty());
}

TEST(DriverSettings, SplitList) {
  std::vector<std::string> list{"stale"};
  splitList(" 1:20:4 ; 20:50:2;", ';', list);
  // Items are trimmed, and the separator at the end adds no empty item, unlike the one inside
  // "a;;b".
  EXPECT_EQ(list, (std::vector<std::string>{"1:20:4", "20:50:2"}));
  splitList("a;;b", ';', list);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "", "b"}));
  splitList("", ';', list);
  EXPECT_TRUE(list.empty());
}
