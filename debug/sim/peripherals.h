// The peripheral-model host: model libraries loaded by name from the
// folder of the simulator library, their numbered instances opened, mapped
// into the port map and clocked with the engine, reset with the CPU and
// unloaded at termination. The built-in interrupt controller heads the
// model list.
#pragma once

#include <cstdint>
#include <string>

#pragma GCC visibility push(hidden)
namespace vexa {

// Opens an instance of the named model, loading its library on first use;
// returns the model's api operation, or null when the library cannot be
// used (the host is told why).
void* openPeripheral(const char* name, uint32_t instance, void* callback);
void closePeripheral(const char* name, uint32_t instance);

// Engine services. The engine's clocks reach the models in batches: they
// are counted here and handed to every open instance at once before
// anything can see the models' state (a port access, an interrupt being
// taken, the end of a run). A model advances by n clocks as by n single
// ones, so what a program and its host see is the same.
extern uint32_t pendingPeripheralClocks;
inline void clockPeripherals(uint32_t cycles) { pendingPeripheralClocks += cycles; }
void syncPeripherals();
void resetPeripherals();
// Closes every open instance, then unloads every model library.
void unloadPeripherals();
// init_target: every port back to the unimplemented entry (and the
// interrupt controller's ports for its CPU), no instance clocked.
void forgetPeripheralInstances();

// Where model libraries are looked for: the simulator library's own
// folder unless set (tests that link the simulator statically set it).
void setPeripheralFolder(const std::string& folder);

}  // namespace vexa
#pragma GCC visibility pop
