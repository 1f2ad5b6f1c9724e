// Machine instructions and their forms: which form an instruction's operands
// take and what its semantic routine reports (registers read and written,
// access word), the checks that end a routine, lengths, the text of an
// instruction, and the internal checks of gen_instr.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

// Tests write operands as text. instruction() turns up to two of them into operands with parse()
// and hands them to the fixture's probe(); parse() calls itself for what stands inside parentheses
// and then changes only the mode.
struct Forms : MachineFixture {
  // An operand from its text: A, (HL), (IX+5), IX+127, #255 (immediate),
  // @sym+3 (address), (@sym) and (#64) (memory), ?NZ (condition), AF',
  // %PC_HL_IY (a new pseudo register of that class), - (absent).
  CgOperand parse(const std::string& t) {
    // The tests below go by the first character, so this name has to be caught whole; otherwise it
    // would run through to the plain register lookup at the end.
    if (t == "AF'") {
      CgOperand o{};
      o.mode = am::ALT_PAIR;
      return o;
    }
    // Base 0 lets a row write #255, #-1 or #0x38 alike. It also reads a leading zero as octal, so
    // #010 would be 8.
    if (t[0] == '#') return imm(std::stoi(t.substr(1), nullptr, 0));
    if (t[0] == '?') {
      // The position in this table is the number handed to cond(): ?NZ is 0, ?C is 3, ?M is 7. A
      // name that is not listed falls through and ends up as a register name.
      static const char* const names[] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
      for (int c = 0; c < 8; ++c)
        if (t.substr(1) == names[c]) return cond(c);
    }
    if (t[0] == '@') {
      // For @sym+3 the sign is at position 4, so the name is the 3 characters after the @ and the
      // offset is stoi("+3"). Without a sign the position is npos, and npos - 1 is still longer
      // than the text, so substr takes all the rest.
      size_t plus = t.find_first_of("+-", 1);
      int32_t offset = plus == std::string::npos ? 0 : std::stoi(t.substr(plus));
      return addr(symbol(t.substr(1, plus - 1).c_str()), offset);
    }
    if (t[0] == '%') {
      for (int c = 0; c < kRegisterClasses; ++c)
        if (t.substr(1) == m.classes[c].name) return pseudo(c);
    }
    if (t[0] == '(') {
      std::string inner = t.substr(1, t.size() - 2);
      // Both prefixes have to be tested before the search for a sign below: (@x-2) and (#-5)
      // contain one too and would be taken for a register with a displacement.
      if (inner[0] == '@') {
        CgOperand o = parse(inner);
        // Symbol and offset stay as the inner parse set them; the mode alone turns the address
        // into the memory at that address.
        o.mode = am::ABSADDR;
        return o;
      }
      if (inner[0] == '#') {
        CgOperand o = imm(std::stoi(inner.substr(1), nullptr, 0));
        o.mode = am::ABSADDR;
        return o;
      }
      // (IX-128) splits into IX and -128. The displacement is passed on without a range check, so
      // that rows such as (IX+128) can reach the form checks and be refused there. (IX) has no
      // sign and becomes a plain indirect operand, not one with displacement 0.
      size_t sign = inner.find_first_of("+-");
      if (sign != std::string::npos) return idx(inner.substr(0, sign).c_str(), std::stoi(inner.substr(sign)));
      if (inner[0] == '%') {
        CgOperand o = parse(inner);
        o.mode = am::REGIND;
        return o;
      }
      return ind(inner.c_str());
    }
    // A sign outside parentheses, as in IX+127 for LEA, means the sum itself and not memory. The
    // prefixed and parenthesised texts have returned by now, so what is left is a register with or
    // without an offset.
    size_t sign = t.find_first_of("+-", 1);
    if (sign != std::string::npos) return plus(t.substr(0, sign).c_str(), std::stoi(t.substr(sign)));
    return reg(t.c_str());
  }
  // Both a null text and "-" leave the operand pointer null, and two positions are passed whatever
  // the instruction takes. x and y end with this call while the tests go on to read and change the
  // result's operands, so the instruction has to hold copies of its own.
  CgInstr* instruction(int number, const char* a, const char* b) {
    CgOperand x{}, y{};
    const CgOperand* ops[2] = {nullptr, nullptr};
    if (a && std::string(a) != "-") {
      x = parse(a);
      ops[0] = &x;
    }
    if (b && std::string(b) != "-") {
      y = parse(b);
      ops[1] = &y;
    }
    return probe(number, {ops[0], ops[1]});
  }
};

