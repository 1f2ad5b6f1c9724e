// After the passes: the next-use bits and the use counts.
//
// Bit i and bit 4+i of a node's next-use byte say that the variable at its
// child i is read again before it is assigned again; the code generator
// keeps a register copy of the variable while they are set. For a local
// variable they come from liveness, walking each statement backwards in
// the order the code generator evaluates it (an ASSIGN's source before its
// destination); at an ASSIGN's destination they say whether the value
// stored is read later. Every other position keeps its bits, which the
// builder sets ("read again": always safe).
//
// The use counts (uses, use count, raw uses) of the function's own
// variables are the number of places that name them (inline assembly's
// "\name" included), and -1 for a variable whose address is taken.
#include <unordered_map>

#include "dataflow.h"
#include "passes.h"

namespace velmora::opt {

namespace {

void set_bits(IrNode* parent, IrNode** slot, bool again) {
  int i = int(slot - parent->child);
  if (i < 0 || i > 2) return;
  uint8_t mask = uint8_t(0x11u << i);
  parent->nextUse = again ? uint8_t(parent->nextUse | mask) : uint8_t(parent->nextUse & ~mask);
}

void next_use_bits(IrNode* n, const VarTable& vars, BitSet live) {
  // The statement's reads of local variables, in evaluation order.
  struct Read {
    IrNode* parent;
    IrNode** slot;
    int var;
  };
  std::vector<Read> reads;
  IrNode** destination = nullptr;
  visit_slots(n, [&](IrNode** slot, Place place, IrNode* parent) {
    int v = vars.index(datum_variable(*slot));
    if (v < 0 || vars.cls(v) != VarClass::Local) return;
    if (place == Place::Value || place == Place::Condition) reads.push_back({parent, slot, v});
    if (place == Place::Destination) destination = slot;
  });
  if (destination) {
    int v = vars.index(datum_variable(*destination));
    set_bits(n, destination, live.test(size_t(v)));
    live.reset(size_t(v));
  }
  for (auto it = reads.rbegin(); it != reads.rend(); ++it) {
    set_bits(it->parent, it->slot, live.test(size_t(it->var)));
    live.set(size_t(it->var));
  }
}

// "\name" references of inline assembly.
void count_asm_names(const IrNode* n, std::unordered_map<std::string, int>& names) {
  const IrNode* d = n->operandCount > 0 ? n->child[0] : nullptr;
  if (!d || !d->datum || !string_datum_width(d->datum->datumKind) || !d->datum->chars) return;
  std::string text(d->datum->chars, d->datum->length);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    size_t j = i + 1;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_')) ++j;
    if (j > i + 1) ++names[text.substr(i + 1, j - i - 1)];
    i = j - 1;
  }
}

}  // namespace

void finish_function(OptFunction& fn, bool changed) {
  FunctionFacts ff(fn);
  const VarTable& vars = ff.vars;
  const FlowGraph& g = ff.graph;
  if (g.valid()) {
    Liveness live(fn, g, vars, ff.effects);
    for (int b : g.order) {
      const BasicBlock& bb = g.blocks[size_t(b)];
      BitSet state = live.at_block_end(b);
      for (size_t s = bb.last; s-- > bb.first;) {
        next_use_bits(fn.code[s].node, vars, state);
        live.transfer(state, s);
      }
    }
  }
  if (!changed) return;
  std::unordered_map<const IrSymbol*, int> named;
  std::unordered_map<std::string, int> asmNames;
  for (const Stmt& s : fn.code) {
    if (s.node->nodeClass == nk::DECLARATION) continue;
    if (s.node->nodeClass == nk::PASSTHRU) count_asm_names(s.node, asmNames);
    visit_slots(s.node, [&](IrNode** slot, Place, IrNode*) {
      if (IrSymbol* v = datum_variable(*slot)) ++named[v];
    });
  }
  for (const Stmt& s : fn.code) {
    IrNode* n = s.node;
    if (n->nodeClass != nk::DECLARATION || !n->symbol || n->symbol->symbolKind != sk::VARIABLE) continue;
    IrSymbol* v = n->symbol;
    if (v->staticLevel < 1) continue;  // statics keep their counts
    int uses = -1;
    if (!(v->flags & vf::ADDRESS_TAKEN)) {
      auto it = named.find(v);
      uses = it == named.end() ? 0 : it->second;
      if (v->name) {
        auto a = asmNames.find(v->name);
        if (a != asmNames.end()) uses += a->second;
      }
    }
    v->uses = v->useCount = v->rawUses = uses;
  }
}

}  // namespace velmora::opt
