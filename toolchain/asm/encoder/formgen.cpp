// formgen: turns the encoder's tables into C++ descriptors and grammar rules.
//
//   formgen <instructions.tbl> <classes.tbl> <forms.tbl> <out.cpp> <out.grammar>
//
// It reads the instruction table, the operand classes and the instruction
// forms (see the head of each .tbl file for its notation), checks them against
// each other (every class a form names exists; the bytes a class writes sit
// where the form's encoding names it; every instruction number matches the
// form's mnemonic in the instruction table) and writes
//   - out.cpp: the descriptor arrays declared in encoder.h;
//   - out.grammar: the operand-class and form rules in the grammar-file
//     format of lalrgen, each rule naming the encoder action that runs it.
// Any inconsistency stops the build with a message naming the row.
//
// Layer: machine (README.md).
#include "tabletext.h"
#include "vexa_isa.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Conflict counts that the grammar's rules are known to have (forms.tbl).
int expect_sr = 0, expect_rr = 0;

namespace {

using velmora::tabletext::split;
using velmora::tabletext::trim;
using velmora::tabletext::words;

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  std::cerr << "formgen: " << where << ": " << what << "\n";
  std::exit(1);
}

struct Line {
  std::string where;
  std::string text;
};

std::vector<Line> read_lines(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail(path, "cannot be read");
  std::vector<Line> out;
  std::string text;
  int n = 0;
  while (std::getline(in, text)) {
    ++n;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    std::string t = trim(text);
    if (t.empty() || t[0] == '#') continue;
    out.push_back({path + ":" + std::to_string(n), t});
  }
  return out;
}

