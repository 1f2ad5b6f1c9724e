// The passes of the optimiser, each small and on its own, run over one
// function by optimiser.cpp. A pass answers whether it changed anything;
// it leaves the function's statement sequence compacted.
#pragma once
#include <cstdio>
#include <string>
#include <unordered_set>

#include "code.h"
#include "opt.h"

namespace velmora::opt {

// TRACE2: one line per change, "<part> <function>(<line>): <what>".
class Trace {
 public:
  Trace(std::FILE* out, const std::string& function) : out_(out), function_(function) {}
  void note(const char* part, const IrNode* at, const std::string& what);
  int changes() const { return changes_; }

 private:
  std::FILE* out_;
  std::string function_;
  int changes_ = 0;
};

struct PassContext {
  OptFunction& fn;
  const OptOptions& options;
  Trace& trace;
};

// JMPOPT: branch chains, branches to the next statement, branches whose
// condition is known, a conditional branch over a branch, unreachable code
// and labels nothing branches to.
bool optimise_jumps(PassContext& cx);
// LOCALFOLD / GLOBALFOLD: constants folded, and known constant values of
// variables put where they are read (within a block, or along every path by
// reaching definitions).
bool fold_constants(PassContext& cx, bool global);
// LOCALCOPY / GLOBALCOPY: after x = y, x read as y while neither changed.
bool propagate_copies(PassContext& cx, bool global);
// LOCALCSE / GLOBALCSE: an expression computed again with nothing of it
// changed is read from a temporary.
bool eliminate_common_expressions(PassContext& cx, bool global);
// GLOBALDEAD: assignments to local variables never read again, and
// temporaries nothing names any more; LOCALDEAD (global false): only those
// that their own block writes again before reading.
bool remove_dead_stores(PassContext& cx, bool global);
// LOOPOPT: expressions whose operands a loop does not change are computed
// once in the loop's preheader.
bool hoist_loop_invariants(PassContext& cx);
// LOCALOPT / GLOBALOPT: integer operations whose result only counts in its
// low bits, and comparisons of widened chars and shorts, done at the
// narrower width.
bool narrow_operations(PassContext& cx);
// LOCALOPT / GLOBALOPT: x++ and x-- of a local without the copy of the old
// value, the increment after the last read of it.
bool late_increments(PassContext& cx);
// Whether some operation of the statement is done by a run-time routine
// (multiply, divide, shifts by a count, and with longsToo long and float
// arithmetic). With scalingInline, multiplications by 1 to 4 or a power of
// two (an index scaled to its element's size: adds and shifts) are left
// out.
bool uses_helpers(IrNode* statement, bool scalingInline = false, bool longsToo = true);
// LOCALOPT or GLOBALOPT without DEBUG: local scalars (and parameters named
// often) whose address is never taken
// become temporaries.
bool promote_locals(PassContext& cx);
// LOCALOPT or GLOBALOPT without DEBUG: a call of the function itself whose
// result is returned at once becomes a jump back to the function's start
// with the parameters set to its arguments.
bool eliminate_tail_recursion(PassContext& cx);
// LOCALOPT or GLOBALOPT without DEBUG, after the other passes: a byte or
// a word of a long variable in memory, (T)(x >> k) for k a multiple of 8,
// read where it lies.
bool read_words_in_place(PassContext& cx);
// After the other passes: generated pointer temporaries the code generator
// keeps in the frame, of one type and never live where another is
// assigned, become one variable, so that they share one frame slot.
bool share_temporary_slots(PassContext& cx);
// A constant condition decides a branch; a constant selector a CASE.
// Answers whether the statement was replaced (null: deleted).
bool decide_branch(PassContext& cx, size_t stmt, const char* part);

// LOCALOPT or GLOBALOPT without DEBUG, over the module after its
// functions' passes: a static function called from one place only is
// written out at its call, and goes. Answers the functions that now hold
// such code, whose rounds are to run again. A module whose switches change
// from one function to the next is left as it is.
std::unordered_set<const IrSymbol*> inline_single_calls(IrModule& m, ModuleCode& mc, int& tempCounter,
                                                        std::FILE* trace);
// Marks each static function called only by name, which calls nothing
// itself or calls but does not loop and takes one argument, as one whose
// arguments may travel in registers (LOCAL_CALLS), and LOOPS where its
// code loops. A function that uses a run-time routine
// gets the mark only where it loops and takes at most two arguments (it
// then keeps them in its frame from its entry on).
void mark_local_calls(ModuleCode& mc);
// Whether the two module-wide passes above may change anything of the
// procedure or of its calls (false for one exported, imported, or special
// in another way).
bool module_wide_candidate(const IrSymbol* proc);

// After the passes: the next-use bits of every node, and (when the code
// changed) the use counts of the function's own variables.
void finish_function(OptFunction& fn, bool changed);

}  // namespace velmora::opt
