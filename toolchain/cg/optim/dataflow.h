// The working state of one mdiopt run, shared by its block pass
// (mdiopt.cpp) and the peephole rules (rules.cpp) that run inside it.
//
// The block pass walks a block backwards. At each point it knows, per
// register, the uses below that still read the value the register holds
// there (its pending uses, newest last), the nearest definition below (its
// next definition) and the lowest instruction of its current live range
// (its last use). Only registers touched in the block are reset between
// walks, so a file with many pseudo registers stays fast.
#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "phases.h"

namespace velmora::cg {

struct PendingUse {
  CgInstr* instr;
  int operand;    // -1 for an implicit use
  bool replaced;  // marks where a rename stops (a pair that could not follow)
};

// An instruction's registers read and written and its access word as
// instruction_register_sets last found them, with what they were found
// from: the instruction's descriptor and operands (the images' bytes too,
// since some are changed in place), the register model's generation and
// the register set size. The phases ask each instruction's sets many times
// (every walk of the block pass, the rules, colouring, redundant-load
// removal), mostly unchanged, and working them out took the larger part of
// a walk.
struct RegisterSetsMemo {
  static constexpr int kNumbers = 40;  // an instruction with more registers is not kept
  static constexpr int kBytes = 32;    // sets up to this size are kept as their bytes
  bool kept = false;
  const CgInstr* entry = nullptr;
  const CgInstr* instruction = nullptr;  // the entry's instruction (a recognised one for inline assembly)
  const CgInstrDescriptor* descriptor = nullptr;
  int kind = 0;
  int operandCount = 0;
  const CgOperandImage* operands[3] = {};
  unsigned char images[3][sizeof(CgOperandImage)] = {};
  uint64_t generation = 0;
  int setBytes = 0;
  // The answer: the bytes of the sets read and written, or for wider sets
  // the registers read, then those written.
  uint8_t readBytes[kBytes] = {}, writtenBytes[kBytes] = {};
  int numbers[kNumbers] = {};
  int reads = 0, writes = 0;
  uint32_t access = 0;
  int result = 0;
  uint8_t width = 0;
};

// The state a sweep of mdiopt begins from, as bytes: the section's entries
// (each one's fields but its number, the instruction inline assembly stands
// for, the images of the instruction's operands), then each block's place
// in the flow graph and its register sets; the entries' numbers apart, as
// only their order counts, and the register model's generation.
struct SweepStart {
  std::vector<const CgInstr*> entries;
  std::vector<int32_t> numbers;  // each entry's (and after it its recognised instruction's)
  std::vector<unsigned char> bytes;
  uint64_t generation = 0;
  int setBytes = 0;
};

// What an mdiopt run before allocation reached: the state its last sweep,
// which changed nothing, began from, and the block sets it left. A sweep is
// a deterministic function of that state, so a later run whose sweep would
// begin from the same state would change nothing and leave the same: the
// pipeline's second run before allocation, over a list that nothing has
// touched since the first, takes what the first left instead of walking
// every block again.
struct FixedPoint {
  bool reached = false;
  SweepStart start;
  std::vector<unsigned char> endSets;  // each block's def, use, liveIn and liveOut as the sweep left them
  CgRegisterUse* uses = nullptr;       // the sweep's records, left in the machine
};

struct FlowState;

// The block pass's tables by register number. Only the registers listed in
// `touched` hold anything; the rest are clean. The optimiser keeps them
// from one run to the next, since a file's register numbers keep growing
// and fresh tables per run would cost time in the size of the whole file.
struct FlowTables {
  std::vector<std::vector<PendingUse>> pending;
  // The register sets of the instructions asked about, by a hash of the
  // entry's address (a newer entry takes the place of an older one), and
  // the sets an answer is worked out in when the asker wants only some.
  std::vector<RegisterSetsMemo> registerSets;
  RegisterSet read, written;
  std::vector<CgInstr*> nextDef;
  std::vector<CgInstr*> lastUse;
  std::vector<int> touched;
  std::vector<uint8_t> isTouched;
  // What the last run before allocation reached, for the next run, and the
  // start of the current sweep.
  FixedPoint fixedPoint;
  SweepStart sweepStart;
  // Whether a long block's walk goes back to checkpoints (else it walks
  // again from the block's end, with the same outcome), and how often it
  // has: a test compares the two.
  bool checkpoints = true;
  // The run's block pass, while there is one: the operands written in the
  // meantime are told to it (set_operand).
  FlowState* walking = nullptr;
  size_t wentBack = 0;
};

// instruction_register_sets answered from the memo while nothing the answer
// depends on has changed. The read set gets the read aliases of what is
// written whenever it is asked for.
int memo_register_sets(CgContext& cx, FlowTables& tables, CgInstr* q, RegisterSet* read, RegisterSet* written,
                       uint32_t* access);

// What a peephole rule reports.
enum class RuleResult { NoMatch, Continue, Changed, Handled };

// One change of the block pass's state, kept while the walk may go back to
// a checkpoint: undone in reverse order, the changes since a checkpoint give
// back the state the walk had there.
struct StateChange {
  enum Kind : uint8_t { Touched, NextDef, LastUse, Pushed, Uses, DefBit, UseBit };
  Kind kind;
  bool bit;  // DefBit, UseBit: the bit as it was
  int r;
  CgInstr* instr;  // NextDef, LastUse: the entry as it was
  size_t kept;     // where the log of lists stood: for Uses, the list as it was begins there
  uint32_t count;  // Uses: its length
};

// A point of the backward walk: the instruction it was about to walk, the
// length of the change log then, and what the rules had looked at above
// the instructions already walked.
struct WalkCheckpoint {
  CgInstr* at;
  int32_t number;
  size_t changes;  // the position in the log, counted from the walk's first change
  int failedPairRename;
  int32_t lookedAbove;  // the lowest instruction number a rule below `at` read
};

struct FlowState {
  FlowState(CgContext& cx, int section);
  ~FlowState();
  FlowState(const FlowState&) = delete;
  FlowState& operator=(const FlowState&) = delete;

