// vexafe as vexacc runs it: OSTRAARG or the command line, the pass options,
// the exit status, the intermediate file (none after an error), the C
// listing, the kept preprocessed file and the messages at their lines.
#include <gtest/gtest.h>

#include <chrono>

#include "fe_test_util.h"
#include "module.h"

namespace velmora::fe::test {
namespace {

namespace fs = std::filesystem;

class Vexafe : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = makeTempDir("vexafe"); }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::string& text) { writeFile(dir_ / name, text); }
  // Runs as the driver does: the four arguments in OSTRAARG.
  int run(const std::string& source, const std::string& options) {
    std::string env = "\"" + source + "\" \"a.lis\" \"a.ir1\" " + options + " ";
    return runVexafe(dir_, {}, &out_, env, true);
  }
  bool has(const std::string& name) const { return fs::exists(dir_ / name); }
  fs::path dir_;
  std::string out_;
};

TEST_F(Vexafe, DefinesArriveAsZeroAndTheFileReadsBack) {
  // vexacc -define:A -define:B gives pass 1 "106:B=0,106:A=0,".
  write("a.c", "#if A == 0 && B == 0\nint main(void) { return 0; }\n#else\n#error not both\n#endif\n");
  EXPECT_EQ(run("a.c", "106:B=0,106:A=0,"), 0) << out_;
  EXPECT_EQ(out_, "");
  ASSERT_TRUE(has("a.ir1"));
  std::string error;
  auto m = ir::read_ir_module((dir_ / "a.ir1").string(), &error);
  ASSERT_TRUE(m) << error;
  EXPECT_STREQ(m->source_name(), "a.c");
}

TEST_F(Vexafe, ErrorsGiveTheirLineExit255AndNoIntermediateFile) {
  struct {
    const char* source;
    const char* first;  // the first message line
  } cases[] = {
      {"int main(void)\n{\n  return x;\n}\n", "a.c(3,10) : ERROR (203) \"x\" undeclared\n"},
      {"int f(void) {\n  int a = 1\n  return a;\n}\n", "a.c(3,3) : ERROR (200) Expected \";\" before \"return\"\n"},
      {"#include \"missing.h\"\n", "a.c(1,2) : ERROR (50) Cannot find include file \"missing.h\"\n"},
      {"int a[-1];\n", "a.c(1,7) : ERROR (215) Array size must be positive\n"},
      {"\n\nstruct s { int a; } v;\nint g(void) { return v.b; }\n", "a.c(4,23) : ERROR (307) No member named \"b\"\n"},
  };
  for (auto& c : cases) {
    write("a.c", c.source);
    write("a.ir1", "stale");
    EXPECT_EQ(run("a.c", ""), 255) << c.source;
    EXPECT_EQ(out_.substr(0, out_.find('\n') + 1), c.first) << c.source;
    EXPECT_FALSE(has("a.ir1")) << c.source;
  }
}

TEST_F(Vexafe, WarningsAreTheExitStatus) {
  write("a.c", "int f(void) { int *p = 1; return g() + *p; }\n");
  EXPECT_EQ(run("a.c", ""), 2) << out_;
  EXPECT_TRUE(has("a.ir1"));
  // NOWARN: none reported, none counted.
  EXPECT_EQ(run("a.c", "233,"), 0) << out_;
  EXPECT_EQ(out_, "");
  // "#pragma warning disable" on this pass's own number.
  write("a.c", "#pragma warning disable 303\nint f(void) { int *p = 1; return *p; }\n");
  EXPECT_EQ(run("a.c", ""), 0) << out_;
}

TEST_F(Vexafe, OptionsTheTargetCannotDoAreRefused) {
  write("a.c", "int x;\n");
  EXPECT_EQ(run("a.c", "104:64,"), 255);
  EXPECT_EQ(out_, "vexafe : ERROR (5) DOUBLESIZE of 64 bits is not supported by the Vexa code generator\n");
  EXPECT_EQ(run("a.c", "5:16,"), 255);
  EXPECT_EQ(run("a.c", "217:maybe,"), 255);
  EXPECT_EQ(run("a.c", "5:24,100:8,101:16,102:32,103:32,104:32,120:16,"), 0) << out_;
  // Bit-field packing comes from the project as a word; the driver passes it on.
  for (const char* pack : {"220:compatible,", "220:tight,", "220:Normal,", "220:1,"})
    EXPECT_EQ(run("a.c", pack), 0) << pack << out_;
  EXPECT_EQ(run("a.c", "220:loose,"), 255);
  EXPECT_EQ(run("nosuch.c", ""), 255);
  EXPECT_EQ(out_, "vexafe : ERROR (2) Cannot open source file \"nosuch.c\"\n");
}

