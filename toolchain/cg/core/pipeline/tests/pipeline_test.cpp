// The back end of each function, run as vexacg runs it in-process: code
// selection, the expansions and the pipeline over a module from the shared
// builder, the written assembly file read back. A stand-in for the phases
// lets a test change the instruction list where peephole would.
#include <cstring>
#include <memory>

#include "expand.h"
#include "pipeline.h"
#include "select_fixture.h"

namespace velmora::cg::testing {
namespace {

namespace nk = ir::nk;

// The machine's services with the phases a test wants changed.
struct Phases : CgServices {
  explicit Phases(CgServices& machineServices) : real(machineServices) {}
  CgServices& real;
  std::function<void(CgContext&)> atPeephole;

  CgOperation* gen_op(CgContext& cx, int operation, std::initializer_list<const CgOperand*> operands) override {
    return real.gen_op(cx, operation, operands);
  }
  CgOperation* gen_debug_op(CgContext& cx, std::string_view directive, const std::string& text,
                            CgRegister* reg) override {
    return real.gen_debug_op(cx, directive, text, reg);
  }
  void gen_instr(CgContext& cx, int descriptor, std::initializer_list<const CgOperand*> operands) override {
    real.gen_instr(cx, descriptor, operands);
  }
  const CgInstrDescriptor* find_instruction(const std::string& mnemonic) override {
    return real.find_instruction(mnemonic);
  }
  const CgInstrForm* match_instr_form(CgContext& cx, CgInstr* instruction) override {
    return real.match_instr_form(cx, instruction);
  }
  CgMachine* machine() override { return real.machine(); }
  void peephole(CgContext& cx, int section) override {
    real.peephole(cx, section);
    if (atPeephole) atPeephole(cx);
  }
};

struct Pipeline : SelectFixture {
  std::unique_ptr<CgPipeline> pipeline;
  std::unique_ptr<Phases> phases;
  std::function<void(CgContext&)> atPeephole;
  // Runs after each function's back end, while the run lives.
  std::function<void()> afterFunction;
  Selection result;