// The form each instruction's operands take; -1 when they take none.
TEST_F(Forms, OperandsTakeTheFirstFittingForm) {
  // Rows at the limits come in pairs, one value inside and one outside. ADD A takes #-256 and #255
  // but neither #-257 nor #256; the displacement in LD A,(IX+d) runs from -128 to 127; BIT takes
  // bit 7 and not 8. When a limit changes, both rows of the pair have to move.
  struct Case {
    int instruction;
    // The first text must not be null in this table, because the trace message below appends it
    // unchecked; an absent first operand is written "-". The second one may be null.
    const char *a, *b;
    // Several operand pairs can share a form: LD BC,DE and LD %PC_HL_IY,BC both give 150. The
    // reverse also holds, as LD BC,(@x) gives 103 and LD SP,(@x) gives 114.
    int form;
  } cases[] = {
      // 8-bit immediates and displacements.
      {ins::ADD, "A", "#255", 262},
      {ins::ADD, "A", "#-1", 262},
      {ins::ADD, "A", "#-256", 262},
      {ins::ADD, "A", "#256", -1},
      {ins::ADD, "A", "#-257", -1},
      {ins::LD, "A", "(IX-128)", 215},
      {ins::LD, "A", "(IX+127)", 215},
      {ins::LD, "A", "(IX-129)", -1},
      {ins::LD, "A", "(IX+128)", -1},
      // Register classes.
      {ins::ADD, "%PC_HL_IY", "BC", 0},
      {ins::LD, "%PC_HL_IY", "BC", 150},
      {ins::PUSH_SIS, "%PC_HL_IY", nullptr, -1},
      {ins::ADC, "%PC_INDX", "BC", -1},
      {ins::ADC, "HL", "BC", 125},
      {ins::LD, "%PC_SPILL", "BC", -1},
      {ins::LD, "B", "IXL", 216},
      {ins::LD, "%PC_SPILL", "IXL", 216},
      // Loads.
      {ins::LD, "A", "(@x)", 325},
      {ins::LD, "B", "(@x)", -1},
      {ins::LD, "(HL)", "#300", -1},
      {ins::LD, "HL", "SP", -1},
      {ins::LD, "A", "@sym+3", 343},
      {ins::LD, "BC", "DE", 150},
      {ins::LD, "(IY)", "(IY)", 10},
      {ins::LD, "(@x)", "A", 332},
      {ins::LD, "SP", "(@x)", 114},
      {ins::LD, "BC", "(@x)", 103},
      {ins::LD, "SP", "(@x)", 114},
      {ins::LD, "HL", "#5", 100},
      {ins::LD_LIL, "(DE)", "A", 714},
      {ins::LD_LIL, "A", "(DE)", 710},
      {ins::LD_LIL, "HL", "(IX+5)", 636},
      {ins::LD_LIL, "HL", "(IX+128)", -1},
      {ins::LD_LIL, "SP", "#100000", 704},
      {ins::LD_LIL, "A", "(IX+127)", 584},
      {ins::LD_LIL, "B", "(IX+127)", 584},
      {ins::LD_LIL, "A", "(IX+200)", -1},
      {ins::LD_SIL, "HL", "(IY+5)", 457},
      {ins::LD_LIS, "HL", "(IY+5)", 11},
      {ins::LD_LIS, "(IY+2)", "#300", -1},
      {ins::LD_LIS, "(IY+2)", "#-5", 437},
      {ins::LD_SIS, "HL", "(IX)", 2},
      {ins::LD_SIS, "(@x)", "HL", 708},
      {ins::LD_LIS, "IY", "@x", 463},
      {ins::LD_LIL, "(@x)", "BC", 493},
      // Arithmetic and logic.
      {ins::CP, "A", "#-200", 7},
      {ins::CP, "A", "#300", -1},
      {ins::CP, "-", "(HL)", 275},
      {ins::CP, "A", "(HL)", 280},
      {ins::CP, "-", "B", -1},
      {ins::SBC, "A", "BC", 128},
      {ins::SBC, "HL", "DE", 128},
      {ins::SBC, "-", "SP", 128},
      {ins::ADD, "IY", "DE", 0},
      {ins::ADD, "IX", "IY", -1},
      {ins::ADD, "HL", "SP", 235},
      // HL adds to itself and IY to itself, never to each other.
      {ins::ADD, "HL", "HL", 0},
      {ins::ADD, "IY", "HL", -1},
      {ins::ADD, "IY", "BC", 0},
      {ins::DEC, "(IY+130)", nullptr, -1},
      {ins::DEC, "(IY+5)", nullptr, 86},
      {ins::INC, "%PC_TEMP8", nullptr, 345},
      {ins::XOR, "A", "(IX-3)", 183},
      {ins::TST, "A", "#0x12", 118},
      // .SIS forms.
      {ins::ADD, "A", "B", 313},
      {42, "HL", "DE", 724},
      {38, "B", nullptr, 725},
      {39, "%PC_TEMP24", nullptr, 719},
      {38, "IX", nullptr, 725},
      {40, "#7", "(HL)", 663},
      {40, "#8", "(HL)", -1},
      {39, "(IX+3)", nullptr, 620},
      {7, "A", "B", -1},
      // Rotates, shifts and bits.
      {ins::BIT, "#7", "(IX+5)", 159},
      {ins::BIT, "#8", "(IX+5)", -1},
      {86, "-", nullptr, 259},
      {ins::SRL, "B", nullptr, 246},
      {ins::RES, "#3", "(IX+2)", 157},
      {ins::RES, "#9", "(IX+2)", -1},
      {89, "-", nullptr, 742},
      {89, "A", nullptr, 741},
      {87, "-", nullptr, 740},
      {87, "A", nullptr, 739},
      {78, "(HL)", nullptr, 737},
      // Control transfer, stack, exchange and I/O.
      {ins::JR, "?PE", "@l", -1},
      {ins::JR, "?PO", "@l", -1},
      {ins::JR, "?C", "@l", 326},
      {ins::JR, "-", "@l", 339},
      {ins::JP, "-", "(HL)", 140},
      {ins::JP, "?Z", "@l", 269},
      {ins::JP, "-", "@l", 267},
      {ins::CALL, "-", "@f", 238},
      {ins::CALL, "?NC", "@f", 264},
      {ins::CALL, "-", "#1234", 238},
      {ins::RET, "-", nullptr, 260},
      {ins::RET, "?M", nullptr, 272},
      {ins::RST, "#0x38", nullptr, 261},
      {ins::RST, "#0x39", nullptr, -1},
      {ins::OUT0, "(#255)", "A", 136},
      {ins::OUT0, "(#256)", "A", -1},
      {ins::IN0, "B", "(#255)", 137},
      {ins::IN, "B", "(BC)", 130},
      {ins::IN, "A", "(#0x40)", 232},
      {ins::IN, "B", "(#0x40)", -1},
      {ins::IN, "A", "(#0x1234)", -1},
      {ins::OUT, "(#255)", "A", 234},
      {ins::OUT, "#-256", "A", 234},
      {ins::OUT, "(#256)", "A", -1},
      {ins::IM, "#2", nullptr, 685},
      {ins::IM, "#3", nullptr, -1},
      {ins::LEA, "BC", "IX+127", 110},
      {ins::LEA, "BC", "IX+128", -1},
      {ins::LEA, "IX", "IY+127", 110},
      {ins::PEA, "IY-128", nullptr, 117},
      {ins::EX, "AF", "AF'", 342},
      {ins::EX, "SP", "IX", 153},
      {ins::EX, "DE", "HL", 138},
      {ins::MLT, "SP", nullptr, 112},
      {ins::MLT, "DE", nullptr, 122},
      {ins::POP, "AF", nullptr, 108},
      {ins::PUSH, "IX", nullptr, 271},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(instruction_descriptor(c.instruction)->mnemonic) + " " + c.a + "," + (c.b ? c.b : ""));
    int form = -1;
    CgInstr* instr = instruction(c.instruction, c.a, c.b);
    int result = semantic_routine(cx, instr, nullptr, nullptr, nullptr, &form);
    // The form number counts only when the result is 0. After a refusal it may hold the last form
    // tried, as with JR ?PO,@l, which leaves 339, or whatever it held before, so a failure is
    // mapped to -1 first.
    EXPECT_EQ(result == 0 ? form : -1, c.form);
    // match_instr_form agrees with the routine.
    const CgInstrForm* f = match_instr_form(cx, instr);
    EXPECT_EQ(f ? form_number(f) : -1, c.form);
  }
}

