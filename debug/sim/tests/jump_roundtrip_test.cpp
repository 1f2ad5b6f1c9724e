// Every suffixed jump form the assembler accepts, from source to run: the
// real vexaasm and vexalink build a hex image of them, the simulator loads
// it through upload_target, the disassembler library shows each line as its
// source says (short suffixes as the full suffix the assumed mode gives),
// and one step of the simulator from each, in both modes, with MBASE 0 and
// 12h and with the conditions true and false, lands where the independent
// instruction-level model (isa_model.h) lands, in the mode it gives.
#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "build_tool.h"
#include "isa_model.h"
#include "sim_library.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCode = 0x1000;
constexpr size_t kLineWidth = 80;  // a disassembly line, its CR last

struct Form {
  bool adl;            // the mode the source assumes (it picks short suffixes)
  const char* source;  // as written
  const char* shown;   // as the disassembler shows it
};
const Form kForms[] = {
    {false, "JP.SIL (HL)", "JP.SIL (HL)"},
    {false, "JP.SIL (IX)", "JP.SIL (IX)"},
    {false, "JP.SIL (IY)", "JP.SIL (IY)"},
    {false, "JP.LIS (HL)", "JP.LIS (HL)"},
    {false, "JP.LIS (IX)", "JP.LIS (IX)"},
    {false, "JP.LIS (IY)", "JP.LIS (IY)"},
    {false, "JP.LIL (HL)", "JP.LIL (HL)"},
    {false, "JP.LIL (IX)", "JP.LIL (IX)"},
    {false, "JP.LIL (IY)", "JP.LIL (IY)"},
    {false, "JP.SIS (HL)", "JP.SIS (HL)"},
    {false, "JP.SIS (IX)", "JP.SIS (IX)"},
    {false, "JP.SIS (IY)", "JP.SIS (IY)"},
    {false, "JP.SIL 3456H", "JP.SIL 3456H"},
    // Of JP.SIL's 24-bit address the jump takes the low 16 bits.
    {false, "JP.SIL 123456H", "JP.SIL 3456H"},
    {false, "JP.LIL 123456H", "JP.LIL 123456H"},
    {false, "JP.SIS 3456H", "JP.SIS 3456H"},
    {false, "JP.LIL NZ,123456H", "JP.LIL NZ,123456H"},
    {false, "JP.LIL PE,0ABCDEH", "JP.LIL PE,0ABCDEH"},
    {false, "JP.SIS Z,3456H", "JP.SIS Z,3456H"},
    {false, "JP.SIS M,0ABCDH", "JP.SIS M,0ABCDH"},
    {false, "JP.S (HL)", "JP.SIS (HL)"},
    {false, "JP.L (IX)", "JP.LIS (IX)"},
    {false, "JP.IS (IY)", "JP.SIS (IY)"},
    {false, "JP.IL (IX)", "JP.SIL (IX)"},
    {false, "JP.IS 3456H", "JP.SIS 3456H"},
    {false, "JP.IL 123456H", "JP.SIL 3456H"},
    {false, "JP.S NZ,3456H", "JP.SIS NZ,3456H"},
    {true, "JP.S (HL)", "JP.SIL (HL)"},
    {true, "JP.L (IY)", "JP.LIL (IY)"},
    {true, "JP.IS (IX)", "JP.LIS (IX)"},
    {true, "JP.IL (IX)", "JP.LIL (IX)"},
    {true, "JP.IL 123456H", "JP.LIL 123456H"},
    {true, "JP.S 123456H", "JP.SIL 3456H"},
    {true, "JP.L C,123456H", "JP.LIL C,123456H"},
};

// Upper case, one blank between the mnemonic and the operands, none
// elsewhere; the disassembler's %hex as the source's hex with an H (and a
// leading 0 before a letter).
std::string normal(const std::string& text) {
  std::string out;
  bool blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = char(std::toupper(static_cast<unsigned char>(text[i])));
    if (c == ' ' || c == '\t' || c == '\r') {
      blank = !out.empty();
      continue;
    }
    if (blank && out.find(' ') == std::string::npos) out += ' ';
    blank = false;
    if (c == '%') {
      size_t j = i + 1;
      while (j < text.size() && std::isxdigit(static_cast<unsigned char>(text[j]))) ++j;
      const std::string digits = text.substr(i + 1, j - i - 1);
      if (!digits.empty() && std::isalpha(static_cast<unsigned char>(digits[0]))) out += '0';
      out += digits + "H";
      i = j - 1;
      continue;
    }
    out += c;
  }
  return out;
}

