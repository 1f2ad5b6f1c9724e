// The pieces the actions rest on, each against something of its own: the
// operation numbers against the machine description's table, the consumer
// search on a stack built by hand, and an intrinsic call with more
// arguments than any intrinsic takes.
#include "action_support.h"
#include "cg_fixture.h"
#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

using namespace ir;

// Each operation number is an index into the rows of the machine description, so a number that
// lands on another row would make selection pick a different operation. Comparing the row's name
// catches a shift on either side.
TEST(OperationNumbers, NameTheMachineDescriptionsOperations) {
  const CgOperationDescriptor* rows = operation_rows();
  // In the order of the opn::Scalar values, since k serves both as the enumerator and as the index
  // here. A new scalar operation needs its name at the same place: k = 1 with 16 bits must give
  // "scalarADD16".
  const char* names[] = {"CMP",  "ADD",  "SUB",  "ADDC", "SUBC",    "MULU",    "MULS",   "DIVU",
                         "DIVS", "REMU", "REMS", "AND",  "OR",      "XOR",     "SHL",    "SHRU",
                         "SHRS", "NOT",  "NEG",  "MOVE", "BFLOADS", "BFLOADU", "BFSTORE"};
  for (int bits : {8, 16, 24, 32})
    for (int k = 0; k <= opn::BFSTORE; ++k)
      EXPECT_EQ(std::string(rows[opn::scalar(opn::Scalar(k), bits)].name),
                "scalar" + std::string(names[k]) + std::to_string(bits));
  // The same pairing for opn::Float, up to FMOVE; these operations are checked at 32 and 64 bits.
  const char* floats[] = {"CMP", "ADD", "SUB", "MUL", "DIV", "NEG", "MOVE"};
  for (int bits : {32, 64})
    for (int k = 0; k <= opn::FMOVE; ++k)
      EXPECT_EQ(std::string(rows[opn::floating(opn::Float(k), bits)].name),
                "float" + std::string(floats[k]) + std::to_string(bits));
  for (bool isSigned : {false, true})
    for (int bits : {8, 16, 24, 32}) {
      const std::string s = isSigned ? "S" : "U";
      EXPECT_EQ(std::string(rows[opn::fract_mul(isSigned, bits)].name), "fractMUL" + s + std::to_string(bits));
      EXPECT_EQ(std::string(rows[opn::fract_div(isSigned, bits)].name), "fractDIV" + s + std::to_string(bits));
    }
  // Numbers given one by one as constants rather than computed from a kind and a width.
  const struct {
    int number;
    const char* name;
  } named[] = {
      {opn::addressDEREF8, "addressDEREF8"},
      {opn::scalarMOVE1, "scalarMOVE1"},
      {opn::scalarXOR1, "scalarXOR1"},
      {opn::float32TOfractU24, "float32TOfractU24"},
      {opn::fractU24TOfloat32, "fractU24TOfloat32"},
      {opn::scalarS1TOscalar32, "scalarS1TOscalar32"},
      {opn::scalar8TOscalar1, "scalar8TOscalar1"},
      {opn::scalarS16TOscalar32, "scalarS16TOscalar32"},
      {opn::scalar32TOscalar24, "scalar32TOscalar24"},
      {opn::scalarU8TOfloat32, "scalarU8TOfloat32"},
      {opn::scalarS32TOfloat32, "scalarS32TOfloat32"},
      {opn::scalarS1TOfloat64, "scalarS1TOfloat64"},
      {opn::float64TOfloat32, "float64TOfloat32"},
      {opn::float32TOscalar8, "float32TOscalar8"},
      {opn::float64TOscalar32, "float64TOscalar32"},
      {opn::JUMP, "JUMP"},
      {opn::scalarTESTReset1, "scalarTESTReset1"},
      {opn::scalarBRANCHULT, "scalarBRANCHULT"},
      {opn::floatBRANCHLT, "floatBRANCHLT"},
      {opn::floatPUSH64, "floatPUSH64"},
      {opn::BLOCKMOVE, "BLOCKMOVE"},
      {opn::LABEL, ":"},
      {opn::DEBUG, "DEBUG"},
  };
  for (const auto& n : named) EXPECT_EQ(std::string(rows[n.number].name), n.name);
  // The conversions between integer widths, as the actions pick them.
  for (int from : {1, 8, 16, 24, 32})
    for (int to : {1, 8, 16, 24, 32})
      for (bool isSigned : {false, true}) {
        // Equal widths need no operation, which int_conversion answers with -1; that must not be
        // used as a row index, so the loop goes on before the lookup.
        const int n = act::int_conversion(from, to, isSigned);
        if (from == to) {
          EXPECT_EQ(n, -1);
          continue;
        }
        // The sign letter appears in widening names alone: filling new high bits depends on the
        // sign, dropping them does not. So 16 to 32 signed is scalarS16TOscalar32, while 32 to 24
        // is scalar32TOscalar24 for both values of isSigned.
        std::string expected = "scalar";
        if (from < to) expected += isSigned ? "S" : "U";
        expected += std::to_string(from) + "TOscalar" + std::to_string(to);
        EXPECT_EQ(std::string(rows[n].name), expected);
      }
}

