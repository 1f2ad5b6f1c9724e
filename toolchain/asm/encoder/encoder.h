// The assembler's instruction encoder: operand classes, instruction forms and
// the statement actions around them.
//
// The instruction set is data. classes.tbl, forms.tbl and instructions.tbl are
// turned at build time (formgen) into the descriptor tables declared below and
// into the grammar's form rules; the routines here are the one interpreter
// that runs them. The parser calls them as reduction actions: an operand rule
// runs its class handler, which marks the operand record with the class code
// and queues pack actions on it; the form rule then flushes the operands'
// actions, adds its fixed fields, sets the two encoder counters and counts the
// form for the metrics file.
//
// The encoder reaches the rest of the assembler (value stack, operand records,
// pack actions, messages, metrics) only through EncoderHost, so the same code
// runs in the assembler and in tests that drive it without a parser.
//
// Layer: machine (README.md).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace asm_encoder {

// ---- descriptor tables (generated from the .tbl files) ----

struct MapPair {
  int32_t key;
  int32_t value;
};

// Where a field's value comes from.
enum class FieldSource : uint8_t {
  Constant,   // the descriptor's constant
  Code,       // the operand's register code (a constant), through the map
  ClassCode,  // the operand record's class code, through the map
  Operand,    // the operand's expression, through op and the map
};

// What is done to the operand's expression (FieldSource::Operand).
enum class ValueOp : uint8_t {
  None,
  Low8,        // e AND 255
  Shift8,      // e >> 8 (top byte of a 16-bit value: unmasked)
  Shift8Low8,  // (e >> 8) AND 255
  Shift16,     // e >> 16 (top byte of a 24-bit value: unmasked)
  Negate,      // -e
  Relative,    // e - (location counter + size of the statement)
};

// One pack action of an operand class. Bit = base + per_position * P, where P
// is the operand's position that the form supplies when it flushes.
struct ClassField {
  int16_t first;
  int16_t first_per_position;
  int16_t last;
  int16_t last_per_position;
  FieldSource source;
  ValueOp op;
  int32_t constant;
  uint16_t map_begin;  // into kMapPairs
  uint16_t map_count;  // 0: no map
};

enum class ClassCheck : uint8_t { None, Byte, Bit, Restart, InterruptMode, Offset, Backend };

// How the operand is written, which also says where its record lies on the
// value stack when the class's rule is reduced.
enum class OperandShape : uint8_t {
  Register,          // one register name: the top entry
  RegisterInParens,  // "(" reg ")": the record of "("
  Expr,              // one expression: the top entry
  ExprInParens,      // "(" e ")": the record of "(", value from e
  IndexOffset,       // IX "+"/"-" e: the record of IX, value from e
  IndexInParens,     // "(" IX "+"/"-" e ")": the record of "(", value from e
  Condition,         // one condition name: the top entry
  AfPrime,           // AF': the top entry
  Combined,          // one of several classes (AC_ classes)
};

struct ClassDesc {
  const char* name;
  int32_t code;
  bool keep_code;  // leave the class code as the operand rule made it
  OperandShape shape;
  const char* accepts;                // registers/conditions ("B;C;D"), index text ("IX+"), or ""
  const char* guard;                  // lookahead and mode conditions, as in classes.tbl
  uint16_t field_begin, field_count;  // into kClassFields
  ClassCheck check;
  const char* error_text;         // message of the class's error alternative
  uint16_t alt_begin, alt_count;  // Combined: into kClassAlternatives
};

struct FixedField {
  uint8_t first;
  uint8_t last;
  int32_t value;
};

enum class FormShape : uint8_t {
  OperandList,         // an operand-list alternative under the mnemonic's statement rule
  Statement,           // the statement rule itself (mnemonic and operands)
  SuffixedList,        // an operand-list alternative under a suffix head action
  EmptyList,           // the empty operand list ("RET {}", "NEG {}")
  NoOperands,          // the mnemonic alone, with a form text
  SuffixedNoOperands,  // a suffixed mnemonic alone, without form text
};

enum class FormCheck : uint8_t { None, SameRegister, Indirection };

enum Suffix : uint8_t { kNoSuffix = 0, kLIL, kSIL, kLIS, kSIS };

struct FormDesc {
  const char* text;      // form text, "" for the suffixed forms without one
  const char* mnemonic;  // with its suffix, as in the instruction table
  Suffix suffix;
  FormShape shape;
  uint8_t operand_count;
  uint16_t operand_class[2];
  uint16_t fixed_begin, fixed_count;  // into kFixedFields
  int16_t instruction;
  uint8_t mask;  // mask of the first operand's flush
  FormCheck check;
  const char* cpu_message;  // error 110 on VEXAN44, or nullptr
  bool code_mark;
};

// Closing actions of statement rules (close_instruction and its variants).
struct CloseDesc {
  const char* name;
  const char* mnemonic;  // "" for close_instruction (every other mnemonic)
  uint16_t fixed_begin, fixed_count;
  bool code_mark;
};

struct InstructionEntry {
  const char* mnemonic;
  int32_t relative_branch;
  int32_t displacement_width;
};

