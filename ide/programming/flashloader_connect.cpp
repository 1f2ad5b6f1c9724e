// The flash programmer's connection to the target, its shared helpers, the
// driver error texts, and the flash controller driven by the CPU's keys.
#include <cmath>
#include <cstdlib>

#include <algorithm>

#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xflashloader.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

// ---------------------------------------------------------------------------
// Progress

XFlashLoader::Progress::Progress(bool show, int low, int high, const std::string& title, const std::string& text) {
    if (!show) return;
    CoreRef core;
    m_progress = core->getPromptRouter()->createProgress();
    if (m_progress && !m_progress->begin(low, high, title, text, true, false)) m_progress.reset();
}

XFlashLoader::Progress::~Progress() { end(); }

void XFlashLoader::Progress::setText(const std::string& text) {
    if (m_progress) m_progress->setText(text);
}

void XFlashLoader::Progress::setPos(int position, const std::string& text) {
    m_position = position;
    if (m_progress) m_progress->setPos(position, text);
}

void XFlashLoader::Progress::step(int n) { setPos(m_position + n); }

bool XFlashLoader::Progress::isCanceled() {
    bool canceled = false;
    return m_progress && m_progress->isCanceled(canceled) && canceled;
}

void XFlashLoader::Progress::end() {
    if (!m_progress) return;
    m_progress->end();
    m_progress->release();
    m_progress.reset();
}

// ---------------------------------------------------------------------------
// Shared helpers

XFlashLoader::XFlashLoader() = default;

XFlashLoader::~XFlashLoader() = default;

XtTarget* XFlashLoader::target() {
    CoreRef core;
    XtTarget* t = core->getTargetRegistry()->getCurrentTarget();
    return Link::of(t) ? t : nullptr;
}

Link* XFlashLoader::link() { return Link::of(target()); }

XFlashData* XFlashLoader::data() {
    CoreRef core;
    return core->getFlashData();
}

int XFlashLoader::family() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

bool XFlashLoader::commandsRunning() {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool active = states->isStateActive("commands running");
    XuSingleton<XStateRegistry>::release();
    return active;
}

void XFlashLoader::message(const std::string& text) { data()->addMessage(text); }

bool XFlashLoader::noTarget() { return fail("Unable to access target."); }

bool XFlashLoader::fail(const std::string& text) {
    message(text);
    lastError = kFailed;
    return false;
}

std::string XFlashLoader::romLabel() {
    // The link names spaces by their prefix.
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    return cpu ? cpu->getRomSpacePrefix() : std::string("C");
}

int XFlashLoader::registerSpace() { return family() == 3 ? 14 : 8; }

bool XFlashLoader::readRom(std::uint32_t address, std::uint8_t* buffer, std::uint32_t count) {
    Link* l = link();
    return l != nullptr && l->readMemoryByName(romLabel(), address, count, buffer);
}

// ---------------------------------------------------------------------------
// Connection

bool XFlashLoader::connect() {
    XStateGuard programming("programming");
    try {
        CoreRef core;
        XtTarget* t = target();
        if (t == nullptr) return noTarget();
        const int fam = family();
        // The fifth family is programmed through its in-circuit programmer.
        if (fam == 4) core->getDebugToolRegistry()->setCurrentTool("QuarnFlashIsp");
        Link* l = Link::of(t);
        if (!l->isConnected()) {
            leaveConnected = false;
            const int result = l->connect(true);
            if (result == 2) {
                message("Operation canceled by user.");
                lastError = kCancelled;
                return false;
            }
            if (result != 0) return fail("Unable to connect to target.");
            if (fam != 4 && !l->reset(1)) return fail("Unable to reset target.");
            unlockFlashController();
            std::int32_t status = 0;
            if (fam == 2 && l->getTargetStatus(status) && status == 5)
                message(
                    "In-Circuit Programming(ICP) is disabled because Flash Read Protect is enabled.\r\nTo "
                    "enable ICP, a mass-erase must be done.");
        }
        switch (fam) {
            case 1: writeBlockSize = 10240, readBlockSize = 4090; break;
            case 3: writeBlockSize = readBlockSize = 3800; break;
            case 4: writeBlockSize = readBlockSize = 2048; break;
            default: writeBlockSize = readBlockSize = 1024; break;
        }
        int page = 0;
        if (data()->isFlashSupported(0, std::string()) && t->getIntValue(XVAL_MAP_FLASH_TO_PAGE, page))
            data()->setInternalFlashBase(static_cast<std::uint32_t>(page) << 16);
        return true;
    } catch (...) {
        return false;
    }
}