// Builds a selector stack by hand, without running the selector. An operator entry carries its
// node class in opFlags and its operand count in mode; a finished value is marked by isOperand.
struct Consumers : ::testing::Test {
  CgContext cx{stdout};
  CgMachine machine{cx};
  CgSelector s{cx};
  CgOperand token(int nodeClass, int count) {
    CgOperand t{};
    t.opFlags = uint32_t(nodeClass);
    t.mode = uint32_t(count);
    return t;
  }
  CgOperand value() {
    CgOperand v{};
    v.isOperand = 1;
    return v;
  }
  void push(const CgOperand* v) { stack_push(s, 1, v); }
  // An entry without a record, such as a predicate leaves between operands.
  void push_predicate() { stack_push(s, 1, nullptr); }
  // The searches are given the record as the stack holds it, not the local variable it was pushed
  // from. The first push lands at depth 1, so the depths here match the consumer numbers expected
  // below.
  CgOperand* entry(int depth) { return s.stack[size_t(depth)].value; }
};

// The stack is the call at depth 1, the called address at 2, an argument at 3, the predicate at 4
// and two arguments at 5 and 6. The top one has position 3; counting the predicate would make it
// 4. The position may pass the call's operand count of 2, as its arguments lie on the stack one by
// one.
TEST_F(Consumers, CallArgumentsCountFromTheCalledAddress) {
  CgOperand call = token(nk::FCALL, 2), v = value();
  push(&call);
  for (int i = 0; i < 4; ++i) {
    push(&v);
    if (i == 1) push_predicate();  // between operands: no position of its own
  }
  int consumer = 0, position = 0;
  find_call_operand(s, &consumer, &position, entry(s.depth));
  EXPECT_EQ(consumer, 1);
  EXPECT_EQ(position, 3);
  // An argument is read for its value, but the called address at position 0 is not.
  EXPECT_EQ(is_rvalue_position(s, entry(s.depth)), 1);
  find_call_operand(s, &consumer, &position, entry(2));
  EXPECT_EQ(position, 0);  // the called address
  EXPECT_EQ(is_rvalue_position(s, entry(2)), 0);
}

// With ASSIGN at 1, ADD at 2 and a and b at 3 and 4, b belongs to the ADD.
TEST_F(Consumers, FinishedOperatorsCountAsOneOperand) {
  // ASSIGN (ADD a b) c: c is the ASSIGN's destination, b the ADD's second operand.
  CgOperand assign = token(nk::ASSIGN, 2), add = token(nk::ADD, 2), v = value();
  push(&assign);
  push(&add);
  push(&v);
  push(&v);
  int consumer = 0, position = 0;
  find_call_operand(s, &consumer, &position, entry(s.depth));
  EXPECT_EQ(consumer, 2);
  EXPECT_EQ(position, 1);
  // The ADD now has both its operands, so the search must step over it and them as the ASSIGN's
  // operand 0 and give c position 1 there.
  push(&v);
  find_call_operand(s, &consumer, &position, entry(s.depth));
  EXPECT_EQ(consumer, 1);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(is_rvalue_position(s, entry(s.depth)), 0);
}

// The two failures differ: the first record is not on the stack, the second is but has no operator
// beneath it that could consume it.
TEST_F(Consumers, ARecordOffTheStackOrWithoutConsumerEndsTheRun) {
  CgOperand v = value(), elsewhere = value();
  push(&v);
  int consumer = 0, position = 0;
  EXPECT_THROW(find_call_operand(s, &consumer, &position, &elsewhere), CgExit);
  EXPECT_THROW(find_call_operand(s, &consumer, &position, entry(1)), CgExit);
}

// Where values live: the register a result comes back in, the class of a
// register local, the space id of a pointer.
struct Registers : CgFixture {
  CgMachine machine{cx};
  CgOperand value(IrType* t) { return typed_operand(t); }
};