  // Compiles the module, however the run ends; the assembly file it wrote.
  std::string run_pipeline(const ir::IrModule& m, const std::string& options = "") {
    prepare = [&](CgContext& cx) {
      install_expansions(cx);
      CgSelector& s = selector(cx);
      pipeline = std::make_unique<CgPipeline>(cx, s);
      s.on_function_end = [this, backEnd = s.on_function_end](CgSelector& sel, CgOperation* head) {
        backEnd(sel, head);
        if (afterFunction) afterFunction();
      };
      phases = std::make_unique<Phases>(*cx.services);
      phases->atPeephole = atPeephole;
      cx.services = phases.get();
    };
    // Source interleave reads the source file the module names, from the
    // folder the compiler runs in.
    std::ofstream(dir / "t.c") << std::string(40, '\n');
    const fs::path here = fs::current_path();
    fs::current_path(dir);
    result = run(m, options);
    fs::current_path(here);
    return read_text(dir / "t.src");
  }
  // Compiles the module, which must succeed; the assembly file it wrote.
  std::string compile(const ir::IrModule& m, const std::string& options = "") {
    std::string src = run_pipeline(m, options);
    EXPECT_EQ(result.status, 0) << result.console;
    return src;
  }
};

// The lines of a text from the first that begins with `from` to the first
// after it that begins with `to`, both included; empty when not found.
std::string lines_between(const std::string& text, const std::string& from, const std::string& to) {
  size_t a = text.find("\n" + from);
  if (a == std::string::npos) return "";
  size_t b = text.find("\n" + to, a + 1);
  if (b == std::string::npos) return "";
  size_t end = text.find('\n', b + 1);
  return text.substr(a + 1, end == std::string::npos ? std::string::npos : end - a);
}

// f(char c, int i) { int k; short s; k = i; s = 1; } with the procedure
// flags given.
void one_function(ModuleBuilder& b, uint32_t flags = ir::pf::EXPORT) {
  b.global("g", b.i24);
  b.function("f", nullptr, flags);
  IrSymbol* c = b.parameter("c", b.i8);
  IrSymbol* i = b.parameter("i", b.i24);
  IrSymbol* k = b.frame("k", b.i24);
  IrSymbol* s = b.frame("s", b.i16);
  b.begin();
  b.assign(b.id(k), b.id(i));
  b.assign(b.id(s), b.k(1));
  (void)c;
  b.end();
}

TEST_F(Pipeline, AFunctionIsWrittenWithItsFrameAndSymbols) {
  ModuleBuilder b;
  one_function(b);
  const std::string src = compile(b.m, "16,");
  // The prologue after the entry label (inline, as with speed), the
  // epilogue before the RET. The short takes three bytes, the third above
  // it free, so that it is stored with one instruction.
  EXPECT_NE(src.find("_f:\n\tPUSH\tIX\n\tLD\tIX,0\n\tADD\tIX,SP\n\tPUSH\tBC\n\tPUSH\tBC\n"), std::string::npos) << src;
  EXPECT_NE(src.find("\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n"), std::string::npos) << src;
  EXPECT_EQ(lines_between(src, ";****", "; Stack"),
            ";**************************** _f ***************************\n"
            ";Name                         Addr/Register   Size   Type\n"
            ";c                                     IX+6      1   parameter\n"
            ";i                                     IX+9      3   parameter\n"
            ";k                                     IX-3      3   variable\n"
            ";s                                     IX-6      2   variable\n"
            "\n"
            "; Stack Frame Size: 12 (bytes)\n")
      << src;
  EXPECT_NE(src.find(";       Spill Code: 0 (instruction)\n"), std::string::npos);
}

TEST_F(Pipeline, WithoutSourceInterleaveOnlyTheHeaderCommentsAreWritten) {
  ModuleBuilder b;
  one_function(b);
  const std::string src = compile(b.m);
  EXPECT_NE(src.find(";**************************** _f ***************************\n"
                     ";Name                         Addr/Register   Size   Type\n"),
            std::string::npos)
      << src;
  EXPECT_EQ(src.find(";k "), std::string::npos) << src;
  EXPECT_EQ(src.find("Stack Frame Size"), std::string::npos) << src;
}

TEST_F(Pipeline, InterruptFunctionsReturnByTheirKind) {
  struct Case {
    uint32_t flags;
    const char* entry;  // what follows the entry label
    const char* exit;   // the lines ending the function
  } cases[] = {
      {ir::pf::EXPORT, "\tPUSH\tIX\n", "\tPOP\tIX\n\tRET\t\n"},
      {ir::pf::EXPORT | ir::pf::INTERRUPT, "\tPUSH\tIY\n\tEXX\t\n", "\tPOP\tIY\n\tEI\t\n\tRETI\t\n"},
      {ir::pf::EXPORT | ir::pf::NMI, "\tPUSH\tIY\n\tEXX\t\n", "\tPOP\tIY\n\tRETN\t\n"},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    one_function(b, c.flags);
    const std::string src = compile(b.m);
    EXPECT_NE(src.find(std::string("_f:\n") + c.entry), std::string::npos) << c.flags << "\n" << src;
    EXPECT_NE(src.find(c.exit), std::string::npos) << c.flags << "\n" << src;
  }
}

TEST_F(Pipeline, NoOptimisationLeavesOutTheOptionalPhases) {
  ModuleBuilder b;
  one_function(b);
  auto trace = [&](const std::string& options) {
    compile(b.m, options);
    std::string phaseLines, line;
    std::istringstream in(result.console);
    while (std::getline(in, line))
      if (line.rfind("-----", 0) == 0 || line.rfind("<-----", 0) == 0) phaseLines += line + "\n";
    return phaseLines;
  };
  EXPECT_EQ(trace("25,"),
            "----- jmpopt\n-----> mdiopt\n<----- mdiopt\n-----> cse\n<----- cse\n-----> mdiopt\n<----- mdiopt\n"
            "----- gcolor\n-----> mdiopt\n<----- mdiopt\n-----> cross jump\n<----- cross jump\n"
            "-----> reaching definitions\n<----- reaching definitions\n----- done\n");
  EXPECT_EQ(trace("25,12,"),
            "----- jmpopt\n-----> mdiopt\n<----- mdiopt\n----- gcolor\n-----> mdiopt\n<----- mdiopt\n----- done\n");
}

// The code section's last line, and the one before it.
CgInstr* code_last(CgContext& cx) { return cx.sections[find_space(cx, sec::CODE_SECT)].last; }

TEST_F(Pipeline, AFunctionEndingInAJumpGetsNoEpilogue) {
  ModuleBuilder b;
  one_function(b);
  // What an optimiser leaves of an endless loop: the RET after it is gone.
  atPeephole = [](CgContext& cx) {
    Section& s = cx.sections[cx.current];
    CgInstr* ret = s.last;
    ASSERT_TRUE(ret && ret->instruction == instruction_descriptor(ins::RET));
    s.last = ret->prev;
    s.last->next = nullptr;
    CgOperand self{};
    make_local_label(cx, self);
    gen_instr(cx, ins::JMP, {&self});
  };
  const std::string src = compile(b.m);
  EXPECT_EQ(src.find("POP\tIX"), std::string::npos) << src;
  EXPECT_NE(src.find("\tJMP\tL__"), std::string::npos) << src;
}

TEST_F(Pipeline, TheEpilogueGoesBeforeAReturnThatANopAndALabelFollow) {
  ModuleBuilder b;
  one_function(b);
  atPeephole = [](CgContext& cx) {
    gen_instr(cx, ins::NOP, {});
    CgOperand label{};
    make_local_label(cx, label);
    EMIT(cx, ".DEFINE_LABEL", {label.symbol->name, &label});
  };
  const std::string src = compile(b.m);
  EXPECT_NE(src.find("\tLD\tSP,IX\n\tPOP\tIX\n\tRET\t\n\tNOP\t\nL__"), std::string::npos) << src;
}

TEST_F(Pipeline, AnInternalCheckEndsTheRunAndLeavesTheFunctionsWritten) {
  // The checks of colouring, spilling, rewriting and results, each raised
  // while the second function's code is finished.
  const struct {
    int module, check;
    const char* code;
  } checks[] = {{12, 0, "1200"}, {12, 1, "1201"}, {12, 2, "1202"}, {12, 5, "1205"}, {24, 1, "2401"}, {30, 4, "3004"}};
  for (const auto& c : checks) {
    ModuleBuilder b;
    one_function(b);
    IrSymbol* g = b.global("h", b.i24);
    b.function("second");
    b.begin();
    b.assign(b.id(g), b.k(2));
    b.end();
    int functions = 0;
    atPeephole = [&](CgContext& cx) {
      if (++functions == 2) internal_error(cx, c.module, c.check);
    };
    const std::string src = run_pipeline(b.m);
    EXPECT_EQ(result.status, 255) << c.code;
    EXPECT_NE(result.console.find(std::string("Internal Error(") + c.code + ") On line "), std::string::npos)
        << result.console;
    EXPECT_NE(result.console.find(" of \"t.c\"\n"), std::string::npos) << result.console;
    // The first function stays in the file, whole; nothing of the second.
    EXPECT_NE(src.find("_f:\n"), std::string::npos) << c.code << "\n" << src;
    EXPECT_NE(src.find("\tRET\t\n"), std::string::npos) << c.code << "\n" << src;
    EXPECT_EQ(src.find("_second:"), std::string::npos) << c.code << "\n" << src;
  }
}

TEST_F(Pipeline, CalleeRegistersFollowTheCallsOfEarlierFunctions) {
  ModuleBuilder b;
  IrSymbol* e = b.external("e", b.voidType);
  // a uses BC through a long; b calls a; c calls the external e; m1 and m2
  // call each other.
  IrSymbol* l = b.global("l", b.i32);
  IrSymbol* fa = b.function("a");
  b.begin();
  b.assign(b.id(l), b.op(nk::ADD, {b.id(l), b.id(l)}));
  b.end();
  b.function("b");
  b.begin();
  b.statement(nk::CALL, {b.id(fa), b.arguments({})});
  b.end();
  b.function("c");
  b.begin();
  b.statement(nk::CALL, {b.id(e), b.arguments({})});
  b.end();
  IrSymbol* m2 = b.external("m2", b.voidType, ir::vf::EXPORT);
  IrSymbol* m1 = b.function("m1");
  b.begin();
  b.statement(nk::CALL, {b.id(m2), b.arguments({})});
  b.end();
  b.function("m2");
  b.begin();
  b.statement(nk::CALL, {b.id(m1), b.arguments({})});
  b.end();
  uint8_t all[kFixedSetBytes], set[kFixedSetBytes];
  std::memset(all, 0xFF, sizeof all);
  const std::string everything(reinterpret_cast<const char*>(all), sizeof all);
  auto registers = [&](const char* name) {
    callee_registers(*pipeline, name, set);
    return std::string(reinterpret_cast<const char*>(set), sizeof set);
  };
  int functions = 0;
  afterFunction = [&] {
    if (++functions == 1) {
      EXPECT_EQ(registers("_b"), everything);  // not compiled yet
      return;
    }
    if (functions < 5) return;
    const std::string ofA = registers("_a");
    EXPECT_NE(ofA, everything);
    EXPECT_EQ(registers("_b"), ofA);  // b adds nothing of its own but the call
    EXPECT_EQ(registers("_c"), everything);
    EXPECT_EQ(registers("_m1"), registers("_m2"));
    EXPECT_NE(registers("_m1"), everything);
    EXPECT_EQ(registers("_unknown"), everything);
    // Without inter-procedural usage every callee may change everything.
    pipeline->cx.sw.interproc = 0;
    EXPECT_EQ(registers("_a"), everything);
  };
  compile(b.m, "172,");
  EXPECT_EQ(functions, 5);
}

}  // namespace
}  // namespace velmora::cg::testing
