#include "firmwareupgradedlg.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

std::string versionText(uint16_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X.%02X", v >> 8, v & 0xFF);
    return buf;
}

bool endsWithDfu(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dfu";
}

}  // namespace

FirmwareUpgradeDlg::FirmwareUpgradeDlg(FirmwareUpgradeView& view, FirmwareLink& link) : m_view(view), m_link(link) {}

std::string FirmwareUpgradeDlg::toolName(int kind) {
    switch (kind) {
        case 0: return "Serial Veyl";
        case 1: return "Hollin II";
        case 2: return "USB Veyl";
        case 5: return "Ethernet Veyl";
        case 10: return "USB Veyl II";
        case 12: return "Draxi Veyl";
        default: return "";
    }
}

FirmwareUpgradeDlg::VersionResult FirmwareUpgradeDlg::readVersion(const std::string& path, uint16_t& version) {
    version = kUnknownVersion;
    // Only regular files: a FIFO or a device would hold the dialog up.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Unopenable;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Unopenable;
    if (!endsWithDfu(path)) return NotDfu;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size < 16) return Unreadable;
    in.seekg(static_cast<std::streamoff>(size - 16));
    unsigned char b[2];
    if (!in.read(reinterpret_cast<char*>(b), 2)) return Unreadable;
    version = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return VersionRead;
}

uint16_t FirmwareUpgradeDlg::parseToolVersion(const std::string& text) {
    uint32_t v = 0;
    for (char c : text) {
        if (c == '.') continue;
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c))
                          ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                          : -1;
        if (d < 0) break;
        v = (v << 4) | static_cast<uint32_t>(d);
    }
    return static_cast<uint16_t>(v & 0xFFFF);
}

XPromptFileFilters FirmwareUpgradeDlg::browseFilters() const {
    return {{"Firmware Images (*.dfu)", "*.dfu"}, {"All Files (*.*)", "*.*"}};
}

void FirmwareUpgradeDlg::onOk() {
    switch (m_state) {
        case Idle: start(); break;
        case Running: break;
        default: reportAndClose(); break;
    }
}

void FirmwareUpgradeDlg::start() {
    if (!m_link.hasConfiguration()) {
        m_view.showError("Invalid or missing target configuration");
        m_view.close(1);
        return;
    }
    if (!m_link.upgradeAvailable()) {
        m_view.showError("Firmware upgrade is not available for the debug tool selected.");
        m_view.close(1);
        return;
    }
    const std::string path = fileText.substr(0, kMaxPath);
    if (path.empty()) {
        m_view.showError("No firmware file was specified");
        return;
    }
    uint16_t version = kUnknownVersion;
    switch (readVersion(path, version)) {
        case Unopenable: m_view.showError("Unable to open file"); return;
        case Unreadable: m_view.showError("Unable to read version from file"); return;
        default: break;
    }
    m_version = version;
    const std::string name = toolName(m_link.toolKind());
    std::string line;
    if (version == kUnknownVersion) {
        line = "Upgrading " + name + " firmware.\n";
    } else {
        if (m_link.connect() != 0) return;
        const std::string toolText = m_link.toolFirmware();
        m_link.disconnect();
        if (parseToolVersion(toolText) == version &&
            !m_view.askYesNo("The upgraded firmware file is the same version(" + versionText(version) +
                             ".) as the \nVeyl Firmware. Do you want to continue?")) {
            m_view.close(1);
            return;
        }
        line = "Upgrading " + name + " firmware to version " + versionText(version) + ".\n";
    }
    m_view.postNotice(line, 1);
    m_view.postNotice("Please do not disconnect the " + name + " until complete.", 2);

    m_state = Running;
    m_cancelPending = false;
    m_progress = 1;
    m_view.setProgress(m_progress);
    m_view.setControlsEnabled(false, false, false, true);
    // The timer and the path belong to this thread; the worker gets a copy
    // of the path and reports only by posting its outcome.
    m_view.startTimer(kTimerPeriodMs);
    m_timer = true;
    FirmwareLink* link = &m_link;
    FirmwareUpgradeView* view = &m_view;
    const bool started = m_view.startWorker([link, view, path, this] {
        const bool ok = link->runUpgrade(path);
        view->post([this, ok] { onWorkerEnd(ok); });
    });
    if (!started) {
        m_view.stopTimer();
        m_timer = false;
        m_state = Idle;
        m_view.postNotice("Firmware uppgrade failed.", 3);
        m_view.close(1);
    }
}

void FirmwareUpgradeDlg::onWorkerEnd(bool success) {
    if (m_state != Running) return;
    m_state = m_cancelPending ? Cancelled : success ? Succeeded : Failed;
    if (m_state == Succeeded) {
        m_progress = 100;
        m_view.setProgress(m_progress);
    }
    reportAndClose();
}

void FirmwareUpgradeDlg::onTimer() {
    if (!m_timer) return;
    if (m_state == Succeeded) m_progress = 100;
    else if (m_progress < 100) ++m_progress;
    m_view.setProgress(m_progress);
}

void FirmwareUpgradeDlg::reportAndClose() {
    if (m_timer) {
        m_view.stopTimer();
        m_timer = false;
    }
    switch (m_state) {
        case Succeeded: m_view.postNotice("Firmware upgrade complete.", 1); break;
        case Cancelled: m_view.postNotice("Firmware uppgrade has been cancelled.", 1); break;
        case Failed: m_view.postNotice("Firmware uppgrade failed.", 3); break;
        default: break;
    }
    m_state = Idle;
    m_view.close(1);
}

void FirmwareUpgradeDlg::onCancel() {
    if (m_state != Running) {
        m_view.close(2);
        return;
    }
    if (m_cancelPending) return;
    // The worker's posted end finishes the run; the dialog stays live.
    m_cancelPending = true;
    m_link.cancel();
    m_view.setControlsEnabled(false, false, false, false);
}
