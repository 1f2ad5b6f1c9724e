// The code of a module and of one function. See code.h.
#include "code.h"

#include <algorithm>

#include "exprs.h"

namespace velmora::opt {

// Lays the statements of all blocks in one sequence, holds a function's stretch of it for editing,
// and links a sequence back into the blocks. Inside OptFunction a deleted statement is a null node
// and insert() only queues; compact() carries out both, so indexes into code hold until then.
// relink() reads the sequence in ModuleCode, so edited functions have to be put back there first.
ModuleCode::ModuleCode(IrModule& m) {
  for (IrBlock* b : m.blocks) {
    for (IrNode* n = b->firstNode; n; n = n->next) stmts.push_back({n, b});
  }
  // A function runs from its procedure's DECLARATION to the first END; one
  // without an END is left as it is.
  for (size_t i = 0; i < stmts.size(); ++i) {
    const IrNode* n = stmts[i].node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol || n->symbol->symbolKind != sk::PROCEDURE) continue;
    for (size_t j = i + 1; j < stmts.size(); ++j) {
      const IrNode* e = stmts[j].node;
      // Another procedure starts before any END: this one gets no range, and the outer loop comes
      // to the new one by itself.
      if (e->nodeClass == nk::DECLARATION && e->symbol && e->symbol->symbolKind == sk::PROCEDURE) break;
      if (e->nodeClass == nk::END) {
        // The range ends one past END: a DECLARATION at 4 and an END at 9 give {4, 10}, and the
        // scan goes on at 10.
        functions.push_back({i, j + 1});
        i = j;
        break;
      }
    }
  }
}

void ModuleCode::relink(IrModule& m) const {
  for (IrBlock* b : m.blocks) b->firstNode = b->lastNode = nullptr;
  for (const Stmt& s : stmts) {
    IrBlock* b = s.owner;
    s.node->prev = b->lastNode;
    s.node->next = nullptr;
    if (b->lastNode) b->lastNode->next = s.node;
    else b->firstNode = s.node;
    b->lastNode = s.node;
  }
  std::vector<IrBlock*> kept;
  for (IrBlock* b : m.blocks)
    if (b->firstNode) kept.push_back(b);
  m.blocks = kept;
}

namespace {

// One statement that fails here clears understood for the whole function. Kinds that return true
// at once pass whatever their operands hold.
bool statement_understood(const IrNode* n) {
  auto facts_ok = [&]() {
    for (int i = 0; i < n->operandCount; ++i) {
      if (!n->child[i] || tree_facts(n->child[i]).unknown) return false;
    }
    return true;
  };
  if (n->operandCount < 0 || n->operandCount > 3) return false;
  switch (n->nodeClass) {
    case nk::DECLARATION:
    case nk::LABEL_DEF:
    case nk::BEGIN:
    case nk::END:
    case nk::OPTION:
    case nk::PASSTHRU: return true;
    case nk::ASSIGN: return n->operandCount == 2 && facts_ok();
    case nk::CALL: return n->operandCount == 2 && facts_ok();
    case nk::BRANCH: return (n->operandCount == 1 || n->operandCount == 2) && datum_label(n->child[0]) && facts_ok();
    case nk::CASE: {
      if (n->operandCount != 3 || !datum_label(n->child[1]) || !facts_ok()) return false;
      // Each link must hold a SELECT of an integer constant and a label; a single other shape
      // rejects the whole CASE.
      for (const IrNode* l = n->child[2]; l; l = l->child[1]) {
        if (l->nodeClass != nk::LINK) return false;
        const IrNode* sel = l->child[0];
        if (!sel || sel->nodeClass != nk::SELECT || sel->operandCount != 2 || !datum_label(sel->child[1])) return false;
        const IrNode* v = sel->child[0];
        if (!v || v->nodeClass != nk::DATUM || !v->datum || v->datum->datumKind != dk::INTEGER) return false;
      }
      return true;
    }
    case nk::RETURN: return n->operandCount <= 1 && facts_ok();
    default: return false;
  }
}

}  // namespace