int32_t parse_number(const std::string& where, const std::string& s) {
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  if (s.empty() || *end) fail(where, "not a number: " + s);
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// ---- instruction table ----

struct Instruction {
  std::string mnemonic;
  int branch = 0, width = 0;
};
std::vector<Instruction> instructions;
std::map<std::string, int> instruction_index;

void read_instructions(const std::string& path) {
  for (const Line& l : read_lines(path)) {
    auto w = words(l.text);
    Instruction ins{w[0]};
    if (w.size() > 1) ins.branch = parse_number(l.where, w[1]);
    if (w.size() > 2) ins.width = parse_number(l.where, w[2]);
    if (instruction_index.count(ins.mnemonic) && ins.mnemonic != "")
      fail(l.where, "mnemonic listed twice: " + ins.mnemonic);
    instruction_index[ins.mnemonic] = static_cast<int>(instructions.size());
    instructions.push_back(ins);
  }
}

// ---- operand classes ----

struct Field {
  int first, first_pp, last, last_pp;
  std::string source = "Constant";
  std::string op = "None";
  int32_t constant = 0;
  int map_begin = 0, map_count = 0;
};

struct Class {
  std::string name;
  int32_t code = 0;
  bool keep = false;
  std::string shape, accepts, guard;
  std::vector<Field> fields;
  std::string check = "None";
  std::string error;
  std::vector<std::string> alts;
  int field_begin = 0, alt_begin = 0;
};

std::vector<Class> classes;
std::map<std::string, int> class_index;
std::vector<std::pair<int32_t, int32_t>> map_pool;

void parse_bit(const std::string& where, const std::string& s, int& base, int& pp) {
  // "12" or "3P+2"
  size_t p = s.find('P');
  if (p == std::string::npos) {
    base = parse_number(where, s);
    pp = 0;
    return;
  }
  pp = p == 0 ? 1 : parse_number(where, s.substr(0, p));
  std::string rest = s.substr(p + 1);
  base = rest.empty() ? 0 : parse_number(where, rest);
}

void parse_map(const std::string& where, const std::string& text, Field& f) {
  // "map(k:v,k:v)"
  if (text.rfind("map(", 0) != 0 || text.back() != ')') fail(where, "bad map: " + text);
  f.map_begin = static_cast<int>(map_pool.size());
  for (const std::string& pair : split(text.substr(4, text.size() - 5), ',')) {
    auto kv = split(pair, ':');
    if (kv.size() != 2) fail(where, "bad map pair: " + pair);
    map_pool.push_back({parse_number(where, kv[0]), parse_number(where, kv[1])});
  }
  f.map_count = static_cast<int>(map_pool.size()) - f.map_begin;
}

void parse_fields(const std::string& where, const std::string& text, std::vector<Field>& out) {
  if (text == "-") return;
  auto toks = words(text);
  for (size_t i = 0; i < toks.size(); ++i) {
    const std::string& t = toks[i];
    if (t.rfind("nn@", 0) == 0 || t.rfind("nnn@", 0) == 0) {
      bool wide = t[2] == 'n';
      int b = parse_number(where, t.substr(wide ? 4 : 3));
      const char* ops3[] = {"Low8", "Shift8Low8", "Shift16"};
      const char* ops2[] = {"Low8", "Shift8"};
      for (int k = 0; k < (wide ? 3 : 2); ++k) {
        Field f{b + 8 * k, 0, b + 8 * k + 7, 0};
        f.source = "Operand";
        f.op = wide ? ops3[k] : ops2[k];
        out.push_back(f);
      }
      continue;
    }
    size_t colon = t.find(':');
    size_t dots = t.find("..");
    if (colon == std::string::npos || dots == std::string::npos || dots > colon) fail(where, "bad field: " + t);
    Field f{};
    parse_bit(where, t.substr(0, dots), f.first, f.first_pp);
    parse_bit(where, t.substr(dots + 2, colon - dots - 2), f.last, f.last_pp);
    std::string v = t.substr(colon + 1);
    if (v[0] == '=') {
      f.source = "Constant";
      f.constant = parse_number(where, v.substr(1));
    } else if (v == "code" || v == "class" || v == "e") {
      f.source = v == "code" ? "Code" : v == "class" ? "ClassCode" : "Operand";
      if (i + 1 < toks.size() && toks[i + 1].rfind("map(", 0) == 0) parse_map(where, toks[++i], f);
    } else if (v == "-e") {
      f.source = "Operand";
      f.op = "Negate";
    } else if (v == "rel") {
      f.source = "Operand";
      f.op = "Relative";
    } else {
      fail(where, "bad field value: " + v);
    }
    out.push_back(f);
  }
}

void read_classes(const std::string& path) {
  for (const Line& l : read_lines(path)) {
    auto c = split(l.text, '|');
    if (c.size() != 7) fail(l.where, "expected 7 columns");
    for (auto& s : c) s = trim(s);
    Class k;
    k.name = c[0];
    if (c[1] == "keep") {
      k.keep = true;
    } else {
      k.code = parse_number(l.where, c[1]);
    }
    const std::string& op = c[2];
    if (op.rfind("reg:", 0) == 0) {
      k.shape = "Register";
      k.accepts = op.substr(4);
    } else if (op.rfind("(reg:", 0) == 0) {
      k.shape = "RegisterInParens";
      k.accepts = op.substr(5, op.size() - 6);
    } else if (op == "expr") {
      k.shape = "Expr";
    } else if (op == "(expr)") {
      k.shape = "ExprInParens";
    } else if (op == "(IX+expr)" || op == "(IX-expr)" || op == "(IY+expr)" || op == "(IY-expr)") {
      k.shape = "IndexInParens";
      k.accepts = op.substr(1, 3);
    } else if (op == "IX+expr" || op == "IX-expr" || op == "IY+expr" || op == "IY-expr") {
      k.shape = "IndexOffset";
      k.accepts = op.substr(0, 3);
    } else if (op.rfind("cond:", 0) == 0) {
      k.shape = "Condition";
      k.accepts = op.substr(5);
      // A condition's class code carries the instruction set's code.
      int code = vexa_isa::condition_code(k.accepts);
      if (code < 0 || k.keep || uint32_t(k.code) != 0xC0000000u + (uint32_t(code) << 24))
        fail(l.where, "condition " + k.accepts + " does not carry its code");
    } else if (op == "AF'") {
      k.shape = "AfPrime";
      k.accepts = "AF'";
    } else if (op.rfind("alt:", 0) == 0) {
      k.shape = "Combined";
      k.alts = split(op.substr(4), ';');
    } else {
      fail(l.where, "bad operand: " + op);
    }
    k.guard = c[3] == "-" ? "" : c[3];
    parse_fields(l.where, c[4], k.fields);
    static const std::map<std::string, std::string> checks = {
        {"-", "None"},           {"byte", "Byte"},     {"bit", "Bit"},        {"rst", "Restart"},
        {"im", "InterruptMode"}, {"offset", "Offset"}, {"backend", "Backend"}};
    auto ck = checks.find(c[5]);
    if (ck == checks.end()) fail(l.where, "bad check: " + c[5]);
    k.check = ck->second;
    k.error = c[6].empty() ? "Illegal operand %d" : c[6];
    if (class_index.count(k.name)) fail(l.where, "class listed twice: " + k.name);
    class_index[k.name] = static_cast<int>(classes.size());
    classes.push_back(k);
  }
  for (const Class& k : classes)
    for (const std::string& a : k.alts)
      if (!class_index.count(a)) fail(path, k.name + " names unknown class " + a);
}

// The bytes that a class writes, for an operand at position 0: first bit and
// number of bits (the alternatives of a combined class write the same bytes).
std::pair<int, int> class_span(const Class& k) {
  const Class& f = k.alts.empty() ? k : classes[class_index[k.alts[0]]];
  int lo = 1000, hi = -1;
  for (const Field& x : f.fields) {
    lo = std::min(lo, x.first);
    hi = std::max(hi, x.last);
  }
  if (hi < 0) return {0, 0};
  return {lo, hi - lo + 1};
}

// ---- forms ----

const char* kSuffixes[] = {"", ".LIL", ".SIL", ".LIS", ".SIS"};
const int kPrefix[] = {0, 0x5B, 0x52, 0x49, 0x40};
const char* kSuffixEnum[] = {"kNoSuffix", "kLIL", "kSIL", "kLIS", "kSIS"};

struct Fixed {
  int first, last;
  int32_t value;
};

struct Form {
  std::string where, text, mnemonic, base;
  int suffix = 0;
  std::string shape;
  std::vector<std::string> operands;
  std::vector<Fixed> fixed;
  int instruction = -1;
  int mask = 0;
  std::string check = "None";
  std::string cpu;
  std::string given_text;  // text="...": the metric text when it differs from the operands
  bool code_mark = false;
  bool stmt = false;
  bool bare = false;
  std::string encoding;
  int fixed_begin = 0;
};

std::vector<Form> forms;
std::set<std::string> suffix_groups;
struct Close {
  std::string name, mnemonic;
  std::vector<Fixed> fixed;
  bool code_mark = false;
  int fixed_begin = 0;
};
std::vector<Close> closes;

bool is_hex_byte(const std::string& t) {
  return t.size() == 2 && std::isxdigit(static_cast<unsigned char>(t[0])) &&
         std::isxdigit(static_cast<unsigned char>(t[1])) && t != "nn" && t != "dd";
}

void derive_fixed(Form& f) {
  if (f.encoding == "-") return;
  int pos = 0;
  for (const std::string& t : words(f.encoding)) {
    if (t == "P") {
      if (f.suffix == 0) fail(f.where, "P in the encoding of an unsuffixed form");
      if (pos != 0) fail(f.where, "P must be the first byte");
      if (f.shape != "SuffixedList") f.fixed.push_back({0, 7, kPrefix[f.suffix]});
      pos += 8;
    } else if (is_hex_byte(t)) {
      f.fixed.push_back({pos, pos + 7, static_cast<int32_t>(std::strtol(t.c_str(), nullptr, 16))});
      pos += 8;
    } else if (t.size() == 8 && t.find_first_not_of("01abcdefghijklmnopqrstuvwxyz") == std::string::npos) {
      for (int i = 0; i < 8;) {
        if (t[i] != '0' && t[i] != '1') {
          ++i;
          continue;
        }
        int j = i, v = 0;
        while (j < 8 && (t[j] == '0' || t[j] == '1')) v = v * 2 + (t[j++] - '0');
        f.fixed.push_back({pos + i, pos + j - 1, v});
        i = j;
      }
      pos += 8;
    } else if (t == "n" || t == "d") {
      pos += 8;
    } else if (t == "nn") {
      pos += 16;
    } else if (t == "nnn") {
      pos += 24;
    } else if (class_index.count(t)) {
      auto span = class_span(classes[class_index[t]]);
      if (span.second == 0) fail(f.where, t + " writes no bytes");
      if (span.first != pos)
        fail(f.where, t + " writes from bit " + std::to_string(span.first) + ", the encoding places it at bit " +
                          std::to_string(pos));
      bool named = false;
      for (const std::string& o : f.operands) named = named || o == t;
      if (!named) fail(f.where, t + " is not an operand of the form");
      pos += span.second;
    } else {
      fail(f.where, "bad encoding element: " + t);
    }
  }
}

// A fixed field must not cover bits that an operand's class writes: the
// later flush would wipe the operand out.
void check_overlaps(const Form& f) {
  for (size_t i = 0; i < f.operands.size(); ++i) {
    const Class& k = classes[class_index[f.operands[i]]];
    std::vector<const Class*> members;
    if (k.alts.empty()) members.push_back(&k);
    for (const std::string& a : k.alts) members.push_back(&classes[class_index[a]]);
    for (const Class* m : members)
      for (const Field& x : m->fields) {
        int lo = x.first + x.first_pp * static_cast<int>(i), hi = x.last + x.last_pp * static_cast<int>(i);
        for (const Fixed& g : f.fixed)
          if (g.first <= hi && lo <= g.last)
            fail(f.where,
                 "fixed bits " + std::to_string(g.first) + ".." + std::to_string(g.last) + " cover bits of " + m->name);
      }
  }
}

void add_form(Form f) {
  check_overlaps(f);
  auto instr = instruction_index.find(f.mnemonic);
  if (instr == instruction_index.end()) fail(f.where, "mnemonic not in the instruction table: " + f.mnemonic);
  if (f.instruction >= 0 && f.instruction != instr->second)
    fail(f.where, f.mnemonic + " is number " + std::to_string(instr->second) + ", the row says " +
                      std::to_string(f.instruction));
  f.instruction = instr->second;
  for (const std::string& o : f.operands)
    if (!class_index.count(o)) fail(f.where, "unknown class " + o);
  forms.push_back(std::move(f));
}

void read_forms(const std::string& path) {
  std::vector<Form> rows;
  for (const Line& l : read_lines(path)) {
    if (l.text[0] == '%') {
      auto w = words(l.text);
      if (w[0] == "%suffix-groups") {
        suffix_groups.insert(w.begin() + 1, w.end());
      } else if (w[0] == "%close") {
        if (w.size() < 4) fail(l.where, "%close MNEMONIC action bytes...");
        Close c{w[2], w[1], {}, false, 0};
        int pos = 0;
        for (size_t i = 3; i < w.size(); ++i) {
          if (w[i] == "-") continue;
          c.fixed.push_back({pos, pos + 7, static_cast<int32_t>(std::strtol(w[i].c_str(), nullptr, 16))});
          pos += 8;
        }
        c.code_mark = w[1] == "JR";
        closes.push_back(c);
      } else if (w[0] == "%expect-sr" || w[0] == "%expect-rr") {
        (w[0] == "%expect-sr" ? expect_sr : expect_rr) = parse_number(l.where, w.at(1));
      } else {
        fail(l.where, "unknown directive " + w[0]);
      }
      continue;
    }
    auto c = split(l.text, '|');
    if (c.size() != 4) fail(l.where, "expected 4 columns");
    for (auto& s : c) s = trim(s);
    std::string head = c[0];
    bool x4 = false;
    if (head.size() > 4 && head.compare(head.size() - 4, 4, "(x4)") == 0) {
      x4 = true;
      head = trim(head.substr(0, head.size() - 4));
    }
    Form f;
    f.where = l.where;
    f.encoding = c[1];
    size_t brace = head.find(" {");
    std::string mn = brace == std::string::npos ? head : head.substr(0, brace);
    f.bare = brace == std::string::npos;
    if (!f.bare) {
      std::string ops = head.substr(brace + 2);
      if (ops.empty() || ops.back() != '}') fail(l.where, "bad form text");
      ops.pop_back();
      if (!ops.empty()) f.operands = split(ops, ',');
    }
    for (const std::string& o : words(c[3])) (void)o;
    // Options (cpu="..." holds blanks).
    std::string opts = c[3];
    for (size_t i = 0; i < opts.size();) {
      if (std::isspace(static_cast<unsigned char>(opts[i]))) {
        ++i;
        continue;
      }
      size_t j = i;
      if (opts.compare(i, 5, "cpu=\"") == 0) {
        j = opts.find('"', i + 5);
        if (j == std::string::npos) fail(l.where, "unterminated cpu text");
        f.cpu = opts.substr(i + 5, j - i - 5);
        i = j + 1;
        continue;
      }
      if (opts.compare(i, 6, "text=\"") == 0) {
        j = opts.find('"', i + 6);
        if (j == std::string::npos) fail(l.where, "unterminated form text");
        f.given_text = opts.substr(i + 6, j - i - 6);
        i = j + 1;
        continue;
      }
      while (j < opts.size() && !std::isspace(static_cast<unsigned char>(opts[j]))) ++j;
      std::string o = opts.substr(i, j - i);
      i = j;
      if (o == "stmt") {
        f.stmt = true;
      } else if (o.rfind("mask=", 0) == 0) {
        f.mask = parse_number(l.where, o.substr(5));
      } else if (o == "check=same_register") {
        f.check = "SameRegister";
      } else if (o == "check=indirection") {
        f.check = "Indirection";
      } else if (o == "codemark") {
        f.code_mark = true;
      } else {
        fail(l.where, "unknown option " + o);
      }
    }
    std::vector<std::string> numbers = c[2] == "-" ? std::vector<std::string>{} : split(c[2], '/');
    if (x4) {
      if (mn.size() < 4 || mn.compare(mn.size() - 4, 4, ".LIL") != 0) fail(l.where, "(x4) row must name the .LIL form");
      if (!numbers.empty() && numbers.size() != 4) fail(l.where, "(x4) row needs four numbers");
      std::string base = mn.substr(0, mn.size() - 4);
      for (int s = 1; s <= 4; ++s) {
        Form g = f;
        g.mnemonic = base + kSuffixes[s];
        g.base = base;
        g.suffix = s;
        if (!numbers.empty()) g.instruction = parse_number(l.where, numbers[s - 1]);
        rows.push_back(g);
      }
    } else {
      if (numbers.size() > 1) fail(l.where, "several numbers without (x4)");
      f.mnemonic = mn;
      size_t dot = mn.find('.');
      f.base = mn.substr(0, dot);
      f.suffix = 0;
      if (dot != std::string::npos)
        for (int s = 1; s <= 4; ++s)
          if (mn.substr(dot) == kSuffixes[s]) f.suffix = s;
      if (dot != std::string::npos && f.suffix == 0) fail(l.where, "unknown suffix in " + mn);
      if (!numbers.empty()) f.instruction = parse_number(l.where, numbers[0]);
      rows.push_back(f);
    }
  }
  // Shapes: known once every row of a mnemonic has been read.
  std::set<std::string> with_operands;
  for (const Form& f : rows)
    if (!f.operands.empty()) with_operands.insert(f.mnemonic);
  for (Form& f : rows) {
    if (f.bare) {
      if (f.suffix == 0) fail(f.where, "a form without braces must be suffixed");
      f.shape = "SuffixedNoOperands";
    } else {
      f.text = f.mnemonic + " {";
      for (size_t i = 0; i < f.operands.size(); ++i) f.text += (i ? "," : "") + f.operands[i];
      f.text += "}";
      if (!f.given_text.empty()) {
        if (f.given_text.rfind(f.mnemonic + " {", 0) != 0) fail(f.where, "the given text must name " + f.mnemonic);
        f.text = f.given_text;
      }
      if (f.operands.empty()) {
        f.shape = with_operands.count(f.mnemonic) ? "EmptyList" : "NoOperands";
      } else if (f.suffix != 0 && suffix_groups.count(f.base)) {
        f.shape = "SuffixedList";
      } else {
        f.shape = f.stmt ? "Statement" : "OperandList";
      }
    }
    if (f.operands.size() > 2) fail(f.where, "more than two operands");
    derive_fixed(f);
    if (f.shape == "SuffixedList" && words(f.encoding).at(0) != "P")
      fail(f.where, "a form under a suffix head must start with P");
    add_form(f);
  }
  std::set<std::string> texts;
  for (const Form& f : forms)
    if (!f.text.empty() && !texts.insert(f.text).second) fail(f.where, "form text listed twice: " + f.text);
}

// ---- output: descriptors ----

void write_cpp(const std::string& path) {
  std::ostringstream o;
  o << "// Generated by formgen from instructions.tbl, classes.tbl and forms.tbl.\n"
       "// Do not edit: change the tables.\n"
       "#include \"encoder.h\"\n\nnamespace asm_encoder {\n\n";
  o << "const InstructionEntry instruction_table[] = {\n";
  for (const Instruction& i : instructions)
    o << "    {" << quote(i.mnemonic) << ", " << i.branch << ", " << i.width << "},\n";
  o << "};\nconst int kInstructionCount = " << instructions.size() << ";\n\n";

  std::vector<Field> all_fields;
  std::vector<int> alts;
  for (Class& k : classes) {
    k.field_begin = static_cast<int>(all_fields.size());
    all_fields.insert(all_fields.end(), k.fields.begin(), k.fields.end());
    k.alt_begin = static_cast<int>(alts.size());
    for (const std::string& a : k.alts) alts.push_back(class_index[a]);
  }
  o << "const MapPair kMapPairs[] = {\n";
  for (auto& p : map_pool) o << "    {" << p.first << ", " << p.second << "},\n";
  if (map_pool.empty()) o << "    {0, 0},\n";
  o << "};\n\nconst ClassField kClassFields[] = {\n";
  for (const Field& f : all_fields)
    o << "    {" << f.first << ", " << f.first_pp << ", " << f.last << ", " << f.last_pp
      << ", FieldSource::" << f.source << ", ValueOp::" << f.op << ", " << f.constant << ", " << f.map_begin << ", "
      << f.map_count << "},\n";
  o << "};\n\nconst uint16_t kClassAlternatives[] = {\n";
  for (int a : alts) o << "    " << a << ",\n";
  if (alts.empty()) o << "    0,\n";
  o << "};\n\nconst ClassDesc kClasses[] = {\n";
  for (const Class& k : classes)
    o << "    {" << quote(k.name) << ", " << k.code << ", " << (k.keep ? "true" : "false")
      << ", OperandShape::" << k.shape << ", " << quote(k.accepts) << ", " << quote(k.guard) << ", " << k.field_begin
      << ", " << k.fields.size() << ", ClassCheck::" << k.check << ", " << quote(k.error) << ", " << k.alt_begin << ", "
      << k.alts.size() << "},\n";
  o << "};\nconst int kClassCount = " << classes.size() << ";\n\n";

  std::vector<Fixed> fixed;
  for (Form& f : forms) {
    f.fixed_begin = static_cast<int>(fixed.size());
    fixed.insert(fixed.end(), f.fixed.begin(), f.fixed.end());
  }
  for (Close& c : closes) {
    c.fixed_begin = static_cast<int>(fixed.size());
    fixed.insert(fixed.end(), c.fixed.begin(), c.fixed.end());
  }
  o << "const FixedField kFixedFields[] = {\n";
  for (const Fixed& x : fixed) o << "    {" << x.first << ", " << x.last << ", " << x.value << "},\n";
  o << "};\n\nconst FormDesc kForms[] = {\n";
  for (const Form& f : forms) {
    int c0 = f.operands.size() > 0 ? class_index[f.operands[0]] : 0;
    int c1 = f.operands.size() > 1 ? class_index[f.operands[1]] : 0;
    o << "    {" << quote(f.text) << ", " << quote(f.mnemonic) << ", " << kSuffixEnum[f.suffix]
      << ", FormShape::" << f.shape << ", " << f.operands.size() << ", {" << c0 << ", " << c1 << "}, " << f.fixed_begin
      << ", " << f.fixed.size() << ", " << f.instruction << ", " << f.mask << ", FormCheck::" << f.check << ", "
      << (f.cpu.empty() ? std::string("nullptr") : quote(f.cpu)) << ", " << (f.code_mark ? "true" : "false") << "},\n";
  }
  o << "};\nconst int kFormCount = " << forms.size() << ";\n\n";
  o << "const CloseDesc kCloseActions[] = {\n    {\"close_instruction\", \"\", 0, 0, false},\n";
  for (const Close& c : closes)
    o << "    {" << quote(c.name) << ", " << quote(c.mnemonic) << ", " << c.fixed_begin << ", " << c.fixed.size()
      << ", " << (c.code_mark ? "true" : "false") << "},\n";
  o << "};\nconst int kCloseActionCount = " << closes.size() + 1 << ";\n\n}  // namespace asm_encoder\n";
  std::ofstream out(path);
  out << o.str();
  if (!out) fail(path, "cannot be written");
}

}  // namespace

