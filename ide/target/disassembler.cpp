// The disassembler binding; see disassembler.h.
#include "disassembler.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "coreref.h"
#include "dynlib.h"
#include "obrecords.h"
#include "scopedtoken.h"
#include "targetmessages.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xoutputbroker.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// The library's exports, with the simulator's own prototypes.
using InitTargetFn = void (*)(const char* cpuName, const char* clockText);
using TerminateTargetFn = void (*)();
using DisassembleTargetFn = uint32_t (*)(uint32_t address, char* text, int16_t count, uint32_t* start, uint32_t* end,
                                         uint32_t pcBias);
using SetMauTargetFn = uint32_t (*)(uint32_t space, uint32_t address, uint32_t count, const uint8_t* bytes);
using SetRegisterTargetFn = void (*)(uint32_t space, uint32_t index, uint32_t value);
using DoCommandFn = void (*)(SimCommand* record);

constexpr size_t kLineRoom = 128;
constexpr size_t kCommandSize = 128;
constexpr size_t kCommandArguments = 36;
// The library bounds one listing to this many lines.
constexpr int kMaxLines = 2048;

struct Binding {
    velmora::platform::DynamicLibrary library;
    InitTargetFn init = nullptr;
    TerminateTargetFn terminate = nullptr;
    DisassembleTargetFn disassemble = nullptr;
    SetMauTargetFn setMau = nullptr;
    SetRegisterTargetFn setRegister = nullptr;
    DoCommandFn doCommand = nullptr;
    std::string file;
    std::string loadLocation;
    std::string romPrefix;
    int adlIndex = -1;
    int mbaseIndex = -1;
    uint32_t addressMask = 0xFFFFFFFFu;
    int family = 99;
    std::vector<std::string> flow;
    std::vector<std::string> repeat;
    XtIDisassemblerSource* source = nullptr;
};

Binding& binding() {
    static Binding b;
    return b;
}

void postNotice(const std::string& text) {
    try {
        CoreRef core;
        core->getOutputBroker()->postLine(XOutputBroker::NOTICE, text, 3);
    } catch (...) {
    }
}

// The mnemonic as the lists know it: a Vexa suffix (".LIL" and the like)
// does not make another instruction.
std::string bareMnemonic(const std::string& mnemonic) {
    if (binding().family != 1) return mnemonic;
    const size_t dot = mnemonic.find('.');
    return dot == std::string::npos ? mnemonic : mnemonic.substr(0, dot);
}

bool listHolds(const std::vector<std::string>& list, const std::string& mnemonic) {
    const std::string bare = bareMnemonic(mnemonic);
    for (const std::string& m : list)
        if (XuString::equalsNoCase(m, bare)) return true;
    return false;
}

// The hexadecimal digits of the bytes column: between the line's first
// blank and its "|", blanks removed.
std::string bytesColumn(const std::string& line) {
    const size_t blank = line.find(' ');
    const size_t bar = line.find('|');
    if (blank == std::string::npos || bar == std::string::npos || bar < blank) return std::string();
    std::string bytes = line.substr(blank, bar - blank);
    XuString::removeChar(bytes, ' ');
    return bytes;
}

uint32_t hexOf(const std::string& text) { return static_cast<uint32_t>(XuString::parseInt(text, 16)); }

void fillLists(int family) {
    Binding& b = binding();
    b.flow.clear();
    b.repeat.clear();
    if (family == 1) {
        b.flow = {"RET", "RETI", "RETN", "CALL", "DJNZ", "JP", "JR", "RST"};
        b.repeat = {"CPDR",  "CPIR",  "LDDR",  "LDIR",  "INDR", "IND2R", "INDMR", "INIR",
                    "INI2R", "INIMR", "OTDMR", "OTIMR", "OTDR", "OTD2R", "OTTR",  "OTI2R"};
    } else {
        b.flow = {"BTJ", "BTJNZ", "CALL", "DJNZ", "RET", "IRET", "JP", "JR", "TRAP"};
    }
}

}  // namespace

