#include "otpdlg.h"

#include <cstdio>

#include "xcoreconfig.h"

namespace {

bool parseHex(const std::string& text, uint32_t& value) {
    value = 0;
    int significant = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        if (significant || d) ++significant;
        if (significant > 8) return false;
        value = (value << 4) | static_cast<uint32_t>(d);
    }
    return true;
}

std::string padded(uint32_t v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*X", width, v);
    return buf;
}

}  // namespace

OtpDlg::OtpDlg(OtpOperations& ops) : m_ops(ops) {
    message = [](const std::string& text, int kind) {
        if (!XCoreConfig::exists()) return;
        CoreRef core;
        core->getPromptRouter()->showMessage(text, kind);
    };
}

int OtpDlg::digitCount(uint32_t romSize) {
    if (romSize <= 0x10000) return 4;
    char buf[16];
    return std::snprintf(buf, sizeof buf, "%X", romSize - 1);
}

void OtpDlg::setRomSize(uint32_t romSize) {
    m_romSize = romSize;
    m_digits = digitCount(romSize);
    uint32_t address = 0;
    parseHex(addressText, address);
    addressText = padded(romSize ? address & (romSize - 1) : address, m_digits);
}

bool OtpDlg::hexKeyAccepted(int key) {
    if (key == '\b') return true;
    return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'f') || (key >= 'A' && key <= 'F');
}

std::string OtpDlg::hex(uint32_t v) const { return padded(v, m_digits); }

uint32_t OtpDlg::sizeMask(int size) {
    if (size >= 4) return 0xFFFFFFFFu;
    if (size <= 0) return 0;
    return (1u << (8 * size)) - 1;
}

void OtpDlg::showSerialization() {
    chooseSerialSize(serialSize);
    serialText = padded(serialNumber & sizeMask(serialSize), 2 * serialSize);
    addressText = padded(serialAddress, m_digits);
}

void OtpDlg::chooseSerialSize(int size) {
    if (size < 1 || size > 4) return;
    serialSize = size;
    if (!serialText.empty()) {
        uint32_t v = 0;
        parseHex(serialText, v);
        serialText = padded(v & sizeMask(size), 2 * size);
    }
}

bool OtpDlg::onSerialFocusLost(bool toSizeRadio) {
    uint32_t v = 0;
    if (!parseHex(serialText, v)) v = 0;
    serialNumber = v;
    if (toSizeRadio || serialSize >= 4 || v <= sizeMask(serialSize)) return true;
    char buf[96];
    std::snprintf(buf, sizeof buf, "Serial Number, \"%X\" is too large for selected serial size.", v);
    message(buf, XPROMPT_ERROR);
    return false;
}

void OtpDlg::onAddressFocusLost() {
    uint32_t v = 0;
    if (!parseHex(addressText, v)) v = 0;
    serialAddress = v;
}

void OtpDlg::setPadFrom(bool flag, uint8_t byte) {
    if (!flag) padChoice = PadNone;
    else if (byte == 0xFF) padChoice = PadFF;
    else if (byte == 0x00) padChoice = PadZero;
    else {
        padChoice = PadOther;
        otherText = padded(byte, 2);
    }
}

void OtpDlg::padSetting(bool& flag, uint8_t& byte) const {
    flag = false;
    byte = 0xFF;
    switch (padChoice) {
        case PadFF: flag = true; break;
        case PadZero:
            flag = true;
            byte = 0;
            break;
        case PadOther: {
            uint32_t v = 0;
            // An empty or unreadable text pads nothing rather than a byte the
            // user did not give.
            if (!otherText.empty() && parseHex(otherText, v)) {
                flag = true;
                byte = static_cast<uint8_t>(v & 0xFF);
            }
            break;
        }
        default: break;
    }
}

void OtpDlg::appendLog(const std::string& line) {
    if (!m_log.empty()) m_log += "\r\n";
    m_log += line;
}

bool OtpDlg::runOperation(int id) {
    if (m_busy) return false;
    m_busy = true;
    if (id != ReadOptions && store) store();
    uint32_t value = 0;
    const auto reason = [this] { return m_ops.lastMessage(); };
    switch (id) {
        case BlankCheck:
            appendLog(m_ops.blankCheck() == 0 ? "[INFO] BlankCheck successful."
                                              : "[ERROR] BlankCheck failed due to:\r\n  " + reason());
            break;
        case Burn:
            appendLog(m_ops.program(value) == 0 ? "[INFO] Burn successful.\r\n   Device Checksum = 0x" + hex(value)
                                                : "[ERROR] Burn failed due to:\r\n  " + reason());
            if (serialMode != SerialNone) {
                serialNumber = m_ops.currentSerial();
                serialText = padded(serialNumber, 4);
            }
            break;
        case Verify:
            appendLog(m_ops.verify(value) == 0 ? "[INFO] Verify successful.\r\n   CheckSum = 0x" + hex(value) + "."
                                               : "[ERROR] Verify failed due to:\r\n  " + reason());
            break;
        case OtpChecksum:
            appendLog(m_ops.deviceChecksum(value) == 0 ? "[INFO] Device CheckSum = 0x" + hex(value)
                                                       : "[ERROR] OTP Checksum failed due to:\r\n  " + reason());
            break;
        case RamChecksum:
            appendLog(m_ops.memoryChecksum(value) == 0 ? "[INFO] Ram CheckSum = 0x" + hex(value)
                                                       : "[ERROR] RamChecksum failed due to:\r\n  " + reason());
            break;
        case ReadOptions:
            if (m_ops.readOptionBits(value) == 0) {
                if (showOptions) showOptions(value);
            } else {
                appendLog("[ERROR] ReadOptions failed due to.\r\n  " + reason());
            }
            break;
        case Read:
            appendLog(m_ops.copyToRam(value) == 0 ? "[INFO] ReadDevice successful.\r\n  Checksum = 0x" + hex(value)
                                                  : "[ERROR] ReadDevice failed due to:\r\n  " + reason());
            break;
        case LoadFile:
            if (m_ops.loadHexFile() != 0) appendLog("[ERROR] Failed to load hexfile due to:\r\n  " + reason());
            else if (m_ops.memoryChecksum(value) != 0) appendLog("[ERROR] RAM Checksum failed after loading hexfile.");
            else appendLog("[INFO] HexFile Loading successful.\r\n          Ram CheckSum = 0x" + hex(value));
            break;
        default: m_busy = false; return false;
    }
    m_busy = false;
    if (ended) ended(id);
    return true;
}
