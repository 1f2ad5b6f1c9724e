// Calls and restarts with every suffix, each followed by every return form,
// walked on the engine one instruction at a time and checked against the
// independent instruction-level model (isa_model.h): from both modes, with
// MBASE 0 and 12h, with the call at the bottom of memory, inside a page, at
// its end and at the top of memory, and across the end of a page, where a
// 16-bit call's bytes and return address wrap within it. After the call and
// after the return the program counter, the mode, both stack pointers, IEF1
// and what the stacks hold must be the model's; and where the return is the
// one that matches the call, it must come back to the instruction after the
// call, in the caller's mode, with both stacks as they were.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core.h"
#include "engine.h"
#include "engine_model.h"
#include "isa_model.h"
#include "memory.h"
#include "registers.h"

using namespace vexa;
using namespace enginemodel;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kSpl = 0x03FF00, kSps = 0xE000;  // the 16-bit stack lies in page 0
constexpr uint32_t kLongTarget = 0x034000;          // where calls into ADL mode go
constexpr uint16_t kShortTarget = 0x4000;           // where calls into 16-bit mode go, in the page
constexpr uint8_t kLil = 0x5B, kSil = 0x52, kLis = 0x49, kSis = 0x40;

// Which stack a mixed-mode transfer keeps its return address on.
enum class Stack { Plain, Long, Short };

struct Call {
  const char* name;
  int prefix;  // -1: none
  bool restart;
  Stack stack;
};
const Call kCalls[] = {
    {"CALL", -1, false, Stack::Plain},       {"CALL.LIL", kLil, false, Stack::Long},
    {"CALL.SIL", kSil, false, Stack::Long},  {"CALL.LIS", kLis, false, Stack::Short},
    {"CALL.SIS", kSis, false, Stack::Short}, {"RST", -1, true, Stack::Plain},
    {"RST.LIL", kLil, true, Stack::Long},    {"RST.LIS", kLis, true, Stack::Long},
    {"RST.SIL", kSil, true, Stack::Short},   {"RST.SIS", kSis, true, Stack::Short},
};

struct Return {
  const char* name;
  Bytes bytes;
  Stack stack;
  bool copiesIef2;
};
const Return kReturns[] = {
    {"RET", {0xC9}, Stack::Plain, false},
    {"RETI", {0xED, 0x4D}, Stack::Plain, false},
    {"RETN", {0xED, 0x45}, Stack::Plain, true},
    {"RET.LIL", {kLil, 0xC9}, Stack::Long, false},
    {"RET.LIS", {kLis, 0xC9}, Stack::Short, false},
    {"RETI.LIL", {kLil, 0xED, 0x4D}, Stack::Long, false},
    {"RETI.LIS", {kLis, 0xED, 0x4D}, Stack::Short, false},
    {"RETN.LIL", {kLil, 0xED, 0x45}, Stack::Long, true},
    {"RETN.LIS", {kLis, 0xED, 0x45}, Stack::Short, true},
};

// The call's bytes as it stands at `at` in mode `adl`: RST 38h, or a CALL
// to the target of the mode it enters (an unsuffixed call stays in its
// mode; .LIL and .SIL enter ADL mode, .LIS and .SIS 16-bit mode).
Bytes callBytes(const Call& c, bool adl) {
  Bytes b;
  if (c.prefix >= 0) b.push_back(uint8_t(c.prefix));
  if (c.restart) {
    b.push_back(0xFF);
    return b;
  }
  b.push_back(0xCD);
  const bool longAddress = c.prefix < 0 ? adl : (c.prefix == kLil || c.prefix == kSil);
  const uint32_t target = longAddress ? kLongTarget : kShortTarget;
  b.push_back(uint8_t(target));
  b.push_back(uint8_t(target >> 8));
  if (longAddress) b.push_back(uint8_t(target >> 16));
  return b;
}

struct MixedModeWalk : ::testing::Test {
  isa::Model model;
  std::vector<uint32_t> written;  // every address a case wrote, cleared after it

  void SetUp() override {
    prepareEngine();
    std::memset(codeStorage(), 0, 0x1000000);
  }

