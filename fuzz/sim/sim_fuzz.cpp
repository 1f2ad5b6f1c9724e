// Fuzz target: the simulator executing random code, in the ADL mode or the
// short mode, for a bounded number of clocks: first instruction by
// instruction as a stepping debugger drives it, then in runs of clocks as a
// running host does. The same run is made twice, by the clock-by-clock
// engine replaying its recorded segments and by the literal reference
// engine; any difference in registers, cycles, the program counter or the
// low memory is a fault (a report and an abort), as is a crash or a hang.
//
// Input: a byte choosing the CPU (bits 0-2, modulo 5), the mode (bit 3) and
// whether interrupt requests are raised (bit 4); a byte of interrupt request
// bits; then the code, placed at address 0.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core.h"
#include "engine.h"
#include "fuzz_support.h"
#include "memory.h"
#include "registers.h"

using namespace vexa;

namespace {

constexpr uint32_t kWatched = 0x10000;               // code, data and stack of the programs
constexpr int kSteps = 200;                          // single instructions
constexpr uint32_t kRuns[] = {1, 7, 97, 997, 4999};  // then runs of clocks

struct Outcome {
    uint32_t registers[kRegisterCount];
    uint32_t cycles, archPc;
    uint64_t memoryHash;
};

uint64_t hashMemory() {
    uint64_t h = 1469598103934665603ull;
    const uint8_t* m = codeStorage();
    for (uint32_t i = 0; i < kWatched; i += 8) {
        uint64_t w;
        std::memcpy(&w, m + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    return h;
}

// The memory is compared after the single steps and after each run of
// clocks only: hashing it at every instruction would cost most of the time.
void record(std::vector<Outcome>& out, bool withMemory) {
    Outcome o;
    std::memcpy(o.registers, registerStorage, sizeof o.registers);
    o.cycles = cycleCounter;
    o.archPc = engine.archPc;
    o.memoryHash = withMemory ? hashMemory() : 0;
    out.push_back(o);
}

std::vector<Outcome> run(bool literal, uint32_t cpu, uint32_t adl, uint8_t requests, const uint8_t* code, size_t size) {
    cpuIndex = cpu;
    initPortMap();
    std::memset(codeStorage(), 0, 0x1000000);
    std::memset(interruptBytes, 0, sizeof interruptBytes);
    engine.interruptDelay = 0;
    engine.skipPeripheralClock = 0;
    resetTarget();
    writeMemory(0, code, uint32_t(size));
    // A stack and data pointers inside the watched area, a vector table for
    // the interrupts.
    const std::pair<RegisterId, uint32_t> registers[] = {{ADL, adl},   {SPL, 0xFF00}, {SPS, 0xFE00}, {HL, 0x8000},
                                                         {DE, 0x9000}, {BC, 0x0005},  {IX, 0xA000},  {IY, 0xB000},
                                                         {A, 0x12},    {I, 0x0030},   {MBASE, 0}};
    for (const auto& r : registers) writeRegister(r.first, r.second);
    interruptBytes[8] = requests;
    for (int i = 0; i < 6; ++i) interruptBytes[i] = 0xFF;
    setLiteralEngine(literal);
    std::vector<Outcome> out;
    runState = 0;
    for (int i = 0; i < kSteps; ++i) {
        stepInto(1);
        record(out, i == kSteps - 1);
    }
    for (uint32_t clocks : kRuns) {
        runState = 1;
        stepInto(clocks);
        record(out, true);
    }
    runState = 0;
    setLiteralEngine(false);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    allocateMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    const uint8_t requestBits = in.byte();
    const uint8_t requests = (choice & 16) ? requestBits : 0;
    std::string_view code = in.rest();
    if (code.size() > kWatched) code = code.substr(0, kWatched);
    const uint32_t cpu = (choice & 7) % 5, adl = (choice >> 3) & 1;
    const auto* bytes = reinterpret_cast<const uint8_t*>(code.data());
    std::vector<Outcome> fast = run(false, cpu, adl, requests, bytes, code.size());
    std::vector<Outcome> literal = run(true, cpu, adl, requests, bytes, code.size());
    for (size_t i = 0; i < fast.size(); ++i) {
        const Outcome &f = fast[i], &l = literal[i];
        for (int r = 1; r < kRegisterCount; ++r)
            if (f.registers[r] != l.registers[r]) {
                std::fprintf(stderr, "sim: register %s differs after observation %zu: %X, the reference %X\n",
                             registerTable[r].name, i, f.registers[r], l.registers[r]);
                std::abort();
            }
        if (f.cycles != l.cycles || f.archPc != l.archPc || f.memoryHash != l.memoryHash) {
            std::fprintf(stderr, "sim: after observation %zu cycles %u/%u, pc %X/%X, memory %s\n", i, f.cycles,
                         l.cycles, f.archPc, l.archPc, f.memoryHash == l.memoryHash ? "same" : "differs");
            std::abort();
        }
    }
    return 0;
}