OptFunction::OptFunction(IrModule& m, std::vector<Stmt> c, int& tempCounter)
    : module(m), code(std::move(c)), tempCounter_(tempCounter), builder_(m) {
  scratch_ = m.add_block(1);
  // Takes the scratch block off the module's list again, relying on add_block() to have put it
  // last.
  m.blocks.pop_back();
  // The sequence must not be empty: its first statement is taken as the procedure's DECLARATION.
  proc = code.front().node->symbol;
  name = proc && proc->name ? proc->name : "";
  for (const Stmt& s : code) {
    if (s.node->nodeClass == nk::PASSTHRU) hasAsm = true;
    if (!statement_understood(s.node)) understood = false;
  }
}

void OptFunction::place(const IrNode* at) {
  builder_.setPlace(at && at->sourceFile ? at->sourceFile : module.source_name(), at ? at->line : 0);
  builder_.setBlock(scratch_);
}

IrNode* OptFunction::take(IrNode* statement) {
  // Empties the scratch block, so the next statement built there is not linked to this one.
  scratch_->firstNode = scratch_->lastNode = nullptr;
  statement->next = statement->prev = nullptr;
  builder_.setBlock(scratch_);
  return statement;
}

size_t OptFunction::body_start() const {
  for (size_t i = 0; i < code.size(); ++i)
    if (code[i].node && code[i].node->nodeClass == nk::BEGIN) return i;
  // Without BEGIN: after the declarations that open the function.
  size_t i = 1;
  while (i < code.size() && code[i].node && code[i].node->nodeClass == nk::DECLARATION) ++i;
  return i;
}

IrSymbol* OptFunction::new_temporary(IrType* type) {
  uint32_t flags = vf::GENERATED | vf::TEMPORARY;
  // No register class holds a pointer into an I/O space.
  const IrType* s = strip_type(type);
  if (s && s->typeKind == tk::POINTER) {
    uint32_t quals = 0;
    strip_type(s->pointer_target(), &quals);
    if (quals & (qa::NEAR | qa::FAR | qa::NEAR2 | qa::IO)) flags = vf::GENERATED;
  }
  // Temporaries and labels share the counter: a label asked for right after _o7 is F__o8.
  IrSymbol* t = module.variable("_o" + std::to_string(++tempCounter_), type, flags);
  t->staticLevel = 1;
  t->lexicalLevel = 1;
  declare_at_body(t);
  return t;
}

IrSymbol* OptFunction::new_label() {
  IrSymbol* l = module.label("F__o" + std::to_string(++tempCounter_));
  l->lexicalLevel = 1;
  declare_at_body(l);
  return l;
}

void OptFunction::declare_at_body(IrSymbol* s) {
  size_t at = body_start();
  // body_start() may return code.size(); the first statement then lends its line and its block.
  const IrNode* beside = at < code.size() ? code[at].node : code.front().node;
  place(beside);
  IrNode* decl = take(builder_.declare(scratch_, s));
  insert(at, decl, at < code.size() ? code[at].owner : code.front().owner);
}

IrBlock* OptFunction::new_block_after(IrBlock* b) {
  IrBlock* n = module.add_block(b->level);
  module.blocks.pop_back();
  auto it = std::find(module.blocks.begin(), module.blocks.end(), b);
  // If b is not in the list, the new block goes at the end.
  module.blocks.insert(it == module.blocks.end() ? it : it + 1, n);
  // Numbered in order, as the front end leaves them.
  for (size_t i = 0; i < module.blocks.size(); ++i) module.blocks[i]->blockNumber = int32_t(i);
  return n;
}

void OptFunction::insert(size_t before, IrNode* statement, IrBlock* owner) {
  pending_.push_back({before, seq_++, statement, owner});
}

void OptFunction::compact() {
  // The sort is stable, so statements queued for the same place keep the order in which insert()
  // got them.
  std::stable_sort(pending_.begin(), pending_.end(),
                   [](const Insertion& a, const Insertion& b) { return a.before < b.before; });
  std::vector<Stmt> out;
  out.reserve(code.size() + pending_.size());
  size_t p = 0;
  // Runs one step past the last statement, so that insertions at code.size() go in too. With A, B,
  // C where B was deleted and X queued before 1, the result is A, X, C.
  for (size_t i = 0; i <= code.size(); ++i) {
    while (p < pending_.size() && pending_[p].before == i) {
      out.push_back({pending_[p].node, pending_[p].owner});
      ++p;
    }
    if (i < code.size() && code[i].node) out.push_back(code[i]);
  }
  pending_.clear();
  code = std::move(out);
}

}  // namespace velmora::opt
