#include "commdlgs.h"

#include <cctype>
#include <cstdlib>

const char* const kNoConnectionDetected = "No Connection Detected";

namespace {

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Index of the entry equal to text regardless of case, else the first (-1 when empty).
int selectEntry(const std::vector<std::string>& entries, const std::string& text) {
    for (size_t i = 0; i < entries.size(); ++i)
        if (equalsNoCase(entries[i], text)) return static_cast<int>(i);
    return entries.empty() ? -1 : 0;
}

unsigned readDecimal(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)); }

}  // namespace

void ConfigureSerialDlg::setBaudRates(const std::vector<std::string>& rates, const std::string& baud) {
    baudEntries = rates;
    chosenBaud = baud;
}

void ConfigureSerialDlg::setPortRange(int highest, int port) {
    maxPort = highest;
    chosenPort = port;
}

void ConfigureSerialDlg::onInitDialog() {
    baudSelected = selectEntry(baudEntries, chosenBaud);
    portEntries.clear();
    for (int n = 1; n <= maxPort; ++n) portEntries.push_back("COM" + std::to_string(n));
    portSelected = selectEntry(portEntries, "COM" + std::to_string(chosenPort));
    if (!title.empty()) caption = title;
}

void ConfigureSerialDlg::onOK() {
    chosenBaud = baudSelected >= 0 ? baudEntries[baudSelected] : std::string();
    chosenPort = portSelected + 1;  // no entries: port 0
}

unsigned ConfigureSerialDlg::baudToWrite() const { return readDecimal(chosenBaud); }

void ConfigureTcpipDlg::onInitDialog() {
    if (!title.empty()) caption = title;
}

unsigned ConfigureTcpipDlg::portToWrite() const { return readDecimal(portText); }

void ConfigureUsbDlg::setSerialNumbers(const std::vector<std::string>& devices, const std::string& current) {
    entries = devices.empty() ? std::vector<std::string>{kNoConnectionDetected} : devices;
    chosen = current.empty() ? entries.front() : current;
}

void ConfigureUsbDlg::onInitDialog() {
    selected = selectEntry(entries, chosen);
    if (!title.empty()) caption = title;
}

void ConfigureUsbDlg::onOK() {
    if (selected >= 0 && !entries[selected].empty()) chosen = entries[selected];
}
