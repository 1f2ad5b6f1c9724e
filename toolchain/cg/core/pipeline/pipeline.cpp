// The back end of one function. Code selection has left the function's
// operations; here they become machine instructions in the code section,
// pass through the optimisation and allocation phases in a fixed order, get
// the function's prologue and epilogue, the symbol table as comments, and
// are written with every other section. What the function leaves behind
// (its register usage for later callers) is recorded, and everything
// per-function is reset for the next one.
#include <cstring>

#include "phases.h"
#include "pipeline.h"

namespace velmora::cg {

namespace {

bool is_interrupt_function(const IrSymbol* f) {
  const uint32_t flags = f ? f->flags : 0;
  return (flags & (ir::pf::INTERRUPT | ir::pf::INTERRUPT2 | ir::pf::NMI)) != 0;
}

bool is_directive(const CgInstr* e, const char* name) {
  return e && e->kind == CgInstr::Directive && e->directive && std::strcmp(e->directive->name, name) == 0;
}

// A line that is no machine instruction (a directive takes no room).
bool is_empty_line(const CgInstr* e) { return e->kind == CgInstr::Directive; }

bool is_nop(const CgInstr* e) {
  return e->kind == CgInstr::Instruction && e->instruction && (e->instruction->flags & iflag::NOP);
}

bool is_return(const CgInstr* e) {
  return e->kind == CgInstr::Instruction && e->instruction && (e->instruction->flags & iflag::RETURN);
}

// The function's entry (ENTER, or IENTER for an interrupt function) or exit
// code (LEAVE, ILEAVE), expanded at the section's end with the source line
// of `lineOf` and taken off again: its first line, the last in *end; null
// when the frame needs none.
CgInstr* frame_code(CgPipeline& p, bool interrupt, bool entry, const CgInstr* lineOf, CgInstr** end) {
  CgContext& cx = p.cx;
  Section& s = cx.sections[cx.current];
  CgInstr* last = s.last;
  if (lineOf) cx.line = lineOf->line;
  const int operation = interrupt ? (entry ? 226 : 227) : (entry ? 224 : 225);
  const CgOperationDescriptor& d = operation_descriptor(cx, operation);
  if (!d.semantic_subroutine) return nullptr;
  CgOperand* items[4] = {};
  // The interrupt kind that saves every register it uses.
  const int32_t numbers[2] = {interrupt && (p.s.procedure->flags & ir::pf::INTERRUPT2) ? 1 : 0, 0};
  d.semantic_subroutine(cx, items, numbers);
  return s.last == last ? nullptr : cut_appended(s, last, end);
}

// Where the prologue goes: after the entry label, past the line records
// that belong to it, before the first inline assembly.
CgInstr* prologue_point(Section& s) {
  CgInstr* e = s.first ? s.first->next : nullptr;
  if (!e) return s.last;
  if (!is_label(e)) {
    CgInstr* k = e->next;
    while (k && k->kind != CgInstr::Instruction && !is_label(k)) k = k->next;
    e = k ? k : s.last;
  }
  if (e->next && is_empty_line(e->next)) {
    CgInstr* k = e->next;
    while (k && k->kind != CgInstr::Instruction && !is_label(k) && !is_inline_asm(k)) k = k->next;
    e = k ? k->prev : s.last;
  }
  if (is_directive(e, ".DEFINE_DEBUG") && e->prev) e = e->prev;
  while (is_inline_asm(e) && e->prev) e = e->prev;
  return e;
}

void place_prologue(CgPipeline& p, bool interrupt) {
  Section& s = p.cx.sections[p.cx.current];
  CgInstr* end = nullptr;
  CgInstr* prologue = frame_code(p, interrupt, true, s.first, &end);
  if (!prologue) return;
  CgInstr* at = prologue_point(s);
  link_chain(s, prologue, end, at, at ? at->next : s.first);
}

void place_pad_branch(CgPipeline& p) {
  CgContext& cx = p.cx;
  Section& s = cx.sections[cx.current];
  CgInstr* last = s.last;
  gen_instr(cx, ins::NOP, {});
  if (s.last == last) return;
  CgInstr* end = nullptr;
  CgInstr* nop = cut_appended(s, last, &end);
  CgInstr* second = s.first && s.first->next ? s.first->next : s.last;
  link_chain(s, nop, end, second, second ? second->next : nullptr);
}

void place_epilogue(CgPipeline& p, bool interrupt) {
  Section& s = p.cx.sections[p.cx.current];
  CgInstr* end = nullptr;
  CgInstr* epilogue = frame_code(p, interrupt, false, s.last, &end);
  if (!epilogue) return;
  CgInstr* e = s.last;
  while (e && (is_empty_line(e) || is_nop(e))) e = e->prev;
  // Only a function that ends in a return gets its frame undone there; one
  // that ends in a jump never reaches the end.
  if (e && is_return(e)) link_chain(s, epilogue, end, e->prev, e);
}

// Where a function keeps its frame: IX; IY (a function that calls
// nothing), whose parameters lie three bytes lower with no saved IX
// between; or nowhere (parameters read from the stack pointer), where the
// table gives their place from SP at the entry.
enum class FramePlace : uint8_t { IX, IY, SP };

std::string frame_position(const IrSymbol* v, FramePlace place) {
  char text[32];
  const long at = place != FramePlace::IX && v->frameOffset >= 6 ? long(v->frameOffset) - 3 : long(v->frameOffset);
  const char* base = place == FramePlace::IX ? "IX" : place == FramePlace::IY ? "IY" : "SP";
  std::snprintf(text, sizeof text, at < 0 ? "%s%ld" : "%s+%ld", base, at);
  return text;
}

void symbol_table_comments(CgPipeline& p, FramePlace framePlace) {
  CgContext& cx = p.cx;
  const char* name = p.s.procedureName ? p.s.procedureName : "";
  char line[256];
  std::snprintf(line, sizeof line, "\n\n;**************************** %s ***************************", name);
  EMIT(cx, ".COMMENT", {line});
  EMIT(cx, ".COMMENT", {";Name                         Addr/Register   Size   Type"});
  // The sizes count units of the first data space there is.
  int sizeSpace = -1;
  for (int kind : {sec::DATA_SECT, sec::NEAR_DATA_SECT, sec::FAR_DATA_SECT})
    if (sizeSpace < 0) sizeSpace = find_space(cx, kind);
  const int dataSpace = find_space(cx, sec::DATA_SECT);
  const int unit = dataSpace >= 0 && cx.spaces[dataSpace].unitBits > 0 ? cx.spaces[dataSpace].unitBits : 8;
  // The function's symbols in the order they were declared.
  for (auto it = cx.functionVariables.rbegin(); it != cx.functionVariables.rend(); ++it) {
    IrSymbol* v = *it;
    if (v->flags & ir::vf::TEMPORARY) continue;
    const bool imported = v->flags & ir::vf::IMPORT;
    if (imported && (v->symbolKind == ir::sk::PROCEDURE || !(v->flags & ir::vf::INTRINSIC))) {
      CgOperand o{};
      o.symbol = v;
      find_import(cx, o);
    }
    if (!cx.sw.intSrc) continue;
    std::string text;
    std::snprintf(line, sizeof line, ";%-30s", v->name ? v->name : "");
    text = line;
    if (imported) {
      text += "      IMPORT";
    } else if (v->staticLevel == 0) {
      text += "      STATIC";
    } else if (v->registerBindings) {
      const ir::IrRegisterBinding* b = v->registerBindings;
      while (b->next) b = b->next;
      const CgRegister* r = b->operand.reg;
      // A pseudo register that colouring left alone held nothing the code
      // kept: the variable was optimised away.
      if (r && (r->state == 3 || r->kind == 3)) {
        text += " <optimized>";
      } else {
        std::snprintf(line, sizeof line, "%12s", r && r->name ? r->name : "");
        text += line;
      }
    } else {
      std::snprintf(line, sizeof line, "%12s", frame_position(v, framePlace).c_str());
      text += line;
    }
    text += "  ";
    IrType* t = v->type;
    while (t && t->typeKind == ir::tk::AUX_TYPE) t = t->aux_qualified();
    if (t && t->typeKind == ir::tk::FUNCTION) {
      text += "-----   function";
    } else {
      const int saved = cx.current;
      if (sizeSpace >= 0) cx.current = sizeSpace;
      const int32_t bits = cx.layout.type_bits(v->type);
      cx.current = saved;
      if (bits == -1) {
        text += "unknown ";
      } else if (bits == 1) {
        text += "1 bit   ";
      } else {
        std::snprintf(line, sizeof line, "%5ld   ", long(bits / unit));
        text += line;
      }
      text += (v->flags & ir::vf::TEMPORARY)                                ? "temporary"
              : (v->flags & (ir::vf::IN_PARAMETER | ir::vf::OUT_PARAMETER)) ? "parameter"
                                                                            : "variable";
    }
    EMIT(cx, ".COMMENT", {text});
  }
  if (cx.sw.intSrc) {
    CgMachine& m = machine(cx);
    const long frame = std::labs(long(cx.frameSize)) + std::labs(long(p.s.parameterOffset - 6));
    EMIT(cx, ".COMMENT", {"\n"});
    std::snprintf(line, sizeof line, "; Stack Frame Size: %ld (bytes)", frame);
    EMIT(cx, ".COMMENT", {line});
    std::snprintf(line, sizeof line, ";       Spill Code: %d (instruction)", int(m.spillInstructions));
    EMIT(cx, ".COMMENT", {line});
    EMIT(cx, ".COMMENT", {"\n"});
  }
}

void reset_register_fields(CgContext& cx) {
  for (CgRegister& r : cx.registers) {
    r.state = 0;
    r.variables = nullptr;
  }
  forget_pseudo_registers(cx);
}

void all_registers(uint8_t set[kFixedSetBytes]) { std::memset(set, 0xFF, kFixedSetBytes); }

void add_callees(CgPipeline& p, const CgCalleeRecord& r, uint8_t set[kFixedSetBytes]);

CgCalleeRecord* find_callee(CgPipeline& p, const std::string& name) {
  for (auto it = p.calleeRecords.rbegin(); it != p.calleeRecords.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

void add_callees(CgPipeline& p, const CgCalleeRecord& r, uint8_t set[kFixedSetBytes]) {
  for (const std::string& callee : r.callees) {
    CgCalleeRecord* c = find_callee(p, callee);
    if (!c || c->indirectCall) {
      all_registers(set);
      continue;
    }
    if (c->visited) continue;
    c->visited = true;
    for (int i = 0; i < kFixedSetBytes; ++i) set[i] |= c->registers[i];
    add_callees(p, *c, set);
  }
}

}  // namespace

void trace_phase(CgContext& cx, const char* text) {
  if (cx.sw.trace) std::fputs(text, cx.console);
}

void cg_function_pipeline(CgPipeline& p) {
  CgContext& cx = p.cx;
  CgServices& phases = *cx.services;
  CgMachine& m = machine(cx);
  IrSymbol* f = p.s.procedure;
  const bool interrupt = is_interrupt_function(f);
  const bool optimise = !cx.sw.noOpt;
  const int code = find_space(cx, sec::CODE_SECT);

  if (interrupt) {
    CgOpArgs nmi;
    nmi.numbers[0] = (f->flags & ir::pf::NMI) ? 1 : 0;
    gen_op(cx, op::IRETURN, nmi);
  } else {
    gen_op(cx, op::RETURN, CgOpArgs{});
  }
  select_space(cx, sec::CODE_SECT);

  trace_phase(cx, "----- jmpopt\n");
  phases.jmpopt(cx);
  phases.size_register_sets(cx);
  m.coloringStarted = false;
  // The frame as the expansions of the function's entry and exit read it.
  m.frame.procedure = f;
  m.frame.paramOffset = p.s.parameterOffset;
  m.frame.localOffset = p.s.localOffset;
  m.frame.callsFunctions = false;
  // The frame and result as the allocation phases read them: colouring
  // places spill slots below the locals.
  cx.frameSize = p.s.localOffset;
  cx.functionResultType = f ? f->type : nullptr;
  expand_operations(cx);
  auto mdiopt = [&] {
    trace_phase(cx, "-----> mdiopt\n");
    phases.mdiopt(cx, code);
    trace_phase(cx, "<----- mdiopt\n");
  };
  phases.number_instructions(cx, code);
  phases.size_register_sets(cx);
  mdiopt();
  if (optimise) {
    trace_phase(cx, "-----> cse\n");
    phases.cse(cx, code);
    trace_phase(cx, "<----- cse\n");
    phases.number_instructions(cx, code);
    phases.free_instr_list(cx);
    phases.size_register_sets(cx);
    mdiopt();
  }
  phases.free_instr_list(cx);
  trace_phase(cx, "----- gcolor\n");
  phases.gcolor(cx);
  phases.size_register_sets(cx);
  phases.number_instructions(cx, code);
  mdiopt();
  phases.allocate_spill_locations(cx);
  phases.peephole(cx, code);
  m.frame.localOffset = cx.frameSize;

  // Whatever the function calls (run-time routines too) may change any
  // register: an interrupt function then saves them all.
  for (CgInstr* e = cx.sections[cx.current].first; e; e = e->next)
    if (e->kind == CgInstr::Instruction && e->instruction && (e->instruction->flags & iflag::CALL))
      m.frame.callsFunctions = true;
  place_prologue(p, interrupt);
  if (p.s.padBranch && interrupt) place_pad_branch(p);
  place_epilogue(p, interrupt);
  // The debugger reads a frame through IX.
  FramePlace framePlace = FramePlace::IX;
  if (optimise && !interrupt && !cx.sw.debug) {
    if (!m.frame.callsFunctions && phases.frame_in_iy(cx, code)) framePlace = FramePlace::IY;
    else if (m.frame.callsFunctions && phases.frame_through_sp(cx, code)) framePlace = FramePlace::SP;
    if (framePlace == FramePlace::IX) phases.frame_from_pushes(cx, code);
    // After the frame's forms, which follow SP through pushes and pops.
    phases.after_frame(cx, code);
  }

  CgCalleeRecord record;
  std::memcpy(record.registers, cx.used_registers, kFixedSetBytes);
  std::memset(cx.used_registers, 0, kFixedSetBytes);

  if (optimise) {
    trace_phase(cx, "-----> cross jump\n");
    phases.cross_jump(cx);
    trace_phase(cx, "<----- cross jump\n");
    trace_phase(cx, "-----> reaching definitions\n");
    phases.reaching_definitions(cx);
    trace_phase(cx, "<----- reaching definitions\n");
    // Stepping by lines wants each line's code in its place.
    if (!cx.sw.debug && !interrupt) phases.outline_repeats(cx, code, f);
  }
  phases.free_instr_list(cx);
  free_switch_records(p);
  symbol_table_comments(p, framePlace);
  if (cx.sw.debug) {
    select_space(cx, sec::CODE_SECT);
    gen_endfunc_record(cx);
  }
  flush_all_sections(cx);
  cx.pools.pool_release_to_mark();
  enter_all_sections(cx);
  reset_register_fields(cx);
  p.s.calls[0] = CallLevel{};
  trace_phase(cx, "----- done\n");

  // Each record speaks for its own function: the indirect-call flag is the
  // function's own.
  record.indirectCall = p.s.indirectCall;
  record.name = p.s.procedureName ? p.s.procedureName : "";
  record.callees = std::move(p.s.calledNames);
  p.s.calledNames.clear();
  p.s.indirectCall = false;
  p.calleeRecords.push_back(std::move(record));
  m.coloringStarted = false;
}

void callee_registers(CgPipeline& p, const char* name, uint8_t set[kFixedSetBytes]) {
  all_registers(set);
  if (!p.cx.sw.interproc || !name) return;
  for (CgCalleeRecord& r : p.calleeRecords) r.visited = false;
  CgCalleeRecord* r = find_callee(p, name);
  if (!r || r->indirectCall) return;
  std::memcpy(set, r->registers, kFixedSetBytes);
  r->visited = true;
  add_callees(p, *r, set);
}

CgPipeline::CgPipeline(CgContext& context, CgSelector& selector) : cx(context), s(selector) {
  if (auto* o = dynamic_cast<CgOptimizer*>(cx.services)) {
    o->calleeChangedRegisters = [this](const char* name, uint8_t set[kFixedSetBytes]) {
      callee_registers(*this, name, set);
    };
  }
  s.on_function_end = [this](CgSelector&, CgOperation*) { cg_function_pipeline(*this); };
  s.on_case_dispatch = [this](CgSelector&, const CgOperand& selectorValue, const CgOperand& defaultLabel,
                              CgCaseEntry* cases) { gen_case_dispatch(*this, selectorValue, defaultLabel, cases); };
}

CgPipeline::~CgPipeline() = default;

}  // namespace velmora::cg
