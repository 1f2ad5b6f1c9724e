// vexacg run as the driver runs it: an intermediate file written by the IR
// library in, an assembly file out, assembled by vexaasm and linked by
// vexalink; and the ways a run fails.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "context.h"
#include "module.h"
#include "process.h"

namespace velmora::cg {
namespace {

namespace fs = std::filesystem;
using namespace ir;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Vexacg : ::testing::Test {
  fs::path dir;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vexacg-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  platform::RunResult run(const std::string& tool, const std::vector<std::string>& args,
                          const std::vector<std::string>& env = {"OSTRAARG"}) {
    platform::SpawnOptions o;
    o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = env;
    o.mergeErrors = true;
    return platform::runProcess(o, 60000);
  }
};

// The module of the example: an exported 24-bit x = 0x123456, a string, bit
// fields, &buf + 4, an uninitialised long, a const table, an imported name.
void example(IrModule& m) {
  IrType* i24 = m.integer_type(-8388608, 8388607);
  IrType* u8 = m.integer_type(0, 255);
  IrType* chr = m.character_type();
  IrBlock* b = m.add_block();
  m.declare(b, m.variable("x", i24, vf::EXPORT), "t.c", 1, m.int_datum(1193046));
  m.declare(b, m.variable("s", m.pointer_to(chr), vf::EXPORT), "t.c", 2,
            m.string_datum(dk::STRING, std::string("hello\n\0", 7)));
  IrSymbol* tag = m.type_name("B", nullptr);
  tag->type = m.record_type({m.member("a", m.bit_vector(1, u8)), m.member("b", m.bit_vector(2, u8))}, false, tag);
  m.declare(b, tag, "t.c", 3);
  m.declare(b, m.variable("bits", m.forward_ref(tag)), "t.c", 4, m.list({m.int_datum(1), m.int_datum(3)}));
  IrSymbol* buf = m.variable("buf", m.array_of(chr, 0, 9));
  m.declare(b, buf, "t.c", 5);
  m.declare(b, m.variable("p", m.pointer_to(chr), vf::EXPORT), "t.c", 6,
            m.node(nk::ADD, {m.node(nk::ADDRESS, {m.ident(buf)}), m.int_datum(4)}));
  m.declare(b, m.variable("l", m.integer_type(INT32_MIN, INT32_MAX)), "t.c", 7);
  m.declare(b, m.variable("tab", m.array_of(m.qualified(qa::CONST, u8), 0, 2), vf::READ_ONLY), "t.c", 8,
            m.list({m.int_datum(1), m.int_datum(2), m.int_datum(3)}));
  IrSymbol* ext = m.variable("ext", i24, vf::IMPORT);
  m.declare(b, ext, "t.c", 9);
  m.declare(b, m.variable("pe", m.pointer_to(i24), vf::EXPORT), "t.c", 10, m.node(nk::ADDRESS, {m.ident(ext)}));
}

TEST_F(Vexacg, AModuleOfDataAssemblesAndLinks) {
  IrModule m("t.c");
  example(m);
  ASSERT_TRUE(write_ir_file(m, (dir / "t.ir2").string()));
  std::ofstream(dir / "t.c") << "int x = 0x123456;\n";  // interleaved above the code
  platform::RunResult r = run("vexacg", {"t.ir2", "t.src", "0", "48,"});
  ASSERT_EQ(r.status.code, 0) << r.output;
  std::string src = read_file(dir / "t.src");
  size_t at = 0;
  for (const char* part :
       {"; Tarvane Vexa ANSI C Compiler Release 3.4\n; -debug \n\tFILE\t\"./t.c\"\n\t.assume ADL=1\n.DEBUG \"C\"\n",
        "\tSEGMENT DATA\n_x:\n\tDW\t13398\n\tDB\t18\n.DEFINE \"x\"\n.ALIAS \"_x\"\n.CLASS 69\n.VALUE _x\n.TYPE "
        "4\n.ENDEF\n",
        "\tSEGMENT STRSECT\nL__0:\n\tDB\t\"hello\"\n\tDB\t10,0\n", "_s:\n\tDW24\tL__0\n", ".BEGREC \"B\",3\n",
        "_bits:\n\tDW24\t7\n", "_buf:\n\tDS\t10\n", "_p:\n\tDW24\t_buf + 4\n", "_l:\n\tDS\t4*1\n",
        "\tSEGMENT TEXT\n_tab:\n\tDB\t1\n\tDB\t2\n\tDB\t3\n", "_pe:\n\tDW24\t_ext\n", "\tXREF _ext:ROM\n",
        "\tXDEF _x\n", "\tEND\n"}) {
    size_t found = src.find(part, at);
    ASSERT_NE(found, std::string::npos) << part << "\n---\n" << src;
    at = found + std::strlen(part);
  }
  EXPECT_EQ(at, src.size());

  std::ofstream(dir / "ext.asm") << "        .global _ext\n        SEGMENT DATA\n_ext:   DW24 1\n";
  std::ofstream(dir / "t.lnk")
      << "-FORMAT=INTEL\nRANGE ROM $0000 - $7FFF\nRANGE RAM $8000 - $FFFF\nt = t.obj, ext.obj\n";
  for (const char* file : {"t.src", "ext.asm"}) {
    platform::RunResult a = run("vexaasm", {"-CPU=VEXAP53", "-QUIET-NOIGCASE-NOLIST", "-SDIOPT", file});
    EXPECT_EQ(a.status.code, 0) << a.output;
    EXPECT_EQ(a.output.find("ERROR"), std::string::npos) << a.output;
    EXPECT_EQ(a.output.find("WARNING"), std::string::npos) << a.output;
  }
  platform::RunResult l = run("vexalink", {"@t.lnk"});
  ASSERT_EQ(l.status.code, 0) << l.output;
  // _x's address from the map, its bytes from the Intel hex image.
  std::string map = read_file(dir / "t.map");
  size_t line = map.find("\n_x ");
  ASSERT_NE(line, std::string::npos) << map;
  size_t colon = map.find(':', line);
  uint32_t address = uint32_t(std::stoul(map.substr(colon + 1, 4), nullptr, 16));
  std::map<uint32_t, uint8_t> memory;
  std::istringstream hex(read_file(dir / "t.hex"));
  for (std::string record; std::getline(hex, record);) {
    if (record.size() < 11 || record[0] != ':' || record.substr(7, 2) != "00") continue;
    unsigned count = std::stoul(record.substr(1, 2), nullptr, 16);
    unsigned base = std::stoul(record.substr(3, 4), nullptr, 16);
    for (unsigned i = 0; i < count; ++i)
      memory[base + i] = uint8_t(std::stoul(record.substr(9 + 2 * i, 2), nullptr, 16));
  }
  EXPECT_EQ(memory[address], 0x56);
  EXPECT_EQ(memory[address + 1], 0x34);
  EXPECT_EQ(memory[address + 2], 0x12);
}

// Long tables of each integer width, whose numbers the reader keeps in
// runs and the data writer a few hundred lines to a record, one of them
// with an address among its numbers and one of rows: every number comes
// out in its place, and the module assembles.
TEST_F(Vexacg, LongTablesKeepEveryNumberInItsPlace) {
  IrModule m("t.c");
  IrBlock* b = m.add_block();
  IrSymbol* x = m.variable("x", m.integer_type(-8388608, 8388607), vf::EXPORT);
  m.declare(b, x, "t.c", 1);
  auto number = [](int i, int bits) {
    return bits == 8 ? (i * 37 + i / 7) & 255 : int32_t(uint32_t(i) * 2654435761u) >> (32 - bits);
  };
  auto lines = [](int32_t v, int bits) {
    switch (bits) {
      case 8: return "\tDB\t" + std::to_string(v) + "\n";
      case 16: return "\tDW\t" + std::to_string(v & 0xFFFF) + "\n";
      case 24:
        return "\tDW\t" + std::to_string(v & 0xFFFF) + "\n\tDB\t" + std::to_string((uint32_t(v) >> 16) & 255) + "\n";
      default: return "\tDL\t" + std::to_string(v) + "\n";
    }
  };
  struct Table {
    const char* name;
    int32_t low, high;
    int bits;
  };
  std::vector<std::string> expected;
  int line = 2;
  for (const Table& t : {Table{"u8", 0, 255, 8}, Table{"i16", -32768, 32767, 16}, Table{"i24", -8388608, 8388607, 24},
                         Table{"i32", INT32_MIN, INT32_MAX, 32}}) {
    std::vector<IrNode*> elements;
    std::string text = std::string("_") + t.name + ":\n";
    for (int i = 0; i < 1300; ++i) {
      if (t.bits == 24 && i == 700) {
        elements.push_back(m.node(nk::ADDRESS, {m.ident(x)}));
        text += "\tDW24\t_x\n";
        continue;
      }
      elements.push_back(m.int_datum(number(i, t.bits)));
      text += lines(number(i, t.bits), t.bits);
    }
    m.declare(b, m.variable(t.name, m.array_of(m.integer_type(t.low, t.high), 0, 1299), vf::EXPORT), "t.c", line++,
              m.list(elements));
    expected.push_back(text);
  }
  IrType* u8 = m.integer_type(0, 255);
  std::vector<IrNode*> rows;
  std::string grid = "_grid:\n";
  for (int r = 0; r < 40; ++r) {
    std::vector<IrNode*> row;
    for (int c = 0; c < 40; ++c) {
      row.push_back(m.int_datum(number(r * 40 + c, 8)));
      grid += lines(number(r * 40 + c, 8), 8);
    }
    rows.push_back(m.list(row));
  }
  m.declare(b, m.variable("grid", m.array_of(m.array_of(u8, 0, 39), 0, 39), vf::EXPORT), "t.c", line++, m.list(rows));
  expected.push_back(grid);
  ASSERT_TRUE(write_ir_file(m, (dir / "t.ir2").string()));
  platform::RunResult r = run("vexacg", {"t.ir2", "t.src", "0"});
  ASSERT_EQ(r.status.code, 0) << r.output;
  const std::string src = read_file(dir / "t.src");
  size_t at = 0;
  for (const std::string& part : expected) {
    const size_t found = src.find(part, at);
    ASSERT_NE(found, std::string::npos) << part.substr(0, 20);
    at = found + part.size();
  }
  platform::RunResult a = run("vexaasm", {"-CPU=VEXAP53", "-QUIET-NOIGCASE-NOLIST", "-SDIOPT", "t.src"});
  EXPECT_EQ(a.status.code, 0) << a.output;
  EXPECT_EQ(a.output.find("ERROR"), std::string::npos) << a.output;
}

TEST_F(Vexacg, ArgumentsComeFromOstraArgWhenItIsSet) {
  IrModule m("a b.c");
  m.declare(m.add_block(), m.variable("y", m.integer_type(0, 255)), "a b.c", 1);
  ASSERT_TRUE(write_ir_file(m, (dir / "a b.ir2").string()));
  std::ofstream(dir / "a b.c") << "unsigned char y;\n";
  platform::RunResult r = run("vexacg", {"ignored"}, {"OSTRAARG=\"a b.ir2\" \"a b.src\" 2 48, "});
  EXPECT_EQ(r.status.code, 0) << r.output;
  EXPECT_NE(read_file(dir / "a b.src").find("_y:\n\tDS\t1\n"), std::string::npos);
  // Three arguments only: no option comment lines.
  r = run("vexacg", {"a b.ir2", "c.src", "x"});
  EXPECT_EQ(r.status.code, 0) << r.output;
  EXPECT_EQ(read_file(dir / "c.src").rfind("; Tarvane Vexa ANSI C Compiler Release 3.4\n\tFILE", 0), 0u);
}

TEST_F(Vexacg, TheHeaderNamesTheModuleAndItsOptions) {
  IrModule m("1te-st.c");
  m.declare(m.add_block(), m.variable("y", m.integer_type(0, 255)), "1te-st.c", 1);
  ASSERT_TRUE(write_ir_file(m, (dir / "1te-st.ir2").string()));
  std::ofstream(dir / "1te-st.c") << "unsigned char y;\n";
  // The module segment of a name that starts with a digit; an option text
  // longer than 50 characters cut at its first blank from the 51st on.
  platform::RunResult r =
      run("vexacg", {"1te-st.ir2", "1te-st.src", "0", "72,48,13,14,16,26,12,70,71,116,117,159,160,"});
  ASSERT_EQ(r.status.code, 0) << r.output;
  std::string src = read_file(dir / "1te-st.src");
  std::string text =
      "-modsect -debug -optsize -optspeed -intsrc -watch -noopt -optlink -nooptlink -globalopt -noglobalopt "
      "-fastcall -nofastcall ";
  std::string expected = "; Tarvane Vexa ANSI C Compiler Release 3.4\n";
  while (!text.empty()) {
    size_t cut = text.size() <= 50 ? std::string::npos : text.find(' ', 50);
    expected += "; " + text.substr(0, cut) + "\n";
    text = cut == std::string::npos ? "" : text.substr(cut + 1);
  }
  expected += "\tDEFINE _1te_st_TEXT,SPACE=ROM\n\tFILE\t\"./1te-st.c\"\n";
  EXPECT_EQ(src.substr(0, expected.size()), expected) << src;
}

TEST_F(Vexacg, FailuresEndWith255AndSayWhy) {
  std::ofstream(dir / "bad.ir2", std::ios::binary) << std::string("\x0c\0\0\0\x20\0\0\0\x01\0\0\0", 12);
  IrModule fn("f.c");
  IrBlock* body = fn.add_block();
  fn.declare(body, fn.procedure("main", fn.void_type()), "f.c", 4);
  fn.add_statement(body, nk::LIST, {}, "f.c", 4);  // a statement no selection rule covers
  ASSERT_TRUE(write_ir_file(fn, (dir / "f.ir2").string()));
  std::ofstream(dir / "f.c") << "void main(void) {}\n";
  // A module whose first block lies past the end of the file: the
  // header reads, the block does not.
  IrModule data("t.c");
  example(data);
  ASSERT_TRUE(write_ir_file(data, (dir / "cut.ir2").string()));
  {
    std::fstream cut(dir / "cut.ir2", std::ios::binary | std::ios::in | std::ios::out);
    cut.write("\xF0\xFF\xFF\x00", 4);
  }
  fs::create_directories(dir / "dir.ir2");
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* text;
    bool unread;  // the input could not be read: no output is left
  } cases[] = {
      {{}, {"OSTRAARG"}, "Internal Error(0504) On line 0 of \"\"\n", true},
      {{"a", "b"}, {"OSTRAARG="}, "Internal Error(0504) On line 0 of \"\"\n", true},
      {{}, {"OSTRAARG=x.ir2  y.src 0"}, "Fatal Error: Could not open file \n", true},
      {{"x.ir2", "out.src", "0"}, {"OSTRAARG"}, ">>>>> Cannot open ir file \"x.ir2\" <<<<<\n", true},
      {{"dir.ir2", "out.src", "0"}, {"OSTRAARG"}, ">>>>> Cannot open ir file \"dir.ir2\" <<<<<\n", true},
      {{"bad.ir2", "out.src", "0"},
       {"OSTRAARG"},
       ">>>>> Damaged ir file \"bad.ir2\": string table of 1 bytes at 32",
       true},
      {{"cut.ir2", "out.src", "0"}, {"OSTRAARG"}, ">>>>> Damaged ir file \"cut.ir2\": ", true},
      {{"f.ir2", "out.src", "0"}, {"OSTRAARG"}, "Internal Error(0503) On line 4 of \"f.c\"\n", false},
      {{"f.ir2", "out.src", "0", "52:x,"},
       {"OSTRAARG"},
       "***** Illegal argument \"x\" to \"-model\" switch *****\n",
       false},
  };
  for (const Case& c : cases) {
    fs::remove(dir / "out.src");
    platform::RunResult r = run("vexacg", c.args, c.env);
    EXPECT_EQ(r.output.rfind(c.text, 0), 0u) << r.output;
    EXPECT_EQ(r.status.code, c.args.size() == 4 ? 1 : 255) << c.text;
    if (c.unread) {
      EXPECT_FALSE(fs::exists(dir / "out.src")) << c.text;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "y.src"));
  // An output of an earlier run is left as it was.
  std::ofstream(dir / "out.src") << "earlier";
  EXPECT_EQ(run("vexacg", {"dir.ir2", "out.src", "0"}).status.code, 255);
  EXPECT_EQ(read_file(dir / "out.src"), "earlier");
}

TEST_F(Vexacg, TheInterruptDeletesTheOutputAndTheIntermediateFile) {
  std::string out = (dir / "t.src").string(), ir = (dir / "t.ir2").string();
  std::ofstream(out) << "partial";
  std::ofstream(ir) << "ir";
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipes[1], 1);
    set_interrupt_files(out, ir);
    install_interrupt_handler();
    raise(SIGINT);
    _exit(0);
  }
  close(pipes[1]);
  char text[64] = {};
  ssize_t n = read(pipes[0], text, sizeof text - 1);
  close(pipes[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  EXPECT_EQ(std::string(text, size_t(n > 0 ? n : 0)), "\n\nCompilation Aborted\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(ir));
}

}  // namespace
}  // namespace velmora::cg
