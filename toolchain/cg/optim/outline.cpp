// Straight runs of instructions that a function repeats, outside its loops,
// become one copy at the end of the function that each place calls.
//
// A call and its return change no register and no flag, so a run moved
// into a routine of its own computes what it computed in place, provided
// it never looks at the stack beyond what it pushes itself: it is
// balanced, never pops below where it started, names SP in no other way,
// and every call inside it finds its stack arguments among the run's own
// pushes, and it starts where SP is not stepped above a byte still
// wanted. A run holds no label, no jump and no return, and no inline
// assembly stands in it. Runs inside loops, and functions that call
// themselves, are left alone: there the call and return would be paid many
// times over for bytes saved once. So are the functions other than main,
// but with -optsize, and everything with -optspeed or -globalopt.
//
// Runs are compared by their text, which is what the assembler reads;
// their size is that text's encoding as the assembler will make it.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "dataflow.h"
#include "phases.h"

namespace velmora::cg {

namespace {

bool one_of(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), s) != names.end();
}

enum class Kind { None, Byte, Pair, Indirect, Indexed, RegisterPlus, Memory, Condition, Value };

bool mentions_index(std::string_view o) {
  return o.find("IX") != std::string_view::npos || o.find("IY") != std::string_view::npos;
}

Kind kind_of(std::string_view o, bool conditionPlace) {
  if (o.empty()) return Kind::None;
  if (conditionPlace && one_of(o, {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"})) return Kind::Condition;
  if (one_of(o, {"A", "B", "C", "D", "E", "H", "L", "I", "R", "MB", "IXH", "IXL", "IYH", "IYL"})) return Kind::Byte;
  if (one_of(o, {"BC", "DE", "HL", "SP", "IX", "IY", "AF", "AF'"})) return Kind::Pair;
  if (one_of(o, {"(HL)", "(BC)", "(DE)", "(SP)", "(C)"})) return Kind::Indirect;
  if (one_of(o, {"(IX)", "(IY)"}) || o.starts_with("(IX+") || o.starts_with("(IY+")) return Kind::Indexed;
  if (o.starts_with("IX+") || o.starts_with("IY+")) return Kind::RegisterPlus;
  if (o.front() == '(') return Kind::Memory;
  return Kind::Value;
}

std::vector<std::string_view> split_operands(std::string_view operands) {
  std::vector<std::string_view> parts;
  while (!operands.empty()) {
    size_t comma = operands.find(',');
    parts.push_back(operands.substr(0, comma));
    if (comma == std::string_view::npos) break;
    operands.remove_prefix(comma + 1);
  }
  return parts;
}

}  // namespace

int estimated_bytes(std::string_view mnemonic, std::string_view operands) {
  const size_t dot = mnemonic.find('.');
  const std::string_view base = mnemonic.substr(0, dot);
  const bool suffix = dot != std::string_view::npos;
  if (one_of(base, {"UEXT", "SEXT"})) return 3;
  if (base == "RCF") return 1;
  const int address = suffix && mnemonic.ends_with("IS") ? 2 : 3;
  const std::vector<std::string_view> ops = split_operands(operands);
  const bool jump = one_of(base, {"JR", "JP", "CALL", "RET", "DJNZ"});
  std::vector<Kind> kinds;
  for (size_t i = 0; i < ops.size(); ++i)
    kinds.push_back(kind_of(ops[i], jump && i == 0 && ops.size() + (base == "RET") > 1));
  auto any = [&](Kind k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
  const bool wide0 = !kinds.empty() && kinds[0] == Kind::Pair;

  int n = 1 + (suffix ? 1 : 0);
  bool ed = one_of(base, {"LEA",  "PEA",  "MLT",  "NEG", "IN0",  "OUT0", "TST",  "TSTIO", "LDIR",  "LDDR", "LDI",
                          "LDD",  "CPI",  "CPIR", "CPD", "CPDR", "INI",  "IND",  "INIR",  "INDR",  "OUTI", "OUTD",
                          "OTIR", "OTDR", "RLD",  "RRD", "IM",   "RETI", "RETN", "SLP",   "RSMIX", "STMIX"});
  bool prefix = !ed && std::any_of(ops.begin(), ops.end(), mentions_index);
  if (base == "LD" && ops.size() == 2) {
    // The pairs' loads and stores through HL are ED-coded, IX and IY too.
    const bool throughHl = (kinds[0] == Kind::Pair && ops[1] == "(HL)") || (ops[0] == "(HL)" && kinds[1] == Kind::Pair);
    if (throughHl) ed = true, prefix = false;
    if ((kinds[0] == Kind::Pair && kinds[1] == Kind::Pair) && !one_of(ops[0], {"SP"}) && !one_of(ops[1], {"SP"}))
      // A copy between pairs is a push and a pop.
      return 2 + (mentions_index(ops[0]) ? 1 : 0) + (mentions_index(ops[1]) ? 1 : 0);
    if ((kinds[0] == Kind::Memory && one_of(ops[1], {"BC", "DE", "SP"})) ||
        (kinds[1] == Kind::Memory && one_of(ops[0], {"BC", "DE", "SP"})))
      ed = true;
    if (one_of(ops[0], {"I", "R", "MB"}) || one_of(ops[1], {"I", "R", "MB"})) ed = true;
  }
  if (one_of(base, {"SBC", "ADC"}) && !ops.empty() && ops[0] == "HL") ed = true;
  if (one_of(base, {"IN", "OUT"}) && std::find(ops.begin(), ops.end(), "(C)") != ops.end()) ed = true;
  const bool cb = one_of(base, {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SRL", "BIT", "SET", "RES"});
  n += (ed ? 1 : 0) + (cb ? 1 : 0) + (prefix ? 1 : 0);
  if (any(Kind::Indexed) || any(Kind::RegisterPlus)) n += 1;
  for (size_t i = 0; i < kinds.size(); ++i) {
    if (kinds[i] == Kind::Memory) n += one_of(base, {"IN", "OUT", "IN0", "OUT0", "TSTIO"}) ? 1 : address;
    if (kinds[i] != Kind::Value) continue;
    if (one_of(base, {"RST", "IM"}) || (one_of(base, {"BIT", "SET", "RES"}) && i == 0)) continue;
    if (one_of(base, {"JR", "DJNZ"})) n += 1;
    else if (one_of(base, {"JP", "CALL"}) || (base == "LD" && wide0)) n += address;
    else n += 1;
  }
  return n;
}

namespace {

struct Item {
  CgInstr* e = nullptr;  // null: a label, inline assembly or a directive that ends a run
  int token = -1;
  int bytes = 0;
  int depth = 0;        // bytes this instruction pushes (negative: pops)
  bool usable = false;  // may stand in a moved run
  bool call = false;
  int stackArguments = 0;  // a call: the bytes of stack arguments it reads
  bool hot = false;
  bool used = false;
  bool raised = false;  // SP stands above where the code keeps it: a byte below is still wanted
};

const char* mnemonic_of(const CgInstr* e) {
  return e->instruction && e->instruction->mnemonic ? e->instruction->mnemonic : "";
}

// A call whose callee reads only registers and its own stack arguments: a
// C function or a listed run-time routine. Not setjmp, which keeps its
// return address for a later return into the caller.
bool plain_call(CgContext& cx, CgInstr* e) {
  if (e->operandCount < 2 || (e->operands[0] && e->operands[0]->mode != 0)) return false;
  const IrSymbol* target = call_target(e);
  if (!target || !target->name) return false;
  const char* name = target->name;
  if (std::strstr(name, "setjmp")) return false;
  return listed_routine_of_call(cx, e) >= 0 || (name[0] == '_' && name[1] != '_');
}

// The instruction's entry: its text, its stack effect and whether a run
// may hold it.
void describe(CgContext& cx, Item& it) {
  CgInstr* e = it.e;
  const std::string_view mnemonic = mnemonic_of(e);
  const std::string ops = operands_text(e);
  it.bytes = estimated_bytes(mnemonic, ops);
  const uint32_t f = e->instruction ? e->instruction->flags : 0;
  if (mnemonic == "PUSH" || mnemonic == "PEA" || mnemonic == "POP") {
    it.depth = mnemonic == "POP" ? -3 : 3;
    it.usable = true;
    return;
  }
  // The other forms of the stack's instructions (PUSH.SIS and the like).
  if (mnemonic.starts_with("PUSH") || mnemonic.starts_with("POP") || mnemonic.starts_with("PEA")) return;
  if (f & iflag::CALL) {
    // A listed routine takes its arguments in registers; a C function
    // reads as many stack bytes as its call pushed for it.
    it.call = it.usable = plain_call(cx, e);
    it.stackArguments = listed_routine_of_call(cx, e) >= 0 ? 0 : e->stackArguments;
    if (it.stackArguments < 0) it.call = it.usable = false;
    return;
  }
  if (f & (iflag::RETURN | iflag::JUMP | iflag::CONDITIONAL_JUMP)) return;
  if (one_of(mnemonic, {"RST", "HALT", "SLP", "RETI", "RETN", "JR", "JP", "DJNZ", "RET"})) return;
  if (ops == "SP") {
    if (mnemonic == "INC" || mnemonic == "DEC") {
      it.depth = mnemonic == "INC" ? -1 : 1;
      it.usable = true;
    }
    return;
  }
  for (std::string_view o : split_operands(ops))
    if (o == "SP" || o == "(SP)") return;
  it.usable = true;
}

struct Choice {
  int saving = 0;
  int length = 0;
  std::vector<int> starts;
};

// Whether the run of `length` items from `s` may move into a routine.
bool movable(const std::vector<Item>& items, int s, int length) {
  // A call's return address would overwrite the byte below SP.
  if (items[size_t(s)].raised) return false;
  int depth = 0;
  for (int k = s; k < s + length; ++k) {
    const Item& it = items[size_t(k)];
    if (!it.e || !it.usable || it.hot || it.used) return false;
    if (it.call && it.stackArguments > depth) return false;
    depth += it.depth;
    if (depth < 0) return false;
  }
  return depth == 0;
}

Choice best_run(const std::vector<Item>& items, int longest) {
  Choice best;
  const int n = int(items.size());
  std::vector<int> run(size_t(n) + 1, 0);  // movable items from k on, ignoring the stack
  for (int k = n - 1; k >= 0; --k) {
    const Item& it = items[size_t(k)];
    run[size_t(k)] = it.e && it.usable && !it.hot && !it.used ? run[size_t(k) + 1] + 1 : 0;
  }
  std::unordered_map<std::string, std::vector<int>> seen;
  for (int length = 2; length <= longest; ++length) {
    seen.clear();
    bool any = false;
    for (int s = 0; s + length <= n; ++s) {
      if (run[size_t(s)] < length) continue;
      any = true;
      if (!movable(items, s, length)) continue;
      std::string key;
      key.reserve(size_t(length) * 4);
      for (int k = s; k < s + length; ++k) key.append(reinterpret_cast<const char*>(&items[size_t(k)].token), 4);
      seen[key].push_back(s);
    }
    if (!any) break;
    for (auto& [key, starts] : seen) {
      if (starts.size() < 2) continue;
      std::vector<int> chosen;
      for (int s : starts)
        if (chosen.empty() || s >= chosen.back() + length) chosen.push_back(s);
      if (chosen.size() < 2) continue;
      int bytes = 0;
      for (int k = chosen[0]; k < chosen[0] + length; ++k) bytes += items[size_t(k)].bytes;
      const int count = int(chosen.size());
      // Each place keeps a CALL of 4 bytes; the routine adds its RET.
      const int saving = count * bytes - (bytes + 1) - 4 * count;
      if (saving > best.saving || (saving == best.saving && saving > 0 && chosen[0] < best.starts[0]))
        best = Choice{saving, length, chosen};
    }
  }
  return best;
}

// The run's instructions at `start` (items), the directives between them
// staying where they are.
std::vector<CgInstr*> run_at(const std::vector<Item>& items, int start, int length) {
  std::vector<CgInstr*> run;
  for (int k = start; k < start + length; ++k) run.push_back(items[size_t(k)].e);
  return run;
}

void make_call(CgContext& cx, CgInstr* e, IrSymbol* routine) {
  CgOperandImage target{};
  target.mode = am::SYMADDR;
  target.symbol = routine;
  const int line = e->line;
  reshape_instruction(cx, e, ins::CALL, {nullptr, &target});
  rebuild_instruction(cx, e, 7);
  e->line = uint16_t(line);
}

// A RET, made and taken off the list's end again.
CgInstr* new_return(CgContext& cx, Section& s) {
  CgInstr* tail = s.last;
  gen_instr(cx, ins::RET, {nullptr});
  CgInstr* last = nullptr;
  CgInstr* ret = cut_appended(s, tail, &last);
  if (!ret || ret != last) internal_error(cx, 24, 7);
  return ret;
}

void move_out(CgContext& cx, int section, const Choice& c, std::vector<Item>& items) {
  Section& s = cx.sections[section];
  IrSymbol* routine = new_label_after(cx, section, s.last);
  // The first place's instructions become the routine's body.
  std::vector<CgInstr*> body = run_at(items, c.starts[0], c.length);
  CgInstr* keep = body[0]->prev;
  CgInstr* call = new_return(cx, s);
  make_call(cx, call, routine);
  call->line = body[0]->line;
  for (CgInstr* e : body) {
    unlink_entry(s, e);
    link_chain(s, e, e, s.last, nullptr);
  }
  CgInstr* ret = new_return(cx, s);
  link_chain(s, ret, ret, s.last, nullptr);
  link_chain(s, call, call, keep, keep ? keep->next : s.first);
  for (size_t k = 1; k < c.starts.size(); ++k) {
    std::vector<CgInstr*> run = run_at(items, c.starts[k], c.length);
    make_call(cx, run[0], routine);
    for (size_t j = 1; j < run.size(); ++j) unlink_entry(s, run[j]);
  }
  routine->uses += int(c.starts.size());
  for (int start : c.starts)
    for (int k = start; k < start + c.length; ++k) items[size_t(k)].used = true;
}

}  // namespace

bool main_function(const IrSymbol* function) {
  const char* name = function && function->name ? function->name : "";
  return std::strcmp(name, "main") == 0 || std::strcmp(name, "_main") == 0;
}

bool calls_itself(CgContext& cx, int section, const IrSymbol* function) {
  if (!function) return false;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!(instruction_flags(e) & iflag::CALL)) continue;
    const IrSymbol* t = call_target(e);
    if (t && (t == function || (t->name && function->name && std::strcmp(t->name, function->name) == 0))) return true;
  }
  return false;
}

std::unordered_set<const CgInstr*> loop_code(CgContext& cx, int section) {
  std::vector<CgInstr*> order;
  std::unordered_map<const IrSymbol*, size_t> labels;
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (is_label(e) && e->extra.label) labels[e->extra.label] = order.size();
    if (is_item(e)) order.push_back(e);
  }
  std::vector<int> marks(order.size() + 1, 0);
  for (size_t j = 0; j < order.size(); ++j) {
    if (!(instruction_flags(order[j]) & (iflag::JUMP | iflag::CONDITIONAL_JUMP))) continue;
    const IrSymbol* t = call_target(order[j]);
    auto at = t ? labels.find(t) : labels.end();
    if (at == labels.end() || at->second > j) continue;
    ++marks[at->second];
    --marks[j + 1];
  }
  std::unordered_set<const CgInstr*> inside;
  int open = 0;
  for (size_t k = 0; k < order.size(); ++k) {
    open += marks[k];
    if (open > 0) inside.insert(order[k]);
  }
  return inside;
}

bool RunOnce::holds(CgInstr* e) {
  if (!asked) {
    asked = true;
    const IrSymbol* f = machine(cx).frame.procedure;
    open = !cx.sw.optSize && !cx.sw.speedAsked && !cx.sw.globalOpt && !cx.sw.debug && main_function(f) &&
           !calls_itself(cx, section, f);
    if (open) loops = loop_code(cx, section);
  }
  return open && !loops.count(e);
}

// The cycles main's moved runs may add with the defaults: their calls and
// returns, a few of them.
constexpr int kOutlineCycles = 128;

int outline_repeats(CgContext& cx, int section, const IrSymbol* function) {
  // Outside its loops, main runs once: its calls of the routines cost a
  // few cycles in all. Another function may be called from a loop of its
  // callers, so only -optsize trades its cycles for bytes; -optspeed and
  // -globalopt ask for cycles before bytes.
  if (cx.sw.speedAsked || cx.sw.globalOpt) return 0;
  if (!cx.sw.optSize && !main_function(function)) return 0;
  if (calls_itself(cx, section, function)) return 0;
  Section& s = cx.sections[section];
  std::vector<Item> items;
  std::unordered_map<std::string, int> tokens;
  const CgInstr* lastInstruction = nullptr;
  const std::unordered_set<const CgInstr*> loops = loop_code(cx, section);
  for (CgInstr* e = s.first; e; e = e->next) {
    if (e->kind == CgInstr::Instruction) {
      Item it;
      it.e = e;
      describe(cx, it);
      it.token = tokens.try_emplace(instruction_text(e), int(tokens.size())).first->second;
      it.hot = loops.count(e) > 0;
      items.push_back(it);
      lastInstruction = e;
      continue;
    }
    if (e->kind == CgInstr::Directive && e->directive && std::strcmp(e->directive->name, ".COMMENT") == 0) continue;
    items.push_back(Item{});
  }
  // The routines go after the function's last instruction: nothing may run
  // on into them.
  if (!lastInstruction || !(instruction_flags(const_cast<CgInstr*>(lastInstruction)) & (iflag::RETURN | iflag::JUMP)) ||
      (instruction_flags(const_cast<CgInstr*>(lastInstruction)) & iflag::CONDITIONAL_JUMP) || items.size() > 4000)
    return 0;
  // Byte moves through the stack step SP up past a byte still wanted and
  // back down again (PUSH, INC SP, POP, DEC SP): between the two no run may
  // start.
  int raised = 0;
  for (Item& it : items) {
    if (!it.e) raised = 0;
    it.raised = raised != 0;
    if (it.e && it.depth == -1) ++raised;
    if (it.e && it.depth == 1) --raised;
  }
  // With the defaults main's runs move out while what their calls and
  // returns cost in all stays within a few calls of a routine: code that
  // runs once costs little there beside a program's loops, but main may be
  // all of a program, which then must not run slower than without the
  // optimisations.
  const int kCallAndReturn = 13;
  int budget = cx.sw.optSize ? 1 << 30 : kOutlineCycles;
  int saved = 0;
  for (int round = 0; round < 64; ++round) {
    Choice c = best_run(items, 64);
    if (c.saving <= 0) break;
    const int cost = kCallAndReturn * int(c.starts.size());
    if (cost > budget) break;
    budget -= cost;
    move_out(cx, section, c, items);
    saved += c.saving;
  }
  return saved;
}

}  // namespace velmora::cg
