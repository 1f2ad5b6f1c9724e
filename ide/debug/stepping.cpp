// Source-level stepping: step into, step over and step out, at instruction
// or source-line level, run by the step worker one per request.
//
// The steps drive the target only through the active target's link: single
// instruction steps, range steps (until the program counter leaves a
// range) and runs to a temporary breakpoint. The source line of the program
// counter comes from the debug information through getLineAddressRange.
// Every loop keeps going only while the program counter stays inside the
// line and above its first address, so a jump back to the line's start
// ends the step there, and a set haltRequested ends it after the next read
// of the program counter.
#include <algorithm>
#include <map>

#include "debugger.h"
#include "debuggerruncontrol.h"
#include "debuginfo.h"
#include "disassembler.h"
#include "targetaddress.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xoutputbroker.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;
namespace vt = velmora::target;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

Link* connectedLink() {
    XtTarget* target = getActiveTarget();
    return isTargetConnected(target) ? Link::of(target) : nullptr;
}

void postError(const std::string& text) {
    CoreRef core;
    core->getOutputBroker()->postLine("Debugger", text, 3);
}

// The debug-address tag of the code space, for the queries of the debug
// information (addresses of the link are within the space).
uint32_t codeSpaceBits() {
    XCpu* cpu = currentCpu();
    std::string name;
    int id = currentFamilyNumber() == 3 ? 12 : 6;
    if (cpu && cpu->getStringValue(XVAL_ROM_TYPE, name)) memorySpaceIdFromName(name, id);
    return spaceBitsOfSpace(id);
}

// The mnemonic without a size suffix (".LIL" and the like).
std::string bare(const std::string& mnemonic) { return mnemonic.substr(0, mnemonic.find('.')); }

bool isCall(const vt::DisasmRecord& record) { return XuString::equalsNoCase(bare(record.mnemonic), "call"); }

// The instructions of [from, to] whose mnemonic the predicate keeps, keyed
// by address; empty when the range cannot be disassembled.
template <class Keep>
std::map<uint32_t, vt::DisasmRecord> collect(uint32_t from, uint32_t to, Keep keep) {
    std::map<uint32_t, vt::DisasmRecord> found;
    if (to < from || !vt::loadDisassembler()) return found;
    std::string listing;
    const int count = static_cast<int>(std::min<uint64_t>(uint64_t{to} - from + 1, 2048));
    if (!vt::disassembleAtAddress(from, count, listing)) return found;
    uint64_t at = from;
    std::size_t start = 0;
    while (at <= to && start < listing.size()) {
        std::size_t end = listing.find('\r', start);
        if (end == std::string::npos) end = listing.size();
        vt::DisasmRecord record;
        if (!vt::parseDisassemblyLine(listing.substr(start, end - start), record) || record.length <= 0) break;
        if (keep(record)) found[static_cast<uint32_t>(at)] = record;
        at += static_cast<uint32_t>(record.length);
        start = end + 1;
    }
    return found;
}

bool isBranchOrRepeat(const vt::DisasmRecord& record) {
    const std::string m = bare(record.mnemonic);
    for (const std::string& flow : vt::flowControlMnemonics())
        if (XuString::equalsNoCase(flow, m)) return true;
    return vt::isRepeatInstruction(record.mnemonic);
}

bool readProgramCounter(Link* link, uint32_t& pc) { return link->readRegister("PC", pc); }

// A halt ends the step: no run or step starts once it was asked for.
bool halted() { return Debugger::exists() && Debugger::instance().haltRequested; }

bool runTo(Link* link, uint32_t address) { return !halted() && link->go(true, address); }

bool singleStep(Link* link) { return !halted() && link->stepInstructions(1); }

bool rangeStep(Link* link, uint32_t from, uint32_t to) { return !halted() && link->stepRange(from, to); }

bool nameIsHelper(const std::string& name, const std::vector<std::string>& helpers, bool ignoreCase) {
    if (name.empty()) return false;
    for (const std::string& h : helpers)
        if (ignoreCase ? XuString::equalsNoCase(h, name) : h == name) return true;
    return false;
}

std::string symbolAt(uint32_t address) {
    std::string name;
    getPublicSymbolName(name, codeSpaceBits() | velmora::target::withoutSpaceTag(address));
    return name;
}

}  // namespace

