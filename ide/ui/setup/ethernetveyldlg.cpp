#include "ethernetveyldlg.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "setupchecks.h"
#include "xdebugtool.h"
#include "xustring.h"

const char* const kInvalidBroadcastAddress =
    "An invalid broadcast address has been specified.\n\rSuggested entries are 255.255.255.255 or "
    "xxx.xxx.255.255\n\rwhere xxx indicates data relevant to your network.\n\rThis can also be left "
    "blank to use the default broadcast value";

namespace {}  // namespace

ConfigureEthernetVeylDlg::ConfigureEthernetVeylDlg(std::string title, XDebugTool* tool, XDebugToolRegistry* registry,
                                                   int familyNumber)
    : m_title(std::move(title)), m_tool(tool), m_registry(registry), m_family(familyNumber) {}

bool ConfigureEthernetVeylDlg::isValidIpAddress(const std::string& text, bool allowEmpty) {
    return isValidIpAddressText(text, allowEmpty);
}

void ConfigureEthernetVeylDlg::onInitDialog() {
    if (!m_title.empty()) caption = m_title;
    if (!m_tool) return;
    bool alt = false;
    altFreqShown = m_tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, alt) && m_family == 1;
    altFreq = altFreqShown && alt;
    int port = 0;
    m_tool->getStringValue(XTOOLVAL_IP_ADDRESS, ipText);
    portText = m_tool->getIntValue(XTOOLVAL_PORT, port) ? std::to_string(port) : std::string();
    m_tool->getStringValue(XTOOLVAL_BROADCAST_ADDRESS, broadcastText);
    m_tool->getStringValue(XTOOLVAL_MAC_ADDRESS, macText);
    refreshCableList();
    m_ready = true;
}

void ConfigureEthernetVeylDlg::refreshCableList() {
    if (m_refreshing) return;
    m_refreshing = true;
    if (!isValidIpAddress(broadcastText, true)) {
        messages.push_back(kInvalidBroadcastAddress);
        m_refreshing = false;
        return;
    }
    std::vector<EthernetDeviceInfo> replies;
    const char* address = broadcastText.empty() ? nullptr : broadcastText.c_str();
    if (discovery) discovery(replies, address);
    else if (m_registry) m_registry->discoverEthernetDevices(replies, address);
    sortCableReplies(replies);
    rows.clear();
    std::replace(macText.begin(), macText.end(), ':', '-');
    for (const auto& reply : replies) {
        Row row{reply.ipAddress, std::to_string(reply.port), reply.macAddress, reply.name, false};
        if (XuString::equalsNoCase(reply.macAddress, macText)) {
            row.ticked = true;
            ipText = reply.ipAddress;
        }
        rows.push_back(row);
    }
    m_refreshing = false;
    selectCableByIp(ipText);
}

int ConfigureEthernetVeylDlg::findCableRow(const std::string& text) const {
    if (text.empty()) return -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (XuString::equalsNoCase(rows[i].ip, text)) return static_cast<int>(i);
    return -1;
}

void ConfigureEthernetVeylDlg::selectCableByIp(const std::string& text) {
    if (!text.empty() && !isValidIpAddress(text, false)) return;
    bool was = m_refreshing;
    m_refreshing = true;
    for (auto& row : rows) row.ticked = false;
    int row = findCableRow(text);
    if (row >= 0) rows[row].ticked = true;
    else macText.clear();
    ipText = text;
    m_refreshing = was;
}

void ConfigureEthernetVeylDlg::onCableListNotify(int row, bool ticked) {
    if (!m_ready || m_refreshing || row < 0 || row >= static_cast<int>(rows.size())) return;
    if (!ticked) {
        rows[row].ticked = false;
        return;
    }
    int old = findCableRow(ipText);
    rows[row].ticked = true;
    ipText = rows[row].ip;
    portText = rows[row].port;
    macText = rows[row].mac;
    if (old >= 0 && old != row) rows[old].ticked = false;
}

void ConfigureEthernetVeylDlg::onIpAddressChanged(const std::string& text) {
    if (text != ipText) selectCableByIp(text);
    // An invalid address is kept as typed; it is stored on OK unchecked.
    ipText = text;
}

ConfigureEthernetVeylDlg::Result ConfigureEthernetVeylDlg::collectResult() const {
    Result r;
    r.ip = ipText;
    r.port = static_cast<int>(std::strtol(portText.c_str(), nullptr, 10));
    r.broadcast = broadcastText;
    r.writeAltFreq = altFreqShown;
    r.altFreq = altFreq;
    int row = findCableRow(ipText);
    if (row >= 0) r.mac = rows[row].mac;
    return r;
}

bool ConfigureEthernetVeylDlg::onOK() {
    if (m_tool) {
        Result r = collectResult();
        m_tool->setStringValue(XTOOLVAL_IP_ADDRESS, r.ip, true);
        m_tool->setIntValue(XTOOLVAL_PORT, r.port, true);
        m_tool->setStringValue(XTOOLVAL_BROADCAST_ADDRESS, r.broadcast, true);
        if (r.writeAltFreq) m_tool->setBoolValue(XTOOLVAL_USE_ALT_FREQ, r.altFreq, true);
        m_tool->setStringValue(XTOOLVAL_MAC_ADDRESS, r.mac, true);
    }
    return true;
}