// What a routine reports for the form it takes.
TEST_F(Forms, RoutinesReportRegistersAndAccess) {
  // Each row fixes the whole report, so one extra register is a failure as well. Writing an 8-bit
  // register also reports the pair that holds it: SRL B defines B and BC. Reading IX reports IXH
  // and IXL with it.
  struct Case {
    int instruction;
    const char *a, *b;
    // These are compared as text and must follow the order in which names() lists registers, not
    // the order of the operands: instruction 42 on HL and DE reads "D,E,H,L,DE,HL".
    const char *uses, *defs;
    uint32_t access;
  } cases[] = {
      {ins::LD, "A", "(@x)", "", "A,AF", 0x85000000},
      {ins::ADD, "IY", "DE", "", "Z,V,HC,N,CF", 0xC4000000},
      {ins::SRL, "B", nullptr, "B", "B,BC,Z,HC,N,CF,P", 0xC0000000},
      {ins::RES, "#3", "(IX+2)", "IX,IXH,IXL", "", 0x4F000000},
      {ins::NEG, "A", nullptr, "A", "A,S,Z,V,HC,N,CF", 0xC0000000},
      {87, "-", nullptr, "A,CF", "A,CF", 0xC0000000},
      {77, "(HL)", nullptr, "A", "A,S,Z,V,HC,N,CF", 0},
      {ins::JP, "-", "(HL)", "H,L,HL,Z,V,HC,N,CF,P", "", 0x05000000},
      {ins::CALL, "-", "@f", "SP", "SP", 0x04000000},
      {ins::DJNZ, "@l", nullptr, "B", "B,PC", 0x40000000},
      {ins::IN, "B", "(BC)", "B,C,BC", "B,BC", 0x85000000},
      {ins::OUT, "#255", "A", "A", "", 0xA4000000},
      {ins::TST, "A", "#0x12", "A,Z,V,HC,N,CF,P", "", 0x44000000},
      {ins::IM, "#2", nullptr, "", "", 0x40000000},
      {ins::MLT, "SP", nullptr, "SP", "", 0xC0000000},
      {ins::MLT, "DE", nullptr, "D,E,DE", "D,E,DE", 0xC0000000},
      {42, "HL", "DE", "D,E,H,L,DE,HL", "", 0xC4000000},
      {38, "IX", nullptr, "IX,IXH,IXL", "IX,IXH,IXL", 0xC0000000},
      {39, "(IX+3)", nullptr, "", "", 0},
      {ins::LD_LIL, "(DE)", "A", "A", "D,E,DE", 0xA4000000},
      {ins::LD_SIL, "HL", "(IY+5)", "IY,IYH,IYL,IYU", "H,L,HL", 0x85000000},
      {ins::LD_LIS, "HL", "(IY+5)", "IY,IYH,IYL,IYU", "", 0x85000000},
      {ins::NOP, nullptr, nullptr, "", "", 0},
      {80, nullptr, nullptr, "A", "A,Z,V,N,CF", 0},
      {88, nullptr, nullptr, "A", "A,CF", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(instruction_descriptor(c.instruction)->mnemonic) + " " + (c.a ? c.a : ""));
    RegisterSet uses(m.setBytes), defs(m.setBytes);
    // A value that no row expects. The rows whose access word is 0 would pass with a zero here
    // even if the routine had not written the word.
    uint32_t access = 0xDEAD;
    int form = -2;
    // A refused instruction can leave its sets partly filled, so comparing them would mean
    // nothing. ASSERT leaves the test at the first such row.
    ASSERT_EQ(semantic_routine(cx, instruction(c.instruction, c.a, c.b), &uses, &defs, &access, &form), 0);
    EXPECT_EQ(names(uses), c.uses);
    EXPECT_EQ(names(defs), c.defs);
    EXPECT_EQ(access, c.access);
  }
}

