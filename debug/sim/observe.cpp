// Breakpoints, profiling regions and the trace channel; see observe.h.
#include "observe.h"

#include <cstdio>
#include <deque>

#include "core.h"
#include "disasm.h"

namespace vexa {

// Lets a running program be watched in three ways: stopping at addresses, counting clocks per
// address range, and recording memory accesses per clock. Profiling and tracing switch their own
// engine hook on and off through setEngineHook, while breakpoints publish a use count, a change
// count and a filter. For tracing, accesses collect in two lists during a clock, and traceClock
// then stores them in the ring or drops them. Readers take ring records out as text, one call at a
// time.
uint32_t engineHooks = 0;

// ---------------------------------------------------------------------------
// Breakpoints: a fixed table of 64, the lowest free entry taken first.

namespace {
struct BreakpointEntry {
  uint32_t address;
  // Hits still to be let through before the breakpoint stops the program; it counts down and goes
  // negative.
  int32_t passCount;
  uint32_t inUse;
  uint32_t temporary;
};
constexpr int kBreakpoints = 64;
BreakpointEntry breakpoints[kBreakpoints];

BreakpointEntry* firstAt(uint32_t address) {
  // The filter counts breakpoints by low address byte, so most lookups end here without a scan of
  // the table. It holds counts rather than flags because 1234h and 5634h share slot 34h, and
  // removing one must keep the other findable.
  if (breakpointsInUse == 0 || breakpointFilter[address & 0xFF] == 0) return nullptr;
  for (BreakpointEntry& b : breakpoints)
    if (b.inUse && b.address == address) return &b;
  return nullptr;
}

// The entry must be in use, or the counts would drop below their true values. Its address has to
// stay unchanged until the filter slot is decremented.
void release(BreakpointEntry& b) {
  b.inUse = 0;
  --breakpointFilter[b.address & 0xFF];
  --breakpointsInUse;
  ++breakpointChanges;
}
}  // namespace

uint32_t breakpointsInUse = 0;
uint32_t breakpointChanges = 0;
uint8_t breakpointFilter[256];

void setBreakpoint(uint32_t address, int32_t passCount, uint32_t temporary) {
  for (BreakpointEntry& b : breakpoints)
    if (!b.inUse) {
      // Duplicates are not merged: setting an address twice takes two entries, and
      // cancelBreakpoint frees one of them per call.
      b = {address, passCount, 1, temporary};
      ++breakpointFilter[address & 0xFF];
      ++breakpointsInUse;
      ++breakpointChanges;
      return;
    }
  logMessage(kMessageError, "Too many breakpoints!");
}

void cancelBreakpoint(uint32_t address) {
  if (BreakpointEntry* b = firstAt(address)) release(*b);
}

bool breakpointHit(uint32_t address) {
  BreakpointEntry* b = firstAt(address);
  if (!b) return false;
  // With passCount 2 the first two hits leave 1 and 0 and run on, and the third leaves -1 and
  // stops. A permanent entry then stops at each later hit too. Since each call uses up a pass,
  // plain queries belong to breakpointAt.
  if (--b->passCount >= 0) return false;
  if (b->temporary) release(*b);
  return true;
}

bool breakpointAt(uint32_t address) { return firstAt(address) != nullptr; }

// ---------------------------------------------------------------------------
// Profiling regions, newest first.

namespace {
struct ProfileRegion {
  uint32_t low, high, count;
};
std::deque<ProfileRegion> regions;
size_t readPosition = 0;
bool profiling = false;
uint32_t profiledTotal = 0;
}  // namespace

void profilingOn() {
  profiling = true;
  // With no regions the hook stays off, but the flag is remembered, so addProfileRegion can switch
  // the hook on later.
  setEngineHook(kHookProfiling, !regions.empty());
}

uint32_t profilingOffAndRead() {
  profiling = false;
  setEngineHook(kHookProfiling, false);
  // The total is not cleared here; it carries on if profiling is turned on again, until
  // clearProfileRegions.
  return profiledTotal;
}

void addProfileRegion(const char* low, const char* high) {
  regions.push_front({parseAddressText(low), parseAddressText(high), 0});
  // Adding at the front shifts the existing indexes, so a listing in progress starts over.
  readPosition = 0;
  setEngineHook(kHookProfiling, profiling);
}

void clearProfileRegions() {
  regions.clear();
  readPosition = 0;
  profiledTotal = 0;
  setEngineHook(kHookProfiling, false);
}

std::string nextProfileRegionText() {
  if (readPosition >= regions.size()) return {};
  const ProfileRegion& r = regions[readPosition++];
  return formatAddressText(r.low) + " " + formatAddressText(r.high) + " " + hexText8(r.count);
}

std::string firstProfileRegionText() {
  readPosition = 0;
  return nextProfileRegionText();
}

void countProfiledClock(uint32_t f) {
  if (!profiling) return;
  for (ProfileRegion& r : regions)
    if ((r.low & 0xFFFFFF) <= f && f <= (r.high & 0xFFFFFF)) {
      ++r.count;
      ++profiledTotal;
      return;
    }
}

// ---------------------------------------------------------------------------
// The trace channel: a ring of 128 records holding at most 127.

namespace {
struct Access {
  uint32_t address, value;
};
struct AccessList {
  uint32_t count = 0;
  Access entries[5];
};
struct TraceRecord {
  AccessList reads, writes;
  uint32_t cycles = 0;
};
constexpr uint32_t kRing = 128;

struct TraceChannel {
  bool enabled = false;
  uint32_t low = 0, high = 0, limit = 0;
  // Ring indexes: records run from oldest up to write, and read lies between them. Equal oldest
  // and write mean an empty ring, which is why one slot stays unused. With write 3 and read 126,
  // unread gives (3 + 128 - 126) % 128 = 5.
  uint32_t oldest = 0, write = 0, read = 0;
  TraceRecord ring[kRing];
  // Records written and not yet read.
  uint32_t unread() const { return (write + kRing - read) % kRing; }
} channel;

AccessList clockReads, clockWrites;

void setEnabled(bool on) {
  channel.enabled = on;
  traceRecording = on;
  setEngineHook(kHookTrace, on);
}

// The list keeps at most five accesses, each address once. The read list
// compares the low 16 bits of a new address with the addresses it holds
// and keeps the whole address; the write list compares whole addresses and
// keeps their low 16 bits.
void addAccess(AccessList& list, uint32_t stored, uint32_t compared, uint32_t value) {
  // Further accesses in the same clock are dropped once five are held.
  if (list.count >= 5) return;
  for (uint32_t i = 0; i < list.count; ++i)
    if (list.entries[i].address == compared) return;
  list.entries[list.count++] = {stored, value};
}

void appendTraceRecord() {
  channel.ring[channel.write] = {clockReads, clockWrites, uint32_t(cycleCounter)};
  channel.write = (channel.write + 1) % kRing;
  // Running into oldest would make a full ring look empty. With oldest 0 and write moving from 127
  // to 0, oldest becomes 1 and 127 records remain.
  if (channel.write == channel.oldest) {
    // The oldest record is dropped; a reader that had not reached it
    // starts at the next one.
    if (channel.read == channel.oldest) channel.read = (channel.read + 1) % kRing;
    channel.oldest = (channel.oldest + 1) % kRing;
  }
}

std::string formatTraceRecord(const TraceRecord& r) {
  std::string out;
  char b[64];
  bool first = true;
  auto entry = [&](const char* format, const Access& a) {
    // Entries after the first go on a new line under a 35-space indent; reads print in lower-case
    // hex and writes in upper case.
    if (!first) out += "\n" + std::string(35, ' ');
    first = false;
    std::snprintf(b, sizeof b, format, (unsigned long)a.address, (unsigned long)a.value);
    out += b;
  };
  for (uint32_t i = 0; i < r.reads.count; ++i) entry(" (%lx)=>%lx", r.reads.entries[i]);
  for (uint32_t i = 0; i < r.writes.count; ++i) entry(" (%lX)<=%lX", r.writes.entries[i]);
  std::snprintf(b, sizeof b, " TIME=%ld\n", (long)r.cycles);
  return out + b;
}
}  // namespace

bool traceRecording = false;

void configureTraceChannel(uint32_t number, const char* low, const char* high, uint32_t limit) {
  if (number != 0) return;
  // Recording is off while the bounds and indexes change, and the access lists are emptied so that
  // the first record holds nothing from before.
  setEnabled(false);
  channel.oldest = channel.write = channel.read = 0;
  channel.low = parseAddressText(low);
  channel.high = parseAddressText(high);
  if (channel.high == 0) channel.high = 0xFFFFFFFFu;
  // A limit of 0 becomes FFFFh, which the ring's 127 records cannot reach, so old records are
  // overwritten. A limit of 10 instead pauses recording at 10 unread records until some are read.
  channel.limit = limit == 0 ? 0xFFFF : limit;
  clockReads.count = clockWrites.count = 0;
  setEnabled(true);
}

void enableTraceChannel(uint32_t number) {
  if (number == 0) setEnabled(true);
}

void disableTraceChannel(uint32_t number) {
  if (number == 0) setEnabled(false);
}

std::string readTraceLine(uint32_t number) {
  // An empty string means that no unread record is left.
  if (number != 0 || channel.read == channel.write) return {};
  const TraceRecord& r = channel.ring[channel.read];
  channel.read = (channel.read + 1) % kRing;
  return formatTraceRecord(r);
}

std::string rewindTraceChannel(uint32_t number) {
  if (number != 0) return {};
  channel.read = channel.oldest;
  return readTraceLine(number);
}

// Bounds, limit and the enabled state are kept, so recording goes on into the emptied ring.
void emptyTraceRing() { channel.oldest = channel.write = channel.read = 0; }

// A record is taken while fewer than `limit` records wait unread.
void traceClock(uint32_t f) {
  if (channel.low <= f && f <= channel.high && channel.unread() < channel.limit) appendTraceRecord();
  // Cleared even when no record was taken, so that accesses of a skipped clock do not show up in
  // the next record.
  clockReads.count = clockWrites.count = 0;
}

void recordReadAccess(uint32_t address, uint32_t value) { addAccess(clockReads, address, address & 0xFFFF, value); }

void recordWriteAccess(uint32_t address, uint32_t value) { addAccess(clockWrites, address & 0xFFFF, address, value); }

}  // namespace vexa
