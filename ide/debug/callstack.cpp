// The call stack's walk and texts: the frames read from the stopped target
// by the memory model's frame layout, each frame's locals through the print
// command, the window texts, and the frame the user picks as the scope.
//
// The walk starts at the stop location's program counter and frame
// pointer and follows the chain of saved frame pointers through target
// memory, reading each frame's return address; the debug information names
// the function, file and line of every frame. A chain that comes back to a
// frame pointer seen before, or runs past kMostFrames frames, ends there: a
// corrupt stack never keeps the walk going.
#include <set>

#include "debugcontext.h"
#include "debugger.h"
#include "debuginfo.h"
#include "stackmanager.h"
#include "valuetext.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xustring.h"

namespace {

// The memory model's frame layout and the spaces it lives in.
struct FrameLayout {
    std::string prefix;  // the data space's prefix
    uint32_t framePtrOffset = 0;
    uint32_t framePtrSize = 0;
    uint32_t returnPcOffset = 0;
    std::vector<std::string> stackPtrRegs;
    unsigned dataUnit = 1;
    uint32_t dataMask = 0xFFFFFFFFu;
    unsigned codeUnit = 1;
    unsigned codeBytes = 2;
    char codePrefix = 'C';
    int codeSpace = 6;
    bool bigEndian = false;
};

std::string hexText(uint32_t value) { return XuString::format("%X", value); }

bool loadLayout(FrameLayout& layout) {
    XCpu* cpu = currentCpu();
    if (!cpu) return false;
    XCpuMemoryModel model;
    if (!cpu->getMemoryModel(Debugger::instance().getMemoryModelIndex(), model) || model.getName().empty())
        return false;
    layout.prefix = model.getSpacePrefix();
    layout.framePtrOffset = static_cast<uint32_t>(model.getFramePtrOffset());
    layout.framePtrSize = static_cast<uint32_t>(model.getFramePtrSize());
    layout.returnPcOffset = static_cast<uint32_t>(model.getReturnPCOffset());
    model.getStackPtrRegs(layout.stackPtrRegs);

    // A space the CPU data does not have keeps the defaults of a space
    // (8-bit units, 16-bit addresses).
    XCpuMemorySpace data;
    if (!cpu->findMemorySpace(layout.prefix, data)) data = XCpuMemorySpace();
    layout.dataUnit = static_cast<unsigned>(std::max(data.getMauSize() / 8, 1));
    const int dataBits = data.getAddressSize();
    layout.dataMask = dataBits >= 32 ? 0xFFFFFFFFu : dataBits <= 0 ? 0 : 0xFFFFFFFFu >> (32 - dataBits);

    XCpuMemorySpace code;
    std::string romName;
    if (cpu->getStringValue(XVAL_ROM_TYPE, romName) && !romName.empty()) {
        std::vector<int> ids;
        cpu->getMemorySpaceIds(ids);
        for (int id : ids) {
            XCpuMemorySpace s;
            if (cpu->getMemorySpace(id, s) && XuString::equalsNoCase(s.getName(), romName)) {
                code = s;
                layout.codeSpace = id;
                break;
            }
        }
    } else {
        cpu->getMemorySpace(6, code);
    }
    layout.codeUnit = static_cast<unsigned>(std::max(code.getMauSize() / 8, 1));
    layout.codeBytes = static_cast<unsigned>(std::max(code.getAddressSize() / 8, 1));
    const std::string codePrefix = code.getPrefix();
    layout.codePrefix = codePrefix.empty() ? 'C' : codePrefix[0];
    bool big = false;
    layout.bigEndian = cpu->getBoolValue(XVAL_BIG_ENDIAN, big) && big;
    return true;
}

// count units of unit bytes at the address text, as one number: the
// blanks of the value text removed, read as hexadecimal. A read that fails
// gives 0 (each read starts from an empty text).
uint32_t readNumber(const std::string& addressText, unsigned unit, unsigned count) {
    Debugger& d = Debugger::instance();
    std::string text;
    bool ok = false;
    if (unit == 1) ok = d.readChars(addressText, text, count);
    else if (unit == 2) ok = d.readShorts(addressText, text, count);
    else ok = d.readLongs(addressText, text, count);
    if (!ok) return 0;
    XuString::removeChar(text, ' ');
    if (text.empty() || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return 0;
    // Only the low 32 bits of a longer number are kept.
    if (text.size() > 8) text = text.substr(text.size() - 8);
    return static_cast<uint32_t>(std::stoul(text, nullptr, 16));
}

// Byte 0 and byte 2 exchanged, higher bytes dropped: a three-byte value
// stored least significant byte first.
uint32_t reverseThreeBytes(uint32_t v) { return (v & 0xFFu) << 16 | (v & 0xFF00u) | (v >> 16 & 0xFFu); }

std::string addTexts(const std::string& base, const std::string& offset) {
    std::string sum;
    if (!Debugger::instance().addAddressTexts(sum, base, offset)) return std::string();
    return sum;
}

bool lookupFull(uint32_t address, DebugModule*& module, DebugLine*& line, DebugSymbol*& function) {
    module = nullptr;
    line = nullptr;
    function = nullptr;
    return lookupAddress(address, &module, &line, nullptr, &function) && module && function && line;
}

std::string withoutLeadingUnderscore(const char* name) {
    std::string s = name ? name : "";
    if (!s.empty() && s[0] == '_') s.erase(0, 1);
    return s;
}

}  // namespace

void StackManager::refresh() {
    XuMutexLock lock(&m_mutex);
    Debugger& d = Debugger::instance();
    if (d.isTargetRunning() && !d.showingStopLocation.load()) frames.clear();
    else buildCallStack();
}

void StackManager::buildCallStack() {
    XuMutexLock lock(&m_mutex);
    Debugger& d = Debugger::instance();
    if (!d.sessionActive.load()) return;

    std::string framePointerText = d.stopFramePointerText();
    if (framePointerText.empty()) d.readFramePointer(framePointerText);
    std::string pcText = d.stopPcText();
    if (pcText.empty()) d.readPC(pcText);
    // A stop the walk cannot start from (no program counter, code of no
    // function such as the run-time's exit after main returned) has no
    // frames: the frames of an earlier stop are not the target's any more.
    const auto noFrames = [this] {
        frames.clear();
        lastFramePointerText.clear();
    };
    uint32_t pc = 0;
    int pcSpace = -1;
    if (!d.parseAddress(pcText, pc, pcSpace)) return noFrames();
    pc |= spaceBitsOfSpace(pcSpace);

    DebugModule* module = nullptr;
    DebugLine* line = nullptr;
    DebugSymbol* function = nullptr;
    lookupAddress(pc, &module, &line, nullptr, &function);
    if (!module || !function) return noFrames();

    // A stop within the function and frame of the last walk only moves the
    // innermost frame's line.
    if (XuString::equalsNoCase(framePointerText, lastFramePointerText) && !frames.empty() && function->start < pc &&
        pc <= function->end && function->name && frames.front().functionName == function->name) {
        if (line) frames.front().lineNumber = static_cast<int32_t>(line->line);
        return;
    }

    FrameLayout layout;
    if (!loadLayout(layout)) return noFrames();
    const std::string& prefix = layout.prefix;
    std::string fpText = addTexts(framePointerText, prefix + "#" + hexText(layout.framePtrOffset));

    // On a function's first address its frame is not made yet: the frame
    // pointer stands |returnPCOffset| below the stack pointer, which holds
    // the return address.
    bool atEntry = false;
    std::string callerFp;
    if (pc == function->start && !layout.stackPtrRegs.empty()) {
        callerFp = fpText;
        std::string sp;
        d.readRegisterText(layout.stackPtrRegs.front(), sp);
        const uint32_t below = 0u - layout.returnPcOffset;
        fpText = addTexts(prefix + "#" + sp, prefix + "#" + hexText(below));
        contextInfo->setFramePointerText(fpText);
        atEntry = true;
    }

    lastFramePointerText = fpText;
    frames.clear();
    uint32_t fpAddress = 0;
    int fpSpace = -1;
    uint32_t fp = d.parseAddressText(fpText, fpAddress, fpSpace) ? fpAddress & layout.dataMask : 0;
    bool first = true;
    std::set<uint32_t> seen;
    while (fp != 0 && frames.size() < kMostFrames) {
        // This frame's pointer, once: a chain that comes back ends.
        uint32_t at = 0;
        int atSpace = -1;
        const uint32_t thisFrame = d.parseAddressText(fpText, at, atSpace) ? at & layout.dataMask : 0;
        if (!seen.insert(thisFrame).second) break;

        if (!first) {
            if (!lookupFull(frames.back().returnAddress, module, line, function)) break;
            pc = line->address;
        }
        if (!lookupFull(pc, module, line, function)) break;

        // The return address.
        std::string returnText;
        if (atEntry) {
            std::string sp;
            d.readRegisterText(layout.stackPtrRegs.front(), sp);
            returnText = prefix + "#" + sp;
        } else {
            returnText = addTexts(fpText, std::string(1, layout.codePrefix) + "#" + hexText(layout.returnPcOffset));
        }
        uint32_t returnAddress = returnText.empty() ? 0 : readNumber(returnText, layout.codeUnit, layout.codeBytes);
        if (!layout.bigEndian) returnAddress = reverseThreeBytes(returnAddress);

        StackObject frame;
        frame.pc = pc;
        frame.returnAddress = returnAddress | spaceBitsOfSpace(layout.codeSpace);
        frame.functionStart = function->start;
        frame.pcText = XuString::format("%c#%x", layout.codePrefix, currentFamilyNumber() == 3 ? pc : pc & 0x0FFFFFFFu);
        frame.framePointerText = fpText;
        frame.functionName = withoutLeadingUnderscore(function->name);
        frame.lineNumber = static_cast<int32_t>(line->line);
        frame.fileName = module->name ? module->name : "";
        collectLocals(frame, function);
        frames.push_back(std::move(frame));

        // The next frame pointer.
        if (atEntry) {
            fpText = callerFp;
            atEntry = false;
        } else {
            const std::string savedAt = addTexts(fpText, prefix + "#" + hexText(layout.framePtrOffset));
            uint32_t next = savedAt.empty() ? 0 : readNumber(savedAt, layout.dataUnit, layout.framePtrSize);
            next &= layout.dataMask;
            if (!layout.bigEndian) next = reverseThreeBytes(next);
            fp = next;
            fpText = XuString::format("%s#%x", prefix.c_str(), fp);
        }
        first = false;
    }
}

void StackManager::collectLocals(StackObject& frame, DebugSymbol* function) {
    XuMutexLock lock(&m_mutex);
    std::string savedPc, savedFp;
    contextInfo->getContext(savedPc, savedFp);
    contextInfo->setContext(frame.pcText, frame.framePointerText);
    std::vector<std::string> names;
    collectLocalNames(names, function);
    Debugger& d = Debugger::instance();
    for (const std::string& name : names) {
        std::string value;
        d.evaluateExpressionText(name, value);
        if (valueTextIsStruct(value)) {
            value = "{...}";
        } else if (valueTextIsPointer(value)) {
            XuString::trim(value, " ");
            XuString::trimLeft(value, "@");
        } else if (valueTextIsAggregate(value)) {
            const std::size_t h = value.find("[0]");
            XuString::trim(value, " ");
            if (value.empty()) value.clear();
            else if (h == std::string::npos) value = value.substr(1);
            else value = h == 0 ? std::string() : value.substr(1, h - 1);
        }
        XuString::trim(value, " ");
        frame.locals.push_back({std::string(), value, name});
    }
    contextInfo->setContext(savedPc, savedFp);
}

void StackManager::formatCallStack(std::string& text, int flags) {
    XuMutexLock lock(&m_mutex);
    text.clear();
    for (const StackObject& frame : frames) {
        text += frame.functionName + "(";
        if (flags & 7) {
            bool firstLocal = true;
            for (auto it = frame.locals.rbegin(); it != frame.locals.rend(); ++it) {
                if (!firstLocal) text += ", ";
                firstLocal = false;
                if (flags & 1) text += it->typeText + " ";
                if (flags & 2) {
                    text += it->name;
                    if (flags & 4) text += "=" + it->valueText;
                }
                XuString::trimRight(text, " ");
            }
        }
        text += ")";
        if (flags & 8) text += XuString::format(" line:%d, file:%s", frame.lineNumber, frame.fileName.c_str());
        text += "\r\n";
    }
    XuString::trimRight(text, "\n");
}

std::string StackManager::getText(int flags) {
    XuMutexLock lock(&m_mutex);
    if (!frames.empty()) {
        std::string text;
        formatCallStack(text, flags);
        return text;
    }
    std::string text = "Call stack data unavailable";
    Debugger& d = Debugger::instance();
    if (d.isTargetRunning() && !d.showingStopLocation.load()) text += " (processor running)";
    return text;
}

int StackManager::findCurrentFrame() {
    XuMutexLock lock(&m_mutex);
    const std::string current = contextInfo->getFramePointerText();
    for (std::size_t i = 0; i < frames.size(); ++i)
        if (frames[i].framePointerText == current) return static_cast<int>(i);
    return -1;
}

void StackManager::selectFrame(int index) {
    XuMutexLock lock(&m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return;
    const StackObject& frame = frames[static_cast<std::size_t>(index)];
    contextInfo->setContext(frame.pcText, frame.framePointerText);
    contextInfo->setAutoFollow(false);
    Debugger::instance().showStopLocation(false, false);
    contextInfo->setAutoFollow(true);
}

std::string StackManager::getFrameFile(int index) {
    if (isEmpty()) return std::string();
    XuMutexLock lock(&m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return std::string();
    return frames[static_cast<std::size_t>(index)].fileName;
}

int StackManager::getFrameLine(int index) {
    XuMutexLock lock(&m_mutex);
    if (index < 0 || static_cast<std::size_t>(index) >= frames.size()) return 0;
    return frames[static_cast<std::size_t>(index)].lineNumber;
}
