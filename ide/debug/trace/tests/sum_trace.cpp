// Stepping the example and writing its traces.
#include "sum_trace.h"

#include <filesystem>

#include "dynlib.h"
#include "process.h"
#include "simrun.h"
#include "traceutils.h"

namespace tracetest {

namespace fs = std::filesystem;

namespace {

// The opcode that ends the stepping loop in stepImage.
constexpr std::uint8_t kHaltOpcode = 0x76;
// Bounds the run, so a program that never halts ends with an error instead of stepping forever.
constexpr std::uint32_t kMaxCycles = 1000000;

std::string hexLine(const std::vector<std::uint8_t>& frame) { return TraceUtils::bytesToHex(frame) + "\n"; }

// Each field is a bit offset, a width in bits and a value, while size is in bytes: in a 16-byte
// frame {96, 16, pc} fills bits 96 to 111 of 128. Bits that are not listed stay 0.
std::vector<std::uint8_t> frameOf(int size, std::initializer_list<std::tuple<int, int, std::uint32_t>> fields) {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(size), 0);
    for (const auto& [offset, width, value] : fields) TraceUtils::SetFrameBits(frame, offset, width, value);
    return frame;
}

}  // namespace

std::string buildSumImage(const std::string& folder, std::string& error) {
    const fs::path build(VELMORA_BUILD_DIR);
    const fs::path example = build / "src" / "examples" / "sum";
    // The sources are copied so that the tools can work inside folder and leave the build tree
    // alone. The folder must already exist; a failed copy throws and does not go through error.
    for (const char* name : {"sum.asm", "sum.lnk"})
        fs::copy_file(example / name, fs::path(folder) / name, fs::copy_options::overwrite_existing);
    // The order matters, as the linker needs the assembler's output. Both steps use relative
    // names, which resolve because workDir is the folder.
    const std::vector<std::vector<std::string>> steps = {
        {(build / "bin" / "vexaasm").string(), "-cpu:VexaR26", "-quiet", "sum.asm"},
        {(build / "bin" / "vexalink").string(), "@sum.lnk"}};
    for (const auto& argv : steps) {
        velmora::platform::SpawnOptions options;
        options.argv = argv;
        options.workDir = folder;
        options.mergeErrors = true;
        const auto result = velmora::platform::runProcess(options, 60000);
        // A tool that did not start, was ended from outside or returned a code other than 0 counts
        // as failed. The error text includes the tool's merged output, where its own messages are.
        if (!result.started || !result.status.exited || result.status.code != 0) {
            error = argv[0] + " failed: " + result.error + result.output;
            return std::string();
        }
    }
    return (fs::path(folder) / "sum.hex").string();
}

bool stepImage(const std::string& simulator, const std::string& image, std::vector<SumStep>& steps,
               std::string& error) {
    std::vector<velmora::simrun::ImageBlock> blocks;
    if (!velmora::simrun::readImage(image, blocks, error)) return false;
    velmora::platform::DynamicLibrary library;
    if (!library.open(simulator)) {
        error = library.error();
        return false;
    }
    // These types must agree with the library's exports by hand, because the functions are found
    // by name alone.
    void (*init)(const char*, const char*) = nullptr;
    void (*reset)() = nullptr;
    int (*step)(unsigned) = nullptr;
    std::uint32_t* (*cycles)(std::uint32_t*) = nullptr;
    void (*reg)(std::uint32_t, std::uint32_t, std::uint32_t*) = nullptr;
    std::uint32_t (*getMau)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t*) = nullptr;
    std::uint32_t (*setMau)(std::uint32_t, std::uint32_t, std::uint32_t, const std::uint8_t*) = nullptr;
    if (!library.bind(init, "init_target") || !library.bind(reset, "reset_target") ||
        !library.bind(step, "stepinto_target") || !library.bind(cycles, "get_cycles_target") ||
        !library.bind(reg, "get_register_target") || !library.bind(getMau, "get_mau_target") ||
        !library.bind(setMau, "set_mau_target")) {
        error = library.error();
        return false;
    }
    init("VexaR26", "50");
    // The image is written after init and before reset, so the first step is read from a loaded
    // target in its reset state.
    for (const auto& b : blocks) setMau(b.space, b.address, static_cast<std::uint32_t>(b.bytes.size()), b.bytes.data());
    reset();
    steps.clear();
    for (;;) {
        SumStep s{};
        // Program counter, cycle count and opcode are all read before the step, so each entry
        // describes the instruction about to run. The opcode is fetched at the program counter
        // just read.
        reg(0, 21, &s.pc);
        cycles(&s.cycles);
        getMau(1, s.pc, 1, &s.opcode);
        if (s.cycles > kMaxCycles) {
            error = "the example did not halt";
            return false;
        }
        steps.push_back(s);
        step(1);
        // The test uses the opcode saved before the step, so HALT itself is recorded and is always
        // the last entry on success.
        if (s.opcode == kHaltOpcode) return true;
    }
}

std::string pellaTraceText(const std::vector<SumStep>& steps) {
    std::string text;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const SumStep& s = steps[i];
        const std::uint32_t pc = s.pc & 0xFFFF;
        // The first port carries the step's index and wraps after 256 steps, so step 256 shows 0
        // again. The other two ports keep one value throughout.
        const std::uint32_t port = static_cast<std::uint32_t>(i & 0xFF);
        text += hexLine(frameOf(16, {{5, 3, 1},
                                     {8, 8, s.opcode},
                                     {16, 16, pc},
                                     {96, 16, pc},
                                     {64, 32, s.cycles},
                                     {56, 8, port},
                                     {48, 8, 0x5A},
                                     {40, 8, 0xC3}}));
        // The second frame keeps the program counter but moves the address on by one, with 0xFFFF
        // wrapping to 0, and its stamp is one cycle later. Its data byte is not set and stays 0.
        text += hexLine(frameOf(16, {{5, 3, 2},
                                     {16, 16, (pc + 1) & 0xFFFF},
                                     {96, 16, pc},
                                     {64, 32, s.cycles + 1},
                                     {56, 8, port},
                                     {48, 8, 0x5A},
                                     {40, 8, 0xC3}}));
    }
    return text;
}

std::string tirraTraceText(const std::vector<SumStep>& steps) {
    std::string text;
    int frames = 0;
    auto put = [&](const std::vector<std::uint8_t>& frame, std::uint32_t cycles) {
        text += hexLine(frame);
        // Time-stamp frames are not counted themselves. With two frames per step the stamp follows
        // the idle frame of every 16th step, and so carries that step's cycle count plus 1.
        if (++frames % 32 == 0) text += hexLine(frameOf(8, {{18, 2, 3}, {32, 32, cycles}}));
    };
    for (const SumStep& s : steps) {
        const std::uint32_t pc = s.pc & 0xFFFF;
        // The two bits at offset 16 tell the frames apart: 1 for an instruction, 0 for idle and 3
        // for a time stamp.
        put(frameOf(8, {{16, 2, 1}, {48, 16, pc}, {0, 16, 0xBFFF}}), s.cycles);
        put(frameOf(8, {{16, 2, 0}, {48, 16, pc}, {0, 16, 0xBFFF}}), s.cycles + 1);
    }
    return text;
}

}  // namespace tracetest
