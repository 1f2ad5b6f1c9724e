// What the tests that run the engine beside the instruction-level model
// share: the engine's starting state, the registers given to it before a
// run, and the text that says where the two disagree.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "core.h"
#include "engine.h"
#include "memory.h"
#include "registers.h"

namespace enginemodel {

// The engine's memory and port map made, the first CPU chosen, no clock
// trace and no interrupt bytes pending: the state each test against the
// model starts from.
inline void prepareEngine() {
  vexa::allocateMemory();
  vexa::setClockTrace(false);
  vexa::cpuIndex = 0;
  vexa::initPortMap();
  std::memset(vexa::interruptBytes, 0, sizeof vexa::interruptBytes);
}

// Writes the registers into the reset engine and starts fetching at the PC
// they hold, with nothing pending and the engine not running.
inline void enterRegisters(std::initializer_list<std::pair<vexa::RegisterId, uint32_t>> regs) {
  for (const auto& [r, v] : regs) vexa::writeRegister(r, v);
  vexa::redirectToPC();
  vexa::engine.boundaryFlags = 0;
  vexa::runState = 0;
}

// Adds " NAME engine XXXXXX model YYYYYY;" to out when the engine's value
// and the model's differ.
inline void noteDifference(std::string& out, const char* name, uint32_t engineValue, uint32_t modelValue) {
  if (engineValue == modelValue) return;
  char b[96];
  std::snprintf(b, sizeof b, " %s engine %06X model %06X;", name, engineValue, modelValue);
  out += b;
}

}  // namespace enginemodel
