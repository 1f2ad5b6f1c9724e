#include "commdlgs.h"

#include <gtest/gtest.h>

namespace {

TEST(CommDialogs, SerialFallsBackToTheFirstRateAndPort) {
    struct Case {
        const char* storedBaud;
        int maxPort, storedPort;
        const char* baudStored;
        int portStored;
    } cases[] = {
        {"57600", 4, 3, "57600", 3},
        {"12345", 4, 3, "9600", 3},   // a rate not offered: the first
        {"57600", 4, 9, "57600", 1},  // a port above the highest: COM1
        {"57600", 0, 1, "57600", 0},  // no ports at all
    };
    for (const auto& c : cases) {
        ConfigureSerialDlg dlg;
        dlg.title = "Setup Serial Communication";
        dlg.setBaudRates({"9600", "19200", "57600"}, c.storedBaud);
        dlg.setPortRange(c.maxPort, c.storedPort);
        dlg.onInitDialog();
        EXPECT_EQ(dlg.caption, "Setup Serial Communication");
        EXPECT_EQ(static_cast<int>(dlg.portEntries.size()), c.maxPort);
        dlg.onOK();
        EXPECT_EQ(dlg.chosenBaud, c.baudStored) << c.storedBaud;
        EXPECT_EQ(dlg.chosenPort, c.portStored) << c.storedPort;
    }
    ConfigureSerialDlg dlg;
    dlg.setPortRange(3, 2);
    dlg.onInitDialog();
    EXPECT_EQ(dlg.portEntries, (std::vector<std::string>{"COM1", "COM2", "COM3"}));
}

TEST(CommDialogs, TcpipPortTextReadsAsANumber) {
    struct Case {
        const char* text;
        unsigned port;
    } cases[] = {{"4040", 4040}, {"abc", 0}, {"", 0}, {"80x", 80}};
    for (const auto& c : cases) {
        ConfigureTcpipDlg dlg;
        dlg.portText = c.text;
        EXPECT_EQ(dlg.portToWrite(), c.port) << c.text;
    }
}

TEST(CommDialogs, UsbSerialNumberChoice) {
    struct Case {
        std::vector<std::string> attached;
        const char* stored;
        const char* result;
    } cases[] = {
        {{}, "V1234", kNoConnectionDetected},  // no cable: the placeholder is what OK stores
        {{"V1", "V2"}, "v2", "V2"},            // matched regardless of case
        {{"V1", "V2"}, "V9", "V1"},            // not attached: the first cable
        {{"V1", "V2"}, "", "V1"},
    };
    for (const auto& c : cases) {
        ConfigureUsbDlg dlg;
        dlg.setSerialNumbers(c.attached, c.stored);
        dlg.onInitDialog();
        dlg.onOK();
        EXPECT_EQ(dlg.getSerialNumber(), c.result) << c.stored;
    }
}

}  // namespace