TEST_F(Vexafe, CommandLineTempPathKeepIAndIncludes) {
  write("inc/h.h", "#define ANSWER 42\n");
  write("a.c", "#include <h.h>\nint x = ANSWER;\n");
  fs::create_directories(dir_ / "tmp");
  // The arguments on the command line; the folder lists split at ';' and ','.
  std::string console;
  EXPECT_EQ(runVexafe(dir_, {"a.c", "a.lis", "a.ir1", "31:\"none;inc\",15:tmp,183,"}, &console), 0) << console;
  EXPECT_TRUE(fs::exists(dir_ / "tmp/a.ir1"));
  EXPECT_FALSE(has("a.ir1"));
  EXPECT_EQ(readFile(dir_ / "a.i"), "#line 2 \"a.c\"\nint x = 42;\n");
}

TEST_F(Vexafe, Listing) {
  write("h.h", "#define TWICE(x) ((x) * 2)\nint h;\n");
  write("a.c", "#include \"h.h\"\nint y = TWICE(3);\nint z = q;\n");
  EXPECT_EQ(run("a.c", "18,"), 255);
  std::string lis = readFile(dir_ / "a.lis");
  EXPECT_NE(lis.find("    2  int y = TWICE(3);\n    3  int z = q;\n"
                     "*** ERROR (203) \"q\" undeclared\n"),
            std::string::npos)
      << lis;
  EXPECT_EQ(lis.find("int h;"), std::string::npos) << lis;
  EXPECT_NE(lis.find("1 error(s), 0 warning(s)"), std::string::npos) << lis;
  // With included files and macro expansion.
  EXPECT_EQ(run("a.c", "18,6,225,"), 255);
  lis = readFile(dir_ / "a.lis");
  EXPECT_NE(lis.find("      -- h.h\n    1+ #define TWICE(x) ((x) * 2)\n    2+ int h;\n"), std::string::npos) << lis;
  EXPECT_NE(lis.find("    2  int y = TWICE(3);\n      = int y = ((3) * 2);\n"), std::string::npos) << lis;
  // Pages: a heading with the page number.
  EXPECT_EQ(run("a.c", "18,227,"), 255);
  lis = readFile(dir_ / "a.lis");
  EXPECT_EQ(lis.find("Tarvane Vexa ANSI C Compiler 3.4   a.c   14-Nov-2023 22:13:20   Page 1\n\n"), 0u) << lis;
}

// A header that includes itself down to the nesting limit, with warnings
// in a line of its own at every level: the listing with includes shows the
// header at each level and every message once, in about the time the
// compile takes without a listing (it once walked all the messages of a
// line again at every level: seconds for this input).
TEST_F(Vexafe, ListingOfDeeplyNestedIncludesShowsEachMessageOnce) {
  std::string constants = "'ab'";
  for (int i = 1; i < 100; ++i) constants += "+'ab'";
  write("h.h", "#if " + constants + "\n#endif\n#include \"h.h\"\n");
  write("a.c", "#include \"h.h\"\n");
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  };
  auto timed = [&](const std::string& options, std::chrono::duration<double>& took) {
    const auto start = std::chrono::steady_clock::now();
    const int status = run("a.c", options);
    took = std::chrono::steady_clock::now() - start;
    return status;
  };
  std::chrono::duration<double> plain{}, listed{};
  EXPECT_EQ(timed("19,", plain), 255);
  EXPECT_EQ(timed("18,6,", listed), 255);
  EXPECT_NE(out_.find("h.h(3,2) : ERROR (52) #include nested more than 200 deep"), std::string::npos);
  const std::string lis = readFile(dir_ / "a.lis");
  EXPECT_EQ(count(lis, "    3+ #include \"h.h\"\n"), 199u);  // a.c is the first of the 200
  EXPECT_EQ(count(lis, "*** "), count(out_, "\n"));
  EXPECT_NE(lis.find(std::to_string(count(out_, "\n") - 1) + " warning(s)"), std::string::npos);
  EXPECT_LT(listed.count(), 2 * plain.count() + 1.0) << "without the listing " << plain.count() << " s";
}