void setDisassemblerSource(XtIDisassemblerSource* source) { binding().source = source; }

bool isDisassemblerLoaded() { return binding().library.isOpen(); }

bool isDisassemblerCommandMode() { return isDisassemblerLoaded() && binding().doCommand != nullptr; }

const std::vector<std::string>& flowControlMnemonics() { return binding().flow; }

bool sendDisassemblerCommand(int code, const std::vector<DisassemblerArgument>& arguments) {
    Binding& b = binding();
    if (b.doCommand == nullptr) return false;
    alignas(SimCommand) uint8_t block[kCommandSize] = {};
    auto* header = reinterpret_cast<SimCommand*>(block);
    header->size = kCommandSize;
    header->code = static_cast<uint32_t>(code);
    header->reserved1 = 1;
    header->reserved2 = 0;
    header->cursor = kCommandArguments;
    std::vector<std::unique_ptr<ScopedToken>> tokens;
    size_t at = kCommandArguments;
    for (const DisassemblerArgument& a : arguments) {
        const size_t width = a.kind == DisassemblerArgument::Word16 ? 2 : 4;
        if (at + width > kCommandSize) {
            std::printf("Internal Error -- Message Buffer Overflow:  %lx bytes\n",
                        static_cast<unsigned long>(at + width - kCommandSize));
            std::fflush(stdout);
            header->errorFlag = 1;
            return false;
        }
        uint32_t value = a.value;
        if (a.kind == DisassemblerArgument::Pointer) {
            tokens.push_back(std::make_unique<ScopedToken>(a.pointer));
            value = *tokens.back();
        }
        std::memcpy(block + at, &value, width);
        at += width;
    }
    b.doCommand(header);
    return header->errorFlag == 0;
}

bool loadDisassembler() {
    Binding& b = binding();
    if (b.library.isOpen()) return true;
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    XCpu* cpu = target ? target->getCpu() : nullptr;
    std::string file;
    if (cpu == nullptr || !cpu->getDisassemblerFile(file) || file.empty()) return false;
    b.file = file;
    if (!b.library.openInFolder(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY), file)) {
        const std::string path = XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY) + file;
        const long code = std::filesystem::exists(path) ? ENOEXEC : ENOENT;
        postNotice(XuString::format("Driver \"%s\" load error: %08lx", file.c_str(), code));
        return false;
    }
    b.init = b.library.function<InitTargetFn>("init_target");
    b.terminate = b.library.function<TerminateTargetFn>("terminate_target");
    b.disassemble = b.library.function<DisassembleTargetFn>("disassemble_target");
    b.setMau = b.library.function<SetMauTargetFn>("set_mau_target");
    b.setRegister = b.library.function<SetRegisterTargetFn>("set_register_target");
    const int family = core->getCpuRegistry()->getFamilyNumber();
    b.family = family;
    if (b.init && b.terminate && b.disassemble && b.setMau && b.setRegister) {
        b.doCommand = nullptr;
        std::string cpuName;
        if (!target->getStringValue(XVAL_CPU, cpuName)) {
            unloadDisassembler();
            return false;
        }
        b.init(cpuName.c_str(), "10.0");
    } else {
        b.doCommand = b.library.function<DoCommandFn>("DoCommand");
        if (b.doCommand == nullptr) {
            postNotice(XuString::format("Procedure not found in %s", file.c_str()));
            unloadDisassembler();
            return false;
        }
        std::string mode, adl;
        if (family == 1 && b.source && b.source->readRegisterText("ADL", adl)) mode = hexOf(adl) ? "ADL=1" : "ADL=0";
        uint16_t result = 1;
        using A = DisassemblerArgument;
        const bool sent = sendDisassemblerCommand(kDisasmInit, {{A::Word16, 0},
                                                                {A::Word16, 0},
                                                                {A::Word16, 0},
                                                                {A::Word16, 0},
                                                                {A::Word16, 0},
                                                                {A::Pointer, 0, &result},
                                                                {A::Pointer, 0, mode.c_str()}});
        if (!sent || result == 0) {
            postNotice(XuString::format("Can't initialize %s", file.c_str()));
            unloadDisassembler();
            return false;
        }
    }
    b.adlIndex = b.mbaseIndex = -1;
    if (family == 1) {
        XCpuRegister reg;
        if (cpu->getRegister("ADL", reg)) b.adlIndex = reg.getIndex();
        if (cpu->getRegister("MBASE", reg)) b.mbaseIndex = reg.getIndex();
    }
    // The ROM space's address prefix names it in address texts.
    b.romPrefix = cpu->getRomSpacePrefix();
    XCpuMemorySpace space;
    b.addressMask = 0xFFFFFFFFu;
    if (cpu->findMemorySpace(b.romPrefix, space) && space.getAddressSize() > 0 && space.getAddressSize() < 32)
        b.addressMask = 0xFFFFFFFFu >> (32 - space.getAddressSize());
    b.loadLocation = XuString::format("%s#%04X", b.romPrefix.c_str(), 0u);
    fillLists(family);
    return true;
}

