// Code selection of small intermediate files built with the shared builder:
// each fixture's operation list, the switches it dispatched and its
// messages, compared with a golden text in golden/<name>.ops. With
// VELMORA_UPDATE_GOLDEN set the run writes the texts instead (to be read
// and checked before they are kept).
#include <functional>

#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

using namespace ir;

struct Case {
  const char* name;
  std::function<void(ModuleBuilder&)> build;
  const char* options = "";
  const char* keys = "";
};

// x = a + b on 8-bit operands: one fused addition (rule 57).
void fused_add(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i8), *a = b.global("a", b.i8), *c = b.global("b", b.i8);
  b.function("f");
  b.begin();
  b.assign(b.id(x), b.op(nk::ADD, {b.id(a), b.id(c)}));
  b.end();
}

// Labels: a "$" in a label's name becomes "_"; a jump goes to its label.
void labels(ModuleBuilder& b) {
  b.global("x", b.i8);
  b.function("f");
  IrSymbol* l = b.label("L$1");
  b.begin();
  b.m.define_label(b.block, l, "t.c", 2);
  b.statement(nk::BRANCH, {b.id(l)});
  b.end();
}

// x > y on signed 16 bits: compared as y < x.
void greater(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i16), *y = b.global("y", b.i16);
  b.function("f");
  IrSymbol* l = b.label("T");
  b.begin();
  b.statement(nk::BRANCH, {b.id(l), b.op(nk::GT, {b.id(x), b.id(y)})});
  b.m.define_label(b.block, l, "t.c", 3);
  b.end();
}

// y = x * k for 8-bit x and y.
std::function<void(ModuleBuilder&)> multiply(int32_t k, bool isSigned = true) {
  return [=](ModuleBuilder& b) {
    IrSymbol *x = b.global("x", isSigned ? b.i8 : b.u8), *y = b.global("y", isSigned ? b.i8 : b.u8);
    b.function("f");
    b.begin();
    b.assign(b.id(y), b.op(nk::MUL, {b.id(x), b.k(k)}));
    b.end();
  };
}

// Constants folded: x = 3 + 4; c = (char)300; an unsigned division by a
// power of two as a shift (up to 2^16 for 24 bits), a signed one not.
void constants(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i8), *c = b.global("c", b.i8), *u = b.global("u", b.u16);
  IrSymbol *w = b.global("w", b.u24), *s = b.global("s", b.i24);
  b.function("f");
  b.begin();
  b.assign(b.id(x), b.op(nk::ADD, {b.k(3), b.k(4)}));
  b.assign(b.id(c), b.m.convert(b.i8, b.k(300)));
  b.assign(b.id(u), b.op(nk::DIV, {b.id(u), b.k(256)}));
  b.assign(b.id(w), b.op(nk::DIV, {b.id(w), b.k(1 << 17)}));
  b.assign(b.id(w), b.op(nk::DIV, {b.id(w), b.k(1 << 16)}));
  b.assign(b.id(s), b.op(nk::DIV, {b.id(s), b.k(4)}));
  b.assign(b.id(w), b.op(nk::REM, {b.id(w), b.k(8)}));
  b.end();
}

// A switch on 3, 1, 2 and -1, then one with case 5 twice, then one without
// cases (a CASE with no selection chain).
void switches(ModuleBuilder& b) {
  IrSymbol* x = b.global("x", b.i8);
  b.function("f");
  IrSymbol *d = b.label("D"), *l1 = b.label("L1"), *l2 = b.label("L2"), *l3 = b.label("L3"), *lm = b.label("LM");
  b.begin();
  auto chain = [&](std::initializer_list<std::pair<int32_t, IrSymbol*>> cases) {
    IrNode* c = nullptr;
    for (auto it = std::rbegin(cases); it != std::rend(cases); ++it)
      c = b.m.link(b.op(nk::SELECT, {b.k(it->first), b.id(it->second)}), c);
    return c;
  };
  b.statement(nk::CASE, {b.id(x), b.id(d), chain({{3, l3}, {1, l1}, {2, l2}, {-1, lm}})});
  b.statement(nk::CASE, {b.id(x), b.id(d), chain({{5, l1}, {5, l2}})});
  b.statement(nk::CASE, {b.id(x), b.id(d)});
  for (IrSymbol* l : {d, l1, l2, l3, lm}) b.m.define_label(b.block, l, "t.c", ++b.line);
  b.end();
}