bool DebuggerRunControl::stepInto(bool instructionOnly) {
    Link* link = connectedLink();
    if (!link) return false;
    uint32_t lo = kNone, hi = kNone;
    m_debugger.getLineAddressRange(lo, hi, instructionOnly);
    if (lo >= hi) return singleStep(link);
    const std::vector<std::string> helpers = m_debugger.helperFunctions();
    uint32_t cur = lo;
    if (currentFamilyNumber() == 1) {
        // The calls of the line that go to a helper function, which run at
        // full speed and stop behind the call.
        auto calls = collect(lo, hi, isCall);
        for (auto it = calls.begin(); it != calls.end();) {
            uint32_t target = 0;
            int length = 0;
            const bool decoded = vt::decodeCallInstruction(it->first, target, length);
            if (decoded && nameIsHelper(symbolAt(target), helpers, false)) {
                it->second.length = length;
                ++it;
            } else {
                it = calls.erase(it);
            }
        }
        for (;;) {
            const uint32_t prev = cur;
            auto here = calls.find(cur);
            bool ok;
            if (here != calls.end()) {
                ok = runTo(link, here->first + static_cast<uint32_t>(here->second.length));
            } else {
                uint32_t stop = hi;
                auto next = calls.upper_bound(cur);
                if (next != calls.end() && next->first <= hi) stop = next->first;
                ok = rangeStep(link, cur, stop);
            }
            if (!ok || !readProgramCounter(link, cur) || m_debugger.haltRequested) return false;
            if (!(cur != prev && lo < cur && cur <= hi)) return true;
        }
    }
    for (;;) {
        const uint32_t prev = cur;
        uint32_t target = 0;
        int length = 0;
        bool ok;
        if (vt::decodeCallInstruction(cur, target, length) && nameIsHelper(symbolAt(target), helpers, true))
            ok = runTo(link, cur + static_cast<uint32_t>(length));
        else ok = singleStep(link);
        if (!ok || !readProgramCounter(link, cur) || m_debugger.haltRequested) return false;
        if (cur == prev || cur <= lo || cur > hi) return true;
    }
}

bool DebuggerRunControl::stepOver(bool instructionOnly) {
    Link* link = connectedLink();
    if (!link) return false;
    uint32_t lo = kNone, hi = kNone;
    m_debugger.getLineAddressRange(lo, hi, instructionOnly);
    if (lo == kNone || hi == kNone) {
        postError("Unable to determine step range");
        return false;
    }
    uint32_t pc = 0;
    if (!readProgramCounter(link, pc)) return false;
    uint32_t target = 0;
    int length = 0;
    if (!vt::decodeCallInstruction(pc, target, length)) {
        if (!singleStep(link) || !readProgramCounter(link, pc)) return false;
        if (pc < lo || pc > hi) return true;
    }
    std::string startFrame;
    m_debugger.readFramePointer(startFrame);
    // A call's return address reached by a deeper, recursive activation
    // (its frame lower than the one the step began in) is run past again.
    auto runPastCall = [&](uint32_t returnAddress) {
        if (!runTo(link, returnAddress)) return false;
        for (;;) {
            uint32_t now = 0;
            std::string frame;
            if (!readProgramCounter(link, now)) return false;
            if (now != returnAddress || !m_debugger.readFramePointer(frame) || !(frame < startFrame)) return true;
            if (m_debugger.haltRequested) return true;
            if (!runTo(link, returnAddress)) return false;
        }
    };
    if (currentFamilyNumber() == 1) {
        const auto branches = collect(lo, hi, isBranchOrRepeat);
        for (;;) {
            auto m = branches.lower_bound(pc);
            bool ok;
            if (m == branches.end() || m->first > hi) {
                ok = rangeStep(link, pc, hi);
            } else {
                const uint32_t after = m->first + static_cast<uint32_t>(m->second.length);
                if (isCall(m->second)) ok = runPastCall(after);
                else if (vt::isRepeatInstruction(m->second.mnemonic)) ok = runTo(link, after);
                else ok = singleStep(link);
            }
            if (!ok || !readProgramCounter(link, pc) || m_debugger.haltRequested) return false;
            if (!(lo < pc && pc <= hi)) return true;
        }
    }
    for (;;) {
        const uint32_t prev = pc;
        bool ok;
        if (vt::decodeCallInstruction(pc, target, length)) ok = runPastCall(prev + static_cast<uint32_t>(length));
        else ok = singleStep(link);
        if (!ok || !readProgramCounter(link, pc) || m_debugger.haltRequested) return false;
        if (pc == prev || pc <= lo || pc > hi) return true;
    }
}

bool DebuggerRunControl::stepOut() {
    Link* link = connectedLink();
    if (!link) return false;
    uint32_t pc = 0;
    if (!readProgramCounter(link, pc)) return false;
    const uint32_t bits = codeSpaceBits();
    uint32_t first = 0, last = 0;
    if (!Readers::getFunctionAddressRange(bits | pc, first, last)) {
        postError("Unable to determine end address");
        return false;
    }
    const bool family0 = currentFamilyNumber() == 0;
    const auto within = velmora::target::withoutSpaceTag;
    // The prologue first: the frame is set up behind the function's first
    // line.
    uint32_t lo = 0, hi = 0;
    Readers::getLineAddressRange(first, lo, hi);
    if (within(lo) <= pc && pc <= within(hi)) runTo(link, within(hi) + 1);
    std::string startFrame;
    m_debugger.readFramePointer(startFrame);
    // The return instruction: the last instruction start of the function's
    // last line.
    Readers::getLineAddressRange(last, lo, hi);
    uint32_t ret = within(lo);
    for (;;) {
        uint32_t next = 0;
        if (vt::nextInstructionAddress(ret, next) != 1 || next > within(hi) || next <= ret) break;
        ret = next;
    }
    if (family0) ret = within(ret);
    if (!runTo(link, ret)) return false;
    for (;;) {
        if (!readProgramCounter(link, pc)) return false;
        if (pc != ret) return true;
        std::string frame;
        m_debugger.readFramePointer(frame);
        if (frame > startFrame) return singleStep(link);
        if (m_debugger.haltRequested) return false;
        if (!runTo(link, ret)) return false;
    }
}
