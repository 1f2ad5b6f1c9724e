// The optimisation and register-allocation phases of vexacg's per-function
// pipeline: the flow graph with dominators, loop depths and liveness, the
// data-flow optimiser mdiopt with its peephole rules, graph colouring of the
// pseudo registers onto Vexa registers with spill code, the call-save pass
// that keeps live registers across calls, the late peephole rewrites, and
// the jump optimisation, cross jumping and redundant-load removal at either
// end of the pipeline.
//
// The phases work on the machine instructions of the current function (the
// code section's list; the jump optimisation alone on its operation list,
// before expansion) and on the register model of the machine
// description. They are reached through CgServices: CgOptimizer is the
// machine description with the phases filled in, made by main in place of
// a bare CgMachine (tests make their own). Per-run state lives in it; the
// routines below find it with optimizer(cx).
//
// What the phases need of the function being generated comes through the
// context: its frame size (the negative offset below IX where its locals
// end, which colouring and the call-save pass lower) and its result type.
// What they need of the per-function pipeline's bookkeeping comes through
// two hooks: the registers a named callee may change, and the case-table
// resolver that gives computed jumps their successors.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "machine.h"

namespace velmora::cg {

// ---------------------------------------------------------------- flow graph

// One basic block. Its first and last entries are the bounds that
// delete_instruction keeps right.
struct CgBlock : CgBlockBounds {
  RegisterSet def;  // registers some instruction of the block defines
  RegisterSet use;  // registers read before being defined in the block
  RegisterSet liveIn;
  RegisterSet liveOut;  // all ones before the first liveness solve
  int id = 0;
  uint8_t endsInComputedJump = 0;
  uint8_t delayCount = 0;
  int loopDepth = 0;
  CgBlock* successor1 = nullptr;  // the jump target, or the next block on falling through
  CgBlock* successor2 = nullptr;  // the next block after a conditional jump
  std::vector<CgBlock*> predecessors;
  CgBlock* next = nullptr;
  CgBlock* prev = nullptr;
};

// Cuts the section's instruction list into blocks, links them, computes
// dominators and loop depths. Null for a list without instructions.
CgBlock* build_flow_graph(CgContext& cx, int section);
void free_flow_graph(CgBlock* first);
void clear_block_sets(CgContext& cx, CgBlock* block);
void add_predecessor(CgBlock* block, CgBlock* predecessor);
// The dominators of blocks 0..count-1 as a tree: each block's immediate
// dominator, and the tree numbered in depth-first order, so that a
// dominance question is two comparisons and the room is linear in the
// blocks (a set of dominators per block grew with their square).
//
// Block 0 is the entry: its own predecessors are not looked at. Another
// block without predecessors is a start of its own, dominated by itself
// and what dominates it alone. A block that no start reaches is
// dominated by every block.
struct DominatorTree {
  std::vector<int> idom;   // the immediate dominator; -1 for a start, -2 for a block not reached
  std::vector<int> enter;  // the tree's depth-first numbers: a block's subtree is enter..leave
  std::vector<int> leave;
  bool reached(int i) const { return idom[size_t(i)] != -2; }
  // Whether block j is on every path from a start to block i.
  bool dominates(int j, int i) const {
    if (!reached(i)) return true;
    if (!reached(j)) return false;
    return enter[size_t(j)] <= enter[size_t(i)] && leave[size_t(i)] <= leave[size_t(j)];
  }
};
// From the predecessors of blocks 0..count-1, each list ascending without
// repeats.
void compute_dominators(DominatorTree& tree, const std::vector<std::vector<int>>& predecessors, int count);
// Deletes an entry inside a block of the graph; an emptied block gets its
// sets reset.
void delete_in_block(CgContext& cx, CgInstr* e, CgBlock* block);

// ---------------------------------------------------------------- liveness and loops

void solve_liveness(CgContext& cx, CgBlock* first);
// Raises the loop depth of every block of every natural loop, once per back
// edge. The lists are of block ids, each ascending without repeats.
void mark_loop_depths(CgContext& cx, const std::vector<CgBlock*>& blocks, const DominatorTree& dominators,
                      const std::vector<std::vector<int>>& predecessors,
                      const std::vector<std::vector<int>>& successors);
inline constexpr int kLoopStack = 199;

// ---------------------------------------------------------------- machine-dependent optimisation

// Gives every entry of the section its running number: labels and
// instructions count, directives share the number of the next counted one.
void number_instructions(CgContext& cx, int section);
// The data-flow optimiser; leaves its flow graph as the current one.
void mdiopt(CgContext& cx, int section);
// The late peephole rewrites over the finished list.
void peephole(CgContext& cx, int section);
// After the prologue: where the frame's first bytes are made by pushes and
// the code then stores registers there first, in their order, the pushes
// push those registers and the stores go.
void frame_from_pushes(CgContext& cx, int section);
// After the prologue and epilogue: the frame of a function that calls
// nothing moves from IX to IY; true when it did.
bool frame_in_iy(CgContext& cx, int section);
// After the prologue and epilogue: a function that calls others, whose
// frame holds only its parameters, read a few times on a way without
// loops, reads them from the stack pointer and keeps no frame pointer;
// true when it did.
bool frame_through_sp(CgContext& cx, int section);
// After the frame's forms: the stack arguments of a call taken off by
// one step of SP instead of a POP for each word, where that is faster.
void stack_arguments_off_at_once(CgContext& cx, int section);
// After the frame's forms: a jump to POP IX; RET becomes a copy of it.
void exits_for_jumps(CgContext& cx, int section);
// A pair copy whose destination is then read a byte at a time becomes the
// two byte moves.
void byte_copies_of_pairs(CgContext& cx, int section);
// After the removal of redundant loads: a word in HL stored through HL at
// an index register's displacement is stored from L and H there.
void store_word_at_displacement(CgContext& cx, int section);
// The instructions of the section that lie in a loop: between a label and
// a jump back to it.
std::unordered_set<const CgInstr*> loop_code(CgContext& cx, int section);
// Whether code of the current function runs once, so that the defaults
// build it for bytes rather than cycles: main's code outside its loops
// (main calling itself runs nothing once), but with -optsize (all code is
// built for bytes), -optspeed, -globalopt or -debug. Asked lazily.
struct RunOnce {
  RunOnce(CgContext& context, int codeSection) : cx(context), section(codeSection) {}
  CgContext& cx;
  int section;
  bool holds(CgInstr* e);

