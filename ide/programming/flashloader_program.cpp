// Programming the project's flash files: the whole run (connect, inspect,
// erase first when asked, every file block by block, the interrupt jump
// tables, the serial number and the option bits), the block writers that
// route a block to the internal flash or the right external chip, and the
// fifth family's in-circuit path, which loads the first file whole.
#include <algorithm>
#include <map>

#include "imagehex.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashloader.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xupath.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

std::string invalidRange(std::uint32_t begin, std::uint32_t end) {
    return XuString::format("Begin 0x%06lX End 0x%06lX ", static_cast<unsigned long>(begin),
                            static_cast<unsigned long>(end));
}

}  // namespace

bool XFlashLoader::programFlash(bool verify) {
    if (family() == 4) return programHexFile(verify);
    lastError = kNone;
    verifyWrites = verify;
    XStateGuard programming("programming");
    XFlashData* d = data();
    if (target() == nullptr) return noTarget();
    std::vector<std::string> files;
    d->queryFlashFiles(files);
    if (files.empty()) return fail("No file selected.");
    if (!d->isUsingInternalFlash() && !d->isUsingExternalFlash()) return fail("No flash device selected.");
    if (!connect()) return false;
    if (!inspectFlash()) {
        disconnectIfCommandsRunning();
        lastError = kFailed;
        return false;
    }
    std::uint32_t low = 0, high = 0;
    if (!d->getProgramRange(low, high)) {
        message("No flash pages selected.");
        disconnectIfCommandsRunning();
        lastError = kFailed;
        return false;
    }
    if (d->isEraseBeforeBurn()) {
        if (d->isUsePageErase()) {
            if (!eraseInternalPages()) return false;
        } else if (!erase(false)) {
            message("Failed to erase flash.");
            disconnectIfCommandsRunning();
            if (lastError != kCancelled) lastError = kFailed;
            return false;
        }
    }
    // Blocks are cut where the internal flash begins and ends, so that none
    // reaches from one flash into the other.
    std::int32_t offsetValue = 0;
    d->getOffset(offsetValue);
    const std::uint32_t offset = static_cast<std::uint32_t>(offsetValue);
    std::uint32_t lowSplit = 0, highSplit = 0;
    if (d->isUsingInternalFlash() && d->isUsingExternalFlash()) {
        const std::uint32_t base = d->getInternalFlashBase(), top = base + d->getFlashSize();
        lowSplit = base > offset ? base - offset : 0;
        highSplit = offset < top ? top - offset : 0;
    }
    Progress progress(!quiet, 0, 100, "Flashing Memory...", "");
    std::vector<std::uint8_t> buffer(static_cast<size_t>(std::max(writeBlockSize, 1)));
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    const int digits = cpu ? cpu->getAddressDigits(6) : 6;
    const std::uint32_t romMask = link() ? static_cast<std::uint32_t>(link()->getRomMaxAddress(6)) : 0xFFFFFFFFu;
    for (const std::string& path : files) {
        progress.setText("Flashing File " + path);
        IntelHexFile file(path);
        if (!file.errorText().empty()) {
            message(file.errorText());
            disconnectIfCommandsRunning();
            lastError = kFailed;
            return false;
        }
        for (;;) {
            std::uint32_t address = 0, length = 0;
            const int result = file.readBlock(address, buffer.data(), length, writeBlockSize, lowSplit, highSplit);
            if (result == ImageError) {
                message(file.errorText());
                disconnectIfCommandsRunning();
                lastError = kFailed;
                return false;
            }
            if (result == ImageEnd) {
                const std::string name = XuPath::fileNameOf(path);
                message(XuString::format(verify && (d->isBurnVerifyEnabled() || family() == 0)
                                             ? "File flashed with verification: %s "
                                             : "File flashed: %s ",
                                         name.c_str()));
                std::uint32_t sum = 0;
                IntelHexFile::checksumOfFile(path, sum, false, 0, 0xFF);
                message(XuString::format("Flash File Checksum::0x%0*X", digits, sum & romMask));
                break;
            }
            if (length == 0) continue;
            if (!writeRange(address + offset, buffer.data(), length)) {
                disconnect();
                disconnectIfCommandsRunning();
                if (files.size() > 1)
                    message(XuString::format("Flashing failed for file %s ", XuPath::fileNameOf(path).c_str()));
                lastError = kFailed;
                return false;
            }
            if (progress.exists()) {
                if (progress.isCanceled()) {
                    message("Operation canceled by user.");
                    disconnectIfCommandsRunning();
                    lastError = kCancelled;
                    return false;
                }
                progress.setPos(file.progressPercent());
            }
        }
    }
    if (d->isUsingExternalFlash() && !d->getDeviceValue("interruptJumpTableBase", true).empty()) {
        if (!writeInterruptJumpTables(0)) {
            message("Failed to create jump tables base.");
            disconnectIfCommandsRunning();
            lastError = kFailed;
            return false;
        }
        if (!writeInterruptJumpTables(26)) {
            message("Failed to create jump destination.");
            disconnectIfCommandsRunning();
            lastError = kFailed;
            return false;
        }
        message("Interrupt jump tables generated.");
    }
    message("Flashing complete.");
    if ((d->isSnEnabled() || commandsRunning()) && d->isIncludeSerial() && !burnSerialNumber(false)) {
        disconnect();
        disconnectIfCommandsRunning();
        return false;
    }
    if (cpu && cpu->hasUserOptions() && d->isIncludeOptionBits()) {
        int wanted = 0;
        if (XtTarget* t = target(); !t || !t->getIntValue(XVAL_OPTION_BITS_MASK, wanted)) wanted = 0;
        if (!programOptionBits(static_cast<std::uint32_t>(wanted))) {
            disconnect();
            disconnectIfCommandsRunning();
            return false;
        }
    }
    disconnectIfCommandsRunning();
    const bool cancelled = progress.isCanceled();
    progress.end();
    if (cancelled) {
        message("Operation canceled by user.");
        lastError = kCancelled;
        return false;
    }
    return true;
}

