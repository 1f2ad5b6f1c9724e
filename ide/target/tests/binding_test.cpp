// The driver binding: loading a library by full path, its required and
// optional exports, the session handle, the last error, the UART channels
// of the simulator driver with the listener list, and the space codes.
#include <gtest/gtest.h>

#include "obrinapi.h"
#include "target_fixture.h"
#include "targetmessages.h"

using namespace targettest;
using velmora::target::XtIUartListener;
using velmora::target::XtObrinAPI;

namespace {

struct UartLog : XtIUartListener {
    std::vector<std::pair<int, std::string>> heard;
    void onUartData(int uart, const char* data, int length) override {
        heard.emplace_back(uart, std::string(data, static_cast<size_t>(length)));
    }
};

class Binding : public ::testing::Test {
protected:
    void SetUp() override {
        install.start("VexaP53_Eval", "Simulator");
        ASSERT_TRUE(fake.bind(fakeDriverPath()));
    }
    ObConfigBlock block() {
        ObConfigBlock b{};
        b.hostWord0 = 3;
        b.byteOrder = 2;
        return b;
    }
    Installation install;
    FakeDriver fake;
};

}  // namespace

TEST_F(Binding, OpensWithUartChannelsAndDeliversToListeners) {
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath());
    ASSERT_TRUE(api.open(block(), nullptr));
    ASSERT_NE(api.handle(), nullptr);
    EXPECT_EQ(api.handle()->breakpointCount, 5u);
    // Both channels were opened after the session.
    const auto names = fake.trace();
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "open");
    EXPECT_EQ(names[1], "tOpenComm");
    EXPECT_EQ(names[2], "tOpenComm");

    UartLog a, b;
    velmora::target::addUartListener(&a);
    velmora::target::addUartListener(&b);
    velmora::target::addUartListener(&a);  // moves to the end, listed once
    ASSERT_EQ(fake.uartOutput(1, "hi", 2), 1);
    EXPECT_EQ(a.heard, (std::vector<std::pair<int, std::string>>{{1, "hi"}}));
    EXPECT_EQ(b.heard, a.heard);
    velmora::target::removeUartListener(&b);
    velmora::target::removeUartListener(&b);  // not listed: nothing changes
    fake.uartOutput(0, "x", 1);
    EXPECT_EQ(a.heard.back(), std::make_pair(0, std::string("x")));
    EXPECT_EQ(b.heard.size(), 1u);
    velmora::target::removeUartListener(&a);

    api.sendToUart(1, "typed", 5);
    char sent[16];
    fake.uartInput(1, sent, sizeof sent);
    EXPECT_STREQ(sent, "typed");

    fake.setClock(1, 1234);
    uint32_t cycles = 0;
    EXPECT_TRUE(api.getClockCycles(&cycles));
    EXPECT_EQ(cycles, 1234u);
    fake.setClock(0, 0);
    EXPECT_FALSE(api.setClockCycles(5));
    EXPECT_EQ(api.lastError(), 1);
    fake.setClock(1, 0);
    EXPECT_TRUE(api.setClockCycles(5));
    EXPECT_EQ(api.lastError(), 0);

    EXPECT_TRUE(api.close());
    EXPECT_EQ(api.handle(), nullptr);
    const auto after = fake.trace();
    EXPECT_EQ(std::vector<std::string>(after.end() - 3, after.end()),
              (std::vector<std::string>{"tCloseComm", "tCloseComm", "close"}));
    api.sendToUart(0, "lost", 4);  // no channel: nothing happens
    EXPECT_EQ(fake.uartInput(0, nullptr, 0), 0);
}

TEST_F(Binding, OptionalExportsMayBeMissing) {
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath("obFakeDriverPlain"));
    ASSERT_TRUE(api.open(block(), nullptr));
    EXPECT_FALSE(api.hasOpenComm());
    uint32_t cycles = 7;
    EXPECT_FALSE(api.getClockCycles(&cycles));
    EXPECT_EQ(api.lastError(), 2);
    EXPECT_FALSE(api.setClockCycles(1));
    EXPECT_EQ(api.lastError(), 2);
}

