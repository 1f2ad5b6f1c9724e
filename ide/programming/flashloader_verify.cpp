// Reading flash back: the check of a block just written, the comparison of
// every flash file with the target, the option bits of the Pella family's
// information page, and the checksum of the internal flash.
#include <algorithm>

#include "imagehex.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashloader.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

bool XFlashLoader::verifyBlock(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) {
    if (length < 1) return true;
    XStateGuard programming("programming");
    if (link() == nullptr) return noTarget();
    const std::uint32_t piece = static_cast<std::uint32_t>(std::max(readBlockSize, 1));
    std::vector<std::uint8_t> back(std::min(piece, length));
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min(piece, length - done);
        if (!readRom(address + done, back.data(), n)) {
            message("[ERROR] Communication failure.");
            disconnect();
            lastError = kFailed;
            return false;
        }
        for (std::uint32_t i = 0; i < n; ++i)
            if (back[i] != data[done + i]) {
                message(
                    XuString::format("Failed at address = 0x%06lX", static_cast<unsigned long>(address + done + i)));
                return fail(XuString::format("Expected Data=0x%02X, Read Data=0x%02X", data[done + i], back[i]));
            }
        done += n;
    }
    return true;
}

bool XFlashLoader::verifyFiles() {
    lastError = kNone;
    if (target() == nullptr) return noTarget();
    XFlashData* d = data();
    std::vector<std::string> files;
    d->queryFlashFiles(files);
    if (files.empty()) return fail("No file selected.");
    if (!d->isUsingInternalFlash() && !d->isUsingExternalFlash()) return fail("No flash device selected.");
    if (!connect()) return false;
    if (d->isUsingInternalFlash()) {
        setFlashController(true);
        writeFlashRegister("flashUpper", d->getInternalFlashBase() >> 16);
    } else {
        setFlashController(false);
    }
    bool ok = true;
    Progress progress(!quiet, 0, 100, "Verifying Against File...", "");
    std::int32_t offsetValue = 0;
    d->getOffset(offsetValue);
    const std::uint32_t offset = static_cast<std::uint32_t>(offsetValue);
    const std::uint32_t piece = static_cast<std::uint32_t>(std::max(readBlockSize, 1));
    std::vector<std::uint8_t> fromFile(piece), fromFlash(piece);
    bool cancelled = false;
    for (const std::string& path : files) {
        progress.setText("Verifying With File " + path);
        IntelHexFile file(path);
        for (;;) {
            std::uint32_t address = 0, length = 0;
            const int result = file.readBlock(address, fromFile.data(), length, static_cast<int>(piece), 0, 0);
            if (result == ImageEnd) {
                if (ok) message("Program in flash verified for file " + path);
                break;
            }
            if (result == ImageError) {
                message(file.errorText());
                ok = false;
                break;
            }
            if (length == 0) continue;
            if (!readRom(address + offset, fromFlash.data(), length)) {
                disconnect();
                message("[ERROR] Communication failure.");
                ok = false;
                break;
            }
            for (std::uint32_t i = 0; i < length; ++i)
                if (fromFile[i] != fromFlash[i]) {
                    message(XuString::format("In File %s : Failed at Address = 0x%06lX", path.c_str(),
                                             static_cast<unsigned long>(address + i + offset)));
                    message(XuString::format("Expected Data=0x%02X, Read Data=0x%02X", fromFile[i], fromFlash[i]));
                    ok = false;
                    break;
                }
            if (progress.exists() && progress.isCanceled()) {
                message("Operation canceled by user.");
                ok = false;
                lastError = kCancelled;
                cancelled = true;
                break;
            }
            if (!ok) break;
            progress.setPos(file.progressPercent());
        }
        if (cancelled) break;
    }
    if (ok) message("Verify successful.");
    if (commandsRunning()) disconnect();
    progress.end();
    return ok;
}

// ---------------------------------------------------------------------------
// Option bits

namespace {

// The CPU's option bytes, when it has a description of them that fits the
// 32-bit word.
bool optionBytes(XtTarget* target, XCpuUserOptions& options) {
    XCpu* cpu = target ? target->getCpu() : nullptr;
    return cpu != nullptr && cpu->getUserOptions(options);
}

}  // namespace