// Calls without -fastcall: an 8-bit argument takes one stack word, a 32-bit
// one two; a 5-byte record is copied into 6 bytes of stack; f(a, b, c)
// pushes c first.
void calls(ModuleBuilder& b) {
  IrSymbol *c = b.global("c", b.i8), *l = b.global("l", b.i32), *i = b.global("i", b.i24);
  IrSymbol* tag = b.m.type_name("R", nullptr);
  std::vector<IrSymbol*> members;
  for (const char* n : {"m1", "m2", "m3", "m4", "m5"}) members.push_back(b.m.member(n, b.m.character_type()));
  tag->type = b.m.record_type(members, false, tag);
  b.m.declare(b.globals, tag, "t.c", 1);
  IrSymbol* r = b.global("r", b.m.forward_ref(tag));
  IrSymbol* g = b.external("g", b.voidType);
  IrSymbol* h = b.external("h", b.i24);
  b.function("f");
  b.begin();
  b.statement(nk::CALL, {b.id(g), b.arguments({b.id(c)})});
  b.statement(nk::CALL, {b.id(g), b.arguments({b.id(l)})});
  b.statement(nk::CALL, {b.id(g), b.arguments({b.id(r)})});
  b.assign(b.id(i), b.op(nk::FCALL, {b.id(h), b.arguments({b.id(c), b.id(i), b.id(l)})}));
  b.end();
}

// The same calls with -fastcall: arguments in registers of rising
// argument order, each held in a temporary until the registers are loaded
// just before the CALL; once C carries one, BC takes no 24-bit argument.
void fast_calls(ModuleBuilder& b) {
  IrSymbol *c = b.global("c", b.i8), *d = b.global("d", b.i8), *i = b.global("i", b.i24);
  IrSymbol* g = b.external("g", b.voidType);
  b.function("f");
  b.begin();
  b.statement(nk::CALL, {b.id(g), b.arguments({b.id(c), b.id(d)})});
  b.statement(nk::CALL, {b.id(g), b.arguments({b.id(c), b.id(d), b.id(i)})});
  b.end();
}

// A function's parameters and result: 8-bit and 32-bit parameters take one
// and two stack words; a function returning a record finds its first
// parameter at IX+9 and copies the record to the caller's area.
void parameters(ModuleBuilder& b) {
  b.function("f", b.i24);
  IrSymbol *p = b.parameter("p", b.i8), *q = b.parameter("q", b.i32), *r = b.parameter("r", b.i24);
  IrSymbol* t = b.frame("t", b.i24);
  b.begin();
  b.assign(b.id(t), b.op(nk::ADD, {b.id(r), b.m.convert(b.i24, b.id(p))}));
  b.statement(nk::RETURN, {b.m.convert(b.i24, b.id(q))});
  b.end();
  IrSymbol* tag = b.m.type_name("S", nullptr);
  IrSymbol *ma = b.m.member("a", b.i24), *mb = b.m.member("b", b.i24);
  tag->type = b.m.record_type({ma, mb}, false, tag);
  b.m.declare(b.globals, tag, "t.c", 1);
  b.function("g", b.m.forward_ref(tag));
  IrSymbol* x = b.parameter("x", b.i24);
  IrSymbol* s = b.frame("s", b.m.forward_ref(tag));
  b.begin();
  b.assign(b.op(nk::REF, {b.id(s), b.id(mb)}), b.id(x));
  b.statement(nk::RETURN, {b.id(s)});
  b.end();
}

