/*
 * Drives the frequency list and the Ethernet cable dialog through their public fields, without
 * windows. In the first, load splits a comma-separated text into rows, the edits work on the rows,
 * and listText joins them again. In the second, refreshCableList calls the discovery hook, fills
 * the rows from the replies and ticks the one matching the stored address; collectResult then
 * gathers what is to be saved. Refusals land in each dialog's messages, where the tests read them.
 */
#include <gtest/gtest.h>

#include "ethernetveyldlg.h"
#include "kelbfreqdlg.h"

namespace {

TEST(KelbFreqDlg, StoredListDropsEmptyPlacesAndRoundTrips) {
    ConfigureKelbFreqDlg dlg(nullptr);
    dlg.load("1000000,,2000000,", 2000000);
    EXPECT_EQ(dlg.rows, (std::vector<std::string>{"1000000", "2000000"}));
    // The mark is an index into the rows left after empty places are dropped, so 2000000 is row 1
    // and not 2.
    EXPECT_EQ(dlg.marked, 1);
    EXPECT_EQ(dlg.listText(), "1000000,2000000");
    EXPECT_EQ(dlg.markedFrequency(), 2000000);

    dlg.load("1000000,2000000", 3000000);  // default not listed: row 0
    EXPECT_EQ(dlg.marked, 0);
    EXPECT_EQ(dlg.markedFrequency(), 1000000);

    // With no rows there is nothing to mark, and the frequency is 0 instead of the default passed
    // in.
    dlg.load("", 5);
    EXPECT_EQ(dlg.listText(), "");
    EXPECT_EQ(dlg.markedFrequency(), 0);
}

TEST(KelbFreqDlg, EditedRowsAreRangeAndDuplicateChecked) {
    ConfigureKelbFreqDlg dlg(nullptr);
    dlg.load("1000000,2000000", 1000000);
    dlg.selected = 1;
    dlg.addItem();  // empty row after the selected one
    ASSERT_EQ(dlg.rows.size(), 3u);
    EXPECT_EQ(dlg.selected, 2);

    // One hertz above the limit; the limit itself is accepted further down.
    EXPECT_FALSE(dlg.validateRowText(2, "25000001"));
    ASSERT_EQ(dlg.messages.size(), 1u);
    EXPECT_EQ(dlg.messages[0].first, "Frequency Input Error");
    EXPECT_EQ(dlg.messages[0].second,
              "25000001 HZ is invalid. System clock should be equal to or less than 25000000 HZ");
    EXPECT_EQ(dlg.rows.size(), 2u);  // the refused new row is gone

    // The refusal took the new row away, so row 2 has to be added again before it can be checked.
    dlg.addItem();
    EXPECT_FALSE(dlg.validateRowText(2, "2000000"));
    EXPECT_EQ(dlg.messages.back(), std::make_pair(std::string("Warning"), std::string("2000000 HZ already exists!")));
    EXPECT_EQ(dlg.rows.size(), 2u);

    dlg.addItem();
    EXPECT_TRUE(dlg.validateRowText(2, "25000000"));
    dlg.selected = 2;
    // The selection moves along with the row, so the delete that follows removes 25000000 and not
    // the row that took its place.
    dlg.moveItemUp();
    EXPECT_EQ(dlg.listText(), "1000000,25000000,2000000");
    dlg.deleteSelected();
    EXPECT_EQ(dlg.listText(), "1000000,2000000");
}

// Answers discovery with fixed replies and records each address asked for, so a test can see both
// whether a search ran and where.
struct FakeNetwork {
    std::vector<EthernetDeviceInfo> replies;
    std::vector<std::string> asked;  // "" for the default address
    int runs = 0;
    ConfigureEthernetVeylDlg::Discovery discovery() {
        // The function keeps a pointer to this object, so the FakeNetwork has to outlive any
        // dialog using it.
        return [this](std::vector<EthernetDeviceInfo>& out, const char* address) {
            ++runs;
            asked.push_back(address ? address : "");
            out = replies;
        };
    }
};

EthernetDeviceInfo reply(const char* ip, int port, const char* mac, const char* name) {
    EthernetDeviceInfo info;
    info.ipAddress = ip;
    info.port = port;
    info.macAddress = mac;
    info.name = name;
    return info;
}

// A dialog started as for a tool holding ip, mac and broadcast.
ConfigureEthernetVeylDlg started(FakeNetwork& net, const std::string& ip, const std::string& mac,
                                 const std::string& broadcast = "") {
    ConfigureEthernetVeylDlg dlg("Setup Ethernet Veyl Communication", nullptr, nullptr, 1);
    dlg.discovery = net.discovery();
    dlg.onInitDialog();
    dlg.ipText = ip;
    dlg.portText = "4040";
    dlg.macText = mac;
    dlg.broadcastText = broadcast;
    // The matching happens here, so the address texts must be in place before this call.
    dlg.refreshCableList();
    dlg.onCableListNotify(-1, false);  // ignored
    return dlg;
}

TEST(EthernetVeylDlg, StoredMacWithColonsFindsTheCableAndRowsAreSorted) {
    FakeNetwork net;
    net.replies = {reply("10.0.0.9", 4040, "00-11-22-33-44-55", "bench"),
                   reply("10.0.0.10", 4041, "00-11-22-33-44-66", "lab")};
    // The address is left empty, so only the MAC can find the cable. Colons and dashes compare as
    // equal, and the reply then supplies the address.
    auto dlg = started(net, "", "00:11:22:33:44:55");
    ASSERT_EQ(dlg.rows.size(), 2u);
    EXPECT_EQ(dlg.rows[0].ip, "10.0.0.10");  // text order: 10 before 9
    EXPECT_FALSE(dlg.rows[0].ticked);
    EXPECT_TRUE(dlg.rows[1].ticked);
    EXPECT_EQ(dlg.ipText, "10.0.0.9");
    EXPECT_EQ(dlg.caption, "Setup Ethernet Veyl Communication");
    EXPECT_EQ(net.asked.back(), "");  // empty broadcast: the default address

    auto result = dlg.collectResult();
    EXPECT_EQ(result.mac, "00-11-22-33-44-55");  // the reply's form
    EXPECT_EQ(result.port, 4040);
    EXPECT_EQ(result.broadcast, "");
}

TEST(EthernetVeylDlg, TypingAnUnlistedAddressUnticksAndStoresNoMac) {
    FakeNetwork net;
    net.replies = {reply("10.0.0.9", 4040, "aa-bb", "bench")};
    auto dlg = started(net, "10.0.0.9", "aa-bb");
    ASSERT_TRUE(dlg.rows[0].ticked);
    dlg.onIpAddressChanged("10.0.0.77");
    EXPECT_FALSE(dlg.rows[0].ticked);
    // The MAC goes with the tick; otherwise the old cable's MAC would be saved beside the new
    // address.
    EXPECT_EQ(dlg.macText, "");
    EXPECT_EQ(dlg.collectResult().ip, "10.0.0.77");
    EXPECT_EQ(dlg.collectResult().mac, "");
    dlg.onIpAddressChanged("10.0.0.9");  // typing a listed one ticks it again
    EXPECT_TRUE(dlg.rows[0].ticked);
    EXPECT_EQ(dlg.collectResult().mac, "aa-bb");
}

TEST(EthernetVeylDlg, InvalidBroadcastAddressRunsNoDiscovery) {
    // One address has a part above 255, the other only three parts.
    for (const char* bad : {"300.1.1.1", "1.2.3"}) {
        FakeNetwork net;
        net.replies = {reply("10.0.0.9", 4040, "aa", "x")};
        ConfigureEthernetVeylDlg dlg("", nullptr, nullptr, 1);
        dlg.discovery = net.discovery();
        dlg.broadcastText = bad;
        dlg.refreshCableList();
        // The address is checked before the search, so the waiting reply is never fetched and the
        // list stays empty.
        EXPECT_EQ(net.runs, 0) << bad;
        ASSERT_EQ(dlg.messages.size(), 1u);
        EXPECT_EQ(dlg.messages[0], kInvalidBroadcastAddress);
        EXPECT_TRUE(dlg.rows.empty());
    }
}

}  // namespace
