// The operation table and the operation list: the 280 rows as the two
// descriptions of the operations give them (names and numbering, operand
// counts and results, the branch and typed columns, the flag columns), and
// the list that code selection fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"

namespace velmora::cg {
namespace {

using testing::MachineFixture;

// The names, by the numbering rules: fixed names, then blocks per width.
std::vector<std::string> expected_names() {
  // The position of a name in this vector is its operation number, so the order of the blocks
  // matters as much as the spelling: one name too many or too few shifts every row after it. The
  // nine fixed names take 0 to 8 and the address rows 9 to 12.
  std::vector<std::string> n = {
      "Register", "RegisterClass", "Immediate", "FloatImmediate", "AddressingMode", "SequencePoint",
      "If",       "IfElse",        "Mask"};
  for (int w : {8, 16, 24, 32}) n.push_back("addressDEREF" + std::to_string(w));
  // One-bit scalars have only these six operations, numbers 13 to 18, so the full blocks start at
  // 19.
  for (const char* s : {"CMP", "MOVE", "NOT", "AND", "OR", "XOR"}) n.push_back(std::string("scalar") + s + "1");
  // An operation of a full block has the number 19 + 23 * width index + its position in this list.
  // MOVE is at position 19, so scalarMOVE16 is 19 + 23 + 19 = 61; ADD is at position 1, so
  // scalarADD32 is 19 + 69 + 1 = 89.
  const char* block[] = {"CMP",  "ADD",  "SUB",  "ADDC", "SUBC",    "MULU",    "MULS",   "DIVU",
                         "DIVS", "REMU", "REMS", "AND",  "OR",      "XOR",     "SHL",    "SHRU",
                         "SHRS", "NOT",  "NEG",  "MOVE", "BFLOADS", "BFLOADU", "BFSTORE"};
  for (int w : {8, 16, 24, 32})
    for (const char* b : block) n.push_back(std::string("scalar") + b + std::to_string(w));
  for (int w : {32, 64})
    for (const char* b : {"CMP", "ADD", "SUB", "MUL", "DIV", "NEG", "MOVE"})
      n.push_back(std::string("float") + b + std::to_string(w));
  for (const char* s : {"S8", "S16", "S24", "U8", "U16", "U24"}) n.push_back(std::string("float32TOfract") + s);
  for (int w : {8, 16, 24, 32})
    for (const char* b : {"MULU", "MULS", "DIVU", "DIVS"}) n.push_back(std::string("fract") + b + std::to_string(w));
  for (const char* s : {"S8", "S16", "S24", "U8", "U16", "U24"}) n.push_back(std::string("fract") + s + "TOfloat32");
  // Here the sign is the outer loop and the width the inner one, the reverse of the fract block
  // above: scalarU1TOscalar8 to scalarU1TOscalar32 are 153 to 156, and the S1 names follow as 157
  // to 160.
  for (const char* s : {"U1", "S1"})
    for (int w : {8, 16, 24, 32}) n.push_back(std::string("scalar") + s + "TOscalar" + std::to_string(w));
  // The order is not regular enough for a loop. Narrowing names carry no sign letter while
  // widening ones do, and the unsigned and signed forms are grouped by sign for 8-bit sources but
  // alternate by target width for 16-bit ones.
  for (const char* s : {"scalar8TOscalar1",    "scalarU8TOscalar16",  "scalarU8TOscalar24",  "scalarU8TOscalar32",
                        "scalarS8TOscalar16",  "scalarS8TOscalar24",  "scalarS8TOscalar32",  "scalar16TOscalar1",
                        "scalar16TOscalar8",   "scalarU16TOscalar24", "scalarS16TOscalar24", "scalarU16TOscalar32",
                        "scalarS16TOscalar32", "scalar24TOscalar1",   "scalar24TOscalar8",   "scalar24TOscalar16",
                        "scalarU24TOscalar32", "scalarS24TOscalar32", "scalar32TOscalar1",   "scalar32TOscalar8",
                        "scalar32TOscalar16",  "scalar32TOscalar24"})
    n.push_back(s);
  const char* sources[] = {"scalarU1",  "scalarS1",  "scalarU8",  "scalarS8",  "scalarU16",
                           "scalarS16", "scalarU24", "scalarS24", "scalarU32", "scalarS32"};
  for (const char* to : {"TOfloat32", "TOfloat64"})
    for (const char* s : sources) n.push_back(std::string(s) + to);
  for (const char* s : {"float32TOfloat64",
                        "float64TOfloat32",
                        "float32TOscalar1",
                        "float32TOscalar8",
                        "float32TOscalar16",
                        "float32TOscalar24",
                        "float32TOscalar32",
                        "float64TOscalar1",
                        "float64TOscalar8",
                        "float64TOscalar16",
                        "float64TOscalar24",
                        "float64TOscalar32",
                        "fractS8TOfract16",
                        "fractU8TOfract16",
                        "fractS8TOfract32",
                        "fractU8TOfract32",
                        "fract16TOfract8",
                        "fractS16TOfract32",
                        "fractU16TOfract32",
                        "fract32TOfract8",
                        "fract32TOfract16",
                        "ENTER",
                        "LEAVE",
                        "IENTER",
                        "ILEAVE",
                        "JUMP",
                        "CALL",
                        "RETURN",
                        "IRETURN",
                        "scalarTESTSet1",
                        "scalarTESTReset1"})
    n.push_back(s);
  // Set and reset alternate within a width and fill 234 to 241. The one-bit pair that ends the
  // list above, 232 and 233, has two operands where these have three, so the count rules below
  // treat the two ranges apart.
  for (int w : {8, 16, 24, 32}) {
    n.push_back("scalarTESTSet" + std::to_string(w));
    n.push_back("scalarTESTReset" + std::to_string(w));
  }
  for (const char* c : {"EQ", "NE", "GT", "GE", "LT", "LE", "UGT", "UGE", "ULT", "ULE"})
    n.push_back(std::string("scalarBRANCH") + c);
  for (const char* c : {"EQ", "NE", "GT", "GE", "LT", "LE"}) n.push_back(std::string("floatBRANCH") + c);
  for (const char* s : {"scalarPUSH8", "scalarPUSH16", "scalarPUSH24", "scalarPUSH32", "floatPUSH32",
                        "floatPUSH64", "scalarPOP8",   "scalarPOP16",  "scalarPOP24",  "scalarPOP32",
                        "floatPOP32",  "floatPOP64",   "BLOCKMOVE",    "CASE",         "NOP",
                        ":",           "ASM",          "DEBUG",        "SWBRANCH",     "CASEVAL",
                        "Operand",     "This"})
    n.push_back(s);
  return n;
}

// Both bounds belong to the range.
bool in(int n, int lo, int hi) { return n >= lo && n <= hi; }
// The search is case-sensitive, and the count rules depend on that: the row named Operand must not
// pass for an AND, nor Register for anything in capitals.
bool has(const std::string& name, const char* part) { return name.find(part) != std::string::npos; }

TEST(OperationTable, HoldsTheRowsOfBothDescriptions) {
  std::vector<std::string> names = expected_names();
  // This has to stop the test, because the loop below indexes the vector up to 279 without a
  // further check.
  ASSERT_EQ(names.size(), 280u);
  const CgOperationDescriptor* t = operation_rows();
  for (int n = 0; n < 280; ++n) {
    SCOPED_TRACE(n);
    const std::string name = names[size_t(n)];
    EXPECT_EQ(t[n].name, name);
    EXPECT_EQ(t[n].semantic_subroutine, nullptr);
    // Operand counts, as the operation list describes them.
    bool compare = has(name, "CMP");
    bool conversion = has(name, "TO");
    bool twoSource =
        !compare && (has(name, "ADD") || has(name, "SUB") || has(name, "MUL") || has(name, "DIV") || has(name, "REM") ||
                     has(name, "AND") || has(name, "OR") || has(name, "XOR") || has(name, "SHL") || has(name, "SHR"));
    bool bitField = has(name, "BF");
    int count;
    // The first rule that matches wins, so the order counts. scalarBFSTORE8 contains both "TO" and
    // "OR" and would pass for a conversion with two operands if the bit-field rule did not come
    // first; BLOCKMOVE contains "MOVE" but is caught as 270 with three. The branch rule takes the
    // table's own is_branch column, which is checked against 242 to 257 further down.
    if (in(n, 0, 5) || n == 8 || n == 273) count = 1;
    else if (bitField) count = 4;
    else if (n == 7 || in(n, 9, 12) || n == 270 || n == 271 || in(n, 234, 241) || (twoSource && !conversion)) count = 3;
    else if (n == 6 || compare || has(name, "NOT") || has(name, "NEG") || has(name, "MOVE") || in(n, 232, 233) ||
             conversion)
      count = 2;
    else if (n == 228 || n == 229 || n == 231 || t[n].is_branch || has(name, "PUSH") || has(name, "POP") || n == 276)
      count = 1;
    else count = 0;
    EXPECT_EQ(t[n].operand_count, count);
    // -1 stands for an operation without a result; otherwise the result is operand 0. The range
    // 224 to 263 ends with the pushes, so the pops from 264 on do have a result, and so does
    // BLOCKMOVE, 270.
    int result = in(n, 5, 7) || compare || in(n, 224, 263) || in(n, 271, 279) ? -1 : 0;
    EXPECT_EQ(t[n].result_operand, result);
    EXPECT_EQ(t[n].is_branch, in(n, 242, 257) ? 1 : 0);
    // The pushes, 258 to 263, are left out although the pops are typed. Comparisons are inside the
    // first range: they have no result operand but are typed and set the flags.
    bool typed = in(n, 13, 223) || in(n, 232, 241) || in(n, 264, 269);
    EXPECT_EQ(t[n].is_typed, typed ? 1 : 0);
    // The flag columns, as the expansion mechanism gives them group by group.
    EXPECT_EQ(t[n].reads_flags, in(n, 242, 257) ? 1 : 0);
    EXPECT_EQ(t[n].sets_flags, typed ? 1 : 0);
  }
  // These three tie the named constant and the literal numbers used in the tests below to their
  // rows.
  EXPECT_EQ(t[op::scalarCMP8].name, std::string("scalarCMP8"));
  EXPECT_EQ(t[61].name, std::string("scalarMOVE16"));
  EXPECT_EQ(t[89].name, std::string("scalarADD32"));
}

struct OperationList : MachineFixture {
  // Follows the next links from the head only; the prev links and the tail need checks of their
  // own.
  std::vector<int> numbers() {
    std::vector<int> out;
    for (CgOperation* o = m.head; o; o = o->next) out.push_back(o->number);
    return out;
  }
};

TEST_F(OperationList, AppendsWithSequenceNumbersAndOwnCopies) {
  CgOperand a = reg("A"), b = imm(5);
  // Operation 20 is scalarADD8: a result and two sources.
  CgOperation* first = gen_op(cx, 20, {&a, &a, &b});
  EXPECT_EQ(m.head, first);
  EXPECT_EQ(m.tail, first);
  EXPECT_EQ(first->sequence, 0);
  CgOperation* second = gen_op(cx, op::scalarMOVE8, {&a, &b});
  EXPECT_EQ(second->sequence, 1);
  EXPECT_EQ(second->prev, first);
  EXPECT_EQ(m.tail, second);
  // The operation keeps its own copies.
  b.value = 99;
  EXPECT_EQ(first->operands[2]->value, 5);
  EXPECT_NE(first->operands[2], &b);
  // A slot beyond the three operands given stays null.
  EXPECT_EQ(first->operands[3], nullptr);

  CgOperation* inserted = insert_op_after(cx, first, op::scalarMOVE8, {{&a, &b}});
  // The new operation has the same number that `first` had above, so sequence numbers are not
  // unique once something has been inserted. The links, not the numbers, give the order.
  EXPECT_EQ(inserted->sequence, 0);
  EXPECT_EQ(first->next, inserted);
  EXPECT_EQ(inserted->next, second);
  EXPECT_EQ(second->prev, inserted);
  // The insertion was in the middle, so the tail must not move.
  EXPECT_EQ(m.tail, second);
  EXPECT_EQ(numbers(), (std::vector<int>{20, 38, 38}));
}

TEST_F(OperationList, CarriesNumbersAndTextsInsteadOfOperands) {
  CgOperand a = reg("A"), b = reg("B");
  CgOpArgs bf;
  // Row 39, scalarBFLOADS8, has four operands but only two are passed. The two numbers fill the
  // remaining slots as operands whose value is 10 and 3.
  bf.operands = {&a, &b};
  bf.numbers[0] = 10;
  bf.numbers[1] = 3;
  CgOperation* field = gen_op(cx, 39, bf);
  EXPECT_EQ(field->operands[2]->value, 10);
  EXPECT_EQ(field->operands[3]->value, 3);

  CgOpArgs ret;
  ret.numbers[0] = 1;
  // For IRETURN the number is stored in the operation itself, not in an operand as for the bit
  // field.
  EXPECT_EQ(gen_op(cx, op::IRETURN, ret)->integer, 1);

  CgOpArgs cv;
  cv.numbers[0] = -7;
  cv.numbers[1] = 24;
  CgOperation* caseval = gen_op(cx, op::CASEVAL, cv);
  // CASEVAL splits its two numbers over separate fields: the first, which may be negative, goes to
  // integer and the second to width.
  EXPECT_EQ(caseval->integer, -7);
  EXPECT_EQ(caseval->width, 24);
}

TEST_F(OperationList, AsmTextHasItsPercentSignsDoubledAndOneLineFeed) {
  struct Case {
    std::string text, stored;
  } cases[] = {
      {"\tLD A,5 ; 100%", "\tLD A,5 ; 100%%\n"},
      {"\tNOP\n", "\tNOP\n"},
      {"", "\n"},
  };
  // The line feed is added only where the text does not already end in one, so the NOP line is
  // stored unchanged, while each percent sign becomes two.
  for (const Case& c : cases) {
    CgOpArgs a;
    a.text = c.text;
    EXPECT_EQ(gen_op(cx, op::ASM, a)->text, c.stored);
  }
  // A text far longer than any work buffer is kept whole.
  std::string longText(5000, '%');
  CgOpArgs a;
  a.text = longText;
  // 5000 percent signs double to 10000, and the line feed comes on top.
  EXPECT_EQ(gen_op(cx, op::ASM, a)->text, std::string(10000, '%') + "\n");
  // The core hands the text over in an operand's label name.
  CgOperand t{};
  t.labelName = ".PADBRANCH ON";
  EXPECT_EQ(cx.services->gen_op(cx, op::ASM, {&t})->text, ".PADBRANCH ON\n");
}

TEST_F(OperationList, LineMarksPrecedeCodeAndFollowLabels) {
  cx.sw.debug = 1;
  cx.startLine = 1;  // inside a function with line marks
  cx.lastLine = 1;
  CgOperand a = reg("A");
  // Renders the list as text: a DEBUG operation by its stored text, any other by its table name. A
  // label therefore shows up as ":".
  auto texts = [&] {
    std::vector<std::string> out;
    for (CgOperation* o = m.head; o; o = o->next)
      out.push_back(o->number == op::DEBUG ? o->text : operation_rows()[o->number].name);
    return out;
  };
  // The line differs from lastLine, so the first add brings a mark with it; the second is on the
  // same line and brings none.
  cx.line = 5;
  gen_op(cx, 20, {&a, &a, &a});
  gen_op(cx, 20, {&a, &a, &a});
  cx.line = 6;
  CgOperand label = addr(symbol("L__1", ir::sk::LABEL));
  gen_op(cx, op::LABEL, {&label});
  gen_op(cx, 20, {&a, &a, &a});
  cx.services->gen_debug_op(cx, ".SYM_BEGFUNC", ".BEGFUNC \"f\",7,\"_f\"", nullptr);
  EXPECT_EQ(texts(), (std::vector<std::string>{".LINE 5\n", "scalarADD8", "scalarADD8", ":", ".LINE 6\n", "scalarADD8",
                                               ".BEGFUNC \"f\",7,\"_f\"\n"}));
  // A mark requested by an insertion still goes to the tail.
  cx.line = 9;
  insert_op_after(cx, m.head, 20, {{&a, &a, &a}});
  EXPECT_EQ(m.tail->text, ".LINE 9\n");
  EXPECT_EQ(m.head->next->number, 20);
}

TEST_F(OperationList, DebugRecordsAreFormattedAtOnce) {
  CgOperation* line = gen_debug(cx, ".SYM_LINE", {17});
  EXPECT_EQ(line->text, ".LINE 17\n");
  CgOperation* reg = gen_debug(cx, ".SYM_REG", {8, R("BC")});
  // The register is kept on the operation beside the text; the formatted record shows only the 8.
  EXPECT_EQ(reg->reg, R("BC"));
  EXPECT_EQ(reg->text, ".REG 8\n");
  cx.line = 3;
  // An unknown record name ends the run with status -1 instead of yielding an operation.
  EXPECT_EQ(exit_status([&] { gen_debug(cx, ".NO_SUCH_RECORD", {}); }), -1);
  EXPECT_NE(console().find("Illegal directive \".NO_SUCH_RECORD\""), std::string::npos);
}

TEST_F(OperationList, FreeingReturnsTheNextOperation) {
  CgOperand a = reg("A");
  CgOperation* first = gen_op(cx, op::scalarMOVE8, {&a, &a});
  CgOperation* second = gen_op(cx, op::JUMP, {&a});
  EXPECT_EQ(free_operation(first), second);
  // The caller repairs the list itself. Without these two steps m.head would still point to the
  // freed operation when the machine frees the rest.
  m.head = second;
  second->prev = nullptr;
  EXPECT_EQ(free_operation(nullptr), nullptr);
  // What is left is freed with the machine (the leak checker watches).
}

TEST(OperationWidths, MapWidthsToOperationNumbers) {
  // A width is rounded up to the next of 8, 16, 24 and 32 bits, and 0 counts as 8. The block
  // operations move on by 23 per step (MOVE: 38, 61, 84, 107), the pushes by 1 (258 to 261).
  // Anything above 24 bits, even 64, gets the 32-bit operation.
  struct Case {
    int bits, move, neg, shl, add, sub, mulu, push;
  } cases[] = {
      {0, 38, 37, 33, 20, 21, 24, 258},  {1, 38, 37, 33, 20, 21, 24, 258},     {8, 38, 37, 33, 20, 21, 24, 258},
      {9, 61, 60, 56, 43, 44, 47, 259},  {16, 61, 60, 56, 43, 44, 47, 259},    {17, 84, 83, 79, 66, 67, 70, 260},
      {24, 84, 83, 79, 66, 67, 70, 260}, {25, 107, 106, 102, 89, 90, 93, 261}, {64, 107, 106, 102, 89, 90, 93, 261},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(move_op_for_width(c.bits), c.move);
    EXPECT_EQ(neg_op_for_width(c.bits), c.neg);
    EXPECT_EQ(shl_op_for_width(c.bits), c.shl);
    EXPECT_EQ(add_op_for_width(c.bits), c.add);
    EXPECT_EQ(sub_op_for_width(c.bits), c.sub);
    EXPECT_EQ(mulu_op_for_width(c.bits), c.mulu);
    EXPECT_EQ(push_op_for_width(c.bits), c.push);
  }
  // The float functions know two sizes: up to 32 bits and everything above, so 33 already selects
  // the 64-bit move.
  EXPECT_EQ(float_move_op_for_width(32), op::floatMOVE32);
  EXPECT_EQ(float_move_op_for_width(33), op::floatMOVE64);
  EXPECT_EQ(float_push_op_for_width(32), 262);
  EXPECT_EQ(float_push_op_for_width(64), 263);
}

}  // namespace
}  // namespace velmora::cg
