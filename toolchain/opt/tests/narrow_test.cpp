// Narrowing (narrow.cpp): operations whose result only counts in its low
// bits done at that width, comparisons of widened chars and shorts made on
// the narrow values, tests of a widened value made on the value. Each case
// is C through the front end and the optimiser with its default switches,
// checked in the module's dump before and after, and run on the test
// machine before and after, which must agree for every argument tried.
#include <regex>

#include "ir_machine.h"
#include "opt_test_util.h"

namespace velmora::opt::test {
namespace {

// The three texts are filled in as narrow() gets further. If compiling fails all stay empty, and
// if optimising fails after stays empty while before is kept. A missing dump therefore fails any
// check that expects at least one pattern in it.
struct Narrowed {
  std::string before, after, trace;
};

// The function f of the C text (its parameters as given), called from a
// main that folds f's results over the arguments into its return value;
// the dumps and trace of f's module.
Narrowed narrow(const std::string& function, const std::string& arguments) {
  // The folder must live until narrow() returns, because the optimiser reads t.ir1 from it and
  // writes t.ir2 beside it. Each call has its own folder object, so one case does not work on the
  // module of another.
  TestFolder dir("narrow");
  // The result of main is the one value compared between the two runs, so every result of f has to
  // flow into h. The remainder lies between 0 and 32748, which a signed 24-bit int holds, so the
  // cast to int cannot change it.
  const std::string c =
      function + "\nint main(void) { unsigned long h = 0; " + arguments + " return (int)(h % 32749); }\n";
  Narrowed n;
  // A null module ends the case early with whatever has been gathered, since both the dump and the
  // machine dereference it.
  auto ir1 = compile_c(dir, c);
  if (!ir1) return n;
  n.before = dump(*ir1);
  auto ir2 = optimise_file(dir / "t.ir1", dir / "t.ir2", "", &n.trace);
  if (!ir2) return n;
  n.after = dump(*ir2);
  // Each problem in the shape of the optimised tree becomes a failure of its own without ending
  // the test, so the runs below still take place and can show whether the meaning changed as well.
  for (const std::string& p : shape_problems(*ir2)) ADD_FAILURE() << p;
  // Each module gets a fresh machine, so globals written by the first run, such as the volatile r
  // or port of some cases, cannot leak into the second. The default step limit applies to all the
  // calls in main together, not to one call of f, which bounds how costly a case may be.
  MachineResult a = IrMachine(*ir1).run(), b = IrMachine(*ir2).run();
  // Both runs must finish before their values mean anything: two runs that stop early could agree
  // by accident. The check is not fatal, so the dumps still reach the caller and are matched there
  // too.
  EXPECT_TRUE(a.ok && b.ok) << a.error << b.error;
  EXPECT_EQ(a.value, b.value) << "before:\n" << n.before << "after:\n" << n.after;
  return n;
}

// The calls of main: f over a spread of values of each argument.
std::string calls(const char* call, const std::vector<long>& values) {
  // Builds one statement for each pair of values, with x in the outer loop. For "f((short)X)" and
  // the values 1 and -2 that makes four statements, the last being h = h * 31 + (unsigned
  // long)(f((short)-2L)); a call without Y is simply repeated for each y. The twenty entries of
  // kValues give 400 calls.
  std::string s;
  for (long x : values)
    for (long y : values) {
      std::string c = call;
      // The word boundaries let X match only as a whole word, so a longer name containing the
      // letter is left alone. The L suffix makes each number a long, which keeps 65535 or -32768
      // whole until the cast written in the call cuts it to the type of the parameter.
      c = std::regex_replace(c, std::regex("\\bX\\b"), std::to_string(x) + "L");
      c = std::regex_replace(c, std::regex("\\bY\\b"), std::to_string(y) + "L");
      // Multiplying by 31 makes the order of the results count, so two swapped results do not
      // cancel as they would in a plain sum. As 31 is odd, the multiplication loses nothing modulo
      // 2^32: a wrong result from an early call still marks h after hundreds of further steps,
      // where an even factor would shift it out.
      s += "h = h * 31 + (unsigned long)(" + c + ");";
    }
  return s;
}

// The values sit on and around the limits of signed and unsigned chars and shorts, where a wrong
// width or signedness shows. The casts in the calls fold them into the range of the parameter:
// 40000 becomes -25536 as a short, 256 becomes 0 as an unsigned char, and -129 becomes 127 as a
// signed char.
const std::vector<long> kValues = {0,    1,     2,     7,     100,   127, 128, 200,  255,  256,
                                   1000, 32767, 32768, 40000, 65535, -1,  -2,  -128, -129, -32768};

// One row of the table below. The before patterns pin the tree the front end builds, so that a
// change there shows up as such and is not mistaken for a change in the optimiser.
struct Case {
  const char* what;
  const char* function;
  const char* call;                        // X and Y stand for the values tried
  std::vector<const char*> before, after;  // lines of f's dump, in order (each a regular expression)
  // Checked in both directions: true needs a trace line saying that something in f was narrowed,
  // false needs that there is none. A case that must stay wide thus fails as soon as the optimiser
  // starts to narrow it, even if the results still agree.
  bool narrows;
};

// Finds each pattern somewhere after the end of the previous match, so other lines may lie between
// them but matches cannot overlap. With the text "ADD\n  OR\n" and the patterns ADD\n and OR, the
// first match ends at 4 and the second is found from there. An empty list holds for any text.
bool holds_in_order(const std::string& text, const std::vector<const char*>& lines) {
  size_t at = 0;
  for (const char* l : lines) {
    std::smatch m;
    // The match results point into the searched string, so it needs a name and must outlive their
    // use below.
    std::string rest = text.substr(at);
    if (!std::regex_search(rest, m, std::regex(l))) return false;
    // The position is relative to rest, which starts at the old value of at, so it is added rather
    // than assigned. In the example above, OR is found at 2 with length 2, which moves at from 4
    // to 8.
    at += size_t(m.position(0) + m.length(0));
  }
  return true;
}

// The fixture keeps no state of its own; it only ties the parameter type to the test, so every row
// is built and run independently.
class Narrowing : public ::testing::TestWithParam<Case> {};

TEST_P(Narrowing, ShowsTheTreeBeforeAndAfterAndComputesTheSame) {
  // Equal results are already checked inside narrow(); what remains here is the form of the tree
  // and the trace. The dumps cover the whole module, main and any helper included, so a pattern
  // has to be particular enough to mean the tree of f.
  const Case& c = GetParam();
  Narrowed n = narrow(c.function, calls(c.call, kValues));
  EXPECT_TRUE(holds_in_order(n.before, c.before)) << n.before;
  EXPECT_TRUE(holds_in_order(n.after, c.after)) << n.after;
  // The expression names f and its opening bracket and cannot cross a line end, so a narrowing
  // reported for main or for a helper such as g does not count as one in f.
  EXPECT_EQ(std::regex_search(n.trace, std::regex("LOCALOPT f\\([0-9]+\\): [^\\n]* narrowed to ")), c.narrows)
      << n.trace;
}

// The dump writes a type as its signedness and width (u16, s24).
const Case kCases[] = {
    {"a 16-bit rotate and add computed in 16 bits: no conversion to int is left",
     "unsigned short f(unsigned short h, unsigned short v) {"
     " return (unsigned short)((unsigned short)((unsigned short)(h << 5) | (unsigned short)(h >> 11)) + v); }",
     "f((unsigned short)X, (unsigned short)Y)",
     {"CONVERT u16\\n\\s+ADD\\n\\s+CONVERT s24", "OR\\n\\s+CONVERT s24", "SHL\\n\\s+CONVERT s24"},
     {"ADD\\n\\s+OR\\n\\s+SHL\\n\\s+DATUM h\\n\\s+CONVERT u16\\n\\s+DATUM 5\\n\\s+SHR\\n\\s+DATUM h\\n\\s+CONVERT "
      "u16\\n\\s+DATUM 11\\n\\s+DATUM v"},
     true},
    {"the XOR of two bytes kept as a byte: an 8-bit XOR",
     "unsigned char f(unsigned long c, unsigned char b) { return (unsigned char)((unsigned char)c ^ b); }",
     "f((unsigned long)X, (unsigned char)Y)",
     {"CONVERT u8\\n\\s+XOR\\n\\s+CONVERT s24"},
     {"XOR\\n\\s+CONVERT u8\\n\\s+DATUM c\\n\\s+DATUM b"},
     true},
    {"a short compared with 256 in 16 bits, unsigned",
     "int f(unsigned short n, int k) { if (n < 256) return k; return -k; }",
     "f((unsigned short)X, (int)Y)",
     {"LT\\n\\s+CONVERT s24\\n\\s+DATUM n"},
     {"ULT\\n\\s+DATUM n\\n\\s+CONVERT u16\\n\\s+DATUM 256"},
     true},
    {"a signed char against a signed short: a signed 16-bit comparison",
     "int f(signed char a, short b) { return a < b ? 1 : 2; }",
     "f((signed char)X, (short)Y)",
     {"LT\\n\\s+CONVERT s24\\n\\s+DATUM a"},
     {"LT\\n\\s+CONVERT s16\\n\\s+DATUM a\\n\\s+DATUM b"},
     true},
    {"an unsigned char against a signed char: a signed 16-bit comparison keeps both values",
     "int f(unsigned char a, signed char b) { return a > b ? 1 : 2; }",
     "f((unsigned char)X, (signed char)Y)",
     {"GT\\n\\s+CONVERT s24\\n\\s+DATUM a"},
     {"GT\\n\\s+CONVERT s16\\n\\s+DATUM a\\n\\s+CONVERT s16\\n\\s+DATUM b"},
     true},
    {"a test of the low bit of a long tests a byte",
     "int f(unsigned long c) { if (c & 1UL) return 3; return 4; }",
     "f((unsigned long)X)",
     {"AND\\n\\s+DATUM c\\n\\s+CONVERT u32"},
     {"AND\\n\\s+CONVERT u8\\n\\s+DATUM c\\n\\s+CONVERT u8\\n\\s+DATUM 1"},
     true},
    {"the sum of two bytes kept as a byte: an 8-bit addition",
     "unsigned char f(unsigned char a, unsigned char b) { return (unsigned char)(a + b + 1); }",
     "f((unsigned char)X, (unsigned char)Y)",
     {"CONVERT u8\\n\\s+ADD\\n\\s+ADD\\n\\s+CONVERT s24"},
     {"ADD\\n\\s+ADD\\n\\s+DATUM a\\n\\s+DATUM b\\n\\s+CONVERT u8\\n\\s+DATUM 1"},
     true},
    {"the sum of two ints kept as a byte stays a 24-bit addition: one instruction, where the bytes take three",
     "unsigned char f(int a, int b) { return (unsigned char)(a + b); }",
     "f((int)X, (int)Y)",
     {"CONVERT u8\\n\\s+ADD\\n\\s+DATUM a"},
     {"CONVERT u8\\n\\s+ADD\\n\\s+DATUM a"},
     false},
    {"a remainder of a short by a byte with a reciprocal is taken in 16 bits",
     "unsigned char f(unsigned short r) { return (unsigned char)(r % 26u); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+REM\\n\\s+CONVERT u24"},
     {"CONVERT u8\\n\\s+REM\\n\\s+DATUM r\\n\\s+CONVERT u16\\n\\s+DATUM 26"},
     true},
    {"a quotient of a byte widened to int, by a byte with a reciprocal, in 8 bits",
     "int f(unsigned char b) { return b / 10; }",
     "f((unsigned char)X)",
     {"DIV\\n\\s+CONVERT s24"},
     {"CONVERT s24\\n\\s+DIV\\n\\s+DATUM b\\n\\s+CONVERT u8\\n\\s+DATUM 10"},
     true},
    {"a remainder by a divisor without one keeps its width: the narrower division is one more routine to link",
     "unsigned char f(unsigned short r) { return (unsigned char)(r % 7u); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+REM\\n\\s+CONVERT u24"},
     {"CONVERT u8\\n\\s+REM\\n\\s+CONVERT u24"},
     false},
    {"a remainder of a negated byte is no zero extension and keeps its width",
     "int f(unsigned char b) { return -(int)b % 10; }",
     "f((unsigned char)X)",
     {"REM\\n\\s+NEGATE"},
     {"REM\\n\\s+NEGATE"},
     false},
    {"a signed short shifted right arithmetically in 16 bits",
     "short f(short x) { return (short)(x >> 3); }",
     "f((short)X)",
     {"CONVERT s16\\n\\s+SHR\\n\\s+CONVERT s24"},
     {"SHR\\n\\s+DATUM x\\n\\s+CONVERT s16\\n\\s+DATUM 3"},
     true},
    {"the sum of two calls' shorts kept as a short: a 16-bit addition of what the calls return",
     "unsigned short g(unsigned short x) { return (unsigned short)(x * 3u); }\n"
     "unsigned short f(unsigned short a, unsigned short b) { return (unsigned short)(g(a) + g(b)); }",
     "f((unsigned short)X, (unsigned short)Y)",
     {"CONVERT u16\\n\\s+ADD\\n\\s+CONVERT s24\\n\\s+FCALL"},
     {"ADD\\n\\s+CONVERT u16\\n\\s+FCALL\\n\\s+DATUM g\\n[^C]*CONVERT u16\\n\\s+FCALL"},
     true},
    {"the high byte of a short: the shift in 16 bits",
     "unsigned char f(unsigned short s) { return (unsigned char)(s >> 8); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+SHR\\n\\s+CONVERT s24\\n\\s+DATUM s"},
     {"CONVERT u8\\n\\s+SHR\\n\\s+DATUM s\\n\\s+CONVERT u16\\n\\s+DATUM 8"},
     true},
    {"the byte above the low one of a signed short, shifted arithmetically in 16 bits",
     "signed char f(short x) { return (signed char)(x >> 9); }",
     "f((short)X)",
     {"CONVERT s8\\n\\s+SHR\\n\\s+CONVERT s24\\n\\s+DATUM x"},
     {"SHR\\n\\s+DATUM x\\n\\s+CONVERT s16\\n\\s+DATUM 9"},
     true},
    {"a byte of an int shifted right by 4: the shift in 16 bits, which hold the bits the byte takes (8 would lose "
     "four of them)",
     "unsigned char f(int x) { return (unsigned char)(x >> 4); }",
     "f((int)X * 300)",
     {"CONVERT u8\\n\\s+SHR"},
     {"CONVERT u8\\n\\s+SHR\\n\\s+CONVERT u16\\n\\s+DATUM x\\n\\s+CONVERT u16\\n\\s+DATUM 4"},
     true},
    {"a signed division keeps its width: -32768 / -1 does not fit a short",
     "short f(short a, short b) { return b ? (short)(a / b) : 0; }",
     "f((short)X, (short)Y)",
     {"DIV\\n\\s+CONVERT s24"},
     {"DIV\\n\\s+CONVERT s24"},
     false},
    {"a short shifted by counts that are not constants: both shifts in 16 bits",
     "unsigned short f(unsigned short x, unsigned char n) {"
     " n %= 21; return (unsigned short)((x >> n) ^ ((unsigned)x << n)); }",
     "f((unsigned short)X, (unsigned char)Y)",
     {"CONVERT u16\\n\\s+XOR\\n\\s+CONVERT u24\\n\\s+SHR\\n\\s+CONVERT s24"},
     {"XOR\\n\\s+SHR\\n\\s+DATUM x\\n\\s+CONVERT u16\\n\\s+DATUM n\\n\\s+SHL\\n\\s+DATUM x\\n\\s+CONVERT "
      "u16\\n\\s+DATUM n"},
     true},
    {"a signed short shifted right by a count keeps its width: its sign comes down",
     "short f(short x, unsigned char n) { n %= 21; return (short)(x >> n); }",
     "f((short)X, (unsigned char)Y)",
     {"CONVERT s16\\n\\s+SHR\\n\\s+CONVERT s24"},
     {"CONVERT s16\\n\\s+SHR\\n\\s+CONVERT s24"},
     false},
    {"a byte of the sum of a short and its high byte: the sum in 16 bits, no short widened to int",
     "unsigned char f(unsigned short x) { return (unsigned char)((x + (x >> 8)) & 0x1Fu); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+AND\\n\\s+CONVERT u24\\n\\s+ADD\\n\\s+CONVERT s24"},
     {"CONVERT u8\\n\\s+ADD\\n\\s+DATUM x\\n\\s+SHR\\n\\s+DATUM x\\n\\s+CONVERT u16\\n\\s+DATUM 8"},
     true},
    {"a byte of a short plus a constant: the short's low byte and the constant added in 8 bits",
     "unsigned char f(unsigned short i) { return (unsigned char)('1' + i); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+ADD\\n\\s+CONVERT s24\\n\\s+DATUM 49\\n\\s+CONVERT s24\\n\\s+DATUM i"},
     {"ADD\\n\\s+CONVERT u8\\n\\s+DATUM 49\\n\\s+CONVERT u8\\n\\s+DATUM i"},
     true},
    {"a byte of a constant minus a short: an 8-bit subtraction",
     "unsigned char f(unsigned short a) { return (unsigned char)(3 - a); }",
     "f((unsigned short)X)",
     {"CONVERT u8\\n\\s+SUB\\n\\s+CONVERT s24\\n\\s+DATUM 3\\n\\s+CONVERT s24\\n\\s+DATUM a"},
     {"SUB\\n\\s+CONVERT u8\\n\\s+DATUM 3\\n\\s+CONVERT u8\\n\\s+DATUM a"},
     true},
    {"a signed byte of a long minus a constant: the long's low byte in 8 bits, no 32-bit sum",
     "signed char f(long x) { return (signed char)(x - 200); }",
     "f((long)X)",
     {"CONVERT s8\\n\\s+SUB\\n\\s+DATUM x"},
     {"SUB\\n\\s+CONVERT s8\\n\\s+DATUM x\\n\\s+CONVERT s8\\n\\s+DATUM -56"},
     true},
    {"the value stored to a volatile narrows beside it",
     "volatile unsigned short r;\nint f(unsigned char a, unsigned char b) {"
     " r = (unsigned short)((a << 8) | b); return a; }",
     "f((unsigned char)X, (unsigned char)Y)",
     {"CONVERT u16\\n\\s+OR\\n\\s+SHL\\n\\s+CONVERT s24"},
     {"DATUM r\\n\\s+OR\\n\\s+SHL\\n\\s+CONVERT u16\\n\\s+DATUM a"},
     true},
    {"a long's shift by a count that fits a byte computed wider: the count made as a byte, widened",
     "unsigned long f(unsigned long x, unsigned char k) { k &= 31u; return (x >> k) | (x << ((32u - k) & 31u)); }",
     "f((unsigned long)X * 65599UL, (unsigned char)Y)",
     {"SHL\\n\\s+DATUM x\\n\\s+CONVERT u32\\n\\s+AND\\n\\s+SUB"},
     {"SHL\\n\\s+DATUM x\\n\\s+CONVERT u32\\n\\s+AND\\n\\s+SUB\\n\\s+CONVERT u8\\n\\s+DATUM 32"},
     true},
    {"a long's shift by a count that may not fit a byte keeps the count's width",
     "unsigned long f(unsigned long x, unsigned char k) { return x << (k + 1u); }",
     "f((unsigned long)X * 65599UL, (unsigned char)(Y & 15))",
     {"SHL\\n\\s+DATUM x\\n\\s+CONVERT u32\\n\\s+ADD"},
     {"SHL\\n\\s+DATUM x\\n\\s+CONVERT u32\\n\\s+ADD"},
     false},
    {"nothing is narrowed below a volatile access",
     "volatile int port;\nunsigned char f(int x) { port = x; return (unsigned char)(port + 1); }",
     "f((int)X)",
     {"CONVERT u8\\n\\s+ADD\\n\\s+DATUM port"},
     {"CONVERT u8\\n\\s+ADD\\n\\s+DATUM port"},
     false},
};