  CgContext& cx;
  CgMachine& m;
  int section;
  int count;  // registers: the register set size in bits
  bool recordUses = false;
  bool changed = false;       // by the current block pass
  int failedPairRename = -1;  // the register whose rename failed only in the pair test
  CgBlock* block = nullptr;
  // The instruction whose peephole rules are being tried, and whether one of
  // them deleted an instruction the walk had already passed: the uses that
  // instruction's definitions closed are gone from the walk's state, so the
  // block is walked again from its end.
  CgInstr* ruleAt = nullptr;
  bool removedBelow = false;
  bool mayWalkAgain = true;

  FlowTables& tables;
  // Read here; changed only through the members below, which keep the
  // change log the checkpoints go back by.
  const std::vector<std::vector<PendingUse>>& pending = tables.pending;
  const std::vector<CgInstr*>& nextDef = tables.nextDef;
  const std::vector<CgInstr*>& lastUse = tables.lastUse;
  std::vector<int>& touched = tables.touched;
  std::vector<uint8_t>& isTouched = tables.isTouched;
  std::vector<CgRegister*> registers;  // by number
  // Each register's record in the machine's list of register uses, once
  // met in this run: the list only grows while a sweep records, and a
  // function's many registers make searching it per range slow.
  std::vector<CgRegisterUse*> useRecords;
  // The register sets of the walk's current instruction, into uses, defs
  // and access.
  int current_register_sets(CgInstr* q) { return memo_register_sets(cx, tables, q, &uses, &defs, &access); }
  RegisterSet allowedUnion;  // every fixed register some class may take

  // The current instruction: its registers read and written and access word.
  RegisterSet uses, defs;
  uint32_t access = 0;
  // Working sets of the block pass, kept so that each instruction does not
  // allocate sets of the register set size.
  RegisterSet scratch[3];

