// Discovery of Ethernet and USB debug hardware. The Ethernet discovery binds
// the fixed local port, so these tests run alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "model_fixture.h"
#include "xdebugtoolregistry.h"

// Checks discovery in three layers: the parsing of single answer texts, the USB search over a
// made-up device list, and the Ethernet search over real UDP sockets on loopback. The parser tests
// need no network. In the socket tests a thread plays the cable: its socket is bound to port 3000
// first, then the thread starts, the discovery sends "scan" and collects the answers, and the
// thread is joined before its socket is closed.
TEST(DiscoveryAnswers, WellFormedAndRefused) {
    EthernetDeviceInfo d;
    // The code 100 alone makes a valid answer; the fields it lacks take "unknown" and port 4040.
    ASSERT_TRUE(parseDiscoveryAnswer("100", "10.0.0.2", d));
    EXPECT_EQ(d.name, "unknown");
    EXPECT_EQ(d.macAddress, "unknown");
    EXPECT_EQ(d.port, 4040);
    EXPECT_EQ(d.ipAddress, "10.0.0.2");
    ASSERT_TRUE(parseDiscoveryAnswer("100,Bench cable,00-11-22-33-44-55,4041", "1.2.3.4", d));
    EXPECT_EQ(d.name, "Bench cable");
    EXPECT_EQ(d.macAddress, "00-11-22-33-44-55");
    EXPECT_EQ(d.port, 4041);
    EthernetDeviceInfo untouched;
    // Refused are another code, an empty or cut-off code, a port above 65535 and control
    // characters inside a field. All of them share one object, so a value written by any refused
    // answer would still show in the checks after the loop.
    for (const char* bad : {"200,x,y,1", "", "10", "100,a,b,99999", "100,a\nb,c,1", "100,a,b\x7f,1"})
        EXPECT_FALSE(parseDiscoveryAnswer(bad, "1.2.3.4", untouched)) << bad;
    EXPECT_EQ(untouched.name, "");
    EXPECT_EQ(untouched.port, 4040);
}

// What cables send after or instead of the port's digits: the port is the
// number the field begins with (0 without one); a NUL ends the answer; a
// line end after the last field and any further fields are not taken.
TEST(DiscoveryAnswers, PortsFromTheLeadingDigits) {
    // The answer is a std::string because some cases hold a NUL, at which a plain character
    // pointer would end. Those give their length: 38 characters of text and one NUL make 39.
    const struct {
        std::string answer;
        const char* name;
        const char* mac;
        int port;
    } cases[] = {
        {"100,Bench cable,00-11-22-33-44-55,4041\r\n", "Bench cable", "00-11-22-33-44-55", 4041},
        {"100,Bench cable,00-11-22-33-44-55,4041\n", "Bench cable", "00-11-22-33-44-55", 4041},
        {std::string("100,Bench cable,00-11-22-33-44-55,4041\0", 39), "Bench cable", "00-11-22-33-44-55", 4041},
        {std::string("100,Bench,aa,4041\0garbage\x01", 27), "Bench", "aa", 4041},
        {"100,Bench,aa,4041 tcp", "Bench", "aa", 4041},
        {"100,Bench,aa,notaport", "Bench", "aa", 0},
        {"100,Bench,aa,\r\n", "Bench", "aa", 4040},
        {"100,Bench,aa,4041,\x01more\r\n", "Bench", "aa", 4041},
        {"100,Bench\r\n", "Bench", "unknown", 4040},
        {"100,Bench,aa,0", "Bench", "aa", 0},
        {"100,Bench,aa,65535", "Bench", "aa", 65535},
        {"100,Bench,aa,0004041", "Bench", "aa", 4041},
        // The separator byte is not read, whatever it is.
        {std::string("100\0Bench,aa,4041", 17), "Bench", "aa", 4041},
    };
    for (const auto& c : cases) {
        // A new object for each case, so a default such as "unknown" cannot be a leftover of the
        // case before.
        EthernetDeviceInfo d;
        ASSERT_TRUE(parseDiscoveryAnswer(c.answer, "10.0.0.2", d)) << c.answer;
        EXPECT_EQ(d.name, c.name) << c.answer;
        EXPECT_EQ(d.macAddress, c.mac) << c.answer;
        // A field with text but no digits gives 0 ("notaport"), while a field left empty once the
        // line end is cut keeps 4040. Leading zeros do not mean octal: "0004041" is 4041.
        EXPECT_EQ(d.port, c.port) << c.answer;
    }
}

