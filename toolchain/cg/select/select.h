// Code selection of vexacg: the linearizer, the selection parser with its
// grammar (select.grammar) and predicates, the reduction actions that append
// a function's abstract operations, calls and parameters, constant folding
// and backpatch lists.
//
// The module is one parse. The parser pulls tokens from the linearizer,
// which reads the intermediate file one statement at a time and writes
// declarations at once; every reduction runs its action, which reads the
// rule's values from the parse stack, appends operations (machine.h's
// gen_op) and leaves the value of the rule's left side. A function's END
// hands its finished operation list on (finish_function).
//
// A run's state lives in one CgSelector, made after the machine description
// and installed in the context as its translator (main does it; tests make
// their own). Everything below takes it, or finds it with selector(cx).
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "context.h"
#include "machine.h"
#include "opnum.h"

namespace velmora::cg {

// One entry of a backpatch list: a jump whose target is still to be set.
struct PatchNode {
  CgOperation* operation;
  PatchNode* next;
};

// A token of the linearizer: its record (what the parser pushes for an
// operator token: `opFlags` the token number, `mode` the node's operand
// count, `node` the node), the next token, and the operand a DATUM or LABEL
// token carries.
struct CgToken {
  CgOperand record;
  CgToken* next;
  CgOperand* carried;
};

// One entry of the parse stack: its state and its own record, which holds a
// copy of the entry's value (value is null when the entry has none).
struct ParseEntry {
  int16_t state = 0;
  CgOperand* value = nullptr;
  CgOperand* record = nullptr;
};

// One recorded argument of a call: its operand, and the operation after
// which its value is available.
struct CallArgument {
  CallArgument* next;
  CallArgument* prev;
  int32_t block;
  CgOperandImage image;
  CgOperation* after;
};

// One open call: from the reduction of the called address to the call.
struct CallLevel {
  uint8_t argumentRegisters[kCallRecordBytes];  // as a call's record (kCallRecordBytes)
  int32_t stackOnly;
  IrSymbol* callee;
  int32_t argumentSize;     // bits of stack the pushed arguments take
  CallArgument* arguments;  // newest first
};

// A pool of records that are handed out and taken back one by one; the
// storage lives as long as the pool, so nothing it gave out can leak.
template <class T>
class Recycler {
 public:
  T* take() {
    if (free_.empty()) return &store_.emplace_back();
    T* t = free_.back();
    free_.pop_back();
    return t;
  }
  void give(T* t) { free_.push_back(t); }

 private:
  std::deque<T> store_;
  std::vector<T*> free_;
};

class CgSelector : public CgTranslator {
 public:
  static constexpr int kStackSize = 150;
  static constexpr int kCallLevels = 50;
  static constexpr int kFirstPredicate = 47;
  // Token numbers of their own besides the node classes.
  enum : int { END_OF_INPUT = 0, LABEL = 45, END_OF_STATEMENT = 46 };

  // Installs itself as the context's translator; the destructor removes it.
  explicit CgSelector(CgContext& cx);
  ~CgSelector() override;
  CgSelector(const CgSelector&) = delete;
  CgSelector& operator=(const CgSelector&) = delete;

  // The whole module: the parse, until it accepts.
  void translate(CgContext& cx) override;

  CgContext& cx;

  // --- what happens at a function's end and at a switch, until the
  // per-function pipeline and the switch lowering take them over: the
  // finished operation list (freed afterwards), and a switch's selector,
  // default label and sorted cases.
  std::function<void(CgSelector&, CgOperation* head)> on_function_end;
  std::function<void(CgSelector&, const CgOperand& selector, const CgOperand& defaultLabel, CgCaseEntry* cases)>
      on_case_dispatch;
  // With the global optimisation on: called after each reduction's action,
  // while the rule's right side is still on the stack (where the register
  // copies of variables at their last use are dropped).
  std::function<void(CgSelector&)> after_action;

  // --- tokens
  CgToken* tokenHead = nullptr;
  CgToken* tokenTail = nullptr;
  Recycler<CgToken> tokenRecords;

  // --- the parser
  std::array<ParseEntry, kStackSize> stack{};
  int depth = 0;
  int token = 0;  // the current token
  CgOperand* tokenValue = nullptr;
  CgToken* tokenRecord = nullptr;  // the current token's record, while it is the value
  int pushedToken = -1;            // a real token waiting behind a predicate token
  CgOperand* pushedValue = nullptr;
  CgToken* pushedRecord = nullptr;
  CgOperand* reduceResult = nullptr;
  int rule = 0;  // the rule being reduced
  bool accepted = false;
  int32_t savedLine = 0;

