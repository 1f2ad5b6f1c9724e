// Tests of the instruction encoder: source lines to bytes, messages and
// instruction numbers (cases.txt, one group per section of the file), the
// error alternatives of the operand classes, the counters and the metrics.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "encoder.h"
#include "harness.h"

using namespace asm_encoder;
using encoder_test::assemble;
using encoder_test::Result;
using encoder_test::TestHost;

namespace {

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  std::string part;
  while (std::getline(in, part, sep)) out.push_back(part);
  if (!s.empty() && s.back() == sep) out.push_back("");
  return out;
}

struct Case {
  int line = 0;
  bool off = true, on = true;
  int cpu = 1;
  std::string source, bytes;
  std::vector<std::string> messages;
  int instruction = -2;  // -2: not checked
};

struct Section {
  std::string name;
  std::vector<Case> cases;
};

std::vector<Section> load_sections() {
  std::vector<Section> sections;
  std::ifstream in(ENCODER_TEST_CASES);
  std::string text;
  int n = 0;
  bool header = true;
  while (std::getline(in, text)) {
    ++n;
    std::string t = trim(text);
    if (t.empty()) continue;
    if (t[0] == '#') {
      if (!header) sections.push_back({trim(t.substr(1)), {}});
      continue;
    }
    header = false;
    if (sections.empty()) sections.push_back({"cases", {}});
    auto cells = split(text, '|');
    while (cells.size() < 5) cells.push_back("");
    Case c;
    c.line = n;
    for (const std::string& flag : split(trim(cells[0]), ' ')) {
      if (flag == "off") c.on = false;
      if (flag == "on") c.off = false;
      if (flag.rfind("cpu=", 0) == 0) c.cpu = std::stoi(flag.substr(4));
    }
    c.source = trim(cells[1]);
    c.bytes = trim(cells[2]);
    for (const std::string& m : split(cells[3], ';'))
      if (!trim(m).empty()) c.messages.push_back(trim(m));
    if (!trim(cells[4]).empty()) c.instruction = std::stoi(trim(cells[4]));
    sections.back().cases.push_back(c);
  }
  return sections;
}

class SourceLines : public testing::TestWithParam<Section> {};

TEST_P(SourceLines, AssembleToTheirBytes) {
  for (const Case& c : GetParam().cases) {
    for (int adl = 0; adl < 2; ++adl) {
      if ((adl == 0 && !c.off) || (adl == 1 && !c.on)) continue;
      SCOPED_TRACE("cases.txt:" + std::to_string(c.line) + " " + c.source + (adl ? " (ADL on)" : " (ADL off)"));
      TestHost host;
      host.adl = adl == 1;
      host.cpu = c.cpu;
      Result r = assemble(host, c.source);
      ASSERT_TRUE(r.parsed) << "no form takes the line";
      EXPECT_EQ(r.bytes, c.bytes) << "form " << r.form;
      std::vector<std::string> got;
      for (const std::string& m : r.messages) got.push_back(trim(m));
      EXPECT_EQ(got, c.messages) << "form " << r.form;
      if (c.instruction != -2) EXPECT_EQ(r.current_instruction, c.instruction) << "form " << r.form;
      EXPECT_EQ(host.operand_number(), 1);
    }
  }
}

