// The flow graph of a function: its instruction list cut into basic
// blocks, the blocks linked to their successors and predecessors, the
// dominators, and each block's loop depth.
//
// A block starts at a label, after a jump, a return or a call of anything
// but a listed run-time routine (those keep their registers and fall
// through), and, with reduced optimisation, where the source line changes.
// The graph lives until the pipeline frees it; mdiopt builds a new one for
// each run.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "phases.h"

namespace velmora::cg {

namespace {

CgBlock* new_block(CgContext& cx, CgBlock*& first, CgBlock*& last, int& count, CgInstr* item) {
  auto* b = new CgBlock();
  b->id = count++;
  b->first = b->last = item;
  b->predecessors.reserve(2);
  int bytes = machine(cx).setBytes;
  for (RegisterSet* s : {&b->def, &b->use, &b->liveIn, &b->liveOut}) s->resize(bytes);
  clear_block_sets(cx, b);
  b->prev = last;
  if (last) last->next = b;
  else first = b;
  last = b;
  return b;
}

bool ends_block(CgContext& cx, CgInstr* e) {
  uint32_t f = instruction_flags(e);
  return (f & (iflag::JUMP | iflag::RETURN)) || is_block_ending_call(cx, e);
}

// The label-address operand of a jump; null for a computed jump.
const CgOperandImage* jump_label(CgInstr* e) {
  CgInstr* i = instruction_of(e);
  int t = target_operand_index(i);
  return t >= 0 ? i->operands[t] : nullptr;
}

// The block a DW24 word of a case table names; null for any other entry.
CgBlock* case_table_target(const CgInstr* e, const std::unordered_map<std::string, CgBlock*>& byName) {
  if (e->kind != CgInstr::Directive || !e->text) return nullptr;
  const char* t = e->text;
  while (*t == ' ' || *t == '\t') ++t;
  if (std::strncmp(t, "DW24", 4) != 0 || (t[4] != ' ' && t[4] != '\t')) return nullptr;
  t += 4;
  while (*t == ' ' || *t == '\t') ++t;
  const char* end = t;
  while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != ',') ++end;
  auto found = byName.find(std::string(t, end));
  return found == byName.end() ? nullptr : found->second;
}

// The block that starts exactly `distance` bytes after the start of the
// jump: its own length first, then each following instruction's.
CgBlock* block_at_distance(CgContext& cx, CgInstr* jump, int32_t distance,
                           const std::unordered_map<CgInstr*, CgBlock*>& byFirst) {
  if (distance <= 0) return nullptr;
  int32_t offset = instr_length(cx, instruction_of(jump)) / 8;
  for (CgInstr* e = jump->next; e && offset <= distance; e = e->next) {
    if (offset == distance && is_item(e)) {
      auto found = byFirst.find(e);
      return found == byFirst.end() ? nullptr : found->second;
    }
    if (is_machine_instruction(e)) offset += std::max(0, instr_length(cx, instruction_of(e))) / 8;
  }
  return nullptr;
}

}  // namespace

void clear_block_sets(CgContext& cx, CgBlock* b) {
  int bytes = machine(cx).setBytes;
  for (RegisterSet* s : {&b->def, &b->use, &b->liveIn, &b->liveOut}) {
    s->resize(bytes);
    s->zero();
  }
  b->liveOut.fill();
}

void add_predecessor(CgBlock* block, CgBlock* predecessor) { block->predecessors.push_back(predecessor); }

void delete_in_block(CgContext& cx, CgInstr* e, CgBlock* block) {
  if (delete_instruction(cx, e, block)) clear_block_sets(cx, block);
}

void free_flow_graph(CgBlock* first) {
  while (first) {
    CgBlock* next = first->next;
    delete first;
    first = next;
  }
}

