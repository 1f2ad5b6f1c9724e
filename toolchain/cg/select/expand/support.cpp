// The expansions' shared helpers; see support.h.
#include "support.h"

#include "printf.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora::cg::expand {

CgOperand fixed(CgContext& cx, int n) {
  CgOperand o = cx.registerOperands[n];
  if (!o.reg) internal_error(cx, 14, 0);  // the start-up makes them before any function
  return o;
}

CgOperand fixed(CgContext& cx, int n, uint32_t mode, int32_t value) {
  CgOperand o = fixed(cx, n);
  o.mode = mode;
  o.value = value;
  return o;
}

CgOperand temp(CgContext& cx, int selector) {
  CgOperand o{};
  set_register_operand(cx, o, selector);
  return o;
}

CgOperand temp32(CgContext& cx) {
  CgOperand t8 = temp(cx, PC_TEMP8);
  CgOperand t24 = temp(cx, PC_TEMP24);
  relate(cx, ATTACH, t8, t24);
  return t8;
}

CgOperand make_sons(CgContext& cx, const CgOperand& w, CgOperand* lo) {
  CgOperand hi = temp(cx, PC_TEMP8);
  CgOperand low = temp(cx, PC_TEMP8);
  relate(cx, NEXT, hi, low);
  relate(cx, SON, w, low);
  relate(cx, SON, w, hi);
  if (lo) *lo = low;
  return hi;
}

CgOperand imm(CgContext& cx, int32_t value) {
  CgOperand o{};
  make_int_immediate(cx, o, value);
  return o;
}

CgOperand condition(int c) {
  CgOperand o{};
  o.isOperand = 1;
  o.mode = am::condition(c);
  return o;
}

CgOperand with_mode(const CgOperand& o, uint32_t mode) {
  CgOperand c = o;
  c.mode = mode;
  return c;
}

CgOperand with_value(const CgOperand& o, int32_t value) {
  CgOperand c = o;
  c.value = value;
  return c;
}

CgOperand plus(const CgOperand& o, int32_t delta) {
  return with_value(o, int32_t(uint32_t(o.value) + uint32_t(delta)));
}

bool is_reg(const CgRegister* r, int n) { return r && r->kind != 3 && r->number == n; }
bool is_reg(const CgOperand& o, int n) { return is_reg(o.reg, n); }
bool is_index_base(const CgRegister* r) { return is_reg(r, reg::IX) || is_reg(r, reg::IY); }
bool in_class(const CgRegister* r, int selector) {
  return r && r->kind == 3 && r->pclass && r->pclass->index == selector - 69;
}
bool is_regdir(const CgOperand& o, int n) { return o.mode == am::REGDIR && is_reg(o, n); }

void emit(CgContext& cx, int instruction, std::initializer_list<const CgOperand*> operands) {
  // A register loaded from itself: nothing to do (and the assembler refuses
  // LD IX,IX and LD IY,IY).
  if (instruction == ins::LD && operands.size() == 2) {
    const CgOperand* d = operands.begin()[0];
    const CgOperand* s = operands.begin()[1];
    if (d && s && d->mode == am::REGDIR && s->mode == am::REGDIR && same_register(d->reg, s->reg)) return;
  }
  gen_instr(cx, instruction, operands);
}

int xins::named(const char* mnemonic) {
  // Looked up once per name; the table is fixed for the program's life.
  static std::unordered_map<std::string, int> cache;
  auto it = cache.find(mnemonic);
  if (it != cache.end()) return it->second;
  const int n = instruction_number(find_instruction_descriptor(mnemonic));
  cache.emplace(mnemonic, n);
  return n;
}

namespace {
// The run-time routines by name, in the order of the table (and of the
// operands the start-up makes).
int routine_index(std::string_view name) {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> m;
    size_t count = 0;
    const RuntimeRoutine* table = runtime_routine_table(&count);
    for (size_t i = 0; i < count; ++i) m.emplace(table[i].name, int(i));
    return m;
  }();
  auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}
}  // namespace

