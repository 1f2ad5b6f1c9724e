// Target memory by memory-space id or by the space's address prefix: reads,
// writes and verification, and the flash-aware write that programs the
// ranges lying in the target's internal or external flash instead of
// writing them (merging a partly written page with what it held, and
// skipping the erase when the new bytes only clear bits).
#include <algorithm>
#include <cstring>
#include <new>

#include "controlblock.h"
#include "coreref.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xflashdata.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

constexpr uint32_t kVerifyPiece = 1024;
constexpr uint32_t kSmallWrite = 64;

// True when every new byte is reached from the old one by clearing bits.
bool onlyClearsBits(const uint8_t* next, const uint8_t* old, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if ((next[i] & old[i]) != next[i]) return false;
    return true;
}

}  // namespace

int XtTargetComm::spaceIdByPrefix(const std::string& prefix) {
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr) return -1;
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    for (int id : ids) {
        XCpuMemorySpace space;
        if (cpu->getMemorySpace(id, space) && space.getPrefix() == prefix) return id;
    }
    return -1;
}

bool XtTargetComm::readMemory(int spaceId, uint32_t address, uint32_t count, void* buffer) {
    if (count == 0) return true;
    if (currentFamily() == 3 && spaceId == 14) address |= 0xFF0000;
    XuMutexLock lock(&m_mutex);
    return m_api.readMem(spaceId, address, count, buffer);
}

bool XtTargetComm::writeMemory(int spaceId, uint32_t address, uint32_t count, const void* buffer) {
    if (count == 0) return true;
    if (currentFamily() == 3 && spaceId == 14) address |= 0xFF0000;
    XuMutexLock lock(&m_mutex);
    return m_api.writeMem(spaceId, address, count, buffer);
}

bool XtTargetComm::readMemoryByName(const std::string& prefix, uint32_t address, uint32_t count, void* buffer) {
    const int id = spaceIdByPrefix(prefix);
    if (id < 0) {
        postTargetMessage("Invalid memory space", 3);
        return false;
    }
    return readMemory(id, address, count, buffer);
}

bool XtTargetComm::writeMemoryByName(const std::string& prefix, uint32_t address, uint32_t count, const void* buffer) {
    const int id = spaceIdByPrefix(prefix);
    if (id < 0) {
        postTargetMessage("Invalid memory space", 3);
        return false;
    }
    return writeMemory(id, address, count, buffer);
}

bool XtTargetComm::verifyMemoryByName(const std::string& prefix, uint32_t address, uint32_t count,
                                      const uint8_t* expected, int& budget) {
    const int id = spaceIdByPrefix(prefix);
    if (id < 0) {
        postTargetMessage("Invalid memory space", 3);
        return false;
    }
    return verifyMemory(id, address, count, expected, budget);
}

bool XtTargetComm::verifyMemory(int spaceId, uint32_t address, uint32_t count, const uint8_t* expected, int& budget) {
    if (currentFamily() == 3 && spaceId == 14) address |= 0xFF0000;
    int rereads = 3;
    bool result = true;
    uint8_t piece[kVerifyPiece];
    uint32_t done = 0;
    while (done < count) {
        const uint32_t n = std::min(count - done, kVerifyPiece);
        bool again;
        do {
            again = false;
            if (!readMemory(spaceId, address + done, n, piece)) return false;
            for (uint32_t i = 0; i < n; ++i) {
                if (piece[i] == expected[done + i]) continue;
                if (rereads > 0) {
                    --rereads;
                    again = true;
                    break;
                }
                result = false;
                if (budget > 0)
                    postTargetMessage(XuString::format("Verify failed at address 0x%X. Expected: 0x%02X Actual: 0x%02X",
                                                       address + done + i, expected[done + i], piece[i]),
                                      3);
                if (--budget <= 0) return false;
            }
        } while (again);
        done += n;
    }
    return result;
}