TEST_F(Registers, ResultsComeBackInTheirRegisters) {
  // Pointers to members of the context, because the types belong to the cx of each test and do not
  // exist when the table's form is fixed.
  const struct {
    IrType* CgContext::*type;
    const char* reg;
  } cases[] = {{&CgContext::int8_type, "A"},          {&CgContext::int16_type, "HL"}, {&CgContext::int24_type, "HL"},
               {&CgContext::char_pointer_type, "HL"}, {&CgContext::int32_type, "E"},  // E, then HL through E's NEXT
               {&CgContext::float_type, "E"}};
  for (const auto& c : cases) {
    CgOperand r{};
    return_register_for(cx, r, value(cx.*c.type));
    ASSERT_NE(r.reg, nullptr);
    EXPECT_STREQ(r.reg->name, c.reg);
    EXPECT_EQ(r.mode, am::REGDIR);
  }
  CgOperand r{};
  IrType* wide = cx.pools.make<IrType>(IrPool::Main);
  wide->typeKind = tk::FLOAT_POINT;
  wide->word[0] = 16;  // a double: no return register
  // A type without a return register ends the run with an internal error instead of leaving r
  // without a register.
  EXPECT_EQ(exit_status([&] { return_register_for(cx, r, value(wide)); }), -1);
  EXPECT_NE(console().find("Internal Error(3004)"), std::string::npos);
}

// The order of the calls matters: register_class_for_type counts the byte locals it has handed
// out, so the third identical request gets null.
TEST_F(Registers, AFunctionHasTwoByteLocalsInRegisters) {
  refresh_register_classes(cx);
  CgRegisterClass* first = register_class_for_type(cx, kLocalStorage, cx.int8_type, nullptr, 0);
  CgRegisterClass* second = register_class_for_type(cx, kLocalStorage, cx.int8_type, nullptr, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "PC_LOCAL8");
  EXPECT_EQ(second, first);
  EXPECT_EQ(register_class_for_type(cx, kLocalStorage, cx.int8_type, nullptr, 0), nullptr);
  // A temporary is not counted; a call argument and a parameter take the
  // argument classes.
  EXPECT_STREQ(register_class_for_type(cx, kLocalStorage, cx.int8_type, nullptr, 1)->name, "PC_TEMP8");
  // Asked after the byte locals have run out, which shows that arguments and parameters do not
  // draw on that count. A 32-bit argument has no class at all and gets null, not an error.
  EXPECT_STREQ(register_class_for_type(cx, kArgumentStorage, cx.int24_type, nullptr, 0)->name, "PC_ARG24");
  EXPECT_STREQ(register_class_for_type(cx, kParameterStorage, cx.int8_type, nullptr, 0)->name, "PC_ARG8");
  EXPECT_EQ(register_class_for_type(cx, kArgumentStorage, cx.int32_type, nullptr, 0), nullptr);
}

// The banked and far pointer types get the same immediate 0 as the plain one.
TEST_F(Registers, EveryPointerPointsIntoSpaceZero) {
  for (IrType* t : {cx.char_pointer_type, cx.bank1_pointer_type, cx.far_pointer_type}) {
    CgOperand* id = space_id_operand(cx, value(t));
    EXPECT_EQ(id->mode, am::IMMSCALAR);
    EXPECT_EQ(id->value, 0);
  }
}

// An intrinsic takes its arguments in place of a call, however many the
// call has.
TEST_F(SelectFixture, AnIntrinsicCallOfManyArgumentsIsExpandedInPlace) {
  // Static because the body below captures nothing and can reach only variables of static storage.
  // It outlives one run of the test, hence the clear.
  static std::vector<int32_t> seen;
  seen.clear();
  prepare = [](CgContext& cx) {
    set_intrinsic_body(cx, find_intrinsic("REFER"), [](CgContext&, CgOperand* const* args) {
      // Records the first two arguments, with -1 for a missing one, so a wrong order or a lost
      // argument shows in the comparison.
      for (int i = 0; i < 2; ++i) seen.push_back(args[i] ? args[i]->value : -1);
      return 0;
    });
  };
  ModuleBuilder b;
  b.global("x", b.i8);
  IrSymbol* refer = b.global("REFER", b.m.function_type(b.voidType), vf::INTRINSIC);
  refer->lexicalLevel = 1;
  b.function("f");
  b.begin();
  IrNode* chain = b.m.node(nk::EOA);  // REFER(1, 2, ..., 60), listed last first
  // Each step puts the new constant in front, so 60 heads the chain and the end marker stays last.
  for (int i = 1; i <= 60; ++i) chain = b.m.link(b.k(i), chain);
  b.statement(nk::CALL, {b.id(refer), chain});
  b.end();
  Selection s = run(b.m);
  EXPECT_EQ(s.status, 0) << s.console;
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));  // newest first: the call's first arguments
  EXPECT_EQ(s.all(), ": &_f\n");                  // no CALL, no transfer, no clean-up
}

}  // namespace
}  // namespace velmora::cg::testing
