/*
 * Checks how an error code turns into the text shown for it. A code is split into a category and a
 * number, and the description is looked up in ICEError.ini or in a table of the driver. The
 * fixture's tests use the small file that errorTextFolder writes, while the last test reads the
 * installed one.
 */
#include "errortext.h"

#include <gtest/gtest.h>

#include "driver_test_util.h"
#include "settings.h"

using namespace velmora::driver;

namespace {
struct ErrorTexts : ::testing::Test {
  // Only the folder of this path matters: errorTextFolder writes ICEError.ini there and no
  // scripts.ini.
  void SetUp() override { setCommandScriptPath(test::errorTextFolder() + "/scripts.ini"); }
};
}  // namespace

// The high bits choose the category and the rest is the number: 0x40000017 is USB_ERROR 23, and
// 625 with no high bits is WINSOCK. An unknown category prints the whole code in decimal.
TEST_F(ErrorTexts, ComposedFromCategoryNumberAndDescription) {
  struct Case {
    uint32_t code;
    const char* text;
  } cases[] = {
      {0x30000000, "DTL ERROR 0: No script for this command."},
      {0x20000004, "DTLI ERROR 4: Target timed out."},
      {0x20000005, "DTLI ERROR 5. Error Description can not be found in ICEError.ini"},
      {0x20000006, "DTLI ERROR 6. Error Description can not be found in ICEError.ini"},  // empty value
      {625, "WINSOCK ERROR 625: Socket refused."},
      {0x70000001, "Communication Error in EmuLink.dll. Error 1879048193 is unknown"},
      {0x40000002, "USB_ERROR 2: Configuration size mismatched."},
      {0x40000017, "USB_ERROR 23: Unknown Error."},
      {0xE0000002, "COM ERROR 2: No link."},
      {0xC0000007, "FLASH_ERROR 7. Error Description can not be found in ICEError.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatErrorText(c.code), c.text) << std::hex << c.code;
}

TEST_F(ErrorTexts, DeviceCodesUseTheirOwnTable) {
  EXPECT_EQ(errorTextOf(7), "Unable to communicate with target");
  EXPECT_EQ(errorTextOf(0), "Operation completed successfully");
  EXPECT_EQ(deviceErrorText(8), nullptr);
  EXPECT_EQ(errorTextOf(0x30000000), "DTL ERROR 0: No script for this command.");
  EXPECT_EQ(usbErrorText(0), "");
  EXPECT_EQ(usbErrorText(17), "User cancellation.");
  // Results 2 and 3 change places; the other failures tried here become 1.
  int results[][2] = {{0, 0}, {1, 1}, {2, 3}, {3, 2}, {4, 1}, {0x30000000, 1}};
  for (auto& r : results) EXPECT_EQ(toResult(r[0]), r[1]);
}

// The installed error-text file describes every code the drivers produce.
TEST(InstalledErrorTexts, DescribeEveryCode) {
  IniFile file(std::string(VELMORA_BUILD_DIR) + "/config", kErrorTextIni);
  auto has = [&](const char* section, int n) {
    std::string v;
    return file.getString(section, std::to_string(n), "", v);
  };
  EXPECT_TRUE(has("DTL ERROR", 0));
  for (int s = 1; s <= 15; ++s) EXPECT_TRUE(has("DTLI ERROR", s)) << s;
  EXPECT_TRUE(has("DTLI ERROR", 128));
  for (int n = 7; n <= 10; ++n) EXPECT_TRUE(has("FLASH_ERROR", n)) << n;
  for (int n = 1; n <= 17; ++n) EXPECT_TRUE(has("COM ERROR", n)) << n;
}