void compute_dominators(DominatorTree& tree, const std::vector<std::vector<int>>& pred, int count) {
  tree.idom.assign(size_t(count), -2);
  tree.enter.assign(size_t(count), -1);
  tree.leave.assign(size_t(count), -1);
  if (count == 0) return;
  // One more node before the starts (the entry and every other block
  // without predecessors) makes a graph of one entry; a block it does not
  // reach is reached by no start. The entry's own predecessors stay out.
  const int root = count;
  auto starts = [&](int i) { return i == 0 || pred[size_t(i)].empty(); };
  std::vector<int> succStart(size_t(count) + 2, 0), succ;
  for (int i = 1; i < count; ++i)
    for (int p : pred[size_t(i)]) ++succStart[size_t(p) + 1];
  for (int i = 0; i <= count; ++i) succStart[size_t(i) + 1] += succStart[size_t(i)];
  succ.resize(size_t(succStart[size_t(count)]));
  {
    std::vector<int> at(succStart.begin(), succStart.end() - 1);
    for (int i = 1; i < count; ++i)
      for (int p : pred[size_t(i)]) succ[size_t(at[size_t(p)]++)] = i;
  }
  std::vector<int> rootSucc;
  for (int i = 0; i < count; ++i)
    if (starts(i)) rootSucc.push_back(i);
  auto successors = [&](int v, size_t k) -> int {
    if (v == root) return k < rootSucc.size() ? rootSucc[k] : -1;
    size_t at = size_t(succStart[size_t(v)]) + k;
    return at < size_t(succStart[size_t(v) + 1]) ? succ[at] : -1;
  };

  // Depth-first numbers of what the extra node reaches and each one's
  // parent in that walk, walked without recursion: a switch makes
  // thousands of blocks in a row.
  const int nodes = count + 1;
  std::vector<int> pre(size_t(nodes), -1), vertex, parent;
  vertex.reserve(size_t(nodes));
  parent.reserve(size_t(nodes));
  std::vector<std::pair<int, size_t>> stack;
  stack.emplace_back(root, 0);
  pre[size_t(root)] = 0;
  vertex.push_back(root);
  parent.push_back(0);
  while (!stack.empty()) {
    auto& [v, k] = stack.back();
    int w = successors(v, k++);
    if (w < 0) {
      stack.pop_back();
    } else if (pre[size_t(w)] < 0) {
      pre[size_t(w)] = int(vertex.size());
      vertex.push_back(w);
      parent.push_back(pre[size_t(v)]);
      stack.emplace_back(w, 0);
    }
  }

  // Immediate dominators from semidominators over those numbers, with the
  // forest of processed nodes compressed on each look-up (the time grows
  // about as the edges, not as their number times the depth: a chain of
  // thousands of else-ifs joins in one block of thousands of
  // predecessors). From here on a node is its depth-first number.
  const int reached = int(vertex.size());
  const size_t room = vertex.size();
  std::vector<int> semi(room), label(room), ancestor(room, -1), dfsIdom(room, 0), bucketHead(room, -1),
      bucketNext(room, -1), path;
  for (int i = 0; i < reached; ++i) semi[size_t(i)] = label[size_t(i)] = i;
  // The node of least semidominator on the forest path above v.
  auto eval = [&](int v) {
    if (ancestor[size_t(v)] < 0) return v;
    path.clear();
    for (int x = v; ancestor[size_t(ancestor[size_t(x)])] >= 0; x = ancestor[size_t(x)]) path.push_back(x);
    for (size_t n = path.size(); n-- > 0;) {
      int x = path[n], a = ancestor[size_t(x)];
      if (semi[size_t(label[size_t(a)])] < semi[size_t(label[size_t(x)])]) label[size_t(x)] = label[size_t(a)];
      ancestor[size_t(x)] = ancestor[size_t(a)];
    }
    return label[size_t(v)];
  };
  auto lower = [&](int w, int p) {
    int u = eval(p);
    if (semi[size_t(u)] < semi[size_t(w)]) semi[size_t(w)] = semi[size_t(u)];
  };
  for (int w = reached - 1; w > 0; --w) {
    int v = vertex[size_t(w)];
    if (starts(v)) lower(w, 0);
    if (v != 0)
      for (int p : pred[size_t(v)])
        if (pre[size_t(p)] >= 0) lower(w, pre[size_t(p)]);
    int s = semi[size_t(w)];
    bucketNext[size_t(w)] = bucketHead[size_t(s)];
    bucketHead[size_t(s)] = w;
    int up = parent[size_t(w)];
    ancestor[size_t(w)] = up;
    for (int x = bucketHead[size_t(up)]; x >= 0; x = bucketNext[size_t(x)]) {
      int u = eval(x);
      dfsIdom[size_t(x)] = semi[size_t(u)] < semi[size_t(x)] ? u : up;
    }
    bucketHead[size_t(up)] = -1;
  }
  for (int w = 1; w < reached; ++w)
    if (dfsIdom[size_t(w)] != semi[size_t(w)]) dfsIdom[size_t(w)] = dfsIdom[size_t(dfsIdom[size_t(w)])];
  std::vector<int> idom(size_t(nodes), -1);
  for (int w = 0; w < reached; ++w) idom[size_t(vertex[size_t(w)])] = vertex[size_t(dfsIdom[size_t(w)])];

  // The tree's depth-first numbers.
  std::vector<int> childStart(size_t(count) + 2, 0), children;
  for (int i = 0; i < count; ++i)
    if (idom[size_t(i)] >= 0) ++childStart[size_t(idom[size_t(i)]) + 1];
  for (int i = 0; i <= count; ++i) childStart[size_t(i) + 1] += childStart[size_t(i)];
  children.resize(size_t(childStart[size_t(count) + 1]));
  {
    std::vector<int> at(childStart.begin(), childStart.end() - 1);
    for (int i = 0; i < count; ++i)
      if (idom[size_t(i)] >= 0) children[size_t(at[size_t(idom[size_t(i)])]++)] = i;
  }
  int number = 0;
  std::vector<std::pair<int, int>> walk;
  walk.emplace_back(root, childStart[size_t(root)]);
  while (!walk.empty()) {
    auto& [v, k] = walk.back();
    if (k == childStart[size_t(v)] && v != root) tree.enter[size_t(v)] = number++;
    if (k < childStart[size_t(v) + 1]) {
      int c = children[size_t(k++)];
      walk.emplace_back(c, childStart[size_t(c)]);
    } else {
      if (v != root) tree.leave[size_t(v)] = number++;
      walk.pop_back();
    }
  }
  for (int i = 0; i < count; ++i) {
    int d = idom[size_t(i)];
    tree.idom[size_t(i)] = d < 0 ? -2 : d == root ? -1 : d;
  }
}

