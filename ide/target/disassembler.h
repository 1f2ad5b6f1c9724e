// The disassembler binding: the library the current CPU names (normally
// vexadisasm.so, the simulator's second build) loaded on first use,
// initialised for the target's CPU and fed the bytes read from the target;
// its listing comes back with the real addresses put in. On top sit the
// small parsers the debugger's stepping uses: the address of the next
// instruction, whether an instruction is a call and where it goes, and
// which instructions of a range change the flow of control.
//
// The binding is process-wide: one library and one pair of mnemonic lists
// for the whole IDE. It reads the target through the debugger, which
// implements XtIDisassemblerSource; the debugger serialises its use.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::target {

// What the binding needs of the debugger: address texts ("C#FFE000") and
// target bytes and registers as text.
class XtIDisassemblerSource {
public:
    virtual ~XtIDisassemblerSource() = default;
    // Parses prefix, "#", hexadecimal digits; the space id is -1 without a
    // prefix.
    virtual bool parseAddress(const std::string& text, uint32_t& address, int* spaceId) = 0;
    // count bytes at the address as text, three characters a byte (two
    // hexadecimal digits and a separator).
    virtual bool readChars(const std::string& addressText, std::string& text, int count) = 0;
    // The register's value formatted with "%X".
    virtual bool readRegisterText(const std::string& name, std::string& text) = 0;
};

// The debugger's source; null removes it.
void setDisassemblerSource(XtIDisassemblerSource* source);

// One parsed listing line.
struct DisasmRecord {
    int length = 0;
    int address = 0;
    std::string bytes;
    std::string mnemonic;
    std::string operand1;
    std::string operand2;
    int operandCount = 0;
};

// Codes of the library's command entry the binding sends.
enum DisassemblerCommandCode : int { kDisasmInit = 0, kDisasmListing = 17, kDisasmLoad = 71, kDisasmRegister = 79 };

// One argument of a command: a 16-bit or 32-bit number, or the address of
// a buffer or text (which the block carries as a token).
struct DisassemblerArgument {
    enum Kind { Word16, Word32, Pointer } kind;
    uint32_t value = 0;
    const void* pointer = nullptr;
};

bool loadDisassembler();
bool unloadDisassembler();
bool isDisassemblerLoaded();
// True when the library was driven through its command entry.
bool isDisassemblerCommandMode();
bool disassembleBytes(const std::string& addressText, std::string& listing, int count, uint32_t& first,
                      uint32_t& second);
// Builds the 128-byte command block and calls the command entry, unless an
// argument does not fit; false then (and when the library flags an error).
bool sendDisassemblerCommand(int code, const std::vector<DisassemblerArgument>& arguments);
void rebaseListing(const std::string& addressText, std::string& listing);
void rebaseLine(uint32_t base, std::string& line);
// 1 with the address after the instruction, -1 when it cannot be
// disassembled, 0 when the library is not loaded.
int nextInstructionAddress(uint32_t address, uint32_t& next);
bool disassembleAtAddress(uint32_t address, int count, std::string& text);
bool parseDisassemblyLine(const std::string& line, DisasmRecord& record);
// The same for the lines of a CPU family's disassembler (1: the Vexa
// family's line form).
bool parseDisassemblyLineFor(int family, const std::string& line, DisasmRecord& record);
bool decodeCallInstruction(uint32_t address, uint32_t& target, int& length);
bool findFlowInstructions(const std::vector<std::string>& mnemonics, uint32_t from, uint32_t to,
                          std::map<uint32_t, DisasmRecord>& found);
bool findBranchInstructions(uint32_t from, uint32_t to, std::map<uint32_t, DisasmRecord>& found);
bool isRepeatInstruction(const std::string& mnemonic);
const std::vector<std::string>& flowControlMnemonics();

}  // namespace velmora::target
