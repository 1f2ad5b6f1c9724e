// Typed target access: the small operations through which the debugger
// windows, the command language, the call stack, the watches and the
// stepping reach the target. Typed addresses (what a debug address or an
// address text goes down to the link as), registers by name, the program
// counter and the frame pointer as address texts, a register group as one
// line, the cycle counter and the debug clock, the emulator's trace buffer,
// address arithmetic and disassembly.
//
// Every operation needs the active target with a connected link (formatAddress
// and the typed addresses, but offsetAddress, only a current CPU) and answers
// false, reporting nothing, without it; the link serialises its own driver
// calls, so these take no debugger mutex and run on whichever thread calls
// them.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "configuration.h"
#include "debugger.h"
#include "debuggertargetaccess.h"
#include "debuginfo.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;
using velmora::target::TargetAddress;
using velmora::target::withoutSpaceTag;

namespace {

// The defaults of codeSpaceOf, which stand when there is no CPU, it has no ROM type, or its ROM
// type is a name memorySpaceIdFromName refuses.
constexpr int kSpaceRom = 6, kSpaceErom = 12;

// Looked up anew by every operation and never stored, so a change of the active target takes
// effect at the next call. Null means not connected, and callers must test for it.
Link* connectedLink() {
    XtTarget* target = getActiveTarget();
    if (!isTargetConnected(target)) return nullptr;
    return Link::of(target);
}

// Does not ask for a connection, so methods that read the hardware test connectedLink as well.
XCpu* targetCpu() {
    XtTarget* target = getActiveTarget();
    return target ? target->getCpu() : nullptr;
}

Configuration* activeConfiguration(Project** projectOut = nullptr) {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    // The cast gives null both for no active project and for a project of another class; the
    // configuration is then null too.
    Project* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    if (projectOut) *projectOut = project;
    return project ? project->getActiveConfiguration() : nullptr;
}

// The space of program-counter texts: the CPU's ROM space, the Morva
// family's space 12 by default.
int codeSpaceOf(const XCpu* cpu) {
    int space = currentFamilyNumber() == 3 ? kSpaceErom : kSpaceRom;
    std::string name;
    int id = -1;
    // The look-up writes to its own variable, so a name it refuses cannot disturb the default
    // already in space.
    if (cpu && cpu->getStringValue(XVAL_ROM_TYPE, name) && memorySpaceIdFromName(name, id)) space = id;
    return space;
}

// The value's low bits of a width: widths of 64 and more keep everything.
uint64_t widthMask(int width) {
    // Zero and negative widths count as one bit. Widths from 64 are split off because shifting a
    // 64-bit value by 64 or more is undefined; a width of 12 gives 0xFFF.
    if (width < 2) return 1;
    if (width >= 64) return ~0ull;
    return (1ull << width) - 1;
}

// The value a debug address carries in its space: the 24 bits below the
// tag when the tag names a space, else the whole address.
uint32_t valueInSpace(uint32_t debugAddress, int space) {
    // With a space found, 0x12003456 gives 0x003456; with -1 all 32 bits count as the address.
    return space != -1 ? debugAddress & 0x00FFFFFFu : debugAddress;
}

}  // namespace

// --- typed wrappers ---

