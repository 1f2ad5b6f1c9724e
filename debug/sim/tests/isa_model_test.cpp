// The engine against the independent instruction-level model (isa_model.h):
// random programs of straight-line code, loops, conditional skips, calls and
// returns (plain and mixed-mode), restarts, illegal-instruction traps, block
// moves and searches, pushes and pops with and without suffixes, in both
// modes and with the code in page 0 or in the page MBASE names. The engine
// steps one instruction at a time as a debugger does; after every step the
// architectural registers, the program counter and the data and stack area
// must be the model's. Cycles are not compared: the model has none.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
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

constexpr uint32_t kData = 0x002000;      // data area: 2000h-2FFFh
constexpr uint32_t kWatchEnd = 0x004000;  // data and both stacks

// Builds a random program for one page. The generator tracks the mode the
// code will run in, so that immediates and addresses have the width the
// decoder gives them there.
class ProgramBuilder {
 public:
  ProgramBuilder(std::mt19937& g, uint32_t page) : g_(g), page_(page) {}

  // The handlers every page holds at 0-4Fh: the trap handler (reached by
  // a jump at 0), plain restart handlers at 08h-20h and the mixed-mode ones
  // at 30h (RET.LIL) and 38h (RET.LIS).
  Bytes lowArea() {
    Bytes low(0x50, 0x00);
    low[0] = 0x18;
    low[1] = 0x3E;  // JR 40h
    for (uint32_t at : {0x08u, 0x10u, 0x18u, 0x20u}) {
      Bytes body;
      while (body.size() < 5) {
        Bytes op = safeOp(false, false);
        if (body.size() + op.size() > 7) break;
        body.insert(body.end(), op.begin(), op.end());
      }
      body.push_back(0xC9);
      std::copy(body.begin(), body.end(), low.begin() + at);
    }
    const Bytes lil = {0x3C, 0x5B, 0xC9}, lis = {0x3C, 0x49, 0xC9};
    std::copy(lil.begin(), lil.end(), low.begin() + 0x30);
    std::copy(lis.begin(), lis.end(), low.begin() + 0x38);
    // POP HL, INC HL, PUSH HL (the trap's return address, past the illegal
    // byte), LD.LIL HL,data, RET.
    const Bytes trap = {0xE1, 0x23, 0xE5, 0x5B, 0x21, 0x00, 0x24, 0x00, 0xC9};
    std::copy(trap.begin(), trap.end(), low.begin() + 0x40);
    return low;
  }

  // The program at page:0100h, with its subroutines from page:0B00h on.
  Bytes program(int blocks) {
    // Subroutines first, so calls know their addresses.
    for (auto& s : subs_) s.clear();
    code_.clear();
    base_ = 0x0B00;
    for (int kind = 0; kind < 4; ++kind)
      for (int k = 0; k < 3; ++k) subs_[kind].push_back(makeSub(kind));
    Bytes subArea = code_;
    code_.clear();
    base_ = 0x0100;
    adl_ = g_() % 2;
    emit(adl_ ? Bytes{0x5B, 0xC3} : Bytes{0x40, 0xC3});
    address(here() + (adl_ ? 3 : 2), adl_);
    for (int i = 0; i < blocks && code_.size() < 0x900; ++i) block();
    emit({0x5B, 0xC3});
    address(full(0x0100), true);
    Bytes all(0x0B00 - 0x0100, 0x00);
    std::copy(code_.begin(), code_.end(), all.begin());
    all.insert(all.end(), subArea.begin(), subArea.end());
    return all;
  }

 private:
  std::mt19937& g_;
  uint32_t page_;
  uint32_t base_ = 0;
  bool adl_ = true;
  Bytes code_;
  // Entry points of the subroutines: plain ADL, plain 16-bit, RET.LIL-ended
  // (ADL), RET.LIS-ended (16-bit).
  std::vector<uint32_t> subs_[4];