  // --- the linearizer
  ir::IrBlock* block = nullptr;
  IrNode* node = nullptr;           // the next node to linearize
  IrNode* caseStatement = nullptr;  // the CASE whose selection chain is being walked
  bool blockRead = false;
  int32_t previousLine = 0;
  int32_t procedureCount = 0;
  IrSymbol* procedure = nullptr;  // the function being selected
  size_t staticsBefore = 0;       // static variables listed before the function
  const char* procedureName = nullptr;
  int32_t localOffset = 0;      // frame offset below IX where the locals end
  int32_t parameterOffset = 6;  // the next stack parameter's offset from IX
  int32_t temporaryArea = 0;
  uint8_t parameterRegisters[kFixedSetBytes] = {};
  int32_t padBranch = 0;

  // --- reduction actions
  CgOperand scratch[7]{};  // result_record, aux_record and five more
  CgOperand& result() { return scratch[0]; }
  CgOperand& aux() { return scratch[1]; }
  Recycler<PatchNode> patchNodes;

  // --- calls
  CallLevel calls[kCallLevels]{};
  int callLevel = 0;
  uint32_t spills[kCallLevels][2]{};
  int spillLevel = 0;
  bool indirectCall = false;
  std::vector<std::string> calledNames;
  Recycler<CallArgument> callArguments;

  // --- support routines
  int32_t zeroTestFlag = 0;
  struct {
    uint32_t multiplier = 0;
  } multiply;

