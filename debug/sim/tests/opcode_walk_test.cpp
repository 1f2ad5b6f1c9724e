// The disassembler against one step of the engine, for every opcode of every
// page: unsuffixed, CB, ED, DD, FD, DDCB and FDCB, each alone and behind the
// four suffix bytes, in 16-bit mode and in ADL mode, from states in which
// every condition goes one way and then the other. What a line shows must
// be what the step does: the line's length is where execution goes on, the
// target it shows is where a taken jump, call, relative branch or restart
// lands (in the mode the jump lands in), an <Illegal Instruction> line is
// the trap, and no line names an operand that is not there.
//
// Independently of both, the instruction-level model (isa_model.h), written
// from the instruction set's documented results, steps the same bytes where
// it covers them: the engine's program counter after the step must be the
// model's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core.h"
#include "disasm.h"
#include "engine.h"
#include "isa_model.h"
#include "memory.h"
#include "registers.h"

using namespace vexa;

namespace {

using Bytes = std::vector<uint8_t>;

// The stack pointers' area, filled with 44h, so that a return lands at
// 4444h (and a mixed-mode return's mode byte says 16-bit mode), and the
// data that HL, DE, IX and IY point into, zero at the start of every case
// (a block search's end depends on it).
constexpr uint32_t kStackLow = 0x2E00, kStackHigh = 0x3200;
constexpr uint32_t kStackPointer = 0x3000;
constexpr uint32_t kDataLow = 0x1F00, kDataHigh = 0x2500;

std::string lastMessage;
void onMessage(const char* text) { lastMessage = text ? text : ""; }

// One disassembled line, taken apart.
struct Line {
  bool illegal = false;
  unsigned length = 0;  // in units
  std::string mnemonic, operands, text;
};

Line disassemble(const uint8_t* bytes, uint32_t address) {
  char text[kLineWidth + 1] = {};
  writeRegister(PC, address);
  formatInstructionLines(bytes, address, text, 1, 0);
  Line l;
  l.text.assign(text, kLineWidth - 1);
  l.illegal = l.text.find("<Illegal Instruction>") != std::string::npos;
  const size_t bar = l.text.find('|');
  size_t i = 9;  // after "C#000000 "
  while (i < bar && std::isxdigit(static_cast<unsigned char>(l.text[i]))) ++i;
  l.length = unsigned(i - 9) / 2;
  std::string rest = l.text.substr(bar + 2);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  const size_t space = rest.find(' ');
  l.mnemonic = rest.substr(0, space);
  if (space != std::string::npos) {
    l.operands = rest.substr(space);
    l.operands.erase(0, l.operands.find_first_not_of(' '));
  }
  return l;
}

std::string baseOf(const std::string& mnemonic) { return mnemonic.substr(0, mnemonic.find('.')); }

bool isBlockRepeat(const std::string& base) {
  static const char* const kRepeats[] = {"LDIR",  "LDDR",  "CPIR",  "CPDR",  "INIR",  "INDR",  "OTIR",
                                         "OTDR",  "INIMR", "INDMR", "OTIMR", "OTDMR", "INIRX", "INDRX",
                                         "OTIRX", "OTDRX", "INI2R", "IND2R", "OTI2R", "OTD2R"};
  for (const char* r : kRepeats)
    if (base == r) return true;
  return false;
}

// The operands split at their commas.
std::vector<std::string> operandList(const std::string& operands) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from <= operands.size() && !operands.empty()) {
    const size_t comma = operands.find(',', from);
    out.push_back(operands.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return out;
}

// Whether the condition text holds in the walk's state (F = 0 or FFh).
bool conditionHolds(const std::string& cc, bool flagsSet) {
  if (cc == "NZ" || cc == "NC" || cc == "PO" || cc == "P") return !flagsSet;
  if (cc == "Z" || cc == "C" || cc == "PE" || cc == "M") return flagsSet;
  ADD_FAILURE() << "no condition " << cc;
  return false;
}

struct State {
  bool flagsSet;
  uint32_t b;
};

struct Registers {
  uint32_t a = 0x20, f = 0, bc = 0, de = 0x2100, hl = 0x2000, ix = 0x2200, iy = 0x2300;
};

struct OpcodeWalk : ::testing::Test {
  void SetUp() override {
    allocateMemory();
    initPortMap();
    statusCallback = onMessage;
  }
  void TearDown() override { statusCallback = nullptr; }

  isa::Model model;

  void place(uint32_t address, const Bytes& code) {
    uint8_t* m = codeStorage();
    for (int i = -8; i < 24; ++i) m[(address + uint32_t(i)) & 0xFFFFFF] = 0;
    for (size_t i = 0; i < code.size(); ++i) m[(address + i) & 0xFFFFFF] = code[i];
    std::memset(m + kStackLow, 0x44, kStackHigh - kStackLow);
    std::memset(m + kDataLow, 0, kDataHigh - kDataLow);
  }

  void prepare(uint32_t adl, uint32_t address, const Registers& r) {
    engine.interruptDelay = 0;
    engine.skipPeripheralClock = 0;
    resetTarget();
    const std::pair<RegisterId, uint32_t> regs[] = {
        {A, r.a},   {F, r.f},     {BC, r.bc},           {DE, r.de},           {HL, r.hl},
        {IX, r.ix}, {IY, r.iy},   {SPL, kStackPointer}, {SPS, kStackPointer}, {MBASE, 0},
        {ADL, adl}, {PC, address}};
    for (const auto& [reg, v] : regs) writeRegister(reg, v);
    redirectToPC();
    engine.boundaryFlags = 0;
    runState = 0;
    lastMessage.clear();
  }

  // The model in the same state, on the same bytes; false when it does not
  // cover the instruction.
  bool modelStep(uint32_t adl, uint32_t address, const Registers& r, uint32_t& pc) {
    for (int i = -8; i < 24; ++i)
      model.memory[(address + uint32_t(i)) & 0xFFFFFF] = codeStorage()[(address + uint32_t(i)) & 0xFFFFFF];
    std::memset(model.memory.data() + kStackLow, 0x44, kStackHigh - kStackLow);
    std::memset(model.memory.data() + kDataLow, 0, kDataHigh - kDataLow);
    model.a = r.a;
    model.f = r.f;
    model.bc = r.bc;
    model.de = r.de;
    model.hl = r.hl;
    model.ix = r.ix;
    model.iy = r.iy;
    model.a2 = model.f2 = model.bc2 = model.de2 = model.hl2 = 0;
    model.spl = model.sps = kStackPointer;
    model.i = model.r = model.mbase = 0;
    model.adl = adl != 0;
    model.madl = model.ief1 = model.ief2 = false;
    model.pc = address;
    if (!model.step()) return false;
    pc = model.pc;
    return true;
  }

  // One case: checks the line against the step; returns the line.
  Line check(uint32_t adl, uint32_t address, const Bytes& code, const State& state, bool modelTakesIt, int& modelled) {
    place(address, code);
    uint8_t six[6];
    for (int i = 0; i < 6; ++i) six[i] = codeStorage()[(address + uint32_t(i)) & 0xFFFFFF];
    Registers r;
    r.f = state.flagsSet ? 0xFF : 0x00;
    r.bc = state.b << 8 | 0x10;
    prepare(adl, address, r);
    const Line l = disassemble(six, address);
    char what[96];
    std::snprintf(what, sizeof what, "%s mode at %06X, F=%02X B=%u: ", adl ? "ADL" : "16-bit", address, r.f, state.b);
    const std::string context = what + l.text;
    EXPECT_EQ(l.text.find("?????"), std::string::npos) << context;
    if (!l.operands.empty()) {
      EXPECT_EQ(l.mnemonic.find_first_of(",%("), std::string::npos) << "mnemonic runs into its operand: " << context;
    }

    stepInto(1);
    const uint32_t pc = engine.archPc;
    const bool trapped = lastMessage == "Illegal Instruction";
    EXPECT_EQ(l.illegal, trapped) << context;
    if (l.illegal) return l;

    const uint32_t next =
        adl ? (address + l.length) & 0xFFFFFF : (address & 0xFF0000) | ((address + l.length) & 0xFFFF);
    const std::string base = baseOf(l.mnemonic);
    const std::vector<std::string> ops = operandList(l.operands);
    // The mode a taken transfer lands in.
    const bool landsLong = readRegister(ADL) != 0;
    // The target shown, as a taken transfer reaches it.
    auto shownTarget = [&](uint32_t& target) {
      const std::string& t = ops.back();
      if (t == "(HL)" || t == "(IX)" || t == "(IY)") {
        const uint32_t v = t == "(HL)" ? r.hl : t == "(IX)" ? r.ix : r.iy;
        target = landsLong ? v : v & 0xFFFF;
        return true;
      }
      EXPECT_EQ(t[0], '%') << context;
      target = uint32_t(std::strtoul(t.c_str() + 1, nullptr, 16));
      return true;
    };
    if (base == "JP" || base == "JR" || base == "CALL" || base == "DJNZ" || base == "RST") {
      bool taken = true;
      if (base == "DJNZ") taken = state.b != 1;
      if (ops.size() == 2) taken = conditionHolds(ops[0], state.flagsSet);
      uint32_t target = 0;
      shownTarget(target);
      if (taken) {
        // A target in 16-bit mode is shown in the 16 bits the program sees.
        if (!landsLong) {
          EXPECT_LE(target, 0xFFFFu) << context;
        }
        EXPECT_EQ(landsLong ? pc : pc & 0xFFFF, target) << context;
      } else EXPECT_EQ(pc, next) << context;
    } else if (base == "RET" || base == "RETI" || base == "RETN") {
      const bool taken = ops.empty() || conditionHolds(ops[0], state.flagsSet);
      if (taken) EXPECT_EQ(pc & 0xFFFF, 0x4444u) << context;
      else EXPECT_EQ(pc, next) << context;
    } else if (base == "HALT" || base == "SLP") {
      EXPECT_EQ(pc, address) << context;
    } else if (isBlockRepeat(base)) {
      EXPECT_TRUE(pc == next || pc == address) << context;
    } else {
      EXPECT_EQ(pc, next) << context;
    }

    // The model, where it covers the bytes as the line reads them (a
    // suffix byte that no suffixed form takes is an instruction of its own
    // there, which the model does not follow).
    const bool suffixByte = code[0] == 0x40 || code[0] == 0x49 || code[0] == 0x52 || code[0] == 0x5B;
    if (!modelTakesIt || suffixByte != (l.mnemonic.find('.') != std::string::npos)) return l;
    uint32_t modelPc = 0;
    Registers same = r;
    if (modelStep(adl, address, same, modelPc)) {
      ++modelled;
      EXPECT_EQ(pc, modelPc) << "the model: " << context;
    }
    return l;
  }
};

}  // namespace