  uint32_t pick(uint32_t n) { return g_() % n; }
  uint32_t full(uint32_t offset) const { return page_ << 16 | offset; }
  uint32_t here() const { return full(base_ + uint32_t(code_.size())); }
  void emit(const Bytes& b) { code_.insert(code_.end(), b.begin(), b.end()); }
  void address(uint32_t v, bool threeBytes) {
    code_.push_back(uint8_t(v));
    code_.push_back(uint8_t(v >> 8));
    if (threeBytes) code_.push_back(uint8_t(v >> 16));
  }
  uint32_t dataAddress() { return kData + 0x100 + pick(0xD00); }
  int8_t displacement() { return int8_t(int(pick(200)) - 100); }

  // LD.LIL rr,data: the pointers HL, IX and IY always point into the data
  // area, whatever the mode.
  Bytes reload(int which) {
    const uint32_t v = dataAddress();
    Bytes b = {0x5B};
    if (which == 1) b.push_back(0xDD);
    if (which == 2) b.push_back(0xFD);
    b.push_back(0x21);
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v >> 16));
    return b;
  }

  // One instruction that needs no word immediate, transfers no control and
  // leaves HL, IX and IY in the data area (reloading them where it moved
  // them). keepB: B is a loop counter and must not change.
  Bytes safeOp(bool keepB, bool allowReload = true) {
    auto reg = [&] {  // B C D E A, or C D E A when B is kept
      static const uint8_t all[] = {0, 1, 2, 3, 7};
      return keepB ? all[1 + pick(4)] : all[pick(5)];
    };
    auto anySource = [&] { return uint8_t(pick(8)); };
    for (;;) {
      switch (pick(allowReload ? 30 : 24)) {
        case 0: return {uint8_t(0x06 | reg() << 3), uint8_t(g_())};
        case 1: {
          const uint8_t d = reg(), s = anySource();
          const uint8_t op = uint8_t(0x40 | d << 3 | s);
          if (op == 0x40 || op == 0x49 || op == 0x52 || op == 0x5B) continue;  // the suffix bytes
          return {op};
        }
        case 2: {
          static const uint8_t sources[] = {0, 1, 2, 3, 4, 5, 7};  // not 76h, HALT
          return {uint8_t(0x70 | sources[pick(7)])};
        }
        case 3: return {uint8_t(0x80 | pick(8) << 3 | anySource())};
        case 4: return {uint8_t(0xC6 | pick(8) << 3), uint8_t(g_())};
        case 5: {
          const uint8_t r = pick(3) == 0 ? 6 : reg();
          return {uint8_t(0x04 | r << 3 | pick(2))};
        }
        case 6: return {uint8_t((keepB ? 0x13 : (pick(2) ? 0x03 : 0x13)) | pick(2) << 3)};  // INC/DEC BC, DE
        case 7: return {uint8_t(0x07 | pick(4) << 3)};                                      // RLCA RRCA RLA RRA
        case 8: {
          uint8_t k = uint8_t(pick(7));
          if (k == 6) k = 7;
          const uint8_t r = pick(3) == 0 ? 6 : reg();
          return {0xCB, uint8_t(k << 3 | r)};
        }
        case 9: {  // BIT, RES, SET
          const uint8_t kind = uint8_t(1 + pick(3));
          const uint8_t r = kind == 1 ? anySource() : (pick(3) == 0 ? 6 : reg());
          return {0xCB, uint8_t(kind << 6 | pick(8) << 3 | r)};
        }
        case 10: {
          static const uint8_t misc[] = {0x27, 0x2F, 0x37, 0x3F, 0x08};
          return {misc[pick(5)]};
        }
        case 11: return {0xED, 0x44};  // NEG
        case 12: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          return {x, uint8_t(0x46 | reg() << 3), uint8_t(displacement())};
        }
        case 13: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          return {x, uint8_t(0x70 | reg()), uint8_t(displacement())};
        }
        case 14: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          return {x, 0x36, uint8_t(displacement()), uint8_t(g_())};
        }
        case 15: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          return {x, uint8_t(0x86 | pick(8) << 3), uint8_t(displacement())};
        }
        case 16: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          return {x, uint8_t(0x34 | pick(2)), uint8_t(displacement())};
        }
        case 17: {
          const uint8_t x = pick(2) ? 0xDD : 0xFD;
          uint8_t k = uint8_t(pick(7));
          if (k == 6) k = 7;
          const uint8_t kind = uint8_t(pick(4));
          const uint8_t sub = kind == 0 ? uint8_t(k << 3 | 6) : uint8_t(kind << 6 | pick(8) << 3 | 6);
          return {x, 0xCB, uint8_t(displacement()), sub};
        }
        case 18:
          if (keepB) continue;
          return {0xED, uint8_t(0x4C | pick(2) << 4)};  // MLT BC, DE
        case 19: {
          if (keepB) continue;
          return {0xED, uint8_t(0x02 | pick(2) | pick(2) << 4), uint8_t(displacement())};  // LEA BC/DE,IX/IY+d
        }
        case 20: return {uint8_t(pick(2) ? 0x0A : 0x1A)};        // LD A,(BC) ; LD A,(DE)
        case 21: return {0xED, uint8_t(pick(2) ? 0x67 : 0x6F)};  // RRD ; RLD
        case 22:
          if (keepB) continue;
          return {0xD9};                                                             // EXX
        case 23: return {0xED, uint8_t(0x32 | pick(2)), uint8_t(int(pick(9)) - 4)};  // LEA IX,IX+d ; LEA IY,IY+d
        default: {  // operations on HL that move it: reload after them
          Bytes b;
          switch (pick(4)) {
            case 0: b = {uint8_t(0x09 | pick(3) << 4)}; break;                       // ADD HL,BC/DE/HL
            case 1: b = {0xED, uint8_t(0x42 | pick(2) << 4 | pick(2) << 3)}; break;  // SBC/ADC HL,BC/DE
            case 2: b = {0xEB}; break;                                               // EX DE,HL
            default: b = {0xED, 0x6C}; break;                                        // MLT HL
          }
          Bytes r = reload(0);
          b.insert(b.end(), r.begin(), r.end());
          return b;
        }
      }
    }
  }

  Bytes safeOps(int n, bool keepB) {
    Bytes b;
    for (int i = 0; i < n; ++i) {
      Bytes op = safeOp(keepB);
      b.insert(b.end(), op.begin(), op.end());
    }
    return b;
  }

  uint32_t makeSub(int kind) {
    const uint32_t entry = here();
    emit(safeOps(1 + int(pick(4)), false));
    const uint8_t cc = uint8_t(pick(8) << 3);
    if (pick(2)) {
      if (kind < 2) emit({uint8_t(0xC0 | cc)});
      if (kind == 2) emit({0x5B, uint8_t(0xC0 | cc)});
      if (kind == 3) emit({0x49, uint8_t(0xC0 | cc)});
      emit(safeOps(1 + int(pick(3)), false));
    }
    if (kind < 2) emit({0xC9});
    if (kind == 2) emit({0x5B, 0xC9});
    if (kind == 3) emit({0x49, 0xC9});
    return entry;
  }

  void pushPop() {
    // The pair moves a value between registers (or stores and restores
    // one); the pop takes as many bytes as the push put.
    static const uint8_t suffixes[] = {0x40, 0x49, 0x52, 0x5B};
    const uint8_t pushSuffix = pick(3) == 0 ? suffixes[pick(4)] : 0;
    const bool pushLong = pushSuffix ? (pushSuffix == 0x49 || pushSuffix == 0x5B) : adl_;
    Bytes push;
    if (pushSuffix) push.push_back(pushSuffix);
    const uint32_t what = pick(6);
    if (what == 4) push.push_back(0xDD);
    if (what == 5) push.push_back(0xFD);
    push.push_back(uint8_t(0xC5 | (what < 4 ? what : 2) << 4));
    emit(push);
    emit(safeOps(int(pick(3)), false));
    // A pop with the same long-mode flag: the plain form when the mode
    // gives it, else a suffixed one.
    Bytes pop;
    if (pushLong != adl_ || pick(3) == 0) pop.push_back(pushLong ? (pick(2) ? 0x49 : 0x5B) : (pick(2) ? 0x40 : 0x52));
    const uint32_t into = pick(5);
    if (into == 3) pop.push_back(pick(2) ? 0xDD : 0xFD);
    pop.push_back(uint8_t(0xC1 | (into < 3 ? into : into == 3 ? 2 : 3) << 4));
    emit(pop);
    if (into == 2) emit(reload(0));
    if (into == 3) {
      emit(reload(1));
      emit(reload(2));
    }
  }

  void block() {
    switch (pick(15)) {
      case 0:
      case 1:
      case 2: emit(safeOps(1 + int(pick(4)), false)); break;
      case 3: {  // LD BC/DE,imm in the mode's width, or suffixed
        const uint32_t v = g_() & 0xFFFFFF;
        const uint8_t op = uint8_t(0x01 | pick(2) << 4);
        const int suffix = int(pick(4));
        if (suffix == 0) {
          emit({op});
          address(v, adl_);
        } else {
          static const uint8_t s[] = {0x40, 0x49, 0x5B};
          const uint8_t sx = s[suffix - 1];
          emit({sx, op});
          address(v, sx == 0x5B);
        }
        break;
      }
      case 4: {  // direct memory operands
        const uint32_t at = dataAddress();
        static const uint8_t ops[] = {0x32, 0x3A, 0x22, 0x2A};
        const uint8_t op = ops[pick(4)];
        if (pick(3) == 0) {
          emit({0x5B, op});
          address(at, true);
        } else {
          emit({op});
          address(at, adl_);
        }
        if (op == 0x2A) emit(reload(0));
        break;
      }
      case 5: pushPop(); break;
      case 6: {  // a counted loop
        const uint8_t count = uint8_t(1 + pick(5));
        emit({0x06, count});
        const size_t top = code_.size();
        emit(safeOps(1 + int(pick(3)), true));
        const int back = int(top) - int(code_.size() + 2);
        emit({0x10, uint8_t(int8_t(back))});
        break;
      }
      case 7: {  // a forward skip: JR, JR cc or JP cc over some operations
        const Bytes skipped = safeOps(1 + int(pick(3)), false);
        const uint32_t kind = pick(3);
        if (kind == 0) {
          emit({0x18, uint8_t(skipped.size())});
        } else if (kind == 1) {
          emit({uint8_t(0x20 | pick(4) << 3), uint8_t(skipped.size())});
        } else {
          emit({uint8_t(0xC2 | pick(8) << 3)});
          address(here() + (adl_ ? 3 : 2) + uint32_t(skipped.size()), adl_);
        }
        emit(skipped);
        break;
      }
      case 8: {  // CALL or CALL cc to a subroutine of the mode
        const uint32_t target = subs_[adl_ ? 0 : 1][pick(3)];
        emit({pick(3) ? uint8_t(0xCD) : uint8_t(0xC4 | pick(8) << 3)});
        address(target, adl_);
        break;
      }
      case 9: {  // mixed-mode calls
        const bool intoAdl = pick(2);
        const uint32_t target = subs_[intoAdl ? 2 : 3][pick(3)];
        const uint8_t suffix = intoAdl ? (pick(2) ? 0x5B : 0x52) : (pick(2) ? 0x49 : 0x40);
        emit({suffix, pick(3) ? uint8_t(0xCD) : uint8_t(0xC4 | pick(8) << 3)});
        address(target, intoAdl);
        break;
      }
      case 10: {  // restarts
        const uint32_t kind = pick(3);
        if (kind == 0) emit({uint8_t(0xC7 | (1 + pick(4)) << 3)});
        if (kind == 1) emit({pick(2) ? uint8_t(0x5B) : uint8_t(0x49), 0xF7});
        if (kind == 2) emit({pick(2) ? uint8_t(0x52) : uint8_t(0x40), 0xFF});
        break;
      }
      case 11:  // illegal instructions: the trap, and back after the byte
        emit(pick(2) ? Bytes{0xDD, 0x00} : Bytes{0xED, 0x77});
        break;
      case 12: {  // block moves and searches
        emit(reload(0));
        const uint32_t dst = dataAddress();
        emit({0x5B, 0x11, uint8_t(dst), uint8_t(dst >> 8), uint8_t(dst >> 16)});
        emit({0x5B, 0x01, uint8_t(1 + pick(12)), 0x00, 0x00});
        static const uint8_t ops[] = {0xA0, 0xA8, 0xB0, 0xB8, 0xA1, 0xA9, 0xB1, 0xB9};
        emit({0xED, ops[pick(8)]});
        emit(reload(0));
        break;
      }
      case 13: {  // a mode switch to the next instruction
        adl_ = pick(2);
        emit(adl_ ? Bytes{0x5B, 0xC3} : Bytes{0x40, 0xC3});
        address(here() + (adl_ ? 3 : 2), adl_);
        break;
      }
      default: {  // PEA and EX (SP),HL, balanced
        if (pick(2)) {
          emit({0xED, uint8_t(0x65 | pick(2)), uint8_t(displacement())});
          emit({0xC1});
        } else {
          emit({0xC5, 0xE3});
          emit(reload(0));
          emit({0xC1});
        }
        break;
      }
    }
  }
};

