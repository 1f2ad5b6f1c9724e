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
#include <cstdint>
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
};

// instruction_register_sets answered from the memo while nothing the answer
// depends on has changed. The read set gets the read aliases of what is
// written whenever it is asked for.
int memo_register_sets(CgContext& cx, FlowTables& tables, CgInstr* q, RegisterSet* read, RegisterSet* written,
                       uint32_t* access);

// What a peephole rule reports.
enum class RuleResult { NoMatch, Continue, Changed, Handled };

struct FlowState {
  FlowState(CgContext& cx, int section);

  CgContext& cx;
  CgMachine& m;
  int section;
  int count;  // registers: the register set size in bits
  bool recordUses = false;
  bool changed = false;      // by the current block pass
  int failedPairRename = -1; // the register whose rename failed only in the pair test
  CgBlock* block = nullptr;
  // The instruction whose peephole rules are being tried, and whether one of
  // them deleted an instruction the walk had already passed: the uses that
  // instruction's definitions closed are gone from the walk's state, so the
  // block is walked again from its end.
  CgInstr* ruleAt = nullptr;
  bool removedBelow = false;
  bool mayWalkAgain = true;

  FlowTables& tables;
  std::vector<std::vector<PendingUse>>& pending = tables.pending;
  std::vector<CgInstr*>& nextDef = tables.nextDef;
  std::vector<CgInstr*>& lastUse = tables.lastUse;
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
  RegisterSet allowedUnion;            // every fixed register some class may take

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
      block->def.set(r);
      block->use.clear(r);
    }
    CgInstr*& d = nextDef[size_t(r)];
    if (!d || d->number > q->number) d = q;
  }
  // A use of r at q through the operand (-1 implicit).
  void add_use(int r, CgInstr* q, int operand, bool replaced = false) {
    if (r < 0 || r >= count) return;
    touch(r);
    pending[size_t(r)].push_back(PendingUse{q, operand, replaced});
    if (!special(r)) block->use.set(r);
    CgInstr*& l = lastUse[size_t(r)];
    if (!l || l->number < q->number) l = q;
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
    pending[size_t(r)].clear();
    lastUse[size_t(r)] = nullptr;
  }
  // An instruction below the current point is gone: its pending uses go, a
  // last use there is forgotten, and a next definition there passes to the
  // next instruction below that defines the register (or may: a call, for
  // a fixed register), so that nothing is moved past that one.
  void forget(CgInstr* e);
  CgInstr* definition_below(int r, CgInstr* e);
  // Deletes an entry of the current block and forgets it.
  void remove(CgInstr* e);

  // --- questions of the rules
  bool dead_after(int r);
  bool single_use(int r) { return pending[size_t(r)].size() == 1; }
  PendingUse* first_use(int r) { return pending[size_t(r)].empty() ? nullptr : &pending[size_t(r)].back(); }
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
// True when none of the flag registers the instruction would define is
// read before being defined again, scanning forward from e.
bool flags_dead_after(CgContext& cx, CgInstr* e);
// Whether a written set holds every flag a compare or an operation of A
// defines (Z, V, H, N, C): the flags before it are then dead.
bool sets_compare_flags(const RegisterSet& written);

}  // namespace velmora::cg
