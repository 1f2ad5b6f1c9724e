// Discovery of attached debug hardware: Ethernet cables answer a UDP "scan"
// broadcast; USB cables are listed through the platform's USB access.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "xdebugtoolregistry.h"
#include "xustring.h"

bool parseDiscoveryAnswer(const std::string& answer, const std::string& ipAddress, EthernetDeviceInfo& out) {
    if (answer.compare(0, 3, "100") != 0) return false;
    // The fields follow "100" and one separator byte of any value. They are
    // text: a NUL ends them (a cable may send its terminator), and a line end
    // after the last field (a cable that answers with CR LF) is no part of
    // it.
    std::string text = answer.size() > 4 ? answer.substr(4) : std::string();
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::vector<std::string> fields;
    XuString::tokenize(text, fields, ",");
    EthernetDeviceInfo info;
    info.ipAddress = ipAddress.substr(0, 15);
    info.name = fields.size() > 0 ? fields[0].substr(0, 63) : "unknown";
    info.macAddress = fields.size() > 1 ? fields[1].substr(0, 19) : "unknown";
    // Only printable names and addresses: they end up in settings and on
    // screen. (What follows the port's digits and further fields is not
    // taken, whatever it holds.)
    for (const std::string* field : {&info.name, &info.macAddress})
        for (unsigned char c : *field)
            if (c < 0x20 || c == 0x7F) return false;
    if (fields.size() > 2) {
        // The decimal number the field begins with; 0 when it has none.
        const std::string& p = fields[2];
        std::size_t digits = 0;
        while (digits < p.size() && p[digits] >= '0' && p[digits] <= '9') ++digits;
        long port = 0;
        for (std::size_t i = 0; i < digits && port <= 65535; ++i) port = port * 10 + (p[i] - '0');
        // No TCP port is larger: such an answer is none of a cable's.
        if (port > 65535) return false;
        info.port = static_cast<int>(port);
    }
    out = info;
    return true;
}

void XDebugToolRegistry::discoverEthernetDevices(std::vector<EthernetDeviceInfo>& out, const char* broadcastAddress) {
    int broadcastPort = 3000;
    std::string text;
    if (m_defaults.getText("/EthernetVeyl/broadcastPort", text)) broadcastPort = XuString::toInt(text, 10);
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    if (s < 0) return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(discoveryLocalPort));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    int on = 1;
    timeval quiet{0, discoveryQuietMs * 1000};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(broadcastPort));
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        inet_pton(AF_INET, broadcastAddress ? broadcastAddress : discoveryBroadcastAddress.c_str(), &to.sin_addr) !=
            1 ||
        sendto(s, "scan", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) != 4 ||
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet) != 0) {
        close(s);
        return;
    }
    char buffer[512];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(discoveryLongestMs);
    for (;;) {
        // Each receive waits the quiet time, never past the deadline.
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        // (A time-out of 0 would wait without end.)
        const long wait =
            std::max<long>(1, std::min<long>(static_cast<long>(discoveryQuietMs) * 1000, static_cast<long>(left)));
        timeval limit{wait / 1000000, wait % 1000000};
        if (setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) break;
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        ssize_t n = recvfrom(s, buffer, 511, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n <= 0) break;
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        EthernetDeviceInfo info;
        if (parseDiscoveryAnswer(std::string(buffer, static_cast<std::size_t>(n)), ip, info)) out.push_back(info);
    }
    close(s);
}

bool XDebugToolRegistry::findUsbDevices(const std::string& guid, unsigned productId, std::vector<std::string>& out) {
    std::vector<UsbDeviceInfo> devices;
    if (guid.empty() || !m_usb || !m_usb->enumerate(devices)) return false;
    for (const auto& d : devices)
        if (XuString::equalsNoCase(d.interfaceGuid, guid) && d.productId == productId && !d.serialNumber.empty())
            out.push_back(d.serialNumber);
    return true;
}

bool XDebugToolRegistry::getUsbDeviceRevision(const std::string& guid, unsigned productId, const std::string& serial,
                                              std::string& revision) {
    std::vector<UsbDeviceInfo> devices;
    if (guid.empty() || !m_usb || !m_usb->enumerate(devices)) return false;
    for (const auto& d : devices) {
        if (!XuString::equalsNoCase(d.interfaceGuid, guid) || d.productId != productId ||
            !XuString::equalsNoCase(d.serialNumber, serial))
            continue;
        std::size_t at = d.hardwareId.find("REV_");
        if (at != std::string::npos) {
            int number = XuString::toInt(d.hardwareId.substr(at + 4), 10) & 0xFFFF;
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", number * 0.01);
            revision = text;
        }
        return true;
    }
    return false;
}