struct IsaModelTest : ::testing::Test {
  void SetUp() override { prepareEngine(); }
};

// Puts the same program and registers into the engine and the model.
void load(isa::Model& m, const std::vector<std::pair<uint32_t, Bytes>>& memory) {
  std::memset(codeStorage(), 0, 0x1000000);
  std::fill(m.memory.begin(), m.memory.end(), 0);
  engine.interruptDelay = 0;
  engine.skipPeripheralClock = 0;
  resetTarget();
  for (const auto& [at, bytes] : memory) {
    writeMemory(at, bytes.data(), uint32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), m.memory.begin() + at);
  }
  enterRegisters({{A, m.a},       {F, m.f},       {BC, m.bc},  {DE, m.de},       {HL, m.hl},    {IX, m.ix},
                  {IY, m.iy},     {A_P, m.a2},    {F_P, m.f2}, {BC_P, m.bc2},    {DE_P, m.de2}, {HL_P, m.hl2},
                  {SPL, m.spl},   {SPS, m.sps},   {I, m.i},    {MBASE, m.mbase}, {ADL, m.adl},  {MADL, m.madl},
                  {IEF1, m.ief1}, {IEF2, m.ief2}, {PC, m.pc}});
}

std::string differences(const isa::Model& m) {
  std::string out;
  auto check = [&](const char* name, uint32_t engineValue, uint32_t modelValue) {
    noteDifference(out, name, engineValue, modelValue);
  };
  check("PC", engine.archPc, m.pc);
  check("A", readRegister(A), m.a);
  check("F", readRegister(F), m.f);
  check("BC", readRegister(BC), m.bc);
  check("DE", readRegister(DE), m.de);
  check("HL", readRegister(HL), m.hl);
  check("IX", readRegister(IX), m.ix);
  check("IY", readRegister(IY), m.iy);
  check("A'", readRegister(A_P), m.a2);
  check("F'", readRegister(F_P), m.f2);
  check("BC'", readRegister(BC_P), m.bc2);
  check("DE'", readRegister(DE_P), m.de2);
  check("HL'", readRegister(HL_P), m.hl2);
  check("SPL", readRegister(SPL), m.spl);
  check("SPS", readRegister(SPS), m.sps);
  check("ADL", readRegister(ADL), m.adl);
  check("MBASE", readRegister(MBASE), m.mbase);
  check("IEF1", readRegister(IEF1), m.ief1);
  const uint8_t* mem = codeStorage();
  if (std::memcmp(mem + kData, m.memory.data() + kData, kWatchEnd - kData) == 0) return out;
  for (uint32_t at = kData; at < kWatchEnd; ++at)
    if (mem[at] != m.memory[at]) {
      check("memory at", at, at);
      char b[64];
      std::snprintf(b, sizeof b, " (%06X) engine %02X model %02X;", at, mem[at], m.memory[at]);
      out += b;
      break;
    }
  return out;
}