bool unloadDisassembler() {
    Binding& b = binding();
    if (b.terminate) b.terminate();
    bool result = true;
    if (b.library.isOpen()) b.library.close();
    b.init = nullptr;
    b.terminate = nullptr;
    b.disassemble = nullptr;
    b.setMau = nullptr;
    b.setRegister = nullptr;
    b.doCommand = nullptr;
    b.flow.clear();
    b.repeat.clear();
    return result;
}

bool disassembleBytes(const std::string& addressText, std::string& listing, int count, uint32_t& first,
                      uint32_t& second) {
    if (!loadDisassembler()) return false;
    Binding& b = binding();
    if (b.source == nullptr || count <= 0) return false;
    count = std::min(count, kMaxLines);
    try {
        uint32_t address = 0;
        if (!b.source->parseAddress(addressText, address, nullptr)) return false;
        const int byteCount = 6 * count;
        std::string hexText;
        if (!b.source->readChars(addressText, hexText, byteCount)) return false;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i + 1 < hexText.size() && static_cast<int>(bytes.size()) < byteCount; i += 3)
            bytes.push_back(static_cast<uint8_t>(hexOf(hexText.substr(i, 2))));
        if (static_cast<int>(bytes.size()) < byteCount) return false;
        std::vector<char> work(static_cast<size_t>(count) * kLineRoom + 1, 0);
        using A = DisassemblerArgument;
        if (b.adlIndex != -1) {
            std::string adl, mbase;
            b.source->readRegisterText("ADL", adl);
            b.source->readRegisterText("MBASE", mbase);
            if (b.doCommand) {
                sendDisassemblerCommand(
                    kDisasmRegister,
                    {{A::Pointer, 0, "ADL"}, {A::Pointer, 0, adl.c_str()}, {A::Word16, 0}, {A::Word16, 0}});
                sendDisassemblerCommand(
                    kDisasmRegister,
                    {{A::Pointer, 0, "MBASE"}, {A::Pointer, 0, mbase.c_str()}, {A::Word16, 0}, {A::Word16, 0}});
            } else {
                b.setRegister(0, static_cast<uint32_t>(b.adlIndex), hexOf(adl));
                b.setRegister(0, static_cast<uint32_t>(b.mbaseIndex), hexOf(mbase));
            }
        }
        uint32_t start = first, end = second;
        if (b.doCommand) {
            sendDisassemblerCommand(kDisasmLoad, {{A::Pointer, 0, b.loadLocation.c_str()},
                                                  {A::Pointer, 0, hexText.c_str()},
                                                  {A::Word16, static_cast<uint32_t>(byteCount)}});
            if (!sendDisassemblerCommand(kDisasmListing, {{A::Pointer, 0, b.loadLocation.c_str()},
                                                          {A::Pointer, 0, work.data()},
                                                          {A::Word16, static_cast<uint32_t>(count)},
                                                          {A::Pointer, 0, &start},
                                                          {A::Pointer, 0, &end},
                                                          {A::Word32, address & b.addressMask}}))
                return false;
        } else {
            b.setMau(0, 0, static_cast<uint32_t>(byteCount), bytes.data());
            b.disassemble(0, work.data(), static_cast<int16_t>(count), &start, &end, address & b.addressMask);
        }
        work.back() = 0;
        std::string text(work.data());
        rebaseListing(addressText, text);
        listing = text;
        first = start + address;
        second = end + address;
        return true;
    } catch (...) {
        return false;
    }
}