bool DebuggerTargetAccess::readChars(const std::string& a, std::string& v, unsigned n) {
    // The wrappers here only fix the element type; address text, count and result pass through
    // readMemory or writeMemory unchanged.
    return readMemory(a, v, n, kTypeChar);
}
bool DebuggerTargetAccess::readShorts(const std::string& a, std::string& v, unsigned n) {
    return readMemory(a, v, n, kTypeShort);
}
bool DebuggerTargetAccess::readInts(const std::string& a, std::string& v, unsigned n) {
    return readMemory(a, v, n, kTypeInt);
}
bool DebuggerTargetAccess::readLongs(const std::string& a, std::string& v, unsigned n) {
    return readMemory(a, v, n, kTypeLong);
}
bool DebuggerTargetAccess::readFloats(const std::string& a, std::string& v, unsigned n) {
    return readMemory(a, v, n, kTypeFloat);
}
bool DebuggerTargetAccess::readDoubles(const std::string& a, std::string& v, unsigned n) {
    return readMemory(a, v, n, kTypeDouble);
}
bool DebuggerTargetAccess::readConstPointer(const std::string& a, std::string& v) {
    // The pointer forms have no count and transfer exactly one element.
    return readMemory(a, v, 1, kTypeConstPointer);
}
bool DebuggerTargetAccess::readNearPointer(const std::string& a, std::string& v) {
    return readMemory(a, v, 1, kTypeNearPointer);
}
bool DebuggerTargetAccess::readFarPointer(const std::string& a, std::string& v) {
    return readMemory(a, v, 1, kTypeFarPointer);
}
bool DebuggerTargetAccess::readPointer(const std::string& a, std::string& v) {
    return readMemory(a, v, 1, kTypePointer);
}
bool DebuggerTargetAccess::readIoPointer(const std::string& a, std::string& v) {
    return readMemory(a, v, 1, kTypeIoPointer);
}
bool DebuggerTargetAccess::writeChars(const std::string& a, const std::string& v, unsigned n) {
    return writeMemory(a, v, n, kTypeChar);
}
bool DebuggerTargetAccess::writeShorts(const std::string& a, const std::string& v, unsigned n) {
    return writeMemory(a, v, n, kTypeShort);
}
bool DebuggerTargetAccess::writeInts(const std::string& a, const std::string& v, unsigned n) {
    return writeMemory(a, v, n, kTypeInt);
}
bool DebuggerTargetAccess::writeLongs(const std::string& a, const std::string& v, unsigned n) {
    return writeMemory(a, v, n, kTypeLong);
}
bool DebuggerTargetAccess::writeFloats(const std::string& a, const std::string& v, unsigned n) {
    return writeMemory(a, v, n, kTypeFloat);
}
// Takes no count, unlike the writes of the other number types: one value per call.
bool DebuggerTargetAccess::writeDouble(const std::string& a, const std::string& v) {
    return writeMemory(a, v, 1, kTypeDouble);
}
bool DebuggerTargetAccess::writeConstPointer(const std::string& a, const std::string& v) {
    return writeMemory(a, v, 1, kTypeConstPointer);
}
bool DebuggerTargetAccess::writeNearPointer(const std::string& a, const std::string& v) {
    return writeMemory(a, v, 1, kTypeNearPointer);
}
bool DebuggerTargetAccess::writeFarPointer(const std::string& a, const std::string& v) {
    return writeMemory(a, v, 1, kTypeFarPointer);
}

bool DebuggerTargetAccess::readChars(const std::string& addressText, std::string& text, int count) {
    // Refused before the cast, which would turn -1 into a request for 4294967295 characters.
    if (count < 0) return false;
    return readMemory(addressText, text, static_cast<unsigned>(count), kTypeChar);
}

bool DebuggerTargetAccess::parseAddress(const std::string& text, uint32_t& address, int* spaceId) {
    uint32_t value = 0;
    int space = -1;
    if (!parseAddressText(text, value, space)) return false;
    // The outputs are written only once the text has parsed, so a failed call leaves the caller's
    // values alone. The space may be passed as null when it is of no interest.
    address = value;
    if (spaceId) *spaceId = space;
    return true;
}

// --- typed addresses ---

bool DebuggerTargetAccess::makeTargetAddress(uint32_t value, int spaceId, TargetAddress& at) const {
    // Family 3 keeps all 32 bits here; for the other families a tag left in the value must go
    // before it is used as an address within the space.
    if (currentFamilyNumber() != 3) value = withoutSpaceTag(value);
    // Answered before the CPU is looked up, so a plain address can be made without one.
    if (spaceId == -1) {
        at = TargetAddress::plain(value);
        return true;
    }
    XCpu* cpu = currentCpu();
    XCpuMemorySpace space;
    if (!cpu || !cpu->getMemorySpace(spaceId, space)) return false;
    const int bits = space.getAddressSize();
    // The value wraps to the width of the space instead of being refused: with 16 bits 0x12345
    // becomes 0x2345. The bounds keep the shift defined, and a width of 0 or of 32 and more leaves
    // the value as it is.
    if (bits > 0 && bits < 32) value &= (1u << bits) - 1;
    at = TargetAddress{spaceId, value, bits};
    return true;
}

bool DebuggerTargetAccess::targetAddressOf(std::uint32_t debugAddress, TargetAddress& at) const {
    // Tested here because makeTargetAddress would accept an untagged address even without a CPU.
    if (!currentCpu()) return false;
    const int space = spaceOfDebugAddress(debugAddress);
    // The tag is cut off before the call, since makeTargetAddress leaves the value whole for
    // family 3.
    return makeTargetAddress(valueInSpace(debugAddress, space), space, at);
}

