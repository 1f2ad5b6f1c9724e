// The variables of a function as the analyses see them, and what each
// statement does to them.
//
// A variable is
//   local      a scalar in the function's frame whose address is never
//              taken: only an ASSIGN to it changes it, and nothing outside
//              the function reads it;
//   exposed    a scalar with static storage, or a frame scalar whose address
//              is taken: a call, inline assembly, a volatile or I/O access
//              and (with ALIAS) a store through a pointer may change it too;
//   untracked  anything else (records, arrays, volatile and I/O objects,
//              every local of a function with inline assembly): its
//              accesses are left as they stand.
#pragma once
#include <unordered_map>
#include <vector>

#include "code.h"
#include "exprs.h"

namespace velmora::opt {

enum class VarClass : uint8_t { Local, Exposed, Untracked };

struct VarInfo {
  IrSymbol* symbol;
  VarClass cls;
};

class VarTable {
 public:
  explicit VarTable(const OptFunction& fn);
  // The variable's index, or -1 for a symbol the table does not track.
  int index(const IrSymbol* s) const {
    auto it = index_.find(s);
    return it == index_.end() ? -1 : it->second;
  }
  const std::vector<VarInfo>& vars() const { return vars_; }
  size_t size() const { return vars_.size(); }
  VarClass cls(int i) const { return vars_[size_t(i)].cls; }
  bool tracked(int i) const { return i >= 0 && vars_[size_t(i)].cls != VarClass::Untracked; }

 private:
  std::unordered_map<const IrSymbol*, int> index_;
  std::vector<VarInfo> vars_;
};

// Whether a variable may live as a scalar value the analyses follow.
bool scalar_variable(const IrSymbol* s);

// What one statement does.
struct StmtEffects {
  int def = -1;               // the tracked variable an ASSIGN stores into
  std::vector<int> reads;     // tracked variables read, in evaluation order
  bool call = false;          // a CALL or FCALL
  bool nestedCall = false;    // an FCALL, evaluated before other parts of the statement
  bool special = false;       // a volatile or I/O access
  bool asmCode = false;       // inline assembly
  bool pointerStore = false;  // a store through a pointer or into a member
  bool namedStore = false;    // a store into a named object that is not local
  bool barrier() const { return call || special || asmCode; }
  // Exposed variables may change here.
  bool kills_exposed(bool alias) const { return barrier() || (alias && pointerStore); }
  // Memory read through pointers may change here: a pointer may point at
  // any named object that is not local, whatever ALIAS says of stores
  // through pointers.
  bool kills_memory() const { return barrier() || pointerStore || namedStore; }
  // Facts known before the statement hold for every read of an exposed
  // variable or of memory inside it.
  bool stable_reads() const { return !nestedCall && !special; }
};

StmtEffects statement_effects(const IrNode* statement, const VarTable& vars);

// What an expression depends on: the facts the available-facts analysis
// follows are expressions and copies.
struct Fact {
  std::vector<int> vars;  // tracked variables it reads
  bool exposed = false;   // it reads an exposed variable
  bool memory = false;    // it reads memory through a pointer or member
  // It costs a few instructions to compute again (no multiply, divide or
  // shift, nothing wider than 24 bits): fewer than keeping its value in a
  // register across a call, where the code generator stores and reloads it.
  bool cheap = false;
  // Cheap, or cheap but for index scalings by 1 to 4 (an add or two each):
  // what a loop hoists only where its values keep their registers.
  bool cheapInLoops = false;
};

// Whether the tree is an expression worth keeping in a temporary: an
// operator, or a load through a computed address, of a scalar type, without
// calls, volatile or I/O accesses or string constants, reading only
// variables the analyses follow, and at least one of them or memory. What
// it reads goes into *fact.
bool expression_fact(IrNode* n, const VarTable& vars, Fact* fact);

}  // namespace velmora::opt
