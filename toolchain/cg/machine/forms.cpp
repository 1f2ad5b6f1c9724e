// The machine instructions and their forms, and the one interpreter that
// runs them.
//
// instructions.tab gives the 125 descriptors, forms.tab the 749 forms in
// the notation of the instruction set's description ({BC,DE,HL}, (IX+d),
// imm8, nn ...), each instruction's forms in the order its semantic routine
// tries them, with the registers each form reads and writes, its access word
// and its checks. At first use the rows are compiled into the form records
// the core prints through (operand kinds with their text routines and
// operand semantic trees) and into the templates' tests; from then on a
// semantic routine is a walk over its rows:
//
//   1. the instruction's default register sets are copied into the sets it
//      is given, and its own code bytes written (into no buffer here: the
//      code generator writes text, the assembler encodes it);
//   2. each form's template is tried in turn: the operand kinds (modes) of
//      the form, then its register tests;
//   3. the first form whose template holds runs its checks (a failing check
//      ends the routine at once), adds its registers and its access word,
//      and is the routine's answer.
#include <cstring>
#include <deque>
#include <memory>
#include <sstream>

#include "machine.h"
#include "vexa_isa.h"

namespace velmora::cg {

namespace {

struct InstructionRow {
  int number;
  const char* mnemonic;
  int size, operands, delay;
  uint32_t flags;
  const char* uses;
  const char* defs;
  const char* code;
};
#include "cg_instructions_table.inc"
static_assert(sizeof kInstructionRows / sizeof kInstructionRows[0] == ins::kCount);

struct FormRow {
  const char* mnemonic;
  int trial, form;
  const char* operand[2];
  int size;
  const char* uses;
  const char* defs;
  uint32_t access;
  const char* checks;
  const char* move;
};
#include "cg_forms_table.inc"
static_assert(sizeof kFormRows / sizeof kFormRows[0] == ins::kForms);

// --- operand semantic trees

struct TreeNode {
  int operation;  // an operation number; "Operand" and "This" are the leaves
  int reg;        // a "Register" node: the fixed register it names
  const TreeNode* child[3];
};
constexpr int kRegisterNode = 0;    // the operation "Register"
constexpr int kDereference24 = 11;  // addressDEREF24

// --- the templates' tests

enum class RegTest : uint8_t { None, Same, InSet };

// One alternative of an operand position: its mode and register test.
struct Alternative {
  uint32_t mode;
  RegTest test;
  int reg;                     // Same: the register's number
  std::array<uint8_t, 7> set;  // InSet
};

enum class Check : uint8_t { Disp, Imm, Port, Bit, Mode, Offset, Restart, IsA, RegIsA, Pair };
struct CheckStep {
  Check check;
  int position;
};

// A register a form adds to the sets: a fixed register, or an operand's.
struct RegisterRef {
  int fixed;    // > 0: that register
  int operand;  // else the register of this operand
};

struct CompiledForm {
  int form;
  int instruction;
  int positions;  // 1 or 2
  std::vector<Alternative> alternatives[2];
  std::vector<CheckStep> checks;
  std::vector<RegisterRef> uses, defs;
  uint32_t access;
  int move;  // operation, or -1
};

struct Tables {
  CgInstrDescriptor descriptors[ins::kCount];
  CgInstrInfo infos[ins::kCount];
  std::array<std::array<uint8_t, 7>, ins::kCount> defaultUses, defaultDefs;
  CgInstrForm forms[ins::kForms];
  CompiledForm compiled[ins::kForms];
  int trialOrder[ins::kForms];  // form numbers, instruction by instruction in trial order
  CgFormNode nodes[ins::kForms];
  const char* notation[ins::kForms][2];
  std::deque<CgOperandKind> kinds;
  std::deque<TreeNode> trees;
  // A quick answer to the operand-kind test of each form, by position: the
  // operand modes (as mode_class numbers) that fit it as they are, and
  // whether it has an address kind, which turns an immediate into an
  // address (that case and any mode outside the classes take the full test).
  uint32_t fitting[ins::kForms][3];
  bool takesAddress[ins::kForms][3];
  bool fullTest[ins::kForms];
};

// The operand modes as small numbers for the forms' quick test; 31 for a
// mode outside them, 30 stands for a missing operand.
constexpr int kOtherMode = 31, kNoOperand = 30;
inline int mode_class(uint32_t mode) {
  static constexpr int8_t kLow[0x20] = {0, 31, 31, 31, 1, 2, 31, 31, 3,  31, 31, 31, 31, 31, 31, 31,
                                        4, 31, 31, 31, 5, 6, 31, 31, 31, 31, 31, 31, 31, 31, 31, 31};
  if (mode < 0x20) return kLow[mode];
  switch (mode) {
    case am::FLOAT_IMM: return 7;
    case am::BITFIELD: return 8;
    case am::SYMADDR: return 9;
    case am::ABSADDR: return 10;
    case am::SYM_PLUS_REG: return 11;
    case am::ALT_PAIR: return 12;
    default: break;
  }
  return am::is_condition(mode) ? 13 + int((mode >> 24) & 7) : kOtherMode;
}

[[noreturn]] void table_fault(const std::string& what) {
  std::fprintf(stderr, "machine description: %s\n", what.c_str());
  std::abort();
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::string cur;
  std::istringstream in(text);
  while (std::getline(in, cur, sep))
    if (!cur.empty()) parts.push_back(cur);
  return parts;
}

std::array<uint8_t, 7> register_set(const std::string& names, char sep) {
  std::array<uint8_t, 7> set{};
  for (const std::string& n : split(names, sep)) {
    int r = fixed_register_number(n);
    if (r <= 0) table_fault("unknown register " + n);
    bitset_set(set.data(), r);
  }
  return set;
}

std::vector<RegisterRef> register_refs(const char* text) {
  std::vector<RegisterRef> refs;
  for (const std::string& n : split(text, ',')) {
    if (n == "op0" || n == "op1") {
      refs.push_back({0, n[2] - '0'});
    } else {
      int r = fixed_register_number(n);
      if (r <= 0) table_fault("unknown register " + n);
      refs.push_back({r, -1});
    }
  }
  return refs;
}

std::vector<CheckStep> parse_checks(const char* text) {
  static const std::pair<const char*, Check> kNames[] = {
      {"disp", Check::Disp},   {"imm", Check::Imm},    {"port", Check::Port},   {"bit", Check::Bit},
      {"mode", Check::Mode},   {"off", Check::Offset}, {"rst", Check::Restart}, {"isA", Check::IsA},
      {"regA", Check::RegIsA}, {"pair", Check::Pair}};
  std::vector<CheckStep> steps;
  std::istringstream words(text);
  std::string w;
  while (words >> w) {
    bool found = false;
    for (const auto& [name, check] : kNames) {
      size_t n = std::strlen(name);
      if (w.size() == n + 1 && w.compare(0, n, name) == 0 && (w[n] == '0' || w[n] == '1')) {
        steps.push_back({check, w[n] - '0'});
        found = true;
      }
    }
    if (!found) table_fault("unknown check " + w);
  }
  return steps;
}

// One alternative of the notation.
Alternative parse_alternative(const std::string& a) {
  Alternative alt{};
  auto named = [&](uint32_t mode, const std::string& name) {
    int r = fixed_register_number(name);
    if (r <= 0) table_fault("unknown operand " + a);
    alt.mode = mode;
    alt.test = RegTest::Same;
    alt.reg = r;
  };
  auto inSet = [&](uint32_t mode, const std::string& inner) {
    alt.mode = mode;
    alt.test = RegTest::InSet;
    alt.set = register_set(inner.substr(1, inner.size() - 2), ',');
  };
  if (a == "-") return alt;
  if (a == "r") {
    alt.mode = am::REGDIR;
    return alt;
  }
  if (a == "AF'") {
    alt.mode = am::ALT_PAIR;
    return alt;
  }
  if (a == "nn") {
    alt.mode = am::SYMADDR;
    return alt;
  }
  if (a == "imm8" || a == "b" || a == "n" || a == "0..2" || a.rfind("0x", 0) == 0) {
    alt.mode = am::IMMSCALAR;
    return alt;
  }
  if (a.front() == '{') {
    size_t close = a.find('}');
    if (a.compare(close + 1, std::string::npos, "+d") == 0) inSet(am::REG_PLUS, a.substr(0, close + 1));
    else inSet(am::REGDIR, a);
    return alt;
  }
  if (a.front() == '(') {
    std::string inner = a.substr(1, a.size() - 2);
    if (inner == "nn" || inner == "n") alt.mode = am::ABSADDR;
    else if (inner == "IX+d" || inner == "IY+d") named(am::INDEXED, inner.substr(0, 2));
    else if (inner.front() == '{') inSet(am::REGIND, inner);
    else named(am::REGIND, inner);
    return alt;
  }
  if (a != "cc" && vexa_isa::condition_code(a) >= 0) {
    alt.mode = am::condition(vexa_isa::condition_code(a));
    return alt;
  }
  named(am::REGDIR, a);
  return alt;
}

const TreeNode* operand_leaf(Tables& t) {
  static const TreeNode* leaf = &t.trees.emplace_back(TreeNode{op::Operand, 0, {}});
  return leaf;
}

const TreeNode* dereference(Tables& t, const TreeNode* inner) {
  return &t.trees.emplace_back(TreeNode{kDereference24, 0, {inner, nullptr, nullptr}});
}

OperandTextRoutine no_text() {
  return [](char* b, const CgOperandImage*) {
    b[0] = '\0';
    return b;
  };
}

// The operand kinds of a position: one per mode, the text routine that
// prints it and the semantic trees that say which registers it involves.
const CgOperandKind* make_kinds(Tables& t, const std::vector<Alternative>& alts) {
  const CgOperandKind* first = nullptr;
  CgOperandKind* last = nullptr;
  for (size_t i = 0; i < alts.size(); ++i) {
    const Alternative& a = alts[i];
    bool seen = false;
    int sameMode = 0;
    for (size_t j = 0; j < alts.size(); ++j) {
      if (alts[j].mode != a.mode) continue;
      if (j < i) seen = true;
      ++sameMode;
    }
    if (seen) continue;
    CgOperandKind& k = t.kinds.emplace_back();
    k.mode = a.mode;
    const TreeNode* tree1 = nullptr;
    const TreeNode* tree2 = nullptr;
    bool onlyNamed = sameMode == 1 && a.test == RegTest::Same;
    switch (a.mode) {
      case am::NONE: k.text = no_text(); break;
      case am::REGDIR:
        k.text = onlyNamed && text::fixed_register(a.reg) ? text::fixed_register(a.reg) : text::register_name;
        tree1 = tree2 = operand_leaf(t);
        break;
      case am::REGIND:
        if (onlyNamed && text::fixed_indirect(a.reg)) {
          k.text = text::fixed_indirect(a.reg);
          tree1 = dereference(t, &t.trees.emplace_back(TreeNode{kRegisterNode, a.reg, {}}));
        } else {
          k.text = text::register_indirect;
          tree1 = dereference(t, operand_leaf(t));
        }
        break;
      case am::INDEXED:
        k.text = a.reg == reg::IX ? text::indexed_ix : text::indexed_iy;
        tree1 = dereference(t, &t.trees.emplace_back(TreeNode{kRegisterNode, a.reg, {}}));
        break;
      case am::REG_PLUS:
        k.text = text::register_plus;
        tree1 = tree2 = operand_leaf(t);
        break;
      case am::IMMSCALAR:
        k.text = text::immediate;
        tree1 = tree2 = operand_leaf(t);
        break;
      case am::SYMADDR:
        k.text = text::address;
        tree1 = tree2 = operand_leaf(t);
        break;
      case am::ABSADDR:
        k.text = text::memory;
        tree1 = tree2 = operand_leaf(t);
        break;
      case am::ALT_PAIR:
        k.text = text::alternate_pair;
        tree1 = tree2 = operand_leaf(t);
        break;
      default:  // a condition
        k.text = text::condition;
        tree1 = operand_leaf(t);
        break;
    }
    k.constraint[0] = tree1;
    k.constraint[1] = tree2;
    if (last) last->next = &k;
    else first = &k;
    last = &k;
  }
  return first;
}

std::vector<Alternative> parse_position(const std::string& notation) {
  std::vector<Alternative> alts;
  for (const std::string& a : split(notation, '/')) {
    if (a == "cc") {
      for (int c = 0; c < 8; ++c) alts.push_back(Alternative{am::condition(c), RegTest::None, 0, {}});
      continue;
    }
    alts.push_back(parse_alternative(a));
  }
  return alts;
}

const Tables& tables() {
  static const Tables* built = [] {
    auto* t = new Tables{};
    for (const InstructionRow& r : kInstructionRows) {
      CgInstrDescriptor& d = t->descriptors[r.number];
      d.mnemonic = r.mnemonic;
      d.lengthBits = uint8_t(r.size);
      d.operandCount = uint8_t(r.operands);
      d.flags = r.flags;
      CgInstrInfo& info = t->infos[r.number];
      info.number = r.number;
      info.delay = uint8_t(r.delay);
      if (*r.uses) {
        t->defaultUses[size_t(r.number)] = register_set(r.uses, ',');
        info.defaultUses = t->defaultUses[size_t(r.number)].data();
      }
      if (*r.defs) {
        t->defaultDefs[size_t(r.number)] = register_set(r.defs, ',');
        info.defaultDefs = t->defaultDefs[size_t(r.number)].data();
      }
      for (const std::string& byte : split(r.code, ' ')) {
        if (info.codeBytes >= sizeof info.code) table_fault("too many code bytes");
        info.code[info.codeBytes++] = uint8_t(std::stoul(byte, nullptr, 16));
      }
    }
    int row = 0;
    int previous = -1;
    for (const FormRow& r : kFormRows) {
      const CgInstrDescriptor* d = nullptr;
      int number = -1;
      for (int i = 0; i < ins::kCount; ++i)
        if (std::strcmp(t->descriptors[i].mnemonic, r.mnemonic) == 0) number = i, d = &t->descriptors[i];
      if (!d || r.form < 0 || r.form >= ins::kForms || t->compiled[r.form].positions)
        table_fault("bad form row " + std::to_string(r.form));
      CompiledForm& c = t->compiled[r.form];
      c.form = r.form;
      c.instruction = number;
      c.positions = *r.operand[1] ? 2 : 1;
      if (c.positions != d->operandCount) table_fault("operands of form " + std::to_string(r.form));
      c.checks = parse_checks(r.checks);
      c.uses = register_refs(r.uses);
      c.defs = register_refs(r.defs);
      c.access = r.access;
      c.move = -1;
      if (*r.move)
        for (int o = 0; o < op::kCount; ++o)
          if (std::strcmp(operation_rows()[o].name, r.move) == 0) c.move = o;
      CgInstrForm& f = t->forms[r.form];
      f.lengthBits = uint8_t(r.size);
      t->notation[r.form][0] = r.operand[0];
      t->notation[r.form][1] = r.operand[1];
      for (int p = 0; p < c.positions; ++p) {
        c.alternatives[p] = parse_position(r.operand[p]);
        // An operand that a check tests for A is any register to the template.
        for (const CheckStep& s : c.checks)
          if ((s.check == Check::IsA || s.check == Check::RegIsA) && s.position == p)
            for (Alternative& a : c.alternatives[p])
              if (a.mode == am::REGDIR) a.test = RegTest::None;
        f.operands[p] = make_kinds(*t, c.alternatives[p]);
      }
      CgInstrInfo& info = t->infos[number];
      if (number != previous) {
        if (info.rowCount) table_fault("forms of " + std::string(r.mnemonic) + " apart");
        info.firstRow = row;
      }
      ++info.rowCount;
      previous = number;
      t->trialOrder[row] = r.form;
      CgFormNode& node = t->nodes[row];
      node.form = &f;
      node.next = nullptr;
      if (info.rowCount > 1) t->nodes[row - 1].next = &node;
      ++row;
    }
    for (int form = 0; form < ins::kForms; ++form) {
      t->fullTest[form] = false;
      for (int i = 0; i < 3; ++i) {
        uint32_t fitting = 0;
        bool address = false;
        for (const CgOperandKind* k = t->forms[form].operands[i]; k; k = k->next) {
          int c = mode_class(k->mode);
          if (c == kOtherMode) t->fullTest[form] = true;
          fitting |= 1u << c;
          if (k->mode == am::IMMSCALAR) fitting |= 1u << mode_class(am::SYMADDR);
          if (k->mode == am::SYMADDR) address = true;
        }
        t->fitting[form][i] = fitting;
        t->takesAddress[form][i] = address;
      }
    }
    for (int i = 0; i < ins::kCount; ++i) {
      CgInstrInfo& info = t->infos[i];
      t->descriptors[i].forms = info.rowCount ? &t->nodes[info.firstRow] : nullptr;
      if (bool(info.rowCount) != bool(t->descriptors[i].operandCount))
        table_fault("forms of " + std::string(t->descriptors[i].mnemonic));
    }
    return t;
  }();
  return *built;
}

int form_index(const CgInstrForm* f) {
  const Tables& t = tables();
  return f >= t.forms && f < t.forms + ins::kForms ? int(f - t.forms) : -1;
}

// --- the interpreter

const CgOperandImage* operand_at(const CgInstr* instr, int i) { return instr->operands[i]; }

bool alternative_holds(const Alternative& a, const CgOperandImage* o) {
  uint32_t mode = o ? o->mode : 0;
  bool modeFits = a.mode == mode || (a.mode == am::IMMSCALAR && mode == am::SYMADDR) ||
                  (a.mode == am::SYMADDR && mode == am::IMMSCALAR);
  if (!modeFits) return false;
  switch (a.test) {
    case RegTest::None: return true;
    case RegTest::Same:
      return o && o->reg && same_register(o->reg, o->reg->kind == 3 ? nullptr : o->reg) && o->reg->kind != 3 &&
             o->reg->number == a.reg;
    case RegTest::InSet: return o && in_register_class(o->reg, a.set.data());
  }
  return false;
}

// What the operand-kind test of a form would answer, where the answer is
// plain: 1 the operands fit as they are, 0 they do not and the test would
// have changed nothing; -1 the full test has to run (an immediate where
// the form takes an address becomes one).
int quick_kind_test(const Tables& t, const CgInstr* instr, int form) {
  if (t.fullTest[form]) return -1;
  for (int i = 0; i < instr->operandCount && i < 3; ++i) {
    const CgOperandImage* o = instr->operands[i];
    if (!o) {
      if (t.forms[form].operands[i]) return 0;
      continue;
    }
    if (o->mode == am::IMMSCALAR && t.takesAddress[form][i]) return -1;
    if (!(t.fitting[form][i] & (1u << mode_class(o->mode)))) return 0;
  }
  return 1;
}

// A form's register tests, operand by operand. 0 when the operands pass.
int register_tests(const Tables& t, const CgInstr* instr, int form) {
  const CompiledForm& c = t.compiled[form];
  for (int p = 0; p < c.positions && p < instr->operandCount; ++p) {
    bool holds = false;
    for (const Alternative& a : c.alternatives[p])
      if (alternative_holds(a, operand_at(instr, p))) {
        holds = true;
        break;
      }
    if (!holds) return 1;
  }
  return 0;
}

// A form's template: its operand kinds, then its register tests, operand by
// operand. 0 when the operands have the form.
int run_template(const Tables& t, const CgInstr* instr, int form) {
  int quick = quick_kind_test(t, instr, form);
  if (quick == 0 || (quick < 0 && !check_operand_kinds(instr, form))) return 1;
  return register_tests(t, instr, form);
}

// The rows of an instruction's routine that operands of these modes may
// take, in trial order, each with whether its operand kinds still need the
// full test. The kind test of a row depends on the operands' modes alone,
// so one list serves every instruction with the same modes.
struct Candidate {
  int16_t row;
  bool fullTest;
};
using Candidates = std::vector<Candidate>;

int operands_key(const CgInstr* instr) {
  int key = 0;
  for (int i = 0; i < 2; ++i) {
    const CgOperandImage* o = i < instr->operandCount ? instr->operands[i] : nullptr;
    key = key * 32 + (i >= instr->operandCount ? 0 : o ? mode_class(o->mode) : kNoOperand);
  }
  return key;
}

const Candidates& candidate_rows(const Tables& t, const CgInstrInfo& info, const CgInstr* instr) {
  thread_local std::vector<std::unique_ptr<Candidates>> cache(size_t(ins::kCount) * 32 * 32);
  std::unique_ptr<Candidates>& slot = cache[size_t(info.number) * 32 * 32 + size_t(operands_key(instr))];
  if (!slot) {
    slot = std::make_unique<Candidates>();
    for (int row = info.firstRow; row < info.firstRow + info.rowCount; ++row) {
      int quick = quick_kind_test(t, instr, t.trialOrder[row]);
      if (quick != 0) slot->push_back({int16_t(row), quick < 0});
    }
  }
  return *slot;
}

bool check_holds(const CheckStep& s, const CgInstr* instr) {
  const CgOperandImage* o = s.position < instr->operandCount ? operand_at(instr, s.position) : nullptr;
  int32_t v = o ? o->value : 0;
  uint32_t mode = o ? o->mode : 0;
  static const int kA = fixed_register_number("A");
  switch (s.check) {
    case Check::Disp: return mode != am::INDEXED || vexa_isa::fits_displacement(v);
    case Check::Imm: return vexa_isa::fits_byte(v);
    case Check::Port: return (mode != am::ABSADDR && mode != am::IMMSCALAR) || vexa_isa::fits_byte(v);
    case Check::Bit: return vexa_isa::is_bit_number(v);
    case Check::Mode: return vexa_isa::is_interrupt_mode(v);
    case Check::Offset: return vexa_isa::fits_displacement(v);
    case Check::Restart: return vexa_isa::is_restart_vector(v);
    // By the register's number, not its encoding: a working copy of a
    // register keeps the encoding of the register it was made from.
    case Check::IsA: return o && o->reg && o->reg->kind != 3 && o->reg->number == kA;
    case Check::RegIsA: return mode != am::REGDIR || (o->reg && o->reg->kind != 3 && o->reg->number == kA);
    case Check::Pair: {
      // ADD HL,rr and ADD IY,rr: HL adds HL, IY adds IY, never each other.
      const CgOperandImage* other = s.position + 1 < instr->operandCount ? operand_at(instr, s.position + 1) : nullptr;
      static const int kHL = fixed_register_number("HL"), kIY = fixed_register_number("IY");
      auto fixed = [](const CgOperandImage* x, int n) {
        return x && x->mode == am::REGDIR && x->reg && x->reg->kind != 3 && x->reg->number == n;
      };
      return !(fixed(o, kIY) && fixed(other, kHL)) && !(fixed(o, kHL) && fixed(other, kIY));
    }
  }
  return false;
}

CgRegister* register_of(CgContext& cx, const RegisterRef& r, const CgInstr* instr) {
  if (r.fixed > 0) return &cx.registers[r.fixed];
  const CgOperandImage* o = r.operand < instr->operandCount ? operand_at(instr, r.operand) : nullptr;
  return o ? o->reg : nullptr;
}

void write_code(const CgInstrInfo& info, uint8_t* encoding) {
  for (int i = 0; i < info.codeBytes; ++i) set_bit_field(encoding, (i * 8) << 8 | 8, info.code[i]);
}

}  // namespace

// --- tables

const CgInstrDescriptor* instruction_descriptor(int number) {
  return number >= 0 && number < ins::kCount ? &tables().descriptors[number] : nullptr;
}
int instruction_number(const CgInstrDescriptor* d) {
  const Tables& t = tables();
  return d >= t.descriptors && d < t.descriptors + ins::kCount ? int(d - t.descriptors) : -1;
}
const CgInstrInfo& instruction_info(const CgInstrDescriptor* d) { return tables().infos[instruction_number(d)]; }
const CgInstrForm* instruction_form(int number) {
  return number >= 0 && number < ins::kForms ? &tables().forms[number] : nullptr;
}
int form_number(const CgInstrForm* form) { return form_index(form); }
int form_move_operation(int form) { return form >= 0 && form < ins::kForms ? tables().compiled[form].move : -1; }
int form_instruction(int form) { return form >= 0 && form < ins::kForms ? tables().compiled[form].instruction : -1; }
std::string_view form_operand_notation(int form, int position) {
  if (form < 0 || form >= ins::kForms || position < 0 || position > 1) return "";
  return tables().notation[form][position];
}

const CgInstrDescriptor* find_instruction_descriptor(std::string_view mnemonic) {
  for (const CgInstrDescriptor& d : tables().descriptors)
    if (mnemonic == d.mnemonic) return &d;
  return nullptr;
}

CgOperandImage* empty_operand(CgContext& cx) { return &machine(cx).emptyOperand; }

// --- forms

int check_operand_kinds(const CgInstr* instr, int form) {
  const CgInstrForm& f = tables().forms[form];
  for (int i = 0; i < instr->operandCount && i < 3; ++i) {
    CgOperandImage* o = instr->operands[i];
    if (!o) {
      if (f.operands[i]) return 0;
      continue;
    }
    bool fits = false;
    for (const CgOperandKind* k = f.operands[i]; k && !fits; k = k->next) {
      if (k->mode == o->mode || (k->mode == am::IMMSCALAR && o->mode == am::SYMADDR)) {
        fits = true;
      } else if (k->mode == am::SYMADDR && o->mode == am::IMMSCALAR) {
        // An integer where only an address goes is an absolute address.
        o->mode = am::SYMADDR;
        o->symbol = nullptr;
        fits = true;
      }
    }
    if (!fits) return 0;
  }
  return 1;
}

int semantic_routine(CgContext& cx, const CgInstr* instr, RegisterSet* uses, RegisterSet* defs, uint32_t* access,
                     int* form) {
  const Tables& t = tables();
  const CgInstrInfo& info = instruction_info(instr->instruction);
  if (uses && info.defaultUses) uses->copy_fixed(info.defaultUses);
  if (defs && info.defaultDefs) defs->copy_fixed(info.defaultDefs);
  if (access) *access = 0;
  write_code(info, nullptr);
  if (!info.rowCount) {
    *form = -1;
    return 0;
  }
  // The first row whose template holds runs its checks, adds its registers
  // and is the answer.
  auto take = [&](int k) {
    const CompiledForm& c = t.compiled[k];
    for (const CheckStep& s : c.checks) {
      // The accumulator's register is in the written set before its check.
      if ((s.check == Check::IsA || s.check == Check::RegIsA) && defs)
        for (const RegisterRef& r : c.defs)
          if (r.operand == 0) mark_register_set(cx, defs, register_of(cx, r, instr), true);
      if (!check_holds(s, instr)) return 1;
    }
    if (uses)
      for (const RegisterRef& r : c.uses) mark_register_set(cx, uses, register_of(cx, r, instr), false);
    if (defs)
      for (const RegisterRef& r : c.defs) mark_register_set(cx, defs, register_of(cx, r, instr), true);
    if (access) *access |= c.access;
    *form = k;
    return 0;
  };
  const int end = info.firstRow + info.rowCount;
  // Where the rows are tried one by one: after a kind test changed an
  // operand, and for an entry whose operand count is not its descriptor's
  // (the lists are made for the descriptor's).
  int next = end;
  if (instr->operandCount != instr->instruction->operandCount || instr->operandCount > 2) next = info.firstRow;
  static const Candidates none;
  const Candidates& candidates = next == end ? candidate_rows(t, info, instr) : none;
  for (Candidate candidate : candidates) {
    int k = t.trialOrder[candidate.row];
    if (candidate.fullTest) {
      int key = operands_key(instr);
      bool fits = check_operand_kinds(instr, k);
      if (operands_key(instr) != key) {
        if (fits && register_tests(t, instr, k) == 0) return take(k);
        next = candidate.row + 1;
        break;
      }
      if (!fits) continue;
    }
    if (register_tests(t, instr, k) == 0) return take(k);
  }
  for (int row = next; row < end; ++row) {
    int k = t.trialOrder[row];
    if (run_template(t, instr, k) == 0) return take(k);
  }
  // No row holds: the answer names the last one tried.
  *form = t.trialOrder[end - 1];
  return 1;
}

const CgInstrForm* match_instr_form(CgContext& cx, CgInstr* instr, const CgFormNode** cursor) {
  const CgFormNode* start =
      cursor && *cursor ? (*cursor)->next : static_cast<const CgFormNode*>(instr->instruction->forms);
  if (cursor) *cursor = nullptr;
  if (!start) return nullptr;
  // The form list holds the forms in the routine's own order, so the form it
  // chooses is the first of the list that the routine also accepts: one run
  // of the routine answers for the whole walk.
  uint32_t access = 0;
  int chosen = -1;
  if (semantic_routine(cx, instr, nullptr, nullptr, &access, &chosen) != 0) return nullptr;
  for (const CgFormNode* n = start; n; n = n->next)
    if (form_index(n->form) == chosen) {
      if (cursor) *cursor = n;
      return n->form;
    }
  return nullptr;
}

void note_used_register(CgContext& cx, const CgOperandImage& o) {
  if ((o.mode & 0x4) && o.reg && o.reg->kind != 3 && o.reg->number > 0 && o.reg->number < kFixedRegisters)
    bitset_set(cx.used_registers, o.reg->number);
}

void gen_instr(CgContext& cx, int number, std::initializer_list<const CgOperand*> operands) {
  CgMachine& m = machine(cx);
  const CgInstrDescriptor* d = instruction_descriptor(number);
  if (!d) internal_error(cx, 9, 0);
  CgInstr* instr = cx.pools.make<CgInstr>(ir::IrPool::Main);
  instr->kind = CgInstr::Instruction;
  instr->instruction = d;
  instr->operandCount = d->operandCount;
  for (int i = 0; i < 3; ++i) instr->operands[i] = empty_operand(cx);
  size_t i = 0;
  for (const CgOperand* given : operands) {
    if (i >= d->operandCount) break;
    if (given) {
      if (given->mode == am::SYMADDR && given->symbol && given->symbol->symbolKind == ir::sk::LABEL)
        ++given->symbol->uses;
      auto* copy = cx.pools.make<CgOperandImage>(ir::IrPool::Main);
      *copy = static_cast<const CgOperandImage&>(*given);
      copy->opFlags = (copy->opFlags & ~0xFFu) | kImageCopy;
      note_used_register(cx, *copy);
      instr->operands[i] = copy;
    }
    ++i;
  }
  if (d->operandCount) {
    instr->form = match_instr_form(cx, instr);
    if (!instr->form) internal_error(cx, 9, 0);
    int form = -1;
    if (semantic_routine(cx, instr, nullptr, nullptr, nullptr, &form) != 0) {
      print_instr(cx, nullptr, instr);
      internal_error(cx, 9, 1);
    }
  }
  Section& s = cx.sections[cx.current];
  if (d->flags & iflag::CALL) {
    auto* set = static_cast<uint8_t*>(cx.pools.pool_alloc(kCallRecordBytes));
    std::memcpy(set, m.callArguments, kCallRecordBytes);
    // The next call (a run-time routine's) passes none unless its
    // operation says so.
    std::memset(m.callArguments, 0, kCallRecordBytes);
    instr->callRecord = set;
    instr->stackArguments = m.callStackBytes;
    m.callStackBytes = -1;
    // A call through __indcall takes the type of what the instruction
    // before it loaded.
    int routine = runtime_routine_of_call(cx, instr);
    const IrSymbol* callee = routine >= 0 ? cx.runtimeRoutines[size_t(routine)]->symbol : nullptr;
    if (callee && callee->name && std::strcmp(callee->name, "__indcall") == 0) {
      instr->flags[0] = 1;
      const CgInstr* before = s.last;
      if (before && before->kind == CgInstr::Instruction && before->operandCount > 1 && d->operandCount > 1 &&
          instr->operands[1] != empty_operand(cx))
        instr->operands[1]->type = before->operands[1]->type;
    }
  }
  int32_t file = source_file_index(cx);
  if (file < 0) internal_error(cx, 9, 2);
  instr->fileIndex = uint8_t(file);
  instr->location = s.location;
  append_line(cx, instr);
}

int instr_length(CgContext& cx, CgInstr* instr) {
  const CgInstrDescriptor* d = instr->instruction;
  if (!instr->form) return d->lengthBits;
  uint32_t access = 0;
  int form = -1;
  if (semantic_routine(cx, instr, nullptr, nullptr, &access, &form) != 0) return -1;
  return std::max<int>(instr->form->lengthBits, d->lengthBits);
}

int instruction_register_sets(CgContext& cx, CgInstr* instr, RegisterSet* read, RegisterSet* written,
                              uint32_t* accessOut) {
  if (instr->kind == CgInstr::Directive) internal_error(cx, 30, 1);
  CgMachine& m = machine(cx);
  for (RegisterSet* s : {read, written})
    if (s) {
      s->resize(m.setBytes);
      s->zero();
    }
  instr = instruction_of(instr);
  uint32_t access = 0;
  int form = -1;
  int result = semantic_routine(cx, instr, read, written, &access, &form);
  if (result == 0) {
    const CgInstrForm* f = instruction_form(form);
    instr->width = uint8_t(std::max<int>(f ? f->lengthBits : 0, instr->instruction->lengthBits));
    for (int i = 0; f && i < instr->operandCount && i < 3; ++i) {
      CgOperandImage* o = instr->operands[i];
      if (!o || o->mode == 0) continue;
      uint32_t nibble = (access >> (28 - 4 * i)) & 0xF;
      for (const CgOperandKind* k = f->operands[i]; k; k = k->next) {
        if (k->mode != o->mode) continue;
        // Marking only adds registers, so a second walk of the same tree
        // would find them all marked.
        for (int tr = 0; tr < 2; ++tr)
          if (tr == 0 || k->constraint[1] != k->constraint[0])
            collect_operand_registers(cx, read, written, k->constraint[tr], instr->operands, i, nibble & 8, nibble & 4,
                                      0);
        break;
      }
    }
    if (read && written) add_read_aliases(cx, *read, *written);
  }
  if (accessOut) *accessOut = access;
  return result;
}

void collect_operand_registers(CgContext& cx, RegisterSet* readSet, RegisterSet* writtenSet, const void* treeNode,
                               CgOperandImage* const* operands, int i, bool written, bool alsoRead, int depth) {
  const TreeNode* node = static_cast<const TreeNode*>(treeNode);
  if (!node || depth > 16) return;
  const CgOperandImage* o = operands[i];
  if (node->operation == op::Operand) {
    if (o && (o->mode & 0x4) && o->reg) {
      if (written && !(o->mode & 0x1)) mark_register_set(cx, writtenSet, o->reg, written);
      else mark_register_set(cx, readSet, o->reg, written);
      if (alsoRead) mark_register_set(cx, readSet, o->reg, written);
    }
  } else if (node->operation == op::This) {
    if (o && (o->mode & 0x4) && o->reg) {
      if (written) mark_register_set(cx, writtenSet, o->reg, written);
      if (alsoRead) mark_register_set(cx, readSet, o->reg, written);
    }
  }
  if (node->operation < 0 || node->operation >= op::kCount) return;
  const CgOperationDescriptor& d = operation_rows()[node->operation];
  for (int c = 0; c < d.operand_count && c < 3; ++c) {
    if (d.result_operand == -1)
      collect_operand_registers(cx, readSet, writtenSet, node->child[c], operands, i, written, alsoRead, depth + 1);
    else
      collect_operand_registers(cx, readSet, writtenSet, node->child[c], operands, i, c == d.result_operand, true,
                                depth + 1);
  }
}

// --- encoding fields

void set_bit_field(uint8_t* buffer, int field, uint32_t value) {
  if (!buffer) return;
  int width = field & 0xFF;
  int start = field >> 8;
  for (int b = 0; b < width; ++b) {
    int bit = start + b;
    uint8_t mask = uint8_t(0x80 >> (bit & 7));
    if ((value >> (width - 1 - b)) & 1) buffer[bit >> 3] |= mask;
    else buffer[bit >> 3] &= uint8_t(~mask);
  }
}

void write_operand_field(uint8_t* buffer, const CgOperandField& f, const CgInstr* instr, const CgOperandImage* o) {
  int32_t reg = o && o->reg ? o->reg->index : -1;
  int32_t value = o ? o->value : 0;
  uint32_t mode = o ? o->mode : 0;
  auto keep = [](int32_t v, std::initializer_list<int32_t> kept) {
    for (int32_t k : kept)
      if (v == k) return v;
    return 0;
  };
  uint32_t v = 0;
  switch (f.source) {
    case CgOperandField::REG: v = uint32_t(reg); break;
    case CgOperandField::REG8: v = uint32_t(keep(reg, {1, 2, 3, 4, 5, 7})); break;
    case CgOperandField::PAIR: v = uint32_t(keep(reg, {1, 2, 3})); break;
    case CgOperandField::PAIR8: v = reg == 8 ? 2 : uint32_t(keep(reg, {1, 3})); break;
    case CgOperandField::PAIR9: v = reg == 9 ? 2 : uint32_t(keep(reg, {1, 3})); break;
    case CgOperandField::SHORT: v = uint32_t(keep(reg, {1, 2})); break;
    case CgOperandField::EXTPAIR: {
      static const std::pair<int32_t, uint32_t> kMap[] = {{0, 8}, {1, 9}, {2, 10}, {3, 11}, {7, 15}};
      for (const auto& [from, to] : kMap)
        if (reg == from) v = to;
      break;
    }
    case CgOperandField::CONDITION: v = am::is_condition(mode) ? (mode >> 24) & 7 : 0; break;
    case CgOperandField::RESTART: v = uint32_t(vexa_isa::restart_code(value)); break;
    case CgOperandField::VALUE: v = uint32_t(value); break;
    case CgOperandField::NEG_VALUE: v = uint32_t(-int64_t(value)); break;
    case CgOperandField::RELATIVE: v = uint32_t(value - (instr ? instr->width + instr->number : 0)); break;
    case CgOperandField::CONSTANT: v = uint32_t(f.constant); break;
    case CgOperandField::LE16:
    case CgOperandField::LE24: {
      int bytes = f.source == CgOperandField::LE16 ? 2 : 3;
      for (int b = 0; b < bytes; ++b) set_bit_field(buffer, (f.start + 8 * b) << 8 | 8, uint32_t(value) >> (8 * b));
      return;
    }
  }
  set_bit_field(buffer, f.start << 8 | f.width, v);
}

// --- the core's requests

void CgMachine::gen_instr(CgContext& c, int descriptor, std::initializer_list<const CgOperand*> operands) {
  velmora::cg::gen_instr(c, descriptor, operands);
}
const CgInstrDescriptor* CgMachine::find_instruction(const std::string& mnemonic) {
  return find_instruction_descriptor(mnemonic);
}
const CgInstrForm* CgMachine::match_instr_form(CgContext& c, CgInstr* instruction) {
  return velmora::cg::match_instr_form(c, instruction, nullptr);
}

}  // namespace velmora::cg