extern const ClassDesc kClasses[];
extern const int kClassCount;
extern const ClassField kClassFields[];
extern const MapPair kMapPairs[];
extern const uint16_t kClassAlternatives[];
extern const FormDesc kForms[];
extern const int kFormCount;
extern const FixedField kFixedFields[];
extern const CloseDesc kCloseActions[];
extern const int kCloseActionCount;
extern const InstructionEntry instruction_table[];
extern const int kInstructionCount;

// ---- the host: what the encoder uses of the assembler ----

// A value-stack record (the TokenValue of an operand, or a scratch record).
struct Record;

// A field value handed to the host: either a constant, or the operand's
// expression with an operation and an optional map applied to it.
struct FieldValue {
  bool is_constant = true;
  int32_t constant = 0;
  ValueOp op = ValueOp::None;
  const MapPair* map = nullptr;
  int map_count = 0;
};

// A bit number that may depend on the operand's position (placeholder).
struct BitPosition {
  int base = 0;
  int per_position = 0;
};

class EncoderHost {
 public:
  virtual ~EncoderHost() = default;

  // The value of the right-side symbol `from_top` entries below the top of
  // the parser's value stack (0: the last symbol of the rule).
  virtual Record* stack_value(int from_top) = 0;
  // The rule's reduction value (nullptr: none).
  virtual void set_reduction_value(Record* record) = 0;
  // Form scratch records 0..4; zero_scratch empties records 0..count-1.
  virtual Record* scratch(int index) = 0;
  virtual void zero_scratch(int count) = 0;

  virtual int32_t class_code(Record* record) = 0;
  virtual void set_class_code(Record* record, int32_t code) = 0;
  // The record's value expression when it folds to an integer constant.
  virtual std::optional<int32_t> constant_value(Record* record) = 0;
  // True when the record's value is absolute (constants and equates only).
  virtual bool is_absolute(Record* record) = 0;
  virtual void set_constant_value(Record* record, int32_t value) = 0;
  // Gives `to` the value expression of `from`.
  virtual void copy_value(Record* to, Record* from) = 0;

  virtual void clear_pending(Record* record) = 0;
  // Queues a pack action whose value is built from the record's expression.
  virtual void add_pack_action(Record* record, BitPosition first, BitPosition last, const FieldValue& value) = 0;
  virtual void apply_pack_actions(Record* record, int position, int mask) = 0;

  // Reports error `number` (shown as number + 500) with the finished text.
  virtual void asm_error(int number, const std::string& text) = 0;
  virtual void count_metric(int kind, const std::string& name) = 0;
  // Whether count_metric records anything; when not, the interpreter skips
  // building the names.
  virtual bool counts_metrics() { return true; }
  virtual int selected_cpu() = 0;
  // Sets the current segment's in-statement code mark (size 0).
  virtual void mark_statement_code() = 0;

  virtual int& operand_number() = 0;
  virtual int& current_instruction() = 0;

  // An operand whose value is not known yet when its class checks it (a
  // name defined further on): the host makes the same check once the value
  // is known (class_check_failure); a host that does not leaves it unmade.
  virtual void defer_check(Record* /*record*/, ClassCheck /*check*/) {}
};

// ---- the interpreter: reduction actions ----

// Class handler of an AM_ class's operand rule, or the own handler of a
// combined class (AC_cc, AC_cc_byte2); the other combined classes pass the
// alternative's record up.
void run_class_handler(EncoderHost& host, int class_id);
// The class's error alternative: reports error 1 with the class's text and
// stands in a dummy operand.
void run_class_error(EncoderHost& host, int class_id);
// The register rules: the register's code as a constant in scratch record 0.
void register_code_action(EncoderHost& host, int32_t code);
// One instruction form.
void run_form(EncoderHost& host, int form_id);
// The head action of a suffixed mnemonic with operands: writes the prefix.
void pack_suffix(EncoderHost& host, Suffix suffix);
void pack_suffix_lil(EncoderHost& host);
void pack_suffix_sil(EncoderHost& host);
void pack_suffix_lis(EncoderHost& host);
void pack_suffix_sis(EncoderHost& host);
// The statement rule of a suffixed mnemonic's group.
void end_suffixed_group(EncoderHost& host);
void pass_top_value(EncoderHost& host);
// close_instruction (id 0) and its variants, by their kCloseActions index.
void run_close_action(EncoderHost& host, int close_id);
void close_instruction(EncoderHost& host);

// ---- look-ups ----

int find_class(std::string_view name);             // -1 when unknown
int find_form(std::string_view form_text);         // -1 when unknown
int find_close_action(std::string_view mnemonic);  // 0 (close_instruction) by default
int find_instruction(std::string_view mnemonic);   // -1 when unknown
uint8_t prefix_byte(Suffix suffix);

// ---- range checks ----

// The range check of an operand class (Byte, Bit, Restart, InterruptMode,
// Offset) on the operand's value as written: null when the value passes,
// else the text of the error (its "%d" stands for the operand number) with
// its message number in *number.
const char* class_check_failure(ClassCheck check, int32_t value, int* number);
// `text` with each "%d" replaced by the operand number.
std::string with_operand(const char* text, int operand);

}  // namespace asm_encoder
