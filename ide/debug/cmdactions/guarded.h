// Guarded debugger operations: the command language's only way to the
// debugger.
//
// Each wrapper holds the application state "commands running" for the
// length of one debugger operation (CommandsRunningGuard), so that the main
// frame, the editor and the debugger refuse work that would interfere and
// the command reporter leaves the session log to the Command page's panes.
// The state counts, so nested guards keep it until the outermost ends; an
// exception that passes releases it and goes on to the caller. The
// wrappers report nothing: the debugger's operations report their own
// failures and answer false.
//
// Value texts are the debugger's (Debugger::formatValues): integers in
// hexadecimal, floating values in decimal, each followed by a blank; a
// single pointer is an address text.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class XStateRegistry;

namespace velmora::cmdactions {

// Holds "commands running" (and the state registry) for its lifetime.
class CommandsRunningGuard {
public:
    CommandsRunningGuard();
    ~CommandsRunningGuard();
    CommandsRunningGuard(const CommandsRunningGuard&) = delete;
    CommandsRunningGuard& operator=(const CommandsRunningGuard&) = delete;

private:
    XStateRegistry* m_states;
    struct Held;
    Held* m_held;
};

// --- typed memory ---
bool cmdReadChars(const std::string& address, std::string& text, unsigned count);
bool cmdReadShorts(const std::string& address, std::string& text, unsigned count);
bool cmdReadInts(const std::string& address, std::string& text, unsigned count);
bool cmdReadLongs(const std::string& address, std::string& text, unsigned count);
bool cmdReadFloats(const std::string& address, std::string& text, unsigned count);
bool cmdReadDoubles(const std::string& address, std::string& text, unsigned count);
bool cmdReadConstPointer(const std::string& address, std::string& text);
bool cmdReadNearPointer(const std::string& address, std::string& text);
bool cmdReadFarPointer(const std::string& address, std::string& text);
bool cmdReadPointer(const std::string& address, std::string& text);
bool cmdReadIoPointer(const std::string& address, std::string& text);
bool cmdWriteChars(const std::string& address, const std::string& value, unsigned count);
bool cmdWriteShorts(const std::string& address, const std::string& value, unsigned count);
bool cmdWriteInts(const std::string& address, const std::string& value, unsigned count);
bool cmdWriteLongs(const std::string& address, const std::string& value, unsigned count);
bool cmdWriteFloats(const std::string& address, const std::string& value, unsigned count);
// One value; the count is passed for the form's sake and not used.
bool cmdWriteDouble(const std::string& address, const std::string& value, unsigned count);
bool cmdWriteConstPointer(const std::string& address, const std::string& value);
bool cmdWriteNearPointer(const std::string& address, const std::string& value);
bool cmdWriteFarPointer(const std::string& address, const std::string& value);

// One integer of a typed-access kind at a debug address, in the target's
// byte order (Debugger::readInteger at the address's typed form); guarded.
bool cmdReadInteger(uint32_t address, int kind, uint32_t& value);

// --- registers, frame, clock ---
bool cmdReadFramePointer(std::string& text);
bool cmdReadRegisterText(const std::string& name, std::string& text);
bool cmdReadRegisterGroupText(std::string& text, unsigned groupIndex);
bool cmdFormatRegisterGroup(const std::string& group, std::string& text);
bool cmdWriteRegisterText(const std::string& name, const std::string& value);
bool cmdGetClockCycles(uint32_t& count);

// --- run control and loading ---
// Runs the target, unless a session is being started or it already runs.
void cmdGo();
bool cmdRunToCursor(const std::string& location);
// The load file (empty: the session's), download kind 0 the default kind.
bool cmdLoadExecutable(const std::string& path, int kind);
bool cmdVerifyExecutable(const std::string& path, int kind);

// --- addresses ---
// The address text as a debug address: the parsed address with the mask of
// its memory space in bits 28-31 (unchanged for a space without a mask).
// The address is left as it was when the text does not parse.
void cmdParseAddress(const std::string& text, uint32_t& address);
// Does nothing; false.
bool cmdReturnFalse(const std::string& address, uint32_t value);
// Unguarded: the sum of two address texts in the base's memory space, and
// a debug address as an address text (Debugger::addAddressTexts and
// Debugger::formatAddress).
bool cmdAddAddressTexts(std::string& out, const std::string& base, const std::string& offset);
bool cmdFormatAddress(uint32_t address, std::string& out);
// The debug address of a frame's slot: the frame pointer's address text
// plus the slot's offset (Debugger::offsetAddress); false without a
// connected target or for a frame text of an unknown space. Guarded.
bool cmdFrameSlotAddress(const std::string& frame, uint32_t offset, uint32_t& address);

// --- breakpoints (unguarded) ---
// A complex breakpoint at the address (a number of no memory space), of the
// condition kind with its data; and its removal.
bool cmdSetBreakpoint(int kind, uint32_t address, const void* data);
bool cmdClearBreakpoint(uint32_t address);

// --- reports and hand-overs ---
// "The command entered is not supported by this software." as an error.
void cmdUnsupported();
// The same report; false.
bool cmdReadUnsupported();
// Hands one command line to the user interface's thread through the
// debugger's listeners; what they answer (false while the debugger is torn
// down).
bool cmdRunCommandText(const std::string& text);
// Input for a simulated UART (0 or 1) in a debug session; without one
// "No debug session." as an error.
void cmdSimulatorFeature(int uart, const char* text, int length);
// The path of the load file whose debug information is loaded, cut to the
// buffer (always terminated).
void cmdShowLoadFile(char* buffer, std::size_t size);

}  // namespace velmora::cmdactions
