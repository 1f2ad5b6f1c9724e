// The builder of intermediate code. See irbuilder.h.
#include "irbuilder.h"

#include <algorithm>

namespace velmora::fe {

using namespace velmora::ir;

namespace {

// "Used again" on every child: the code generator then keeps every
// register copy of a variable, which is always right; the optimiser
// computes the exact flags when it runs.
void markUses(IrNode* n) {
  uint8_t bits = 0;
  for (int i = 0; i < n->operandCount && i < 3; ++i) bits |= uint8_t(0x11u << i);
  n->nextUse = bits;
}

}  // namespace

// A LINK counts its children, so that walks by count see them too.
IrNode* IrBuilder::link(IrNode* first, IrNode* second) {
  IrNode* n = m_.link(first, second);
  n->operandCount = int8_t(second ? 2 : 1);
  return n;
}

IrBlock* IrBuilder::newBlock() {
  IrBlock* b = m_.add_block(level_);
  if (blockList_) {
    // add_block put it at the module's end; the caller's list orders it.
    m_.blocks.pop_back();
    blockList_->push_back(b);
  }
  setBlock(b);
  return b;
}

IrNode* IrBuilder::statement(int32_t nodeClass, std::initializer_list<IrNode*> children) {
  if (!block_ || blockEnded_) newBlock();
  IrNode* n = m_.add_statement(block_, nodeClass, children, file_, line_);
  markUses(n);
  return n;
}

IrNode* IrBuilder::node(int32_t nodeClass, std::initializer_list<IrNode*> children) {
  IrNode* n = m_.node(nodeClass, children);
  markUses(n);
  return n;
}

IrNode* IrBuilder::assign(IrNode* destination, IrNode* source) { return statement(nk::ASSIGN, {destination, source}); }

IrNode* IrBuilder::call(IrNode* callee, const std::vector<IrNode*>& args) {
  IrNode* chain = m_.node(nk::EOA);
  for (IrNode* a : args) chain = link(a, chain);  // the first argument ends up last
  return node(nk::FCALL, {callee, chain});
}

IrNode* IrBuilder::callStatement(IrNode* callee, const std::vector<IrNode*>& args) {
  IrNode* chain = m_.node(nk::EOA);
  for (IrNode* a : args) chain = link(a, chain);
  return statement(nk::CALL, {callee, chain});
}

IrNode* IrBuilder::branch(IrSymbol* label, IrNode* condition) {
  IrNode* n =
      condition ? statement(nk::BRANCH, {m_.ident(label), condition}) : statement(nk::BRANCH, {m_.ident(label)});
  endBlock();
  return n;
}

IrNode* IrBuilder::defineLabel(IrSymbol* label) {
  // A label starts a basic block.
  if (block_ && block_->firstNode) newBlock();
  if (!block_) newBlock();
  IrNode* n = m_.define_label(block_, label, file_, line_);
  blockEnded_ = false;
  return n;
}

IrNode* IrBuilder::caseStatement(IrNode* selector, IrSymbol* defaultLabel,
                                 const std::vector<std::pair<int32_t, IrSymbol*>>& cases) {
  IrNode* chain = nullptr;
  for (auto it = cases.rbegin(); it != cases.rend(); ++it) {
    IrNode* select = node(nk::SELECT, {m_.int_datum(it->first), m_.ident(it->second)});
    chain = link(select, chain);
  }
  IrNode* n = statement(nk::CASE, {selector, m_.ident(defaultLabel), chain});
  endBlock();
  return n;
}

IrNode* IrBuilder::returnStatement(IrNode* value) {
  return value ? statement(nk::RETURN, {value}) : statement(nk::RETURN, {});
}

IrNode* IrBuilder::marker(int32_t nodeClass) { return statement(nodeClass, {}); }

IrNode* IrBuilder::option(const std::string& item) {
  return statement(nk::OPTION, {m_.string_datum(dk::STRING, item)});
}

IrNode* IrBuilder::passthru(const std::string& text) {
  return statement(nk::PASSTHRU, {m_.string_datum(dk::STRING, text)});
}

IrNode* IrBuilder::declare(IrBlock* block, IrSymbol* s, IrNode* initialiser) {
  return m_.declare(block, s, file_, line_, initialiser);
}

IrNode* IrBuilder::string(const std::string& bytes, bool wide) {
  return m_.string_datum(wide ? dk::WIDE_STRING : dk::STRING, bytes);
}

int IrBuilder::depth(const IrNode* n) {
  if (!n) return 0;
  if (n->nodeClass == nk::DATUM) return 3;  // a frame variable is REF, IX, offset
  if (n->nodeClass == nk::LINK) {
    // Arguments reduce one by one: the list holds one entry.
    return std::max(depth(n->child[0]), 2 + depth(n->child[1]));
  }
  int d = 0;
  for (int i = 0; i < n->operandCount && i < 3; ++i) d = std::max(d, 2 * i + depth(n->child[i]));
  return d + 2;
}

namespace {

// Counts the nodes of a tree, stopping at `stop`.
int countNodes(const IrNode* n, int stop) {
  if (!n) return 0;
  int c = 1;
  int slots = n->nodeClass == nk::LINK ? 2 : n->operandCount;
  for (int i = 0; i < slots && i < 3 && c < stop; ++i) c += countNodes(n->child[i], stop - c);
  return c;
}

}  // namespace

bool IrBuilder::deeperThan(const IrNode* n, int limit) {
  // Each node adds at most 2 + 2 x (its child's position) <= 6 entries to a
  // DATUM's 3.
  if (countNodes(n, limit / 6 + 1) <= limit / 6) return false;
  return depth(n) > limit;
}

}  // namespace velmora::fe
