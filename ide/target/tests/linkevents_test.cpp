// The progress agent and the handshake between a long driver operation's
// status events and the thread that waits for it.
#include <gtest/gtest.h>

#include <future>

#include "linkevents.h"
#include "target_fixture.h"

using namespace targettest;
namespace vt = velmora::target;

namespace {

class LinkEvents : public ::testing::Test {
protected:
    void SetUp() override { install.start("VexaP53_Eval", "Simulator"); }
    Installation install;
};

ObDriverStatus status(uint32_t s, uint32_t step = 0, uint32_t expected = 0, uint32_t checksum = 0) {
    return ObDriverStatus{s, step, expected, checksum};
}

}  // namespace

TEST_F(LinkEvents, ProgressAgent) {
    vt::XtProgressAgent agent;
    ASSERT_TRUE(agent.begin("title", "text"));
    EXPECT_TRUE(agent.setProgress(150, ""));
    EXPECT_TRUE(agent.setProgress(-5, ""));
    EXPECT_EQ(install.prompt.positionsSeen(), (std::vector<int>{100, 0}));
    install.prompt.cancelWhen = [](int) { return true; };
    EXPECT_FALSE(agent.setProgress(10, ""));
    EXPECT_TRUE(agent.isCancelled());
    install.prompt.cancelWhen = nullptr;
    // A second begin keeps the open display and clears the flag.
    EXPECT_TRUE(agent.begin("again", ""));
    EXPECT_FALSE(agent.isCancelled());
    EXPECT_EQ(std::count_if(install.prompt.progressTexts.begin(), install.prompt.progressTexts.end(),
                            [](const std::string& t) { return t.rfind("begin", 0) == 0; }),
              1);
    agent.end();
    EXPECT_EQ(install.prompt.ends, 1);
    agent.end();
    EXPECT_EQ(install.prompt.ends, 1);

    // A router that shows nothing: the agent goes on without a display.
    install.prompt.showProgress = false;
    vt::XtProgressAgent silent;
    EXPECT_FALSE(silent.begin("t", ""));
    EXPECT_TRUE(silent.setProgress(50, ""));
    silent.step();
    silent.end();
}

TEST_F(LinkEvents, ProgressReportsWaitUntilShown) {
    vt::XtProgressAgent agent;
    vt::XtOtpStatus otp;
    otp.reset(&agent, "OTP", "Working", 101);
    auto driver = std::async(std::launch::async, [&] {
        // After the first acknowledgement reports no longer wait, so each
        // is let through once the one before it is shown.
        size_t shown = 0;
        for (uint32_t step : {0u, 50u, 100u}) {
            const ObDriverStatus s = status(2, step);
            otp.onDriverStatus(&s);
            ++shown;
            waitUntil([&] { return install.prompt.positionsSeen().size() >= shown; });
        }
        const ObDriverStatus done = status(3, 0, 0, 0x1234);
        otp.onDriverStatus(&done);
    });
    EXPECT_EQ(otp.waitForCompletion(), vt::kOtpCompleted);
    driver.get();
    EXPECT_EQ(install.prompt.positionsSeen(), (std::vector<int>{0, 50, 100, 100}));
    EXPECT_EQ(otp.record().checksum, 0x1234u);
    EXPECT_EQ(install.prompt.ends, 1);

    // Finished without any progress: 100 % and 0.
    otp.reset(&agent, "OTP", "Working", 10);
    const ObDriverStatus done = status(3);
    otp.onDriverStatus(&done);
    EXPECT_EQ(otp.waitForCompletion(), vt::kOtpCompleted);
    EXPECT_EQ(install.prompt.positionsSeen().back(), 100);

    // A failure.
    otp.reset(&agent, "OTP", "Working", 10);
    const ObDriverStatus failed = status(1, 0x1234, 0xFF);
    otp.onDriverStatus(&failed);
    EXPECT_EQ(otp.waitForCompletion(), vt::kOtpFailed);
    EXPECT_EQ(otp.record().step, 0x1234u);

    // Other statuses and a null record change nothing; with fewer than two
    // steps a progress report shows the whole.
    otp.reset(&agent, "OTP", "Working", 1);
    const ObDriverStatus other = status(9);
    otp.onDriverStatus(&other);
    otp.onDriverStatus(nullptr);
    auto driver2 = std::async(std::launch::async, [&] {
        const ObDriverStatus s = status(2, 0);
        otp.onDriverStatus(&s);
        otp.onDriverStatus(&done);
    });
    EXPECT_EQ(otp.waitForCompletion(), vt::kOtpCompleted);
    driver2.get();
    EXPECT_EQ(otp.percent(), 100);
}

TEST_F(LinkEvents, ACancelReleasesTheDriver) {
    vt::XtProgressAgent agent;
    vt::XtOtpStatus otp;
    otp.reset(&agent, "OTP", "Working", 100);
    install.prompt.cancelWhen = [](int position) { return position >= 10; };
    auto driver = std::async(std::launch::async, [&] {
        for (uint32_t step = 0; step < 100; step += 11) {
            const ObDriverStatus s = status(2, step);
            otp.onDriverStatus(&s);  // returns once acknowledged
        }
    });
    EXPECT_EQ(otp.waitForCompletion(), vt::kOtpCancelled);
    EXPECT_EQ(driver.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST_F(LinkEvents, AnEndedSessionEndsTheWaits) {
    vt::XtProgressAgent agent;
    vt::XtOtpStatus otp;
    otp.reset(&agent, "OTP", "Working", 100);
    auto waiting = std::async(std::launch::async, [&] { return otp.waitForCompletion(); });
    otp.abandon();
    EXPECT_EQ(waiting.get(), vt::kOtpWaitFailed);

    // A progress report waiting for its acknowledgement goes on too.
    otp.reset(&agent, "OTP", "Working", 100);
    auto driver = std::async(std::launch::async, [&] {
        const ObDriverStatus s = status(2, 5);
        otp.onDriverStatus(&s);
    });
    ASSERT_TRUE(waitUntil([&] { return otp.percent() == 5; }));
    otp.abandon();
    EXPECT_EQ(driver.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}