void write_grammar(const std::string& path);

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: formgen <instructions.tbl> <classes.tbl> <forms.tbl> <out.cpp> <out.grammar>\n";
    return 1;
  }
  read_instructions(argv[1]);
  read_classes(argv[2]);
  read_forms(argv[3]);
  write_cpp(argv[4]);
  write_grammar(argv[5]);
  return 0;
}

// ---- output: grammar rules ----
//
// The rules define `instruction` for the hand-written line grammar, which
// supplies int_expr, the tokens (by their written forms or row names) and the
// predicates. Every operand class is one nonterminal named after it, with one
// rule per accepted operand shape and an error alternative; a class whose
// lookahead looks behind the operand's own text also gets an unguarded
// "_last" twin for the last operand, where nothing follows. The predicates sit
// where the parser tests them: right after the register or expression whose
// following text they examine.

namespace {

std::map<std::string, std::string> kRegisterTokens = {
    {"A", "REG_A"},     {"B", "REG_B"},     {"C", "REG_C"},     {"D", "REG_D"},   {"E", "REG_E"},   {"H", "REG_H"},
    {"L", "REG_L"},     {"BC", "REG_BC"},   {"DE", "REG_DE"},   {"HL", "REG_HL"}, {"SP", "REG_SP"}, {"AF", "REG_AF"},
    {"IX", "REG_IX"},   {"IY", "REG_IY"},   {"I", "REG_I"},     {"R", "REG_R"},   {"MB", "REG_MB"}, {"IXH", "REG_IXH"},
    {"IXL", "REG_IXL"}, {"IYH", "REG_IYH"}, {"IYL", "REG_IYL"}, {"NZ", "CC_NZ"},  {"Z", "CC_Z"},    {"NC", "CC_NC"},
    {"PO", "CC_PO"},    {"PE", "CC_PE"},    {"P", "CC_P"},      {"M", "CC_M"}};
// The register codes are the instruction set's, which the code generator
// shares.
const std::map<std::string, int> kRegisterCodes = [] {
  std::map<std::string, int> codes;
  for (const vexa_isa::RegisterCode& r : vexa_isa::kRegisterCodes) codes[std::string(r.name)] = r.code;
  return codes;
}();

struct Guard {
  int pred = -1, pred_last = -1;  // predicate, or a range for register sets
  bool behind = false;            // tests the text right behind the operand
};

Guard parse_guard(const Class& k) {
  Guard g;
  for (const std::string& t : words(k.guard)) {
    if (t.rfind("pred=", 0) == 0) {
      std::string r = t.substr(5);
      size_t dots = r.find("..");
      g.pred = std::stoi(r.substr(0, dots));
      g.pred_last = dots == std::string::npos ? g.pred : std::stoi(r.substr(dots + 2));
    } else if (t.find("=,") != std::string::npos) {
      g.behind = true;
    }
  }
  if (!k.guard.empty() && g.pred < 0) fail(k.name, "a guarded class needs pred=N");
  return g;
}

std::string pad(std::string s, size_t n) {
  while (s.size() < n) s += ' ';
  return s;
}

class GrammarWriter {
 public:
  std::ostringstream rules;
  std::set<std::string> defined;
  std::vector<std::string> pending;  // class nonterminals still to define

