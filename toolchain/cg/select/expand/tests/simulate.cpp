// The simulator harness of the expansion tests; see simulate.h.
#include "simulate.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "assign.h"
#include "tool_run.h"

namespace velmora::cg::testing {

namespace fs = std::filesystem;

namespace {

ToolOutput run_tool(const fs::path& dir, const std::string& program, std::vector<std::string> args) {
  const test::ToolRun r = test::run(dir, program, args);
  return ToolOutput{r.status, r.text};
}

// Gives uppercase digits with no 0x prefix, so 0xFFA000 becomes "FFA000", the form the dump lines
// also use for their addresses.
std::string hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%X", v);
  return b;
}

}  // namespace

// The reset code is assembled for 16-bit mode, so the jump needs its .LIL suffix to carry a 24-bit
// address and switch the mode. SP starts one past the last RAM byte, FFBFFF; a push decrements
// first, so the first one still lands inside RAM.
std::string program_start() {
  return "\tSEGMENT CODE\n"
         "\t.ASSUME ADL=0\n"
         "reset:\tJP.LIL\tstart\n"
         "\t.ASSUME ADL=1\n"
         "start:\tLD\tSP," +
         std::to_string(kStackTop) + "\n";
}

bool run_program(const std::string& program, uint32_t dumpBytes, std::vector<uint8_t>* ram, std::string* report) {
  std::string tmpl = (fs::temp_directory_path() / "expand-sim-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the path has to be a writable string, and it is
  // copied to `dir` only afterwards.
  if (!mkdtemp(tmpl.data())) return false;
  const fs::path dir = tmpl;
  // Declared once the folder exists, so each later return, early or not, removes it.
  struct Cleanup {
    fs::path dir;
    ~Cleanup() { fs::remove_all(dir); }
  } cleanup{dir};
  // The stream is a temporary: it is flushed and closed at the end of the statement, before the
  // assembler opens the file.
  std::ofstream(dir / "sim.asm") << program << "\tEND\n";
  // For reading a failure: the program as it was assembled.
  if (const char* keep = getenv("VELMORA_EXPAND_PROGRAM")) std::ofstream(keep) << program;
  std::ofstream(dir / "sim.lnk") << "-FORMAT=INTEL\n"
                                    "RANGE ROM $000000 : $01FFFF\n"
                                    "RANGE RAM $FFA000 : $FFBFFF\n"
                                    "LOCATE CODE AT $000000\n"
                                    "sim = sim.obj\n";
  ToolOutput a = run_tool(dir, "vexaasm", {"-cpu:VexaR26", "-quiet", "sim.asm"});
  if (a.status != 0) {
    *report = "vexaasm: " + a.text;
    return false;
  }
  ToolOutput l = run_tool(dir, "vexalink", {"@sim.lnk"});
  if (l.status != 0) {
    *report = "vexalink: " + l.text;
    return false;
  }
  ToolOutput s =
      run_tool(dir, "simrun", {"-max-cycles", "100000000", "-dump", hex(kRamBase) + "," + hex(dumpBytes), "sim.hex"});
  *report = s.text;
  if (s.status != 0) return false;
  // Bytes that the dump does not show stay 0.
  ram->assign(dumpBytes, 0);
  std::istringstream lines(s.text);
  std::string line;
  while (std::getline(lines, line)) {
    // "FFA010: 01 02 ..."
    if (line.size() < 8 || line[6] != ':') continue;
    uint32_t address = 0;
    if (std::sscanf(line.c_str(), "%6X:", &address) != 1 || address < kRamBase) continue;
    // Skips the six address digits and the colon. "FFA010: 01 02" thus sets (*ram)[16] to 1 and
    // (*ram)[17] to 2; bytes past dumpBytes are dropped.
    std::istringstream bytes(line.substr(7));
    unsigned b = 0;
    for (uint32_t a = address; bytes >> std::hex >> b; ++a)
      if (a - kRamBase < dumpBytes) (*ram)[a - kRamBase] = uint8_t(b);
  }
  return true;
}

std::string SimFixture::assembly_line(const CgInstr* e) {
  // RCF (clear the carry) is written as OR A,A when the function is
  // finished; the assembler knows no RCF.
  if (e->kind == CgInstr::Instruction && e->instruction == instruction_descriptor(ins::RCF)) return "\tOR\tA,A\n";
  return printed(e);
}

void SimFixture::raw(const std::string& text) { EMIT(cx, ".DEFINE_PASSTHRU", {text + "\n"}); }

// caseStart is the last instruction before the case, or null when the list is empty, so the case's
// own lines begin just after it. The block number comes from names.size(), which grows only when a
// case is accepted, so a retry uses the same block again.
void SimFixture::begin_case(const std::string& name, int32_t displacement) {
  shift = displacement;
  init.assign(8, 0);
  caseStart = last();
  currentName = name;
}

CgOperand SimFixture::memory_at(int offset, Where where, IrType* type) {
  // IX holds the block's address less the shift, so the shift cancels out: with shift 120 and
  // offset 8 the operand is IX+128, which is block+8.
  if (where == MEM) return typed(idx("IX", shift + offset), type);
  // A pointer register loaded with the address (less the displacement).
  CgOperand pointer = p(86);
  // For PTR the register is loaded 5 too low and the operand adds the 5 back: offset 8 loads
  // block+3 and reads at +5.
  const int32_t displacement = where == PTR ? 5 : 0;
  CgOperand address = imm(int32_t(current_block()) + offset - displacement);
  gen_instr(cx, ins::LD, {&pointer, &address});
  pointer.mode = where == PTR ? am::INDEXED : am::REGIND;
  pointer.value = displacement;
  return typed(pointer, type);
}

CgOperand SimFixture::input(int bits, Where where, uint32_t value, int k) {
  IrType* type = bits == 8 ? cx.int8_type : bits == 16 ? cx.int16_type : bits == 24 ? cx.int24_type : cx.int32_type;
  switch (where) {
    case MEM:
    case PTR:
    case IND:
      // Low byte first: the 24-bit value 123456h as input 1 fills init[4] to init[6] with 56h,
      // 34h, 12h. init has eight bytes, so k must be 0 or 1.
      for (int i = 0; i < bits / 8; ++i) init[size_t(4 * k + i)] = uint8_t(value >> (8 * i));
      return memory_at(4 * k, where, type);
    case IMM: {
      CgOperand o = imm(int32_t(value));
      o.type = type;
      return o;
    }
    default: {
      if (bits == 32) {
        CgOperand t8 = p(85), t24 = p(83);
        // A 32-bit value is named by its high byte's register, with the low 24 bits in the
        // attached one: 89ABCDEFh loads ABCDEFh into t24 and 89h into t8. end_case finds the low
        // part again through attached_register.
        CONSTRAN(cx, ATTACH, t8, &t24);
        CgOperand low = imm(int32_t(value & 0xFFFFFF)), high = imm(int32_t(value >> 24));
        gen_instr(cx, ins::LD, {&t24, &low});
        gen_instr(cx, ins::LD, {&t8, &high});
        return typed(t8, type);
      }
      CgOperand r = p(bits == 8 ? 85 : bits == 16 ? 84 : 83);
      CgOperand v = imm(int32_t(value));
      gen_instr(cx, ins::LD, {&r, &v});
      return typed(r, type);
    }
  }
}

CgOperand SimFixture::output(int bits, Where where) {
  IrType* type = bits == 8 ? cx.int8_type : bits == 16 ? cx.int16_type : bits == 24 ? cx.int24_type : cx.int32_type;
  if (where == MEM || where == PTR || where == IND) return memory_at(8, where, type);
  if (bits == 32) {
    CgOperand t8 = p(85), t24 = p(83);
    CONSTRAN(cx, ATTACH, t8, &t24);
    return typed(t8, type);
  }
  return typed(p(bits == 8 ? 85 : bits == 16 ? 84 : 83), type);
}

bool SimFixture::end_case(const CgOperand& d, int bits, uint32_t value) {
  // The case ran with IX displaced by its shift; the stores below use plain block offsets and need
  // the undisplaced base.
  raw("\tLD\tIX," + std::to_string(current_block()));
  if (d.mode == am::REGDIR) {
    CgOperand at = idx("IX", 8);
    if (bits == 32) {
      CgOperand low = d;
      low.reg = attached_register(cx, d.reg);
      gen_instr(cx, ins::LD, {&at, &low});
      CgOperand at3 = idx("IX", 11);
      gen_instr(cx, ins::LD, {&at3, &d});
    } else {
      gen_instr(cx, ins::LD, {&at, &d});
    }
  }
  std::vector<std::pair<int, uint8_t>> bytes;
  for (int i = 0; i < bits / 8; ++i) bytes.emplace_back(8 + i, uint8_t(value >> (8 * i)));
  return finish_case(bytes);
}

bool SimFixture::finish_case(const std::vector<std::pair<int, uint8_t>>& bytes) {
  // Where the stack pointer ended: every sequence leaves it where it was.
  raw("\tLD\tIX," + std::to_string(current_block()));
  // Copies SP through HL, which overwrites HL, so register results must already be stored by now.
  raw("\tLD\tHL,0\n\tADD\tHL,SP\n\tLD\t(IX+12),HL");
  std::string why;
  if (!assign_fixed_registers(cx, caseStart, &why)) {
    // Cuts the list back to where the case began. Nothing has been added to program or names yet,
    // so the failed attempt leaves no trace in them.
    Section& section = cx.sections[cx.current];
    section.last = caseStart;
    if (caseStart) caseStart->next = nullptr;
    else section.first = nullptr;
    mark = last();
    return false;
  }
  std::string text = "; " + currentName + "\n";
  // The memory inputs first, through the block's own base.
  text += "\tLD\tIX," + std::to_string(current_block()) + "\n";
  for (int i = 0; i < 8; ++i) text += "\tLD\t(IX+" + std::to_string(i) + ")," + std::to_string(init[size_t(i)]) + "\n";
  // Only now is IX displaced, after the inputs were written at +0 to +7; a shift of -200 puts it
  // 200 above the block.
  text += "\tLD\tIX," + std::to_string(int64_t(current_block()) - shift) + "\n";
  for (CgInstr* e = caseStart ? caseStart->next : cx.sections[cx.current].first; e; e = e->next)
    text += assembly_line(e);
  program += text;
  caseText.push_back(text);
  // Inputs are copied into the expected block but not marked for comparison; a case that works in
  // place has to list those bytes itself.
  std::vector<uint8_t> want(kBlock, 0);
  std::vector<bool> check(kBlock, false);
  for (int i = 0; i < 8; ++i) want[size_t(i)] = init[size_t(i)];
  for (auto [offset, byte] : bytes) {
    want[size_t(offset)] = byte;
    check[size_t(offset)] = true;
  }
  // Expects 00h, C0h, FFh at offsets 12 to 14. SP is not reloaded between cases, so an imbalance
  // in one also shows in those after it.
  for (int i = 0; i < 3; ++i) {
    want[size_t(12 + i)] = uint8_t(kStackTop >> (8 * i));
    check[size_t(12 + i)] = true;
  }
  // This advances current_block(), so it must follow each use of the case's address. names,
  // expected, compared and caseText grow together and share one index.
  names.push_back(currentName);
  expected.push_back(want);
  compared.push_back(check);
  mark = last();
  return true;
}

// Call it once, after the last case: cases added later would stand behind the HALT and not be
// reached.
void SimFixture::run_and_check() {
  program += "\tHALT\n";
  std::vector<uint8_t> ram;
  std::string report;
  ASSERT_TRUE(run_program(program, uint32_t(names.size()) * kBlock, &ram, &report)) << report;
  for (size_t c = 0; c < names.size(); ++c) {
    std::string got, want;
    bool same = true;
    for (uint32_t i = 0; i < kBlock; ++i) {
      if (!compared[c][i]) continue;
      const uint8_t g = ram[c * kBlock + i];
      char b[8];
      std::snprintf(b, sizeof b, " %02X", g);
      got += b;
      std::snprintf(b, sizeof b, " %02X", expected[c][i]);
      want += b;
      same = same && g == expected[c][i];
    }
    EXPECT_TRUE(same) << names[c] << ": got" << got << ", want" << want << "\n" << caseText[c];
  }
}

}  // namespace velmora::cg::testing