bool DebuggerTargetAccess::parseTargetAddress(const std::string& text, TargetAddress& at) const {
    uint32_t value = 0;
    int space = -1;
    return parseAddressText(text, value, space) && makeTargetAddress(value, space, at);
}

std::uint32_t DebuggerTargetAccess::debugAddressOf(const TargetAddress& at) const {
    // The way back from targetAddressOf. The tag is ORed in, so the value must not reach into the
    // tag's bits; a plain address gets none.
    return at.space == -1 ? at.value : at.value | spaceBitsOfSpace(at.space);
}

bool DebuggerTargetAccess::offsetAddress(const std::string& baseText, uint32_t offset, TargetAddress& at) {
    if (!connectedLink()) return false;
    uint32_t base = 0;
    int space = -1;
    // The sum is made before makeTargetAddress masks it, so it wraps inside the space: in a 16-bit
    // space 0xFFF0 plus 0x20 gives 0x10. An offset of 0xFFFFFFFF steps back by one.
    return parseAddressText(baseText, base, space) && makeTargetAddress(base + offset, space, at);
}

// --- registers and locations ---

bool DebuggerTargetAccess::readPC(std::string& text) {
    Link* link = connectedLink();
    XCpu* cpu = targetCpu();
    if (!link || !cpu) return false;
    uint32_t value = 0;
    if (!link->readRegister("PC", value)) return false;
    std::string pc;
    // The register holds a bare number; the space in the text comes from the CPU data. Formatting
    // into a local keeps the caller's text intact on failure.
    if (!formatAddressText(pc, value, codeSpaceOf(cpu))) return false;
    text = pc;
    return true;
}

// Tries the project's compiler option first, then the CPU's default model, then the first model
// the CPU lists, and ends at 1. It always gives a number, so callers cannot tell a fallback from a
// configured model.
int DebuggerTargetAccess::getMemoryModelIndex() {
    Configuration* configuration = activeConfiguration();
    XCpu* cpu = currentCpu();
    if (!configuration || !cpu) return 1;
    std::string name;
    if (!configuration->getOption("Compiler", "model", name)) cpu->getStringValue(XVAL_MEMORY_MODEL, name);
    int model = 1;
    if (memoryModelFromName(name, model)) return model;
    std::string fallback;
    // Reached when the name found above is not a known model, for example an option value that
    // memoryModelFromName refuses.
    if (cpu->getStringValue(XVAL_MEMORY_MODEL, fallback) && memoryModelFromName(fallback, model)) return model;
    std::vector<int> models;
    if (cpu->getMemoryModelNames(models) && !models.empty()) return models.front();
    return 1;
}

bool DebuggerTargetAccess::readFramePointer(std::string& text) {
    Link* link = connectedLink();
    XCpu* cpu = targetCpu();
    // An active configuration is demanded here, because getMemoryModelIndex would otherwise answer
    // 1 and the frame pointer would be read by an assumed model.
    if (!link || !cpu || !activeConfiguration()) return false;
    XCpuMemoryModel model;
    if (!cpu->getMemoryModel(getMemoryModelIndex(), model)) return false;
    std::vector<std::string> registers;
    model.getFramePtrRegs(registers);
    bool found = false;
    uint32_t value = 0;
    // The model may list several registers; the first one the link can read wins, so their order
    // matters.
    for (const std::string& name : registers)
        if (link->readRegister(name, value)) {
            found = true;
            break;
        }
    if (!found) return false;
    XCpuMemorySpace space;
    if (!cpu->findMemorySpace(model.getSpacePrefix(), space)) return false;
    const int bits = space.getAddressSize();
    // A register can be wider than the space's addresses; the surplus high bits are dropped, so
    // that 0x12FFF0 in a 16-bit space becomes 0xFFF0.
    if (bits > 0 && bits < 32) value &= (1u << bits) - 1;
    std::string fp;
    if (!formatAddressText(fp, value, space.getId())) return false;
    text = fp;
    return true;
}

bool DebuggerTargetAccess::readRegisterText(const std::string& name, std::string& text) {
    Link* link = connectedLink();
    uint32_t value = 0;
    if (!link || !link->readRegister(name, value)) return false;
    // Upper-case hexadecimal without prefix or padding: 255 gives "FF" and 0 gives "0".
    text = XuString::format("%X", value);
    return true;
}

bool DebuggerTargetAccess::writeRegisterText(const std::string& name, const std::string& valueText) {
    Link* link = connectedLink();
    uint32_t value = 0;
    int space = -1;
    // The value is read by the address parser, so a space prefix is accepted; the space itself is
    // then ignored and only the number is written.
    if (!link || !parseAddressText(valueText, value, space)) return false;
    return link->writeRegister(name, value);
}

