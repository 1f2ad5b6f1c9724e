// Serial numbers: read from and burnt into the information page of a Vexa
// CPU through the flash controller's row and column registers, a memory
// space of their own (NVDS or FlashInfo), or ordinary internal or external
// flash. A burn reads the number back and steps it only when it matches.
#include <algorithm>

#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashloader.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

// Where the number lives.
enum class Place { InfoPageRegisters, OwnSpace, Flash };

Place placeOf(XFlashData* d, int family) {
    if (family == 1 && d->hasInfoPage() && d->isUseInfoPage()) return Place::InfoPageRegisters;
    if ((d->activeCpuHasNvds() && d->isUseNvds()) || (d->hasInfoPage() && d->isUseInfoPage())) return Place::OwnSpace;
    return Place::Flash;
}

std::uint32_t hexKey(XFlashData* d, const char* key) {
    return static_cast<std::uint32_t>(XuString::parseInt(d->getCpuValue(key), 16));
}

std::string outOfRange(std::uint32_t end) {
    return XuString::format("Address out of range::0x%06lX ", static_cast<unsigned long>(end));
}

// Closes a connection the loader opened when command scripts run, on every
// way out of a burn.
struct ScriptedDisconnect {
    XFlashLoader& loader;
    ~ScriptedDisconnect() { loader.disconnectIfCommandsRunning(); }
};

}  // namespace

void XFlashLoader::serialBytes(const XuInt96& value, std::int32_t size, std::string& digits,
                               std::vector<std::uint8_t>& bytes) {
    std::string text;
    value.toHexString(text, true);
    digits = XuString::right(text, static_cast<int>(2 * size));
    bytes.clear();
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(XuString::parseInt(digits.substr(i, 2), 16)));
}

bool XFlashLoader::readSerialNumber() {
    XStateGuard programming("programming");
    Link* l = link();
    if (l == nullptr) return noTarget();
    if (!connect()) return false;
    XFlashData* d = data();
    std::int32_t addressValue = 0, sizeValue = 0;
    if (!d->getSnAddress(addressValue) || !d->getSnSize(sizeValue) || sizeValue < 1 || sizeValue > 12)
        return fail("Unable to access data needed for this operation.");
    const std::uint32_t address = static_cast<std::uint32_t>(addressValue),
                        size = static_cast<std::uint32_t>(sizeValue);
    prepareRead(address);
    std::vector<std::uint8_t> bytes(size, 0);
    const int fam = family();
    switch (placeOf(d, fam)) {
        case Place::InfoPageRegisters: {
            const std::uint32_t base = d->getInternalFlashBase(), info = d->getInfoPageSize();
            if (address < base || std::uint64_t{base} + info < std::uint64_t{address} + size)
                return fail("Failed to read serial number. Address out of range");
            setFlashController(true);
            writeFlashRegisterFromKey("flashPage", "enableInfoPage");
            bool ok = true;
            if (d->hasCpuKey("byteBlast")) {
                ok = l->readMemory(6, address, size, bytes.data());
            } else {
                writeFlashRegister("flashColumn", hexKey(d, "columnMask") & address);
                writeFlashRegister("flashRow", (hexKey(d, "rowMask") >> 8) & (address >> 8));
                // The data register steps through the page by itself.
                for (std::uint32_t i = 0; i < size && ok; ++i) ok = l->readMemory(8, 0xF6, 1, &bytes[i]);
            }
            if (d->isUsingExternalFlash() && !d->isUsingInternalFlash()) setFlashController(false);
            writeFlashRegisterFromKey("flashPage", "disableInfoPage");
            if (!ok) {
                disconnect();
                return fail("[ERROR] communication failure.");
            }
            break;
        }
        case Place::OwnSpace: {
            const int id = d->isUseInfoPage() ? 10 : 3;
            XCpuMemorySpace space;
            std::uint32_t lower = 0, upper = 0;
            XCpu* cpu = target()->getCpu();
            if (!cpu || !cpu->getMemorySpace(id, space) || !space.getRange(lower, upper) || address < lower ||
                address > upper || std::uint64_t{address} + size - 1 > upper)
                return fail(outOfRange(address + size));
            if (!l->readMemory(id, address, size, bytes.data())) {
                disconnect();
                return fail("[ERROR] communication failure.");
            }
            break;
        }
        case Place::Flash: {
            const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();
            if (!internal && !external) return fail("No flash device selected.");
            const std::uint32_t last = address + size - 1;
            if (!(internal && d->isRangeProgrammable(0, address, last)) &&
                !(external && d->isRangeProgrammable(1, address, last)))
                return fail(outOfRange(address + size));
            if (!readRom(address, bytes.data(), size)) {
                disconnect();
                return fail("[ERROR] Communication Failure ...");
            }
            break;
        }
    }
    std::string digits;
    for (std::uint8_t b : bytes) digits += XuString::format("%02X", b);
    XuInt96 value;
    value.parseHex(digits);
    d->setSn(value);
    if (commandsRunning()) {
        disconnect();
        message("Serial Read::0x" + digits);
    }
    message("Serial read complete.");
    return true;
}

bool XFlashLoader::checkSerialReadBack(const XuInt96& burned) {
    XFlashData* d = data();
    if (!readSerialNumber()) {
        message("Failed to verify read serial number.");
        d->setSn(burned);
        return false;
    }
    XuInt96 read;
    d->getSn(read);
    if (!(read == burned)) {
        message("Failed to burn serial number.");
        d->setSn(burned);
        return false;
    }
    d->advanceSerialNumber();
    message("Serial number written.");
    return true;
}

