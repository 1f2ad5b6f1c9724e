// The emulator trace of obTestDriver.so, for the tests of the IDE's trace:
// a trace a test loads from a raw trace file (obTest_LoadTrace: the path
// and the frame size), which driver command 267 reads back as the
// emulator's would.
//
// 16-byte frames are a Pella emulator's buffer: (s, n) reads the n frames
// starting s back from the newest, s 0 meaning 0x10000. 8-byte frames are a
// Tirra emulator's ring: (m, t) reads ring frames m to m + t - 1. A request
// for no frames answers the number captured (for the ring, its position).
// Command 268 is recorded (obTest_TraceControls); its sub-operations 0 and 1
// empty the trace. The trace outlives sessions, as the emulator's buffer
// outlives a connection.
#pragma once
#include <cstdint>

#include "test_programmer.h"

namespace velmora::driver {

class ObTestTracer : public ObTestProgrammer {
 public:
  int readTrace(uint32_t start, uint32_t count, uint32_t buffer, uint32_t reply) override;
  int traceControl(uint32_t subOperation, uint32_t value) override;
};

}  // namespace velmora::driver