bool DebuggerTargetAccess::readRegisterGroupText(std::string& text, unsigned groupIndex) {
    XCpu* cpu = targetCpu();
    if (!connectedLink() || !cpu) return false;
    std::vector<std::string> groups;
    cpu->getRegisterGroupNames(groups);
    // Only the low 16 bits select the group, in the order of the CPU data: 0x10002 means group 2.
    const unsigned index = groupIndex & 0xFFFFu;
    if (index >= groups.size()) return false;
    return formatRegisterGroup(groups[index], text);
}

bool DebuggerTargetAccess::formatRegisterGroup(const std::string& groupName, std::string& text) {
    Link* link = connectedLink();
    std::vector<velmora::target::TargetRegisterValue> registers;
    if (!link || !link->readRegisterGroup(groupName, registers)) return false;
    std::string line;
    for (const auto& r : registers) {
        // Rounds up to whole hexadecimal digits: 8 bits give 2, 12 give 3 and 1 bit gives 1.
        const int digits = (r.bitSize + 3) / 4;
        // The digit count is only a minimum for the format, so bits above the register's width
        // must be masked off or they would lengthen the field.
        const uint64_t value = static_cast<uint64_t>(r.value) & widthMask(r.bitSize);
        line += r.name + XuString::format("=%0*llX ", digits, static_cast<unsigned long long>(value));
    }
    // The blank behind the last register becomes the line end. A group without registers still
    // succeeds, with an empty text.
    if (!line.empty()) line.back() = '\r';
    text = line;
    return true;
}

// Returns no status: on each early return both outputs keep what the caller put in. Callers
// therefore preset them, as the steps do with 0xFFFFFFFF, to recognise that no range was found.
void DebuggerTargetAccess::getLineAddressRange(uint32_t& low, uint32_t& high, bool instructionOnly) {
    if (!getActiveTarget()) return;
    std::string pcText = m_debugger.stopPcText();
    // The text kept from the stop is preferred; the register is read only when there is none.
    if (pcText.empty() && !readPC(pcText)) return;
    std::vector<std::string> items;
    // The text may be a comma list, of which the first item that is not empty counts.
    Readers::splitCommaList(pcText, items);
    std::string first;
    for (const std::string& item : items)
        if (!item.empty()) {
            first = item;
            break;
        }
    if (first.empty()) return;
    uint32_t address = 0;
    int space = -1;
    if (!parseAddressText(first, address, space)) return;
    if (instructionOnly) {
        // Equal bounds make stepInto fall back to a single instruction step.
        low = high = address;
    } else {
        uint32_t lo = 0, hi = 0;
        Readers::getLineAddressRange(spaceBitsOfSpace(space) | address, lo, hi);
        // The line query answers in debug addresses; the steps work on the
        // address within the space.
        lo = withoutSpaceTag(lo);
        hi = withoutSpaceTag(hi);
        // An inverted range, or one spanning more than 4096, shrinks to its first address: from
        // 0x1000, an end of 0x2000 is kept but 0x2001 gives 0x1000.
        if (hi < lo || hi - lo > 4096) hi = lo;
        low = lo;
        high = hi;
    }
    // Matters for the instruction-only case, whose address has not passed through withoutSpaceTag
    // yet.
    if (currentFamilyNumber() == 0) {
        low = withoutSpaceTag(low);
        high = withoutSpaceTag(high);
    }
}

bool DebuggerTargetAccess::readChipRevision(uint16_t& revision) {
    Link* link = connectedLink();
    std::string highText, lowText;
    if (!link || !link->getVersionText(highText, lowText)) return false;
    // The revision is in the high half for family 1 and in the low half for the others. It is
    // parsed as hexadecimal and cut to 16 bits; a text without digits gives 0 and still succeeds.
    const std::string& half = currentFamilyNumber() == 1 ? highText : lowText;
    revision = static_cast<uint16_t>(std::strtoul(half.c_str(), nullptr, 16));
    return true;
}

// --- clock ---

bool DebuggerTargetAccess::getClockCycles(uint32_t& count) {
    Link* link = connectedLink();
    uint32_t value = 0;
    if (!link || !link->getClockCycles(value)) return false;
    count = value;
    return true;
}

