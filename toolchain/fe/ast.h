// The typed syntax tree of one translation unit: symbols, expressions with
// their C types and every conversion made explicit, statements, and the
// initialisers brought into the shape of the object they initialise.
// Nodes live in the unit's arena for the whole compilation.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "diag.h"
#include "softfloat.h"
#include "types.h"

namespace velmora::fe {

struct Expr;
struct Stmt;
struct Init;
struct FunctionDef;

enum class SymKind : uint8_t { Var, Func, Typedef, EnumConst, Label };
enum class Storage : uint8_t { None, Auto, Register, Static, Extern, Typedef };
enum class Linkage : uint8_t { None, Internal, External };

// Interrupt kinds of a function (procedure flags of the intermediate file).
enum : uint32_t {
  kFuncInterrupt = 0x80,      // __interrupt: saves the registers it uses
  kFuncFastInterrupt = 0x40,  // __fast_interrupt: switches register banks
  kFuncNmi = 0x1000,          // __nmi
};

struct Symbol {
  SymKind kind = SymKind::Var;
  Ident* name = nullptr;
  const Type* type = nullptr;
  SrcLoc loc;
  Storage storage = Storage::None;
  Linkage linkage = Linkage::None;
  int scope = 0;  // 0 file scope, 1 and more inside functions
  bool isParam = false;
  bool defined = false;    // a function with a body, an object with storage here
  bool tentative = false;  // a file-scope object without initialiser
  bool used = false;
  bool addressTaken = false;
  bool isInline = false;
  bool intrinsic = false;   // __intrinsic: expanded by the code generator
  bool hasAddress = false;  // __at(address)
  uint32_t address = 0;
  int align = 0;           // __align(n)
  uint32_t funcFlags = 0;  // interrupt kinds
  int32_t enumValue = 0;
  int uses = 0;  // references, for the intermediate file
  Init* init = nullptr;
  FunctionDef* body = nullptr;
  Symbol* prev = nullptr;  // the binding this one hides
  Symbol* decl = nullptr;  // the first declaration of the same entity
  uint32_t serial = 0;     // declaration order
  void* ir = nullptr;      // the lowering's symbol
};

struct StringLit {
  std::vector<uint32_t> units;  // without the terminating zero
  bool wide = false;
};

enum class EK : uint8_t {
  IntConst,    // ival (the value's low 32 bits)
  FloatConst,  // fval
  String,      // str; type is the array type
  Var,         // sym: an object or function
  Unary,       // op: Neg, Compl, Not on a
  Binary,      // op on a, b
  Assign,      // a = b (op None) or a op= b
  PreInc,
  PreDec,
  PostInc,
  PostDec,   // a; ival is the step (pointers: element size)
  AddrOf,    // &a
  Deref,     // *a
  Member,    // a.field (a is an object) or a->field (arrow)
  Call,      // a (args)
  Cond,      // a ? b : c
  Comma,     // a, b
  Convert,   // (type) a; implicit when `implicit`
  FuncName,  // __func__ (sym is the hidden array)
};

enum class Op : uint8_t {
  None,
  Neg,
  Compl,
  Not,
  Mul,
  Div,
  Rem,
  Add,
  Sub,
  Shl,
  Shr,
  Lt,
  Gt,
  Le,
  Ge,
  Eq,
  Ne,
  BitAnd,
  BitXor,
  BitOr,
  LogAnd,
  LogOr,
};

struct Expr {
  EK kind = EK::IntConst;
  Op op = Op::None;
  bool lvalue = false;
  bool implicit = false;         // Convert: inserted by the rules, not written
  bool arrow = false;            // Member through a pointer
  bool pointerArith = false;     // Binary Add/Sub of a pointer and a scaled integer, or two pointers
  bool compoundLiteral = false;  // Var: a block's compound literal, initialised where evaluated
  const Type* type = nullptr;
  SrcLoc loc;
  Expr* a = nullptr;
  Expr* b = nullptr;
  Expr* c = nullptr;
  uint32_t ival = 0;
  SoftFloat fval;
  StringLit* str = nullptr;
  Symbol* sym = nullptr;
  const Field* field = nullptr;
  Expr** args = nullptr;
  uint32_t argCount = 0;
  const Type* opType = nullptr;  // Assign with op: the type the operation is done in
};

// An initialiser in the shape of its object: a scalar's expression, or one
// entry per element (array) or member (structure; a union has exactly one
// entry, for the member `unionField`). Entries left null are zero.
struct Init {
  SrcLoc loc;
  Expr* expr = nullptr;
  std::vector<Init*> elems;
  int unionField = -1;
  StringLit* str = nullptr;  // a character array given by a string literal
};

enum class SK : uint8_t {
  Compound,
  Expr,
  If,
  While,
  Do,
  For,
  Switch,
  Case,
  Default,
  Label,
  Goto,
  Break,
  Continue,
  Return,
  Decl,
  Null,
  Asm,
  Option
};

struct SwitchInfo {
  const Type* type = nullptr;                     // the promoted type of the controlling expression
  std::vector<std::pair<uint32_t, Stmt*>> cases;  // value, its label statement
  Stmt* defaultLabel = nullptr;
};

struct Stmt {
  SK kind = SK::Null;
  SrcLoc loc;
  Expr* expr = nullptr;  // condition, expression, return value
  Expr* step = nullptr;  // for: the third expression
  Stmt* body = nullptr;
  Stmt* other = nullptr;       // if: else; for: the first clause
  std::vector<Stmt*> items;    // compound
  std::vector<Symbol*> decls;  // Decl: the declared block-scope symbols, in order
  Symbol* label = nullptr;     // Label, Goto
  SwitchInfo* sw = nullptr;    // Switch; Case and Default point at their switch
  uint32_t caseValue = 0;
  std::string text;    // Asm: the inline assembly; Option: the option item
  void* ir = nullptr;  // the lowering's label of a case, default or label
};

struct FunctionDef {
  Symbol* sym = nullptr;
  std::vector<Symbol*> params;
  std::vector<Symbol*> locals;  // every block-scope object, in order of declaration
  std::vector<Symbol*> labels;
  Stmt* body = nullptr;
  SrcLoc loc;
  SrcLoc end;
  Symbol* funcName = nullptr;  // __func__ when used
};

// A file-scope item in source order: a declaration of one symbol, or an
// option from a pragma.
struct TopItem {
  Symbol* sym = nullptr;
  std::string option;
  SrcLoc loc;
  bool definition = false;  // a function's definition
};

class Arena {
 public:
  template <class T>
  T* make() {
    if constexpr (std::is_same_v<T, Symbol>) {
      return &symbols_.emplace_back();
    } else if constexpr (std::is_same_v<T, Stmt>) {
      return &stmts_.emplace_back();
    } else if constexpr (std::is_same_v<T, Init>) {
      return &inits_.emplace_back();
    } else {
      auto p = std::make_unique<T>();
      T* raw = p.get();
      keep_.push_back(std::shared_ptr<void>(p.release(), [](void* v) { delete static_cast<T*>(v); }));
      return raw;
    }
  }
  Expr* expr() {
    exprs_.emplace_back();
    return &exprs_.back();
  }
  // The expression nodes made since exprCount() was taken can go when
  // nothing names them any more (a constant's tree once its value is kept).
  size_t exprCount() const { return exprs_.size(); }
  const Expr& exprAt(size_t i) const { return exprs_[i]; }
  void dropExprsFrom(size_t mark) {
    while (exprs_.size() > mark) exprs_.pop_back();
  }
  Expr** exprArray(size_t n) {
    ptrArrays_.emplace_back(n);
    return ptrArrays_.back().data();
  }

 private:
  std::deque<Expr> exprs_;
  std::deque<Symbol> symbols_;
  std::deque<Stmt> stmts_;
  std::deque<Init> inits_;
  std::deque<std::vector<Expr*>> ptrArrays_;
  std::vector<std::shared_ptr<void>> keep_;
};

struct TranslationUnit {
  Arena arena;
  std::vector<TopItem> items;    // declarations and options, in order
  std::vector<Symbol*> symbols;  // every symbol made, in order
  std::vector<FunctionDef*> functions;
  std::vector<Record*> records;  // every struct and union, in order
};

}  // namespace velmora::fe