 private:
  bool asked = false, open = false;
  std::unordered_set<const CgInstr*> loops;
};
// After the last phase: straight runs the function repeats outside its
// loops move into one routine at its end, called from each place; the
// bytes saved by the estimate below. A function that calls itself is left.
int outline_repeats(CgContext& cx, int section, const IrSymbol* function);
// The bytes the assembler encodes an instruction in, from its text.
int estimated_bytes(std::string_view mnemonic, std::string_view operands);
// Re-matches an instruction's form after a rewrite and recomputes its
// length; no form is internal error 24/check.
void rebuild_instruction(CgContext& cx, CgInstr* instr, int check);

// ---------------------------------------------------------------- register allocation

void gcolor(CgContext& cx);
// The two live-range lists of records a and b may share a register.
bool ranges_compatible(const CgRegisterUse* a, const CgRegisterUse* b);
// The call-save pass over the current flow graph.
void allocate_spill_locations(CgContext& cx, CgBlock* first);
// The index of the instruction's first operand that is a symbol address; -1.
int target_operand_index(const CgInstr* instr);

// The registers in which a function returns a value of the type: none for
// void and the kinds without return registers (a 7-byte set).
void return_registers_of_type(CgContext& cx, IrType* type, uint8_t set[kFixedSetBytes]);
// The result type of what a symbol calls (a function, or a pointer to one).
IrType* callee_result_type(IrType* type);

// ---------------------------------------------------------------- jumps and redundant loads

// Jump optimisation over the current operation list, before expansion:
// jumps to the next label, jump chains, branches over jumps, returns after
// jumps and unused local labels with the code only they reach.
void jmpopt(CgContext& cx);
// The operation classes jmpopt knows: JUMP, CASE and the conditional
// branches (the bit tests among them name their label in slot 2).
bool is_jump_operation(const CgOperation* o);
bool is_conditional_branch(const CgOperation* o);
int label_slot(const CgOperation* o);
// Gives back one use of the label the jump names / names the label instead
// and counts the use.
void release_label(CgOperation* o);
void retarget_jump(CgOperation* o, IrSymbol* label);
// The next operation that is no DEBUG; null when a label or the end comes
// first.
CgOperation* next_code_operation(CgOperation* o);
// Whether only DEBUG and label operations stand between o and `target`.
bool falls_to_label(const CgOperation* o, const CgOperation* target);
// Turns a conditional branch into the opposite one.
void invert_branch(CgContext& cx, CgOperation* o);
// Unlinks the operation from the current list and frees it; the one that
// followed it. No label's count changes.
CgOperation* delete_operation(CgContext& cx, CgOperation* o);

// Cross jumping over the finished list: a block that jumps into a block
// another one falls into, with the same last instructions as that one,
// jumps into the other's copy instead. The number of blocks that do; the
// flow graph no longer matches the list when it is not 0.
int cross_jump(CgContext& cx, CgBlock* first);
// The number of equal instructions before x and y, walking backwards; x
// and y are left where the walk stopped.
int compare_tails(CgInstr*& x, CgInstr*& y);
// Removes loads of registers that every path into the block has already
// made.
void reaching_definitions(CgContext& cx, CgBlock* first);

// ---------------------------------------------------------------- the state of a run

struct FlowTables;  // the block pass's tables by register number (dataflow.h)

class CgOptimizer : public CgMachine {
 public:
  explicit CgOptimizer(CgContext& cx);
  ~CgOptimizer() override;