std::string section_name(const testing::TestParamInfo<Section>& info) {
  std::string out;
  for (char c : info.param.name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Encoder, SourceLines, testing::ValuesIn(load_sections()), section_name);

TEST(EncoderTables, InstructionTableHasItsNumbers) {
  ASSERT_EQ(kInstructionCount, 378);
  EXPECT_STREQ(instruction_table[0].mnemonic, "SUB.SIS");
  EXPECT_STREQ(instruction_table[135].mnemonic, "ODT2R.LIL");
  EXPECT_STREQ(instruction_table[152].mnemonic, "LDIR.LIL");
  EXPECT_STREQ(instruction_table[377].mnemonic, "LD");
  for (int i = 0; i < kInstructionCount; ++i) {
    bool relative = i == 325 || i == 327;  // DJNZ, JR
    EXPECT_EQ(instruction_table[i].relative_branch, relative ? 1 : 0) << instruction_table[i].mnemonic;
    EXPECT_EQ(instruction_table[i].displacement_width, relative ? 8 : 0) << instruction_table[i].mnemonic;
  }
}

TEST(EncoderTables, SuffixedFormsWithoutOperandsHaveNoFormText) {
  int without = 0;
  for (int i = 0; i < kFormCount; ++i) {
    if (kForms[i].shape == FormShape::SuffixedNoOperands) {
      ++without;
      EXPECT_STREQ(kForms[i].text, "");
    } else {
      EXPECT_STRNE(kForms[i].text, "");
    }
  }
  EXPECT_EQ(without, 148);
  EXPECT_GE(find_form("LEA.LIL {AM_IX,AC_IY_offset_byte3}"), 0);
  EXPECT_GE(find_form("LD.SIS {AM_nn_direct_byte3_no_ixiya,AM_kk_byte2_bit18}"), 0);
  EXPECT_GE(find_form("RETN.LIS {}"), 0);
}

// The error alternative of each class reports its own text with the operand
// number and stands in a dummy operand: class code 0, value 0.
TEST(OperandClasses, ErrorAlternativesReportTheirTexts) {
  struct Row {
    const char* cls;
    const char* text;
  } rows[] = {
      {"AM_r", "Illegal operand 2"},
      {"AM_n", "Illegal operand 2"},
      {"AC_IX_indexed", "Illegal operand 2"},
      {"AM_nn_direct_byte3_no_ixiya", "illegal operand 2"},
      {"AM_nnn_direct_no_adl", "Illegal Operand 2"},
      {"AM_kk_byte1_no_hl", "Illegal Operand 2"},
      {"AC_cc", "Illegal condition code"},
      {"AC_cc_byte2", "Illegal condition code"},
      {"AM_ld_r", "AM_ld_r addressing mode expected in operand 2"},
      {"AM_dd_byte0", "AM_dd_byte0 addressing mode expected in operand 2"},
      {"AM_IX_inddirect_byte4", "AM_IX_inddirect_byte4 addressing mode expected in operand 2"},
      {"AM_b_byte2", "AM_b_byte2 addressing mode expected in operand 2"},
      {"AM_ss_byte3", "AM_ss_byte3 addressing mode expected in operand 2"},
      {"AM_ww", "AM_ww addressing mode expected in operand 2"},
      {"AM_BC", "AM_BC addressing mode expected in operand 2"},
      {"AM_A_not_HL_ind", "AM_A_not_HL_ind addressing mode expected in operand 2"},
      {"AM_A_not_C_ind", "AM_A_not_C_ind addressing mode expected in operand 2"},
      {"AM_NZ", "AM_NZ addressing mode expected in operand 2"},
      {"AM_Z", "AM_Z addressing mode expected in operand 2"},
      {"AM_NC", "AM_NC addressing mode expected in operand 2"},
      {"AM_C", "AM_C addressing mode expected in operand 2"},
      {"AM_PO", "AM_PO addressing mode expected in operand 2"},
      {"AM_PE", "AM_PE addressing mode expected in operand 2"},
      {"AM_P", "AM_P addressing mode expected in operand 2"},
      {"AM_M", "AM_M addressing mode expected in operand 2"},
      {"AC_IX_offset_byte2", "AC_IX_offset_byte2 expected in operand 2"},
      {"AC_IX_offset_byte3", "AC_IX_offset_byte3 expected in operand 2"},
      {"AC_IY_offset_byte2", "AC_IY_offset_byte2 expected in operand 2"},
      {"AC_IY_offset_byte3", "AC_IY_offset_byte3 expected in operand 2"},
      {"AC_IX_indexed_byte4", "AC_IX_indexed_byte4 expected in operand 2"},
      {"AC_IY_indexed_byte4", "AC_IY_indexed_byte4 expected in operand 2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls);
    int cls = find_class(row.cls);
    ASSERT_GE(cls, 0);
    TestHost host;
    host.operand_number() = 2;
    host.push();  // the error token
    host.reduce(1, [&] { run_class_error(host, cls); });
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], std::string("501 ") + row.text);
    EXPECT_EQ(host.stack.back().code, 0);
    EXPECT_TRUE(host.stack.back().value.known);
    EXPECT_EQ(host.stack.back().value.value, 0);
    EXPECT_TRUE(host.stack.back().pending.empty());
  }
}

// A wrong operand still lets the statement be encoded, with its bits 0: the
// form flushes the dummy operand like any other.
TEST(OperandClasses, FormEncodesADummyOperandAsZero) {
  TestHost host;
  int form = find_form("XOR.LIL {AM_A,AC_IX_indexed_byte4}");
  ASSERT_GE(form, 0);
  host.push();  // XOR.LIL
  host.push();
  host.reduce(1, [&] { register_code_action(host, 7); });
  host.reduce(1, [&] { run_class_handler(host, find_class("AM_A")); });
  host.push();  // ","
  ++host.operand_number();
  host.push();  // the error token
  host.reduce(1, [&] { run_class_error(host, find_class("AC_IX_indexed_byte4")); });
  host.reduce(3, [&] { run_form(host, form); });
  host.reduce(2, [&] { pack_suffix_lil(host); });
  EXPECT_EQ(host.close_item(), "5B DD AE");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], "501 AC_IX_indexed_byte4 expected in operand 2");
  EXPECT_EQ(host.operand_number(), 1);
  EXPECT_EQ(host.current_instruction(), 7);
}