// The rows are named by their index from zero, because a test name may not hold the spaces and
// punctuation of the descriptions. Case0 is the rotate at the top; a row inserted in the middle
// renames all those after it.
INSTANTIATE_TEST_SUITE_P(Cases, Narrowing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// An OR or XOR of 24 or 32 bits whose operands can share no set bit is
// their sum; where they may, or where one side may be set in one byte
// only, or the values are shorts, it stays. (The machine runs before and
// after must agree, as above.)
TEST(NarrowingSums, DisjointWideOperandsAreAddedOthersStay) {
  // In the first row one side keeps the even bits and the other, shifted left, the odd ones, so no
  // carry can arise. In the fifth the masks share 00FF0000h: if both sides have those bits set, OR
  // gives 00FF0000h but a sum 01FE0000h. In the sixth the right shift is signed: x = -1 and y = 1
  // give -1 by OR, but 65535 by addition. The last two have disjoint operands and stay for their
  // width or single byte alone.
  const struct {
    const char* function;
    const char* call;
    bool added;
  } cases[] = {
      {"unsigned long f(unsigned long x, unsigned long y)"
       " { return ((x >> 1) & 0x55555555UL) | ((y & 0x55555555UL) << 1); }",
       "f((unsigned long)X, (unsigned long)Y)", true},
      {"unsigned long f(unsigned long x, unsigned long y) { return (x >> 16) | (y << 16); }",
       "f((unsigned long)X, (unsigned long)Y)", true},
      {"unsigned long f(unsigned long x, unsigned long y) { return (x & 0xFF00FF00UL) ^ (y & 0x00FF00FFUL); }",
       "f((unsigned long)X, (unsigned long)Y)", true},
      {"unsigned f(unsigned x, unsigned y) { return ((x & 0x0F0F0Fu) << 4) | ((y >> 4) & 0x0F0F0Fu); }",
       "f((unsigned)X, (unsigned)Y)", true},
      {"unsigned long f(unsigned long x, unsigned long y) { return (x & 0x0FFF0000UL) | (y & 0x00FFFF00UL); }",
       "f((unsigned long)X, (unsigned long)Y)", false},
      {"long f(long x, long y) { return (x >> 16) | (y << 16); }", "f((long)X, (long)Y)", false},
      {"unsigned long f(unsigned long x, unsigned long y) { return (x << 8) | (y >> 24); }",
       "f((unsigned long)X, (unsigned long)Y)", false},
      {"unsigned short f(unsigned short x, unsigned short y)"
       " { return (unsigned short)((unsigned short)(x << 8) | (unsigned short)(y >> 8)); }",
       "f((unsigned short)X, (unsigned short)Y)", false},
  };
  for (const auto& c : cases) {
    Narrowed n = narrow(c.function, calls(c.call, kValues));
    // The trace decides in both directions. A row that is not to be added is judged by this
    // message alone, as the dump is searched only for the others.
    EXPECT_EQ(n.trace.find(" added as ") != std::string::npos, c.added) << c.function << "\n" << n.trace;
    if (c.added) EXPECT_TRUE(holds_in_order(n.after, {"ADD\\n"})) << n.after;
  }
}

// A local variable whose later reads use only its low bits is assigned a
// value computed at that width: along a chain of statements, around a
// loop, through an arithmetic shift. One read of all its bits anywhere
// after (a return, a test) keeps it whole. (The machine runs before and
// after must agree, as above.)
TEST(NarrowingAcrossStatements, AVariableIsComputedAtTheWidthItsReadsUse) {
  // In the first row the return reads bit 0. Going backwards, the shifts by 1, 2 and 4 widen the
  // bits needed to 2, 4 and 8, so the statement shifting by 8 still has to deliver only 8 bits. It
  // reads 16 itself, so the first statement is kept in 16. In the last row the test needs all of
  // y: x = 256 gives y = 768, whose low byte is 0, and a test of that byte would return 0 instead
  // of 1.
  const struct {
    const char* function;
    const char* call;
    std::vector<const char*> kept;  // in the trace, last statement first; none: nothing kept narrower
  } cases[] = {
      {"unsigned char f(unsigned long x) { x ^= x >> 16; x ^= x >> 8; x ^= x >> 4; x ^= x >> 2; x ^= x >> 1;"
       " return (unsigned char)(x & 1u); }",
       "f((unsigned long)X * 65599UL)",
       {"kept in 8 bits", "kept in 8 bits", "kept in 8 bits", "kept in 8 bits", "kept in 16 bits"}},
      {"unsigned char f(unsigned long x, unsigned char n) { unsigned long y = 0; n %= 9;"
       " while (n--) y = y * 5 + x; return (unsigned char)y; }",
       "f((unsigned long)X * 977UL, (unsigned char)Y)",
       {"kept in 8 bits"}},
      {"signed char f(long x) { long y = x >> 4; y = y + 3; return (signed char)y; }",
       "f((long)X * 4099L)",
       {"kept in 8 bits"}},
      {"unsigned short f(unsigned long x) { unsigned long y = (x << 3) ^ (x >> 5); return (unsigned short)y; }",
       "f((unsigned long)X * 65599UL)",
       {"kept in 16 bits"}},
      {"unsigned long f(unsigned long x) { x ^= x >> 16; x ^= x >> 8; return x; }",
       "f((unsigned long)X * 65599UL)",
       {}},
      {"unsigned char f(unsigned long x) { unsigned long y = x * 3; if (y) return 1; return (unsigned char)y; }",
       "f((unsigned long)X)",
       {}},
  };
  for (const auto& c : cases) {
    Narrowed n = narrow(c.function, calls(c.call, kValues));
    std::vector<const char*> kept;
    for (const char* k : c.kept) kept.push_back(k);
    // An empty list would hold for any trace, so the rows where nothing may be kept narrower need
    // this explicit check that the message is absent. For the other rows the messages must appear
    // in the given order, but further ones between them do no harm.
    if (kept.empty()) EXPECT_EQ(n.trace.find(" kept in "), std::string::npos) << c.function << "\n" << n.trace;
    else EXPECT_TRUE(holds_in_order(n.trace, kept)) << c.function << "\n" << n.trace;
  }
}

// With -noopt the module passes through as it came.
TEST(NarrowingSwitch, NooptLeavesTheConversions) {
  // Nothing is run here, so the C text needs no main: equal dumps already mean an unchanged tree.
  // The function is an XOR of two bytes kept as a byte, a form the table above expects to be
  // narrowed under the default switches, so a pass that ignored the switch would show.
  TestFolder dir("narrow_noopt");
  auto ir1 = compile_c(dir, "unsigned char f(unsigned char a, unsigned char b) { return (unsigned char)(a ^ b); }");
  // This check is fatal, unlike most above, because the module is dereferenced below.
  ASSERT_TRUE(ir1);
  std::string trace;
  auto ir2 = optimise_file(dir / "t.ir1", dir / "t.ir2", "12,", &trace);
  ASSERT_TRUE(ir2);
  EXPECT_EQ(dump(*ir2), dump(*ir1));
  // The trace is checked besides the dump, so a narrowing that is reported but leaves the dump as
  // it was fails too.
  EXPECT_EQ(trace.find("narrowed"), std::string::npos) << trace;
}

}  // namespace
}  // namespace velmora::opt::test