// A caller can't tell from the form number alone how a routine ended. A check that fails inside a
// chosen form leaves the number untouched, a search that finds nothing leaves the last form tried,
// and an instruction without operand forms succeeds with -1.
TEST_F(Forms, AFailedCheckEndsTheRoutineAndLeavesTheFormNumber) {
  // DEC (IY+130): form 86 takes it, its displacement check fails; form 220
  // and the others are not tried.
  int form = 12345;
  EXPECT_EQ(semantic_routine(cx, instruction(ins::DEC, "(IY+130)", nullptr), nullptr, nullptr, nullptr, &form), 1);
  EXPECT_EQ(form, 12345);
  // When no form fits, the last form tried is reported.
  EXPECT_EQ(semantic_routine(cx, instruction(ins::JR, "?PO", "@l"), nullptr, nullptr, nullptr, &form), 1);
  // 339 is the form JR takes without a condition. It was merely the last one tried, so the number
  // does not mean that the operands came close to fitting it.
  EXPECT_EQ(form, 339);
  EXPECT_EQ(semantic_routine(cx, instruction(7, "A", "B"), nullptr, nullptr, nullptr, &form), 1);
  EXPECT_EQ(form, 508);
  // Operands without forms are not looked at.
  EXPECT_EQ(semantic_routine(cx, instruction(ins::EXX, nullptr, nullptr), nullptr, nullptr, nullptr, &form), 0);
  // The variable still held 508 from the call before, so this shows that -1 is written and not
  // just left over.
  EXPECT_EQ(form, -1);
  // With sets and access or without, the same answer.
  RegisterSet u, d;
  uint32_t access;
  EXPECT_EQ(semantic_routine(cx, instruction(ins::LD, "B", "(@x)"), &u, &d, &access, &form), 1);
  EXPECT_EQ(names(d), "B,BC");  // the accumulator's register was written before its check failed
}

// LD A,(BC) takes A alone. A register that stands for B but carries A's
// encoding (a working copy made from A) is B to the check: the text
// printed, LD B,(BC), has no form on the machine.
TEST_F(Forms, TheAccumulatorCheckGoesByTheRegisterNotItsEncoding) {
  CgRegister copy = *R("B");
  copy.kind = 5;
  // From here on the copy has A's index while its other fields, apart from the kind, are those of
  // B. A check that compared indexes would let it pass as the accumulator.
  copy.index = R("A")->index;
  CgOperand b = reg(&copy), at = ind("BC");
  int form = -1;
  EXPECT_EQ(semantic_routine(cx, probe(ins::LD, {&b, &at}), nullptr, nullptr, nullptr, &form), 1);
  // The counterpart with the real A and the same address operand. It shows that the refusal above
  // was due to the register and not to (BC).
  CgOperand a = reg("A");
  EXPECT_EQ(semantic_routine(cx, probe(ins::LD, {&a, &at}), nullptr, nullptr, nullptr, &form), 0);
}