struct JumpRoundTrip : ::testing::Test {
  SimLibrary sim{"vexasim.so"};
  SimLibrary disassembler{"vexadisasm.so"};
  fs::path dir;

  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(disassembler.ok());
    std::string tmpl = (fs::temp_directory_path() / "sim-jumps-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    sim.set_stat_callback(nullptr);
    disassembler.set_stat_callback(nullptr);
    sim.init_target("VexaR26", "50");
    disassembler.init_target("VexaR26", "50");
  }
  void TearDown() override {
    sim.terminate_target();
    disassembler.terminate_target();
    fs::remove_all(dir);
  }

  void run(const std::vector<std::string>& argv) { simtest::runBuildTool(argv, dir); }
};

}  // namespace

TEST_F(JumpRoundTrip, EverySuffixedJumpRunsAndShowsAsWritten) {
  if (!fs::exists(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexalink")) GTEST_SKIP() << "no assembler and linker built";
  std::string source = "\tSEGMENT CODE\n";
  int assumed = -1;
  for (const Form& f : kForms) {
    if (int(f.adl) != assumed) source += std::string("\t.ASSUME ADL=") + (f.adl ? "1" : "0") + "\n";
    assumed = f.adl;
    source += std::string("\t") + f.source + "\n";
  }
  std::ofstream(dir / "jumps.asm") << source;
  std::ofstream(dir / "jumps.lnk") << "-FORMAT=INTEL\nRANGE ROM $000000 : $00FFFF\nLOCATE CODE AT $001000\n"
                                      "jumps = jumps.obj\n";
  ASSERT_NO_FATAL_FAILURE(run({"vexaasm", "-cpu:VexaR26", "-quiet", "jumps.asm"}));
  ASSERT_NO_FATAL_FAILURE(run({"vexalink", "@jumps.lnk"}));
  const std::string image = (dir / "jumps.hex").string();
  sim.upload_target(image.c_str(), 1);
  disassembler.upload_target(image.c_str(), 1);

  // The lines, and where each instruction starts.
  const int n = int(std::size(kForms));
  std::vector<char> text(size_t(kLineWidth) * size_t(n) + 1);
  uint32_t first = 0, end = 0;
  disassembler.disassemble_target(kCode, text.data(), int16_t(n), &first, &end, 0);
  std::vector<uint32_t> starts;
  for (int i = 0; i < n; ++i) {
    const std::string line(text.data() + size_t(i) * kLineWidth, kLineWidth);
    starts.push_back(uint32_t(std::strtoul(line.c_str() + 2, nullptr, 16)));
    const size_t bar = line.find("| ");
    ASSERT_NE(bar, std::string::npos) << line;
    EXPECT_EQ(normal(line.substr(bar + 2)), kForms[i].shown) << kForms[i].source;
  }
  const std::vector<uint8_t> code = sim.get(kCode, end - kCode, 1);
  ASSERT_GT(code.size(), 0u);
  // The code also in the page MBASE 12h names, for 16-bit runs there.
  sim.put(0x120000 | kCode, code, 1);

  // The model's registers that a jump reads are set for each case; a
  // jump writes only the program counter and the mode.
  isa::Model model;
  for (uint32_t page : {0x000000u, 0x120000u})
    std::copy(code.begin(), code.end(), model.memory.begin() + (page | kCode));
  const uint32_t hl = 0x0A2345, ix = 0x0B3456, iy = 0x0C4567;
  for (int i = 0; i < n; ++i)
    for (const uint32_t adl : {0u, 1u})
      for (const uint32_t mbase : {0x00u, 0x12u})
        for (const uint32_t flags : {0x00u, 0xFFu}) {
          const uint32_t at = (adl ? 0 : mbase << 16) | starts[size_t(i)];
          SCOPED_TRACE(testing::Message() << kForms[i].source << " at " << std::hex << at << " ADL " << adl << " MBASE "
                                          << mbase << " F " << flags);
          sim.reset_target();
          const std::pair<ApiRegister, uint32_t> regs[] = {{kHL, hl},      {kIX, ix},       {kIY, iy},
                                                           {kF, flags},    {kMBASE, mbase}, {kADL, adl},
                                                           {kSPL, 0x3F00}, {kSPS, 0x3C00},  {kPC, at}};
          for (const auto& [r, v] : regs) sim.set_register_target(0, r, v);
          sim.stepinto_target(1);
          model.hl = hl;
          model.ix = ix;
          model.iy = iy;
          model.f = flags;
          model.mbase = mbase;
          model.adl = adl;
          model.spl = 0x3F00;
          model.sps = 0x3C00;
          model.pc = at;
          ASSERT_TRUE(model.step()) << model.why;
          EXPECT_EQ(sim.reg(kPC), model.pc);
          EXPECT_EQ(sim.reg(kADL), model.adl ? 1u : 0u);
        }
}
