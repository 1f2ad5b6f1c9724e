// Expression trees of the assembler (AsmExpr) and their folding.
//
// Every operand, initialiser, equate value and pack-action bit position is a
// tree of reference-counted nodes. Trees stay partly symbolic while the source
// is read; eval_expr folds what is known, and the end of assembly folds the
// rest or hands it to the object writer. ExprRef holds one reference.
//
// Layer: core (README.md).
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "softfloat.h"

struct AsmContext;
struct SymbolEntry;
struct StatementRecord;

// Operator numbers of AsmExpr.
enum ExprOp : int32_t {
  OP_SYMBOL = 0,
  OP_SYMBOL1 = 1,
  OP_SYMBOL2 = 2,
  OP_CONST = 3,
  OP_FLOAT = 4,
  OP_ADD = 5,
  OP_SUB = 6,
  OP_MUL = 7,
  OP_DIV = 8,
  OP_MOD = 9,
  OP_SHR = 10,
  OP_SHL = 11,
  OP_AND = 12,
  OP_OR = 13,
  OP_XOR = 14,
  OP_NEG = 15,
  OP_NOT = 16,
  OP_PAREN = 17,
  OP_INT_TO_FLOAT = 18,
  OP_SEG_OFFSET = 19,
  OP_LIST = 20,
  OP_STMT_SIZE = 21,
  OP_TO_SINGLE = 22,
  OP_HIGH = 23,
  OP_LOW = 24,
  OP_HIGH16 = 25,
  OP_LOW16 = 26,
  OP_PC = 27,
  OP_OFFSET = 28,
  OP_LNOT = 29,
  OP_MAP_PAIR = 30,
  OP_TOP = 31,
  OP_EQ = 32,
  OP_NE = 33,
  OP_GT = 34,
  OP_GE = 35,
  OP_LT = 36,
  OP_LE = 37,
  OP_COND = 38,
  OP_LAND = 39,
  OP_LOR = 40,
  OP_THEN_ELSE = 41,
  OP_CALL_OPT = 42,
  OP_EQU_PC = 43,
  OP_RESERVED = 44,
  OP_ERROR = 45,
  OP_GREG = 46,
  OP_GBIT = 47,
  OP_DGREG = 48,
  OP_DGBIT = 49,
  OP_MAP = 50,
  OP_POSITION = 51,
  OP_MARKER = 52,
  OP_WORD = 53,
};

struct AsmExpr {
  int32_t op = 0;
  int32_t refs = 0;
  AsmExpr* left = nullptr;        // first child (operand 1 of operator nodes)
  AsmExpr* right = nullptr;       // second child (operand 2)
  SymbolEntry* symbol = nullptr;  // OP_SYMBOL*: the entry
  int32_t value = 0;              // OP_CONST, OP_ERROR, OP_WORD: the integer
  SoftFloat fvalue;               // OP_FLOAT
  // OP_SYMBOL*: address space required of the label (or null);
  // OP_EQU_PC: the equate's statement record (null until tied);
  void* aux = nullptr;
  SymbolEntry* segment = nullptr;  // OP_EQU_PC: the segment current when made

  // Nodes come from a free list: expressions are made and dropped per line.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size);
};

class ExprRef {
 public:
  ExprRef() = default;
  explicit ExprRef(AsmExpr* e) : e_(e) {
    if (e_) ++e_->refs;
  }
  ExprRef(const ExprRef& o) : e_(o.e_) {
    if (e_) ++e_->refs;
  }
  ExprRef(ExprRef&& o) noexcept : e_(std::exchange(o.e_, nullptr)) {}
  ExprRef& operator=(ExprRef o) noexcept {
    std::swap(e_, o.e_);
    return *this;
  }
  ~ExprRef() { release(e_); }
  AsmExpr* get() const { return e_; }
  AsmExpr* operator->() const { return e_; }
  AsmExpr& operator*() const { return *e_; }
  explicit operator bool() const { return e_ != nullptr; }
  void reset() { release(std::exchange(e_, nullptr)); }
  friend bool operator==(const ExprRef& a, const ExprRef& b) { return a.e_ == b.e_; }
  // Drops one reference; at zero the node and its children's references go.
  static void release(AsmExpr* e) {
    if (e && --e->refs == 0) destroy(e);
  }
  static void destroy(AsmExpr* e);
  static void retain(AsmExpr* e) {
    if (e) ++e->refs;
  }