bool XtTargetComm::trimToMappedRam(uint32_t address, uint32_t& count) {
    if (currentFamily() != 1) return true;
    const bool macc = m_target->hasMaccRam(), internal = m_target->hasInternalRam();
    if (!macc && !internal) return true;
    XCpu* cpu = m_target->getCpu();
    int page = 0;
    if (cpu == nullptr || !m_target->getIntValue(XVAL_MAP_RAM_TO_PAGE, page)) return false;
    uint32_t start = 0, size = 0;
    bool haveWindow = false, anyOn = false;
    uint32_t lower = 0, upper = 0;
    bool on = false;
    XCpuMemorySpace space;
    if (macc && m_target->getBoolValue(XVAL_USE_MACC_RAM, on) && cpu->getMemorySpace(21, space) &&
        space.getDefaultRange(lower, upper)) {
        start = lower | static_cast<uint32_t>(page) << 16;
        size = upper - lower + 1;
        haveWindow = true;
        anyOn = anyOn || on;
    }
    on = false;
    if (internal && m_target->getBoolValue(XVAL_USE_INTERNAL_DATA_RAM, on) && cpu->getMemorySpace(9, space) &&
        space.getDefaultRange(lower, upper)) {
        if (haveWindow) {
            size += upper - lower + 1;
        } else {
            start = lower | static_cast<uint32_t>(page) << 16;
            size = upper - lower + 1;
        }
        anyOn = anyOn || on;
    }
    if (!anyOn) return true;
    const uint32_t last = start + size - 1;
    if (address < start) {
        if (address + count > start) count = start - address;
        return true;
    }
    if (address <= last) {
        if (address + count - 1 > last) count = last - address + 1;
        return false;
    }
    return true;
}

uint32_t XtTargetComm::internalFlashStart(int family) const {
    return family == 1 ? static_cast<uint32_t>(m_settings.flashPage) << 16 : 0;
}

bool XtTargetComm::programInternalPiece(int spaceId, uint32_t address, uint32_t piece, const uint8_t* source, int flags,
                                        uint32_t flashStart, int family) {
    if (flags & 1) return programInternalFlash(address, piece, source, 0);
    if (piece <= kSmallWrite) {
        uint8_t old[kSmallWrite];
        if (readMemory(spaceId, address, piece, old) && onlyClearsBits(source, old, piece))
            return programInternalFlash(address, piece, source, 0);
    }
    if (family == 4) return programInternalFlash(address, piece, source, 0);

    CoreRef core;
    uint32_t pageSize = core->getFlashData()->getFlashPageSize();
    if (pageSize == 0) pageSize = family == 0 ? 512 : 2048;
    pageSize += pageSize & 1;
    const uint32_t offset = address % pageSize;
    const uint32_t begin = address - offset;
    const uint64_t end = (uint64_t{address} + piece + pageSize - 1) / pageSize * pageSize;
    const uint32_t size = static_cast<uint32_t>(end - begin);
    std::vector<uint8_t> buffer(size);
    // The rest of each page is read back first: a page whose old contents
    // cannot be read is not erased.
    const uint32_t after = address + piece;
    if (!readMemory(spaceId, begin, offset, buffer.data()) ||
        !readMemory(spaceId, after, size - offset - piece, buffer.data() + offset + piece))
        return false;
    std::memcpy(buffer.data() + offset, source, piece);
    if (!eraseFlashPages((begin - flashStart) / pageSize, size / pageSize, 0)) return false;
    return programInternalFlash(begin, size, buffer.data(), 0);
}