  CgRegister* reg(int n) { return n >= 0 && n < count ? registers[size_t(n)] : nullptr; }
  // Readies r's entries on the first meeting in the block; the walk asks
  // this before nearly every look at a register, so the common answer (met
  // already) is an inline test.
  void touch(int r) {
    if (r >= 0 && r < count && !isTouched[size_t(r)]) first_touch(r);
  }
  void first_touch(int r);
  bool special(int r) { return is_special(reg(r)); }
  bool recordable(int r) { return r >= kFixedRegisters ? r < count : allowedUnion.test(r); }

  // --- the state's changes
  // Every change of a register's entries or of the block's def and use
  // bits during a walk goes through these, so that a walk that goes back to
  // a checkpoint can undo them.
  void set_next_def(int r, CgInstr* e) {
    touch(r);
    CgInstr*& d = tables.nextDef[size_t(r)];
    if (d == e) return;
    if (logging) log_change(StateChange::NextDef, r, d);
    d = e;
    if (indexing) mention(e, r);
  }
  void set_last_use(int r, CgInstr* e) {
    CgInstr*& l = tables.lastUse[size_t(r)];
    if (l == e) return;
    if (logging) log_change(StateChange::LastUse, r, l);
    l = e;
    if (indexing) mention(e, r);
  }
  void push_use(int r, const PendingUse& u) {
    if (logging) log_change(StateChange::Pushed, r, nullptr);
    tables.pending[size_t(r)].push_back(u);
    if (indexing) mention(u.instr, r);
  }
  // The registers whose entries may name an instruction, by its number: a
  // deleted instruction is forgotten by those alone (and, for the block's
  // last, by every register, whose last use it is when the register lives
  // out). Kept for the block's walks; a register listed whose entries no
  // longer name the instruction is passed over.
  std::vector<std::vector<int>> mentions;
  std::vector<int32_t> mentioned;  // the numbers with a list, to clear them for the next walk
  void mention(const CgInstr* e, int r);
  // r's pending uses become `uses`.
  void set_uses(int r, std::vector<PendingUse> uses);
  void set_def_bit(int r, bool on) { set_block_bit(block->def, StateChange::DefBit, r, on); }
  void set_use_bit(int r, bool on) { set_block_bit(block->use, StateChange::UseBit, r, on); }
  void set_block_bit(RegisterSet& s, StateChange::Kind kind, int r, bool on) {
    if (logging) log_bit(s, kind, r, on);
    if (on) s.set(r);
    else s.clear(r);
  }
  // The log's entries (out of line: the walk of a short block keeps none).
  void log_change(StateChange::Kind kind, int r, CgInstr* e);
  void log_bit(const RegisterSet& s, StateChange::Kind kind, int r, bool on);
  // A rule changes what the block lets out: what the walk knows below the
  // current point no longer holds for a walk from the block's end.
  void set_live_out(int r, bool on) {
    liveOutChanged = true;
    if (on) block->liveOut.set(r);
    else block->liveOut.clear(r);
  }

