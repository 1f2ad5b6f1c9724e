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

namespace {

// Every byte value but zero, in a sequence that does not repeat for long.
std::string typedText(size_t size, unsigned seed) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>(1 + (i * 7 + i / 255 + seed) % 255);
    return text;
}

// The program of the fake driver's target: reads a UART's queue a few
// bytes at a time until it has read expected bytes (or a minute passed).
std::string readAll(FakeDriver& fake, int uart, size_t expected) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (got.size() < expected && std::chrono::steady_clock::now() < deadline) {
        char buffer[3];
        const int n = fake.readUart(uart, buffer, 1 + static_cast<int>(got.size() % 3));
        if (n > 0) got.append(buffer, static_cast<size_t>(n));
        else std::this_thread::yield();
    }
    return got;
}

}  // namespace

// Input far beyond the UART's queue, sent at once in pieces of every size
// to both channels, reaches the program whole and in order while the
// program reads a few bytes at a time: what the queue has no room for is
// held and offered again.
TEST_F(Binding, UartInputBeyondTheQueueArrivesWholeAndInOrder) {
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath());
    ASSERT_TRUE(api.open(block(), nullptr));
    EXPECT_TRUE(api.hasSendComm());
    fake.setUartRoom(5, 0);
    const std::string text[2] = {typedText(3000, 0), typedText(1200, 3)};
    std::string got[2];
    std::thread program0([&] { got[0] = readAll(fake, 0, text[0].size()); });
    std::thread program1([&] { got[1] = readAll(fake, 1, text[1].size()); });
    // A paste of 1,000 characters, then pieces of 1 to 40 bytes, and the
    // other channel's input between them.
    api.sendToUart(0, text[0].data(), 1000);
    size_t other = 0;
    for (size_t at = 1000, piece = 1; at < text[0].size(); at += piece, piece = piece % 40 + 1) {
        api.sendToUart(0, text[0].data() + at, static_cast<int>(std::min(piece, text[0].size() - at)));
        const size_t n = std::min<size_t>(7, text[1].size() - other);
        api.sendToUart(1, text[1].data() + other, static_cast<int>(n));
        other += n;
    }
    api.sendToUart(1, text[1].data() + other, static_cast<int>(text[1].size() - other));
    program0.join();
    program1.join();
    EXPECT_EQ(got[0], text[0]);
    EXPECT_EQ(got[1], text[1]);
    EXPECT_EQ(api.heldUartInput(0), 0u);
    EXPECT_EQ(api.heldUartInput(1), 0u);
    char rest[4];
    EXPECT_EQ(fake.readUart(0, rest, 4), 0);  // nothing twice
    EXPECT_GT(fake.uartOffers(), 4200 / 5);   // refused bytes were offered again
    EXPECT_TRUE(api.close());
}

// What a full queue holds back goes with the session, and a driver that
// no longer takes input (-1) drops it; no byte reaches a later session.
TEST_F(Binding, HeldUartInputEndsWithTheSession) {
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath());
    ASSERT_TRUE(api.open(block(), nullptr));
    fake.setUartRoom(2, 0);
    api.sendToUart(0, "abcdef", 6);
    EXPECT_EQ(api.heldUartInput(0), 4u);
    EXPECT_TRUE(api.close());
    EXPECT_EQ(api.heldUartInput(0), 0u);
    char got[8];
    EXPECT_EQ(fake.readUart(0, got, 8), 2);
    api.sendToUart(0, "x", 1);  // no session: nothing happens
    EXPECT_EQ(fake.readUart(0, got, 8), 0);

    ASSERT_TRUE(api.open(block(), nullptr));
    api.sendToUart(1, "abcdef", 6);
    EXPECT_EQ(api.heldUartInput(1), 4u);
    fake.setUartRoom(2, 1);
    EXPECT_EQ(fake.readUart(1, got, 8), 2);
    // The feeder's next offer is answered -1 and drops what it held.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (api.heldUartInput(1) != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(api.heldUartInput(1), 0u);
    EXPECT_TRUE(api.close());
}

// An older simulator driver, without tSendComm: typed input goes through
// the send function of its channel as before, which takes what fits.
TEST_F(Binding, ADriverWithoutSendCommStillTakesTypedInput) {
    FakeDriver older;
    ASSERT_TRUE(older.bind(fakeDriverPath("obFakeDriverNoOffer")));
    XtObrinAPI api;
    api.setDriverName(fakeDriverPath("obFakeDriverNoOffer"));
    ASSERT_TRUE(api.open(block(), nullptr));
    EXPECT_TRUE(api.hasOpenComm());
    EXPECT_FALSE(api.hasSendComm());
    api.sendToUart(0, "typed", 5);
    char sent[16];
    EXPECT_EQ(older.uartInput(0, sent, sizeof sent), 5);
    EXPECT_STREQ(sent, "typed");
    older.setUartRoom(8, 0);
    api.sendToUart(0, "abcdef", 6);
    EXPECT_EQ(older.uartInput(0, sent, sizeof sent), 8);
    EXPECT_STREQ(sent, "typedabc");
    EXPECT_EQ(api.heldUartInput(0), 0u);
    EXPECT_EQ(older.uartOffers(), 0);
    EXPECT_TRUE(api.close());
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
