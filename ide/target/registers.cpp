// Register access by name. The CPU's description says how each register is
// reached: core registers by index through the driver's register commands,
// peripheral, test-mode and similar registers byte by byte by address,
// option-bit registers as bits of a byte in the ROM space. The "standard"
// group is cached after connecting and refreshed in one bulk transfer.
#include <set>

#include "controlblock.h"
#include "coreref.h"
#include "scopedtoken.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// The bulk register image: the driver writes the core registers from byte 4.
constexpr size_t kRegisterImageSize = 96;
// Core registers may fill 96 - 4 = 92 bytes. initRegisterCache checks this limit, so
// refreshRegisterCache can walk the image without a bounds check of its own.
constexpr size_t kRegisterImageData = kRegisterImageSize - 4;

// Mask of the low bitSize bits: 12 gives 0xFFFFFFFF >> 20 = 0xFFF. Sizes of 0 or less and of 32 or
// more give the full mask, since shifting a 32-bit value by 32 or more is undefined.
uint32_t maskOf(int bitSize) { return bitSize <= 0 || bitSize >= 32 ? 0xFFFFFFFFu : 0xFFFFFFFFu >> (32 - bitSize); }

// Rounds up to whole bytes: 8 bits take 1 byte, 12 bits take 2, 0 bits take none.
int byteCount(int bitSize) { return (bitSize + 7) / 8; }

}  // namespace

