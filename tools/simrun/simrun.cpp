// simrun: image reading, the simulator session and the report; see simrun.h.
#include "simrun.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "driverrun.h"
#include "dynlib.h"
#include "files.h"
#include "folders.h"
#include "image695.h"
#include "imagehex.h"
#include "report.h"

namespace velmora::simrun {

namespace {

constexpr uint8_t kHaltOpcode = 0x76;
constexpr uint64_t kDefaultMaxCycles = 10000000;
constexpr uint32_t kCodeSpace = 1;
// The second opcode unit of SLP (EDh 76h), which halts as HALT does.
constexpr uint8_t kExtendedPrefix = 0xED;
// resume_target's answer after the first pass of a halt, and the halt stop
// that asks for it at every HALT and SLP.
constexpr int kRunEndedAtHalt = 3;
constexpr uint32_t kHaltStopAlways = 2;
// The register-API indices simrun reads, and the ports of the two UART
// channels that a run under the simulator driver has (C0h-C7h, D0h-D7h).
constexpr uint32_t kRegisterA = 0;
constexpr uint32_t kRegisterBC = 2;
constexpr uint32_t kUartPorts[2] = {0xC0, 0xD0};
constexpr uint32_t kUartPortCount = 8;
// How far a run that did not halt is followed to see whether it polls a UART.
constexpr int kUartProbeSteps = 256;

const char* const kUsage =
    "usage: simrun [-cpu NAME] [-max-cycles N] [-step] [-dump ADDR,LEN]... IMAGE\n"
    "       simrun -driver [-cpu NAME] [-uart0 pty] [-uart1 pty] [-break ADDR]... [-max-cycles N]\n"
    "              [-dump ADDR,LEN]... IMAGE\n"
    "  IMAGE       an Intel hex (.hex, .ihx), S-record (.srec) or IEEE 695 absolute (.lod) file\n"
    "  -cpu        the simulated CPU (default VexaR26)\n"
    "  -max-cycles the cycle bound of the run (default 10000000; with -driver 1000000000)\n"
    "  -dump       show LEN bytes of memory from ADDR after the run (both hexadecimal)\n"
    "  -step       step the simulator one instruction per call throughout (slower;\n"
    "              the same result)\n"
    "  -driver     run under the simulator driver, as a debug session does, until the\n"
    "              breakpoint, the cycle bound, Ctrl-C or a HALT with interrupts\n"
    "              disabled, which ends it with HL's low byte as the exit status;\n"
    "              UART output goes to the standard output, and UART0 reads the\n"
    "              standard input unless that is a terminal (< /dev/null: no input),\n"
    "              as fast as the program reads it: none of it is lost\n"
    "  -uart0 pty  bridge UART0 (-uart1: UART1) to a new pseudo-terminal, whose path\n"
    "              is printed; a terminal on it talks to the program, and what it\n"
    "              types waits there until the program reads it\n"
    "  -uart0 -    UART0's output to the standard output (as without the option)\n"
    "  -break      stop at the code address ADDR (hexadecimal); each -break adds one\n";

std::string extensionOf(const std::string& fileName) {
    auto slash = fileName.rfind('/');
    auto dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = fileName.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// Adds bytes to the block list, joining them to the last block when they
// continue it.
void addBytes(std::vector<ImageBlock>& blocks, uint32_t space, uint32_t address, const uint8_t* data, uint32_t count) {
    if (count == 0) return;
    if (!blocks.empty()) {
        ImageBlock& last = blocks.back();
        if (last.space == space && last.address + last.bytes.size() == address) {
            last.bytes.insert(last.bytes.end(), data, data + count);
            return;
        }
    }
    blocks.push_back({space, address, std::vector<uint8_t>(data, data + count)});
}

// The simulator space of an absolute file's section, from its space letter.
uint32_t spaceOfSectionKind(uint8_t kind) {
    switch (kind) {
        case 'D': return 0;
        case 'E': return 2;
        case 'I': return 3;
        default: return kCodeSpace;
    }
}

template <class Reader>
bool readRecords(Reader& reader, std::vector<ImageBlock>& blocks, std::string& error) {
    uint8_t data[256];
    for (;;) {
        uint32_t address = 0, count = 0;
        int r = reader.readRecord(address, data, count);
        if (r == ImageError) {
            error = reader.errorText();
            return false;
        }
        if (r == ImageEnd) return true;
        addBytes(blocks, kCodeSpace, address, data, count);
    }
}

bool parseHex(const std::string& text, uint32_t& value) {
    std::string t = text;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t = t.substr(2);
    if (t.empty() || t.size() > 8) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(t.c_str(), &end, 16);
    if (*end != 0) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

// A cycle count from 1 up to max.
bool parseDecimal(const std::string& text, uint64_t max, uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    if (v == 0) return false;
    value = v;
    return true;
}

// The simulator's exports, bound by name.
struct Simulator {
    using StatusCallback = void (*)(const char*);
    platform::DynamicLibrary library;
    void (*init_target)(const char*, const char*) = nullptr;
    void (*reset_target)() = nullptr;
    int (*resume_target)() = nullptr;
    void (*set_run_limit_target)(uint64_t, uint32_t) = nullptr;
    int (*stepinto_target)(unsigned) = nullptr;
    uint64_t* (*get_cycles64_target)(uint64_t*) = nullptr;
    void (*get_register_target)(uint32_t, uint32_t, uint32_t*) = nullptr;
    void (*get_regfile_target)(uint32_t, uint32_t*) = nullptr;
    uint32_t (*get_mau_target)(uint32_t, uint32_t, uint32_t, uint8_t*) = nullptr;
    uint32_t (*set_mau_target)(uint32_t, uint32_t, uint32_t, const uint8_t*) = nullptr;
    StatusCallback (*set_stat_callback)(StatusCallback) = nullptr;

    bool open(const std::string& path, std::string& error) {
        if (!library.open(path)) {
            error = library.error();
            return false;
        }
        bool ok = library.bind(init_target, "init_target") && library.bind(reset_target, "reset_target") &&
                  library.bind(resume_target, "resume_target") &&
                  library.bind(set_run_limit_target, "set_run_limit_target") &&
                  library.bind(stepinto_target, "stepinto_target") &&
                  library.bind(get_cycles64_target, "get_cycles64_target") &&
                  library.bind(get_register_target, "get_register_target") &&
                  library.bind(get_regfile_target, "get_regfile_target") &&
                  library.bind(get_mau_target, "get_mau_target") && library.bind(set_mau_target, "set_mau_target") &&
                  library.bind(set_stat_callback, "set_stat_callback");
        if (!ok) error = library.error();
        return ok;
    }
    // All 64 bits of the counter: a long run goes past 2^32 cycles.
    uint64_t cycles() {
        uint64_t w = 0;
        get_cycles64_target(&w);
        return w;
    }
    uint32_t pc() {
        uint32_t w = 0;
        get_register_target(0, 21, &w);
        return w;
    }
    uint32_t reg(uint32_t index) {
        uint32_t w = 0;
        get_register_target(0, index, &w);
        return w;
    }
    // The port the instruction at the address reads, or -1 when it reads
    // none: IN0 r,(n), IN A,(n) (A is the port's upper byte) and IN r,(C)
    // (the port is BC's low 16 bits).
    int32_t portReadAt(uint32_t address) {
        uint8_t b[3] = {};
        get_mau_target(kCodeSpace, address, 3, b);
        if (b[0] == 0xDB) return int32_t(((reg(kRegisterA) & 0xFF) << 8) | b[1]);
        if (b[0] != kExtendedPrefix || (b[1] & 0x38) == 0x30) return -1;  // r code 6 is no instruction
        if ((b[1] & 0xC7) == 0x00) return b[2];
        if ((b[1] & 0xC7) == 0x40) return int32_t(reg(kRegisterBC) & 0xFFFF);
        return -1;
    }
    // Whether the instruction at the address is a HALT or an SLP. Neither
    // has a suffixed form: a mode suffix before one is an instruction of
    // its own (40h is LD B,B), after which the HALT or SLP comes.
    bool haltAt(uint32_t address) {
        uint8_t b[2] = {};
        get_mau_target(kCodeSpace, address, 2, b);
        return b[0] == kHaltOpcode || (b[0] == kExtendedPrefix && b[1] == kHaltOpcode);
    }
};

// Where the simulator's messages go; the library takes a plain function.
std::ostream* messageStream = nullptr;
int messageCount = 0;

void onSimulatorMessage(const char* text) {
    ++messageCount;
    if (!messageStream || !text) return;
    std::string line = text;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    *messageStream << "sim: " << line << "\n";
}

void printMemory(std::ostream& out, Simulator& sim, uint32_t address, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    if (length) sim.get_mau_target(0, address, length, bytes.data());
    printDump(out, address, bytes);
}

// Runs the program in one long run of the simulator (resume_target), which
// the engine itself ends after the first pass of a HALT or SLP or at the
// first instruction boundary at or past maxCycles: where the stepped run
// ends, with the same registers and cycles, and nothing of ours looks at
// the simulator while it runs. True when it ended at a halt.
// The UART channel (0 or 1) whose registers a program that did not halt
// keeps reading, or -1. The plain run has no UART model: its ports read as
// nothing, so a program that waits for a UART to be ready waits at the
// cycle bound and goes on waiting. The run is taken on a little further,
// instruction by instruction (the report of where it stopped is already
// made), to see whether it reads a UART's ports there.
int pollsUart(Simulator& sim) {
    for (int i = 0; i < kUartProbeSteps; ++i) {
        const int32_t port = sim.portReadAt(sim.pc());
        if (port >= int32_t(kUartPorts[0]) && port < int32_t(kUartPorts[0] + kUartPortCount)) return 0;
        if (port >= int32_t(kUartPorts[1]) && port < int32_t(kUartPorts[1] + kUartPortCount)) return 1;
        sim.stepinto_target(1);
    }
    return -1;
}

bool runLong(Simulator& sim, uint64_t maxCycles) {
    sim.set_run_limit_target(maxCycles, kHaltStopAlways);
    const int end = sim.resume_target();
    sim.set_run_limit_target(0, 0);
    return end == kRunEndedAtHalt;
}

}  // namespace

namespace {

bool readImageFile(const std::string& fileName, std::vector<ImageBlock>& blocks, std::string& error) {
    blocks.clear();
    std::FILE* probe = std::fopen(fileName.c_str(), "rb");
    if (!probe) {
        error = "cannot open " + fileName + ": " + std::strerror(errno);
        return false;
    }
    std::fclose(probe);
    // A folder opens as a file does but reads as nothing: said as such.
    if (platform::isDirectory(fileName)) {
        error = "cannot read " + fileName + ": it is a folder";
        return false;
    }
    const std::string ext = extensionOf(fileName);
    bool ok = false;
    // .ihx is the other name Intel hex files commonly go by.
    if (ext == "hex" || ext == "ihx") {
        IntelHexFile f(fileName);
        ok = readRecords(f, blocks, error);
    } else if (ext == "srec") {
        SRecordFile f(fileName);
        ok = readRecords(f, blocks, error);
    } else if (ext == "lod") {
        IeeeAbsFile f(fileName);
        std::vector<uint8_t> buffer(4096);
        ok = true;
        for (;;) {
            uint8_t kind = 0;
            uint32_t start = 0, length = 0;
            int r = f.readBlock(kind, start, buffer.data(), length, static_cast<int>(buffer.size()));
            if (r == IeeeAbsFile::EndOfData) break;
            if (r != IeeeAbsFile::Ok) {
                error = f.errorText().empty() ? "cannot read " + fileName : f.errorText();
                ok = false;
                break;
            }
            addBytes(blocks, spaceOfSectionKind(kind), start, buffer.data(), length);
        }
    } else {
        error = fileName + " is not an image simrun reads (.hex, .ihx, .srec or .lod)";
        return false;
    }
    if (ok && blocks.empty()) {
        error = fileName + " holds no data to load";
        ok = false;
    }
    return ok;
}

}  // namespace

bool readImage(const std::string& fileName, std::vector<ImageBlock>& blocks, std::string& error) {
    // A reader's failure to read (a file that goes away or cannot be read
    // part way) is a failed read like any other, never the program's end.
    try {
        return readImageFile(fileName, blocks, error);
    } catch (const std::exception& e) {
        blocks.clear();
        error = "cannot read " + fileName + ": " + e.what();
        return false;
    }
}

int simrunMain(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::string cpu = "VexaR26", image;
    uint64_t maxCycles = kDefaultMaxCycles;
    bool maxCyclesGiven = false, underDriver = false, uartToOutput = false, stepOnly = false;
    DriverRunOptions driverRun;
    std::vector<std::pair<uint32_t, uint32_t>> dumps;
    auto usage = [&](const std::string& why) {
        err << "simrun: " << why << "\n" << kUsage;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "-help" || a == "--help" || a == "-h") {
            out << kUsage;
            return 0;
        } else if (a == "-cpu") {
            if (!value(cpu) || cpu.empty()) return usage("-cpu needs a CPU name");
        } else if (a == "-max-cycles") {
            if (!value(v) || !parseDecimal(v, ~uint64_t(0), maxCycles))
                return usage("-max-cycles needs a number from 1 to 18446744073709551615");
            maxCyclesGiven = true;
        } else if (a == "-step") {
            stepOnly = true;
        } else if (a == "-driver") {
            underDriver = true;
        } else if (a == "-uart0" || a == "-uart1") {
            if (!value(v) || (v != "pty" && v != "-"))
                return usage(a + " needs the word pty, or - for the standard output");
            driverRun.uartPty[a == "-uart1"] = v == "pty";
            uartToOutput = uartToOutput || v == "-";
        } else if (a == "-break") {
            uint32_t address = 0;
            if (!value(v) || !parseHex(v, address) || address > 0xFFFFFF)
                return usage("-break needs a code address in hexadecimal");
            // Each -break adds one; the run stops at whichever comes first.
            if (std::find(driverRun.breakAddresses.begin(), driverRun.breakAddresses.end(), address) ==
                driverRun.breakAddresses.end())
                driverRun.breakAddresses.push_back(address);
        } else if (a == "-dump") {
            auto comma = value(v) ? v.find(',') : std::string::npos;
            uint32_t address = 0, length = 0;
            if (comma == std::string::npos || !parseHex(v.substr(0, comma), address) ||
                !parseHex(v.substr(comma + 1), length) || length > 0x10000)
                return usage("-dump needs ADDR,LEN in hexadecimal (LEN at most 10000)");
            dumps.emplace_back(address, length);
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else if (image.empty()) {
            image = a;
        } else {
            return usage("more than one image given");
        }
    }
    if (image.empty()) return usage("no image given");
    if (underDriver && stepOnly) return usage("-step and -driver do not go together");
    if (!underDriver &&
        (!driverRun.breakAddresses.empty() || driverRun.uartPty[0] || driverRun.uartPty[1] || uartToOutput))
        return usage("-uart0, -uart1 and -break need -driver");

    std::vector<ImageBlock> blocks;
    std::string error;
    if (!readImage(image, blocks, error)) {
        err << "simrun: " << error << "\n";
        return 1;
    }

    if (underDriver) {
        driverRun.cpu = cpu;
        if (maxCyclesGiven) driverRun.maxCycles = maxCycles;
        driverRun.maxCyclesGiven = maxCyclesGiven;
        // A smaller default bound, for tests of a run that ends there: the
        // real one takes minutes on a sanitizer build.
        if (const char* bound = std::getenv("VELMORA_SIMRUN_DEFAULT_BOUND"); bound && !maxCyclesGiven) {
            uint64_t n = 0;
            if (parseDecimal(bound, kDefaultDriverCycles, n) && n > 0) driverRun.maxCycles = n;
        }
        // A span other than the driver's largest, for tests that follow the
        // carrying of the count over many spans in a short run.
        if (const char* span = std::getenv("VELMORA_SIMRUN_SPAN")) {
            uint64_t n = 0;
            if (parseDecimal(span, 0x80000000u, n)) driverRun.span = static_cast<uint32_t>(n);
        }
        driverRun.dumps = dumps;
        driverRun.image = image;
        return runUnderDriver(driverRun, blocks, out, err);
    }

    Simulator sim;
    const std::string libraryPath = platform::installDir() + "/bin/vexasim.so";
    if (!sim.open(libraryPath, error)) {
        err << "simrun: cannot use the simulator: " << error << "\n";
        return 1;
    }
    messageStream = &out;
    messageCount = 0;
    sim.set_stat_callback(onSimulatorMessage);
    // The start-up banner is two messages; anything more is a complaint
    // (an unknown CPU name, say).
    sim.init_target(cpu.c_str(), "50");
    if (messageCount > 2) {
        err << "simrun: the simulator refused the set-up for CPU " << cpu << "\n";
        sim.set_stat_callback(nullptr);
        return 1;
    }

    size_t loaded = 0;
    auto load = [&] {
        loaded = 0;
        for (const ImageBlock& b : blocks) {
            sim.set_mau_target(b.space, b.address, static_cast<uint32_t>(b.bytes.size()), b.bytes.data());
            loaded += b.bytes.size();
        }
        sim.reset_target();
    };
    load();
    out << "Loaded " << loaded << " bytes in " << blocks.size() << " block" << (blocks.size() == 1 ? "" : "s")
        << " from " << image << "\n";

    // One long run (see runLong), or with -step one instruction per call:
    // the HALT itself is stepped once so that its clocks count, and the
    // run ends there.
    bool halted = false;
    if (!stepOnly) {
        halted = runLong(sim, maxCycles);
    } else {
        while (sim.cycles() < maxCycles) {
            const bool atHalt = sim.haltAt(sim.pc());
            sim.stepinto_target(1);
            if (atHalt) {
                halted = true;
                break;
            }
        }
    }
    sim.set_stat_callback(nullptr);
    messageStream = nullptr;

    uint32_t regs[22] = {};
    sim.get_regfile_target(0, regs);
    const uint64_t cycles = sim.cycles();
    if (halted) out << "HALT at " << hex(regs[21], 6) << " after " << cycles << " cycles\n";
    else out << "No HALT within " << maxCycles << " cycles; stopped at " << hex(regs[21], 6) << "\n";
    printRegisters(out, regs);
    out << "Cycles: " << cycles << "\n";
    for (auto [address, length] : dumps) printMemory(out, sim, address, length);
    if (!halted) {
        err << "simrun: the program did not halt within " << maxCycles << " cycles\n";
        const int uart = pollsUart(sim);
        if (uart >= 0)
            err << "simrun: it waits on UART" << uart << " (it reads ports " << hex(kUartPorts[uart], 2) << "h-"
                << hex(kUartPorts[uart] + kUartPortCount - 1, 2)
                << "h), which this run has no model of; run it with -driver, which has the UARTs\n";
        return 1;
    }
    return 0;
}

}  // namespace velmora::simrun