bool XFlashLoader::writeRange(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    XFlashData* d = this->data();
    const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();
    if (!internal && !external) return fail("No flash device selected.");
    if (length == 0) return true;
    const std::uint32_t last = address + length - 1;
    if (internal && d->isRangeProgrammable(0, address, last)) return writeInternal(address, data, length);
    if (external && d->isRangeProgrammable(1, address, last)) {
        const std::uint64_t span = std::uint64_t{d->getDeviceSize()} + 1;
        std::uint64_t chip = static_cast<std::uint32_t>(d->getExtFlashAddress());
        while (chip + span <= address) chip += span;
        const std::uint64_t chipEnd = chip + span;
        if (std::uint64_t{last} >= chipEnd) {
            const std::uint32_t first = static_cast<std::uint32_t>(chipEnd - address);
            if (!writeExternal(address, data, first)) return false;
            return writeExternal(static_cast<std::uint32_t>(chipEnd), data + first, length - first);
        }
        return writeExternal(address, data, length);
    }
    message("[ERROR] Invalid Address Range");
    return fail(invalidRange(address, last));
}

bool XFlashLoader::writeInternal(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    Link* l = link();
    if (l == nullptr) return noTarget();
    if (l->programInternalFlash(address, length, data, 0)) {
        if (verifyWrites && this->data()->isBurnVerifyEnabled()) return verifyBlock(address, data, length);
        return true;
    }
    errorText(255);
    disconnect();
    lastError = kFailed;
    return false;
}

