// GENPRINTF: printf calls with a literal format as calls of the C
// library's part routines (genprintf.cpp), and the module-level imports
// the optimiser adds for them.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "passes.h"

namespace velmora::opt {

// The module's file-level declarations by name, and the imports added to
// them; each new one is declared beside an existing declaration.
class ModuleImports {
 public:
  ModuleImports(IrModule& m, const std::vector<Stmt>& stmts);
  IrSymbol* find(const std::string& name) const;
  // The file-level symbol of the name; when there is none, an imported
  // variable of the type, declared after `beside`'s declaration at the line
  // of `at`.
  IrSymbol* import(const std::string& name, IrType* type, const IrSymbol* beside, const IrNode* at);
  // Puts the new declarations into the module's statements.
  void place(std::vector<Stmt>& stmts) const;

 private:
  struct Added {
    IrNode* declaration;
    const IrSymbol* beside;
  };
  IrModule& m_;
  IrBlock* scratch_;
  std::unordered_map<std::string, IrSymbol*> byName_;
  std::vector<Added> added_;
};

// Answers whether a call was replaced.
bool expand_printf_calls(PassContext& cx, ModuleImports& imports);

}  // namespace velmora::opt