// Conditions used as values and as branches: x = (a < b), if (!c), if (1);
// 0 > u, with u an unsigned char, made on the bytes is an unsigned test
// (171 is above 0, though its byte is negative as a signed one).
void conditions(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i24), *a = b.global("a", b.i24), *c = b.global("c", b.i24);
  IrSymbol* u = b.global("u", b.u8);
  IrSymbol* v = b.global("v", b.i8);
  b.function("f");
  IrSymbol* l = b.label("L");
  b.begin();
  b.assign(b.id(x), b.op(nk::LT, {b.id(a), b.id(c)}));
  b.statement(nk::BRANCH, {b.id(l), b.op(nk::BOOL_NOT, {b.id(c)})});
  b.statement(nk::BRANCH, {b.id(l), b.k(1)});
  b.statement(nk::BRANCH, {b.id(l), b.k(0)});
  b.statement(nk::BRANCH, {b.id(l), b.op(nk::LEQ, {b.id(u), b.id(v)})});
  b.statement(nk::BRANCH, {b.id(l), b.op(nk::GT, {b.m.convert(b.i24, b.k(0)), b.m.convert(b.i24, b.id(u))})});
  b.assign(b.id(x), b.op(nk::LT, {b.k(3), b.k(5)}));
  b.m.define_label(b.block, l, "t.c", ++b.line);
  b.end();
}

// Division by the constant 0 is reported and goes on with 0.
void division_by_zero(ModuleBuilder& b) {
  IrSymbol* x = b.global("x", b.i24);
  b.function("f");
  b.begin();
  b.assign(b.id(x), b.op(nk::DIV, {b.id(x), b.k(0)}));
  b.assign(b.id(x), b.op(nk::REM, {b.id(x), b.k(0)}));
  b.end();
}

// Operands of two widths: in ADD a b with an 8-bit a and a 16-bit b, b is
// narrowed to 8 bits; 0 - y is a negation; a constant first operand of an
// addition goes second, of a subtraction stays first.
void mixed_widths(ModuleBuilder& b) {
  IrSymbol *a = b.global("a", b.i8), *w = b.global("w", b.i16), *x = b.global("x", b.i16);
  IrSymbol *y = b.global("y", b.i8), *z = b.global("z", b.i24);
  b.function("f");
  b.begin();
  b.assign(b.id(x), b.op(nk::ADD, {b.id(a), b.id(w)}));
  b.assign(b.id(x), b.op(nk::SUB, {b.k(0), b.id(y)}));
  b.assign(b.id(z), b.op(nk::ADD, {b.m.convert(b.i24, b.k(2)), b.id(z)}));
  b.assign(b.id(z), b.op(nk::SUB, {b.m.convert(b.i24, b.k(2)), b.id(z)}));
  b.assign(b.id(y), b.op(nk::SUB, {b.id(y), b.k(0)}));
  b.end();
}

// Explicit conversions: narrowing in a temporary, widening by signedness,
// integers to floats and back, a constant float cut to an integer.
void conversions(ModuleBuilder& b) {
  SoftFloat big, small;
  float_from_text("3.4E+38", &big);
  float_from_text("3.4E-38", &small);
  IrType* fl = b.m.float_type(6, big, small);
  IrSymbol *w = b.global("w", b.i16), *c = b.global("c", b.u8), *i = b.global("i", b.i24);
  IrSymbol *f = b.global("f", fl), *l = b.global("l", b.i32);
  SoftFloat onePointSeven;
  float_from_text("1.7", &onePointSeven);
  b.function("g");
  b.begin();
  b.assign(b.id(c), b.m.convert(b.u8, b.id(w)));
  b.assign(b.id(i), b.m.convert(b.i24, b.id(c)));
  b.assign(b.id(l), b.m.convert(b.i32, b.id(w)));
  b.assign(b.id(f), b.m.convert(fl, b.id(i)));
  b.assign(b.id(i), b.m.convert(b.i24, b.id(f)));
  b.assign(b.id(i), b.m.convert(b.i24, b.m.float_datum(onePointSeven)));
  b.assign(b.id(w), b.m.convert(b.i16, b.id(w)));
  b.end();
}