bool XFlashLoader::writeExternal(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    Link* l = link();
    if (l == nullptr) return noTarget();
    XFlashData* d = this->data();
    const std::uint32_t mask =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("UnlockVerifyMask", true), 16));
    const std::uint32_t value =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("UnlockVerifyValue", true), 16));
    std::vector<FlashSequenceStep> sequence;
    if (!d->getSequence("Write", sequence) || sequence.empty()) return fail("Failed to read write sequence algorithm ");
    std::vector<std::uint32_t> bytes, addresses;
    for (const FlashSequenceStep& s : sequence)
        bytes.push_back(static_cast<std::uint32_t>(XuString::parseInt(s.data, 16)));
    // The sequence's offsets count from the 64 KB page that holds the block;
    // its addresses end at the first step without one.
    for (const FlashSequenceStep& s : sequence) {
        if (s.address.empty()) break;
        addresses.push_back(XuString::equalsNoCase(s.address, "XXX")
                                ? 0u
                                : static_cast<std::uint32_t>(XuString::parseInt(s.address, 16)) +
                                      (address & 0xFFFF0000u));
    }
    const bool noAddresses = addresses.empty();
    // The driver reads an address for every entry: those after the cut are
    // there as 0, never read past the list.
    if (!noAddresses) addresses.resize(bytes.size(), 0);
    if (length == 0) return true;
    if (l->programExternalFlash(address, length, data, noAddresses ? 1 : 0, bytes.data(), addresses.data(),
                                static_cast<std::uint32_t>(bytes.size()), value, mask)) {
        if (verifyWrites && d->isBurnVerifyEnabled()) {
            const std::uint8_t readArray =
                static_cast<std::uint8_t>(XuString::parseInt(d->getDeviceValue("readArray", true), 16));
            l->writeMemoryByName(romLabel(), address, 1, &readArray);
            return verifyBlock(address, data, length);
        }
        return true;
    }
    errorText(255);
    disconnect();
    lastError = kFailed;
    return false;
}

bool XFlashLoader::writeInterruptJumpTables(std::uint32_t first) {
    XFlashData* d = data();
    const std::uint32_t tableBase =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("interruptJumpTableBase", true), 16));
    const std::uint32_t destination =
        static_cast<std::uint32_t>(XuString::parseInt(d->getDeviceValue("interruptJumpDestination", true), 16));
    const std::uint32_t record = (tableBase + 5 * first) % 65536;
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t k = 0; k < 26; ++k) {
        const std::uint32_t target = destination + 5 * ((first + k) % 128);
        bytes.insert(bytes.end(), {0x5B, 0xC3, static_cast<std::uint8_t>(target),
                                   static_cast<std::uint8_t>(target >> 8), static_cast<std::uint8_t>(target >> 16)});
    }
    return writeRange(record, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

// ---------------------------------------------------------------------------
// The fifth family

bool XFlashLoader::programHexFile(bool verify) {
    lastError = kNone;
    verifyWrites = verify;
    XStateGuard programming("programming");
    if (target() == nullptr) return noTarget();
    XFlashData* d = data();
    std::string path;
    if (!d->getFlashFiles(path)) return fail("No file selected.");
    IntelHexFile file(path);
    if (!file.errorText().empty()) {
        message(file.errorText());
        disconnectIfCommandsRunning();
        lastError = kFailed;
        return false;
    }
    if (!connect()) return false;
    if (d->isEraseBeforeBurn() && !erase(false)) {
        message("Failed to erase flash.");
        disconnectIfCommandsRunning();
        if (lastError != kCancelled) lastError = kFailed;
        return false;
    }
    // The whole file first: a bad record anywhere writes nothing.
    std::map<std::uint32_t, std::vector<std::uint8_t>> segments;
    std::uint32_t segmentStart = 0;
    std::vector<std::uint8_t> segment;
    std::uint64_t total = 0;
    std::uint8_t record[256];
    for (;;) {
        std::uint32_t address = 0, count = 0;
        const int result = file.readRecord(address, record, count);
        if (result == ImageError) {
            message(file.errorText());
            disconnectIfCommandsRunning();
            lastError = kFailed;
            return false;
        }
        if (result == ImageEnd) break;
        if (count == 0) continue;
        if (!segment.empty() && address != segmentStart + segment.size()) {
            segments[segmentStart].insert(segments[segmentStart].end(), segment.begin(), segment.end());
            segment.clear();
        }
        if (segment.empty()) segmentStart = address;
        segment.insert(segment.end(), record, record + count);
        total += count;
    }
    if (!segment.empty()) segments[segmentStart].insert(segments[segmentStart].end(), segment.begin(), segment.end());

    std::int32_t fillMode = 0, fillValue = 0xFF;
    if (!d->getFillMode(fillMode)) fillMode = 0;
    if (!d->getFillValue(fillValue)) fillValue = 0xFF;
    if (fillMode == 2 || (fillMode == 3 && (fillValue & 0xFF) != 0xFF)) {
        const std::uint64_t size = std::uint64_t{d->getFlashSize()} + 1;
        // A segment that does not fit the image would be cut: the file is
        // refused before anything is written.
        for (const auto& [start, bytes] : segments)
            if (std::uint64_t{start} + bytes.size() > size) {
                message("[ERROR] Invalid Address Range");
                return fail(invalidRange(start, static_cast<std::uint32_t>(start + bytes.size() - 1)));
            }
        std::vector<std::uint8_t> image(size, static_cast<std::uint8_t>(fillMode == 2 ? 0 : fillValue));
        for (const auto& [start, bytes] : segments) std::copy(bytes.begin(), bytes.end(), image.begin() + start);
        segments.clear();
        segments[0] = std::move(image);
        total = size;
    }

    // This path shows its progress even when quiet.
    Progress progress(true, 0, 100, "Load Hex File...", "");
    std::uint64_t written = 0;
    const std::uint32_t piece = static_cast<std::uint32_t>(std::max(writeBlockSize, 1));
    for (const auto& [start, bytes] : segments) {
        for (std::uint64_t at = 0; at < bytes.size(); at += piece) {
            const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(piece, bytes.size() - at));
            const std::uint32_t address = static_cast<std::uint32_t>(start + at);
            progress.setPos(static_cast<int>(written * 100 / std::max<std::uint64_t>(total, 1)),
                            XuString::format("Writing to location 0x%04X ....", address));
            if (!writeRange(address, bytes.data() + at, n)) return false;
            written += n;
            if (progress.isCanceled()) {
                message("Operation canceled by user.");
                lastError = kCancelled;
                return false;
            }
        }
    }
    message("Flashing complete.");
    bool result = true;
    if ((d->isSnEnabled() || commandsRunning()) && d->isIncludeSerial()) result = burnSerialNumber(false);
    if (result && d->isWriteFlashOptions()) result = writeFlashOptions();
    disconnectIfCommandsRunning();
    const bool cancelled = progress.isCanceled();
    progress.end();
    if (cancelled) {
        message("Operation canceled by user.");
        lastError = kCancelled;
        return false;
    }
    return result;
}

