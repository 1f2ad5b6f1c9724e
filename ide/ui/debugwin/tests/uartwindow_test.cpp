// The Simulated UART Output window: channels, Clear, the session's
// listener, the kept last mebibyte and the append-only redisplay.
#include <gtest/gtest.h>

#include "debugwin_fixture.h"
#include "obrinapi.h"
#include "uartbar.h"

using namespace debugwintest;

namespace {

// A pane that records what the presenter did to it.
struct RecordingPane : IUartPane {
    std::string text;
    int sets = 0, appends = 0;
    void setText(const std::string& t) override {
        text = t;
        ++sets;
    }
    void appendText(const std::string& t) override {
        text += t;
        ++appends;
    }
    void removeFront(std::size_t n) override { text.erase(0, n); }
};

struct UartFixture : ::testing::Test {
    FakeManager f;
    bool simulator = true;
    UartFixture() {
        UartBar::simulatorSession = [this] { return simulator; };
    }
    ~UartFixture() override { UartBar::simulatorSession = nullptr; }
    // The driver hands over one character and a zero per call.
    static void send(int uart, const std::string& text) {
        for (char c : text) {
            const char one[2] = {c, 0};
            (uart ? velmora::target::uart1Receiver : velmora::target::uart0Receiver)(one, 1);
        }
    }
};

}  // namespace

TEST_F(UartFixture, ChannelsAreShownWhenChosenAndClearEmptiesOnlyTheChosenOne) {
    UartBar bar(f.manager);
    bar.clearData();
    ASSERT_TRUE(bar.listening());
    send(0, "Hello from the Vexa\n");
    send(1, "second");
    bar.redisplay();
    EXPECT_EQ(bar.paneText(), "Hello from the Vexa\n");
    bar.onUartSelected("UART1");
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_EQ(bar.paneText(), "second");
    bar.clearChannel();
    EXPECT_EQ(bar.paneText(), "");
    bar.onUartSelected("UART0");
    EXPECT_EQ(bar.paneText(), "Hello from the Vexa\n");

    // Session end: unavailable, the text kept until the next start.
    bar.resetData();
    EXPECT_FALSE(bar.listening());
    bar.redisplay();
    EXPECT_EQ(bar.paneText(), "UART output unavailable.");
    send(0, "late");
    bar.clearData();
    bar.redisplay();
    EXPECT_EQ(bar.paneText(), "");
    bar.resetData();
}

TEST_F(UartFixture, AHardwareToolRegistersNoListener) {
    simulator = false;
    UartBar bar(f.manager);
    bar.clearData();
    EXPECT_FALSE(bar.listening());
    send(0, "x");
    bar.redisplay();
    EXPECT_EQ(bar.paneText(), "UART output unavailable.");
}

TEST_F(UartFixture, ARedisplayAppendsOnlyWhatIsNewAndAChannelKeepsItsLastMebibyte) {
    UartBar bar(f.manager);
    RecordingPane pane;
    bar.setPane(&pane);
    bar.clearData();
    send(0, "abc");
    bar.redisplay();
    send(0, "def");
    bar.redisplay();
    bar.redisplay();
    EXPECT_EQ(pane.text, "abcdef");
    EXPECT_EQ(pane.sets, 1);
    EXPECT_EQ(pane.appends, 1);
    // A long stream shown as it comes is never set again.
    for (int i = 0; i < 3000; ++i) {
        send(0, "0123456789abcdefghijklmnopqrstuvwxyz");
        if (i % 2) bar.redisplay();
    }
    bar.redisplay();
    EXPECT_EQ(pane.sets, 1);
    EXPECT_EQ(pane.text.size(), 6u + 3000u * 36u);

    // A chatty program: more than the kept amount, in one long delivery.
    const std::size_t keep = UartBar::kUartKeepBytes;
    std::string big(keep + 100, 'x');
    for (std::size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
    UartBar::receive(0, big.c_str());
    bar.redisplay();
    ASSERT_EQ(pane.text.size(), keep);
    EXPECT_EQ(pane.text, big.substr(100));
    send(0, "tail");
    bar.redisplay();
    ASSERT_EQ(pane.text.size(), keep);
    EXPECT_EQ(pane.text.substr(keep - 4), "tail");
    EXPECT_EQ(pane.text.substr(0, keep - 4), big.substr(104));
    bar.resetData();
}

TEST_F(UartFixture, ManyCharactersPostOneRedisplay) {
    UartBar bar(f.manager);
    bar.attachWindow(std::make_unique<FakeWindow>(f.queue), 38006);
    fakeOf(&bar).shown = true;
    bar.clearData();
    send(0, "0123456789");
    EXPECT_EQ(fakeOf(&bar).posts, 1);
    f.queue.pump();
    EXPECT_EQ(bar.paneText(), "0123456789");
    send(0, "!");
    EXPECT_EQ(fakeOf(&bar).posts, 2);
    bar.resetData();
}
