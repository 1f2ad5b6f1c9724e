// Library-wide state of the simulator and its message channel.
//
// The library simulates exactly one CPU; its state lives as long as the
// library is loaded and no export takes a handle. Everything here is shared
// by the engine, the bus and the exports.
#pragma once

#include <atomic>
#include <cstdint>

#pragma GCC visibility push(hidden)
namespace vexa {

using StatusCallback = void (*)(const char* text);

enum MessageType { kMessageError = 7, kMessageInfo = 9 };

// Run state: 0 stopped, 1 running, 2 finishing. stop_target writes it from
// another thread while a run loop reads it after every clock.
extern std::atomic<uint32_t> runState;
// Clocks since reset, in 64 bits so that a long run counts on past 2^32
// (the documented 32-bit word of get_cycles_target is its low half).
extern uint64_t cycleCounter;
extern uint32_t cpuIndex;
extern StatusCallback statusCallback;

// Interrupt bytes: 0-5 priority, 8-13 request bits of sources 0-47.
extern uint8_t interruptBytes[16];

void logMessage(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));

extern const char* const kVersionText;
extern const char* const kFamilyText;

// True in the disassembler build of the library.
#ifdef VEXA_DISASSEMBLER_BUILD
constexpr bool kDisassemblerBuild = true;
#else
constexpr bool kDisassemblerBuild = false;
#endif

}  // namespace vexa
#pragma GCC visibility pop