bool XFlashLoader::writeFlashOptions() {
    if (target() == nullptr) return false;
    XFlashData* d = data();
    std::int32_t flags = 0;
    if (!d->getFlashOptionFlags(flags)) flags = 0;
    std::uint32_t word = 0xFFFFFFFFu;
    if (!d->getFlashOptionWord(word)) word = 0xFFFFFFFFu;
    return writeOptionBytes(static_cast<std::uint32_t>(flags), word, d->isUseFlashOptionWord(), false);
}

bool XFlashLoader::writeOptionBytes(std::uint32_t flags, std::uint32_t word, bool useWord, bool storeWord) {
    Link* l = link();
    if (l == nullptr) return false;
    if (!useWord) {
        std::uint8_t bytes[4] = {};
        if (!l->readMemory(6, 0x3C, 4, bytes)) return false;
        word = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }
    if (storeWord) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                                       static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
        if (!l->writeMemory(6, 0x3C, 4, bytes)) return false;
    }
    const std::uint8_t record[7] = {static_cast<std::uint8_t>(flags >> 2 & 1), static_cast<std::uint8_t>(flags & 1),
                                    static_cast<std::uint8_t>(flags >> 1 & 1), static_cast<std::uint8_t>(word),
                                    static_cast<std::uint8_t>(word >> 8),      static_cast<std::uint8_t>(word >> 16),
                                    static_cast<std::uint8_t>(word >> 24)};
    const bool ok = l->ispControl(record);
    if (ok) message("Flash options write complete.");
    return ok;
}
