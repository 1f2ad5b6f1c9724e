// A small target for the Disassembly window's tests: a code space of
// 0x0000-0xFFFF whose instructions are two bytes each ("NOP", operands
// naming the address), a source file whose line n begins at address
// 0x100 + 8 (n - 3) inside a function starting at 0x100, breakpoints kept
// by address; every run-control call recorded as a line of text.
#pragma once
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "disasmbar.h"

namespace disasmtest {

// Construction makes the object the current target and destruction clears it, so it has to exist
// before window code asks for a target and outlive whatever still uses it. With two alive at once,
// the first one destroyed would leave the other without its registration.
class FakeDisasmTarget : public DisasmTarget {
public:
    DisasmCpu facts;
    bool session = true, running = false, haveCpu = true, disassemblerWorks = true;
    bool annotate = false, numbers = false;
    // Register texts that a test overwrites to stage a stop. pc keeps the form formatAddress
    // produces: the prefix, '#' and six hex digits.
    std::string pc = "C#000104", adl = "0";
    int disassemblies = 0;
    std::vector<std::string> errors, calls;
    // The number stored here is the key into enabled, so a test that fills marks by hand has to
    // add the enabled entry as well.
    std::map<uint32_t, int> marks;  // address -> number
    std::map<int, bool> enabled;
    int nextNumber = 1;
    std::vector<std::string> source;

    FakeDisasmTarget() {
        facts.family = 1;
        facts.upper = 0xFFFF;
        facts.hasRam = true;
        facts.ramUpper = 0xFFFFF;
        for (int n = 1; n <= 12; ++n) source.push_back("line " + std::to_string(n));
        setCurrent(this);
    }
    ~FakeDisasmTarget() override { setCurrent(nullptr); }

    bool cpu(DisasmCpu& c) override {
        c = facts;
        return haveCpu;
    }
    bool sessionActive() override { return session; }
    bool sessionStarting() override { return false; }
    bool sessionEnding() override { return false; }
    bool targetRunning() override { return running; }
    // Appends count lines to text and sets end one past the last instruction: 50 instructions from
    // 0x4 put the last one at 0x66 and end at 0x68. The call is counted before the failure check,
    // so refused attempts show up in disassemblies too.
    bool disassembleAt(const std::string& at, std::string& text, int count, uint32_t& first, uint32_t& end) override {
        ++disassemblies;
        if (!disassemblerWorks) return false;
        uint32_t a = FakeDisasmTarget::addressOf(at);
        first = a;
        for (int i = 0; i < count; ++i, a += 2) {
            char line[96];
            std::snprintf(line, sizeof line, "C#%04X %04X xx|  NOP  A%X, B\r", a, a & 0xFFFF, a);
            text += line;
        }
        end = a;
        return true;
    }
    // Reads the hex digits after '#', or the whole text when there is none: "C#000104" gives 0x104
    // and "80" gives 0x80. std::stoul throws if it finds no digit to convert.
    static uint32_t addressOf(const std::string& at) {
        const std::size_t hash = at.find('#');
        return static_cast<uint32_t>(std::stoul(hash == std::string::npos ? at : at.substr(hash + 1), nullptr, 16));
    }
    bool readPC(std::string& text) override {
        text = pc;
        return true;
    }
    std::string stopPcText() override { return pc; }
    bool readRegister(const std::string& name, std::string& text) override {
        if (name != "ADL") return false;
        text = adl;
        return true;
    }
    std::string formatAddress(uint32_t address) override {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "C#%06X", address);
        return buffer;
    }
    // The prefix is dropped unread, so "D#40" would come out as 0x40 here; refusing another
    // space's prefix is up to the caller.
    bool parseAddress(const std::string& text, uint32_t& address) override {
        address = addressOf(text);
        return true;
    }
    bool sourceOf(uint32_t address, DisasmSource& s) override {
        if (address < 0x100 || address >= 0x100 + 8 * 10) return false;
        s.path = "/p/hello.c";
        // Four two-byte instructions share a source line: 0x10A gives 3 + 10 / 8 = 4, with line
        // address 0x108. The range check stops at 0x14F, so the highest result is 12, the last
        // entry in source.
        s.line = 3 + (address - 0x100) / 8;
        s.lineAddress = 0x100 + (s.line - 3) * 8;
        s.functionStart = 0x100;
        s.hasPreceding = true;
        s.firstLineOfFunction = 1;
        return true;
    }
    bool readSourceLines(const std::string&, std::vector<std::string>& lines) override {
        lines = source;
        return true;
    }
    bool annotation() override { return annotate; }
    bool lineNumbers() override { return numbers; }
    void setAnnotation(bool on) override { annotate = on; }
    void setLineNumbers(bool on) override { numbers = on; }
    std::vector<DisasmBreakpoint> breakpoints() override {
        std::vector<DisasmBreakpoint> out;
        for (const auto& [address, number] : marks) out.push_back({number, formatAddress(address), enabled[number]});
        return out;
    }
    bool breakpointsActivated() override { return true; }
    bool canUseBreakpoints() override { return true; }
    bool isCommandsRunning() override { return false; }
    // A new mark takes nextNumber, which then moves on, so a removed number is not handed out
    // again. Removal erases the address alone and leaves the number's entry in enabled.
    void toggleBreakpointAt(uint32_t address) override {
        if (marks.count(address)) {
            marks.erase(address);
        } else {
            marks[address] = nextNumber;
            enabled[nextNumber++] = true;
        }
    }
    bool breakpointEnabled(int number, bool& e) override {
        // Checked with count first, because operator[] would insert the missing number.
        if (!enabled.count(number)) return false;
        e = enabled[number];
        return true;
    }
    void toggleBreakpointEnabled(int number) override { enabled[number] = !enabled[number]; }
    bool runToCursor(const std::string& text) override {
        calls.push_back("run to " + text);
        return true;
    }
    void setPC(const std::string& text) override {
        calls.push_back("pc " + text);
        // Later reads of the PC return this text, which lets the arrow move without another staged
        // stop.
        pc = text;
    }
    bool requestStep(int kind) override {
        calls.push_back("step " + std::to_string(kind));
        return true;
    }
    bool saveDisassembly(uint32_t start, uint32_t end, const std::string& file, bool opcodes) override {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "save %X-%X %s %d", start, end, file.c_str(), opcodes ? 1 : 0);
        calls.push_back(buffer);
        return true;
    }
    void postError(const std::string& text) override { errors.push_back(text); }
};

}  // namespace disasmtest
