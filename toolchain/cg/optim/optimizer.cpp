// The optimiser's state of a run and the phases it fills in for the
// per-function pipeline, with the small questions every phase asks: what
// an instruction is, which run-time routine a call calls, and where a
// function returns its value.
#include <cstring>

#include "dataflow.h"
#include "phases.h"

namespace velmora::cg {

using namespace ir;

// Turns each routine's register name lists into bit sets once, at construction; routine_sets then
// answers by index without parsing names again.
CgOptimizer::CgOptimizer(CgContext& cx) : CgMachine(cx) {
  // Until another callback is installed, a callee counts as changing every register: all bits are
  // set, so nothing is taken to survive a call.
  calleeChangedRegisters = [](const char*, uint8_t set[kFixedSetBytes]) { std::memset(set, 0xFF, kFixedSetBytes); };
  resolveCaseTables = [](CgBlock*) { return 0; };
  size_t count = 0;
  const RuntimeRoutine* table = runtime_routine_table(&count);
  // Entry k here belongs to row k of the routine table, so the number found for a call indexes
  // both.
  routineSets.resize(count);
  for (size_t k = 0; k < count; ++k) {
    register_set_of_names(table[k].reads, routineSets[k].reads);
    register_set_of_names(table[k].writes, routineSets[k].writes);
  }
}

CgOptimizer::~CgOptimizer() {
  free_flow_graph(graph);
  graph = nullptr;
}

// Made on the first request and kept, so a run that never asks for the tables never allocates
// them.
FlowTables& CgOptimizer::flow_tables() {
  if (!flowTables) flowTables = std::make_unique<FlowTables>();
  return *flowTables;
}

void CgOptimizer::jmpopt(CgContext& c) { velmora::cg::jmpopt(c); }
void CgOptimizer::mdiopt(CgContext& c, int section) { velmora::cg::mdiopt(c, section); }
void CgOptimizer::gcolor(CgContext& c) { velmora::cg::gcolor(c); }
void CgOptimizer::allocate_spill_locations(CgContext& c) { velmora::cg::allocate_spill_locations(c, graph); }
void CgOptimizer::peephole(CgContext& c, int section) {
  velmora::cg::peephole(c, section);
  // The late rewrites delete instructions, a block's first or last among
  // them: the cross jumps and the removal of redundant loads walk the
  // blocks as the code now stands.
  velmora::cg::number_instructions(c, section);
  // The graph pointer is about to be overwritten, so the old graph is freed first; numbering
  // precedes the build.
  free_flow_graph(graph);
  graph = build_flow_graph(c, section);
}
bool CgOptimizer::frame_in_iy(CgContext& c, int section) { return velmora::cg::frame_in_iy(c, section); }
void CgOptimizer::frame_from_pushes(CgContext& c, int section) { velmora::cg::frame_from_pushes(c, section); }
void CgOptimizer::after_frame(CgContext& c, int section) {
  velmora::cg::stack_arguments_off_at_once(c, section);
  velmora::cg::exits_for_jumps(c, section);
  velmora::cg::byte_copies_of_pairs(c, section);
}
bool CgOptimizer::frame_through_sp(CgContext& c, int section) { return velmora::cg::frame_through_sp(c, section); }
void CgOptimizer::cross_jump(CgContext& c) {
  // A result of 0 leaves the numbering and the graph as they are and spares the rebuild.
  if (velmora::cg::cross_jump(c, graph) == 0) return;
  // Blocks now jump into the middle of others: the removal of redundant
  // loads needs the paths as they are.
  const int code = find_space(c, sec::CODE_SECT);
  velmora::cg::number_instructions(c, code);
  free_flow_graph(graph);
  graph = build_flow_graph(c, code);
}
void CgOptimizer::reaching_definitions(CgContext& c) {
  velmora::cg::reaching_definitions(c, graph);
  velmora::cg::store_word_at_displacement(c, find_space(c, sec::CODE_SECT));
}
void CgOptimizer::outline_repeats(CgContext& c, int section, const IrSymbol* function) {
  velmora::cg::outline_repeats(c, section, function);
}
void CgOptimizer::size_register_sets(CgContext& c) { velmora::cg::size_register_sets(c); }
void CgOptimizer::number_instructions(CgContext& c, int section) { velmora::cg::number_instructions(c, section); }
// Frees only the flow graph, not the instructions. Nulling the pointer keeps the destructor or a
// later rebuild from freeing the same graph twice.
void CgOptimizer::free_instr_list(CgContext&) {
  free_flow_graph(graph);
  graph = nullptr;
}

CgOptimizer& optimizer(CgContext& cx) {
  auto* o = dynamic_cast<CgOptimizer*>(cx.services);
  if (!o) internal_error(cx, 5, 3);
  return *o;
}

// --- instructions

uint32_t instruction_flags(CgInstr* e) {
  // Null and directives answer 0, so a caller may test a flag on any entry without checking its
  // kind first.
  if (!is_machine_instruction(e)) return 0;
  e = instruction_of(e);
  return e->instruction ? e->instruction->flags : 0;
}

// The caller notes s.last, generates code, then cuts it off. With A B in the list, tail B and C D
// appended, it returns C, sets *last to D and leaves the section ending at B. If nothing was
// appended the result is null but *last still names the tail, so test the result.
CgInstr* cut_appended(Section& s, CgInstr* tail, CgInstr** last) {
  CgInstr* first = tail ? tail->next : s.first;
  *last = s.last;
  if (!first) return nullptr;
  if (tail) {
    tail->next = nullptr;
    s.last = tail;
  } else {
    s.first = s.last = nullptr;
  }
  first->prev = nullptr;
  return first;
}

void unlink_entry(Section& s, CgInstr* e) {
  if (e->prev) e->prev->next = e->next;
  else s.first = e->next;
  if (e->next) e->next->prev = e->prev;
  else s.last = e->prev;
  // The entry forgets its neighbours, so a loop that unlinks while walking must fetch the next
  // entry beforehand.
  e->prev = e->next = nullptr;
}

// The two neighbours must be adjacent, and links inside the chain are left alone. A single entry
// is passed as both first and last; to append, pass s.last and null.
void link_chain(Section& s, CgInstr* first, CgInstr* last, CgInstr* after, CgInstr* before) {
  first->prev = after;
  last->next = before;
  if (after) after->next = first;
  else s.first = first;
  if (before) before->prev = last;
  else s.last = last;
}

int instruction_id(CgInstr* e) {
  if (!is_machine_instruction(e)) return -1;
  e = instruction_of(e);
  return e->instruction ? instruction_number(e->instruction) : -1;
}

int listed_routine_of_call(CgContext& cx, CgInstr* e) {
  if (!(instruction_flags(e) & iflag::CALL)) return -1;
  CgInstr* i = instruction_of(e);
  // The mark outweighs the target's name: such a call is never looked up, and is_block_ending_call
  // therefore answers true for it.
  if (i->flags[0]) return -1;
  return runtime_routine_of_call(cx, i);
}

bool is_block_ending_call(CgContext& cx, CgInstr* e) {
  // The flag is tested first because listed_routine_of_call also gives -1 for instructions that
  // are no calls.
  return (instruction_flags(e) & iflag::CALL) && listed_routine_of_call(cx, e) < 0;
}

// The index is range-checked by at(): passing on the -1 of an unlisted call throws instead of
// reading outside the table.
const CgOptimizer::RoutineSets& routine_sets(CgContext& cx, int k) { return optimizer(cx).routineSets.at(size_t(k)); }

const IrSymbol* call_target(CgInstr* e) {
  int t = target_operand_index(instruction_of(e));
  return t >= 0 ? instruction_of(e)->operands[t]->symbol : nullptr;
}

// Looks at no more than the first three operands and skips empty ones. A call built with operands
// {null, target} gives 1, the first place being a condition's.
int target_operand_index(const CgInstr* instr) {
  for (int i = 0; i < instr->operandCount && i < 3; ++i)
    if (instr->operands[i] && instr->operands[i]->mode == am::SYMADDR) return i;
  return -1;
}

RegisterSet fixed_register_set(CgContext& cx, const uint8_t* fixed) {
  return RegisterSet::of(fixed, machine(cx).setBytes);
}

CgOperandImage fixed_register_operand(CgContext& cx, int n) {
  CgOperandImage o{};
  o.mode = am::REGDIR;
  o.operandClass = 1;
  o.reg = &cx.registers[n];
  int w = cx.registers[n].width;
  // The narrowest type that holds the register is taken: a width of 16 gives int16, 17 to 24 give
  // int24, anything wider int32.
  o.type = w == 1    ? cx.bit_type
           : w <= 8  ? cx.int8_type
           : w <= 16 ? cx.int16_type
           : w <= 24 ? cx.int24_type
                     : cx.int32_type;
  return o;
}

// The range test comes before the array access, so the -1 of register_of and numbers past the
// fixed registers answer false.
bool is_special_number(CgContext& cx, int n) { return n >= 0 && n < kFixedRegisters && cx.registers[n].special; }

int unit_bits(CgContext& cx, int kind) {
  int s = find_space(cx, kind);
  return s >= 0 && cx.spaces[s].unitBits > 0 ? cx.spaces[s].unitBits : 8;
}

int pointer_bits(CgContext& cx, int kind) {
  int s = find_space(cx, kind);
  return s >= 0 && cx.spaces[s].pointerBits > 0 ? cx.spaces[s].pointerBits : 24;
}

// --- return values

namespace {
IrType* past_qualifiers(IrType* t) {
  // Qualifiers may nest, so they are peeled one by one; the bound of 256 ends the walk even on a
  // chain that loops.
  for (int g = 0; t && t->typeKind == tk::AUX_TYPE && g < 256; ++g) t = t->aux_qualified();
  return t;
}
}  // namespace

// Accepts a function or one pointer to it, with qualifiers at either level. Any other type comes
// back unchanged, qualifiers included.
IrType* callee_result_type(IrType* type) {
  IrType* t = past_qualifiers(type);
  if (t && t->typeKind == tk::POINTER) t = past_qualifiers(t->pointer_target());
  if (t && t->typeKind == tk::FUNCTION) return t->function_result();
  return type;
}

void return_registers_of_type(CgContext& cx, IrType* type, uint8_t set[kFixedSetBytes]) {
  // Cleared before any test, so each early return below leaves an empty set, meaning no return
  // register.
  std::memset(set, 0, kFixedSetBytes);
  IrType* bare = past_qualifiers(type);
  if (!bare || bare->typeKind == tk::VVOID) return;
  // Classified from the type as given, qualifiers included; the bare type serves only the null and
  // void test.
  CgOperand v = typed_operand(type);
  (void)cx;
  // The kinds in the order a result is classified; the pointer kinds of the
  // near, far and bank spaces, one bit and doubles have no return register.
  if (is_near_space(v) || is_far_space(v) || is_bank0_space(v) || is_bank1_space(v)) return;
  if (is_rom_space(v) || is_pointer_type(v)) {
    bitset_set(set, reg::HL);
  } else if (is_bit_type(v)) {
  } else if (is_int8_type(v)) {
    bitset_set(set, reg::A);
  } else if (is_int16_type(v) || is_int24_type(v)) {
    bitset_set(set, reg::HL);
  } else if (is_int32_type(v) || is_float_type(v)) {
    // HL alone carries a 24-bit result, so a 32-bit one needs 8 bits more, and both registers are
    // marked.
    bitset_set(set, reg::E);
    bitset_set(set, reg::HL);
  }
}

}  // namespace velmora::cg