// The bytes 12 34 (hex) give 0x1234 when bigEndian is set and 0x3412 otherwise. With n = 0 the
// result is 0; beyond four bytes the most significant ones are shifted out.
uint32_t bytesToInt(const uint8_t* bytes, int n, bool bigEndian) {
    uint32_t value = 0;
    if (bigEndian)
        for (int i = 0; i < n; ++i) value = value << 8 | bytes[i];
    else
        for (int i = n - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// Looks in the cache first and falls back to the CPU description, so names outside the standard
// group work too. What index means depends on the register: a driver index for kind 0 outside
// family 4, an address otherwise. The outputs are untouched when the name is unknown.
bool XtTargetComm::findRegister(const std::string& name, int& kind, int& index, int& bitSize) {
    auto cached = m_registerCache.find(name);
    if (cached != m_registerCache.end()) {
        kind = cached->second.kind;
        index = cached->second.index;
        bitSize = cached->second.bitSize;
        return true;
    }
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    XCpuRegister reg;
    if (cpu == nullptr || !cpu->getRegister(name, reg)) return false;
    kind = reg.getRegType();
    index = kind == 0 && currentFamily() != 4 ? reg.getIndex() : reg.getAddress();
    bitSize = reg.getDataSize();
    return true;
}

// Builds only the descriptions; the values come from refreshRegisterCache. A cache that is already
// complete is kept and merely marked stale.
bool XtTargetComm::initRegisterCache() {
    if (!m_registerCache.empty() && m_registerCache.size() == static_cast<size_t>(m_registerCount)) {
        m_registersStale = true;
        return true;
    }
    m_registerCache.clear();
    m_registerNames.clear();
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    if (cpu == nullptr) return false;
    std::vector<std::string> names;
    if ((!cpu->getRegisterNames("standard", names) && !cpu->getRegisterNames("STANDARD", names)) || names.empty())
        return false;
    m_registerCount = static_cast<int>(names.size());
    m_registerNames.assign(names.size(), std::string());
    // The driver's bulk image has room for 92 bytes of core registers, and
    // every register index names one slot of the name array: a description
    // that breaks either would read or write outside them.
    size_t imageBytes = 0;
    std::set<int> indexes;
    // On the Quarn family even core registers are reached by address.
    const bool byAddress = currentFamily() == 4;
    for (const std::string& name : names) {
        XCpuRegister reg;
        if (cpu->getRegister(name, reg) && !reg.getName().empty()) {
            const int index = reg.getIndex();
            const int kind = reg.getRegType();
            // insert reports false for an index already seen, so two registers can't claim the
            // same slot. Any bad index drops the whole cache instead of keeping part of it.
            if (index < 0 || index >= m_registerCount || !indexes.insert(index).second) {
                m_registerCache.clear();
                m_registerNames.clear();
                return false;
            }
            // Only kind 0 takes room in the bulk image. Twenty-three 4-byte registers fill exactly
            // 92 bytes and pass; one more makes 96 and is refused.
            if (kind == 0) imageBytes += static_cast<size_t>(byteCount(reg.getDataSize()));
            if (imageBytes > kRegisterImageData) {
                m_registerCache.clear();
                m_registerNames.clear();
                return false;
            }
            RegisterCacheEntry entry;
            entry.kind = kind;
            entry.index = kind == 0 && !byAddress ? index : reg.getAddress();
            entry.bitSize = reg.getDataSize();
            // Placeholder with all bits of the register set, held until the first refresh reads
            // the real value.
            entry.value = maskOf(entry.bitSize);
            entry.name = reg.getName();
            m_registerCache[name] = entry;
            // Names are stored by register index, not in the order of the description.
            // refreshRegisterCache depends on this, because it cuts the bulk image up by walking
            // this array from slot 0.
            m_registerNames[static_cast<size_t>(index)] = name;
        }
        m_progress->step();
        // Cancelling leaves the entries built so far. While there are fewer of them than
        // m_registerCount, refreshRegisterCache refuses to run and the next initRegisterCache
        // starts over.
        if (m_progress->isCancelled()) return false;
    }
    m_registersStale = true;
    return true;
}

// Needs a complete cache from initRegisterCache. With skipBulk set, only the registers that are
// read by address are fetched again.
bool XtTargetComm::refreshRegisterCache(bool skipBulk) {
    if (m_registerCache.empty() || m_registerCache.size() < static_cast<size_t>(m_registerCount)) return false;
    XuMutexLock lock(&m_mutex);
    uint8_t image[kRegisterImageSize] = {};
    if (!skipBulk) {
        ScopedToken token(image);
        if (!m_api.control(controlBlock(OB_CTL_READ_ALL_REGISTERS, {token}))) return false;
    }
    const ObHandle* h = m_api.handle();
    // The byte order of the image comes from the open session's handle record; without a session
    // it is taken as little-endian.
    const bool bigEndian = h && h->capabilityWord1 == 1;
    // Core registers lie packed in index order without padding: sizes of 2, 1 and 4 bytes are read
    // at positions 4, 6 and 7. One wrong size would shift every core register after it.
    size_t position = 4;
    for (const std::string& name : m_registerNames) {
        auto found = m_registerCache.find(name);
        if (found == m_registerCache.end()) continue;
        RegisterCacheEntry& entry = found->second;
        const int n = byteCount(entry.bitSize);
        const uint32_t mask = maskOf(entry.bitSize);
        if (entry.kind == 0) {
            // Without the bulk read the core registers keep what they hold.
            if (!skipBulk) entry.value = mask & bytesToInt(image + position, n, bigEndian);
            position += static_cast<size_t>(n);
            continue;
        }
        uint32_t value = 0;
        // A failed read ends the refresh with the earlier entries already updated; the stale flag
        // then keeps its old state, since it is cleared only after the full pass.
        if (!readBytes(1, static_cast<uint32_t>(entry.index), n, value)) return false;
        entry.value = value & mask;
    }
    m_registersStale = false;
    return true;
}

// Takes no lock itself, so callers hold the link mutex. For a read, value carries the token of the
// variable that receives the result; for a write it is the data.
bool XtTargetComm::registerControl(uint32_t code, uint32_t subKind, uint32_t index, uint32_t value) {
    return m_api.control(controlBlock(code, {subKind, index, value}));
}

// One driver command per byte, so a 2-byte register at 0x80 holding 12 34 (hex) takes two commands
// and gives 0x1234. value is set only when all bytes were read.
bool XtTargetComm::readBytes(uint32_t subKind, uint32_t address, int count, uint32_t& value) {
    // The byte at the lowest address is the most significant.
    uint32_t total = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t result = 0;
        ScopedToken token(&result);
        if (!registerControl(OB_CTL_READ_REGISTER, subKind, address + static_cast<uint32_t>(i), token)) return false;
        total = total << 8 | result;
    }
    value = total;
    return true;
}

// Maps a register kind to the sub-kind of the driver's read command. -1 means that family 4 has no
// such read, and readRegister then fails without calling the driver.
int XtTargetComm::readSubKind(int kind, int family) const {
    switch (kind) {
        case 1: return 1;
        case 3: return 2;
        case 4: return 3;
        case 5: return family == 4 ? 4 : 1;
        case 6: return family == 4 ? 5 : 1;
        default: return family == 4 ? -1 : 1;
    }
}

// Reads from the target, not from the cache, and leaves the cached value as it is.
// readRegisterGroup calls this with the link mutex already held, so that mutex has to be
// recursive.
bool XtTargetComm::readRegister(const std::string& name, uint32_t& value) {
    XuMutexLock lock(&m_mutex);
    int kind = 0, index = 0, bitSize = 0;
    if (!findRegister(name, kind, index, bitSize)) return false;
    if (kind == 0) {
        uint32_t result = 0xFFFFFFFFu;
        ScopedToken token(&result);
        if (!registerControl(OB_CTL_READ_REGISTER, 0, static_cast<uint32_t>(index), token)) return false;
        value = result;
        return true;
    }
    const int family = currentFamily();
    // An option-bit register packs its place into index: the byte address in the low bits and the
    // bit position from bit 24 up. Space 6 is used unless the CPU's ROM type names a memory space
    // that can be found.
    if (kind == 2) {
        int space = 6;
        XCpu* cpu = m_target->getCpu();
        std::string label;
        XCpuMemorySpace found;
        if (cpu && cpu->getStringValue(XVAL_ROM_TYPE, label) && cpu->findMemorySpace(label, found))
            space = found.getId();
        uint8_t byte = 0;
        if (!readMemory(space, static_cast<uint32_t>(index) & 0xFFFF, 1, &byte)) return false;
        // With index 0x05001234 and bitSize 2, a byte of 0xE0 at 0x1234 is shifted right by 5 to 7
        // and masked with 3, giving 3.
        value = (static_cast<uint32_t>(byte) >> ((static_cast<uint32_t>(index) >> 24) & 31)) & maskOf(bitSize);
        return true;
    }
    const int sub = readSubKind(kind, family);
    return sub >= 0 && readBytes(static_cast<uint32_t>(sub), static_cast<uint32_t>(index), byteCount(bitSize), value);
}

bool XtTargetComm::writeRegister(const std::string& name, uint32_t value) {
    int kind = 0, index = 0, bitSize = 0;
    if (!findRegister(name, kind, index, bitSize)) return false;
    XuMutexLock lock(&m_mutex);
    if (kind == 0) {
        if (!registerControl(OB_CTL_WRITE_REGISTER, 0, static_cast<uint32_t>(index), value)) return false;
        m_registersStale = true;
        if (index >= 0 && static_cast<size_t>(index) < m_registerNames.size()) {
            auto found = m_registerCache.find(m_registerNames[static_cast<size_t>(index)]);
            if (found != m_registerCache.end()) found->second.value = value;
        }
        return true;
    }
    if (kind == 2) {
        // Option bits can be written on family 0 only; other families get false before any memory
        // is touched.
        if (currentFamily() != 0) return false;
        const uint32_t address = static_cast<uint32_t>(index) & 0xFFFFFF;
        uint8_t old = 0;
        // The byte is read first because a write replaces all of it, and the neighbouring option
        // bits must survive.
        if (!readMemory(6, address, 1, &old)) return false;
        const uint32_t shift = (static_cast<uint32_t>(index) >> 24) & 15;
        // With shift 4 and bitSize 2 the field is 0x30; writing 1 over an old byte of 0xFF gives
        // 0x10 | 0xCF = 0xDF. The 64-bit arithmetic keeps the shift defined for a bitSize of 32.
        const uint64_t field = ((uint64_t{1} << bitSize) - 1) << shift;
        const uint8_t byte = static_cast<uint8_t>((uint64_t{value} << shift) | (old & ~field));
        return writeMemory(6, address, 1, &byte);
    }
    const uint32_t sub = kind == 3 ? 2 : kind == 4 ? 3 : 1;
    // Runs from the highest address down, so the most significant byte ends at the lowest address,
    // the order readBytes expects. For 0x1234 at 0x80, address 0x81 gets the value ending in 0x34,
    // then 0x80 gets 0x12. A failure midway leaves the later bytes written.
    for (int n = byteCount(bitSize) - 1; n >= 0; --n) {
        if (!registerControl(OB_CTL_WRITE_REGISTER, sub, static_cast<uint32_t>(index + n), value)) return false;
        value >>= 8;
    }
    return true;
}

// The list is cleared first, and after a failure it may hold the registers read up to then, so
// callers must go by the return value.
bool XtTargetComm::readRegisterGroup(const std::string& group, std::vector<TargetRegisterValue>& list) {
    list.clear();
    if (m_target == nullptr) return false;
    XuMutexLock lock(&m_mutex);
    const int family = currentFamily();
    // This path works only after initRegisterCache has filled the cache. It refreshes on each
    // call, whatever the stale flag says.
    if (family != 4 && XuString::equalsNoCase(group, "standard")) {
        if (!refreshRegisterCache(false)) return false;
        for (const std::string& name : m_registerNames) {
            auto found = m_registerCache.find(name);
            if (found == m_registerCache.end()) continue;
            const RegisterCacheEntry& e = found->second;
            list.push_back({e.kind, e.index, e.value, e.bitSize, e.name});
        }
        return true;
    }
    XCpu* cpu = m_target->getCpu();
    std::vector<std::string> names;
    if (cpu == nullptr || !cpu->getRegisterNames(group, names) || names.empty()) return false;
    list.reserve(names.size());
    // Family 4 gets no bulk read and no runs: each register is read on its own, and the first
    // failure ends the group.
    if (family == 4) {
        for (const std::string& name : names) {
            int kind = 0, index = 0, bitSize = 0;
            uint32_t value = 0;
            if (!findRegister(name, kind, index, bitSize) || !readRegister(name, value)) return false;
            list.push_back({kind, index, value, bitSize, name});
        }
        return true;
    }
    // Memory-mapped registers at consecutive addresses are read in runs of
    // up to 252 bytes, one memory read per run.
    const int ioSpace = family == 3 ? 14 : 8;
    const ObHandle* h = m_api.handle();
    const bool bigEndian = h && h->capabilityWord1 == 1;
    // A register waiting for its run to be read; its value stays 0 until flush cuts its bytes out
    // of the buffer.
    struct RunEntry {
        TargetRegisterValue value;
        int bytes;
    };
    std::vector<RunEntry> run;
    uint32_t runStart = 0, runLength = 0;
    // Reads the pending run in one transfer and moves its registers to the list. An empty run
    // counts as success, which covers the first register and groups without any memory-mapped
    // ones.
    auto flush = [&]() {
        if (run.empty()) return true;
        std::vector<uint8_t> buffer(runLength);
        if (!readMemory(ioSpace, runStart, runLength, buffer.data())) return false;
        size_t offset = 0;
        for (RunEntry& r : run) {
            r.value.value = bytesToInt(buffer.data() + offset, r.bytes, bigEndian);
            offset += static_cast<size_t>(r.bytes);
            list.push_back(r.value);
        }
        run.clear();
        return true;
    };
    bool result = true;
    for (const std::string& name : names) {
        int kind = 0, index = 0, bitSize = 0;
        if (!findRegister(name, kind, index, bitSize)) {
            result = false;
            break;
        }
        // These kinds are read at once while a pending run is appended later, so the list can
        // differ in order from names. The mask drops the bit position from the reported index.
        if (kind == 2 || kind == 3 || kind == 4) {
            uint32_t value = 0;
            result = readRegister(name, value);
            list.push_back({kind, index & 0xFFFF, value, bitSize, name});
            if (!result) break;
            continue;
        }
        const int n = byteCount(bitSize);
        const uint32_t address = static_cast<uint32_t>(index);
        // A register joins the run only if it starts right where the run ends: 2 bytes at 0x40 and
        // 1 at 0x42 share a run of 3, while one at 0x44 starts a new run.
        if (!run.empty() && address == runStart + runLength && runLength < 252) {
            runLength += static_cast<uint32_t>(n);
        } else {
            if (!flush()) {
                result = false;
                break;
            }
            runStart = address;
            runLength = static_cast<uint32_t>(n);
        }
        run.push_back({{kind, index, 0, bitSize, name}, n});
    }
    // The last run is still pending when the loop ends and would otherwise be missing from the
    // list.
    if (result && !flush()) result = false;
    return result;
}

}  // namespace velmora::target