TEST_F(Forms, DefaultSetsAreCopiedAsPlainBits) {
  RegisterSet uses(m.setBytes), defs(m.setBytes);
  uses.set(reg::IX);
  defs.set(reg::IY);
  int form;
  semantic_routine(cx, instruction(21, nullptr, nullptr), &uses, &defs, nullptr, &form);  // OUTI2: no defaults
  // An instruction without default sets leaves the caller's sets as they were, so a caller that
  // wants only this instruction's registers has to pass empty ones.
  EXPECT_EQ(names(uses), "IX");
  EXPECT_EQ(names(defs), "IY");
  semantic_routine(cx, instruction(58, nullptr, nullptr), &uses, &defs, nullptr, &form);  // OUTI: B, C, not BC
  // Defaults replace what the set held: IX is gone. They are not widened to pairs either, so B and
  // C appear without BC, unlike a register reported from an operand, where B brings BC along.
  EXPECT_EQ(names(uses), "B,C");
  EXPECT_EQ(names(defs), "B");
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::NEG)).code[0], 0xED);
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::NEG)).code[1], 0x44);
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::LD_LIL)).code[0], 0x5B);
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::IM)).codeBytes, 1);
  // Zero is a valid count, so code that reads the bytes has to go by codeBytes and not assume a
  // first byte.
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::RCF)).codeBytes, 0);
}

TEST_F(Forms, AnImmediateWhereAnAddressGoesBecomesOne) {
  CgInstr* call = instruction(ins::CALL, "-", "#0x1234");
  // A leftover symbol, planted to show that the change to an address clears it. If it stayed, the
  // constant 0x1234 would count as an offset from that symbol.
  call->operands[1]->symbol = symbol("old");
  EXPECT_TRUE(check_operand_kinds(call, 238));
  EXPECT_EQ(call->operands[1]->mode, am::SYMADDR);
  EXPECT_EQ(call->operands[1]->symbol, nullptr);
  // The change stays when a later position then fails.
  CgInstr* jp = instruction(ins::JP, "B", "#7");
  // The first position of form 269 wants a condition, and B is none. The check stops there, so the
  // immediate behind it is not yet turned into an address.
  EXPECT_FALSE(check_operand_kinds(jp, 269));
  EXPECT_EQ(jp->operands[1]->mode, am::IMMSCALAR);  // the first position failed first
  CgInstr* ld = instruction(ins::LD, "BC", "#7");
  EXPECT_FALSE(check_operand_kinds(ld, 348));  // (nn),{...}: BC is no (nn)
  // A refusal by one form does not spoil the instruction for the next. Form 100 takes an address
  // in its second position, so #7 passes and is changed in the instruction itself, which a caller
  // sees afterwards.
  EXPECT_TRUE(check_operand_kinds(ld, 100));
  EXPECT_EQ(ld->operands[1]->mode, am::SYMADDR);
}

// The rows a routine tries are listed once per instruction and operand
// modes; the answer for an instruction must not depend on what was asked
// before it: the same instructions, asked in one order and then afresh in
// the other, get the same forms, sets and access words.
TEST_F(Forms, AnAnswerDoesNotDependOnWhatWasAskedBefore) {
  struct Case {
    int number;
    const char* a;
    const char* b;
    // Keeps the comparison from passing when both orders fail alike. JP B,#7 is the one row meant
    // to be refused, so that failed searches are repeated too.
    bool takesAForm;
  };
  // Instructions whose first operands have the same mode come in another
  // order the second time.
  const Case cases[] = {
      {ins::LD, "A", "B", true},          {ins::LD, "HL", "BC", true},       {ins::LD, "A", "(HL)", true},
      {ins::LD, "(IX+5)", "A", true},     {ins::LD, "BC", "#7", true},       {ins::LD, "A", "#7", true},
      {ins::LD, "HL", "@x+3", true},      {ins::LD, "SP", "HL", true},       {ins::LD, "A", "(@x)", true},
      {ins::LD, "(#64)", "HL", true},     {ins::LD, "IY", "(IX-3)", true},   {ins::ADD, "A", "B", true},
      {ins::ADD, "HL", "BC", true},       {ins::ADD, "A", "#1", true},       {ins::JP, "?NZ", "@l", true},
      {ins::JP, "B", "#7", false},        {ins::CALL, "-", "#0x1234", true}, {ins::LEA, "IY", "IX+127", true},
      {ins::LD, "%PC_HL_IY", "HL", true}, {ins::LD, "(HL)", "A", true},      {ins::LD, "A", "(IX+2)", true},
      {ins::ADD, "A", "(HL)", true}};
  // Everything a routine hands back, with the sets as text, so that the defaulted comparison
  // covers result, form, access word and both sets at once.
  struct Answer {
    int result, form;
    uint32_t access;
    std::string uses, defs;
    bool operator==(const Answer&) const = default;
  };
  auto ask = [&](const Case& c, bool shortened) {
    // Built anew for each question, because checking the operands can turn an immediate into an
    // address, as in LD BC,#7. An instruction used twice would come to the second question with
    // other modes.
    CgInstr* i = instruction(c.number, c.a, c.b);
    // An entry with fewer operands than its descriptor is tried row by row.
    if (shortened) i->operandCount = 1;
    RegisterSet uses, defs;
    // Access word and form number need fixed starting values. A refused instruction may leave them
    // unwritten, and the two answers would then differ by chance.
    uint32_t access = 0;
    int form = -1;
    int result = semantic_routine(cx, i, &uses, &defs, &access, &form);
    return Answer{result, form, access, names(uses), names(defs)};
  };
  // The second round cuts the operand count to 1. Its answers need not be successes, so takesAForm
  // is checked in the first round only; the second asks just that both orders agree.
  for (bool shortened : {false, true}) {
    std::vector<Answer> forward;
    for (const Case& c : cases) {
      forward.push_back(ask(c, shortened));
      if (!shortened) EXPECT_EQ(forward.back().result == 0, c.takesAForm) << c.number << " " << c.a << "," << c.b;
    }
    // Counts from the last case down to 0: k is tested before it is lowered, so the body sees 21
    // first and 0 last for the 22 cases. A condition of k >= 0 would not end, since size_t has no
    // negative values.
    for (size_t k = std::size(cases); k-- > 0;) {
      const Case& c = cases[k];
      EXPECT_TRUE(ask(c, shortened) == forward[k]) << c.number << " " << c.a << "," << c.b;
    }
  }
}