  // The nonterminal of a class in its place (last operand or not).
  std::string symbol(int cls, bool last) {
    const Class& k = classes[cls];
    std::string name = k.name;
    if (last && !k.guard.empty() && parse_guard(k).behind) name += "_last";
    if (!requested_.count(name)) {
      requested_.insert(name);
      pending.push_back(name);
    }
    return name;
  }

  void rule(const std::string& lhs, const std::string& rhs, const std::string& action) {
    rules << pad(lhs, 34) << ": " << pad(rhs.empty() ? "%empty" : rhs, 48) << " => " << action << "\n";
  }

  std::string reg(const std::string& r) {
    auto code = kRegisterCodes.find(r);
    if (code == kRegisterCodes.end()) return kRegisterTokens.at(r);
    std::string nt = "reg_" + r;
    if (defined.insert(nt).second)
      registers_ << pad(nt, 34) << ": " << pad(kRegisterTokens.at(r), 48) << " => enc_register_code " << code->second
                 << "\n";
    return nt;
  }

  // A symbol followed by a predicate, passed up as one value.
  std::string guarded(const std::string& sym, int pred) {
    std::string nt = "p" + std::to_string(pred) + "_" + sym;
    if (defined.insert(nt).second)
      guards_ << pad(nt, 34) << ": " << pad(sym + " PRED_" + std::to_string(pred), 48) << " => pass_up_previous\n";
    return nt;
  }

