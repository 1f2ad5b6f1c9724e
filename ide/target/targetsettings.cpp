// The target settings record sent with control 260 right after a driver is
// opened: the CPU, clocks and memory layout the driver needs to drive the
// part, and by CPU family chip selects, bus settings, voltages or option
// bits. Sending it starts the event thread when none runs.
#include <algorithm>
#include <cstring>

#include "controlblock.h"
#include "coreref.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xflashdata.h"
#include "xttargetcomm.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// Writes fields at their byte offsets of the record.
class RecordWriter {
public:
    explicit RecordWriter(ObTargetSettings& record) : m_bytes(reinterpret_cast<uint8_t*>(&record)) {}
    void u8(size_t offset, uint32_t value) { m_bytes[offset] = static_cast<uint8_t>(value); }
    void u16(size_t offset, uint32_t value) {
        const uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(m_bytes + offset, &v, 2);
    }
    void u32(size_t offset, uint32_t value) { std::memcpy(m_bytes + offset, &value, 4); }
    void f32(size_t offset, float value) { std::memcpy(m_bytes + offset, &value, 4); }
    void text(size_t offset, const std::string& s, size_t width) {
        std::memcpy(m_bytes + offset, s.data(), std::min(s.size(), width));
    }

private:
    uint8_t* m_bytes;
};

}  // namespace

