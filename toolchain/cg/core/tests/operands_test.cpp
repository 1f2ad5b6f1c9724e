// Operands: constructors, equality, the IR queries, operand text and the
// text of instructions and inline-assembly lines.
#include "cg_fixture.h"

namespace velmora::cg {
namespace {

using namespace ir;
using Operands = testing::CgFixture;

TEST_F(Operands, ImmediatesTakeTheSmallestType) {
  struct Case {
    int32_t n;
    // The row names the context field that holds the expected type, so the check is on the type
    // object itself. The values sit on the borders: 127 still fits 8 bits, 128 and -129 need 16,
    // -8388608 is the lowest 24-bit value and 8388608 is one past the highest.
    IrType* CgContext::*type;
  } cases[] = {{0, &CgContext::int8_type},         {127, &CgContext::int8_type},      {128, &CgContext::int16_type},
               {-8388608, &CgContext::int24_type}, {8388608, &CgContext::int32_type}, {-129, &CgContext::int16_type}};
  for (const Case& c : cases) {
    CgOperand op{};
    // Flag bits are set beforehand to show what the constructor leaves in an operand already in
    // use: of 0x700, 0x100 remains.
    op.opFlags = 0x700;
    make_int_immediate(cx, op, c.n);
    EXPECT_EQ(op.type, cx.*c.type) << c.n;
    EXPECT_EQ(op.mode, am::IMMSCALAR);
    EXPECT_EQ(op.value2, c.n);
    EXPECT_EQ(op.opFlags, 0x100u);
  }
  CgOperand a{}, b{};
  make_local_label(cx, a);
  make_local_label(cx, b);
  EXPECT_STREQ(a.labelName, "L__0");
  EXPECT_STREQ(b.symbol->name, "L__1");
  EXPECT_EQ(b.mode, am::SYMADDR);
}

TEST_F(Operands, PowersOfTwoAndVolatility) {
  CgOperand eight{};
  make_int_immediate(cx, eight, 8);
  // The last two arguments are the lowest and highest exponent accepted, both included: 8 is 2^3,
  // so 1 to 3 takes it and 4 to 7 does not. A float qualifies when its value is such a power, as
  // 16.0 = 2^4 does.
  EXPECT_TRUE(is_power_of_two_immediate(eight, 1, 3));
  EXPECT_FALSE(is_power_of_two_immediate(eight, 4, 7));
  CgOperand f{};
  make_float_immediate(cx, f, "8.5");
  EXPECT_FALSE(is_power_of_two_immediate(f, 0, 10));
  make_float_immediate(cx, f, "16.0");
  EXPECT_TRUE(is_power_of_two_immediate(f, 4, 4));

  IrType* base = m.integer_type(0, 255);
  CgOperand v = typed_operand(m.qualified(qa::CONST, m.qualified(qa::VOLATILE, base)));
  v.mode = am::REGIND;
  EXPECT_TRUE(is_volatile_operand(v));
  // The volatile link is in the middle of the chain, so it has to be cut out with CONST then
  // leading straight to the base.
  strip_volatile(cx, v);
  ASSERT_EQ(v.type->typeKind, tk::AUX_TYPE);
  EXPECT_EQ(v.type->aux_attribute(), qa::CONST);
  EXPECT_EQ(v.type->aux_qualified(), base);  // the base type is shared
  EXPECT_FALSE(is_volatile_operand(v));
}

TEST_F(Operands, SameOperand) {
  CgOperand a{}, b{};
  make_int_immediate(cx, a, 5);
  make_int_immediate(cx, b, 5);
  // The types now differ, and the operands still count as the same.
  b.type = cx.int32_type;
  EXPECT_TRUE(same_operand(a, b));
  CgOperand f1{}, f2{};
  make_float_immediate(cx, f1, "1.0");
  make_float_immediate(cx, f2, "2.0");
  EXPECT_TRUE(same_operand(f1, f2));
  CgOperand r1{}, r2{};
  r1.reg = &cx.registers[reg::A];
  r1.mode = am::REGDIR;
  r2 = r1;
  r2.reg = &cx.registers[reg::B];
  EXPECT_FALSE(same_operand(r1, r2));
  r1.reg = nullptr;  // not set yet: registers take no part
  EXPECT_TRUE(same_operand(r1, r2));
  CgOperand z1{}, z2{};
  z1.mode = z2.mode = am::condition(1);
  EXPECT_TRUE(same_operand(z1, z2));
}

TEST_F(Operands, TheQueries) {
  IrType* i8 = m.integer_type(-128, 127);
  auto op = [](IrType* t) { return typed_operand(t); };
  IrType* fn = m.function_type(i8);
  EXPECT_TRUE(is_int24_type(op(fn)));
  EXPECT_FALSE(is_int8_type(op(fn)) || is_int16_type(op(fn)) || is_int32_type(op(fn)));
  IrType* ptr = m.pointer_to(m.qualified(qa::FAR, i8));
  EXPECT_TRUE(is_int24_type(op(ptr)));
  EXPECT_FALSE(is_int8_type(op(ptr)) || is_int16_type(op(ptr)) || is_int32_type(op(ptr)));
  CgOperand reg = op(ptr);
  reg.mode = am::REGDIR;
  // The space query looks at what the type points to, the access query at how the operand itself
  // is reached. A pointer to far data held in a register is far space but no far access.
  EXPECT_TRUE(is_far_space(reg));
  EXPECT_FALSE(is_far_access(cx, reg));
  // CONST outranks the NEAR beneath it: the answer is ROM and not near.
  IrType* constNear = m.pointer_to(m.qualified(qa::CONST, m.qualified(qa::NEAR, i8)));
  EXPECT_TRUE(is_rom_space(op(constNear)));
  EXPECT_FALSE(is_near_space(op(constNear)));
  SoftFloat delta = kFloatOne;
  EXPECT_FALSE(is_int16_type(op(m.fixed_type(delta, 0, 255))));
  EXPECT_TRUE(is_int16_type(op(m.fixed_type(delta, 0, 65535))));
  CgOperand bit{};
  make_int_immediate(cx, bit, 3);
  bit.mode = 0x4010;
  EXPECT_TRUE(is_const_operand(bit) && is_immediate_value(bit, 3) && !is_float_immediate(bit));
  // A global at its address: far under the large model, near under the small.
  IrSymbol* g = m.variable("_g", i8);
  CgOperand mem = op(i8);
  mem.mode = am::ABSADDR;
  mem.symbol = g;
  EXPECT_TRUE(is_near_access(cx, mem));
  EXPECT_FALSE(is_far_access(cx, mem));
  // The operand stays as it is; the model switch in the context alone turns the answer round.
  cx.sw.model = 3;
  EXPECT_TRUE(is_far_access(cx, mem));
  EXPECT_FALSE(is_near_access(cx, mem));
  IrSymbol* f = m.procedure("_f", i8);
  EXPECT_TRUE(uses_stack_arguments(cx, f));
  cx.sw.fastCalls = 1;
  EXPECT_FALSE(uses_stack_arguments(cx, f));
  // Variable arguments go on the stack even with fast calls on.
  f->flags |= pf::VAR_ARGS;
  EXPECT_TRUE(uses_stack_arguments(cx, f));
  // A forward reference whose symbol has no type answers false, not a crash.
  IrType* dangling = m.forward_ref(m.type_name("T", nullptr));
  EXPECT_FALSE(is_int16_type(op(dangling)) || is_aggregate_type(op(dangling)) || is_near_space(op(dangling)));
  EXPECT_TRUE(is_reserved_register(cx, reg::SP));
  EXPECT_FALSE(is_reserved_register(cx, reg::A));
}

TEST_F(Operands, OperandText) {
  char b[256];
  // One operand is reused throughout, so a check also sees fields set before it. Immediates and
  // index offsets are written as 32-bit hex, -6 as %FFFFFFFA, while the offset from a symbol is
  // decimal with its own sign.
  CgOperandImage op{};
  op.value = 10;
  EXPECT_STREQ(text::immediate(b, &op), "%A");
  op.value = -1;
  EXPECT_STREQ(text::immediate(b, &op), "%FFFFFFFF");
  op.value = 4;
  EXPECT_STREQ(text::indexed_ix(b, &op), "(IX+%4)");
  op.value = -6;
  EXPECT_STREQ(text::indexed_iy(b, &op), "(IY+%FFFFFFFA)");
  IrSymbol* count = m.variable("_count", nullptr);
  op.symbol = count;
  op.mode = am::ABSADDR;
  op.value = 2;
  EXPECT_STREQ(text::memory(b, &op), "(_count+2)");
  op.value = -2;
  EXPECT_STREQ(text::memory(b, &op), "(_count-2)");
  op.value = 0;
  op.mode = am::SYMADDR;
  EXPECT_STREQ(text::address(b, &op), "_count");
  op.symbol = nullptr;
  op.value = 5;
  EXPECT_STREQ(text::address(b, &op), "5");
  op.mode = am::condition(1);
  EXPECT_STREQ(text::condition(b, &op), "Z");
  // These calls return a writer for a fixed register, so the text does not depend on the operand,
  // which still holds a condition here.
  EXPECT_STREQ(text::fixed_register(reg::HL)(b, &op), "HL");
  EXPECT_STREQ(text::fixed_indirect(reg::IX)(b, &op), "(IX)");
}

TEST_F(Operands, InstructionLines) {
  static const CgOperandKind regKind{am::REGDIR, text::register_name, {}, nullptr, nullptr};
  static const CgOperandKind addrKind{am::SYMADDR, text::address, {}, nullptr, nullptr};
  // The immediate kind links to the address kind as a further choice for the second operand. An
  // operand in REGIND mode matches neither.
  static const CgOperandKind immKind{am::IMMSCALAR, text::immediate, {}, nullptr, &addrKind};
  static const CgInstrForm form{{&regKind, &immKind, nullptr}, 16};
  static const CgInstrDescriptor ld{"LD", 8, 2, nullptr, 0};
  CgOperandImage a{}, n{}, odd{};
  a.mode = am::REGDIR;
  a.reg = &cx.registers[reg::A];
  n.mode = am::IMMSCALAR;
  n.value = 255;
  odd.mode = am::REGIND;
  CgInstr line{};
  line.kind = CgInstr::Instruction;
  line.instruction = &ld;
  line.form = &form;
  line.operandCount = 2;
  line.operands[0] = &a;
  line.operands[1] = &n;
  print_instr(cx, cx.out, &line);
  // These flag bits add the spill remark. It is gone from the next line because n is no longer
  // among the operands.
  n.opFlags = 0x600;
  print_instr(cx, cx.out, &line);
  line.operands[1] = nullptr;  // an absent second operand
  print_instr(cx, cx.out, &line);
  // Without a first operand no comma is written, whereas the comma after A stayed when the second
  // was absent.
  line.operands[0] = nullptr;
  line.operands[1] = &odd;  // no kind of its mode
  print_instr(cx, cx.out, &line);
  EXPECT_EQ(output(), "\tLD\tA,%FF\n\tLD\tA,%FF\t; spill\n\tLD\tA,\n\tLD\t?????\n");
  line.number = 12;
  // With no file given, the line goes to the console, led by its number.
  print_instr(cx, nullptr, &line);
  EXPECT_NE(console().find("\t12: LD\t?????\n"), std::string::npos);

  // ".REG" lines of inline assembly name the register allocated.
  CgRegister pseudo{};
  // This register is not one of the context's own, and its .REG line gives -1 in place of a number
  // such as the 8 of BC.
  pseudo.kind = 3;
  CgInstr reg{};
  reg.directive = find_directive(cx, ".DEFINE_ASM");
  reg.text = ".REG";
  reg.extra.reg = &cx.registers[reg::BC];
  print_instr(cx, cx.out, &reg);
  reg.extra.reg = &pseudo;
  print_instr(cx, cx.out, &reg);
  EXPECT_NE(output().find(".REG 8\n.REG -1\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::cg