TEST(Forms, IndirectionMessageKeepsItsTrailingBlank) {
  TestHost host;
  Result r = assemble(host, "LD C,(12H)");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "609 Address indirection is not supported ");
  EXPECT_EQ(r.bytes, "0E 12");
}

// Every statement records its own instruction; a suffixed block form does
// not leave the number of the statement before it.
TEST(Forms, SuffixedBlockFormsSetTheirInstructionNumber) {
  TestHost host;
  EXPECT_EQ(assemble(host, "NOP").current_instruction, 349);
  EXPECT_EQ(assemble(host, "OTDRX.SIL").current_instruction, 119);
  EXPECT_EQ(assemble(host, "INI.LIS").current_instruction, 199);
  EXPECT_EQ(assemble(host, "ODT2R.SIS").current_instruction, 138);
}

TEST(Forms, CpuCheckFollowsTheSelectedCpu) {
  TestHost host;
  host.cpu = 0;
  EXPECT_EQ(assemble(host, "OTIRX").messages.size(), 1u);
  EXPECT_EQ(assemble(host, "OTIRX.LIS").messages.size(), 1u);
  EXPECT_EQ(assemble(host, "INIRX.LIL").messages.size(), 1u);
  EXPECT_TRUE(assemble(host, "OTIR").messages.empty());
  for (int cpu = 1; cpu <= 4; ++cpu) {
    host.cpu = cpu;
    EXPECT_TRUE(assemble(host, "OTDRX").messages.empty()) << cpu;
    EXPECT_TRUE(assemble(host, "INDRX.LIL").messages.empty()) << cpu;
  }
}

TEST(Forms, MetricsCountFormTextsAndClassNames) {
  TestHost host;
  assemble(host, "NEG");
  assemble(host, "NEG A");
  assemble(host, "NEG A");
  assemble(host, "LDIR.LIL");
  assemble(host, "INIM");
  assemble(host, "RETN.LIS");
  assemble(host, "LD B,C");
  assemble(host, "TST A,(HL)");
  assemble(host, "TST (HL)");
  assemble(host, "JP.SIL 123456H");
  EXPECT_EQ(host.metrics["2:NEG {}"], 1);
  EXPECT_EQ(host.metrics["2:NEG {AM_A}"], 2);
  EXPECT_EQ(host.metrics["2:INIM {}"], 1);
  EXPECT_EQ(host.metrics["2:RETN.LIS {}"], 1);
  EXPECT_EQ(host.metrics["2:TST {AM_A,AM_HL_indirect}"], 1);
  EXPECT_EQ(host.metrics["2:TST {AM_HL_indirect}"], 1);
  EXPECT_EQ(host.metrics["2:LD {AM_r,AM_r}"], 1);
  EXPECT_EQ(host.metrics["1:AM_r"], 2);
  EXPECT_EQ(host.metrics["1:AM_A"], 3);  // NEG A twice, TST A once
  // The 24-bit jump keeps the text its form has always been counted under.
  EXPECT_EQ(host.metrics["2:JP.SIL {AM_label_byte3}"], 1);
  EXPECT_EQ(host.metrics.count("2:JP.SIL {AM_label24_byte3}"), 0u);
  for (const auto& [key, count] : host.metrics) EXPECT_EQ(key.find("LDIR"), std::string::npos) << key;
}

TEST(Forms, RelativeJumpsSetTheCodeMark) {
  TestHost host;
  assemble(host, "JR NZ,there");
  EXPECT_EQ(host.code_marks, 1);
  assemble(host, "DJNZ there");
  EXPECT_EQ(host.code_marks, 2);
  assemble(host, "JP there");
  EXPECT_EQ(host.code_marks, 2);
}

// A statement with operands leaves the operand count at 1, so a message of
// the next statement's first operand names operand 1.
TEST(Forms, OperandNumberRestartsAfterEveryStatement) {
  TestHost host;
  assemble(host, "LD (IX+1),B");
  EXPECT_EQ(host.operand_number(), 1);
  Result r = assemble(host, "LD (IX+200),B");
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0], "602 Offset in operand 1 is out of range");
}

TEST(Forms, StatementFormsLeaveNoValueAndListFormsTheirRecord) {
  TestHost host;
  int rst = find_form("RST {AM_t}");
  host.push();  // RST
  host.push(encoder_test::TestRecord{0, {true, 8, ""}, {}});
  host.reduce(1, [&] { run_class_handler(host, find_class("AM_t")); });
  host.reduce(2, [&] { run_form(host, rst); });
  EXPECT_EQ(host.stack.back().code, 0);  // the empty value the parser pushes
  EXPECT_EQ(host.close_item(), "CF");
}

}  // namespace