TEST_F(Forms, MatchStepsThroughTheFormListWithACursor) {
  CgInstr* instr = instruction(ins::LD, "A", "(@x)");
  // A null cursor starts at the head of the list. Each call leaves it on the node it matched, and
  // the next call goes on behind that node; when nothing more fits, both the result and the cursor
  // are null.
  const CgFormNode* cursor = nullptr;
  const CgInstrForm* f = match_instr_form(cx, instr, &cursor);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(form_number(f), 325);
  EXPECT_EQ(cursor->form, f);
  // No later form of the list is the one the routine chooses.
  EXPECT_EQ(match_instr_form(cx, instr, &cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(match_instr_form(cx, instruction(ins::LD, "HL", "SP")), nullptr);
}

// Lengths are in bits. HALT and RETI have no operands and so get the descriptor's 8 and 16; with
// operands the form can ask for more.
TEST_F(Forms, LengthIsTheLargerOfFormAndDescriptor) {
  gen_instr(cx, ins::HALT, {});
  EXPECT_EQ(instr_length(cx, last()), 8);
  gen_instr(cx, ins::RETI, {});
  EXPECT_EQ(instr_length(cx, last()), 16);
  CgOperand a = reg("A"), nn = mem(symbol("n"));
  gen_instr(cx, ins::LD, {&a, &nn});
  EXPECT_EQ(instr_length(cx, last()), 32);
  CgOperand hl = reg("HL"), x = mem(symbol("x"));
  gen_instr(cx, ins::LD_LIL, {&hl, &x});  // form 706: 40 bits, the descriptor 8
  EXPECT_EQ(form_number(last()->form), 706);
  EXPECT_EQ(instr_length(cx, last()), 40);
  CgOperand two = imm(2);
  gen_instr(cx, ins::IM, {&two});  // form 685 is 16 bits
  EXPECT_EQ(instr_length(cx, last()), 16);
  last()->operands[0]->value = 3;  // no longer an interrupt mode
  // The length follows the operands as they are now and not the form found by gen_instr. Code that
  // edits an operand afterwards has to expect -1 when no form takes it any longer.
  EXPECT_EQ(instr_length(cx, last()), -1);
  CgOperand none{};
  gen_instr(cx, 86, {&none});  // RLC without an operand
  // Not a multiple of 8, so a caller can't take every length for a number of whole bytes.
  EXPECT_EQ(instr_length(cx, last()), 13);
}

TEST_F(Forms, BitFieldsAndOperandFields) {
  uint8_t b[6] = {};
  // The high byte of the position is the first bit, counted from the top bit of the buffer, and
  // the low byte is the width. 0x0203 is bits 2 to 4 of the first byte, so 5, binary 101, gives
  // 0x20 + 0x08 = 0x28.
  set_bit_field(b, 0x0203, 5);
  EXPECT_EQ(b[0], 0x28);
  // Bit 8 is the top bit of the second byte, and a width of 8 fills that byte.
  set_bit_field(b, 0x0808, 0xAB);
  EXPECT_EQ(b[1], 0xAB);
  set_bit_field(nullptr, 0x0203, 5);  // no buffer: nothing
  // Register codes, condition and restart codes, values, little-endian
  // words, negated and constant bytes.
  struct Case {
    // The numbers after the source are first bit, width and constant. The condition 5 at bit 2
    // gives 0x28. A restart address is divided by 8: 0x38 becomes 7, which at bit 10 is 0x38 again
    // in the second byte. A value too wide for its field loses its upper bits, 0x1FF giving 0xFF,
    // and 5 negated is 0xFB. The little-endian sources write whole bytes from their first bit,
    // with a width of 0.
    CgOperandField field;
    CgOperand op;
    uint8_t expected[6];
  } cases[] = {
      {{CgOperandField::REG, 2, 3, 0}, reg("E"), {0x18}},
      {{CgOperandField::REG8, 2, 3, 0}, reg("IX"), {0x00}},
      {{CgOperandField::PAIR8, 10, 2, 0}, reg("IX"), {0, 0x20}},
      {{CgOperandField::PAIR9, 18, 2, 0}, reg("DE"), {0, 0, 0x10}},
      {{CgOperandField::EXTPAIR, 12, 4, 0}, reg("A"), {0, 0x0F}},
      {{CgOperandField::CONDITION, 2, 3, 0}, cond(5), {0x28}},
      {{CgOperandField::RESTART, 10, 3, 0}, imm(0x38), {0, 0x38}},
      {{CgOperandField::VALUE, 16, 8, 0}, imm(0x1FF), {0, 0, 0xFF}},
      {{CgOperandField::NEG_VALUE, 16, 8, 0}, imm(5), {0, 0, 0xFB}},
      {{CgOperandField::LE16, 8, 0, 0}, imm(0x1234), {0, 0x34, 0x12}},
      {{CgOperandField::LE24, 16, 0, 0}, imm(0x123456), {0, 0, 0x56, 0x34, 0x12}},
      {{CgOperandField::CONSTANT, 8, 8, 0xFD}, imm(0), {0, 0xFD}},
  };
  for (const Case& c : cases) {
    // Cleared for each row, and all 6 bytes are compared, so a write outside the field shows up as
    // well.
    uint8_t buffer[6] = {};
    write_operand_field(buffer, c.field, nullptr, &c.op);
    EXPECT_EQ(std::memcmp(buffer, c.expected, 6), 0) << int(c.field.source);
  }
}

TEST_F(Forms, InstructionsPrintThroughTheirForms) {
  CgOperand a = reg("A"), hl = ind("HL"), x = idx("IX", -6), n = imm(10), l = addr(symbol("L__12")), z = cond(1),
            p = pseudo(16), mm = mem(symbol("_count"), -2);
  gen_instr(cx, ins::CP, {nullptr, &hl});
  gen_instr(cx, ins::LD, {&a, &x});
  gen_instr(cx, ins::LD, {&p, &n});
  gen_instr(cx, ins::JP, {&z, &l});
  gen_instr(cx, ins::LD, {&mm, &a});
  gen_instr(cx, ins::RET, {nullptr});
  CgOperand af = reg("AF"), alt{};
  alt.mode = am::ALT_PAIR;
  gen_instr(cx, ins::EX, {&af, &alt});
  CgOperand slot = idx("IX", 4), b = reg("B");
  // These flags are what makes the line end in the spill remark; the other (IX+d) operand above
  // has none and prints without it.
  slot.opFlags = 0x600;
  gen_instr(cx, ins::LD, {&slot, &b});
  std::string text;
  // The section's list can hold entries of other kinds, which are skipped here so that only
  // instructions add to the text.
  for (CgInstr* e = cx.sections[cx.current].first; e; e = e->next)
    if (e->kind == CgInstr::Instruction) text += printed(e);
  // Constants and displacements print in hexadecimal behind a %: 10 is %A, and -6 appears as its
  // 32-bit pattern %FFFFFFFA after a plus sign. An offset from a symbol stays signed decimal, as
  // in _count-2. RET without a condition still gets the tab after its mnemonic.
  EXPECT_EQ(text,
            "\tCP\t(HL)\n"
            "\tLD\tA,(IX+%FFFFFFFA)\n"
            "\tLD\tPC_TEMP8_0,%A\n"
            "\tJP\tZ,L__12\n"
            "\tLD\t(_count-2),A\n"
            "\tRET\t\n"
            "\tEX\tAF,AF'\n"
            "\tLD\t(IX+%4),B\t; spill\n");
}

TEST_F(Forms, AbsentOperandsPrintNothing) {
  // A second operand left out leaves the first with its comma; a first one
  // left out leaves the second alone.
  CgOperand a = reg("A"), hl = ind("HL");
  CgInstr* first = probe(ins::CP, {&a, nullptr});
  // Printing goes by the form stored in the instruction, so it is set by hand here. No search is
  // made, which is how form 280 can be printed with its second operand missing.
  first->form = instruction_form(280);
  CgInstr* second = probe(ins::CP, {nullptr, &hl});
  second->form = instruction_form(275);
  EXPECT_EQ(printed(first) + printed(second), "\tCP\tA,\n\tCP\t(HL)\n");
  // An instruction without operands has no form.
  gen_instr(cx, ins::EXX, {});
  // Code that walks the instructions has to allow for a null form; the opcode byte then comes from
  // the descriptor, as the next line shows.
  EXPECT_EQ(last()->form, nullptr);
  EXPECT_EQ(instruction_info(last()->instruction).code[0], 0xD9);
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::NOP)).codeBytes, 1);
  EXPECT_EQ(instruction_info(instruction_descriptor(ins::NOP)).code[0], 0x00);
}

