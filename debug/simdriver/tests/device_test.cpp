// The simulator device and its helpers without a simulator: the error
// table, a device never opened, and the UART routing's names.
#include <gtest/gtest.h>

#include <string>

#include "obrecords.h"
#include "simdevice.h"
#include "simerrors.h"
#include "tokens.h"
#include "uartrouting.h"

namespace {

using namespace velmora::simdriver;

TEST(SimErrorTexts, Table) {
  SimErrorTexts texts;
  char text[512];
  EXPECT_TRUE(texts.lookup(10, text, sizeof text));
  EXPECT_STREQ(text, "Failed to load simulator DLL");
  EXPECT_TRUE(texts.lookup(12, text, sizeof text));
  EXPECT_STREQ(text, "Failed to get procedure address");
  EXPECT_TRUE(texts.lookup(5, text, sizeof text));
  EXPECT_STREQ(text, "Target is in reset");
  EXPECT_TRUE(texts.lookup(13, text, sizeof text));
  EXPECT_STREQ(text, "Invalid address space supplied");
  for (uint32_t missing : {7u, 14u, 0x40000001u}) {
    EXPECT_FALSE(texts.lookup(missing, text, sizeof text));
    EXPECT_STREQ(text, "");
  }
  char small[7];
  EXPECT_TRUE(texts.lookup(9, small, sizeof small));
  EXPECT_STREQ(small, "Comman");
  EXPECT_EQ(texts.category(), 256u);
}

TEST(SimDevice, NeverOpened) {
  ObSimDevice device;
  EXPECT_EQ(device.close(), 1);
  EXPECT_EQ(device.state(), 0);
  EXPECT_EQ(device.stop(), 1);  // not open: error 7
  EXPECT_EQ(device.lastError(), 7u);
  int32_t status = -1;
  EXPECT_EQ(device.getTargetStatus(&status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(device.breakpointCount(), 50u);
  EXPECT_EQ(device.eventNumberLimit(), 5u);
  EXPECT_EQ(device.setBreakpoint(50, 0x100), 1);
  EXPECT_EQ(device.lastError(), 1u);
}

// A step of a count queues one break per instruction stepped.
TEST(SimDevice, StepCount) {
  const std::string text = std::string(VELMORA_BUILD_DIR) + "/tests|SimCore=fakesim.so";
  ObConfigBlock config{};
  config.byteOrder = 2;
  config.scriptPath = velmora::platform::issueToken(text.c_str());
  ObTargetSettings settings{};
  settings.size = sizeof settings;
  ObSimDevice device;
  ASSERT_EQ(device.open(&config), 0);
  ASSERT_EQ(device.connect(&settings), 0);
  EXPECT_EQ(device.step(0), 0);
  EXPECT_EQ(device.step(3), 0);
  ObEventRecord event{};
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(device.getEvent(&event, false), 0);
    EXPECT_EQ(event.code, OB_EVENT_BREAK);
  }
  EXPECT_EQ(device.getEvent(&event, false), 1);
  EXPECT_EQ(device.close(), 0);
  EXPECT_EQ(device.close(), 1);
  velmora::platform::releaseToken(config.scriptPath);
}

TEST(UartRouting, DetachRefusesOtherNames) {
  EXPECT_THROW(detachUart("UART2"), TargetException);
  try {
    detachUart("ALL");
  } catch (const TargetException& e) {
    EXPECT_EQ(e.code(), 1u);
  }
  ObUartSinkFn send = nullptr;
  EXPECT_FALSE(attachUart("COM1", nullptr, &send));
  EXPECT_EQ(send, nullptr);
  EXPECT_TRUE(attachUart("uart1", nullptr, &send));
  EXPECT_EQ(send, uartSend1);
  EXPECT_NO_THROW(detachUart("alldevices"));
}

}  // namespace
