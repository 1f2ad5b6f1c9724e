// The directive writer, static data and the constant evaluator, by the text
// they write.
#include "cg_fixture.h"

namespace velmora::cg {
namespace {

using namespace ir;
using Directives = testing::CgFixture;

// The order of the table is read from the addresses find_directive returns: names given in
// alphabetical order must yield rising entry pointers. A name that is a prefix of another, as
// .DEFINE_SEGMENT is of .DEFINE_SEGMENT2, has to come first.
TEST_F(Directives, TheTableIsSortedAndFoundInAnyCase) {
  const DirectiveEntry* previous = nullptr;
  for (const char* name : {".ALIGN", ".align", ".DEFINE_WORD24_ADDR", ".Sym_Val"})
    EXPECT_NE(find_directive(cx, name), nullptr);
  for (const char* name : {".ALIGN", ".ALLOCATE_BYTE_BLOCK", ".DEFINE_SEGMENT", ".DEFINE_SEGMENT2", ".SYM_VAL"}) {
    const DirectiveEntry* e = find_directive(cx, name);
    if (previous) {
      EXPECT_LT(previous, e);
    }
    previous = e;
  }
  // EMIT does not return from a bad call: it throws CgExit, which exit_status turns into the
  // status. A plain return would give -999 instead of -1.
  EXPECT_EQ(exit_status([&] { EMIT(cx, ".NO_SUCH"); }), -1);
  EXPECT_NE(console().find("\n***** EMIT -- Illegal directive \".NO_SUCH\" *****\n"), std::string::npos);
  EXPECT_EQ(exit_status([&] { EMIT(cx, ".DEFINE_BYTE", {"text"}); }), -1);  // a text where a number goes
}

TEST_F(Directives, LinesOfEachKind) {
  int code = select_space(cx, sec::CODE_SECT);
  Section& s = cx.sections[code];
  // The location moves when EMIT is called, not when the text is written, so it can be checked
  // while lines are still pending. An alignment of 1 leaves it alone and adds no line to the text
  // expected below.
  int32_t before = s.location;
  EMIT(cx, ".ALIGN", {1});
  EXPECT_EQ(s.location, before);
  EMIT(cx, ".ALIGN", {2});
  EMIT(cx, ".ALLOCATE_LONG_BLOCK", {3});
  EXPECT_EQ(s.location, before + 6);
  EMIT(cx, ".DEFINE_FLOAT", {kFloatZero});
  EMIT(cx, ".DEFINE_DOUBLE", {kFloatOne});
  EMIT(cx, ".SYM_REG", {7});
  EXPECT_EQ(s.last->extra.number, 7);
  EMIT(cx, ".DEFINE_SEGMENT", {"seg", "RAM", "ORG", 65280});
  EMIT(cx, ".SYM_BEGFUNC", {"main", "3", "_main"});
  // A pass-through line is a format filled from the arguments after it, so %d becomes 5. The
  // .DEFINE_ASM text is copied as it stands: its percent sign survives and its newline is not
  // doubled.
  EMIT(cx, ".DEFINE_PASSTHRU", {"\tLD A,%d", 5});
  EMIT(cx, ".DEFINE_ASM", {"\t100% text\n"});
  EXPECT_EQ(flushed(),
            "\tSEGMENT CODE\n\tALIGN 2\n\tDS\t4*3\n\tDF\t0.0\n\tDD\t1.0\n.REG 7\n\tDEFINE seg,SPACE=RAM,ORG=%ff00\n"
            ".BEGFUNC \"main\",3,\"_main\"\n\tLD A,5\n\t100% text\n");
}

// The assembler reads no decimal text for an infinity: such a constant is
// written as the words of its IEEE pattern, taking the same room as the
// directive it stands for. A NaN (exponent all ones, a fraction) as a float
// becomes the infinity of its sign, as the code's immediate loads make it.
TEST_F(Directives, InfinitiesAsTheirBits) {
  // In the first word bit 0 is the sign and bits 1 to 11 are the exponent, so 0xffe is a positive
  // and 0xfff a negative exponent of all ones. The 16-bit halves lie in the reverse of their
  // written order: the 5 in the low half of the second word comes out as 5 * 65536 = 327680.
  const SoftFloat nan{{0xffe | 0x8000, 0}};  // the top fraction bit: quiet
  const SoftFloat negativeNan{{0xfff, 5}};
  struct Case {
    const char* directive;
    SoftFloat value;
    // The low long of a double is written first. Its high long is 0x7ff00000 = 2146435072 for plus
    // infinity, and the quiet NaN adds 0x80000 = 524288, giving 2146959360.
    const char* line;
  } cases[] = {
      {".DEFINE_FLOAT", kFloatPosInf, "\tDL\t2139095040\t; +INF\n"},
      {".DEFINE_FLOAT", kFloatNegInf, "\tDL\t-8388608\t; -INF\n"},
      {".DEFINE_FLOAT", negativeNan, "\tDL\t-8388608\t; -INF\n"},
      {".DEFINE_DOUBLE", kFloatPosInf, "\tDL\t0,2146435072\t; +INF\n"},
      {".DEFINE_DOUBLE", kFloatNegInf, "\tDL\t0,-1048576\t; -INF\n"},
      {".DEFINE_DOUBLE", nan, "\tDL\t0,2146959360\t; NaN\n"},
      {".DEFINE_DOUBLE", negativeNan, "\tDL\t327680,-1048576\t; NaN\n"},
      {".DEFINE_FLOAT", kFloatOne, "\tDF\t1.0\n"},
  };
  select_space(cx, sec::DATA_SECT);
  // Writing one line first gets the segment line out, so that what a case adds after start is its
  // own line alone.
  EMIT(cx, ".COMMENT", {"; data"});
  flushed();
  for (const Case& c : cases) {
    size_t start = output().size();
    int32_t before = cx.sections[cx.current].location;
    EMIT(cx, c.directive, {c.value});
    const int32_t room = cx.sections[cx.current].location - before;
    EXPECT_EQ(room, find_directive(cx, c.directive)->unit) << c.line;
    EXPECT_EQ(flushed().substr(start), c.line);
  }
}

TEST_F(Directives, StringItems) {
  struct Case {
    // Printable runs go out quoted and other bytes as signed numbers, with a new DB line at a
    // change between the two, so 0xff is -1. A string with a NUL inside needs its length given, or
    // it would end at the NUL. The literal \x01 is kept apart from ab because the escape would
    // take both letters as hex digits.
    std::string bytes;
    const char* lines;
  } cases[] = {
      {"abc", "\tDB\t\"abc\"\n"},
      {std::string("hello\n\0", 7), "\tDB\t\"hello\"\n\tDB\t10,0\n"},
      {"\x01"
       "ab",
       "\tDB\t1\n\tDB\t\"ab\"\n"},
      {"q\"b\\", "\tDB\t\"q\\\"b\\\\\"\n"},
      {"\xff", "\tDB\t-1\n"},
  };
  select_space(cx, sec::STRING_SECT);
  EMIT(cx, ".COMMENT", {"; strings"});
  for (const Case& c : cases) {
    flushed();  // the string section was the last written: no segment line
    size_t start = output().size();
    int32_t before = cx.sections[cx.current].location;
    EMIT(cx, ".DEFINE_STRING", {EmitArg::bytes(c.bytes)});
    EXPECT_EQ(cx.sections[cx.current].location - before, int32_t(c.bytes.size()));
    std::string text = flushed().substr(start);
    EXPECT_EQ(text, c.lines) << c.bytes;
  }
  // A wide string counts two units per character.
  int32_t before = cx.sections[cx.current].location;
  // The bytes are paired low byte first: 'A' and 0 make 65, which is printable and quoted, and 1
  // and 1 make 1 + 256 = 257, written as a number.
  EMIT(cx, ".DEFINE_WSTRING", {EmitArg::bytes(std::string("A\0\x01\x01", 4))});
  EXPECT_EQ(cx.sections[cx.current].location - before, 4);
  size_t start = output().size();
  EXPECT_EQ(flushed().substr(start), "\tDW\t\"A\"\n\tDW\t257\n");
}

TEST_F(Directives, LongStringsSplitBelowTheAssemblersLineLength) {
  std::string text(10000, 'x');
  // The newline replaces one x, leaving 9999 in runs of 5000 and 4999. Neither run fits in one
  // line of 4092 characters, so each takes at least two, and the line for the newline makes five.
  text[5000] = '\n';
  select_space(cx, sec::STRING_SECT);
  EMIT(cx, ".DEFINE_STRING", {EmitArg::bytes(text)});
  std::string out = flushed();
  size_t start = 0, lines = 0, xs = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    std::string line = out.substr(start, end - start);
    EXPECT_LE(line.size(), 4092u);
    xs += size_t(std::count(line.begin(), line.end(), 'x'));
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(xs, 9999u);
  EXPECT_GE(lines, 5u);
}

TEST_F(Directives, ImportsAndExportsAtTheModuleEnd) {
  // The order of the calls matters: a repeated import gives one XREF, a later export cancels the
  // import of _b, and an import after the export of _c is ignored. The exports come out last one
  // first.
  EMIT(cx, ".IMPORT", {"_a", 5});
  EMIT(cx, ".IMPORT", {"_a", 5});
  EMIT(cx, ".IMPORT", {"_b", 5});
  EMIT(cx, ".IMPORT", {"_unused", 5});
  EMIT(cx, ".EXPORT", {"_b"});  // drops the import
  EMIT(cx, ".EXPORT", {"_c"});
  EMIT(cx, ".IMPORT", {"_c", 5});  // already exported
  // No code is generated here to refer to the imports, so the flag is set by hand. An import
  // without it gets no XREF.
  for (ImportEntry& e : cx.imports) e.referenced = e.name != "_unused";
  emit_module_end(cx);
  std::string out = output();
  EXPECT_NE(out.find("\tXREF _a:ROM\n\tXDEF _c\n\tXDEF _b\n\tEND\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("_unused"), std::string::npos);
}

// One static variable declared in a block, written through the data path.
std::string data_of(testing::CgFixture& f, IrSymbol* v, IrNode* init) {
  // The declaration node carries the initialiser as its first child; with a null init the object
  // becomes a bare reservation. The returned text is the whole output so far, so a test that emits
  // several objects notes the size first and cuts out the new part.
  IrBlock* b = f.m.add_block();
  IrNode* d = f.m.declare(b, v, "t.c", 1, init);
  choose_data_section(f.cx, v->type);
  emit_data_object(f.cx, v, d->child[0]);
  return f.output();
}

TEST_F(Directives, IntegersByWidth) {
  struct Case {
    // The bounds select width and sign. A value that does not fit is cut to its low bits with a
    // warning: 300 - 256 = 44 and 70000 - 65536 = 4464. A 24-bit value is written as a word and a
    // byte: 1193046 is 0x123456, giving 0x3456 = 13398 and 0x12 = 18.
    int32_t low, high, value;
    const char* lines;
    bool warns;
  } cases[] = {
      {0, 255, 300, "\tDB\t44\n", true},
      {-128, 127, -1, "\tDB\t255\n", false},
      {0, 65535, 70000, "\tDW\t4464\n", true},
      {-8388608, 8388607, 1193046, "\tDW\t13398\n\tDB\t18\n", false},
      {INT32_MIN, INT32_MAX, -5, "\tDL\t-5\n", false},
  };
  for (const Case& c : cases) {
    size_t start = output().size();
    int warnings = cx.warnings;
    data_of(*this, m.variable("v", m.integer_type(c.low, c.high)), m.int_datum(c.value));
    std::string text = output().substr(start);
    EXPECT_NE(text.find("v:\n" + std::string(c.lines)), std::string::npos) << text;
    EXPECT_EQ(cx.warnings - warnings, c.warns ? 1 : 0) << c.value;
  }
  EXPECT_NE(console().find("WARNING (404) Constant value 300 out of range"), std::string::npos);
  size_t start = output().size();
  data_of(*this, m.variable("c", m.character_type()), m.int_datum(300));
  EXPECT_NE(output().substr(start).find("c:\n\tDB\t300\n"), std::string::npos);
}

TEST_F(Directives, ReservationsAndSections) {
  struct Case {
    // The array takes 10 * 2 = 20 bytes with no pad byte, unlike the single 16-bit variable. A
    // const object goes to TEXT even without an initialiser.
    IrType* type;
    const char* section;
    const char* reserve;
  } cases[] = {
      {m.integer_type(INT32_MIN, INT32_MAX), "BSS", "\tDS\t4*1\n"},
      {m.integer_type(-8388608, 8388607), "BSS", "\tDS\t3\n"},
      {m.pointer_to(m.character_type()), "BSS", "\tDS\t3\n"},
      {m.integer_type(0, 65535), "BSS", "\tDS\t3\n"},  // with the pad byte whole-pair stores may write
      {m.array_of(m.integer_type(0, 65535), 0, 9), "BSS", "\tDS\t20\n"},
      {m.float_type(6, kFloatOne, kFloatOne), "BSS", "\tDS 4*1\n"},
      {m.qualified(qa::CONST, m.integer_type(0, 255)), "TEXT", "\tDS\t1\n"},
  };
  for (const Case& c : cases) {
    size_t start = output().size();
    data_of(*this, m.variable("r", c.type), nullptr);
    EXPECT_NE(output().substr(start).find(std::string("r:\n") + c.reserve), std::string::npos)
        << output().substr(start);
    EXPECT_EQ(cx.spaces[cx.lastWritten].name, c.section);
  }
  // Without optimisation, and for a volatile one, two bytes.
  for (bool noOpt : {true, false}) {
    // The first pass tests a plain variable without optimisation, the second a volatile one with
    // it, so the two conditions are checked apart.
    cx.sw.noOpt = noOpt ? 1 : 0;
    size_t start = output().size();
    IrSymbol* v = m.variable("w", m.integer_type(0, 65535), noOpt ? 0u : uint32_t(vf::VOLATILE));
    data_of(*this, v, nullptr);
    EXPECT_NE(output().substr(start).find("w:\n\tDS\t2*1\n"), std::string::npos) << output().substr(start);
  }
  cx.sw.noOpt = 0;
  apply_option_list(cx, "155:RAM,", nullptr);
  size_t start = output().size();
  data_of(*this, m.variable("k", m.qualified(qa::CONST, m.integer_type(0, 255))), m.int_datum(9));
  EXPECT_NE(output().substr(start).find("\tSEGMENT DATA\nk:\n\tDB\t9\n"), std::string::npos) << output();
}

TEST_F(Directives, RecordsPackBitFieldsAndFillGaps) {
  cx.keys[key::BitfieldSize] = 0;
  cx.refresh_target();
  IrType* u8 = m.integer_type(0, 255);
  // Members fill the byte from the lowest bit: a = 1 takes bit 0 and b = 3 takes bits 1 and 2, so
  // the byte is 1 + 3 * 2 = 7.
  IrType* bits = m.record_type({m.member("a", m.bit_vector(1, u8)), m.member("b", m.bit_vector(2, u8))});
  data_of(*this, m.variable("f", bits), m.list({m.int_datum(1), m.int_datum(3)}));
  EXPECT_NE(output().find("f:\n\tDB\t7\n"), std::string::npos) << output();

  // A char then a 24-bit int aligned on even bytes: a one-byte gap; the
  // union pads to its largest member; nested braces read as a flat list.
  cx.keys[key::IntSize] = 24;
  cx.keys[key::IntAlignment] = 2;
  cx.refresh_target();
  IrType* i24 = m.integer_type(-8388608, 8388607);
  // The char is at offset 0 and the int at 2, ending at 5. A trailing byte makes the size 6, so
  // that the int of the next array element is on an even byte too. The first element takes the
  // values 1 and 2, the second 3 and 4.
  IrType* gap = m.record_type({m.member("c", m.character_type()), m.member("i", i24)});
  size_t start = output().size();
  data_of(*this, m.variable("g", m.array_of(gap, 0, 1)),
          m.list({m.list({m.int_datum(1), m.int_datum(2)}), m.int_datum(3), m.list({m.int_datum(4)})}));
  EXPECT_NE(output().substr(start).find("g:\n\tDB\t1\n\tDS\t1\n\tDW\t2\n\tDB\t0\n\tDS\t1\n"
                                        "\tDB\t3\n\tDS\t1\n\tDW\t4\n\tDB\t0\n\tDS\t1\n"),
            std::string::npos)
      << output().substr(start);
  IrType* onion =
      m.record_type({m.member("c", m.character_type()), m.member("l", m.integer_type(INT32_MIN, INT32_MAX))}, true);
  start = output().size();
  // The initialiser goes to the first member of the union, the one-byte c, which leaves three of
  // the four bytes to reserve.
  data_of(*this, m.variable("u", onion), m.int_datum(5));
  EXPECT_NE(output().substr(start).find("u:\n\tDB\t5\n\tDS\t3\n"), std::string::npos) << output().substr(start);
}

TEST_F(Directives, PlacedData) {
  // The segment name is built from the output name without directory and extension, then the
  // variable's name: out/main.src and _v give _main__v_segment.
  cx.outName = "out/main.src";
  IrSymbol* v = m.variable("_v", m.qualified(qa::NEAR, m.qualified(qa::CONST, m.integer_type(0, 255))),
                           vf::INITIALISED | vf::AT_ADDRESS);
  v->address = 65280;
  data_of(*this, v, m.int_datum(1));
  EXPECT_NE(
      output().find("\tDEFINE _main__v_segment,SPACE=INTIO,ORG=%ff00\n\tSEGMENT _main__v_segment\n_v:\n\tDB\t1\n"),
      std::string::npos)
      << output();
  IrSymbol* w = m.variable("_w", m.integer_type(0, 255), vf::AT_ADDRESS);
  w->address = 16;
  // Of a long file name the last seven characters are kept, here ongname. The error for the
  // initialiser does not stop the segment from being written.
  cx.outName = "averylongname.src";
  size_t errors = size_t(cx.errors);
  data_of(*this, w, m.int_datum(1));
  EXPECT_EQ(size_t(cx.errors), errors + 1);  // initialised, placed, not const
  EXPECT_NE(output().find("_ongname__w_segment"), std::string::npos);
  EXPECT_NE(console().find("ERROR (430) Cannot initialize placed data except in rom"), std::string::npos);
}

// The evaluator over one expression.
struct Value {
  // The kind of result EVALEXP arrived at, which can differ from the kind asked for: a difference
  // of two addresses is requested as an address and comes back as an integer.
  int mode;
  CgOperand op;
};
Value eval(testing::CgFixture& f, IrNode* n, int mode) {
  Value v{};
  v.mode = EVALEXP(f.cx, n, mode, v.op);
  return v;
}

TEST_F(Directives, ConstantExpressions) {
  IrSymbol* a = m.variable("_a", m.integer_type(0, 255));
  IrSymbol* b = m.variable("_b", m.integer_type(0, 255));
  Value diff = eval(*this, m.node(nk::SUB, {m.node(nk::ADDRESS, {m.ident(a)}), m.node(nk::ADDRESS, {m.ident(b)})}),
                    kEvalAddress);
  EXPECT_EQ(diff.mode, kEvalInteger);
  char text[256];
  EXPECT_STREQ(operand_text(&diff.op, text), "_a-_b");
  Value plus = eval(*this, m.node(nk::ADD, {m.node(nk::ADDRESS, {m.ident(a)}), m.int_datum(4)}), kEvalAddress);
  EXPECT_STREQ(operand_text(&plus.op, text), "_a + 4");
  // Several rows sit at the edge of 32-bit arithmetic. A shift count is taken modulo 32, so 1 <<
  // 33 is 1 << 1 = 2, and a right shift keeps the sign. INT32_MIN / -1 does not fit and is
  // undefined as a C++ int division; the evaluator has to give INT32_MIN with remainder 0. The
  // product 2^32 is cut to 0.
  struct Case {
    IrNode* n;
    int32_t value;
  } cases[] = {
      {m.node(nk::SHL, {m.int_datum(1), m.int_datum(33)}), 2},
      {m.node(nk::SHR, {m.int_datum(-8), m.int_datum(1)}), -4},
      {m.node(nk::DIV, {m.int_datum(INT32_MIN), m.int_datum(-1)}), INT32_MIN},
      {m.node(nk::REM, {m.int_datum(INT32_MIN), m.int_datum(-1)}), 0},
      {m.node(nk::MUL, {m.int_datum(0x10000), m.int_datum(0x10000)}), 0},
      {m.node(nk::LT, {m.int_datum(-1), m.int_datum(1)}), 1},
      {m.node(nk::COMP, {m.int_datum(0)}), -1},
      {m.size_of(m.integer_type(-8388608, 8388607)), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(*this, c.n, kEvalInteger).op.value, c.value);
  SoftFloat twoAndHalf;
  float_from_text("2.5", &twoAndHalf);
  int32_t rounded;
  float_to_int_rounded(&twoAndHalf, &rounded);
  // 2.5 lies halfway between two integers, so the expected value comes from the rounding function
  // and is not written down as 2 or 3.
  EXPECT_EQ(eval(*this, m.float_datum(twoAndHalf), kEvalInteger).op.value, rounded);
  SoftFloat oneAndHalf, two;
  float_from_text("1.5", &oneAndHalf);
  float_from_text("2.0", &two);
  Value cmp = eval(*this, m.node(nk::LT, {m.float_datum(oneAndHalf), m.float_datum(two)}), kEvalFloat);
  EXPECT_EQ(cmp.op.floatValue, kFloatOne);
  // A zero divisor and a number minus an address are reported, not crashes.
  int errors = cx.errors;
  EXPECT_EQ(eval(*this, m.node(nk::DIV, {m.int_datum(7), m.int_datum(0)}), kEvalInteger).op.value, 0);
  EXPECT_EQ(eval(*this, m.node(nk::REM, {m.int_datum(7), m.int_datum(0)}), kEvalInteger).op.value, 0);
  Value minus = eval(*this, m.node(nk::SUB, {m.int_datum(3), m.node(nk::ADDRESS, {m.ident(a)})}), kEvalAddress);
  EXPECT_EQ(minus.mode, kEvalInteger);
  EXPECT_EQ(cx.errors, errors + 3);
  EXPECT_NE(console().find("ERROR (424) Division by zero"), std::string::npos);
  EXPECT_NE(console().find("ERROR (433) Arithmetic on addresses not allowed in initialization"), std::string::npos);
  // A string literal goes to the string section; the section stays.
  int before = select_space(cx, sec::INIT_DATA_SECT);
  Value str = eval(*this, m.string_datum(dk::STRING, "hi"), kEvalAddress);
  EXPECT_EQ(cx.current, before);
  EXPECT_STREQ(operand_text(&str.op, text), "L__0");
  EXPECT_NE(flushed().find("\tSEGMENT STRSECT\nL__0:\n\tDB\t\"hi\"\n"), std::string::npos);
  // A call is no constant expression, and it ends the run with a message, where the arithmetic
  // errors above are counted and evaluation goes on.
  EXPECT_EQ(exit_status([&] { eval(*this, m.node(nk::FCALL, {m.int_datum(1)}), kEvalInteger); }), -1);
  EXPECT_NE(console().find("\n***** EVALEXP -- Unexpected op type: 14 *****\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::cg
