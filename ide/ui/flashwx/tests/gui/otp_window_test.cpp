// The OTP window on the test's virtual display over the test driver's OTP
// programmer: Load File then Burn, by their mnemonics, put the example and
// the serial number into the part, Read copies it back, and Close
// (Escape) stores the stepped number. Keys come from a thread while the
// window runs, once it shows; the window takes them in turn, each
// operation running to its end before the next key. Pictures of the
// opened and the burnt state.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    // Every operation but Read Options stores the settings first: the
    // third store (Read's) comes after Burn has ended.
    std::atomic<int> stores{0};
    const auto store = s.dlg.store;
    s.dlg.store = [&] {
        store();
        ++stores;
    };
    std::atomic<bool> shown{false};
    std::thread keys([&] {
        using namespace std::chrono_literals;
        const std::string window = guitest::findWindow("^OTP$", 20000);
        if (window.empty()) return;
        shown = true;
        std::this_thread::sleep_for(400ms);
        guitest::saveScreenshot("otp-01-opened");
        guitest::xdotool({"windowfocus", "--sync", window});
        std::this_thread::sleep_for(300ms);
        int expected = 0;
        for (const char* key : {"alt+l", "alt+b", "alt+r"}) {
            guitest::sendKeys(window, {key});
            ++expected;
            for (int i = 0; i < 2000 && stores < expected; ++i) std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(600ms);
        guitest::saveScreenshot("otp-02-burnt");
        guitest::sendKeys(window, {"Escape"});
    });
    runOtpWindow(nullptr, s);
    keys.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(stores, 3);  // one per operation
    EXPECT_NE(s.dlg.log().find("[INFO] Burn successful."), std::string::npos) << s.dlg.log();
    EXPECT_NE(s.dlg.log().find("[INFO] ReadDevice successful."), std::string::npos) << s.dlg.log();
    std::vector<uint8_t> part(0x1000);
    deviceBytes(0, part.data(), static_cast<int>(part.size()));
    EXPECT_EQ(part[0xFF0], 0x01);
    EXPECT_EQ(part[0xFF1], 0x00);
    EXPECT_EQ(otp()->serial->value, 0x101u);
}