bool DebuggerTargetAccess::setClockCycles(const std::string& text) {
    Link* link = connectedLink();
    if (!link) return false;
    // Base 0 lets the text choose its notation: "0x10" sets 16, "010" sets 8 and "10" sets 10. A
    // text that is no number sets 0.
    return link->setClockCycles(static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 0)));
}

bool DebuggerTargetAccess::getDebugClockText(std::string& text) {
    Link* link = connectedLink();
    int frequency = 0;
    if (!link || !link->getDebugClock(frequency)) return false;
    text = std::to_string(frequency);
    return true;
}

// --- trace buffer ---

void DebuggerTargetAccess::getTraceInfo(bool* traceFlag, std::uint32_t* frameCount) {
    Link* link = connectedLink();
    bool enabled = false;
    uint32_t count = 0;
    // Without an answer neither output is touched and nothing is returned, so callers must preset
    // them. Either pointer may be null.
    if (!link || !link->getTraceFrameCount(&enabled, &count)) return;
    // The flag is the trace switch the link last sent, which the trace
    // window and the trace upload read as "trace is on".
    if (traceFlag) *traceFlag = enabled;
    if (frameCount) *frameCount = count;
}

void DebuggerTargetAccess::getTraceFrameCount(std::uint16_t& count) {
    uint32_t frames = 0;
    Link* link = connectedLink();
    if (!link || !link->getTraceFrameCount(nullptr, &frames)) return;
    // Keeps the low 16 bits only: 70000 frames come out as 4464. getTraceInfo gives the full
    // count.
    count = static_cast<uint16_t>(frames);
}

void DebuggerTargetAccess::readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize,
                                           std::uint16_t count, std::uint16_t start, std::uint16_t& status) {
    Link* link = connectedLink();
    uint32_t delivered = 0;
    // The frame size is only checked, not passed on, so the buffer must hold count frames of the
    // size the link delivers. On failure only status is written; received is valid only when
    // status is 1.
    if (!link || !buffer || frameSize <= 0 || !link->readTraceFrames(buffer, start, count, &delivered)) {
        status = 0;
        return;
    }
    // The limit to count also makes the narrowing to 16 bits lossless.
    received = static_cast<uint16_t>(std::min<uint32_t>(delivered, count));
    status = 1;
}

void DebuggerTargetAccess::resetTraceBuffer() {
    if (Link* link = connectedLink()) link->clearTrace(false);
}

// --- address texts and disassembly ---

bool DebuggerTargetAccess::addAddressTexts(std::string& text, const std::string& baseText,
                                           const std::string& offsetText) {
    if (!connectedLink()) return false;
    uint32_t base = 0, offset = 0;
    int baseSpace = -1, offsetSpace = -1;
    // A text naming a space the CPU does not have gives no address: the sum
    // is refused rather than made of an undefined value.
    if (!parseAddressText(baseText, base, baseSpace) || !parseAddressText(offsetText, offset, offsetSpace))
        return false;
    // The base's space wins; the offset's is used only when the base names none.
    const int space = baseSpace != -1 ? baseSpace : offsetSpace;
    std::string sum;
    if (!formatAddressText(sum, base + offset, space)) return false;
    // Written last, so text may be the same string as one of the two inputs.
    text = sum;
    return true;
}

bool DebuggerTargetAccess::formatAddress(std::uint32_t encodedAddress, std::string& text) {
    XCpu* cpu = currentCpu();
    if (!cpu) return false;
    const int space = spaceOfDebugAddress(encodedAddress);
    std::string out;
    // Without a space in the tag the whole number is formatted, with -1 as its space.
    if (!formatAddressText(out, valueInSpace(encodedAddress, space), space)) return false;
    text = out;
    return true;
}

bool DebuggerTargetAccess::disassembleAt(const std::string& addressText, std::string& text, int instructionCount,
                                         uint32_t& first, uint32_t& second) {
    // A text without '#' is taken as a code address: "1200" becomes "C#1200". One that has a
    // prefix is passed on as it stands.
    const std::string at = addressText.find('#') == std::string::npos ? "C#" + addressText : addressText;
    return velmora::target::disassembleBytes(at, text, instructionCount, first, second);
}

bool DebuggerTargetAccess::disassembleAt(const std::string& addressText, std::string& text, int instructionCount) {
    // The overload called below makes no connection test of its own, so it is done here. The two
    // extra results are dropped, and text changes only on success.
    if (!connectedLink()) return false;
    uint32_t first = 0, second = 0;
    std::string listing;
    if (!disassembleAt(addressText, listing, instructionCount, first, second)) return false;
    text = listing;
    return true;
}