namespace {

// Three devices share one GUID: two have product number 21, one with a REV part and one without,
// and the third has number 16, so a search for 21 has something to leave out.
struct FakeUsb : XIUsbEnumerator {
    bool enumerate(std::vector<UsbDeviceInfo>& out) override {
        out = {{"5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55", 21, "SN0001", "USB\\VID_1234&PID_0015&REV_0112"},
               {"5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55", 21, "SN0002", "USB\\VID_1234&PID_0015"},
               {"5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55", 16, "OTHER", ""}};
        return true;
    }
};

}  // namespace

TEST(UsbDiscovery, SerialNumbersAndRevisions) {
    ModelEnvironment env;
    XDebugToolRegistry tools;
    // The entry put in beforehand shows that the search appends to the list and that a failed
    // search leaves it alone.
    std::vector<std::string> serials{"kept"};
    const std::string guid = "5a4e3f10-8b2c-4d71-9e6a-2f0c1b7d3e55";
    EXPECT_FALSE(tools.findUsbDevices(guid, 21, serials));  // no USB access
    tools.setUsbEnumerator(std::make_shared<FakeUsb>());
    EXPECT_FALSE(tools.findUsbDevices("", 21, serials));
    EXPECT_TRUE(tools.findUsbDevices(guid, 21, serials));
    EXPECT_EQ(serials, (std::vector<std::string>{"kept", "SN0001", "SN0002"}));
    serials.clear();
    // A GUID in braces matches no device, yet the answer is true: true means the search ran, not
    // that it found something.
    EXPECT_TRUE(tools.findUsbDevices("{" + guid + "}", 21, serials));
    EXPECT_TRUE(serials.empty());
    std::string revision = "none";
    // The serial number is matched without regard to case, and REV_0112 is read as major 01 and
    // minor 12, giving "1.12".
    EXPECT_TRUE(tools.getUsbDeviceRevision(guid, 21, "sn0001", revision));
    EXPECT_EQ(revision, "1.12");
    revision = "none";
    // The device exists but its id has no REV part, so the call succeeds and the text keeps what
    // it held. Only an unknown serial number gives false.
    EXPECT_TRUE(tools.getUsbDeviceRevision(guid, 21, "SN0002", revision));
    EXPECT_EQ(revision, "none");
    EXPECT_FALSE(tools.getUsbDeviceRevision(guid, 21, "SN0009", revision));
}

