// Simulated instructions per second of the Vexa simulator: ordinary code (a
// loop of loads, arithmetic, stores and jumps), the same loop while a
// debugger session watches it (breakpoints outside the loop, clocked
// peripheral models), tight loops whose branches are taken (DJNZ and JR cc,
// JP cc, CALL and RET) run to their HALT, in pairs of sizes, or stepped one
// instruction at a time, a loop whose branches and calls are decided by
// data, and block moves; all clock by clock through the cycle-accurate
// engine (goal: 40 million instructions a second for every loop shape).
// Each reports its cycles per instruction, which no change of speed may
// change.
#include <benchmark/benchmark.h>

#include <vector>

#include "core.h"
#include "engine.h"
#include "memory.h"
#include "observe.h"
#include "peripherals.h"
#include "registers.h"

namespace {

using namespace vexa;

void setUp(const std::vector<uint8_t>& code, uint32_t adl) {
    allocateMemory();
    initPortMap();
    resetTarget();
    writeRegister(ADL, adl);
    writeMemory(0, code.data(), uint32_t(code.size()));
}

// Runs the engine's own run loop (the one behind stepinto_target and
// resume_target, with the run state a running host sets) for `clocks` calls.
void runClocks(uint32_t clocks) {
    runState = 1;
    stepInto(clocks);
}

const std::vector<uint8_t> kLoop = {
    0x21, 0x00, 0x10, 0x00,  // LD HL,001000h
    0x11, 0x00, 0x20, 0x00,  // LD DE,002000h
    0x06, 0x00,              // LD B,0
    0x7E,                    // loop: LD A,(HL)
    0x80,                    // ADD A,B
    0x12,                    // LD (DE),A
    0x23,                    // INC HL
    0x13,                    // INC DE
    0x3C,                    // INC A
    0x10, 0xF8,              // DJNZ loop
    0xC3, 0x00, 0x00, 0x00,  // JP 0
};

void BM_OrdinaryLoop(benchmark::State& state) {
    setUp(kLoop, 1);
    const uint32_t perIteration = 2000000;
    const uint32_t startCycles = cycleCounter;
    const uint64_t startBoundaries = engine.boundaries;
    for (auto _ : state) runClocks(perIteration);
    const double instructions = double(engine.boundaries - startBoundaries);
    state.SetItemsProcessed(int64_t(instructions));
    state.counters["cycles/instruction"] = double(cycleCounter - startCycles) / instructions;
}
BENCHMARK(BM_OrdinaryLoop)->Unit(benchmark::kMillisecond);

// A stream of one-unit instructions that do nothing, 4 K and 64 K of them
// before the jump back: straight code through the replay's memo, the
// longer one's segments taking most of the memo's memory.
void BM_NopStream(benchmark::State& state) {
    std::vector<uint8_t> code(size_t(state.range(0)), 0x00);
    code.push_back(0xC3);  // JP 0
    code.push_back(0x00);
    code.push_back(0x00);
    code.push_back(0x00);
    setUp(code, 1);
    const uint32_t perIteration = 2000000;
    const uint32_t startCycles = cycleCounter;
    const uint64_t startBoundaries = engine.boundaries;
    for (auto _ : state) runClocks(perIteration);
    const double instructions = double(engine.boundaries - startBoundaries);
    state.SetItemsProcessed(int64_t(instructions));
    state.counters["cycles/instruction"] = double(cycleCounter - startCycles) / instructions;
}
BENCHMARK(BM_NopStream)->Arg(0x1000)->Arg(0x10000)->Unit(benchmark::kMillisecond);

// The ordinary loop as a debugger session runs it: two breakpoints outside
// the loop and two clocked instances of the test model (Ttest.so).
void BM_OrdinaryLoopObserved(benchmark::State& state) {
    setUp(kLoop, 1);
    setBreakpoint(0x000100, 0, 0);
    setBreakpoint(0x000200, 0, 0);
    // Benchmarks are not built beside the models, which the library would
    // otherwise look for in its own folder.
    setPeripheralFolder(VELMORA_SIM_TEST_MODELS);
    if (!openPeripheral("Ttest", 0, nullptr) || !openPeripheral("Ttest", 1, nullptr)) {
        // The breakpoints go too: left behind, they would stop the benchmarks
        // after this one (a call to 100h ends the data-decided loop's run).
        unloadPeripherals();
        cancelBreakpoint(0x000100);
        cancelBreakpoint(0x000200);
        state.SkipWithError("Ttest.so is not there");
        return;
    }
    const uint32_t perIteration = 2000000;
    const uint32_t startCycles = cycleCounter;
    const uint64_t startBoundaries = engine.boundaries;
    for (auto _ : state) runClocks(perIteration);
    const double instructions = double(engine.boundaries - startBoundaries);
    state.SetItemsProcessed(int64_t(instructions));
    state.counters["cycles/instruction"] = double(cycleCounter - startCycles) / instructions;
    unloadPeripherals();
    cancelBreakpoint(0x000100);
    cancelBreakpoint(0x000200);
}
BENCHMARK(BM_OrdinaryLoopObserved)->Unit(benchmark::kMillisecond);

// Runs a program from reset in 16-bit mode to its HALT (a breakpoint
// there stops resume_target's loop) once per iteration.
void runToHalt(benchmark::State& state, const std::vector<uint8_t>& code, uint32_t haltAt) {
    allocateMemory();
    initPortMap();
    writeMemory(0, code.data(), uint32_t(code.size()));
    setBreakpoint(haltAt, 0, 0);
    const uint64_t startBoundaries = engine.boundaries;
    uint64_t cycles = 0;
    for (auto _ : state) {
        resetTarget();
        resumeTarget();
        if (engine.archPc != haltAt) state.SkipWithError("the program did not reach its HALT");
        cycles += cycleCounter;
    }
    state.SetItemsProcessed(int64_t(engine.boundaries - startBoundaries));
    state.counters["cycles/instruction"] = double(cycles) / double(engine.boundaries - startBoundaries);
    cancelBreakpoint(haltAt);
}

// ADD A,B / XOR C / LD C,A / DJNZ, 256 times, inside INC DE / LD A,D /
// CP n / JR NZ: n x 256 x 1029 instructions (16.8 million for n = 40h).
std::vector<uint8_t> branchingLoop(uint8_t n) {
    return {
        0x11, 0x00, 0x00,  // LD DE,0
        0x06, 0x00,        // outer: LD B,0
        0x80,              // inner: ADD A,B
        0xA9,              // XOR C
        0x4F,              // LD C,A
        0x10, 0xFB,        // DJNZ inner
        0x13,              // INC DE
        0x7A,              // LD A,D
        0xFE, n,           // CP n
        0x20, 0xF3,        // JR NZ,outer
        0x76,              // HALT at 10h
    };
}

void BM_BranchingLoop(benchmark::State& state) { runToHalt(state, branchingLoop(uint8_t(state.range(0))), 0x10); }
BENCHMARK(BM_BranchingLoop)->Arg(0x10)->Arg(0x20)->Arg(0x30)->Arg(0x40)->Unit(benchmark::kMillisecond);

// The same branching loop stepped instruction by instruction from reset to
// its HALT, as a host that tests every instruction before the next (simrun
// looks for the HALT) steps it: one step of a stopped target at a time.
void BM_BranchingLoopStepped(benchmark::State& state) {
    const std::vector<uint8_t> code = branchingLoop(uint8_t(state.range(0)));
    const uint32_t haltAt = 0x10;
    allocateMemory();
    initPortMap();
    writeMemory(0, code.data(), uint32_t(code.size()));
    const uint64_t startBoundaries = engine.boundaries;
    uint64_t cycles = 0;
    for (auto _ : state) {
        resetTarget();
        runState = 0;
        while (engine.archPc != haltAt) stepInto(1);
        cycles += cycleCounter;
    }
    state.SetItemsProcessed(int64_t(engine.boundaries - startBoundaries));
    state.counters["cycles/instruction"] = double(cycles) / double(engine.boundaries - startBoundaries);
}
BENCHMARK(BM_BranchingLoopStepped)->Arg(0x10)->Unit(benchmark::kMillisecond);

// The same loop closed by an absolute conditional jump: ADD A,B / XOR C /
// DEC B / JP NZ, 256 times, inside INC DE / LD A,D / CP n / JP NZ:
// n x 256 x 1028 instructions.
void BM_JumpLoop(benchmark::State& state) {
    const uint8_t n = uint8_t(state.range(0));
    const std::vector<uint8_t> code = {
        0x11, 0x00, 0x00,  // LD DE,0
        0x06, 0x00,        // outer: LD B,0
        0x80,              // inner: ADD A,B
        0xA9,              // XOR C
        0x05,              // DEC B
        0xC2, 0x05, 0x00,  // JP NZ,inner
        0x13,              // INC DE
        0x7A,              // LD A,D
        0xFE, n,           // CP n
        0xC2, 0x03, 0x00,  // JP NZ,outer
        0x76,              // HALT
    };
    runToHalt(state, code, 0x12);
}
BENCHMARK(BM_JumpLoop)->Arg(0x10)->Arg(0x20)->Unit(benchmark::kMillisecond);

// A call in every pass: CALL sub (ADD A,B / RET) / DJNZ, 256 times, inside
// INC DE / LD A,D / CP n / JP NZ.
void BM_CallLoop(benchmark::State& state) {
    const uint8_t n = uint8_t(state.range(0));
    const std::vector<uint8_t> code = {
        0x11, 0x00, 0x00,  // LD DE,0
        0x31, 0x00, 0xF0,  // LD SP,F000h
        0x06, 0x00,        // outer: LD B,0
        0xCD, 0x18, 0x00,  // inner: CALL sub
        0x10, 0xFB,        // DJNZ inner
        0x13,              // INC DE
        0x7A,              // LD A,D
        0xFE, n,           // CP n
        0xC2, 0x06, 0x00,  // JP NZ,outer
        0x76,              // HALT
        0x00, 0x00, 0x00,
        0x80,  // sub: ADD A,B
        0xC9,  // RET
    };
    runToHalt(state, code, 0x14);
}
BENCHMARK(BM_CallLoop)->Arg(0x08)->Arg(0x10)->Unit(benchmark::kMillisecond);

// Branches decided by data, as compiled code has them: 256 table units
// walked by HL, each deciding a JR Z over INC C and a CALL C of a routine
// (ADD A,B / RET), DJNZ over the table, n times over (JP NZ). The same
// start meets its branches taken one pass and untaken the next.
void BM_DataBranchLoop(benchmark::State& state) {
    const uint8_t n = uint8_t(state.range(0));
    std::vector<uint8_t> code = {
        0x31, 0x00, 0xF0,  // LD SP,F000h
        0x11, 0x00, 0x00,  // LD DE,0
        0x21, 0x00, 0x20,  // outer: LD HL,2000h
        0x06, 0x00,        // LD B,0
        0x7E,              // inner: LD A,(HL)
        0x23,              // INC HL
        0xE6, 0x03,        // AND 3
        0x28, 0x01,        // JR Z,+1
        0x0C,              // INC C
        0x1F,              // RRA
        0xDC, 0x00, 0x01,  // CALL C,0100h
        0x10, 0xF3,        // DJNZ inner
        0x13,              // INC DE
        0x7B,              // LD A,E
        0xFE, n,           // CP n
        0xC2, 0x06, 0x00,  // JP NZ,outer
        0x76,              // HALT
    };
    code.resize(0x100, 0x00);
    code.insert(code.end(), {0x80, 0xC9});  // 100h: ADD A,B / RET
    code.resize(0x2000, 0x00);
    uint32_t x = 12345;
    for (int i = 0; i < 256; ++i) {
        x = x * 1103515245u + 12345u;
        code.push_back(uint8_t(x >> 16));
    }
    runToHalt(state, code, 0x1F);
}
BENCHMARK(BM_DataBranchLoop)->Arg(0x10)->Arg(0x20)->Unit(benchmark::kMillisecond);

// Block moves: LDIR of a 256-byte block, inside INC DE / LD A,D / CP n /
// JP NZ. Each pass of LDIR is an instruction of its own (the stepped run
// stops after each, and an interrupt may come between them): the
// instructions counted are the boundaries and the block's passes.
void BM_BlockMoveLoop(benchmark::State& state) {
    const uint8_t n = uint8_t(state.range(0));
    const std::vector<uint8_t> code = {
        0x11, 0x00, 0x00,  // LD DE,0
        0xD5,              // outer: PUSH DE
        0x21, 0x00, 0x10,  // LD HL,1000h
        0x11, 0x00, 0x20,  // LD DE,2000h
        0x01, 0x00, 0x01,  // LD BC,256
        0xED, 0xB0,        // LDIR
        0xD1,              // POP DE
        0x13,              // INC DE
        0x7B,              // LD A,E
        0xFE, n,           // CP n
        0xC2, 0x03, 0x00,  // JP NZ,outer
        0x76,              // HALT at 17h
    };
    allocateMemory();
    initPortMap();
    writeMemory(0, code.data(), uint32_t(code.size()));
    setBreakpoint(0x17, 0, 0);
    const uint64_t startBoundaries = engine.boundaries;
    uint64_t passes = 0, cycles = 0;
    for (auto _ : state) {
        resetTarget();
        writeRegister(SPS, 0xF000);
        resumeTarget();
        if (engine.archPc != 0x17) state.SkipWithError("the program did not reach its HALT");
        passes += uint64_t(n) * 255;  // the passes that repeat; the last one retires
        cycles += cycleCounter;
    }
    const double instructions = double(engine.boundaries - startBoundaries + passes);
    state.SetItemsProcessed(int64_t(instructions));
    state.counters["cycles/instruction"] = double(cycles) / instructions;
    cancelBreakpoint(0x17);
}
BENCHMARK(BM_BlockMoveLoop)->Arg(0x10)->Arg(0x40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
