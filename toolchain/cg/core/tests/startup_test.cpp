// The start-up's names and paths, the section passes, inline assembly and
// the debug records.
#include "cg_fixture.h"

namespace velmora::cg {
namespace {

using namespace ir;
using Startup = testing::CgFixture;

TEST_F(Startup, ModuleNamesAndPaths) {
  EXPECT_EQ(module_tag("a.src"), "a");
  EXPECT_EQ(module_tag("/home/ann/modulename.src"), "ulename");
  EXPECT_EQ(module_tag("1test.src"), "1test");
  struct Case {
    const char* folder;
    const char* path;
    const char* result;
  } cases[] = {
      {"/home/ann/proj", "/home/ann/src/test.c", "../src/test.c"},
      {"/home/ann/src", "/home/ann/src/test.c", "./test.c"},
      {"/home/ann/", "/other/test", "../../other/test"},
      {"/home/ann", "src/test.c", "./src/test.c"},
      {"/home/ann", "../test.c", "../test.c"},
  };
  for (const Case& c : cases) EXPECT_EQ(relativize_path(c.folder, c.path), c.result) << c.path;
}

TEST_F(Startup, SectionsAreWrittenOnlyWithContent) {
  EXPECT_EQ(flushed(), "");  // only segment lines: nothing
  select_space(cx, sec::DATA_SECT);
  EMIT(cx, ".DEFINE_BYTE", {1});
  EXPECT_EQ(flushed(), "\tSEGMENT BSS\n\tDB\t1\n");
  EMIT(cx, ".DEFINE_BYTE", {2});
  // The same section again: no second segment line.
  EXPECT_EQ(flushed(), "\tSEGMENT BSS\n\tDB\t1\n\tDB\t2\n");
}

// A machine description that knows LD, DJNZ, JP, JR and RET and takes every
// operand shape as a form.
struct FakeMachine : CgServices {
  CgInstrDescriptor ld{"LD", 8, 2, nullptr, 0}, djnz{"DJNZ", 8, 1, nullptr, 0}, jp{"JP", 8, 2, nullptr, 0},
      jr{"JR", 8, 2, nullptr, 0}, ret{"RET", 8, 1, nullptr, 0};
  CgInstrForm any{};
  std::vector<CgInstr> seen;
  const CgInstrDescriptor* find_instruction(const std::string& m) override {
    for (CgInstrDescriptor* d : {&ld, &djnz, &jp, &jr, &ret})
      if (m == d->mnemonic) return d;
    return nullptr;
  }
  const CgInstrForm* match_instr_form(CgContext&, CgInstr* i) override {
    seen.push_back(*i);
    return &any;
  }
};

TEST_F(Startup, InlineAssembly) {
  select_space(cx, sec::CODE_SECT);
  emit_asm_text(cx, "\tld a,b\n");  // no instruction forms yet: text only
  EXPECT_EQ(cx.sections[cx.current].last->kind, CgInstr::Directive);

  FakeMachine machine;
  cx.services = &machine;
  struct Case {
    const char* text;
    bool recognised;
  } cases[] = {{"\tld a,b\n", true},      {"\tld.lil a,(hl)\n", false}, {"\tret z\n", false},   {"\tret\n", true},
               {"\tld a,5(ix)\n", true},  {"\tld a,(ix-5)\n", true},    {"\tld a,%1F\n", true}, {"\tld a,1Fh\n", true},
               {"\tjp nz, done\n", true}, {"\tjr nz, done\n", true}};
  for (const Case& c : cases) {
    machine.seen.clear();
    emit_asm_text(cx, c.text);
    CgInstr* last = cx.sections[cx.current].last;
    EXPECT_EQ(last->kind == CgInstr::AsmInstruction, c.recognised) << c.text;
    EXPECT_STREQ(last->text, c.text);
  }
  auto operand = [&](const char* text, int slot) {
    machine.seen.clear();
    emit_asm_text(cx, text);
    return *machine.seen.back().operands[slot];
  };
  EXPECT_EQ(operand("\tld a,5(ix)\n", 1).mode, am::INDEXED);
  EXPECT_EQ(operand("\tld a,5(ix)\n", 1).value, 5);
  EXPECT_EQ(operand("\tld a,(ix-5)\n", 1).value, 5);
  EXPECT_EQ(operand("\tld a,%1F\n", 1).value, 31);
  EXPECT_EQ(operand("\tld a,1Fh\n", 1).value, 31);
  EXPECT_EQ(operand("\tjp nz, done\n", 0).mode, am::condition(0));
  EXPECT_EQ(operand("\tjp nz, done\n", 1).mode, am::ABSADDR);
  EXPECT_EQ(operand("\tjr nz, done\n", 1).mode, am::SYMADDR);
  machine.seen.clear();
  emit_asm_text(cx, "loop: djnz loop\n");
  CgInstr* last = cx.sections[cx.current].last;
  ASSERT_EQ(last->prev->directive, find_directive(cx, ".DEFINE_LABEL"));
  EXPECT_EQ(last->prev->extra.label, asm_label_symbol(cx, "loop"));
  EXPECT_EQ(machine.seen.back().operands[0]->symbol, asm_label_symbol(cx, "loop"));
  EXPECT_EQ(machine.seen.back().operands[0]->mode, am::SYMADDR);
  cx.services = nullptr;
}

TEST_F(Startup, VariableReferencesInInlineAssembly) {
  IrSymbol* x = m.variable("_x", m.integer_type(0, 255));
  cx.staticVariables.push_back(x);
  IrSymbol* r = m.variable("r", m.integer_type(0, 255));
  r->staticLevel = 1;
  r->lexicalLevel = 1;
  IrRegisterBinding binding{};
  binding.operand.reg = &cx.registers[reg::B];
  r->registerBindings = &binding;
  cx.functionVariables.push_back(r);
  EXPECT_EQ(expand_asm_text(cx, "\tld a,\\x\n"), "\tld a,_x\n");
  EXPECT_EQ(expand_asm_text(cx, "\tld a,\\r\n"), "\tld a,B\n");
  EXPECT_EQ(expand_asm_text(cx, "\tld a,\\nope\n"), "\tld a,\n");
  EXPECT_NE(console().find("ERROR (427) Variable \"nope\" in asm statement not defined"), std::string::npos);
}

// Debug records at file scope.
std::string records(testing::CgFixture& f, IrSymbol* s) {
  size_t start = f.output().size();
  gen_symbol_records(f.cx, s);
  f.cx.lastWritten = f.cx.current;
  return f.flushed().substr(start);
}

TEST_F(Startup, TypeCodes) {
  IrType* i8 = m.integer_type(-128, 127);
  IrType* i16 = m.integer_type(-32768, 32767);
  struct Case {
    IrType* type;
    int32_t code;
  } cases[] = {
      {m.pointer_to(m.character_type()), 34},
      {m.array_of(i16, 0, 9), 99},
      {m.pointer_to(m.qualified(qa::CONST, i8)), 6 << 5 | 2},
      {m.pointer_to(m.integer_type(0, 1)), 16},
      {m.qualified(qa::VOID, i8), 1},
      {m.fixed_type(kFloatOne, -128, 127), 17},
  };
  for (const Case& c : cases) EXPECT_EQ(type_code(cx, 0, c.type, 0), c.code);
  EXPECT_EQ(type_code(cx, 2, m.integer_type(0, 255), 1), 76);
  IrType* deep = i8;
  for (int i = 0; i < 10; ++i) deep = m.pointer_to(deep);
  EXPECT_EQ(type_code(cx, 0, deep, 0), 14);
  EXPECT_NE(console().find("WARNING (434) Type too complex for debugger information"), std::string::npos);
}

TEST_F(Startup, SymbolRecords) {
  IrSymbol* v = m.variable("_v", m.integer_type(-8388608, 8388607));
  EXPECT_EQ(records(*this, v), ".DEFINE \"v\"\n.ALIAS \"_v\"\n.CLASS 83\n.VALUE _v\n.TYPE 4\n.ENDEF\n");
  IrSymbol* w = m.variable("_w", m.qualified(qa::NEAR, m.integer_type(0, 255)), vf::INITIALISED | vf::EXPORT);
  EXPECT_EQ(records(*this, w), ".DEFINE \"w\"\n.ALIAS \"_w\"\n.CLASS 133\n.VALUE _w\n.TYPE 12\n.ENDEF\n");
  // Two chars, then bit fields in 8-bit units: b lands at byte 2, bit 4.
  cx.keys[key::BitfieldSize] = 0;
  cx.refresh_target();
  IrType* u8 = m.integer_type(0, 255);
  IrSymbol* tag = m.type_name("S", nullptr);
  tag->type = m.record_type({m.member("c1", m.character_type()), m.member("c2", m.character_type()),
                             m.member("a", m.bit_vector(4, u8)), m.member("b", m.bit_vector(3, u8))},
                            false, tag);
  EXPECT_NE(records(*this, tag).find(".DEFINE \"b\"\n.VALUE 20\n.CLASS 18\n.LENGTH 3\n.TYPE 16\n.ENDEF\n"),
            std::string::npos);
  EXPECT_EQ(records(*this, m.variable("_t", m.integer_type(0, 1), vf::TEMPORARY)), "");
}

TEST_F(Startup, StackParametersAreClassNine) {
  // Parameters on the stack (in or out) are class 9, other stack variables
  // 65; the frame offset is the value either way. (Lexical level 0 writes
  // the records as text, as at file scope.)
  struct Case {
    uint32_t flags;
    const char* expected;
  } cases[] = {
      {vf::IN_PARAMETER, ".DEFINE \"n\"\n.CLASS 9\n.VALUE 6\n.TYPE 4\n.ENDEF\n"},
      {vf::OUT_PARAMETER, ".DEFINE \"n\"\n.CLASS 9\n.VALUE 6\n.TYPE 4\n.ENDEF\n"},
      {0, ".DEFINE \"n\"\n.CLASS 65\n.VALUE 6\n.TYPE 4\n.ENDEF\n"},
  };
  for (const Case& c : cases) {
    IrSymbol* n = m.variable("n", m.integer_type(-8388608, 8388607), c.flags);
    n->staticLevel = 1;
    n->frameOffset = 6;
    EXPECT_EQ(records(*this, n), c.expected) << c.flags;
  }
}

}  // namespace
}  // namespace velmora::cg
