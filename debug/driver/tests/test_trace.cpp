// The test driver's trace buffer and its two commands.
#include "test_trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "immortal.h"
#include "tokens.h"

#define OB_TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace velmora::driver {

namespace {

struct TraceState {
  std::mutex guard;
  std::vector<uint8_t> bytes;
  uint32_t frameSize = 16;
  std::vector<std::string> controls;  // "sub-operation value" per command 268
};

TraceState& trace() {
  static TraceState* s = platform::makeImmortal<TraceState>();  // outlives the library's unload
  return *s;
}

int hexDigit(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

int ObTestTracer::readTrace(uint32_t start, uint32_t count, uint32_t buffer, uint32_t reply) {
  return guarded([&] {
    uint32_t* replied = platform::tokenTarget<uint32_t>(reply);
    if (!replied) raiseError(OB_INVALID_PARAMETER);
    TraceState& s = trace();
    std::lock_guard<std::mutex> g(s.guard);
    const uint32_t size = s.frameSize;
    const uint32_t captured = static_cast<uint32_t>(s.bytes.size() / size);
    if (count == 0) {
      *replied = captured;
      return 0u;
    }
    uint8_t* out = platform::tokenTarget<uint8_t>(buffer);
    if (!out) raiseError(OB_INVALID_PARAMETER);
    uint64_t first = start;
    if (size == 16) {
      const uint64_t back = start == 0 ? 0x10000 : start;
      if (back > captured) raiseError(OB_INVALID_PARAMETER);
      first = captured - back;
    }
    const uint64_t available = first < captured ? captured - first : 0;
    const uint32_t delivered = static_cast<uint32_t>(std::min<uint64_t>(count, available));
    if (delivered > 0) std::memcpy(out, s.bytes.data() + first * size, static_cast<size_t>(delivered) * size);
    *replied = delivered;
    return 0u;
  });
}

int ObTestTracer::traceControl(uint32_t subOperation, uint32_t value) {
  return guarded([&] {
    TraceState& s = trace();
    std::lock_guard<std::mutex> g(s.guard);
    s.controls.push_back(std::to_string(subOperation) + " " + std::to_string(static_cast<int32_t>(value)));
    if (subOperation == 0 || subOperation == 1) s.bytes.clear();
    return 0u;
  });
}

}  // namespace velmora::driver

using velmora::driver::hexDigit;
using velmora::driver::trace;

// Loads a raw trace file (a line of hexadecimal digits per frame) as the
// captured trace with frames of frameSize bytes (8 or 16); the number of
// whole frames, or -1 when the file cannot be read or the size is neither.
OB_TEST_EXPORT int obTest_LoadTrace(const char* path, int frameSize) {
  if (!path || (frameSize != 8 && frameSize != 16)) return -1;
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  std::vector<uint8_t> bytes;
  std::string line;
  int c = 0;
  auto flush = [&] {
    for (size_t i = 0; i + 1 < line.size(); i += 2) {
      const int high = hexDigit(line[i]), low = hexDigit(line[i + 1]);
      if (high >= 0 && low >= 0) bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    line.clear();
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') flush();
    else if (c != '\r') line += static_cast<char>(c);
  }
  flush();
  std::fclose(f);
  auto& s = trace();
  std::lock_guard<std::mutex> g(s.guard);
  s.frameSize = static_cast<uint32_t>(frameSize);
  bytes.resize(bytes.size() - bytes.size() % static_cast<size_t>(frameSize));
  s.bytes = std::move(bytes);
  s.controls.clear();
  return static_cast<int>(s.bytes.size() / static_cast<size_t>(frameSize));
}

// The commands 268 received since the last load, "sub-operation value" a
// line; the full length, the buffer gets what fits.
OB_TEST_EXPORT int obTest_TraceControls(char* buffer, int size) {
  auto& s = trace();
  std::lock_guard<std::mutex> g(s.guard);
  std::string all;
  for (const auto& l : s.controls) all += l + "\n";
  if (buffer && size > 0) {
    const size_t n = std::min<size_t>(all.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, all.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(all.size());
}