TEST(EthernetDiscovery, FakeCableOnLoopback) {
    // Declared before the registry, since it sets the folder the registry's defaults come from.
    ModelEnvironment env;
    XDebugToolRegistry tools;  // broadcast port 3000 from the shipped defaults
    int responder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(responder, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound before the discovery starts, so the "scan" datagram waits in the socket's queue even
    // if the thread has not reached recvfrom yet.
    ASSERT_EQ(bind(responder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::thread cable([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(responder, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        // The request is exactly four bytes without a terminator, hence the explicit length.
        if (n != 4 || std::string(buf, 4) != "scan") return;
        // Two of these six are to be dropped, the one with code 200 and the one with a control
        // character. With the NUL-ended answer below, five devices remain.
        for (const char* answer :
             {"100,Bench cable,00-11-22-33-44-55,4041", "200,ignored", "100",
              "100,Crlf cable,00-11-22-33-44-66,4042\r\n", "100,Bad\x01name,aa,1", "100,Portless,aa,notaport"})
            sendto(responder, answer, strlen(answer), 0, reinterpret_cast<sockaddr*>(&from), len);
        // A cable that sends its text's terminator with it.
        const char nul[] = "100,Nul cable,00-11-22-33-44-77,4043";
        // sizeof counts the terminator where strlen would not, so the NUL travels as the last
        // byte.
        sendto(responder, nul, sizeof nul, 0, reinterpret_cast<sockaddr*>(&from), len);
    });
    tools.discoveryQuietMs = 200;
    std::vector<EthernetDeviceInfo> found;
    tools.discoverEthernetDevices(found, "127.0.0.1");
    cable.join();
    close(responder);
    // Stops the test on a wrong count, because the checks below index up to 4.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].name, "Bench cable");
    EXPECT_EQ(found[0].port, 4041);
    EXPECT_EQ(found[0].ipAddress, "127.0.0.1");
    EXPECT_EQ(found[1].name, "unknown");
    EXPECT_EQ(found[1].port, 4040);
    EXPECT_EQ(found[2].name, "Crlf cable");
    EXPECT_EQ(found[2].macAddress, "00-11-22-33-44-66");
    EXPECT_EQ(found[2].port, 4042);
    EXPECT_EQ(found[2].ipAddress, "127.0.0.1");
    EXPECT_EQ(found[3].name, "Portless");
    EXPECT_EQ(found[3].port, 0);
    EXPECT_EQ(found[4].name, "Nul cable");
    EXPECT_EQ(found[4].port, 4043);

    // A known cable's address follows the discovery, and the change is told.
    TempFolder tmp;
    XModelServices::get().debugToolRegistry = &tools;
    XDebugTool cableTool("Eth", tmp.path, 5, tools.getDefaults());
    // Stored with colons while the cable answers with dashes: the match must not depend on the
    // separator.
    ASSERT_TRUE(cableTool.setStringValue(6092, "00:11:22:33:44:55", true));
    int responder2 = socket(AF_INET, SOCK_DGRAM, 0);
    // Works only because the first responder was closed: both use the same loopback address and
    // port.
    ASSERT_EQ(bind(responder2, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::thread again([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(responder2, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) == 4) {
            const char* answer = "100,Bench cable,00-11-22-33-44-55,4041";
            sendto(responder2, answer, strlen(answer), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    });
    // The refresh uses the registry's broadcast address; loopback stands in.
    tools.discoveryBroadcastAddress = "127.0.0.1";
    cableTool.refreshEthernetAddress();
    again.join();
    close(responder2);
    std::string ip;
    EXPECT_TRUE(cableTool.getStringValue(6090, ip));
    EXPECT_EQ(ip, "127.0.0.1");
    int port = 0;
    EXPECT_TRUE(cableTool.getIntValue(6091, port));
    EXPECT_EQ(port, 4040);  // the port of the answer is not taken
    EXPECT_TRUE(env.saw("The debug tool Eth is now at 127.0.0.1"));
    EXPECT_EQ(env.posted.back().category, "Notice");
    // Nothing answers: the tool keeps its address and nobody is told.
    env.posted.clear();
    // No socket answers now, and the messages were cleared just before, so anything posted would
    // come from this call.
    cableTool.refreshEthernetAddress();
    EXPECT_TRUE(cableTool.getStringValue(6090, ip));
    EXPECT_EQ(ip, "127.0.0.1");
    EXPECT_TRUE(env.posted.empty());
}

// Something on the network that answers without pause ends the discovery at
// its longest time with what came, instead of keeping it listening for as
// long as it sends (each answer came within the quiet time of the last).
TEST(EthernetDiscovery, EndlessAnswersEndAtTheLongestTime) {
    ModelEnvironment env;
    XDebugToolRegistry tools;
    int responder = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(responder, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(responder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        char buf[16];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        if (recvfrom(responder, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len) != 4) return;
        const char* answer = "100,Chatty,00-11-22-33-44-66,4042";
        // The thread gives up after ten seconds by itself. A discovery that kept listening would
        // then run into its quiet time, and the test would fail on the time check instead of
        // hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!stop && std::chrono::steady_clock::now() < until) {
            sendto(responder, answer, strlen(answer), 0, reinterpret_cast<sockaddr*>(&from), len);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    // Answers come about every 5 ms, far inside the quiet time of 100 ms, so silence cannot end
    // the search and the limit of 400 ms has to.
    tools.discoveryQuietMs = 100;
    tools.discoveryLongestMs = 400;
    std::vector<EthernetDeviceInfo> found;
    const auto start = std::chrono::steady_clock::now();
    tools.discoverEthernetDevices(found, "127.0.0.1");
    const auto took = std::chrono::steady_clock::now() - start;
    // Set before the join, or the join would wait until the thread's own ten seconds are over.
    stop = true;
    flood.join();
    close(responder);
    // Two seconds leave a slow machine ample room above the 400 ms limit and stay well below the
    // flood's ten seconds.
    EXPECT_LT(took, std::chrono::seconds(2));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].name, "Chatty");
}