 private:
  AsmExpr* e_ = nullptr;
};

// Construction.
ExprRef make_const(int32_t value);
ExprRef make_float(const SoftFloat& value);
ExprRef make_float_from_int(int32_t value);    // operator 18: made as a floating constant
ExprRef make_word(int32_t op, int32_t value);  // OP_ERROR, OP_WORD, OP_POSITION, OP_MARKER
// Operators 0..2 (a name; an expression equate gives its value instead),
// one- and two-operand operators (17 gives the operand itself, 22 and 31 fold
// their operand first), 21 and 27 (no operands) and 43 (the location of the
// equate statement being read).
ExprRef make_expr(AsmContext& cx, int32_t op, const ExprRef& a = {}, const ExprRef& b = {});
ExprRef make_symbol_ref(AsmContext& cx, SymbolEntry* symbol, int32_t op = OP_SYMBOL);
ExprRef make_conditional(const ExprRef& cond, const ExprRef& then_value, const ExprRef& else_value);
ExprRef fold_exponent(AsmContext& cx, const ExprRef& base, const ExprRef& exponent);

// A copy of the tree, node by node (the symbols and aux pointers shared):
// folding the copy leaves the tree as it was.
ExprRef copy_expr(const AsmExpr* e);

// A new node with e's operator and values and no children yet; the copies
// of trees build on it and give it its children.
inline AsmExpr* copy_node(const AsmExpr& e) {
  AsmExpr* n = new AsmExpr;
  n->op = e.op;
  n->value = e.value;
  n->fvalue = e.fvalue;
  n->symbol = e.symbol;
  n->aux = e.aux;
  n->segment = e.segment;
  return n;
}

// Folding.
ExprRef eval_expr(AsmContext& cx, const ExprRef& e);
// Replaces the slot's node by its folded form.
void eval_in_place(AsmContext& cx, ExprRef& slot);
// Whether eval_in_place leaves the tree as it is, decided without folding
// (false says nothing).
bool folds_to_itself(const AsmContext& cx, const AsmExpr* e);
int check_label_space(AsmContext& cx, AsmExpr* e, SymbolEntry* space, bool report);

inline bool is_const(const AsmExpr* e) { return e && e->op == OP_CONST; }
inline bool is_float(const AsmExpr* e) { return e && e->op == OP_FLOAT; }
inline bool is_symbol_ref(const AsmExpr* e) { return e && e->op >= OP_SYMBOL && e->op <= OP_SYMBOL2; }

// Queries and integer evaluation.
int32_t value_of(AsmContext& cx, const AsmExpr* e);
const AsmExpr* map_lookup(AsmContext& cx, const AsmExpr* key, const AsmExpr* map, bool* failed);
int is_absolute(AsmContext& cx, const AsmExpr* e);
int refers_to_undefined(const AsmExpr* e);
int32_t const_value(AsmContext& cx, ExprRef& slot, bool allow_relocatable);
ExprRef const_expr_from(AsmContext& cx, const AsmExpr* e);
int is_constant_equal(AsmContext& cx, ExprRef& slot, int32_t n);
int contains_float(const AsmExpr* e);
SymbolEntry* first_symbol(const AsmExpr* e);
ExprRef extract_item_bits(AsmContext& cx, int first, int width);
ExprRef& scratch_constant(AsmContext& cx, int32_t value);
int32_t extract_byte_field(uint32_t position, const uint8_t* bytes);
void set_module_source_name(AsmContext& cx, const std::string& text);
std::string expression_text(AsmContext& cx, const AsmExpr* e);
