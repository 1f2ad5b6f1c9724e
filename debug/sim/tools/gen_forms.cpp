// Build-time generator: reads the instruction form table (forms.txt) and
// writes it as C++ data for the decoder. It derives what the table states
// implicitly: the group order, each operand's field position from the
// pattern masks, the data-byte positions, the disassembler formatter of each
// operand, and the stage entries of the schedule column.
//
// Usage: gen_forms <forms.txt> <output.inc>
#include "tabletext.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using velmora::tabletext::split;

struct Form {
  std::string group, operands, encoding, length, schedule;
  int line;
};

[[noreturn]] void fail(int line, const std::string& what) {
  std::fprintf(stderr, "forms table, line %d: %s\n", line, what.c_str());
  std::exit(1);
}

std::vector<int> hexBytes(const std::string& s, int line) {
  if (s.size() % 2) fail(line, "odd hex text " + s);
  std::vector<int> out;
  for (size_t i = 0; i < s.size(); i += 2) out.push_back(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

const std::map<std::string, std::string> kRegisters = {
    {"A", "A"},   {"B", "B"},   {"C", "C"},   {"D", "D"},     {"E", "E"},     {"H", "H"},     {"L", "L"},
    {"I", "I"},   {"R", "R"},   {"MB", "MB"}, {"HL", "HL"},   {"DE", "DE"},   {"BC", "BC"},   {"SP", "SP"},
    {"AF", "AF"}, {"IX", "IX"}, {"IY", "IY"}, {"IXL", "IXL"}, {"IXH", "IXH"}, {"IYL", "IYL"}, {"IYH", "IYH"}};

const std::map<std::string, std::string> kTables = {{"r", "kTableR"},    {"rr", "kTableRR"}, {"qq", "kTableQQ"},
                                                    {"rx", "kTableRX"},  {"ry", "kTableRY"}, {"rrS", "kTableRRS"},
                                                    {"rr3", "kTableRR3"}};

const std::vector<std::string> kFixedTexts = {"C", "NC", "Z", "NZ", "AF'"};

struct Spec {
  std::string kind = "None", formatter = "None", reg = "kNoRegister", table = "0";
  int fieldByte = 0, fieldShift = 0, dataPos = 0, dataBytes = 0;
};

std::string specText(const Spec& s) {
  std::ostringstream o;
  o << "{OperandKind::" << s.kind << ", Formatter::" << s.formatter << ", " << s.reg << ", " << s.table << ", "
    << s.fieldByte << ", " << s.fieldShift << ", " << s.dataPos << ", " << s.dataBytes << "}";
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_forms <forms.txt> <output.inc>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<Form> forms;
  std::string text;
  int lineNo = 0;
  while (std::getline(in, text)) {
    ++lineNo;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty() || text[0] == '#') continue;
    std::istringstream ls(text);
    Form f;
    f.line = lineNo;
    if (!(ls >> f.group >> f.operands >> f.encoding >> f.length)) fail(lineNo, "short row");
    std::getline(ls, f.schedule);
    forms.push_back(f);
  }

  std::vector<std::string> groupOrder;
  std::map<std::string, std::vector<size_t>> groupForms;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!groupForms.count(forms[i].group)) groupOrder.push_back(forms[i].group);
    groupForms[forms[i].group].push_back(i);
  }

  std::set<std::string> actions;
  std::ostringstream formOut;
  std::map<std::string, int> operandCounts;

  for (size_t fi = 0; fi < forms.size(); ++fi) {
    const Form& f = forms[fi];
    std::string mnemonic = f.group.substr(0, f.group.find('.'));
    bool suffixed = f.group.find('.') != std::string::npos;
    auto vm = split(f.encoding, '/');
    std::vector<int> value = hexBytes(vm[0], f.line);
    std::vector<int> mask = vm.size() > 1 ? hexBytes(vm[1], f.line) : std::vector<int>(value.size(), 0xFF);
    if (mask.size() != value.size() || value.size() > 6) fail(f.line, "bad encoding");
    int patternBytes = int(value.size());

    int lengthCode;
    auto lens = split(f.length, '/');
    if (lens.size() == 1) {
      lengthCode = std::stoi(lens[0]);
    } else {
      int s = std::stoi(lens[0]), l = std::stoi(lens[1]);
      if (l != s + 8) fail(f.line, "mode lengths must differ by one byte");
      lengthCode = l == 32 ? 255 : l == 40 ? 254 : l == 48 ? 253 : -1;
      if (lengthCode < 0) fail(f.line, "unsupported length pair");
    }

    // The byte holding register or number fields: the one partly masked.
    int fieldByte = -1, freeBits = 0;
    for (int i = 0; i < patternBytes; ++i)
      if (mask[i] != 0xFF && mask[i] != 0) {
        fieldByte = i;
        freeBits = ~mask[i] & 0xFF;
      }
    // Data bytes: fully unmasked bytes inside the pattern first, then the
    // bytes after it.
    std::vector<int> dataSlots;
    for (int i = 0; i < patternBytes; ++i)
      if (mask[i] == 0) dataSlots.push_back(i);
    int nextData = patternBytes;
    auto takeData = [&](int count, bool displacement) {
      if (displacement && !dataSlots.empty()) {
        int p = dataSlots.front();
        dataSlots.erase(dataSlots.begin());
        return p;
      }
      int p = nextData;
      nextData += count;
      return p;
    };
    auto takeField = [&](int bits) {
      // bits: the field's bit mask within its byte (0x38, 0x07, 0x30, 0x18)
      if (fieldByte < 0 || (freeBits & bits) != bits) return -1;
      freeBits &= ~bits;
      int shift = 0;
      while (!((bits >> shift) & 1)) ++shift;
      return shift;
    };

    std::vector<std::string> ops;
    if (f.operands != "-") ops = split(f.operands, ',');
    bool secondPosition = ops.size() == 1 && (mnemonic == "JP" || mnemonic == "CALL" || mnemonic == "JR");
    Spec specs[3];
    for (size_t oi = 0; oi < ops.size(); ++oi) {
      const std::string& op = ops[oi];
      Spec s;
      if (mnemonic == "JR" && (op == "C" || op == "NC" || op == "Z" || op == "NZ")) {
        s.kind = "Fixed";
        s.formatter = "Fixed";
        for (size_t k = 0; k < kFixedTexts.size(); ++k)
          if (kFixedTexts[k] == op) s.table = std::to_string(k);
      } else if (op == "AF'") {
        s.kind = "Fixed";
        s.formatter = "Fixed";
        s.table = "4";
      } else if (kRegisters.count(op)) {
        s.kind = "Register";
        s.formatter = "Register";
        s.reg = kRegisters.at(op);
      } else if (kTables.count(op)) {
        s.kind = "RegisterField";
        s.formatter = "Register";
        s.table = kTables.at(op);
        int shift = op == "r" ? takeField(0x38) : takeField(0x30);
        if (op == "r" && shift < 0) shift = takeField(0x07);
        if (shift < 0) fail(f.line, "no field for " + op);
        s.fieldByte = fieldByte;
        s.fieldShift = shift;
      } else if (op == "n" || op == "mn" || op == "Mmn") {
        s.kind = "Immediate";
        s.dataBytes = op == "n" ? 1 : op == "mn" ? 2 : 3;
        s.dataPos = takeData(s.dataBytes, false);
        // A word shows the width the instruction uses: the unsuffixed
        // forms read three bytes in either mode and use only the low 16
        // bits without ADL mode; a suffixed form's immediate has its own
        // width (mn or Mmn), whatever the mode, and so has the target of a
        // suffixed JP or CALL (JP.LIL reaches all 24 bits from 16-bit mode).
        bool word = op != "n";
        if (!word || suffixed) s.formatter = "Immediate";
        else s.formatter = "ModeImmediate";  // unsuffixed LD, JP and CALL
      } else if (op == "e") {
        // The target of JR and DJNZ, in the width the jump wraps in.
        s.kind = "Relative";
        s.formatter = "ModeImmediate";
        s.dataBytes = 1;
        s.dataPos = takeData(1, false);
      } else if (op == "b" || op == "p" || op == "m") {
        s.kind = "Field";
        s.formatter = "Immediate";
        s.table = op == "b" ? "kFieldBit" : op == "p" ? "kFieldRestart" : "kFieldMode";
        int shift = takeField(op == "m" ? 0x18 : 0x38);
        if (shift < 0) fail(f.line, "no field for " + op);
        s.fieldByte = fieldByte;
        s.fieldShift = shift;
      } else if (op == "cc") {
        s.kind = "Condition";
        s.formatter = "Condition";
        int shift = takeField(0x38);
        if (shift < 0) fail(f.line, "no field for cc");
        s.fieldByte = fieldByte;
        s.fieldShift = shift;
      } else if (op.size() > 2 && op.front() == '(' && op.back() == ')') {
        std::string inner = op.substr(1, op.size() - 2);
        if (kRegisters.count(inner)) {
          s.kind = "Indirect";
          s.formatter = "Indirect";
          s.reg = kRegisters.at(inner);
        } else if (inner == "IX+d" || inner == "IY+d") {
          s.kind = "Indexed";
          s.formatter = "Indexed";
          s.reg = inner.substr(0, 2);
          s.dataBytes = 1;
          s.dataPos = takeData(1, true);
        } else if (inner == "n" || inner == "mn" || inner == "Mmn") {
          s.kind = "Address";
          s.dataBytes = inner == "n" ? 1 : inner == "mn" ? 2 : 3;
          s.dataPos = takeData(s.dataBytes, false);
          if (inner == "n") s.formatter = mnemonic == "OUT" ? "Port" : "Address";
          else s.formatter = suffixed ? "Address" : "ModeAddress";
        } else {
          fail(f.line, "unknown operand " + op);
        }
      } else if (op == "IX+d" || op == "IY+d") {
        s.kind = "Offset";
        s.formatter = "Offset";
        s.reg = op.substr(0, 2);
        s.dataBytes = 1;
        s.dataPos = takeData(1, false);
      } else {
        fail(f.line, "unknown operand " + op);
      }
      specs[secondPosition ? 1 : oi] = s;
    }
    int used = int(ops.size()) + (secondPosition ? 1 : 0);
    int& count = operandCounts[f.group];
    if (used > count) count = used;

    // Schedule.
    std::string stages[11];
    bool both[11] = {};
    std::istringstream ss(f.schedule);
    std::string entry;
    bool ended = false;
    while (ss >> entry) {
      if (ended) fail(f.line, "entries after the retire entry");
      if (entry[0] == 'R' || entry[0] == 'H') {
        int st = std::stoi(entry.substr(1));
        if (st < 0 || st > 10) fail(f.line, "bad stage");
        stages[st] = entry[0] == 'R' ? "ops::retireInstructionEntry" : "ops::restartInstructionEntry";
        ended = true;
        continue;
      }
      auto colon = entry.find(':');
      if (colon == std::string::npos) fail(f.line, "bad schedule entry " + entry);
      int st = std::stoi(entry.substr(0, colon));
      std::string name = entry.substr(colon + 1);
      if (st < 0 || st > 10 || !stages[st].empty()) fail(f.line, "bad stage in " + entry);
      if (!name.empty() && name.back() == '*') {
        both[st] = true;
        name.pop_back();
      }
      actions.insert("mo_" + name);
      stages[st] = "ops::mo_" + name;
    }
    if (!ended) fail(f.line, "no retire or restart entry");

    std::ostringstream row;
    int gi = 0;
    for (size_t g = 0; g < groupOrder.size(); ++g)
      if (groupOrder[g] == f.group) gi = int(g);
    row << "  {" << gi << ", " << lengthCode << ", {";
    for (int i = 0; i < 6; ++i) row << (i ? "," : "") << (i < patternBytes ? value[i] : 0);
    row << "}, {";
    for (int i = 0; i < 6; ++i) row << (i ? "," : "") << (i < patternBytes ? mask[i] : 0);
    row << "}, {" << specText(specs[0]) << ", " << specText(specs[1]) << ", " << specText(specs[2]) << "}, {";
    for (int i = 0; i < 11; ++i) {
      row << (i ? ", " : "") << "{" << (stages[i].empty() ? "nullptr" : stages[i]) << ", " << (both[i] ? 1 : 0) << "}";
    }
    row << "}},\n";
    formOut << row.str();
  }

  std::ofstream out(argv[2]);
  out << "// Generated from forms.txt by gen_forms. Do not edit.\n";
  out << "namespace vexa {\nnamespace ops {\n";
  for (const auto& a : actions) out << "void " << a << "(const InstructionRecord&, const uint8_t*, uint8_t);\n";
  out << "void retireInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t);\n";
  out << "void restartInstructionEntry(const InstructionRecord&, const uint8_t*, uint8_t);\n";
  out << "}  // namespace ops\n\n";
  out << "const GeneratedForm generatedForms[] = {\n" << formOut.str() << "};\n\n";
  out << "const GeneratedGroup generatedGroups[] = {\n";
  for (const auto& g : groupOrder) {
    std::string mnemonic = g.substr(0, g.find('.'));
    unsigned flags = 0;
    if (mnemonic == "CALL") flags |= 1;
    if (mnemonic == "RET" || mnemonic == "RETI" || mnemonic == "RETN") flags |= 2;
    out << "  {\"" << g << "\", " << operandCounts[g] << ", " << flags << ", " << groupForms[g].front() << ", "
        << groupForms[g].size() << "},\n";
  }
  out << "};\n\n";
  out << "constexpr int generatedFormCount = " << forms.size() << ";\n";
  out << "constexpr int generatedGroupCount = " << groupOrder.size() << ";\n";
  out << "}  // namespace vexa\n";
  return out ? 0 : 1;
}
