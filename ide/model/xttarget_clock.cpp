// Target operations that interpret its settings: clock type, external bus,
// questions about the CPU, ROM size, algorithm, memory-mode bits and the
// debug clock.
#include "model_services.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xttarget.h"
#include "xustring.h"

// Answers questions about a target from two sources, its own document and its CPU. The yes/no
// hardware questions go through one helper, which takes the target's lock, fetches the CPU and
// answers false when there is none. Clock type, bus select and algorithm are read from the
// document by path, and the algorithm falls back on the CPU. The setters write to the document and
// raise the changed and edited flags. The memory-mode bits and the debug clock are worked out from
// these answers. Methods call each other with the lock held, so the code relies on m_lock being
// re-entrant.
template <class F>
bool XtTarget::cpuQuestion(F question) {
    XuMutexLock lock(&m_lock);
    XCpu* cpu = getCpu();
    return cpu != nullptr && question(cpu);
}

bool XtTarget::hasInternalClock() {
    return cpuQuestion([](XCpu* c) { return c->hasInternalClock(); });
}
bool XtTarget::hasExternalClock() {
    return cpuQuestion([](XCpu* c) { return c->hasExternalClock(); });
}
bool XtTarget::hasWatchdogClock() {
    return cpuQuestion([](XCpu* c) { return c->hasWatchdogClock(); });
}
bool XtTarget::hasPll() {
    return cpuQuestion([](XCpu* c) { return c->hasPll(); });
}
bool XtTarget::hasNvds() {
    return cpuQuestion([](XCpu* c) { return c->hasNvds(); });
}
bool XtTarget::hasInternalRam() {
    return cpuQuestion([](XCpu* c) { return c->hasInternalRam(); });
}
bool XtTarget::hasExternalBus() {
    return cpuQuestion([](XCpu* c) { return c->hasExternalBus(); });
}
bool XtTarget::hasMaccRam() {
    return cpuQuestion([](XCpu* c) { return c->hasMaccRam(); });
}
bool XtTarget::hasFlashRam() {
    return cpuQuestion([](XCpu* c) { return c->hasFlashRam(); });
}
bool XtTarget::hasBusControlMode() {
    return cpuQuestion([](XCpu* c) { return c->hasBusControlMode(); });
}

// All three conditions must hold, and the last one looks in the CPU's document, not in the
// target's own.
bool XtTarget::supportsExternalFlashAutoSelect() {
    return cpuQuestion([](XCpu* c) {
        return c->isFlashSupported() && c->hasExternalFlash() &&
               c->getDocument().exists("/ExtFlash/externalAutoSelect");
    });
}

bool XtTarget::getRomSize(int& size) {
    XCpu* cpu = getCpu();
    return cpu != nullptr && cpu->getRomSize(size);
}

// Type 0 depends on the CPU registry's family number, not on this target's CPU. Types 1 to 4 ask
// the CPU and are therefore unsupported while the target has none.
bool XtTarget::isClockTypeSupported(int number) {
    switch (number) {
        case 0: {
            XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
            return cpus && cpus->getFamilyNumber() == 1;
        }
        case 1: return hasPll();
        case 2: return hasInternalClock();
        case 3: return hasExternalClock();
        case 4: return hasWatchdogClock();
        default: return false;
    }
}

bool XtTarget::getClockType(int& number) {
    XuMutexLock lock(&m_lock);
    std::string text;
    if (!m_document.getText("/Clock/clockType", text)) return false;
    if (clockTypeFromName(text, number)) return true;
    XCpu* cpu = getCpu();
    int cpuType = 0;
    if (cpu && cpu->getIntValue(XVAL_CLOCK_TYPE, cpuType)) {
        postError("Invalid clock type in the target data, using the CPU value");
        number = cpuType;
    }
    return false;
}

bool XtTarget::setClockType(int number, bool /*create*/) {
    XuMutexLock lock(&m_lock);
    std::string name;
    if (isClockTypeSupported(number)) {
        int present = -1;
        std::string text;
        clockTypeName(number, name);
        const bool inFile = m_document.getText("/Clock/clockType", text);
        // Compared by number, not by text, so a stored name that already parses to this number is
        // left alone. Missing or unreadable text is rewritten.
        if (!inFile || !clockTypeFromName(text, present) || present != number) {
            m_document.setText("/Clock/clockType", name, true);
            m_changed = true;
            // Absent from the file, the clock type as read is the CPU's.
            int cpuType = -1;
            XCpu* cpu = getCpu();
            // With no clock type in the file and a CPU value of 2, setting 2 marks the target
            // changed but not edited, while setting 3 marks both.
            if (inFile || !cpu || !cpu->getIntValue(XVAL_CLOCK_TYPE, cpuType) || cpuType != number) m_edited = true;
        }
        return true;
    }
    clockTypeName(number, name);
    XModelServices::get().post("Error", kOutputError,
                               "Invalid clock type (" + name + ") requested for target " + m_name + "\n");
    return false;
}