TEST_F(Forms, GenInstrCopiesItsOperandsAndCountsLabelUses) {
  ir::IrSymbol* label = symbol("L__3", ir::sk::LABEL);
  CgOperand target = addr(label), b = reg("B"), c = reg("C");
  gen_instr(cx, ins::JP, {nullptr, &target});
  gen_instr(cx, ins::JR, {nullptr, &target});
  EXPECT_EQ(label->uses, 2);
  // An absent operand becomes the context's one empty operand, not a null pointer. As it is
  // shared, writing through it would affect other instructions.
  EXPECT_EQ(last()->operands[0], empty_operand(cx));
  // Only the low byte holds this mark; the bits above it carry other flags, so they are masked off
  // before comparing.
  EXPECT_EQ(last()->operands[1]->opFlags & 0xFF, kImageCopy);
  // Cleared so that the marks for B and C below can only come from the LD that follows.
  std::memset(cx.used_registers, 0, sizeof cx.used_registers);
  gen_instr(cx, ins::LD, {&b, &c});
  // Changes the caller's operand after the instruction was made; the instruction still names B, so
  // callers may reuse their operands.
  b.reg = R("D");
  EXPECT_EQ(last()->operands[0]->reg, R("B"));
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::B));
  EXPECT_TRUE(bitset_test(cx.used_registers, reg::C));
  EXPECT_EQ(last()->fileIndex, 0);
  // A call takes a copy of the call's argument registers.
  bitset_set(m.callArguments, reg::BC);
  CgOperand f = addr(symbol("_f"));
  gen_instr(cx, ins::CALL, {nullptr, &f});
  ASSERT_NE(last()->callRecord, nullptr);
  EXPECT_TRUE(bitset_test(static_cast<const uint8_t*>(last()->callRecord), reg::BC));
}

