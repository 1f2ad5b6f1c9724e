// Simulated instructions per second of the Vexa simulator on ordinary code:
// a loop of loads, arithmetic, stores and jumps, run clock by clock through
// the cycle-accurate engine.
#include <benchmark/benchmark.h>

#include <vector>

#include "core.h"
#include "engine.h"
#include "memory.h"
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

// The engine's floor: a stream of one-unit instructions that do nothing.
void BM_NopStream(benchmark::State& state) {
  std::vector<uint8_t> code(0x1000, 0x00);
  code.push_back(0xC3);  // JP 0
  code.push_back(0x00);
  code.push_back(0x00);
  code.push_back(0x00);
  setUp(code, 1);
  const uint32_t perIteration = 2000000;
  const uint64_t startBoundaries = engine.boundaries;
  for (auto _ : state) runClocks(perIteration);
  state.SetItemsProcessed(int64_t(engine.boundaries - startBoundaries));
}
BENCHMARK(BM_NopStream)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
