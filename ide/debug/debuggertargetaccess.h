// DebuggerTargetAccess: the debugger's typed access to the target.
//
// Address and value texts (addresstext.cpp) and the small typed operations
// through which the debugger windows, the command language, the call stack,
// the watches and the stepping reach the target (targetaccess.cpp): typed
// addresses, typed reads and writes, registers by name, the program counter
// and frame pointer as address texts, register groups, the cycle counter
// and the debug clock, the emulator's trace buffer, address arithmetic and
// disassembly. Debugger owns one and hands these operations to it; it keeps
// no state of its own and takes no debugger mutex (the link serialises its
// driver calls), so each runs on whichever thread calls it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "targetaddress.h"

class Debugger;

class DebuggerTargetAccess {
public:
    // The debugger gives the stop location that the line range starts from.
    explicit DebuggerTargetAccess(const Debugger& debugger) : m_debugger(debugger) {}
    DebuggerTargetAccess(const DebuggerTargetAccess&) = delete;
    DebuggerTargetAccess& operator=(const DebuggerTargetAccess&) = delete;

    // --- address texts ---
    // "C#0100", "c#100" (the one character before the first '#' is the
    // space's prefix, case ignored) or bare hexadecimal digits (space -1).
    bool parseAddressText(const std::string& text, uint32_t& address, int& spaceId) const;
    // The text of an address in a space ("%X" for space -1, else the
    // prefix, '#' and addressSize / 4 digits); false for an unknown space
    // or without a CPU, the output then untouched.
    bool formatAddressText(std::string& text, uint32_t address, int spaceId) const;
    // parseAddressText for callers outside the debugger: fails without a
    // connected target.
    bool parseAddress(const std::string& text, uint32_t& address, int& spaceId) const;
    // The disassembler's and the trace's form: parseAddressText, the space
    // written only when asked for; false, address unchanged, when the text
    // names a space the CPU does not have.
    bool parseAddress(const std::string& text, uint32_t& address, int* spaceId);

    // --- typed addresses ---
    // What an address goes down to the target link as. The typed address of
    // a value in a space is the one its address text names: the value cut
    // to 28 bits (not for the Morva family) and to the space's width; false
    // for a space the CPU does not have. A space of -1 names none.
    bool makeTargetAddress(uint32_t value, int spaceId, velmora::target::TargetAddress& at) const;
    // A debug address (space tag in bits 28-31) as a typed address: the
    // space of its tag and the value below the tag; needs only a current
    // CPU.
    bool targetAddressOf(std::uint32_t debugAddress, velmora::target::TargetAddress& at) const;
    // An address text (one a person typed) as a typed address.
    bool parseTargetAddress(const std::string& text, velmora::target::TargetAddress& at) const;
    // A typed address as a debug address: the value with its space's tag.
    std::uint32_t debugAddressOf(const velmora::target::TargetAddress& at) const;
    // An address text plus an offset, in the text's space; false without a
    // connected target or for a text naming a space the CPU does not have.
    bool offsetAddress(const std::string& baseText, uint32_t offset, velmora::target::TargetAddress& at);

    // --- typed values ---
    // Size in bits of a basic type kind (0 for a kind above 10).
    int getTypeSizeBits(int kind) const;
    // Value text to target bytes: bytes is resized to the kind's byte size
    // times the number of values converted (at most count).
    bool parseValues(const std::string& valueText, std::vector<uint8_t>& bytes, unsigned count, int kind,
                     unsigned* converted = nullptr) const;
    bool formatValues(std::string& valueText, const uint8_t* bytes, unsigned count, int kind) const;
    // Typed target access by address text.
    bool readMemory(const std::string& addressText, std::string& valueText, unsigned count, int kind);
    bool writeMemory(const std::string& addressText, const std::string& valueText, unsigned count, int kind);
    // One integer of a kind at a typed address (an address of no space in
    // the CPU's pointer space), as the target's byte order gives it; false
    // without a connected target, for a kind of no size or a failed read.
    bool readInteger(const velmora::target::TargetAddress& at, int kind, uint32_t& value);