void rebaseLine(uint32_t base, std::string& line) {
    const size_t hash = line.find('#');
    if (hash == std::string::npos) return;
    const size_t blank = line.find(' ', hash);
    // Digits not ended by a blank are left as they stand.
    if (blank == std::string::npos || blank == hash + 1) return;
    const size_t width = blank - hash - 1;
    const std::string digits =
        XuString::format("%08lX", static_cast<unsigned long>(base + hexOf(line.substr(hash + 1, width))));
    const std::string field = digits.size() >= width ? digits.substr(digits.size() - width)
                                                     : std::string(width - digits.size(), '0') + digits;
    line.replace(hash + 1, width, field);
}

void rebaseListing(const std::string& addressText, std::string& listing) {
    const size_t hash = addressText.find('#');
    const uint32_t base = hexOf(hash == std::string::npos ? addressText : addressText.substr(hash + 1));
    size_t start = 0;
    while (start <= listing.size()) {
        size_t end = listing.find('\r', start);
        if (end == std::string::npos) end = listing.size();
        std::string line = listing.substr(start, end - start);
        rebaseLine(base, line);
        listing.replace(start, end - start, line);
        start = end + 1;
    }
}

bool disassembleAtAddress(uint32_t address, int count, std::string& text) {
    text.assign(static_cast<size_t>(std::max(count, 0)) * kLineRoom, '\0');
    uint32_t first = 0, second = 0;
    if (!loadDisassembler()) return false;
    return disassembleBytes(XuString::format("%s#%x", binding().romPrefix.c_str(), address), text, count, first,
                            second);
}

int nextInstructionAddress(uint32_t address, uint32_t& next) {
    if (!isDisassemblerLoaded()) return 0;
    std::string line;
    uint32_t first = 0, second = 0;
    if (!disassembleBytes(XuString::format("%x", address), line, 1, first, second)) return -1;
    const std::string bytes = bytesColumn(line);
    if (bytes.empty()) return -1;
    next = address + static_cast<uint32_t>(bytes.size() / 2);
    return 1;
}

bool parseDisassemblyLine(const std::string& line, DisasmRecord& record) {
    return parseDisassemblyLineFor(binding().family, line, record);
}

bool parseDisassemblyLineFor(int family, const std::string& line, DisasmRecord& record) {
    record = DisasmRecord{};
    const size_t bar = line.find('|');
    if (family == 1) {
        const size_t hash = line.find('#');
        if (hash == std::string::npos) return false;
        const size_t blank = line.find(' ', hash);
        record.bytes = bytesColumn(line);
        record.length = static_cast<int>(record.bytes.size() / 2);
        record.address = static_cast<int>(
            hexOf(line.substr(hash + 1, blank == std::string::npos ? std::string::npos : blank - hash - 1)));
        std::string rest = bar == std::string::npos ? std::string() : XuString::trimmed(line.substr(bar + 1), " \r");
        record.mnemonic = rest.substr(0, rest.find(' '));
        return true;
    }
    const size_t blank = line.find(' ');
    if (blank == std::string::npos) return false;
    record.address = static_cast<int>(hexOf(XuString::trimmed(line.substr(0, blank), " ")));
    record.bytes = bytesColumn(line);
    record.length = static_cast<int>(record.bytes.size() / 2);
    std::string rest = bar == std::string::npos ? std::string() : XuString::trimmed(line.substr(bar + 1), " \r");
    const size_t mnemonicEnd = rest.find(' ');
    if (mnemonicEnd == std::string::npos) return false;
    record.mnemonic = rest.substr(0, mnemonicEnd);
    rest = XuString::trimmed(rest.substr(mnemonicEnd), " ");
    const size_t comma = rest.find(", ");
    if (comma != std::string::npos) {
        record.operand1 = rest.substr(0, comma);
        record.operandCount = 1;
        std::string after = rest.substr(comma + 2);
        XuString::trimLeft(after, ",");
        XuString::trimLeft(after, " ");
        const size_t end = after.find(' ');
        if (end != std::string::npos) {
            record.operand2 = after.substr(0, end);
            record.operandCount = 2;
        }
    }
    return true;
}

