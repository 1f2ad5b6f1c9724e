// LOOPOPT: loop-invariant expressions to the loop's preheader.
//
// For each natural loop (innermost first) whose header is entered from
// outside by one block that goes only to the header, an expression in the
// loop is invariant when nothing in the loop changes what it reads: no
// assignment to its variables, no call, inline assembly, volatile access or
// (with ALIAS) store through a pointer where it reads exposed variables, no
// store at all where it reads memory. Such an expression that cannot trap
// is computed once into a temporary (unless it is cheap, an index scaled
// by 1 to 4 counting as cheap, and the loop calls or the function has many
// loops: see Fact::cheapInLoops) at the end of that block, before its
// branch to the header; the loop reads the temporary. A loop that shares a
// block with one changed in the same run waits for the next.
#include <unordered_map>
#include <unordered_set>

#include "dataflow.h"
#include "passes.h"

namespace velmora::opt {

namespace {

// Cheap invariants are hoisted only in functions of at most this many
// loops (measured on the random programs: fewer programs slower than
// without the optimiser, and fewer cycles over all).
constexpr size_t kCheapHoistLoops = 3;

class LoopInvariants {
 public:
  explicit LoopInvariants(PassContext& cx) : cx_(cx) {}

  bool run() {
    OptFunction& fn = cx_.fn;
    FunctionFacts ff(fn);
    if (!ff.graph.valid()) return false;
    const VarTable& vars = ff.vars;
    FlowGraph& g = ff.graph;
    g.compute_dominators();
    const std::vector<StmtEffects>& effects = ff.effects;
    std::vector<bool> touched(g.blocks.size(), false);
    bool changed = false;
    const std::vector<Loop> loops = find_loops(g);
    loopCount = loops.size();
    for (const Loop& loop : loops) {
      bool busy = false;
      for (int b : loop.blocks) busy |= touched[size_t(b)];
      if (busy) continue;
      int pre = preheader(g, loop);
      if (pre < 0 || touched[size_t(pre)]) continue;
      const IrNode* term = g.terminator(pre, fn.code);
      if (term && !(term->nodeClass == nk::BRANCH && term->operandCount == 1)) continue;
      size_t at = term ? g.blocks[size_t(pre)].last - 1 : g.blocks[size_t(pre)].last;
      if (hoist(g, loop, vars, effects, pre, at)) {
        changed = true;
        for (int b : loop.blocks) touched[size_t(b)] = true;
        touched[size_t(pre)] = true;
      }
    }
    fn.compact();
    return changed;
  }

 private:
  bool hoist(const FlowGraph& g, const Loop& loop, const VarTable& vars, const std::vector<StmtEffects>& effects,
             int pre, size_t at) {
    OptFunction& fn = cx_.fn;
    std::vector<bool> defined(vars.size(), false);
    bool barrier = false, memoryChanges = false, calls = false;
    for (int b : loop.blocks) {
      for (size_t s = g.blocks[size_t(b)].first; s < g.blocks[size_t(b)].last; ++s) {
        const StmtEffects& e = effects[s];
        if (e.def >= 0) defined[size_t(e.def)] = true;
        barrier |= e.kills_exposed(cx_.options.alias);
        calls |= e.call;
        memoryChanges |= e.kills_memory();
      }
    }
    auto invariant = [&](IrNode* n, const Fact& f) {
      for (int v : f.vars)
        if (defined[size_t(v)] || (vars.cls(v) == VarClass::Exposed && barrier)) return false;
      if (f.memory && memoryChanges) return false;
      // Kept in a register across the loop's calls, a cheap expression
      // costs a store and a reload per call: more than computing it.
      // So is one in a function of many loops: their hoisted values and
      // the loops' own values then want more pairs than there are, and the
      // spills (often beyond the index register's reach) cost more than
      // the computations saved.
      // An address scaled from an index (a[i & 7]) counts as cheap here.
      if (f.cheapInLoops && (calls || loopCount > kCheapHoistLoops)) return false;
      return !may_trap(n);
    };
    // Groups of equal invariant trees, in the order met.
    struct Group {
      std::vector<IrNode**> slots;
      size_t stmt;
    };
    std::vector<Group> groups;
    std::unordered_map<size_t, std::vector<size_t>> byHash;
    for (int b : loop.blocks) {
      for (size_t s = g.blocks[size_t(b)].first; s < g.blocks[size_t(b)].last; ++s) {
        std::vector<std::pair<IrNode**, Place>> slots;
        visit_slots(fn.code[s].node, [&](IrNode** slot, Place place, IrNode*) { slots.push_back({slot, place}); });
        std::unordered_set<const IrNode*> taken;
        // Parents come after their children: from the end, the largest first.
        for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
          IrNode* n = *it->first;
          if (it->second != Place::Value || taken.count(n)) continue;
          Fact f;
          if (!expression_fact(n, vars, &f) || !invariant(n, f)) continue;
          taken.insert(n);
          visit_below(n, [&](IrNode** slot, Place, IrNode*) { taken.insert(*slot); });
          size_t h = tree_hash(n);
          long found = -1;
          for (size_t gi : byHash[h])
            if (trees_equal(*groups[gi].slots.front(), n)) found = long(gi);
          if (found < 0) {
            byHash[h].push_back(groups.size());
            groups.push_back({{it->first}, s});
          } else {
            groups[size_t(found)].slots.push_back(it->first);
          }
        }
      }
    }
    if (groups.empty()) return false;
    fe::IrBuilder& bld = fn.builder();
    // The computation belongs to the loop's entry: it takes the line of the
    // preheader's last statement, so source lines stay in order.
    const Stmt& entry = fn.code[g.blocks[size_t(pre)].last - 1];
    for (Group& grp : groups) {
      IrNode* e = *grp.slots.front();
      IrSymbol* t = fn.new_temporary(value_declaration_type(value_type(e)));
      fn.place(entry.node);
      fn.insert(at, fn.take(bld.assign(bld.variable(t), e)), entry.owner);
      for (IrNode** slot : grp.slots) *slot = bld.variable(t);
      const IrNode* head = fn.code[g.blocks[size_t(loop.header)].first].node;
      cx_.trace.note(
          "LOOPOPT", fn.code[grp.stmt].node,
          tree_text(e) + " computed once before the loop at line " + std::to_string(head->line) + " in " + t->name);
    }
    return true;
  }

  PassContext& cx_;
  size_t loopCount = 0;
};

}  // namespace

bool hoist_loop_invariants(PassContext& cx) { return LoopInvariants(cx).run(); }

}  // namespace velmora::opt
