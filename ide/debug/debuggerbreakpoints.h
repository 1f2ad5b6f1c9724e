// DebuggerBreakpoints: the debugger's breakpoints in the target.
//
// Breakpoints at typed addresses (what the stored breakpoints and the
// command language enter) and at the address texts a person types, the
// link's breakpoints cleared, and every stored breakpoint taken out of the
// target and entered again. A breakpoint goes to a connected target only
// once the run may start (a rebuild may be asked for) and the stored
// breakpoints are in it. Debugger owns one and hands these operations to it;
// the flag "breakpoints activated" stays the debugger's session state.
#pragma once
#include <cstdint>
#include <string>

#include "targetaddress.h"

class Debugger;

class DebuggerBreakpoints {
public:
    explicit DebuggerBreakpoints(Debugger& debugger) : m_debugger(debugger) {}
    DebuggerBreakpoints(const DebuggerBreakpoints&) = delete;
    DebuggerBreakpoints& operator=(const DebuggerBreakpoints&) = delete;

    // handle is 1 when the target took the breakpoint. A temporary one takes
    // the link's temporary slot, replacing the one there.
    // The typed forms are the breakpoints' and the command language's; the
    // forms with an address text take what a person typed.
    bool setBreakpointAt(const velmora::target::TargetAddress& at, uint16_t passCount, uint16_t temporary,
                         uint16_t& handle);
    bool setBreakpointAtEx(const velmora::target::TargetAddress& at, uint16_t passCount, int conditionKind,
                           const void* data);
    bool clearBreakpointAt(const velmora::target::TargetAddress& at);
    bool setBreakpointAt(const std::string& addressText, uint16_t passCount, uint16_t temporary, uint16_t& handle);
    bool setBreakpointAtEx(const std::string& addressText, uint16_t passCount, int conditionKind, const void* data);
    bool clearBreakpointAt(const std::string& addressText);
    void clearAllBreakpoints();

    // Takes every breakpoint out of the target and enters them again (the
    // flag set first).
    void refreshBreakpoints();

private:
    bool readyForBreakpoints();

    Debugger& m_debugger;
};