void call_routine(CgContext& cx, const char* name) {
  int i = routine_index(name);
  if (i < 0 || size_t(i) >= cx.runtimeRoutines.size()) internal_error(cx, 14, 1);
  const CgOperand& target = *cx.runtimeRoutines[size_t(i)];
  gen_instr(cx, ins::CALL, {nullptr, &target});
  find_import(cx, target);
  if (std::find(cx.routinesCalled.begin(), cx.routinesCalled.end(), name) == cx.routinesCalled.end())
    cx.routinesCalled.emplace_back(name);
  if (cx.sizeRehearsal) note_call_in_rehearsal(cx, name);
}

void report(CgContext& cx, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = platform::vformatText(format, ap);
  va_end(ap);
  // The text is the message itself, not a format any more.
  diagnostic(cx, 0, 0, "%s", text.c_str());
}

CgOperand new_label(CgContext& cx) {
  CgOperand l{};
  make_local_label(cx, l);
  return l;
}

void define_label(CgContext& cx, const CgOperand& label) { emit_label(cx, label); }

void relate(CgContext& cx, int kind, const CgOperand& a, const CgOperand& b) { CONSTRAN(cx, kind, a, &b); }

bool allocation_done(CgContext& cx) { return machine(cx).coloringStarted; }
bool optimise_for_size(CgContext& cx) { return cx.sw.optSize != 0; }
bool optimise_for_speed(CgContext& cx) { return cx.sw.optSpeed != 0; }

// A routine's bytes as the library links them, with the routines it calls
// itself (the test of the table links each one and reads the map). A
// routine not listed is never worth inlining for size.
constexpr RoutineBytes kRoutineBytes[] = {
    {"__frameset", "frame", 29},
    {"__frameset0", "frame", 29},
    {"__lshru", "shr32", 76},
    {"__lshrs", "shr32", 76},
    {"__lxor", "xor32", 37},
    {"__ixor", "xor24", 28},
    {"__sxor", "xor24", 28},
    {"__land", "and32", 37},
    {"__lor", "or32", 37},
    {"__scmpzero", "cmpzero16", 13},
    {"__icmpzero", "cmpzero24", 12},
    {"__iand", "and24", 28},
    {"__ior", "or24", 28},
    {"__setflag", "setflag", 10},
    {"__sneg", "neg24", 11},
    {"__ineg", "neg24", 11},
    {"__snot", "not24", 11},
    {"__inot", "not24", 11},
    {"__lneg", "neg32", 20},
    {"__lnot", "not32", 16},
    // The switch search routines: the compare tree of a switch is their
    // inline form.
    {"__case8", "case", 178},
    {"__case16", "case", 178},
    {"__case24", "case", 178},
    {"__case8D", "case", 178},
    {"__case16D", "case", 178},
    {"__case24D", "case", 178},
    {"__seqcase", "seqcase", 80},
    {"__seqcaseD", "seqcase", 80},
    // The 16-bit multiply, whose inline form by a constant adds.
    {"__smuls", "mul16", 24},
    {"__smulu", "mul16", 24},
    // The quotient and remainder by a constant byte through its reciprocal,
    // whose inline forms for a byte multiply by MLT.
    {"__sremu_k", "sremuk", 65},
    {"__sdivu_k", "sdivuk", 56},
    // The 24-bit multiply, which a 16-bit product by a byte may share.
    {"__imulu", "mul24", 145},
    {"__imuls", "mul24", 145},
    {"__imul_b", "mul24", 145},
};

std::span<const RoutineBytes> routine_byte_table() { return kRoutineBytes; }

const RoutineBytes* routine_bytes(const char* routine) {
  for (const RoutineBytes& r : kRoutineBytes)
    if (std::strcmp(r.name, routine) == 0) return &r;
  return nullptr;
}