bool XFlashLoader::burnSerialNumber(bool connectFirst) {
    XStateGuard programming("programming");
    ScriptedDisconnect scripted{*this};
    bool inspected = true;
    if (connectFirst) {
        if (!connect()) return false;
        unlockFlashController();
        inspected = inspectFlash();
    }
    XFlashData* d = data();
    XuInt96 serial;
    std::int32_t addressValue = 0, sizeValue = 0;
    if (!d->getSn(serial) || !d->getSnAddress(addressValue) || !d->getSnSize(sizeValue) || sizeValue < 1 ||
        sizeValue > 12)
        return fail("Unable to access data needed for this operation.");
    if (connectFirst && !inspected) return false;
    Link* l = link();
    if (l == nullptr) {
        message("Unable to access target.");
        return false;
    }
    const std::uint32_t address = static_cast<std::uint32_t>(addressValue),
                        size = static_cast<std::uint32_t>(sizeValue);
    std::string digits;
    std::vector<std::uint8_t> bytes;
    serialBytes(serial, sizeValue, digits, bytes);
    const int fam = family();
    const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();

    switch (placeOf(d, fam)) {
        case Place::InfoPageRegisters: {
            if (external) setFlashController(true);
            if (d->isEraseBeforeBurn()) eraseInfoPage();
            const std::uint32_t base = d->getInternalFlashBase(), info = d->getInfoPageSize();
            if (address < base || std::uint64_t{base} + info < std::uint64_t{address} + size) {
                message("Failed to write serial (out of range).");
                return false;
            }
            std::string processor;
            d->getProcessorName(processor);
            const std::int32_t rowMask = static_cast<std::int32_t>(hexKey(d, "rowMask"));
            const std::uint32_t columnMask = hexKey(d, "columnMask");
            const int shift = XuString::equalsNoCase(processor, "VEXAR17") ? 8 : 7;
            const bool byteBlast = d->hasCpuKey("byteBlast");
            writeFlashRegisterFromKey("flashPage", "enableInfoPage");
            std::uint32_t at = address;
            writeFlashRegister("flashColumn", columnMask & at);
            writeFlashRegister("flashRow",
                               static_cast<std::uint32_t>((static_cast<std::int32_t>(at) & rowMask) >> shift));
            for (std::uint8_t b : bytes) {
                writeFlashRegister("flashData", b);
                if (byteBlast) {
                    ++at;
                    writeFlashRegister("flashColumn", columnMask & at);
                    writeFlashRegister("flashRow", (static_cast<std::uint32_t>(rowMask) >> 7) & (at >> 7));
                }
            }
            writeFlashRegisterFromKey("flashPage", "disableInfoPage");
            if (!internal) setFlashController(false);
            return checkSerialReadBack(serial);
        }
        case Place::OwnSpace: {
            const bool infoPage = d->isUseInfoPage();
            const int id = infoPage ? 10 : 3;
            if (infoPage && d->isEraseBeforeBurn()) eraseInfoPage();
            XCpuMemorySpace space;
            std::uint32_t lower = 0, upper = 0;
            XCpu* cpu = target()->getCpu();
            if (!cpu || !cpu->getMemorySpace(id, space) || !space.getRange(lower, upper) || address < lower ||
                address > upper || std::uint64_t{address} + size - 1 > upper) {
                message(outOfRange(address + size));
                return false;
            }
            if (!l->writeMemory(id, address, size, bytes.data())) {
                message("Serial number write failed.");
                return false;
            }
            d->advanceSerialNumber();
            message("Serial number written.");
            return true;
        }
        case Place::Flash: break;
    }

    if (!internal && !external) {
        message("No flash device selected.");
        return false;
    }
    bool written = false;
    const std::uint32_t last = address + size - 1;
    const bool inInternal = internal && d->isRangeProgrammable(0, address, last);
    const bool inExternal = !inInternal && external && d->isRangeProgrammable(1, address, last);
    if (connectFirst && d->isEraseBeforeBurn() && fam != 4 && (inInternal || inExternal)) {
        // The pages around the number are read, erased and written again
        // with the number in place.
        std::uint32_t start = 0, length = 0;
        std::vector<std::uint32_t> starts, ends;
        if (inInternal) {
            const std::uint32_t base = d->getInternalFlashBase(), step = d->getFlashPageSize() + 1;
            const std::uint32_t firstPage = (address - base) / step;
            start = base + firstPage * step;
            length = address + size - start;
            if (length % step != 0) length += step - length % step;
        } else {
            for (const FlashPage& p : d->pages())
                if (p.used == 1 && p.selected && p.start < address + size && p.end >= address) {
                    starts.push_back(p.start);
                    ends.push_back(p.end);
                }
            if (!starts.empty()) {
                start = starts.front();
                length = ends.back() - start + 1;
            }
        }
        std::vector<std::uint8_t> region;
        bool ready = length > 0;
        if (ready) {
            try {
                region.resize(length);
            } catch (const std::exception&) {
                ready = false;
            }
        }
        if (ready)
            ready = inInternal ? l->readMemory(6, start, length, region.data()) : readRom(start, region.data(), length);
        if (ready) {
            if (inInternal) {
                const std::uint32_t step = d->getFlashPageSize() + 1;
                ready = l->eraseFlashPages((start - d->getInternalFlashBase()) / step, length / step, 0);
            } else {
                ready = eraseExternalRange(starts.data(), ends.data(), static_cast<std::uint32_t>(starts.size()));
            }
        }
        if (ready) {
            std::copy(bytes.begin(), bytes.end(), region.begin() + (address - start));
            written = writeRange(start, region.data(), length);
        }
    } else {
        written = writeRange(address, bytes.data(), size);
    }
    if (!written) {
        message("Serial number write failed.");
        return false;
    }
    return checkSerialReadBack(serial);
}