// Runs `steps` instructions on both and returns the first disagreement
// ("" when none), with the instruction that led to it.
std::string runBoth(isa::Model& m, int steps) {
  for (int i = 0; i < steps; ++i) {
    const uint32_t at = m.pc;
    uint8_t bytes[6];
    std::memcpy(bytes, m.memory.data() + at, 6);
    if (!m.step()) {
      char b[128];
      std::snprintf(b, sizeof b, "model: %s at %06X: %02X %02X %02X %02X", m.why.c_str(), at, bytes[0], bytes[1],
                    bytes[2], bytes[3]);
      return b;
    }
    stepInto(1);
    const std::string d = differences(m);
    if (!d.empty()) {
      char b[128];
      std::snprintf(b, sizeof b, "step %d, after %06X: %02X %02X %02X %02X %02X:", i, at, bytes[0], bytes[1], bytes[2],
                    bytes[3], bytes[4]);
      return b + d;
    }
  }
  if (std::memcmp(codeStorage(), m.memory.data(), 0x1000000) != 0) return "memory differs at the end";
  return "";
}

// A random program and start state for one page and mode.
std::vector<std::pair<uint32_t, Bytes>> randomSetup(std::mt19937& g, isa::Model& m, uint32_t page) {
  ProgramBuilder builder(g, page);
  std::vector<std::pair<uint32_t, Bytes>> memory;
  const Bytes low = builder.lowArea();
  memory.push_back({0, low});
  if (page) memory.push_back({page << 16, low});
  memory.push_back({page << 16 | 0x100, builder.program(120)});
  Bytes data(0x1000);
  for (auto& b : data) b = uint8_t(g());
  memory.push_back({kData, data});

  m = isa::Model();
  m.a = g() & 0xFF;
  m.f = g() & 0xFF;
  m.bc = g() & 0xFFFFFF;
  m.de = g() & 0xFFFFFF;
  m.hl = 0x2400 + (g() & 0x3FF);
  m.ix = 0x2400 + (g() & 0x3FF);
  m.iy = 0x2400 + (g() & 0x3FF);
  m.a2 = g() & 0xFF;
  m.f2 = g() & 0xFF;
  m.bc2 = g() & 0xFFFFFF;
  m.de2 = g() & 0xFFFFFF;
  m.hl2 = 0x2400 + (g() & 0x3FF);
  m.spl = 0x3F00;
  m.sps = 0x3C00;
  m.i = 0x30;
  m.mbase = page;
  m.adl = g() % 2;
  m.pc = page << 16 | 0x100;
  return memory;
}

}  // namespace

