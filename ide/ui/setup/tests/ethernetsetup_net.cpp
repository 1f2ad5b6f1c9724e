// The Ethernet cable tool's set-up through the real discovery on loopback:
// a peer of the test's own answers the scan at the broadcast address the
// tool keeps (127.0.0.1), and ticking it stores the cable in the tool. The
// scan goes to the tools' fixed broadcast port, so this runs alone.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "debuggerpage.h"
#include "ethernetveyldlg.h"
#include "settings_fixture.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"

namespace {

using namespace settingstest;

TEST_F(SettingsTest, EthernetCableSetupListsTheLoopbackPeerAndStoresTheTickedCable) {
    ASSERT_NE(create(), nullptr);
    XDebugToolRegistry* registry = ide->config()->getDebugToolRegistry();
    registry->discoveryLocalPort = 0;
    registry->discoveryQuietMs = 200;
    XDebugTool* tool = registry->createTool("BenchVeyl", 5, true);
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->setStringValue(6093, "127.0.0.1", true));

    int peer = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(peer, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(peer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::thread answer([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(peer, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n != 4 || std::string(buf, 4) != "scan") return;
        const char* reply = "100,Bench cable,00-11-22-33-44-55,4041";
        sendto(peer, reply, std::strlen(reply), 0, reinterpret_cast<sockaddr*>(&from), len);
    });

    std::vector<ConfigureEthernetVeylDlg::Row> listed;
    setupDialogHost().ethernetVeyl = [&](ConfigureEthernetVeylDlg& dlg, void*) {
        dlg.onInitDialog();
        listed = dlg.rows;
        if (!dlg.rows.empty()) dlg.onCableListNotify(0, true);
        return dlg.onOK();
    };
    DebuggerPage page;
    EXPECT_TRUE(setupDebugToolComm(&page, tool));
    answer.join();
    close(peer);
    setupDialogHost() = SetupDialogHost{};

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].ip, "127.0.0.1");
    EXPECT_EQ(listed[0].description, "Bench cable");
    std::string ip, mac;
    int port = 0;
    tool->getStringValue(6090, ip);
    tool->getIntValue(6091, port);
    tool->getStringValue(6092, mac);
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_EQ(port, 4041);
    EXPECT_EQ(mac, "00-11-22-33-44-55");
}

}  // namespace