bool XtTargetComm::writeExternalPiece(int spaceId, uint32_t address, uint32_t& piece, const uint8_t* source,
                                      int flags) {
    CoreRef core;
    XFlashData* flash = core->getFlashData();
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    if (!flash->getExternalPageRanges(ranges)) return false;
    const uint32_t base = static_cast<uint32_t>(flash->getExtFlashAddress());
    const uint32_t units = static_cast<uint32_t>(std::max(flash->getExtFlashUnits(), 0));
    const uint32_t chip = ranges.back().second + 1;
    const uint64_t end = uint64_t{base} + uint64_t{units} * chip;
    if (uint64_t{address} + piece > end) piece = static_cast<uint32_t>(end - address);
    if (!trimToMappedRam(address, piece)) {
        uint32_t pc = 0;
        return readRegister("PC", pc) && writeMemory(spaceId, address, piece, source);
    }
    std::unique_ptr<XIFlashLoader> loader = makeFlashLoader();
    if (!loader) return false;
    if (flags & 2) return loader->writeExternal(address, source, piece);
    if (piece <= kSmallWrite) {
        uint8_t old[kSmallWrite];
        if (readMemory(spaceId, address, piece, old) && onlyClearsBits(source, old, piece))
            return loader->writeExternal(address, source, piece);
    }
    std::vector<uint32_t> starts, ends;
    for (uint32_t u = 0; u < units; ++u) {
        const uint32_t chipBase = base + u * chip;
        for (const auto& [first, last] : ranges) {
            const uint32_t s = chipBase + first, e = chipBase + last;
            if (e >= address && s < address + piece) {
                starts.push_back(s);
                ends.push_back(e);
            }
        }
    }
    if (starts.empty()) return false;
    const uint32_t begin = starts.front();
    const uint32_t size = ends.back() - begin + 1;
    std::vector<uint8_t> buffer(size);
    const uint32_t offset = address - begin;
    if (!readMemory(spaceId, begin, offset, buffer.data()) ||
        !readMemory(spaceId, address + piece, size - offset - piece, buffer.data() + offset + piece))
        return false;
    std::memcpy(buffer.data() + offset, source, piece);
    if (!loader->eraseExternalRange(starts, ends)) return false;
    return loader->writeExternal(begin, buffer.data(), size);
}

bool XtTargetComm::writeTargetMemory(int spaceId, uint32_t address, uint32_t count, const uint8_t* source, int flags) {
    if (isSimulatorSession()) return writeMemory(spaceId, address, count, source);
    const int family = currentFamily();
    bool result = true;
    try {
        while (count > 0 && result) {
            uint32_t piece = count;
            if (!(flags & 4) && isInternalFlashRange(address, 0)) {
                const uint32_t flashStart = internalFlashStart(family);
                const uint64_t flashEnd = uint64_t{flashStart} + m_settings.memorySize;
                if (uint64_t{address} + piece > flashEnd) piece = static_cast<uint32_t>(flashEnd - address);
                if (family == 1 && !trimToMappedRam(address, piece)) {
                    uint32_t pc = 0;
                    result = readRegister("PC", pc) && writeMemory(spaceId, address, piece, source);
                } else {
                    result = programInternalPiece(spaceId, address, piece, source, flags, flashStart, family);
                }
            } else if (!(flags & 8) && isExternalFlashRange(address, 0)) {
                result = writeExternalPiece(spaceId, address, piece, source, flags);
            } else {
                result = writeMemory(spaceId, address, piece, source);
            }
            address += piece;
            source += piece;
            count -= piece;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_registersStale = true;
    return result;
}

bool XtTargetComm::readFlashCrc(uint32_t& result, uint32_t start, uint32_t length) {
    uint32_t crc = 0;
    ScopedToken token(&crc);
    if (!m_api.control(controlBlock(OB_CTL_CHECK_MEMORY, {start, length, token}))) return false;
    result = crc;
    return true;
}

int XtTargetComm::getAddressDigits(int spaceId) {
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    return cpu ? cpu->getAddressDigits(spaceId) : 0;
}

int XtTargetComm::getRomMaxAddress(int spaceId) {
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr) return 0;
    XCpuMemorySpace space;
    cpu->getMemorySpace(spaceId, space);
    const int bits = space.getAddressSize();
    return static_cast<int>(bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1);
}

}  // namespace velmora::target