// Pointers: *(char *)0x1234 is memory at that address; *p loads p through a
// pointer register; &x as a value; s.m and p->m.
void pointers(ModuleBuilder& b) {
  IrSymbol* tag = b.m.type_name("S", nullptr);
  IrSymbol *ma = b.m.member("a", b.i24), *mb = b.m.member("b", b.i8);
  tag->type = b.m.record_type({ma, mb}, false, tag);
  b.m.declare(b.globals, tag, "t.c", 1);
  IrSymbol *p = b.global("p", b.m.pointer_to(b.i8)), *c = b.global("c", b.i8);
  IrSymbol *s = b.global("s", b.m.forward_ref(tag)), *ps = b.global("ps", b.m.pointer_to(b.m.forward_ref(tag)));
  IrSymbol* q = b.global("q", b.m.pointer_to(b.i24));
  b.function("f");
  b.begin();
  b.assign(b.id(c), b.op(nk::DEREFERENCE, {b.m.convert(b.m.pointer_to(b.i8), b.k(0x1234))}));
  b.assign(b.op(nk::DEREFERENCE, {b.id(p)}), b.id(c));
  b.assign(b.id(q), b.op(nk::ADDRESS, {b.op(nk::REF, {b.id(s), b.id(ma)})}));
  b.assign(b.op(nk::REF, {b.id(s), b.id(mb)}), b.id(c));
  b.assign(b.op(nk::REF, {b.op(nk::DEREFERENCE, {b.id(ps)}), b.id(mb)}), b.k(2));
  b.end();
}

// Returns: an 8-bit value widened into a 24-bit result, left alone for a
// 32-bit one; a 32-bit value cut for a 24-bit result.
void returns(ModuleBuilder& b) {
  IrSymbol *c = b.global("c", b.i8), *l = b.global("l", b.i32);
  b.function("f", b.i24);
  b.begin();
  b.statement(nk::RETURN, {b.id(c)});
  b.end();
  b.function("g", b.i32);
  b.begin();
  b.statement(nk::RETURN, {b.id(c)});
  b.end();
  b.function("h", b.i24);
  b.begin();
  b.statement(nk::RETURN, {b.id(l)});
  b.end();
}

// Nested calls: g's level opens above f's and closes before f's argument is
// recorded; a call's 8-bit value is moved out of A into a temporary.
void nested_calls(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i8), *f = b.external("f", b.i8), *g = b.external("g", b.i8);
  b.function("k");
  b.begin();
  b.assign(b.id(x),
           b.op(nk::FCALL, {b.id(f), b.arguments({b.op(nk::FCALL, {b.id(g), b.arguments({b.id(x)})}), b.id(x)})}));
  b.end();
}

// Bit fields: stores of a constant, of a sum, of a 16-bit value by the unit's
// store; loads widened to the target.
void bit_fields(ModuleBuilder& b) {
  IrSymbol* tag = b.m.type_name("B", nullptr);
  IrSymbol *fa = b.m.member("a", b.m.bit_vector(3, b.u8)), *fb = b.m.member("b", b.m.bit_vector(5, b.i16));
  tag->type = b.m.record_type({fa, fb}, false, tag);
  b.m.declare(b.globals, tag, "t.c", 1);
  IrSymbol *s = b.global("s", b.m.forward_ref(tag)), *c = b.global("c", b.u8), *w = b.global("w", b.i16);
  auto field = [&](IrSymbol* m) { return b.op(nk::REF, {b.id(s), b.id(m)}); };
  b.function("f");
  b.begin();
  b.assign(field(fa), b.k(5));
  b.assign(field(fa), b.op(nk::ADD, {b.id(c), b.k(1)}));
  b.assign(field(fb), b.id(w));
  b.assign(b.id(w), field(fb));
  b.assign(b.id(c), field(fa));
  b.end();
}

// Floats: constants folded, an overflow to infinity reported; operations in
// temporaries, ADD with a constant left operand swapped.
void floats(ModuleBuilder& b) {
  SoftFloat big, small, two, huge;
  float_from_text("3.4E+38", &big);
  float_from_text("3.4E-38", &small);
  float_from_text("2.0", &two);
  float_from_text("1E+300", &huge);
  IrType* fl = b.m.float_type(6, big, small);
  IrSymbol *f = b.global("f", fl), *g = b.global("g", fl);
  b.function("h");
  b.begin();
  b.assign(b.id(f), b.op(nk::ADD, {b.m.float_datum(two), b.m.float_datum(two)}));
  b.assign(b.id(f), b.op(nk::ADD, {b.m.float_datum(two), b.id(g)}));
  b.assign(b.id(f), b.op(nk::MUL, {b.m.float_datum(huge), b.m.float_datum(huge)}));
  b.assign(b.id(f), b.op(nk::NEGATE, {b.id(g)}));
  b.end();
}