bool XtTargetComm::buildSettings(ObTargetSettings& record) {
    CoreRef core;
    XtTarget* t = m_target;
    XCpu* cpu = t->getCpu();
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    std::string cpuName, family;
    if (!t->getStringValue(XVAL_CPU, cpuName) || !t->getStringValue(XVAL_CPU_FAMILY, family) || tool == nullptr)
        return false;
    int toolKind = tool->getKind();
    tool->getIntValue(XTOOLVAL_COMM_TYPE, toolKind);
    const bool flashIsp = toolKind == 11;
    int clockType = 0, frequency = 0;
    if (!flashIsp && (!t->getIntValue(XVAL_CLOCK_TYPE, clockType) || !t->getIntValue(XVAL_FREQUENCY, frequency)))
        return false;

    record = ObTargetSettings{};
    RecordWriter w(record);
    w.u32(0, sizeof(ObTargetSettings));
    w.text(4, XuString::upperCopy(cpuName), 32);
    if (!flashIsp) {
        w.u32(36, clockType == 2 ? 1 : 0);
        w.u32(40, static_cast<uint32_t>(frequency));
        int oscillator = 0;
        const bool pll = clockType == 1 && t->getIntValue(XVAL_PLL_OSC_FREQUENCY, oscillator);
        const int debugClock = pll ? oscillator : frequency;
        w.u32(44, static_cast<uint32_t>(debugClock));
        m_debugClock = debugClock;
    }
    XFlashData* flash = core->getFlashData();
    if (t->hasFlashRam()) {
        const unsigned size = flash->getFlashSize();
        w.u32(48, size == 0 ? 0 : (size + 1) & ~1u);
    } else {
        int romSize = 0;
        if (cpu->getIntValue(XVAL_ROM_SIZE, romSize)) w.u32(48, static_cast<uint32_t>(romSize));
    }

    const int familyNumber = core->getCpuRegistry()->getFamilyNumber();
    switch (familyNumber) {
        case 1: {
            bool adl = false;
            int pc = 0, spl = 0, sps = 0;
            if (!t->getBoolValue(XVAL_USE_ADL_MODE, adl) || !t->getIntValue(XVAL_PC, pc) ||
                !t->getIntValue(XVAL_SPL_STACK_PTR, spl) || !t->getIntValue(XVAL_SPS_STACK_PTR, sps))
                return false;
            w.u8(52, adl ? 1 : 0);
            w.u32(56, static_cast<uint32_t>(pc));
            w.u32(60, static_cast<uint32_t>(spl));
            w.u32(64, static_cast<uint32_t>(sps));
            bool hintUpper = true;
            tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, hintUpper);
            w.u32(68, hintUpper ? 0 : 1);
            int lower = 0, upper = 0;
            if (flash->getExtRamLower(lower)) {
                w.u32(72, static_cast<uint32_t>(lower));
                w.u32(76, flash->getExtRamUpper(upper) ? static_cast<uint32_t>(upper - lower) : 4096u);
            } else {
                w.u32(72, static_cast<uint32_t>(spl - 4096));
                w.u32(76, 4096);
            }
            bool useRam = false, useMacc = false, useFlash = false;
            if (t->hasInternalRam()) t->getBoolValue(XVAL_USE_INTERNAL_DATA_RAM, useRam);
            if (t->hasMaccRam()) t->getBoolValue(XVAL_USE_MACC_RAM, useMacc);
            w.u8(80, useRam);
            w.u8(81, useMacc);
            if (useRam || useMacc) {
                int page = 0;
                if (!t->getIntValue(XVAL_MAP_RAM_TO_PAGE, page)) return false;
                w.u8(82, static_cast<uint32_t>(page));
            }
            if (t->hasFlashRam()) t->getBoolValue(XVAL_USE_FLASH_RAM, useFlash);
            w.u8(83, useFlash);
            int waitStates = 4;
            if (!t->getIntValue(XVAL_WAIT_STATES, waitStates)) waitStates = 4;
            w.u8(84, static_cast<uint32_t>(waitStates));
            if (useFlash) {
                int page = 0;
                if (!t->getIntValue(XVAL_MAP_FLASH_TO_PAGE, page)) return false;
                w.u8(85, static_cast<uint32_t>(page));
            }
            const bool busModes = t->hasBusControlMode();
            for (int cs = 0; cs < 4; ++cs) {
                for (int field = 0; field < 4; ++field) {
                    if (field == 3 && !busModes) continue;
                    int value = 0;
                    if (!t->getIntValue(XVAL_CS0_LOWER + 4 * cs + field, value)) return false;
                    w.u8(86 + 4 * cs + field, static_cast<uint32_t>(value));
                }
            }
            break;
        }
        case 0: {
            bool targetConfig = false;
            w.u32(52, cpu->getBoolValue(XVAL_HAS_TARGET_CONFIG, targetConfig) && targetConfig ? 1 : 0);
            if (cpu->hasClockFrequencies()) {
                std::string list;
                t->getStringValue(XVAL_FREQUENCIES, list);
                std::vector<std::string> items;
                XuString::tokenize(list, items, ",");
                uint32_t n = 0;
                for (const std::string& item : items) {
                    if (n == 10) break;
                    w.u32(1092 + 4 * n, static_cast<uint32_t>(XuString::toInt(XuString::trimmed(item, " \t"), 10)));
                    ++n;
                }
                w.u32(1132, n);
            }
            break;
        }
        case 3: {
            int select = 0;
            if (!t->hasExternalBus() || !t->getIntValue(XVAL_EXTERNAL_BUS_SELECT, select) || select == 0) break;
            w.u32(52, select == 1 ? 8 : select == 2 ? 16 : 0);
            for (int k = 0; k < 6; ++k) {
                const int base = XVAL_CS0_ENABLED + 7 * k;
                bool enabled = false;
                if (!t->getBoolValue(base, enabled) || !enabled) continue;
                bool flag = false;
                uint32_t flags = 0x80;
                if (t->getBoolValue(base + 1, flag) && flag) flags |= 0x40;
                if (t->getBoolValue(base + 2, flag) && flag) flags |= 0x20;
                if (t->getBoolValue(base + 3, flag) && !flag) flags |= 0x10;
                int wait = 0, postRead = 0;
                uint32_t timing = 0;
                if (t->getIntValue(base + 4, wait)) timing |= static_cast<uint32_t>(wait) & 0x0F;
                if (t->getIntValue(base + 5, postRead)) timing |= (static_cast<uint32_t>(postRead) & 0x0F) << 4;
                std::string port;
                t->getStringValue(base + 6, port);
                w.u8(56 + 3 * k, flags);
                w.u8(57 + 3 * k, timing);
                w.u8(58 + 3 * k, port.empty() ? 0 : static_cast<uint8_t>(port[0]));
            }
            break;
        }
        case 4: {
            uint16_t vpp = 0;
            flash->getRunVpp(vpp);
            w.u16(52, vpp);
            std::string sequence;
            // The field holds 257 characters and its terminator; a longer
            // sequence is cut there.
            if (flash->getInitSequence(sequence)) w.text(54, sequence, 257);
            w.u32(312, static_cast<uint32_t>(cpu->getRamPageCount()));
            w.u16(316, 0);
            break;
        }
        default: {
            std::string tvcc;
            float volts = 0.0f;
            if (t->getStringValue(XVAL_VOLTAGE, tvcc) &&
                !XuString::equalsNoCase(XuString::trimmed(tvcc, " \t"), "Standalone"))
                volts = std::strtof(tvcc.c_str(), nullptr);
            w.f32(52, volts);
            int mask = 0;
            XCpuUserOptions options;
            if (t->getIntValue(XVAL_OPTION_BITS_MASK, mask) && cpu->getUserOptions(options)) {
                uint32_t word = 0xFFFFFFFFu;
                readOptionBits(static_cast<uint32_t>(mask), word);
                w.u32(56, ~word);
            }
            uint32_t flags = 0;
            bool on = false;
            if (cpu->getBoolValue(XVAL_HAS_OTP_PROGRAMMING, on) && on) flags |= 1;
            if (tool->isOtpProgrammer()) flags |= 2;
            on = false;
            if (cpu->getBoolValue(XVAL_HAS_LINEAR_ADDRESS, on) && on) flags |= 4;
            w.u32(60, flags);
            int image = 0;
            w.u16(64, cpu->getIntValue(XVAL_FPGA_IMAGE, image) ? static_cast<uint32_t>(image) : 0);
            image = 1;
            w.u16(66, cpu->getIntValue(XVAL_FIRMWARE_IMAGE, image) ? static_cast<uint32_t>(image) : 1);
            break;
        }
    }
    return true;
}

bool XtTargetComm::initializeAfterOpen(bool rebuild) {
    CoreRef core;
    if (m_target == nullptr || m_target->getCpu() == nullptr) return false;
    if (rebuild) {
        ObTargetSettings record{};
        if (!buildSettings(record)) return false;
        m_settings = record;
    }
    {
        XuMutexLock lock(&m_mutex);
        ObControlBlock block = controlBlock(OB_CTL_CONNECT);
        std::memcpy(block.params, &m_settings, sizeof m_settings);
        m_registersStale = true;
        if (!m_api.control(block)) return false;
        if (!m_eventThread.joinable()) startEventThread();
    }
    return true;
}

}  // namespace velmora::target
