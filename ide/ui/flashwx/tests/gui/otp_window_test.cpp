// The OTP window on the test's virtual display over the test driver's OTP
// programmer: Load File then Burn, by their mnemonics, put the example and
// the serial number into the part, Read copies it back, View/Edit Memory
// opens the part's memory, and Close (Escape) stores the stepped number.
// Keys come from a thread while the window runs, once it shows, each after
// the end of the operation before it. Pictures of the opened and the burnt
// state and of the memory view.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "guitest.h"
#include "otp_fixture.h"
#include "otpcore.h"
#include "otpwx.h"

using namespace progtest;
using OtpWindowTest = OtpProgrammerTest;

TEST_F(OtpWindowTest, LoadFileAndBurnFromTheWindow) {
    OtpSession s;
    ASSERT_TRUE(s.open());
    // Each key waits for the end of the operation before it: the window
    // reports every end (the view has shown its outcome by then).
    std::atomic<int> ended{0};
    s.dlg.ended = [&](int) { ++ended; };
    std::atomic<bool> shown{false}, memoryShown{false};
    std::thread keys([&] {
        const std::string window = guitest::findWindow("^OTP$", 20000);
        if (window.empty()) return;
        shown = true;
        guitest::saveScreenshot("otp-01-opened");
        guitest::xdotool({"windowfocus", "--sync", window});
        int expected = 0;
        for (const char* key : {"alt+l", "alt+b", "alt+r"}) {
            guitest::sendKeys(window, {key});
            ++expected;
            if (!guitest::waitFor([&] { return ended >= expected; }, 30000)) break;
        }
        guitest::saveScreenshot("otp-02-burnt");
        // View/Edit Memory shows the part's ROM from 0000.
        guitest::sendKeys(window, {"alt+m"});
        const std::string memory = guitest::findWindow("^Memory View$", 20000);
        if (!memory.empty()) {
            memoryShown = true;
            guitest::saveScreenshot("otp-03-memory");
            guitest::xdotool({"windowfocus", "--sync", memory});
            guitest::sendKeys(memory, {"Escape"});
            guitest::waitFor([] { return guitest::findWindow("^Memory View$", 0).empty(); }, 20000);
            guitest::xdotool({"windowfocus", "--sync", window});
        }
        guitest::sendKeys(window, {"Escape"});
    });
    runOtpWindow(nullptr, s);
    keys.join();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(memoryShown);
    EXPECT_EQ(ended, 3);                     // one per operation
    EXPECT_EQ(s.dlg.memoryAddress, "0000");  // Escape keeps the address
    EXPECT_NE(s.dlg.log().find("[INFO] Burn successful."), std::string::npos) << s.dlg.log();
    EXPECT_NE(s.dlg.log().find("[INFO] ReadDevice successful."), std::string::npos) << s.dlg.log();
    std::vector<uint8_t> part(0x1000);
    deviceBytes(0, part.data(), static_cast<int>(part.size()));
    EXPECT_EQ(part[0xFF0], 0x01);
    EXPECT_EQ(part[0xFF1], 0x00);
    EXPECT_EQ(otp()->serial->value, 0x101u);
}