  // --- the walk's checkpoints
  // A rule that deletes an instruction the walk has passed leaves what the
  // walk knows of the instructions below stale; the walk is then walked
  // again. A walk from the block's end would, up to the first instruction
  // a change since reached (or a rule below it looked at), meet the very
  // instructions and state the walk met and change nothing there, so the
  // walk instead goes back to a checkpoint below that instruction: what it
  // knew there is what a walk from the end would know. Checkpoints are
  // taken every kCheckpointEvery instructions of a long block.
  static constexpr int kCheckpointEvery = 32;
  // A block of more items than this is walked with checkpoints, and the
  // registers that name each instruction are kept for forgetting it; a
  // shorter one is walked again from its end, which costs as little.
  static constexpr int kLongBlock = 64;
  bool indexing = false;
  static constexpr size_t kChangesKept = size_t(1) << 19;
  bool logging = false;                     // a checkpoint of this walk may be gone back to
  std::deque<StateChange> changes;          // since the oldest checkpoint kept
  size_t changesDropped = 0;                // changes before the log's first entry
  std::deque<PendingUse> keptUses;          // the lists that Uses changes replaced, one after another
  size_t keptDropped = 0;                   // uses before its first entry
  std::vector<WalkCheckpoint> checkpoints;  // oldest (the highest number) first
  int32_t changedFrom = INT32_MIN;          // the highest instruction number a change reached
  int32_t lookedAbove = INT32_MAX;          // the lowest number a rule read above its instruction
  bool liveOutChanged = false;
  // The register model's generation the walk's state was found under: when
  // the walk began, moved on by the relations its renames add (relate), so
  // that a change the walk did not make itself sends it back to the end.
  uint64_t walkGeneration = 0;
  // The registers whose relations the renames changed since then. An
  // instruction's register sets and the rules' answers at it follow only
  // the relations of the registers its operands name, and of those their
  // relations lead to, so a checkpoint stays good below every instruction
  // of the section whose registers lead to one of these.
  std::vector<const CgRegister*> relationsChanged;
  // The working copies the renames made since the walk began, each with the
  // highest number of an instruction given an operand naming it: no other
  // instruction names one.
  std::unordered_map<const CgRegister*, int32_t> newCopies;
  void operand_written(const CgInstr* e, const CgOperandImage* o);
  void relate(int kind, const CgOperand& a, const CgOperand* b);
  // The number of the last instruction of the section below `above` whose
  // operands' registers lead through relations to one whose relations
  // changed; INT32_MIN for none.
  int32_t last_reaching_changed_relations(int32_t above);
  int sinceCheckpoint = 0;
  // An instruction of the block changed (rewritten or deleted).
  void note_change(const CgInstr* e) {
    if (e && e->number > changedFrom) changedFrom = e->number;
  }
  // A rule read the instruction e, above the one it was tried on.
  void note_looked_at(const CgInstr* e) {
    if (e && e->number < lookedAbove) lookedAbove = e->number;
  }
  // A walk begins from the block's end.
  void begin_walk();
  // The walk is about to walk e: a checkpoint when it is due.
  void reach(CgInstr* e);
  // The checkpoint to go back to after a rule deleted an instruction the
  // walk had passed, its state restored; null when the walk must begin
  // again from the block's end.
  CgInstr* go_back();
  // The block whose last pass changed it and may be walked again from a
  // checkpoint below its changes (as after a deletion) instead of from its
  // end: a long block changed here and there would otherwise be walked
  // whole once for each change that makes another possible.
  CgBlock* resumable = nullptr;

  // --- bookkeeping
  // The walk does these for nearly every register of every instruction, so
  // they are inline; only keeping a range in the machine's records is not.
  void record_range(int r, CgInstr* from, CgInstr* to, int uses) {
    if (recordUses && recordable(r)) keep_range(r, from, to, uses);
  }
  void keep_range(int r, CgInstr* from, CgInstr* to, int uses);
  void record_def(int r, CgInstr* q) {
    touch(r);
    if (!special(r)) {
      set_def_bit(r, true);
      set_use_bit(r, false);
    }
    CgInstr* d = nextDef[size_t(r)];
    if (!d || d->number > q->number) set_next_def(r, q);
  }
  // A use of r at q through the operand (-1 implicit).
  void add_use(int r, CgInstr* q, int operand, bool replaced = false) {
    if (r < 0 || r >= count) return;
    touch(r);
    push_use(r, PendingUse{q, operand, replaced});
    if (!special(r)) set_use_bit(r, true);
    CgInstr* l = lastUse[size_t(r)];
    if (!l || l->number < q->number) set_last_use(r, q);
  }
  // The same for r and its SON registers.
  void add_use_with_sons(int r, CgInstr* q, int operand);
  // Closes r's live range at its definition q: records the range and the
  // definition, drops the pending uses and the last use.
  void close_range(int r, CgInstr* q) {
    touch(r);
    record_range(r, q, lastUse[size_t(r)], int(pending[size_t(r)].size()) + 1);
    record_def(r, q);
    drop_uses(r);
  }
  void drop_uses(int r) {
    touch(r);
    std::vector<PendingUse>& list = tables.pending[size_t(r)];
    if (!list.empty()) {
      if (logging) set_uses(r, {});
      else list.clear();
    }
    set_last_use(r, nullptr);
  }
  // An instruction below the current point is gone: its pending uses go, a
  // last use there is forgotten, and a next definition there passes to the
  // next instruction below that defines the register (or may: a call, for
  // a fixed register), so that nothing is moved past that one.
  void forget(CgInstr* e);
  void forget_in(int r, CgInstr* e);
  CgInstr* definition_below(int r, CgInstr* e);
  // Deletes an entry of the current block and forgets it.
  void remove(CgInstr* e);

