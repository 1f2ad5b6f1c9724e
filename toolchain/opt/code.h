// The code of a module as the optimiser works on it.
//
// The module's statements are laid out in one sequence, each with the block
// that holds it. A function is the stretch from its procedure's DECLARATION
// to its END; the passes work on a function's own sequence, deleting,
// replacing and inserting statements, and the sequence goes back into the
// blocks at the end: a statement stays in its block, a new one joins the
// block of the statement it was put beside, and a block left without
// statements is dropped. Blocks whose statements did not change are linked
// exactly as they were read.
//
// New nodes are made only through the front end's builder (irbuilder.h),
// so whatever the optimiser writes stays within the shapes the code
// generator's selection grammar covers.
#pragma once
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "irbuilder.h"
#include "module.h"

namespace velmora::opt {

using namespace velmora::ir;

struct Stmt {
  IrNode* node = nullptr;
  IrBlock* owner = nullptr;
};

// The module's statements in order, and the functions among them.
class ModuleCode {
 public:
  explicit ModuleCode(IrModule& m);
  std::vector<Stmt> stmts;
  struct Range {
    size_t begin, end;  // [procedure DECLARATION, after END)
  };
  std::vector<Range> functions;
  // Links the statements back into their blocks, in sequence order; drops
  // blocks without statements from the module.
  void relink(IrModule& m) const;
};

// One function while it is optimised.
class OptFunction {
 public:
  // tempCounter numbers the new temporaries across the module.
  OptFunction(IrModule& m, std::vector<Stmt> code, int& tempCounter);

  IrModule& module;
  std::vector<Stmt> code;
  IrSymbol* proc = nullptr;
  std::string name;
  bool hasAsm = false;     // a PASSTHRU: inline assembly may name any variable
  bool understood = true;  // every statement has a shape the optimiser knows
  // Locals made temporaries here: their declarations stay, used or not.
  std::unordered_set<const IrSymbol*> promoted;

  // Builder of new nodes; statements it makes are taken out of a block of
  // their own, so nothing joins the module behind the optimiser's back.
  fe::IrBuilder& builder() { return builder_; }
  // Places the builder's statements at the line of `at`.
  void place(const IrNode* at);
  // A statement made by build(), ready to be put in the code.
  IrNode* take(IrNode* statement);

  // A new temporary of the type (a scalar): declared temporary|generated in
  // the function's first block with the declarations, before BEGIN.
  IrSymbol* new_temporary(IrType* type);
  // A new label of the function, declared beside its temporaries.
  IrSymbol* new_label();
  // A new block of the module, right after `b` in the module's order.
  IrBlock* new_block_after(IrBlock* b);
  // Where BEGIN stands: the first statement of the body follows it.
  size_t body_start() const;

  // Statements whose node is null go; what insert() queued goes in.
  void insert(size_t before, IrNode* statement, IrBlock* owner);
  void compact();

 private:
  // The symbol's DECLARATION, queued where the function's body starts.
  void declare_at_body(IrSymbol* s);
  int& tempCounter_;
  IrBlock* scratch_;
  fe::IrBuilder builder_;
  struct Insertion {
    size_t before;
    size_t seq;
    IrNode* node;
    IrBlock* owner;
  };
  std::vector<Insertion> pending_;
  size_t seq_ = 0;
};

}  // namespace velmora::opt