TEST_F(IsaModelTest, RandomProgramsAgreeWithTheModel) {
  std::mt19937 g(20261218);
  for (int program = 0; program < 60; ++program) {
    isa::Model m;
    const uint32_t page = program % 3 == 2 ? 0x12 : 0;
    const auto memory = randomSetup(g, m, page);
    load(m, memory);
    const std::string d = runBoth(m, 1500);
    ASSERT_EQ(d, "") << "program " << program << " in page " << page;
  }
}

// The documented results the model was written from, on their own: each
// case is a short program run on the engine alone.
TEST_F(IsaModelTest, DocumentedResults) {
  struct Case {
    const char* name;
    uint32_t adl;
    Bytes code;
    RegisterId reg;
    uint32_t expected;
  };
  const Case cases[] = {
      {"push and pop in 16-bit mode",
       0,
       {0x31, 0x00, 0xF0, 0x21, 0x34, 0x12, 0xE5, 0x01, 0x78, 0x56, 0xD1},
       DE,
       0x1234},
      {"push of HL after LD r,n", 0, {0x31, 0x00, 0xF0, 0x3E, 0x5A, 0x06, 0x33, 0xE5, 0xE1}, HL, 0},
      {"push AF keeps A", 0, {0x31, 0x00, 0xF0, 0x3E, 0x77, 0xF5, 0xC1}, B, 0x77},
      {"BCD 99 + 99", 1, {0x3E, 0x99, 0xC6, 0x99, 0x27}, A, 0x98},
      {"BCD 69 + 77", 1, {0x3E, 0x69, 0xC6, 0x77, 0x27}, A, 0x46},
      {"BCD 80 - 48", 1, {0x3E, 0x80, 0xD6, 0x48, 0x27}, A, 0x32},
      {"adjust with carry outside the table", 1, {0x3E, 0x81, 0x37, 0x27}, A, 0xE1},
  };
  for (const Case& c : cases) {
    std::memset(codeStorage(), 0, 0x10000);
    resetTarget();
    writeRegister(ADL, c.adl);
    writeMemory(0, c.code.data(), uint32_t(c.code.size()));
    for (int i = 0; i < 64 && engine.archPc < c.code.size(); ++i) stepInto(1);
    EXPECT_EQ(readRegister(c.reg), c.expected) << c.name;
  }
}