CgBlock* build_flow_graph(CgContext& cx, int section) {
  CgOptimizer& o = optimizer(cx);
  CgBlock *first = nullptr, *last = nullptr, *current = nullptr;
  int count = 0;
  bool reduced = cx.keys[key::ReduceOptimization] != 0;
  std::unordered_map<const IrSymbol*, CgBlock*> byLabel;
  std::unordered_map<CgInstr*, CgBlock*> byFirst;
  // A run that ends inside (a loop too large) leaves no blocks behind.
  struct Guard {
    CgBlock*& first;
    bool done = false;
    ~Guard() {
      if (!done) free_flow_graph(first);
    }
  } guard{first};

  // --- cutting
  CgInstr* lastInstruction = nullptr;  // the instruction before, in the current block
  for (CgInstr* e = cx.sections[section].first; e; e = e->next) {
    if (!is_item(e)) continue;
    if (is_label(e)) {
      current = new_block(cx, first, last, count, e);
      byFirst[e] = current;
      if (e->extra.label) byLabel[e->extra.label] = current;
      lastInstruction = nullptr;
      continue;
    }
    bool lineChange = reduced && current && lastInstruction && e->line != 0 && e->line != lastInstruction->line;
    if (!current || lineChange) {
      current = new_block(cx, first, last, count, e);
      byFirst[e] = current;
    } else {
      current->last = e;
    }
    lastInstruction = e;
    if (ends_block(cx, e)) current = nullptr;
  }

  // --- successors
  auto link = [](CgBlock* from, CgBlock*& slot, CgBlock* to) {
    slot = to;
    if (to) add_predecessor(to, from);
  };
  RegisterSet defs(machine(cx).setBytes);
  for (CgBlock* b = first; b; b = b->next) {
    CgInstr* e = b->last;
    uint32_t f = instruction_flags(e);
    if (is_label(e) || (f & iflag::CALL)) {
      link(b, b->successor1, b->next);
    } else if (f & iflag::RETURN) {
    } else if (f & iflag::JUMP) {
      const CgOperandImage* target = jump_label(e);
      if (!target) {
        b->endsInComputedJump = 1;
        continue;
      }
      CgBlock* to = nullptr;
      if (target->symbol && target->symbol->name && std::strcmp(target->symbol->name, "$") == 0) {
        to = block_at_distance(cx, e, target->value, byFirst);
      } else if (target->symbol) {
        auto found = byLabel.find(target->symbol);
        if (found != byLabel.end()) to = found->second;
      }
      link(b, b->successor1, to);
      if (f & iflag::CONDITIONAL_JUMP) link(b, b->successor2, b->next);
    } else {
      register_sets(cx, e, nullptr, &defs, nullptr);
      if (defs.test(22)) {  // PC
        b->endsInComputedJump = 1;
      } else {
        link(b, b->successor1, b->next);
      }
    }
  }

  // --- blocks that only a case table reaches
  if (first && !o.resolveCaseTables(first)) {
    // Such a block hangs from the nearest computed jump before it that is
    // itself reached, else from the first block. The nearest is carried
    // along rather than looked for from each block: a switch of thousands
    // of cases has thousands of such blocks after one jump.
    auto dispatches = [](const CgBlock* p) { return p->endsInComputedJump && !p->predecessors.empty(); };
    CgBlock* nearest = dispatches(first) ? first : nullptr;
    for (CgBlock* b = first->next; b; b = b->next) {
      if (b->predecessors.empty()) {
        CgBlock* from = nearest ? nearest : first;
        // A block whose two successors are taken keeps them: the new block
        // is only given it as a predecessor.
        if (!from->successor1) from->successor1 = b;
        else if (!from->successor2) from->successor2 = b;
        add_predecessor(b, from);
      }
      if (dispatches(b)) nearest = b;
    }
  }

  // --- the targets of a case table
  // The switch lowering lays its table out right after the instruction
  // that dispatches through it (a computed jump or the call of a case
  // routine): a label, then one DW24 word per target. The dispatch reaches
  // every label the table names, also one that other code falls or jumps
  // into, so it is a predecessor of each, and what any of them reads is
  // live at the dispatch.
  if (first) {
    std::unordered_map<std::string, CgBlock*> byName;
    for (const auto& [label, block] : byLabel)
      if (label->name) byName.emplace(label->name, block);
    for (CgBlock* b = first; b; b = b->next) {
      CgBlock* table = b->next;
      if (!table || !is_label(table->first)) continue;
      for (CgInstr* e = table->first->next; e && !is_item(e); e = e->next) {
        CgBlock* target = case_table_target(e, byName);
        if (target) b->endsInComputedJump = 1;
        if (!target ||
            std::find(target->predecessors.begin(), target->predecessors.end(), b) != target->predecessors.end())
          continue;
        add_predecessor(target, b);
      }
    }
  }

  // --- dominators and loops
  if (count > 0) {
    // mdiopt builds a graph on every run: the lists keep their room from
    // one graph to the next instead of being allocated each time.
    thread_local std::vector<std::vector<int>> pred, succ;
    thread_local std::vector<CgBlock*> blocks;
    thread_local DominatorTree dom;
    for (std::vector<std::vector<int>>* lists : {&pred, &succ}) {
      if (lists->size() < size_t(count)) lists->resize(size_t(count));
      for (int i = 0; i < count; ++i) (*lists)[size_t(i)].clear();
    }
    blocks.clear();
    for (CgBlock* b = first; b; b = b->next) {
      blocks.push_back(b);
      for (CgBlock* s : {b->successor1, b->successor2})
        if (s) {
          succ[size_t(b->id)].push_back(s->id);
          pred[size_t(s->id)].push_back(b->id);
        }
      for (size_t k = 0; k < b->predecessors.size() && k < 2; ++k) {
        pred[size_t(b->id)].push_back(b->predecessors[k]->id);
        succ[size_t(b->predecessors[k]->id)].push_back(b->id);
      }
    }
    // As sets: ascending, each once.
    for (std::vector<std::vector<int>>* lists : {&pred, &succ})
      for (int i = 0; i < count; ++i) {
        std::vector<int>& l = (*lists)[size_t(i)];
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
      }
    compute_dominators(dom, pred, count);
    mark_loop_depths(cx, blocks, dom, pred, succ);
  }
  guard.done = true;
  return first;
}

}  // namespace velmora::cg