bool decodeCallInstruction(uint32_t address, uint32_t& target, int& length) {
    std::string line;
    if (!disassembleAtAddress(address, 1, line)) return false;
    line = line.substr(0, line.find('\r'));
    if (binding().family == 1) {
        const size_t bar = line.find('|');
        if (bar == std::string::npos) return false;
        std::string text = line.substr(bar + 1);
        XuString::trimLeft(text, " ");
        if (!XuString::equalsNoCase(text.substr(0, 4), "call")) return false;
        const std::string bytes = bytesColumn(line);
        length = static_cast<int>(bytes.size() / 2);
        std::vector<uint8_t> code;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            code.push_back(static_cast<uint8_t>(hexOf(bytes.substr(i, 2))));
        // The operand follows the opcode and any suffix byte, little-endian:
        // 24 bits in the long form, 16 bits with MBASE as the upper byte in
        // the short one.
        size_t at = !code.empty() && (code[0] == 0x40 || code[0] == 0x49 || code[0] == 0x52 || code[0] == 0x5B) ? 2 : 1;
        const size_t operand = code.size() > at ? code.size() - at : 0;
        if (operand == 3) {
            target = code[at] | code[at + 1] << 8 | code[at + 2] << 16;
        } else if (operand == 2) {
            std::string mbase;
            uint32_t upper = 0;
            if (binding().source && binding().source->readRegisterText("MBASE", mbase)) upper = hexOf(mbase) & 0xFF;
            target = upper << 16 | code[at] | code[at + 1] << 8;
        } else {
            return false;
        }
        return true;
    }
    DisasmRecord record;
    if (!parseDisassemblyLine(line, record) || !XuString::equalsNoCase(record.mnemonic, "call")) return false;
    std::string operand = record.operand1;
    XuString::trim(operand, "%");
    target = hexOf(operand);
    length = record.length;
    return true;
}

bool findFlowInstructions(const std::vector<std::string>& mnemonics, uint32_t from, uint32_t to,
                          std::map<uint32_t, DisasmRecord>& found) {
    if (to < from) return false;
    std::string listing;
    const int count = static_cast<int>(std::min<uint64_t>(uint64_t{to} - from + 1, kMaxLines));
    if (!disassembleAtAddress(from, count, listing)) return false;
    uint64_t running = from;
    size_t start = 0;
    while (running <= to && start < listing.size()) {
        size_t end = listing.find('\r', start);
        if (end == std::string::npos) end = listing.size();
        DisasmRecord record;
        if (!parseDisassemblyLine(listing.substr(start, end - start), record) || record.length <= 0) return false;
        if (listHolds(mnemonics, record.mnemonic)) found[static_cast<uint32_t>(running)] = record;
        running += static_cast<uint32_t>(record.length);
        start = end + 1;
    }
    return !found.empty();
}

bool findBranchInstructions(uint32_t from, uint32_t to, std::map<uint32_t, DisasmRecord>& found) {
    // Loading fills the lists, so they are taken after it.
    if (!loadDisassembler()) return false;
    const std::vector<std::string> flow = binding().flow, repeat = binding().repeat;
    if (findFlowInstructions(flow, from, to, found)) return true;
    return findFlowInstructions(repeat, from, to, found);
}

bool isRepeatInstruction(const std::string& mnemonic) { return listHolds(binding().repeat, mnemonic); }

}  // namespace velmora::target