bool XtTarget::getExternalBusSelect(int& bus) {
    bus = 0;
    XuMutexLock lock(&m_lock);
    if (!hasExternalBus()) return false;
    std::string text;
    if (!m_document.getText("/Memory/externalBusSelect", text)) return false;
    // Other text leaves bus at 0 and still counts as a successful read.
    if (XuString::equalsNoCase(text, "16bit")) bus = 2;
    else if (XuString::equalsNoCase(text, "8bit")) bus = 1;
    return true;
}

bool XtTarget::setExternalBusSelect(int bus) {
    int present = 0;
    // This read is also the precondition: it fails without an external bus or without the element,
    // so only an existing setting is replaced.
    if (!getExternalBusSelect(present)) return false;
    XuMutexLock lock(&m_lock);
    if (bus != present) m_changed = m_edited = true;
    // Numbers other than 1 and 2 are stored as "none", which reads back as 0.
    return m_document.setText("/Memory/externalBusSelect", bus == 2 ? "16bit" : bus == 1 ? "8bit" : "none", true);
}

bool XtTarget::getAlgorithm(std::string& out) {
    XuMutexLock lock(&m_lock);
    std::string text;
    bool found = m_document.getText("/algorithm", text);
    if (!found) {
        XCpu* cpu = getCpu();
        if (cpu == nullptr) return false;
        found = cpu->getStringValue(XVAL_ALGORITHM, text);
        // The OTP device database would answer for CPUs with OTP programming;
        // it belongs to flash and OTP programming and is not consulted here.
    }
    if (found) {
        // Quotes around the value are dropped whichever source it came from; out is written only
        // when a value was found.
        XuString::trim(text, "\"");
        out = text;
    }
    return found;
}

bool XtTarget::getMemoryModeBits(int& byte) {
    bool useFlashRam = true;
    if (!getBoolValue(XVAL_USE_FLASH_RAM, useFlashRam)) useFlashRam = true;
    // 0x30 stays when flash RAM is not used or the size is none of the three below. A ROM of 65536
    // bytes gives 64 and so 0x10; a 16-bit bus then makes it 0x90.
    byte = 0x30;
    bool result = true;
    if (useFlashRam) {
        int rom = 0;
        result = getIntValue(XVAL_ROM_SIZE, rom);
        if (result) {
            unsigned kb = static_cast<unsigned>(rom) / 1024;
            if (kb == 128) byte = 0x00;
            else if (kb == 64) byte = 0x10;
            else if (kb == 32) byte = 0x20;
        }
    }
    // The bus bits are added even after a failed ROM size read; result still carries that failure
    // to the caller.
    if (hasExternalBus()) {
        int bus = 0;
        if (!getExternalBusSelect(bus)) return false;
        if (bus == 1) byte |= 0x40;
        if (bus == 2) byte |= 0x80;
    }
    return result;
}

bool XtTarget::updateDebugClock(bool useClockFrequency) {
    if (!m_comm->isConnected()) return false;
    XuMutexLock lock(&m_lock);
    XCpuRegistry* cpus = XModelServices::get().cpuRegistry;
    if (!cpus || cpus->getFamilyNumber() != 1) return true;
    int frequency = 0;
    // The condition groups as (useClockFrequency || !hasPll()), so the PLL oscillator value is
    // read only for a CPU with a PLL when the caller did not ask for the clock frequency.
    bool read = getIntValue(useClockFrequency || !hasPll() ? XVAL_FREQUENCY : XVAL_PLL_OSC_FREQUENCY, frequency);
    XDebugToolRegistry* tools = XModelServices::get().debugToolRegistry;
    XDebugTool* tool = tools ? tools->getCurrentTool() : nullptr;
    if (tool == nullptr) return false;
    bool useAltFreq = false;
    if (!tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, useAltFreq)) useAltFreq = false;
    // The flag is inverted because setDebugClock asks whether to use the standard clock.
    if (read) m_comm->setDebugClock(frequency, !useAltFreq);
    return true;
}