TEST_F(Binding, ALibraryWithoutARequiredExportIsNotKept) {
    XtObrinAPI api;
    const std::string path = fakeDriverPath("obFakeDriverNoEvent");
    api.setDriverName(path);
    EXPECT_FALSE(api.open(block(), nullptr));
    EXPECT_EQ(api.lastError(), 2);
    EXPECT_FALSE(api.isLoaded());
    EXPECT_TRUE(install.output.has("Unable to load " + path, 3));
    // Wrappers without a library fail and leave the last error alone.
    api.setLastError(9);
    ObControlBlock c{};
    EXPECT_FALSE(api.control(c));
    EXPECT_FALSE(api.clearEvent(1));
    EXPECT_EQ(api.lastError(), 9);

    XtObrinAPI missing;
    missing.setDriverName(install.root.string() + "/bin/nothing.so");
    EXPECT_FALSE(missing.open(block(), nullptr));
    EXPECT_TRUE(install.output.has("Unable to load " + install.root.string() + "/bin/nothing.so"));
}

TEST_F(Binding, DriverNameChangesAndResults) {
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath());
    ASSERT_TRUE(api.open(block(), nullptr));
    ObHandle* session = api.handle();
    api.setDriverName(fakeDriverPath());  // the same path keeps the session
    EXPECT_EQ(api.handle(), session);
    EXPECT_TRUE(api.isLoaded());

    // clearEvent has no result: true even when the driver refuses, the
    // last error as it was.
    fake.setResult(258, 4);
    ObControlBlock read{};
    read.code = 258;
    EXPECT_FALSE(api.control(read));
    EXPECT_EQ(api.lastError(), 4);
    EXPECT_TRUE(api.clearEvent(3));
    EXPECT_EQ(api.lastError(), 4);
    fake.setClock(1, 5);
    uint32_t cycles = 0;
    EXPECT_TRUE(api.getClockCycles(&cycles));
    EXPECT_EQ(api.lastError(), 0);

    // A refused open keeps its handle for the close; here the driver gives
    // none and reports its own text.
    fake.setOpenError(2);
    EXPECT_FALSE(api.open(block(), velmora::target::openStatusCallback));
    EXPECT_EQ(api.lastError(), 2);
    EXPECT_TRUE(install.output.has("The fake cable does not answer.", 3));
    fake.setOpenError(0);

    ASSERT_TRUE(api.open(block(), nullptr));
    // Another path, even one differing in letter case only, closes the
    // session and frees the library.
    std::string other = fakeDriverPath();
    other.replace(other.rfind("obFakeDriver"), 12, "OBFAKEDRIVER");
    api.setDriverName(other);
    EXPECT_EQ(api.handle(), nullptr);
    EXPECT_FALSE(api.isLoaded());
    EXPECT_EQ(fake.trace().back(), "close");
}

TEST(DriverSpace, TablesByFamily) {
    struct Case {
        int family, id, code;
    } cases[] = {
        {1, 14, 3}, {0, 14, 2}, {2, 14, 2}, {4, 14, 2}, {99, 14, 2}, {3, 14, 0}, {1, 0, 1},  {1, 6, 1},
        {1, 11, 1}, {1, 7, 2},  {1, 8, 3},  {1, 10, 4}, {1, 5, 0},   {0, 0, 0},  {0, 1, 2},  {0, 2, 3},
        {0, 3, 4},  {0, 4, 5},  {0, 10, 6}, {0, 22, 7}, {0, 23, 8},  {4, 15, 1}, {4, 24, 2}, {4, 56, 2},
        {4, 57, 4}, {4, 58, 5}, {4, 59, 6}, {4, 60, 7}, {4, 5, 0},   {2, 5, 1},  {2, 9, 1},  {2, 13, 1},
        {2, 21, 1}, {2, 1, 2},  {2, 2, 2},  {2, 10, 3}, {2, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XtObrinAPI::driverSpaceForFamily(c.family, c.id), c.code) << c.family << " " << c.id;
    for (int family : {0, 1, 2, 3, 4, 99}) EXPECT_EQ(XtObrinAPI::driverSpaceForFamily(family, 200), 0);
}
