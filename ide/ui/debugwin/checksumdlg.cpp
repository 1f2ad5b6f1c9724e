/*
 * Works out two checksums: the CRC of a flash range, which the target supplies, and the sum of a
 * hex file's data. For the CRC, initDialog fills the range from the flash size, connects if needed
 * and calls read, which checks the fields, widens the range to whole blocks and writes the end
 * really covered back into its field. Both dialogs look up the current target anew when they need
 * it, so a change of target counts from the next call.
 */
#include "checksumdlg.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "debugger.h"
#include "imagehex.h"
#include "xcoreconfig.h"
#include "xflashdata.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"

namespace {

std::string hexText(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

XtTarget* currentTarget() {
    if (!XCoreConfig::exists()) return nullptr;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    return targets ? targets->getCurrentTarget() : nullptr;
}

}  // namespace

// --- Show CRC ---

CrcChecksumDlg::CrcChecksumDlg(int blockSize, bool handleConnection)
    : m_blockSize(blockSize), m_handleConnection(handleConnection) {}

bool CrcChecksumDlg::hasTarget() { return currentTarget() != nullptr; }

int64_t CrcChecksumDlg::flashSize() {
    XtTarget* target = currentTarget();
    if (!target) return -1;
    if (target->hasFlashRam()) {
        CoreRef core;
        XFlashData* flash = core->getFlashData();
        // Rounded up to an even number of bytes: 0xFFFF becomes 0x10000. A size of 0 counts as
        // unknown.
        const int64_t size = flash ? ((static_cast<int64_t>(flash->getFlashSize()) + 1) & ~int64_t(1)) : 0;
        return size == 0 ? -1 : size;
    }
    int rom = 0;
    if (!target->getIntValue(XVAL_ROM_SIZE, rom)) return -1;
    return static_cast<uint32_t>(rom);
}

bool CrcChecksumDlg::isConnected() {
    XtTarget* target = currentTarget();
    return target && target->getComm().isConnected();
}

int CrcChecksumDlg::connect() {
    XtTarget* target = currentTarget();
    // connect is called on the concrete class, so a target with another type of link answers 1,
    // not connected, just as no target does.
    auto* link = target ? dynamic_cast<velmora::target::XtTargetComm*>(&target->getComm()) : nullptr;
    return link ? link->connect(true) : 1;
}

void CrcChecksumDlg::disconnect() {
    if (XtTarget* target = currentTarget()) target->getComm().disconnect();
}

bool CrcChecksumDlg::requestCrc(uint32_t& crc, uint32_t start, uint32_t length) {
    return Debugger::exists() && Debugger::instance().calculateCrc(crc, start, length);
}

bool CrcChecksumDlg::initDialog() {
    // Without a target the dialog still opens, with its fields left as they were and no CRC read.
    if (!hasTarget()) return true;
    startText = "0";
    const int64_t size = flashSize();
    endText = hexText(static_cast<uint32_t>(size - 1));
    if (!isConnected() && connect() != 0) return false;
    read();
    return true;
}

void CrcChecksumDlg::read() {
    uint32_t start = 0, end = 0;
    std::string s = startText, e = endText;
    crcText.clear();
    const int64_t size = flashSize();
    // Without a known flash there is no range to cover.
    if (size <= 0) return;
    const uint64_t last = static_cast<uint64_t>(size) - 1;
    // Only end is compared with the last address; a start beyond it fails the start > end test
    // below.
    if (!parseHexField(s, start) || !parseHexField(e, end) || end > last) {
        message("Addresses are out of range. Address should be within 0 - " + hexText(static_cast<uint32_t>(last)),
                XPROMPT_ERROR);
        return;
    }
    if (start > end) {
        message("Start Address is greater than End Address.", XPROMPT_ERROR);
        return;
    }
    if (m_blockSize != -1 && m_blockSize != 0 && start % static_cast<uint32_t>(m_blockSize) != 0) {
        message("Start Address should be on " + std::to_string(m_blockSize / 1024) + "K boundary", XPROMPT_ERROR);
        return;
    }
    uint32_t crc = 0;
    // The whole-device request passes length 0, and its answer goes to resultLine instead of
    // crcText.
    if (m_blockSize == -1) {
        if (requestCrc(crc, start, 0)) resultLine = "CRC = 0x" + hexText(crc);
        return;
    }
    if (m_blockSize == 0) return;
    const uint64_t block = static_cast<uint64_t>(m_blockSize);
    // Computed in 64 bits, because 0 to FFFFFFFF is 0x100000000 bytes, which a 32-bit length would
    // turn into 0.
    uint64_t length = static_cast<uint64_t>(end) - start + 1;
    length = (length + block - 1) / block * block;
    // With 1024-byte blocks and 4608 bytes of flash, the range 1000 to 1100 is 257 bytes, rounded
    // up to 1024 and then cut to the 512 that remain; endText becomes 11FF.
    if (start + length > static_cast<uint64_t>(size)) length = static_cast<uint64_t>(size) - start;
    if (!requestCrc(crc, start, static_cast<uint32_t>(length))) return;
    crcText = hexText(crc);
    endText = hexText(static_cast<uint32_t>(start + length - 1));
}

void CrcChecksumDlg::close() {
    if (m_handleConnection) disconnect();
}

// --- Calculate Checksum ---

std::string& CheckSumDlg::keptFileName() {
    static std::string name;
    return name;
}

uint32_t CheckSumDlg::addressMask() {
    int mask = 0;
    XtTarget* target = currentTarget();
    if (target && target->getIntValue(XVAL_ADDRESS_MASK, mask) && mask != 0) return static_cast<uint32_t>(mask);
    return 0xFFFF;
}

std::string CheckSumDlg::computeChecksum(const std::string& path) { return computeChecksum(path, addressMask()); }

std::string CheckSumDlg::computeChecksum(const std::string& path, uint32_t mask) {
    if (path.empty()) return {};
    // Only regular files: a FIFO or a device would block or never end, and
    // the computation runs at every keystroke.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    // Kept before the file is parsed, so one that gives "Invalid File" is remembered too.
    keptFileName() = path;
    uint32_t sum = 0;
    if (!IntelHexFile::checksumOfFile(path, sum, false, 0, 0xFF)) return "Invalid File";
    // A mask of 0xFFFF gives four digits: a sum of 0x12345 is shown as 0x2345.
    const int width = static_cast<int>(hexText(mask).size());
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*X", width, sum & mask);
    return buf;
}
