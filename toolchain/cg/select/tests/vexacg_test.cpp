// vexacg run as a user runs it on a function with two mistakes: a division
// by the constant 0 and a case value given twice. Both are reported with
// their lines and the run fails; the module is still written.
#include "process.h"
#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

using namespace ir;

TEST_F(SelectFixture, ErrorsInAFunctionReachTheUserAndFailTheRun) {
  ModuleBuilder b;
  IrSymbol* x = b.global("x", b.i24);
  b.function("f");
  IrSymbol *d = b.label("D"), *l = b.label("L");
  b.begin();
  b.assign(b.id(x), b.op(nk::DIV, {b.id(x), b.k(0)}));
  b.statement(nk::CASE,
              {b.id(x), b.id(d),
               b.m.link(b.op(nk::SELECT, {b.k(5), b.id(l)}), b.m.link(b.op(nk::SELECT, {b.k(5), b.id(d)}), nullptr))});
  b.m.define_label(b.block, l, "t.c", ++b.line);
  b.m.define_label(b.block, d, "t.c", ++b.line);
  b.end();
  std::string error;
  ASSERT_TRUE(write_ir_file(b.m, (dir / "t.ir2").string(), &error)) << error;
  std::ofstream(dir / "t.c") << "int x;\nvoid f(void) { x = x / 0;\n  switch (x) { case 5: case 5: ; } }\n";
  platform::SpawnOptions o;
  o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexacg").string(), "t.ir2", "t.src", "0"};
  o.workDir = dir.string();
  o.environment = {"OSTRAARG"};
  o.mergeErrors = true;
  platform::RunResult r = platform::runProcess(o, 60000);
  EXPECT_EQ(r.status.code, 255) << r.output;
  EXPECT_NE(r.output.find("t.c(2) : ERROR (424) Division by zero\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("t.c(3) : ERROR (403) Case value \"5\" already defined\n"), std::string::npos) << r.output;
  EXPECT_NE(read_text(dir / "t.src").find("XDEF _x"), std::string::npos);
}

}  // namespace
}  // namespace velmora::cg::testing