// A module far larger than the writer holds at once (thousands of functions
// and a long constant table) goes to the file as it is lowered: the file
// reads back whole and writes back byte for byte, holds every function and
// every table value, and no temporary is left beside it; an error late in
// such a module leaves no file either.
TEST_F(Vexafe, ALargeModuleReadsBackWholeAndLeavesNoTemporary) {
  constexpr int kFunctions = 3000, kNumbers = 60000;
  std::string src = "int c, d, e;\nstruct s { int a; char b; } rec;\n";
  for (int i = 0; i < kFunctions; ++i) {
    src += "int f" + std::to_string(i) + "(int a){ static int n; int b = a * c + d; if (b > 100) b -= 7; n++; return " +
           (i ? "f" + std::to_string(i - 1) + "(b ^ e) + rec.a" : std::string("b ^ e")) + "; }\n";
  }
  src += "const unsigned char tab[] = {";
  for (int i = 0; i < kNumbers; ++i) src += std::to_string((i * 37 + i / 7) & 255) + (i % 16 == 15 ? ",\n" : ", ");
  src += "};\n";
  // Constants of other shapes, in a table and in a function's static one.
  constexpr int kMixed = 300;
  auto mixedValue = [](int i) { return i % 3 == 0 ? -i : i % 3 == 1 ? int(int8_t(i + 200)) : 70000 + i; };
  std::string mixed;
  for (int i = 0; i < kMixed; ++i) {
    mixed += i % 3 == 0   ? "-" + std::to_string(i)
             : i % 3 == 1 ? "(signed char)" + std::to_string(i + 200)
                          : "BIG + " + std::to_string(i);
    mixed += ", ";
  }
  src += "enum { BIG = 70000 };\nlong mix[] = {" + mixed + "};\n";
  src += "long g(int i) { static long loc[] = {" + mixed + "}; return loc[i]; }\n";
  write("a.c", src);
  ASSERT_EQ(run("a.c", "206,121:VexaR26,"), 0) << out_;
  std::string bytes = readFile(dir_ / "a.ir1");
  ASSERT_GT(bytes.size(), size_t(4) << 20);
  std::string error;
  auto m = ir::read_ir_module((dir_ / "a.ir1").string(), &error);
  ASSERT_TRUE(m) << error;
  EXPECT_EQ(ir::write_ir(*m), bytes);
  int procedures = 0;
  const ir::IrNode* table = nullptr;
  std::vector<const ir::IrNode*> mixedTables;
  for (const ir::IrBlock* b : m->blocks) {
    for (const ir::IrNode* n = b->firstNode; n; n = n->next) {
      if (n->nodeClass != ir::nk::DECLARATION) continue;
      if (n->symbol->symbolKind == ir::sk::PROCEDURE) ++procedures;
      if (n->symbol->name && std::string(n->symbol->name) == "tab") table = n->child[0];
      if (n->symbol->name && (std::string(n->symbol->name) == "mix" || std::string(n->symbol->name) == "loc"))
        mixedTables.push_back(n->child[0]);
    }
  }
  EXPECT_EQ(procedures, kFunctions + 1);
  ASSERT_EQ(mixedTables.size(), 2u);
  for (const ir::IrNode* list : mixedTables) {
    int k = 0, bad = 0;
    for (const ir::IrNode* e = list->child[0]; e; e = e->next, ++k) {
      if (!e->datum || e->datum->intValue != mixedValue(k)) ++bad;
    }
    EXPECT_EQ(k, kMixed);
    EXPECT_EQ(bad, 0);
  }
  ASSERT_TRUE(table);
  ASSERT_EQ(table->nodeClass, ir::nk::LIST);
  int i = 0, wrong = 0;
  for (const ir::IrNode* e = table->child[0]; e; e = e->next, ++i) {
    if (!e->datum || e->datum->intValue != ((i * 37 + i / 7) & 255)) ++wrong;
  }
  EXPECT_EQ(i, kNumbers);
  EXPECT_EQ(wrong, 0);
  auto leftovers = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
      n += entry.path().filename().string().find(".tmp") != std::string::npos;
    return n;
  };
  EXPECT_EQ(leftovers(), 0);

  write("a.c", src + "int late = ;\n");
  EXPECT_EQ(run("a.c", "206,121:VexaR26,"), 255);
  EXPECT_FALSE(has("a.ir1"));
  EXPECT_EQ(leftovers(), 0);
}

}  // namespace
}  // namespace velmora::fe::test