void XFlashLoader::disconnect() {
    if (leaveConnected) return;
    XStateGuard programming("programming");
    if (Link* l = link())
        if (l->isConnected()) l->disconnect();
    data()->resetCheckedRange();
}

void XFlashLoader::disconnectIfCommandsRunning() {
    if (commandsRunning()) disconnect();
}

bool XFlashLoader::errorText(int code) {
    std::string text = XuString::format("[ERROR] Code (%d) : ", code);
    switch (code) {
        case 1: text += "Target is running"; break;
        case 2: text += "Target is in a halt state"; break;
        case 3: {
            const int fam = family();
            text += fam == 1 || fam == 3 ? "Chip Select or RAM is setup Incorrectly.\n 1) Check RAM range\n 2) Check "
                                           "chip select configuration for Flash/RAM\n"
                                         : "Target is in a reset state";
            break;
        }
        case 4: text += "Target failed self test"; break;
        case 5: text += "Flash burn and verify failed"; break;
        case 160: text += "Flash is protected."; break;
        case 255: text += "Communication error"; break;
        default: text += "Unknown error occurred."; break;
    }
    message(text);
    return false;
}

// ---------------------------------------------------------------------------
// Flash controller

bool XFlashLoader::readFlashRegister(const std::string& key, std::uint8_t& value) {
    const std::string text = data()->getCpuValue(key);
    Link* l = link();
    if (text.empty() || text[0] == '@' || l == nullptr) return false;
    const std::uint32_t address = static_cast<std::uint32_t>(XuString::parseInt(text, 16));
    return l->readMemory(registerSpace(), address, 1, &value);
}

bool XFlashLoader::writeFlashRegister(const std::string& key, std::uint32_t value) {
    Link* l = link();
    if (l == nullptr) {
        message("Unable to access target.");
        return false;
    }
    const std::string text = data()->getCpuValue(key);
    // A register named by a CPU register's name is written only with a key's
    // value (writeFlashRegisterFromKey).
    if (text.empty() || text[0] == '@') return false;
    const std::uint32_t address = static_cast<std::uint32_t>(XuString::parseInt(text, 16));
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    return l->writeMemory(registerSpace(), address, 1, &byte);
}

bool XFlashLoader::writeFlashRegisterFromKey(const std::string& registerKey, const std::string& valueKey) {
    Link* l = link();
    if (l == nullptr) {
        message("Unable to access target.");
        return false;
    }
    std::string reg = data()->getCpuValue(registerKey);
    const std::string valueText = data()->getCpuValue(valueKey);
    if (reg.empty() || valueText.empty()) return false;
    const std::uint32_t value = static_cast<std::uint32_t>(XuString::toInt(valueText, 16)) & 0xFF;
    if (reg[0] == '@') {
        XuString::trim(reg, "@");
        return l->writeRegister(reg, value);
    }
    return writeFlashRegister(registerKey, value);
}

bool XFlashLoader::setFlashController(bool internalEnabled) {
    if (link() == nullptr) {
        message("Unable to access active target.");
        return false;
    }
    const int fam = family();
    if (fam == 3) {
        std::uint8_t byte = 0;
        if (data()->getCpuValue("extct").empty() || !readFlashRegister("extct", byte)) return false;
        const std::int32_t size = static_cast<std::int32_t>(data()->getFlashSize());
        if (!internalEnabled) byte |= 0x30;
        else if (size <= 0x8000) byte = static_cast<std::uint8_t>((byte & ~0x10) | 0x20);
        else if (size <= 0x10000) byte = static_cast<std::uint8_t>((byte & ~0x20) | 0x10);
        else byte &= static_cast<std::uint8_t>(~0x30);
        return writeFlashRegister("extct", byte);
    }
    if (data()->getCpuValue("flashCtrl").empty()) return false;
    if (fam != 1) return true;
    std::uint8_t byte = 0;
    // A control byte that cannot be read is not written back.
    if (!readFlashRegister("flashCtrl", byte)) return false;
    byte = internalEnabled ? static_cast<std::uint8_t>(byte | 0x08) : static_cast<std::uint8_t>(byte & 0xF7);
    return writeFlashRegister("flashCtrl", byte);
}