// With debug information: each statement's first operation follows the
// line mark of its line, a label precedes its own; the function's records
// come with its declaration.
void debug_lines(ModuleBuilder& b) {
  IrSymbol *x = b.global("x", b.i8), *y = b.global("y", b.i8);
  b.function("f");
  IrSymbol* l = b.label("L");
  b.begin();
  b.assign(b.id(x), b.op(nk::ADD, {b.id(x), b.id(y)}));
  b.m.define_label(b.block, l, "t.c", ++b.line);
  b.assign(b.id(y), b.id(x));
  b.assign(b.id(x), b.op(nk::SUB, {b.id(x), b.id(y)}));
  b.end();
}

// -fastcall: parameters arrive in the registers the caller puts them in.
// f(p, q, r, t): p in B (used: copied to a register local), q in C (its
// address is taken: stored to the frame, C stays reserved), r in DE (BC is
// no candidate once B and C carry arguments), t in A (unused).
void register_parameters(ModuleBuilder& b) {
  IrSymbol *c = b.global("c", b.i8), *i = b.global("i", b.i24);
  IrSymbol* f = b.function("f");
  IrSymbol* p = b.parameter("p", b.i8, 2);
  IrSymbol* q = b.parameter("q", b.i8, -1);
  IrSymbol* r = b.parameter("r", b.i24, 1);
  b.parameter("t", b.i8, 0);
  b.begin();
  b.assign(b.id(c), b.op(nk::ADD, {b.id(p), b.id(q)}));
  b.assign(b.id(i), b.id(r));
  b.end();
  b.function("g");
  b.begin();
  b.statement(nk::CALL, {b.id(f), b.arguments({b.id(c), b.id(c), b.id(i), b.id(c)})});
  b.end();
}

const Case kCases[] = {
    {"fused_add", fused_add},
    {"labels", labels},
    {"greater", greater},
    {"multiply_7_for_size", multiply(7), "", "OptimizeForSize=0\n"},
    {"multiply_119_for_size", multiply(119), "", "OptimizeForSize=0\n"},
    {"multiply_7", multiply(7)},
    {"multiply_119_unsigned", multiply(119, false)},
    {"multiply_minus_3", multiply(-3)},
    {"multiply_10_for_size", multiply(10), "", "OptimizeForSize=0\n"},
    {"multiply_0", multiply(0)},
    {"constants", constants},
    {"switches", switches},
    {"calls", calls},
    {"fast_calls", fast_calls, "159,"},
    {"parameters", parameters},
    {"conditions", conditions},
    {"division_by_zero", division_by_zero},
    {"mixed_widths", mixed_widths},
    {"conversions", conversions},
    {"pointers", pointers},
    {"returns", returns},
    {"nested_calls", nested_calls},
    {"bit_fields", bit_fields},
    {"floats", floats},
    {"debug_lines", debug_lines, "48,"},
    {"register_parameters", register_parameters, "159,"},
};

class Golden : public SelectFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(Golden, Operations) {
  ModuleBuilder b;
  GetParam().build(b);
  extraKeys = GetParam().keys;
  Selection s = run(b.m, GetParam().options);
  std::string text = s.all();
  if (!s.switches.empty()) {
    text += "[switches]\n";
    for (const std::string& w : s.switches) text += w + "\n";
  }
  if (!s.console.empty()) text += "[messages]\n" + s.console;
  text += "[status] " + std::to_string(s.status) + "\n";
  const fs::path golden = fs::path(VELMORA_TEST_DATA) / "tests" / "golden" / (std::string(GetParam().name) + ".ops");
  if (getenv("VELMORA_UPDATE_GOLDEN")) {
    std::ofstream(golden) << text;
    return;
  }
  EXPECT_EQ(text, read_text(golden));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Golden, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::cg::testing
