// Constant folding: the cases of the table, the typing of the result, the
// fixed-point routines, and FOLD against the host's own arithmetic with
// explicit wrap-around on random operands.
#include <random>

#include "cg_fixture.h"
#include "select.h"

namespace velmora::cg::testing {
namespace {

using namespace ir;

// Builds 32-bit integer and fixed-point immediates, hands them to FOLD through fold(), and checks
// the value, mode, type or symbol of what comes back. Fixed cases pin the edges, and a random run
// then compares twelve operators with results computed on the host. The last two tests leave FOLD
// aside and call immediate_log2 and the fixed-point routines directly. Operand types come from two
// places: the integer types from the context cx, the fixed-point ones from the module held here.
struct Fold : CgFixture {
  IrModule types{"t.c"};
  IrType* signedFixed = types.fixed_type(SoftFloat{}, -1, 0);  // 1.31: low bound below zero
  IrType* unsignedFixed = types.fixed_type(SoftFloat{}, 0, 1);

  // The type is set after make_int_immediate, so the operand is 32 bits wide whatever its value,
  // and signedness is the caller's choice.
  CgOperand integer(int32_t v, bool isSigned = true) {
    CgOperand o{};
    make_int_immediate(cx, o, v);
    o.type = isSigned ? cx.int32_type : cx.uint32_type;
    return o;
  }
  // The word is taken as raw bits, not converted: 0x40000000 means 0.5 with the signed type and
  // 0.25 with the unsigned one.
  CgOperand fixed(uint32_t v, bool isSigned) {
    CgOperand o = integer(int32_t(v));
    o.type = isSigned ? signedFixed : unsignedFixed;
    return o;
  }
  CgOperand fold(int nodeClass, const CgOperand& a, const CgOperand* b) {
    CgOperand r{};
    FOLD(cx, r, nodeClass, a, b);
    return r;
  }
};

// Operands are kept as signed words and the result as an unsigned one, so a case compares bit
// patterns; -3 is expected as 0xFFFFFFFD.
struct FoldCase {
  const char* what;
  int nodeClass;
  int32_t a, b;
  bool aSigned, bSigned, fixed;
  uint32_t expected;
};

TEST_F(Fold, Table) {
  // Signed division truncates toward zero, so 7 by -2 gives -3 with remainder 1. One unsigned
  // operand makes the division unsigned: -1 by 2 is 0xFFFFFFFF / 2 = 0x7FFFFFFF. Shift counts are
  // taken modulo 32, so 33 shifts by 1. In 1.31, 0.5 x -0.5 is -2^60 shifted right by 31, which is
  // -2^29 or 0xE0000000.
  const FoldCase cases[] = {
      {"NEGATE of 80000000h", nk::NEGATE, INT32_MIN, 0, true, true, false, 0x80000000u},
      {"fixed NEGATE of 80000000h", nk::NEGATE, INT32_MIN, 0, true, true, true, 0x7FFFFFFFu},
      {"signed fixed 0.5 x 0.5", nk::MUL, 0x40000000, 0x40000000, true, true, true, 0x20000000u},
      {"signed fixed 0.5 x -0.5", nk::MUL, 0x40000000, int32_t(0xC0000000u), true, true, true, 0xE0000000u},
      {"unsigned fixed 0.25 / 0.5", nk::DIV, 0x40000000, int32_t(0x80000000u), false, false, true, 0x80000000u},
      {"unsigned fixed a >= b gives 0", nk::DIV, int32_t(0x80000000u), 0x40000000, false, false, true, 0},
      {"unsigned fixed wrapped difference", nk::DIV, 0x10000000, int32_t(0xF0000000u), false, false, true, 0},
      {"7 DIV -2", nk::DIV, 7, -2, true, true, false, uint32_t(-3)},
      {"7 REM -2", nk::REM, 7, -2, true, true, false, 1},
      {"-1 DIV 2 unsigned", nk::DIV, -1, 2, true, false, false, 0x7FFFFFFFu},
      {"DIV 0", nk::DIV, 5, 0, true, true, false, 0},
      {"REM 0", nk::REM, 5, 0, true, true, false, 0},
      {"80000000h DIV -1", nk::DIV, INT32_MIN, -1, true, true, false, 0x80000000u},
      {"80000000h REM -1", nk::REM, INT32_MIN, -1, true, true, false, 0},
      {"SHL by 33", nk::SHL, 1, 33, true, true, false, 2},
      {"-8 SHR 1 signed", nk::SHR, -8, 1, true, true, false, uint32_t(-4)},
      {"-8 SHR 1 unsigned", nk::SHR, -8, 1, false, true, false, 0x7FFFFFFCu},
      {"COMP", nk::COMP, 0x0F, 0, true, true, false, 0xFFFFFFF0u},
      {"MUL wraps", nk::MUL, 0x10000, 0x10000, true, true, false, 0},
  };
  for (const FoldCase& c : cases) {
    CgOperand a = c.fixed ? fixed(uint32_t(c.a), c.aSigned) : integer(c.a, c.aSigned);
    // NEGATE and COMP use only the first operand, but a second is built for them too, so one loop
    // serves the whole table.
    CgOperand b = c.fixed ? fixed(uint32_t(c.b), c.bSigned) : integer(c.b, c.bSigned);
    CgOperand r = fold(c.nodeClass, a, &b);
    EXPECT_EQ(uint32_t(r.value), c.expected) << c.what;
    EXPECT_EQ(r.mode, am::IMMSCALAR) << c.what;
    EXPECT_EQ(r.value2, r.value) << c.what;
  }
}

TEST_F(Fold, ResultTypeByRange) {
  // Both operands are 32-bit, so a narrower result type can only come from the folded value. The
  // cases sit around the limits: -129 is one below the 8-bit range, and 200 goes to 16 bits
  // because signed types are chosen, not an unsigned byte.
  const struct {
    int32_t value;
    IrType* CgContext::*type;
  } cases[] = {{100, &CgContext::int8_type},       {1000, &CgContext::int16_type}, {100000, &CgContext::int24_type},
               {10000000, &CgContext::int32_type}, {-129, &CgContext::int16_type}, {200, &CgContext::int16_type},
               {-1, &CgContext::int8_type}};
  for (const auto& c : cases) {
    CgOperand zero = integer(0);
    CgOperand v = integer(c.value);
    EXPECT_EQ(fold(nk::ADD, v, &zero).type, cx.*c.type) << c.value;
  }
}

TEST_F(Fold, AnAddressKeepsItsSymbolAndType) {
  IrSymbol* label = types.label("L");
  CgOperand address{};
  address.isOperand = 1;
  address.mode = am::SYMADDR;
  address.symbol = label;
  address.value = 4;
  address.type = cx.char_pointer_type;
  address.operandClass = 0;
  CgOperand six = integer(6);
  // The address is tried on either side of the ADD; both orders must give the symbol with offset 4
  // + 6 = 10.
  for (CgOperand r : {fold(nk::ADD, address, &six), fold(nk::ADD, six, &address)}) {
    EXPECT_EQ(r.mode, am::SYMADDR);
    EXPECT_EQ(r.symbol, label);
    EXPECT_EQ(r.value, 10);
    EXPECT_EQ(r.type, cx.char_pointer_type);
  }
}

TEST_F(Fold, AnOperatorItDoesNotFoldEndsTheRun) {
  CgOperand one = integer(1);
  EXPECT_EQ(exit_status([&] { fold(nk::EQ, one, &one); }), -1);
  EXPECT_NE(console().find("***** FOLD -- Unexpected op type: 28 *****"), std::string::npos);
}

// The host's arithmetic, every step on 32-bit words with explicit wrap-around.
TEST_F(Fold, AgreesWithWrappingArithmeticOnRandomOperands) {
  // The seed is fixed and the standard defines this generator's sequence, so a failing round comes
  // back on the next run.
  std::mt19937 random(20261218);
  for (int i = 0; i < 4000; ++i) {
    // Every eighth round draws b from 0 to 39, which makes zero divisors and shift counts above 31
    // turn up; a full random word would almost never be zero.
    const uint32_t a = random(), b = i % 8 == 0 ? random() % 40 : random();
    const bool aSigned = random() & 1, bSigned = random() & 1, both = aSigned && bSigned;
    CgOperand x = integer(int32_t(a), aSigned), y = integer(int32_t(b), bSigned);
    // Widening to 64 bits keeps the host's own division defined: INT32_MIN / -1 overflows in 32
    // bits, but here gives 2^31, which masks to 0x80000000.
    const int64_t sa = int32_t(a), sb = int32_t(b);
    // Division, remainder and right shift are signed only when both operands are, so even an
    // unsigned shift count makes the shift logical. Zero divisors are sorted out before the host
    // divides.
    const struct {
      int nodeClass;
      uint32_t expected;
    } ops[] = {
        {nk::ADD, uint32_t((uint64_t(a) + b) & 0xFFFFFFFFu)},
        {nk::SUB, uint32_t((uint64_t(a) - b) & 0xFFFFFFFFu)},
        {nk::MUL, uint32_t((uint64_t(a) * b) & 0xFFFFFFFFu)},
        {nk::DIV, b == 0 ? 0u
                  : both ? uint32_t(uint64_t(sa / sb) & 0xFFFFFFFFu)
                         : a / b},
        {nk::REM, b == 0 ? 0u
                  : both ? uint32_t(uint64_t(sa % sb) & 0xFFFFFFFFu)
                         : a % b},
        {nk::AND, a & b},
        {nk::OR, a | b},
        {nk::XOR, a ^ b},
        {nk::SHL, uint32_t((uint64_t(a) << (b & 31)) & 0xFFFFFFFFu)},
        {nk::SHR, both ? uint32_t(uint64_t(sa >> (b & 31)) & 0xFFFFFFFFu) : a >> (b & 31)},
        {nk::NEGATE, uint32_t((0 - uint64_t(a)) & 0xFFFFFFFFu)},
        {nk::COMP, ~a},
    };
    for (const auto& op : ops) {
      const uint32_t r = uint32_t(fold(op.nodeClass, x, &y).value);
      ASSERT_EQ(r, op.expected) << "class " << op.nodeClass << " of " << a << " and " << b << " signed " << aSigned
                                << bSigned;
    }
  }
}

TEST_F(Fold, ImmediateLog2) {
  // The expected value is the position of the highest set bit of the word read as unsigned, so -5
  // gives 31; zero, which has no set bit, gives 0.
  for (auto [value, expected] : {std::pair{0, 0}, {1, 0}, {0x80, 7}, {-5, 31}, {256, 8}}) {
    CgOperand source = integer(value), r{};
    immediate_log2(cx, r, source);
    EXPECT_EQ(r.value, expected) << value;
    EXPECT_EQ(r.mode, am::IMMSCALAR);
    EXPECT_EQ(r.type, cx.int8_type);
  }
  CgOperand f{}, r{};
  make_float_immediate(cx, f, "256.0");
  immediate_log2(cx, r, f);
  EXPECT_EQ(r.value, 8);
}

TEST(FixedPoint, CompareAndDivide) {
  EXPECT_EQ(fixed_compare_unsigned(5, 5), 0);
  EXPECT_EQ(fixed_compare_unsigned(4, 5), -1);
  EXPECT_EQ(fixed_compare_unsigned(0x80000001u, 1), -1);                    // the wrapped difference is read as signed
  EXPECT_EQ(fixed_divide_unsigned(0x20000000u, 0x40000000u), 0x80000000u);  // 0.125 / 0.25
  // The same two words as on the line before give half the bit pattern, since 0.5 is 0x40000000 in
  // 1.31 but 0x80000000 in the unsigned format.
  EXPECT_EQ(fixed_divide_signed(0x20000000u, 0x40000000u), 0x40000000u);    // 0.25 / 0.5 in 1.31
  EXPECT_EQ(fixed_multiply_unsigned(0x80000000u, 0x80000000u), 0x40000000u);  // 0.5 x 0.5
  // The exact high word of this product is 0xFFFFFFFE; the lost carry weighs 0x10000 there, which
  // leaves 0xFFFEFFFE.
  EXPECT_EQ(fixed_multiply_unsigned(0xFFFFFFFFu, 0xFFFFFFFFu), 0xFFFEFFFEu);  // the carry out of the middle sum is lost
}

}  // namespace
}  // namespace velmora::cg::testing
