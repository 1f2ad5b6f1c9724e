// The guarded debugger operations of the command language.
#include "guarded.h"

#include <algorithm>
#include <cstring>

#include "cmdoutput.h"
#include "debugger.h"
#include "debuginfo.h"
#include "guilistener.h"
#include "xcpu.h"
#include "xstateregistry.h"

namespace velmora::cmdactions {

namespace {

// One name is shared by every guard, so the registry sees the same state whichever command is
// running.
const char* const kCommandsRunning = "commands running";

// Runs one debugger operation under the guard.
template <class F>
auto guarded(F&& operation) {
    // The guard is created before the debugger is used and destroyed after the result is computed,
    // so the state covers the whole operation, including one that throws.
    CommandsRunningGuard guard;
    return operation(Debugger::instance());
}

}  // namespace

// The state object sits behind a pointer, so its type is needed only in this file.
struct CommandsRunningGuard::Held {
    XStateGuard state;
};

// The registry reference is taken before the state is entered, because entering goes through the
// registry. Each successful construction holds exactly one reference, and the destructor gives it
// back.
CommandsRunningGuard::CommandsRunningGuard() : m_states(XuSingleton<XStateRegistry>::acquire()), m_held(nullptr) {
    try {
        m_held = new Held{m_states->enterState(kCommandsRunning)};
    } catch (...) {
        // A constructor that throws gets no destructor call, so the reference taken above must be
        // returned here; otherwise the registry's count would stay one too high.
        XuSingleton<XStateRegistry>::release();
        throw;
    }
}

CommandsRunningGuard::~CommandsRunningGuard() {
    // The order mirrors the constructor: the state goes first, while the registry is still held,
    // and the reference is released last.
    delete m_held;
    XuSingleton<XStateRegistry>::release();
}

// --- typed memory ---

bool cmdReadChars(const std::string& address, std::string& text, unsigned count) {
    // The typed reads and writes below follow one pattern: the address and the values travel as
    // texts, the debugger does the conversion, and the bool is its answer passed on unchanged.
    return guarded([&](Debugger& d) { return d.readChars(address, text, count); });
}
bool cmdReadShorts(const std::string& address, std::string& text, unsigned count) {
    return guarded([&](Debugger& d) { return d.readShorts(address, text, count); });
}
bool cmdReadInts(const std::string& address, std::string& text, unsigned count) {
    return guarded([&](Debugger& d) { return d.readInts(address, text, count); });
}
bool cmdReadLongs(const std::string& address, std::string& text, unsigned count) {
    return guarded([&](Debugger& d) { return d.readLongs(address, text, count); });
}
bool cmdReadFloats(const std::string& address, std::string& text, unsigned count) {
    return guarded([&](Debugger& d) { return d.readFloats(address, text, count); });
}
bool cmdReadDoubles(const std::string& address, std::string& text, unsigned count) {
    return guarded([&](Debugger& d) { return d.readDoubles(address, text, count); });
}
bool cmdReadConstPointer(const std::string& address, std::string& text) {
    // The pointer forms take no count.
    return guarded([&](Debugger& d) { return d.readConstPointer(address, text); });
}
bool cmdReadNearPointer(const std::string& address, std::string& text) {
    return guarded([&](Debugger& d) { return d.readNearPointer(address, text); });
}
bool cmdReadFarPointer(const std::string& address, std::string& text) {
    return guarded([&](Debugger& d) { return d.readFarPointer(address, text); });
}
bool cmdReadPointer(const std::string& address, std::string& text) {
    return guarded([&](Debugger& d) { return d.readPointer(address, text); });
}
bool cmdReadIoPointer(const std::string& address, std::string& text) {
    return guarded([&](Debugger& d) { return d.readIoPointer(address, text); });
}
bool cmdWriteChars(const std::string& address, const std::string& value, unsigned count) {
    return guarded([&](Debugger& d) { return d.writeChars(address, value, count); });
}
bool cmdWriteShorts(const std::string& address, const std::string& value, unsigned count) {
    return guarded([&](Debugger& d) { return d.writeShorts(address, value, count); });
}
bool cmdWriteInts(const std::string& address, const std::string& value, unsigned count) {
    return guarded([&](Debugger& d) { return d.writeInts(address, value, count); });
}
bool cmdWriteLongs(const std::string& address, const std::string& value, unsigned count) {
    return guarded([&](Debugger& d) { return d.writeLongs(address, value, count); });
}
bool cmdWriteFloats(const std::string& address, const std::string& value, unsigned count) {
    return guarded([&](Debugger& d) { return d.writeFloats(address, value, count); });
}
bool cmdWriteDouble(const std::string& address, const std::string& value, unsigned) {
    // The count is accepted to match the other writers but not passed on: one call writes one
    // double.
    return guarded([&](Debugger& d) { return d.writeDouble(address, value); });
}
bool cmdWriteConstPointer(const std::string& address, const std::string& value) {
    return guarded([&](Debugger& d) { return d.writeConstPointer(address, value); });
}
bool cmdWriteNearPointer(const std::string& address, const std::string& value) {
    return guarded([&](Debugger& d) { return d.writeNearPointer(address, value); });
}
bool cmdWriteFarPointer(const std::string& address, const std::string& value) {
    return guarded([&](Debugger& d) { return d.writeFarPointer(address, value); });
}

bool cmdReadInteger(uint32_t address, int kind, uint32_t& value) {
    return guarded([&](Debugger& d) {
        // An address the CPU cannot place is read as a number of no space.
        velmora::target::TargetAddress at;
        // The failure of targetAddressOf is not reported; the read goes on with the bare number,
        // and its own result decides what the caller gets.
        if (!d.targetAddressOf(address, at)) at = velmora::target::TargetAddress::plain(address);
        return d.readInteger(at, kind, value);
    });
}

// --- registers, frame, clock ---

bool cmdReadFramePointer(std::string& text) {
    return guarded([&](Debugger& d) { return d.readFramePointer(text); });
}
bool cmdReadRegisterText(const std::string& name, std::string& text) {
    return guarded([&](Debugger& d) { return d.readRegisterText(name, text); });
}
bool cmdReadRegisterGroupText(std::string& text, unsigned groupIndex) {
    return guarded([&](Debugger& d) { return d.readRegisterGroupText(text, groupIndex); });
}
bool cmdFormatRegisterGroup(const std::string& group, std::string& text) {
    return guarded([&](Debugger& d) { return d.formatRegisterGroup(group, text); });
}
bool cmdWriteRegisterText(const std::string& name, const std::string& value) {
    return guarded([&](Debugger& d) { return d.writeRegisterText(name, value); });
}
bool cmdGetClockCycles(uint32_t& count) {
    return guarded([&](Debugger& d) { return d.getClockCycles(count); });
}

// --- run control and loading ---

void cmdGo() {
    CommandsRunningGuard guard;
    Debugger& d = Debugger::instance();
    // While a session is starting or the target is already running, the command does nothing and
    // gives no message.
    if (!d.sessionStarting && !d.isTargetRunning()) d.go();
}

bool cmdRunToCursor(const std::string& location) {
    return guarded([&](Debugger& d) { return d.runToCursor(&location); });
}

bool cmdLoadExecutable(const std::string& path, int kind) {
    // The local copy keeps the path fixed for the whole load, even if the string behind the
    // reference changes meanwhile.
    const std::string copy = path;
    return guarded([&](Debugger& d) { return d.loadExecutable(copy, kind, true); });
}

bool cmdVerifyExecutable(const std::string& path, int kind) {
    const std::string copy = path;
    return guarded([&](Debugger& d) { return d.verifyExecutable(copy, kind); });
}

// --- addresses ---

void cmdParseAddress(const std::string& text, uint32_t& address) {
    CommandsRunningGuard guard;
    // Parsing goes into a local that starts with the caller's value, so a text that cannot be
    // parsed leaves address untouched.
    uint32_t parsed = address;
    int spaceId = -1;
    if (!Debugger::instance().parseAddress(text, parsed, spaceId)) return;
    // The parsed number is stored before the CPU is asked, so without a CPU the caller still gets
    // the address, only without space bits.
    address = parsed;
    XCpu* cpu = currentCpu();
    if (!cpu) return;
    XCpuMemorySpace space;
    // -1 means that the text named no memory space. The bits are added only for a space the
    // current CPU knows; otherwise the plain number stands.
    if (spaceId != -1 && cpu->getMemorySpace(spaceId, space)) address |= spaceBitsOfSpace(spaceId);
}

bool cmdReturnFalse(const std::string&, uint32_t) { return false; }

bool cmdAddAddressTexts(std::string& out, const std::string& base, const std::string& offset) {
    return Debugger::instance().addAddressTexts(out, base, offset);
}

// Formatting calls the debugger directly and does not enter the "commands running" state, unlike
// the reads and writes above.
bool cmdFormatAddress(uint32_t address, std::string& out) { return Debugger::instance().formatAddress(address, out); }

bool cmdFrameSlotAddress(const std::string& frame, uint32_t offset, uint32_t& address) {
    return guarded([&](Debugger& d) {
        velmora::target::TargetAddress at;
        // The frame is a text and the offset a number; the debugger adds them as a target address,
        // which is then turned back into a debug address. If that fails, address is not written.
        if (!d.offsetAddress(frame, offset, at)) return false;
        address = d.debugAddressOf(at);
        return true;
    });
}

// --- breakpoints ---

bool cmdSetBreakpoint(int kind, uint32_t address, const void* data) {
    // The address is passed as a number of no space. cmdClearBreakpoint builds it in the same way,
    // so that setting and clearing name the same place.
    return Debugger::instance().setBreakpointAtEx(velmora::target::TargetAddress::plain(address), 0, kind, data);
}

bool cmdClearBreakpoint(uint32_t address) {
    return Debugger::instance().clearBreakpointAt(velmora::target::TargetAddress::plain(address));
}

// --- reports and hand-overs ---

void cmdUnsupported() { reportUnsupportedCommand(); }

bool cmdReadUnsupported() {
    // The message is given here and false tells the caller that no value was read, so the caller
    // need not report it again.
    reportUnsupportedCommand();
    return false;
}

bool cmdRunCommandText(const std::string& text) {
    const std::string copy = text;
    return broadcastRunCommandText(copy);
}

void cmdSimulatorFeature(int uart, const char* text, int length) {
    Debugger& d = Debugger::instance();
    // Input is accepted only in an active session; otherwise the text is dropped after the
    // message.
    if (!d.sessionActive) {
        commandPrintf(COMMAND_ERROR, "%s", "No debug session.");
        return;
    }
    // A null text is sent as an empty one with length 0, whatever length was passed, so the length
    // never describes bytes that are not there.
    d.sendUartInput(uart, text ? text : "", text ? length : 0);
}

void cmdShowLoadFile(char* buffer, std::size_t size) {
    // Without this test a size of 0 would make size - 1 below wrap to a huge number, and the copy
    // would run past the buffer.
    if (!buffer || size == 0) return;
    Readers* readers = Readers::acquire();
    std::string path;
    try {
        path = readers->getLoadFileName();
    } catch (...) {
        // The readers are released on this path as well as on the normal one, so acquire and
        // release stay balanced when the path cannot be read.
        Readers::release();
        throw;
    }
    Readers::release();
    // One byte is kept for the terminator, and a longer path is cut without a message: with size 8
    // and a path of 20 characters, 7 are copied and buffer[7] gets the zero.
    const std::size_t n = std::min(path.size(), size - 1);
    std::memcpy(buffer, path.data(), n);
    buffer[n] = '\0';
}

}  // namespace velmora::cmdactions