  // --- the phases of the per-function pipeline
  void jmpopt(CgContext& cx) override;
  void mdiopt(CgContext& cx, int section) override;
  void gcolor(CgContext& cx) override;
  void allocate_spill_locations(CgContext& cx) override;
  void peephole(CgContext& cx, int section) override;
  bool frame_in_iy(CgContext& cx, int section) override;
  bool frame_through_sp(CgContext& cx, int section) override;
  void frame_from_pushes(CgContext& cx, int section) override;
  void after_frame(CgContext& cx, int section) override;
  void cross_jump(CgContext& cx) override;
  void reaching_definitions(CgContext& cx) override;
  void outline_repeats(CgContext& cx, int section, const IrSymbol* function) override;
  void size_register_sets(CgContext& cx) override;
  void number_instructions(CgContext& cx, int section) override;
  void free_instr_list(CgContext& cx) override;

  // --- hooks into the pipeline's bookkeeping
  // Fills the set with the registers the named function may change; all
  // registers unless told better (no inter-procedural tracking).
  std::function<void(const char* name, uint8_t set[kFixedSetBytes])> calleeChangedRegisters;
  // Gives the blocks ending in computed jumps their successors from the
  // function's case tables; answers 0 when it did not.
  std::function<int(CgBlock* first)> resolveCaseTables;

  // --- the current flow graph, from the last mdiopt run
  CgBlock* graph = nullptr;
  // The tables mdiopt's block pass keeps from run to run.
  FlowTables& flow_tables();

  // --- colouring
  int32_t spillArea = 0;    // units of spill slots used by this function
  int32_t frameGrowth = 0;  // minus the spill area
  bool spilled = false;
  std::vector<uint8_t> spillFlags;  // per instruction number: spill code placed there

  // The run-time routines' register contracts, by table index.
  struct RoutineSets {
    uint8_t reads[kFixedSetBytes];
    uint8_t writes[kFixedSetBytes];
  };
  std::vector<RoutineSets> routineSets;

 private:
  std::unique_ptr<FlowTables> flowTables;
};

// The optimiser of the context's run; internal error 5/3 when none is installed.
CgOptimizer& optimizer(CgContext& cx);

}  // namespace velmora::cg
