// The debug windows' way to the debugger.
#include "debugaccess.h"

#include <cstdlib>

#include "cmdinterpreter.h"
#include "debugger.h"
#include "debuginfo.h"
#include "mainframe.h"
#include "stackmanager.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xttarget.h"

namespace {
DebugAccess g_debugger;
// Never null: it starts at g_debugger, and setCurrent turns null back into that.
DebugAccess* g_current = &g_debugger;
}  // namespace

DebugAccess& DebugAccess::current() { return *g_current; }
// The pointer is borrowed: the object must live as long as it is set here, so setCurrent(nullptr)
// has to come before it is destroyed.
void DebugAccess::setCurrent(DebugAccess* access) { g_current = access ? access : &g_debugger; }

// The register, cycle and unit calls test Debugger::exists first; without a debugger they answer
// false and leave their output arguments untouched.
bool DebugAccess::readRegisterGroupText(std::string& text, unsigned group) {
    return Debugger::exists() && Debugger::instance().readRegisterGroupText(text, group);
}

bool DebugAccess::writeRegisterText(const std::string& name, const std::string& value) {
    return Debugger::exists() && Debugger::instance().writeRegisterText(name, value);
}

bool DebugAccess::getClockCycles(uint32_t& count) {
    return Debugger::exists() && Debugger::instance().getClockCycles(count);
}

bool DebugAccess::setClockCycles(const std::string& text) {
    return Debugger::exists() && Debugger::instance().setClockCycles(text);
}

double DebugAccess::clockFrequency() {
    if (!XCoreConfig::exists()) return 0;
    XtTarget* target = getActiveTarget();
    if (!target) return 0;
    int hertz = 0;
    // The number is tried first. If it is missing or not positive, the same value is read as text,
    // so a target that keeps "11059200" as a string still gives a frequency.
    if (target->getIntValue(XVAL_FREQUENCY, hertz) && hertz > 0) return hertz;
    std::string text;
    if (!target->getStringValue(XVAL_FREQUENCY, text)) return 0;
    // strtod stops at the first character that is not part of a number: "12000000 Hz" gives
    // 12000000, and text with no leading number gives 0, the answer for unknown.
    return std::strtod(text.c_str(), nullptr);
}

bool DebugAccess::readUnits(const std::string& address, std::string& values, unsigned count, int unitBits) {
    if (!Debugger::exists()) return false;
    Debugger& d = Debugger::instance();
    if (unitBits == 16) return d.readShorts(address, values, count);
    if (unitBits == 32) return d.readLongs(address, values, count);
    // Any width other than 16 or 32 is handled as bytes, not refused.
    return d.readChars(address, values, count);
}

bool DebugAccess::writeUnits(const std::string& address, const std::string& values, unsigned count, int unitBits) {
    if (!Debugger::exists()) return false;
    Debugger& d = Debugger::instance();
    if (unitBits == 16) return d.writeShorts(address, values, count);
    if (unitBits == 32) return d.writeLongs(address, values, count);
    return d.writeChars(address, values, count);
}

std::string DebugAccess::runCommand(const std::string& line) { return interpretCommand(line); }

// The stack methods from here on pair acquire with release inside one call; a new early return
// between the two would leave a reference held.
void DebugAccess::clearCallStack() {
    StackManager* stack = StackManager::acquire();
    stack->clear();
    StackManager::release();
}

void DebugAccess::refreshCallStack() {
    StackManager* stack = StackManager::acquire();
    stack->refresh();
    StackManager::release();
}

std::string DebugAccess::callStackText(int options) {
    StackManager* stack = StackManager::acquire();
    // Copied into a local while the reference is held, so the result does not depend on the stack
    // after the release.
    std::string text = stack->getText(options);
    StackManager::release();
    return text;
}

bool DebugAccess::callStackEmpty() {
    StackManager* stack = StackManager::acquire();
    const bool empty = stack->isEmpty();
    StackManager::release();
    return empty;
}

void DebugAccess::selectFrame(int index) {
    StackManager* stack = StackManager::acquire();
    stack->selectFrame(index);
    StackManager::release();
}

int DebugAccess::currentFrame() {
    StackManager* stack = StackManager::acquire();
    const int index = stack->findCurrentFrame();
    StackManager::release();
    return index;
}

std::string DebugAccess::framePath(int index) {
    StackManager* stack = StackManager::acquire();
    std::string path = stack->getFrameFile(index);
    StackManager::release();
    return path;
}

int DebugAccess::frameLine(int index) {
    StackManager* stack = StackManager::acquire();
    const int line = stack->getFrameLine(index);
    StackManager::release();
    return line;
}

bool DebugAccess::showSourceLine(const std::string& path, int line) {
    return line > 0 && ::showSourceLine(path, static_cast<uint32_t>(line));
}

void DebugAccess::openSourceLocation(const std::string& path) {
    // Without a main window the request is dropped.
    if (MainFrame* frame = mainFrame()) frame->openSourceLocation(path, true);
}

bool DebugAccess::fillMemory(int spaceId, const std::string& value, uint32_t start, uint32_t end) {
    return Debugger::fillMemory(spaceId, value, start, end);
}

bool DebugAccess::saveMemory(int format, int spaceId, const std::string& fileName, int firstColumn, int lineWidth,
                             uint32_t start, uint32_t end) {
    switch (format) {
        case 1: return Debugger::saveMemoryHex(spaceId, fileName, start, end);
        case 2: return Debugger::saveMemoryBinary(spaceId, fileName, start, end);
        // Text is the fallback for every format but 1 and 2, and the one that uses firstColumn and
        // lineWidth.
        default: return Debugger::saveMemoryText(spaceId, fileName, firstColumn, lineWidth, start, end);
    }
}

bool DebugAccess::loadMemory(int format, int spaceId, const std::string& fileName, uint32_t start, uint32_t end) {
    switch (format) {
        case 1: return Debugger::loadMemoryHex(spaceId, fileName, start, end);
        // For binary the caller's end is not passed on; the limit handed down is the highest
        // 32-bit address.
        case 2: return Debugger::loadMemoryBinary(spaceId, fileName, start, 0xFFFFFFFFu);
        default: return Debugger::loadMemoryText(spaceId, fileName, start, end);
    }
}

// Both outputs are reset first, so a false return leaves no CRC and block 0. After a true return
// crcBlock may be nonzero although crcOffered is false, so crcOffered is the one to test.
bool DebugAccess::crcFacts(bool& crcOffered, int& crcBlock) {
    crcOffered = false;
    crcBlock = 0;
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XDebugToolRegistry* tools = core->getDebugToolRegistry();
    XCpu* cpu = cpus ? cpus->getCurrentCpu() : nullptr;
    XDebugTool* tool = tools ? tools->getCurrentTool() : nullptr;
    if (!cpu || !tool) return false;
    const bool hasBlock = cpu->getIntValue(XVAL_CRC_BLOCK, crcBlock);
    // cpus needs no null test here, because cpu can only be set when cpus was.
    crcOffered = hasBlock && !tool->isSimulator(true) && cpus->isFlashSupported() &&
                 !(cpus->getFamilyNumber() == 2 && tool->isEmulator());
    return true;
}