TEST_F(Forms, SwitchingSourceFilesReusesTheirEntries) {
  CgOperand a = reg("A");
  // cx.file keeps a bare pointer, so the strings have to live as long as the context uses them.
  std::string one = "a.c", two = "b.h";
  cx.file = one.c_str();
  gen_instr(cx, ins::LD, {&a, &a});
  int first = last()->fileIndex;
  cx.file = two.c_str();
  gen_instr(cx, ins::LD, {&a, &a});
  int second = last()->fileIndex;
  // Taken after both files have their entry; the six switches that follow must not add another.
  size_t files = cx.files.size();
  for (int i = 0; i < 3; ++i) {
    cx.file = one.c_str();
    gen_instr(cx, ins::LD, {&a, &a});
    EXPECT_EQ(last()->fileIndex, first);
    cx.file = two.c_str();
    gen_instr(cx, ins::LD, {&a, &a});
    EXPECT_EQ(last()->fileIndex, second);
  }
  EXPECT_EQ(cx.files.size(), files);
}

TEST_F(Forms, GenInstrStopsOnOperandsNoFormTakes) {
  cx.line = 42;
  CgOperand hl = reg("HL"), sp = reg("SP");
  // LD HL,SP has no form, and here that ends the program instead of returning an error, so callers
  // have to pass operands that some form takes. The message names the current line and file of the
  // context.
  EXPECT_EQ(exit_status([&] { gen_instr(cx, ins::LD, {&hl, &sp}); }), -1);
  EXPECT_EQ(console(), "Internal Error(0900) On line 42 of \"t.c\"\n");
}

TEST_F(Forms, GenInstrStopsWhenTheFileTableIsFull) {
  CgOperand a = reg("A");
  std::vector<std::string> names;
  // One name more than the table holds, f0.c to f200.c. The vector is filled before any c_str() is
  // taken, because growing it moves the strings and would leave earlier pointers dangling.
  for (size_t i = 0; i <= kMaxSourceFiles; ++i) names.push_back("f" + std::to_string(i) + ".c");
  // Runs until the table is full and not for a fixed count, since it may hold entries already. The
  // last name is not used up here and is therefore new to the table below.
  for (size_t i = 0; cx.files.size() < kMaxSourceFiles; ++i) {
    cx.file = names[i].c_str();
    gen_instr(cx, ins::LD, {&a, &a});
  }
  cx.file = names.back().c_str();
  cx.line = 7;
  EXPECT_EQ(exit_status([&] { gen_instr(cx, ins::LD, {&a, &a}); }), -1);
  EXPECT_EQ(console(), "Internal Error(0902) On line 7 of \"f200.c\"\n");
}

}  // namespace
}  // namespace velmora::cg