TEST_F(OpcodeWalk, EveryOpcodeOfEveryPageInBothModes) {
  const std::vector<Bytes> pages = {{}, {0xCB}, {0xED}, {0xDD}, {0xFD}, {0xDD, 0xCB}, {0xFD, 0xCB}};
  const int prefixes[] = {-1, 0x40, 0x49, 0x52, 0x5B};
  const State states[] = {{false, 2}, {true, 1}};
  // Where the code stands and the bytes after the opcode: operands, and a
  // relative displacement forward, backward past 0 and forward past the
  // top of the 16-bit page or of memory.
  struct Placement {
    uint32_t address16, addressLong;
    uint8_t after[5];
  };
  const Placement placements[] = {
      {0x001000, 0x001000, {0x34, 0x12, 0x02, 0x56, 0x78}},
      {0x000000, 0x000000, {0xE5, 0x12, 0x00, 0x56, 0x78}},
      {0x00FFF0, 0xFFFFF0, {0x7F, 0x12, 0x00, 0x56, 0x78}},
  };
  int cases = 0, illegal = 0, modelled = 0;
  for (uint32_t adl = 0; adl < 2; ++adl)
    for (int prefix : prefixes)
      for (size_t p = 0; p < pages.size(); ++p)
        for (int op = 0; op < 256; ++op)
          for (const Placement& at : placements) {
            // Relative branches live in the unsuffixed page; the other
            // placements are for them.
            if (&at != &placements[0] && p != 0) continue;
            Bytes code;
            if (prefix >= 0) code.push_back(uint8_t(prefix));
            code.insert(code.end(), pages[p].begin(), pages[p].end());
            if (pages[p].size() == 2) code.push_back(0x05);  // the displacement of DDCB/FDCB
            code.push_back(uint8_t(op));
            code.insert(code.end(), at.after, at.after + 5);
            // The model reads an index prefix as the substitution of IX or
            // IY for HL in the instruction it stands before; the other
            // index forms it does not know.
            bool modelTakesIt = true;
            if (p == 3 || p == 4) {
              const uint8_t plain[6] = {uint8_t(op), at.after[0], at.after[1], at.after[2], at.after[3], at.after[4]};
              modelTakesIt = disassemble(plain, 0x1000).operands.find("HL") != std::string::npos;
            }
            for (const State& s : states) {
              SCOPED_TRACE(testing::Message() << "prefix " << prefix << " page " << p << " op " << op);
              const Line l = check(adl, adl ? at.addressLong : at.address16, code, s, modelTakesIt, modelled);
              ++cases;
              illegal += l.illegal;
              if (HasFailure()) return;
            }
          }
  // Most of the table is legal, and the model took part in a good share.
  EXPECT_GT(cases - illegal, cases / 2);
  EXPECT_GT(modelled, cases / 5);
}