  // The same bytes into the engine's memory and the model's, wrapping at
  // the top of memory or, in 16-bit mode, within the page.
  void place(uint32_t at, const Bytes& bytes, bool adl) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const uint32_t a = adl ? (at + uint32_t(i)) & 0xFFFFFF : (at & 0xFF0000) | ((at + uint32_t(i)) & 0xFFFF);
      codeStorage()[a] = bytes[i];
      model.memory[a] = bytes[i];
      written.push_back(a);
    }
  }
  void clearCase() {
    for (uint32_t a : written) codeStorage()[a] = model.memory[a] = 0;
    written.clear();
    for (uint32_t sp : {kSpl, kSps})
      for (uint32_t a = sp - 16; a < sp; ++a) codeStorage()[a] = model.memory[a] = 0;
  }

  void start(bool adl, uint32_t mbase, uint32_t pc) {
    model.adl = adl;
    model.mbase = mbase;
    model.pc = pc;
    model.spl = kSpl;
    model.sps = kSps;
    model.ief1 = false;
    model.ief2 = true;
    engine.interruptDelay = 0;
    engine.skipPeripheralClock = 0;
    resetTarget();
    enterRegisters({{SPL, kSpl}, {SPS, kSps}, {MBASE, mbase}, {ADL, adl}, {IEF1, 0}, {IEF2, 1}, {PC, pc}});
  }

  // One instruction on both; the differences after it ("" when none).
  std::string stepBoth() {
    if (!model.step()) return "the model: " + model.why;
    stepInto(1);
    std::string out;
    auto check = [&](const char* name, uint32_t e, uint32_t m) { noteDifference(out, name, e, m); };
    check("PC", engine.archPc, model.pc);
    check("ADL", readRegister(ADL), model.adl);
    check("SPL", readRegister(SPL), model.spl);
    check("SPS", readRegister(SPS), model.sps);
    check("IEF1", readRegister(IEF1), model.ief1);
    for (uint32_t sp : {kSpl, kSps})
      for (uint32_t a = sp - 16; a < sp; ++a) check("stack byte", codeStorage()[a], model.memory[a]);
    return out;
  }
};

}  // namespace

TEST_F(MixedModeWalk, EveryCallWithEveryReturnAgreesWithTheModel) {
  const uint32_t placements[] = {0x000000, 0x001000, 0x00FFF0, 0xFFFFF0, 0x00FFFE, 0xFFFFFE};
  int matched = 0;
  for (const bool adl : {false, true})
    for (const uint32_t mbase : {0x00u, 0x12u})
      for (const uint32_t placement : placements)
        for (const Call& call : kCalls)
          for (const Return& ret : kReturns) {
            // A 16-bit program runs in the page MBASE names.
            const uint32_t at = adl ? placement : mbase << 16 | (placement & 0xFFFF);
            char what[128];
            std::snprintf(what, sizeof what, "%s at %06X then %s, from %s mode, MBASE %02X", call.name, at, ret.name,
                          adl ? "ADL" : "16-bit", mbase);
            SCOPED_TRACE(what);
            const Bytes code = callBytes(call, adl);
            place(at, code, adl);
            // The return at every place a call may land.
            for (const uint32_t target :
                 {kLongTarget, uint32_t(kShortTarget), 0x12u << 16 | kShortTarget, 0x38u, 0x12u << 16 | 0x38u})
              place(target, ret.bytes, true);
            start(adl, mbase, at);
            ASSERT_EQ(stepBoth(), "") << "after the call";
            ASSERT_EQ(stepBoth(), "") << "after the return";
            if (call.stack == ret.stack) {
              // Back after the call, in the caller's mode, with the stacks
              // as they were.
              ++matched;
              const uint32_t after = at + uint32_t(code.size());
              EXPECT_EQ(engine.archPc, adl ? after & 0xFFFFFF : (at & 0xFF0000) | (after & 0xFFFF));
              EXPECT_EQ(readRegister(ADL), adl ? 1u : 0u);
              EXPECT_EQ(readRegister(SPL), kSpl);
              EXPECT_EQ(readRegister(SPS), kSps);
              EXPECT_EQ(readRegister(IEF1), ret.copiesIef2 ? 1u : 0u);
            }
            clearCase();
            if (HasFailure()) return;
          }
  EXPECT_EQ(matched, 2 * 2 * 6 * 10 * 3);
}