  void define_class(const std::string& name) {
    bool last = name.size() > 5 && name.compare(name.size() - 5, 5, "_last") == 0;
    int id = class_index.at(last ? name.substr(0, name.size() - 5) : name);
    const Class& k = classes[id];
    Guard g = parse_guard(k);
    bool use_pred = g.pred >= 0 && !(last && g.behind);
    std::string handler = "enc_class_handler " + std::to_string(id);
    if (k.shape == "Register" || k.shape == "Condition") {
      auto regs = split(k.accepts, ';');
      for (size_t i = 0; i < regs.size(); ++i) {
        std::string sym =
            k.shape == "Register" ? reg(regs[i]) : (regs[i] == "C" ? "REG_C" : kRegisterTokens.at(regs[i]));
        if (use_pred) sym = guarded(sym, g.pred == g.pred_last ? g.pred : g.pred + static_cast<int>(i));
        rule(name, sym, handler);
      }
    } else if (k.shape == "AfPrime") {
      rule(name, "REG_AF_ALT", handler);
    } else if (k.shape == "RegisterInParens") {
      rule(name, "\"(\" " + kRegisterTokens.at(k.accepts) + " \")\"", handler);
    } else if (k.shape == "Expr") {
      rule(name, use_pred ? guarded("int_expr", g.pred) : "int_expr", handler);
    } else if (k.shape == "ExprInParens") {
      rule(name, "\"(\" " + (use_pred ? guarded("int_expr", g.pred) : std::string("int_expr")) + " \")\"", handler);
    } else if (k.shape == "IndexOffset") {
      rule(name, kRegisterTokens.at(k.accepts.substr(0, 2)) + " \"" + k.accepts.substr(2) + "\" int_expr", handler);
    } else if (k.shape == "IndexInParens") {
      rule(name,
           "\"(\" " + kRegisterTokens.at(k.accepts.substr(0, 2)) + " \"" + k.accepts.substr(2) + "\" int_expr \")\"",
           handler);
    } else if (k.shape == "Combined") {
      for (const std::string& a : k.alts) rule(name, symbol(class_index.at(a), false), handler);
    }
    rule(name, "ERROR_TOKEN", "enc_class_error " + std::to_string(id));
  }