  // --- questions of the rules
  bool dead_after(int r);
  // A register beyond the tables (none the walk met) has no uses.
  bool single_use(int r) { return unsigned(r) < unsigned(count) && pending[size_t(r)].size() == 1; }
  const PendingUse* first_use(int r) {
    if (unsigned(r) >= unsigned(count)) return nullptr;
    const std::vector<PendingUse>& list = pending[size_t(r)];
    return list.empty() ? nullptr : &list.back();
  }
  // The next definition of r is none or at or below I.
  bool not_redefined_before(int r, const CgInstr* i);
  bool chain_check(int r);
  bool pair_check(int r, const CgInstr* i);
  // A use of r or one of its SON registers strictly above I.
  bool read_before(int r, const CgInstr* i);
  bool sons_unused(int r);
  // The one instruction below `from` that reads the value r has there, when
  // the value dies with it; null when none, several or unknown.
  CgInstr* sole_reader(int r, CgInstr* from, int* operand);
  bool memory_check(const CgOperandImage* x, CgInstr* q, CgInstr* i);
  bool slot_check(const CgOperandImage* x, CgInstr* q, CgInstr* i, bool exact);
  // Whether some instruction of the section takes IX as a value (an address
  // in the frame), which a store through a pointer may then reach; asked
  // once per run.
  bool frame_addressed();
  int frameAddressed = -1;
  // The registers live just below the current point.
  bool live_below(int r);
  CgInstr* next_item(CgInstr* q);
};

// Whether some instruction of the section takes IX as a value: an address
// in the frame (LEA r, IX+d; PEA; LD r, IX), through which a pointer may
// reach a local. Without one, no store through a pointer reaches the frame.
bool frame_address_taken(CgContext& cx, int section);

// The main rule set, tried on q before its bookkeeping.
RuleResult peephole_rules(FlowState& st, CgInstr* q);

// Helpers of the rules and the block pass.
// A copy of the instruction with operand `position` replaced, still
// encodable (a length of 0 or more).
bool fits_with(CgContext& cx, CgInstr* instr, int position, const CgOperandImage& replacement);
// Makes `replacement` operand `position` of the instruction (a fresh copy).
void set_operand(CgContext& cx, CgInstr* instr, int position, const CgOperandImage& replacement);
// Makes the instruction another descriptor with new operands (up to 3).
void reshape_instruction(CgContext& cx, CgInstr* instr, int number, std::initializer_list<const CgOperandImage*> ops);
// The same, then its form and length found again (an internal error when
// the machine has no such instruction): a rule's rewrite in one step.
void rewrite_instruction(CgContext& cx, CgInstr* instr, int number, std::initializer_list<const CgOperandImage*> ops);
// True when none of the flag registers the instruction would define is
// read before being defined again, scanning forward from e.
bool flags_dead_after(CgContext& cx, CgInstr* e);
// Whether a written set holds every flag a compare or an operation of A
// defines (Z, V, H, N, C): the flags before it are then dead.
bool sets_compare_flags(const RegisterSet& written);

}  // namespace velmora::cg