namespace {

bool module_linked(CgContext& cx, const char* module) {
  for (const std::string& n : cx.routinesCalled)
    if (const RoutineBytes* r = routine_bytes(n.c_str()); r && std::strcmp(r->module, module) == 0) return true;
  return false;
}

int32_t& spent_on(CgContext& cx, const char* module) {
  for (auto& [m, n] : cx.inlineSpent)
    if (m == module) return n;
  return cx.inlineSpent.emplace_back(module, 0).second;
}

CgContext::InlineTally& tally_of(std::vector<CgContext::InlineTally>& tallies, const char* module) {
  for (CgContext::InlineTally& t : tallies)
    if (t.module == module) return t;
  return tallies.emplace_back(CgContext::InlineTally{module});
}

// Whether the module's plan, when there is one, leaves the routine's
// inline forms open: not when the whole module's inline forms would cost
// more than the routine, nor when some sequence links the routine in
// anyway. The plan only ever closes them; the running budget still holds
// where the real run strays from the rehearsal.
bool plan_allows(CgContext& cx, const RoutineBytes& r) {
  if (!cx.inlinePlanned && cx.planInlineForms) {
    cx.inlinePlanned = true;
    cx.inlinePlan = cx.planInlineForms(cx.planArgc, cx.planArgv);
  }
  if (!cx.inlinePlanned) return true;
  for (const CgContext::InlineTally& t : cx.inlinePlan)
    if (t.module == r.module) return !t.called && t.extra <= r.bytes;
  // Not seen in the rehearsal: the budget decides.
  return true;
}

}  // namespace

bool module_linked_anyway(CgContext& cx, const char* routine) {
  const RoutineBytes* r = routine_bytes(routine);
  if (!r) return false;
  if (module_linked(cx, r->module)) return true;
  if (cx.sizeRehearsal || !optimise_for_size(cx)) return false;
  plan_allows(cx, *r);  // makes the plan when there is none yet
  for (const CgContext::InlineTally& t : cx.inlinePlan)
    if (t.module == r->module) return t.called;
  return false;
}

void note_call_in_rehearsal(CgContext& cx, const char* routine) {
  if (const RoutineBytes* r = routine_bytes(routine)) tally_of(cx.inlineTallies, r->module).called = true;
}

void note_narrow_value(CgContext& cx, const CgOperand& d, int bytes) {
  CgMachine& m = machine(cx);
  if (d.mode != am::REGDIR || !d.reg || d.reg->variables || !m.head || !m.head->operands[0] ||
      m.head->operands[0]->mode != am::REGDIR || m.head->operands[0]->reg != d.reg ||
      !std::binary_search(m.writtenOnce.begin(), m.writtenOnce.end(), d.reg))
    return;
  m.narrowValues[d.reg] = bytes;
}

int narrow_bytes(CgContext& cx, const CgOperand& v, int width) {
  if (v.mode == am::REGDIR && v.reg)
    if (auto at = machine(cx).narrowValues.find(v.reg); at != machine(cx).narrowValues.end()) return at->second;
  return width / 8;
}

bool inline_form_affordable(CgContext& cx, const char* routine, int32_t extra) {
  if (optimise_for_speed(cx)) return true;
  const RoutineBytes* r = routine_bytes(routine);
  if (!r) return extra <= 0;
  // The rehearsal takes every inline form there is, to count them all.
  if (cx.sizeRehearsal) return true;
  if (module_linked(cx, r->module) || !plan_allows(cx, *r)) return extra <= 0;
  return spent_on(cx, r->module) + extra <= r->bytes;
}

bool inline_form(CgContext& cx, const char* routine, int32_t extra) {
  if (!inline_form_affordable(cx, routine, extra)) return false;
  if (!optimise_for_speed(cx))
    if (const RoutineBytes* r = routine_bytes(routine)) {
      if (cx.sizeRehearsal) tally_of(cx.inlineTallies, r->module).extra += extra;
      spent_on(cx, r->module) += extra;
    }
  return true;
}

}  // namespace velmora::cg::expand