bool XFlashLoader::readOptionBits(std::uint32_t& value) {
    XtTarget* t = target();
    XCpuUserOptions options;
    if (!optionBytes(t, options)) return false;
    if (family() != 2) return true;
    // More bytes than the option word holds cannot be read as one.
    if (options.optionSize < 0 || options.optionSize > 4) return false;
    std::uint8_t bytes[4] = {};
    Link* l = Link::of(t);
    if (!l->readMemory(10, static_cast<std::uint32_t>(options.optionAddress),
                       static_cast<std::uint32_t>(options.optionSize), bytes))
        return false;
    std::uint32_t raw = 0;
    for (int i = 0; i < options.optionSize; ++i) raw |= std::uint32_t{bytes[i]} << (8 * i);
    l->writeOptionBits(raw, value);
    return true;
}

bool XFlashLoader::programOptionBits(std::uint32_t value) {
    XtTarget* t = target();
    XCpuUserOptions options;
    if (!optionBytes(t, options)) return false;
    if (family() != 2) return true;
    if (options.optionSize < 0 || options.optionSize > 4) return false;
    Link* l = Link::of(t);
    std::uint32_t raw = 0xFFFFFFFFu;
    l->readOptionBits(value, raw);
    const std::uint32_t size = static_cast<std::uint32_t>(options.optionSize);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(raw >> (8 * i));
    auto communicationFailure = [&] {
        disconnect();
        message("[ERROR] Communication failure.");
        return false;
    };
    XCpuMemorySpace space;
    std::uint32_t lower = 0, upper = 0;
    if (!t->getCpu()->getMemorySpace(10, space)) return communicationFailure();
    space.getRange(lower, upper);
    const std::uint32_t address = static_cast<std::uint32_t>(options.optionAddress);
    if (upper < lower || address < lower || address + size - 1 > upper) return communicationFailure();
    std::vector<std::uint8_t> page(std::uint64_t{upper} - lower + 1);
    if (!l->readMemory(10, lower, static_cast<std::uint32_t>(page.size()), page.data())) return communicationFailure();
    bool written;
    if (std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; })) {
        written = l->writeMemory(10, address, size, bytes.data());
    } else {
        if (!eraseInfoPage()) return communicationFailure();
        // The page goes back where it was read, the new bytes in place.
        std::copy(bytes.begin(), bytes.end(), page.begin() + (address - lower));
        written = l->writeMemory(10, lower, static_cast<std::uint32_t>(page.size()), page.data());
    }
    if (!written) return communicationFailure();
    std::vector<std::uint8_t> back(size);
    if (!l->readMemory(10, address, size, back.data())) return communicationFailure();
    if (back != bytes) {
        message("Failed to program optionbits.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Checksum

bool XFlashLoader::calculateChecksum(std::uint32_t& sum) {
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    if (cpu == nullptr) return false;
    XFlashData* d = data();
    if (!d->isUsingInternalFlash()) {
        message("Internal flash device is not selected.");
        if (lastError != kCancelled) lastError = kFailed;
        return false;
    }
    if (target() == nullptr) {
        message("Unable to access target.");
        if (lastError != kCancelled) lastError = kFailed;
        return false;
    }
    if (!connect()) return false;
    const std::uint64_t total = std::uint64_t{d->getFlashSize()} + 1;
    const std::uint32_t piece = total < 4096 ? static_cast<std::uint32_t>(total) : 4096;
    const int width = cpu->getAddressDigits(6);
    Link* l = link();
    sum = 0;
    Progress progress(!quiet, 0, 100, "Calculating Flash Checksum", "");
    std::vector<std::uint8_t> bytes(piece);
    bool complete = true;
    std::uint64_t k = 0;
    for (std::uint64_t address = 0; address < total; address += piece, ++k) {
        progress.setText(XuString::format("Calculating checksum at addresses: 0x%0*X -- 0x%0*X", width,
                                          static_cast<unsigned>(address), width,
                                          static_cast<unsigned>(address + piece - 1)));
        if (!l->readMemory(6, static_cast<std::uint32_t>(address), piece, bytes.data())) {
            message("[ERROR] Communication failure.");
            complete = false;
            break;
        }
        for (std::uint8_t b : bytes) sum += b;
        progress.setPos(static_cast<int>((100 + 100 * std::uint64_t{piece} * k) / total));
        if (progress.exists() && progress.isCanceled()) {
            message("Operation canceled by user.");
            lastError = kCancelled;
            complete = false;
            break;
        }
    }
    progress.end();
    if (!complete) return false;
    sum &= static_cast<std::uint32_t>(l->getRomMaxAddress(6));
    message(XuString::format("Flash Checksum = 0x%0*X", width, sum));
    return true;
}