  std::string text() {
    std::ostringstream all;
    all << registers_.str() << "\n" << guards_.str() << "\n" << rules.str();
    return all.str();
  }

 private:
  std::set<std::string> requested_;
  std::ostringstream registers_, guards_;
};

}  // namespace

void write_grammar(const std::string& path) {
  GrammarWriter w;
  std::ostringstream instr, lists;
  // Mnemonics in order of their first form.
  std::vector<std::string> order;
  std::map<std::string, std::vector<int>> by_mnemonic;
  for (size_t i = 0; i < forms.size(); ++i) {
    if (!by_mnemonic.count(forms[i].mnemonic)) order.push_back(forms[i].mnemonic);
    by_mnemonic[forms[i].mnemonic].push_back(static_cast<int>(i));
  }
  auto operands = [&](const Form& f) {
    std::string rhs;
    for (size_t i = 0; i < f.operands.size(); ++i) {
      if (i) rhs += " op_comma ";
      rhs += w.symbol(class_index[f.operands[i]], i + 1 == f.operands.size());
    }
    return rhs;
  };
  auto close_of = [&](const std::string& mnemonic) {
    for (size_t i = 0; i < closes.size(); ++i)
      if (closes[i].mnemonic == mnemonic) return static_cast<int>(i) + 1;
    return 0;
  };
  std::set<std::string> groups_done;
  for (const std::string& m : order) {
    const std::vector<int>& ids = by_mnemonic[m];
    const Form& first = forms[ids[0]];
    std::string token = quote(m);
    if (first.shape == "SuffixedList") {
      std::string list = m + "_list";
      for (int id : ids) w.rule(list, operands(forms[id]), "enc_form " + std::to_string(id));
      if (first.base == "LD") {
        w.rule("instruction", token + " " + list, std::string("enc_suffix ") + std::to_string(first.suffix));
      } else {
        std::string head = m + "_head", group = first.base + "_group";
        w.rule(head, token + " " + list, "enc_suffix " + std::to_string(first.suffix));
        w.rule(group, head, "pass_up_value");
        if (groups_done.insert(group).second) w.rule("instruction", group, "enc_suffix_group");
      }
      continue;
    }
    if (first.shape == "SuffixedNoOperands") {
      std::string group = first.base + "_block";
      w.rule(group, token, "enc_form " + std::to_string(ids[0]));
      if (groups_done.insert(group).second) w.rule("instruction", group, "enc_suffix_group");
      continue;
    }
    bool has_list = false;
    for (int id : ids) {
      const Form& f = forms[id];
      if (f.shape == "OperandList" || f.shape == "EmptyList") {
        has_list = true;
        w.rule(m + "_list", operands(f), "enc_form " + std::to_string(id));
      } else if (f.shape == "Statement") {
        w.rule("instruction", token + " " + operands(f), "enc_form " + std::to_string(id));
      } else {
        w.rule("instruction", token, "enc_form " + std::to_string(id));
      }
    }
    if (has_list) w.rule("instruction", token + " " + m + "_list", "enc_close " + std::to_string(close_of(m)));
  }
  w.rule("op_comma", "\",\"", "enc_operand_separator");
  // Classes, including those that combined classes name.
  for (size_t i = 0; i < w.pending.size(); ++i) w.define_class(w.pending[i]);

  std::ofstream out(path);
  out << "# Generated by formgen from classes.tbl and forms.tbl: the instruction\n"
         "# statement rules, the operand lists of every form, the operand classes\n"
         "# and the register rules. Do not edit: change the tables.\n"
         "%source-include \"encoder_actions.h\"\n"
      << "%expect-sr " << expect_sr << "\n%expect-rr " << expect_rr << "\n\n"
      << w.text();
  if (!out) fail(path, "cannot be written");
}
