// Library-wide state and the message channel to the host.
#include "core.h"

#include <cstdarg>
#include <cstdio>

namespace vexa {

std::atomic<uint32_t> runState{0};
uint64_t cycleCounter = 0;
uint32_t cpuIndex = 0;
StatusCallback statusCallback = nullptr;
uint8_t interruptBytes[16];

const char* const kVersionText = "1.02 (17013101)";
const char* const kFamilyText = "Vexa";

void logMessage(int type, const char* format, ...) {
  if (type != kMessageError && type != kMessageInfo) {
    std::printf("Internal EID Error -- Unsupported scrndrvr message: %d", type);
    return;
  }
  // Longer texts are cut to 1023 characters.
  char buffer[1024] = {};
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (!kDisassemblerBuild && statusCallback) statusCallback(buffer);
}

}  // namespace vexa