    // --- typed target access ---
    // Each needs the active target with a connected link; without it the
    // result is false and nothing is reported. Value texts as formatValues
    // writes them. The wrappers give readMemory and writeMemory their kind.
    bool readChars(const std::string& addressText, std::string& valueText, unsigned count);
    bool readShorts(const std::string& addressText, std::string& valueText, unsigned count);
    bool readInts(const std::string& addressText, std::string& valueText, unsigned count);
    bool readLongs(const std::string& addressText, std::string& valueText, unsigned count);
    bool readFloats(const std::string& addressText, std::string& valueText, unsigned count);
    bool readDoubles(const std::string& addressText, std::string& valueText, unsigned count);
    bool readConstPointer(const std::string& addressText, std::string& valueText);
    bool readNearPointer(const std::string& addressText, std::string& valueText);
    bool readFarPointer(const std::string& addressText, std::string& valueText);
    bool readPointer(const std::string& addressText, std::string& valueText);
    bool readIoPointer(const std::string& addressText, std::string& valueText);
    bool writeChars(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeShorts(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeInts(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeLongs(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeFloats(const std::string& addressText, const std::string& valueText, unsigned count);
    bool writeDouble(const std::string& addressText, const std::string& valueText);
    bool writeConstPointer(const std::string& addressText, const std::string& valueText);
    bool writeNearPointer(const std::string& addressText, const std::string& valueText);
    bool writeFarPointer(const std::string& addressText, const std::string& valueText);
    // The disassembler's byte read: count bytes as "XX " groups (what
    // readChars with an unsigned count gives too).
    bool readChars(const std::string& addressText, std::string& text, int count);

    // --- registers and locations ---
    // The program counter as an address text of the code space (the CPU's
    // ROM space; space 12 for the Morva family).
    bool readPC(std::string& text);
    // The memory model's first readable frame-pointer register, cut to the
    // model's data space and written as its address text.
    bool readFramePointer(std::string& text);
    // 0 small, 1 large, 2 tiny: the Compiler option "model", else the CPU's
    // default model.
    int getMemoryModelIndex();
    // "%X" of the register's value.
    bool readRegisterText(const std::string& name, std::string& text);
    // The value text read as an address text (a space prefix ignored).
    bool writeRegisterText(const std::string& name, const std::string& valueText);
    // The register group of that index (low 16 bits) of the CPU's groups.
    bool readRegisterGroupText(std::string& text, unsigned groupIndex);
    // "NAME=%0*X " per register of the group in the link's order, the last
    // blank replaced by a carriage return; empty for a group without
    // registers.
    bool formatRegisterGroup(const std::string& groupName, std::string& text);
    // The address range of the source line that holds the program counter
    // (the stop location's when there is one); both the program counter with
    // instructionOnly; a line wider than 4096 counts as its first address.
    // The outputs are untouched without a current target.
    void getLineAddressRange(uint32_t& low, uint32_t& high, bool instructionOnly);
    // The connected part's revision from the tool's version word.
    bool readChipRevision(uint16_t& revision);

    // --- clock ---
    bool getClockCycles(uint32_t& count);
    // Decimal, hexadecimal with "0x" or octal with a leading 0.
    bool setClockCycles(const std::string& text);
    bool getDebugClockText(std::string& text);

    // --- trace buffer (ITraceDebugger) ---
    void getTraceInfo(bool* traceFlag, std::uint32_t* frameCount);
    void getTraceFrameCount(std::uint16_t& count);
    void readTraceFrames(std::uint8_t* buffer, std::uint16_t& received, int frameSize, std::uint16_t count,
                         std::uint16_t start, std::uint16_t& status);
    void resetTraceBuffer();

    // --- address texts and disassembly ---
    // The sum of two address texts in the base's space (the offset's when
    // the base has none); false without a connected target or when a text
    // names a space the CPU does not have.
    bool addAddressTexts(std::string& text, const std::string& baseText, const std::string& offsetText);
    // A debug address (space tag in bits 28-31) as an address text; needs
    // only a current CPU.
    bool formatAddress(std::uint32_t encodedAddress, std::string& text);
    // count instructions from the address text ("C#" added without a '#').
    bool disassembleAt(const std::string& addressText, std::string& text, int instructionCount, uint32_t& first,
                       uint32_t& second);
    bool disassembleAt(const std::string& addressText, std::string& text, int instructionCount);

private:
    const Debugger& m_debugger;
};