  // The value of symbol k (1-based) of the rule being reduced, n its length.
  CgOperand* rhs(int k, int n) { return stack[size_t(depth - n + k)].value; }
};

// The selector installed in the context (internal error 5/3 when none).
CgSelector& selector(CgContext& cx);

// ---------------------------------------------------------------- small type helpers
inline bool is_kind(const IrType* t, int32_t kind) { return t && t->typeKind == kind; }
// Past the qualifier chain (a damaged chain ends the walk).
inline IrType* past_qualifiers(IrType* t) {
  for (int g = 0; is_kind(t, ir::tk::AUX_TYPE) && g < 256; ++g) t = t->aux_qualified();
  return t;
}
// Bits per addressable unit of the first of the section kinds present.
int32_t unit_bits(const CgContext& cx, std::initializer_list<int> kinds);

// ---------------------------------------------------------------- parser (parser.cpp)
void cg_parse(CgSelector& s);
void next_token(CgSelector& s);
void try_predicates(CgSelector& s);
void stack_push(CgSelector& s, int state, const CgOperand* record);
void stack_pop(CgSelector& s);
const char* rule_text(int rule);
int rule_length(int rule);

// ---------------------------------------------------------------- predicates (predicates.cpp)
int eval_predicate(CgSelector& s, int n);
// The stack index of the token that takes the record as an operand, and the
// operand's position among its operands.
void find_call_operand(CgSelector& s, int* consumer, int* position, const CgOperand* record);
int is_rvalue_position(CgSelector& s, const CgOperand* record);
int used_as_condition(CgSelector& s, const CgOperand* top);
int needs_scalar8(CgSelector& s, const CgOperand* top);
int needs_scalar16(CgSelector& s, const CgOperand* top);
int needs_scalar24(CgSelector& s, const CgOperand* top);
int needs_scalar32(CgSelector& s, const CgOperand* top);
int needs_float32(CgSelector& s, const CgOperand* top);
int needs_float64(CgSelector& s, const CgOperand* top);

// ---------------------------------------------------------------- linearizer (linearizer.cpp)
void linearize_next(CgSelector& s);
void linearize_tree(CgSelector& s, IrNode* node, IrNode* parent);
void append_token(CgSelector& s, int token, int count, IrNode* node, CgOperand* operand);
void remember_static(CgSelector& s, IrSymbol* symbol);
void mark_import_defined(CgSelector& s, const CgOperand& operand);
// A token record back to its pool.
void free_token(CgSelector& s, CgToken* token);

// ---------------------------------------------------------------- folding (fold.cpp)
CgOperand& FOLD(CgContext& cx, CgOperand& result, int nodeClass, const CgOperand& left, const CgOperand* right);
void immediate_log2(CgContext& cx, CgOperand& result, CgOperand& source);
uint32_t fixed_negate(uint32_t a);
uint32_t fixed_multiply_unsigned(uint32_t a, uint32_t b);
uint32_t fixed_multiply_signed(uint32_t a, uint32_t b);
uint32_t fixed_divide_unsigned(uint32_t a, uint32_t b);
uint32_t fixed_divide_signed(uint32_t a, uint32_t b);
int fixed_compare_unsigned(uint32_t a, uint32_t b);

// ---------------------------------------------------------------- backpatch lists (backpatch.cpp)
void patch_list_new(CgSelector& s, void*& list);
void patch_list_merge(void*& list, void* other);
void patch_list_resolve(CgSelector& s, void* list, const CgOperand& label);
CgOperation* label_at_tail(CgSelector& s, const CgOperand& label);

// ---------------------------------------------------------------- registers (registers.cpp)
enum StorageKind : int { kArgumentStorage = 0, kLocalStorage = 1, kParameterStorage = 2, kTemporaryStorage = 3 };
CgRegisterClass* register_class_for_type(CgContext& cx, int storageKind, IrType* type, CgRegisterClass* after,
                                         int temporaryFlag);
void return_register_for(CgContext& cx, CgOperand& record, const CgOperand& value);
CgOperand* space_id_operand(CgContext& cx, const CgOperand& operand);
// Makes a variable live in new pseudo registers of the class, chained by
// NEXT until they cover its type: its one register binding. Answers the
// first register, typed as the variable.
CgOperand bind_register_variable(CgContext& cx, IrSymbol* v, CgRegisterClass* c);

// ---------------------------------------------------------------- support routines (support.cpp)
void derive_type(CgSelector& s, CgOperand& result, int nodeClass, const CgOperand& a, const CgOperand* b);
void copy_qualifiers(CgContext& cx, IrType** type, IrType* qualified);
void reorder_space_qualifiers(CgContext& cx, CgOperand& result, const CgOperand& source);
void retype_operand(CgContext& cx, CgOperand& value, const CgOperand& convert);
void gen_compare(CgSelector& s, CgOperand& relation, const CgOperand& a, const CgOperand& b);
void gen_bit_relation(CgSelector& s, CgOperand& relation, const CgOperand& a, const CgOperand& b);
void fold_int_compare(CgContext& cx, CgOperand& relation, const CgOperand& a, const CgOperand& b);
void fold_float_compare(CgContext& cx, CgOperand& relation, const CgOperand& a, const CgOperand& b);
void to_scalar1(CgSelector& s, CgOperand& x);
int32_t swap_zero_test_flag(CgSelector& s, int32_t value);
void make_float_constant(CgContext& cx, CgOperand& x, uint32_t w1, uint32_t w2);
void float_immediate_bits(CgContext& cx, CgOperand& result, const CgOperand& x);
void fold_float(CgContext& cx, CgOperand& result, int nodeClass, const CgOperand& a, const CgOperand* b);
void gen_int_to_float(CgSelector& s, CgOperand& result, const CgOperand& x);
int gen_multiply_by_constant(CgSelector& s, CgOperand& d, const CgOperand& x, const CgOperand& c);
int count_run(CgSelector& s, int bit);
void merge_selection(CgSelector& s, CgOperand& result, const CgOperand& selections, const CgOperand& selection);
void align_to(int32_t* v, int32_t a, int32_t d);
void gen_block_move(CgSelector& s, const CgOperand& d, const CgOperand& src, const CgOperand& n);
void set_label_block(CgContext& cx, const CgOperand& label);
void place_label(CgSelector& s, CgOperand& label);

// ---------------------------------------------------------------- calls (calls.cpp)
void open_call(CgSelector& s, const CgOperand& target);
void gen_call(CgSelector& s, const CgOperand& target);
void make_call_value(CgSelector& s, CgOperand& result, const CgOperand& target);
void callee_result_operand(CgSelector& s, CgOperand& result, const CgOperand& target);
int has_func0_qualifier(IrType* type);
CgOperation* pass_argument(CgSelector& s, CgOperand& argument, int block, CgOperation* position);
int alloc_argument_register(CgSelector& s, CgOperand& result, const CgOperand& argument, int bits);
CgOperation* after_line_directive(CgOperation* position);
void gen_intrinsic_call(CgSelector& s);
void gen_return_block(CgSelector& s, const CgOperand& value);
int bind_parameter(CgSelector& s, IrSymbol* symbol);
// Places a local of `size` bytes below the others in the frame (a 16-bit
// one with a pad byte above it where `pad`); the bytes it takes.
int32_t place_in_frame(CgSelector& s, IrSymbol* v, int32_t size, bool pad = true);
void record_call_argument(CgSelector& s, const CgOperand& value, int block);

// ---------------------------------------------------------------- text (dump.cpp)
std::string operand_dump(const CgOperandImage& operand);
std::string operation_dump(const CgOperation& operation);
// Every operation of the list, one line each.
std::string operations_dump(const CgOperation* head);

// ---------------------------------------------------------------- actions (actions.cpp)
void run_action(CgSelector& s, int rule);
// What a function leaves behind once its list is handed on: its symbols
// unlisted, the per-function state cleared.
void end_function(CgSelector& s);

}  // namespace velmora::cg