bool XFlashLoader::prepareRead(std::uint32_t address) {
    Link* l = link();
    if (l == nullptr) {
        message("Unable to access target.");
        return false;
    }
    XFlashData* d = data();
    if (d->isUsingInternalFlash()) {
        setFlashController(true);
        writeFlashRegister("flashUpper", d->getInternalFlashBase() >> 16);
    } else {
        setFlashController(false);
    }
    if (d->isUsingExternalFlash() && d->isRangeProgrammable(1, address, address)) {
        const std::uint8_t command =
            static_cast<std::uint8_t>(XuString::parseInt(d->getDeviceValue("readArray", true), 16));
        return l->writeMemoryByName(romLabel(), address, 1, &command);
    }
    return true;
}

bool XFlashLoader::unlockFlashController() {
    XFlashData* d = data();
    const bool internal = d->isUsingInternalFlash(), external = d->isUsingExternalFlash();
    if (internal) {
        XtTarget* t = target();
        if (t == nullptr) return false;
        if (external) setFlashController(true);
        const std::string factorText = d->getCpuValue("freqdiv");
        const double factor = factorText.empty() ? 0.0 : std::strtod(factorText.c_str(), nullptr);
        int clockType = 0, clock = 0;
        t->getClockType(clockType);
        if (!t->getIntValue(clockType == 1 ? XVAL_PLL_OSC_FREQUENCY : XVAL_FREQUENCY, clock)) clock = 0;
        const double product = std::ceil(static_cast<double>(static_cast<std::uint32_t>(clock)) * factor);
        std::uint32_t divider = product <= 0              ? 0
                                : product >= 4294967295.0 ? 0xFFFFFFFFu
                                                          : static_cast<std::uint32_t>(product);
        const std::string limitText = d->getCpuValue("flashFqMax");
        const std::uint32_t limit =
            limitText.empty() ? 0xFFu : static_cast<std::uint32_t>(XuString::parseInt(limitText, 16));
        if (divider > limit) divider = limit;
        // The key sequence goes before the divider and again before the
        // protection: each of the two writes follows a fresh unlock.
        writeFlashRegister("flashUpper", d->getInternalFlashBase() >> 16);
        writeFlashRegisterFromKey("flashIrq", "flashIrqCmd");
        writeFlashRegisterFromKey("flashKey", "Unlock_Sequence1");
        writeFlashRegisterFromKey("flashKey", "Unlock_Sequence2");
        writeFlashRegister("flashFqDiv", divider & 0xFF);
        writeFlashRegisterFromKey("flashKey", "Unlock_Sequence1");
        writeFlashRegisterFromKey("flashKey", "Unlock_Sequence2");
        writeFlashRegisterFromKey("flashProt", "unprotectFlash");
        return true;
    }
    if (external) return setFlashController(false);
    return true;
}

bool XFlashLoader::runSequence(const std::vector<FlashSequenceStep>& steps, std::uint32_t base) {
    Link* l = link();
    if (steps.empty() || l == nullptr) return false;
    std::vector<std::string> data, addresses;
    for (const FlashSequenceStep& s : steps) {
        if (!s.data.empty()) data.push_back(s.data);
        if (!s.address.empty()) addresses.push_back(s.address);
    }
    // Some but not all bytes with an address: which byte goes where is not
    // known, so nothing is written.
    if (!addresses.empty() && addresses.size() < data.size()) return false;
    const std::string label = romLabel();
    bool ok = true;
    for (size_t i = 0; i < data.size(); ++i) {
        std::uint32_t address = base;
        if (!addresses.empty() && !XuString::equalsNoCase(addresses[i], "XXX"))
            address = base + static_cast<std::uint32_t>(XuString::parseInt(addresses[i], 16));
        const std::uint8_t byte = static_cast<std::uint8_t>(XuString::parseInt(data[i], 16));
        ok = l->writeMemoryByName(label, address, 1, &byte) && ok;
    }
    return ok;
}
