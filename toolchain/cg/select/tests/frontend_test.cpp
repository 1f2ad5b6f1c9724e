// Real input: small C functions compiled by vexafe, the compiler's first
// pass, and selected from its .ir1 file. Every one parses to the end of the
// module without an internal error, whatever construct it holds.
#include "process.h"
#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

// Takes C source through two passes: compile() writes it to the test's temporary folder and runs
// vexafe there as a separate process, then run_file() selects code from the resulting file
// in-process. The programs come from a table, one test for each entry. The checks ask only that
// selection ends cleanly and yields functions, not which operations it picks.
struct FrontEnd : SelectFixture {
  // vexafe's intermediate file of the source; empty with the messages on failure.
  fs::path compile(const std::string& source, std::string* messages) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before vexafe opens it.
    std::ofstream(dir / "t.c") << source;
    platform::SpawnOptions o;
    // The file names are relative and resolve against workDir, so the outputs land in the folder
    // that TearDown removes.
    o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexafe").string(), "t.c", "t.lis", "t.ir1", ""};
    o.workDir = dir.string();
    o.mergeErrors = true;
    platform::RunResult r = platform::runProcess(o, 60000);
    *messages = r.output;
    // The exit code counts only if the process exited by itself; otherwise the empty path tells
    // the caller to stop.
    return r.status.exited && r.status.code == 0 ? dir / "t.ir1" : fs::path();
  }
};

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct Program {
  const char* name;
  const char* source;
};

const Program kPrograms[] = {
    {"arithmetic",
     "int g; int add(int a, int b) { return a + b; }\n"
     "void f(void) { g = add(1, 2) * 7 - g / 3 + (g % 8) - (g << 2) + (g >> 1); }\n"},
    {"chars", "char c; unsigned char u; void f(void) { if (c == 5) c = 3; if (u < 200) u++; c = c & 0x7f; }\n"},
    {"longs", "long l; unsigned long ul; short s; void f(void) { l = l * 3 + s; ul = ul / 256; s = (short)l; }\n"},
    {"loops",
     "int n; int f(int k) { int i, t = 0; for (i = 0; i < k; i++) t += i; while (t > 100) t -= 7;\n"
     "  do t++; while (t < 3); return t; }\n"},
    {"switch",
     "int f(int x) { switch (x) { case 3: return 1; case 1: return 2; case 2: x = 4; break;\n"
     "  default: x = 0; } return x; }\n"},
    {"pointers",
     "int a[10]; int *p; struct S { int x; char y; } s, *ps;\n"
     "void f(void) { p = &a[2]; *p = 4; a[1] = *p + a[0]; s.x = 1; ps = &s; ps->y = 2; }\n"},
    {"conditions", "int x, y; int f(void) { return (x < y) + (x == y && y != 0) + !x + (x || y); }\n"},
    {"calls",
     "int h(char c, long l, int i); void g(void);\n"
     "int f(void) { g(); return h('a', 5L, h(1, 2, 3)); }\n"},
    {"floats", "float a, b; int i; void f(void) { a = a * b + 1.5f; i = (int)a; b = i; if (a > b) a = -a; }\n"},
    {"structs",
     "struct P { int x, y; }; struct P p, q; struct P get(void);\n"
     "void f(void) { p = q; q = get(); p.y = get().x; }\n"},
    {"bitfields",
     "struct B { unsigned a : 3; unsigned b : 5; int c : 4; } b; int v;\n"
     "void f(void) { b.a = 5; b.b = b.a + 1; v = b.c; b.c = v; }\n"},
    {"strings", "char *s; const char *t = \"x\"; void f(void) { s = \"hello\"; }\n"},
    {"locals", "int f(void) { static int count; int k = 3; char buf[4]; buf[k & 3] = 1; return ++count + buf[1]; }\n"},
};

// FrontEnd already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Programs : public FrontEnd, public ::testing::WithParamInterface<Program> {};

TEST_P(Programs, SelectWithoutError) {
  std::string messages;
  fs::path ir = compile(GetParam().source, &messages);
  // This must be an ASSERT: without an intermediate file there is nothing to select.
  ASSERT_FALSE(ir.empty()) << messages;
  Selection s = run_file(ir);
  EXPECT_EQ(s.status, 0) << s.console;
  EXPECT_EQ(s.console.find("Internal Error"), std::string::npos) << s.console;
  // Each program in the table defines at least one function, so an empty list means no function
  // reached its end.
  EXPECT_FALSE(s.functions.empty());
  // Setting SELECT_DUMP prints the operation lists of passing programs as well.
  if (::testing::Test::HasFailure() || getenv("SELECT_DUMP")) std::cerr << s.all() << s.console;
}

INSTANTIATE_TEST_SUITE_P(C, Programs, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora::cg::testing
