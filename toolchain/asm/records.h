// The assembler's records: symbol entries, address spaces and segments,
// statement records, item fields, data entries, pack actions and the token
// value record that the scanner and the parser's value stack share.
//
// Layer: core (README.md).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "expr.h"

// Symbol kinds.
enum SymbolKind : int32_t {
  SYM_UNDEFINED = 0,
  SYM_MACRO = 1,
  SYM_LABEL = 2,
  SYM_KEYWORD = 3,
  SYM_SEGMENT = 4,
  SYM_STRUCT = 5,
  SYM_UNION = 6,
  SYM_SPACE = 7,
  SYM_FLOAT = 8,
  SYM_FRAME = 9,
  SYM_STRING_EQU = 10,
  SYM_RETIRED_LABEL = 11,
  SYM_RETIRED_EQU = 12,
  SYM_EXPR_EQU = 16,
  SYM_REGISTER_EQU = 17,
};

// Label scopes.
enum LabelScope : int32_t { SCOPE_LOCAL = 0, SCOPE_EXTERNAL = 1, SCOPE_PUBLIC = 2 };

inline constexpr uint16_t kEquateOrigin = 221;

struct StatementRecord;

struct AddressSpace {
  uint16_t mau_width = 8;  // bits per memory unit
  uint16_t units_per_address = 1;
  uint16_t index = 0;  // 1.. in creation order
  std::string letter;  // one-letter code of the object file
};

struct Segment {
  uint16_t absolute = 0;  // has an ORG: offsets are addresses
  uint16_t index = 0;
  uint16_t uncertain = 0;        // offsets are estimates until the end
  uint16_t statement_bytes = 0;  // units added for the current statement
  bool records_left = false;     // a record of it left the lists before the end (outstream.h)
  bool aligns = false;           // an alignment or structure ORG record was made in it
  SymbolEntry* space = nullptr;
  int32_t alignment = 1;
  int32_t nospan = 0;
  uint32_t location = 0;
  uint32_t start = 0;
  uint32_t top = 0;
  int32_t listed = 0;
  StatementRecord* first = nullptr;
  StatementRecord* last = nullptr;
};

// Members are ordered by size so the entry carries no padding (a source
// has an entry per label); the comments say which kinds use each.
struct SymbolEntry {
  std::string name;
  SymbolEntry* next = nullptr;       // bucket chain, newest first
  SymbolEntry* same_name = nullptr;  // older entry of the same name

  // Label (kinds 2, 11).
  SymbolEntry* place = nullptr;  // segment, or the address space of an XREF
  StatementRecord* statement = nullptr;
  void* type_list = nullptr;

  // Expression equate (kinds 16, 12).
  ExprRef expr;
  SymbolEntry* segment = nullptr;

  void* macro = nullptr;                  // macro body (kind 1), owned by the macro code
  std::unique_ptr<Segment> seg;           // segment, structure, union (kinds 4, 5, 6)
  std::unique_ptr<AddressSpace> space;    // address space (kind 7)
  std::string text;                       // string equate (kind 10)
  std::vector<SymbolEntry*> frame_calls;  // frame (kind 9)
  SoftFloat fvalue;                       // floating-constant name (kind 8)

  int32_t kind = SYM_UNDEFINED;
  uint32_t bucket = 0;

  // Keyword (kind 3): token code; for short-suffixed mnemonics `word` holds
  // the ADL code in its low 16 bits and the non-ADL code in its high 16 bits.
  int32_t token = 0;
  int32_t word = 0;

  int32_t scope = SCOPE_LOCAL;  // label
  uint32_t offset = 0;          // label
  int32_t greg_value = 0;       // register equate (kind 17)
  int32_t greg_index = 0;
  int32_t parked = -1;         // the streamed output's last line waiting for it (outstream.h)
  uint16_t index = 0;          // label: object-file symbol number
  uint16_t is_public = 0;      // expression equate
  uint16_t origin = 0;         // expression equate
  uint16_t frame_segment = 0;  // frame (kind 9)
  uint8_t defined = 0;         // label
  uint8_t data_type = 0;       // label
  uint8_t include_depth = 0;   // label
  bool folding = false;        // expression equate: its value is being folded (cycle guard)
};
static_assert(sizeof(void*) != 8 || sizeof(SymbolEntry) <= 224, "a symbol entry carries no padding");

// One bit field of a statement: bits first..first+width-1. While the
// statement is being built (the context's statement_fields) a constant field
// holds its value as a number and no expression, value none; once settled,
// and in every statement record, each field has its value expression.
inline constexpr uint8_t kCheckInner = 0x80;

struct ItemField {
  ItemField() = default;
  ItemField(uint8_t first_bit, uint8_t bits, ExprRef expr) : first(first_bit), width(bits), value(std::move(expr)) {}
  ItemField(uint8_t first_bit, uint8_t bits, int32_t number) : first(first_bit), width(bits), constant(number) {}

  uint8_t first = 0;
  uint8_t width = 0;
  // An operand class's range check (its ClassCheck) still to be made of the
  // operand this field holds, whose value was not known when it was read,
  // and the operand's number for the message; 0: none. With kCheckInner the
  // field's value is the operand negated or mapped by the class, the
  // operand being its first operand.
  uint8_t check = 0;
  uint8_t check_operand = 0;
  int32_t constant = 0;  // the value while `value` is none
  ExprRef value;
};
static_assert(sizeof(void*) != 8 || sizeof(ItemField) == 16, "an item field stays two words");

// How a statement's number fields settle, by their layout alone (first bit
// and width of each field, in list order): which settled field each one goes
// into, and where in it. Kept by the context for the layouts seen last, so a
// layout met again settles without sorting and merging.
struct SettlePlan {
  static constexpr int kMost = 8;
  uint64_t firsts = 0;        // byte i: first bit of field i
  uint64_t widths = 0;        // byte i: width of field i
  uint8_t count = 0;          // fields in the layout; 0: no plan yet
  uint8_t settled = 0;        // settled fields
  uint8_t bits = 0;           // the statement's bits: the highest last bit + 1
  uint8_t into[kMost] = {};   // field i goes into settled field into[i]
  uint8_t shift[kMost] = {};  // ... shifted left this far
  uint32_t mask[kMost] = {};  // ... after this mask (none for the first of a settled field)
  uint8_t first[kMost] = {};  // settled field k: first bit and width
  uint8_t width[kMost] = {};
};

// The settling of a layout of number and tree fields, as close_item settles
// it while every tree stays as it is (folds to itself) and owes no check:
// the settled fields in order, each a number (a field's, or side by side
// numbers merged) or the tree of list field `field`.
struct TreePlan {
  static constexpr int kMost = 8;
  struct Settled {
    uint8_t first = 0, width = 0;
    int8_t field = -1;  // -1: `value` is the settled field's number
    int32_t value = 0;
  };
  uint8_t count = 0;    // fields in the layout; 0: no plan
  uint8_t settled = 0;  // settled fields
  uint8_t bits = 0;     // the statement's bits: the highest last bit + 1
  Settled out[kMost];
};

// One element of a data statement.
struct DataEntry {
  uint16_t repeat = 1;
  int32_t size = 0;  // bits of one element
  ExprRef value;     // none: reserved space
  // A value not yet known when the directive was read (a label or equate
  // defined further on), as written: its range is checked once it is.
  ExprRef unchecked;
};

// One pending field of an operand record. A bit position known when the
// action is made travels as plain numbers, base + per_position * P with P the
// operand's position at the flush; only a position given as an expression
// keeps a tree. A constant value is a number too: most fields of an
// instruction are opcode bits and register codes.
struct AsmPackAction {
  ExprRef first_bit;  // none: first_base + first_per_position * P
  ExprRef last_bit;   // none: last_base + last_per_position * P
  ExprRef value;      // none: `constant`
  int32_t constant = 0;
  int32_t first_base = 0;
  int32_t first_per_position = 0;
  int32_t last_base = 0;
  int32_t last_per_position = 0;
  uint8_t check = 0;  // the field's ItemField::check and check_operand
  uint8_t check_operand = 0;
};

// Statement kinds.
enum StatementKind : int32_t {
  STMT_ITEM = 0,
  STMT_DATA = 1,
  STMT_LINE_BASE = 2,
  STMT_MESSAGE = 3,
  STMT_INCLUDE = 7,
  STMT_TITLE = 8,
  STMT_LOCATION = 10,
  STMT_STRUCT_ORG = 11,
  STMT_SEGMENT_SWITCH = 12,
  STMT_ALIGN = 13,
  STMT_LABEL = 14,
  STMT_TYPED_ALIGN = 15,
  STMT_SUBTITLE = 18,
  STMT_EQUATE = 19,
  STMT_DEBUG = 20,
  STMT_COMPUTED_BLOCK = 21,
};

// A mark of StatementRecord::stream_marks its maker sets: every field of
// the item is a number that fits its width, as made (the stream need not
// look at them to know its output final).
constexpr uint16_t kFieldsFit = 0x8000;

// Members are ordered by size so the record carries no padding. A record
// lives until the end of assembly, or, when the output is streamed, until
// its object bytes and listing rows are final (outstream.h).
struct StatementRecord {
  int32_t kind = 0;
  int32_t line = 0;
  int16_t file = 0;              // negated for a macro expansion line
  uint16_t size = 0;             // kinds 0, 1, 21: memory units
  uint32_t location = 0;         // kinds 0, 1, 21; word A of the others
  int16_t padbranch = 0;         // kind 0
  uint16_t stream_marks = 0;     // the output stream's marks (outstream.h) and kFieldsFit
  int32_t words[3] = {0, 0, 0};  // kind-specific words
  const std::string* file_name = nullptr;
  StatementRecord* next_in_segment = nullptr;
  StatementRecord* prev_in_segment = nullptr;
  StatementRecord* next_in_run = nullptr;
  const void* warning_rules = nullptr;
  SymbolEntry* owner = nullptr;       // the segment whose list holds it
  const void* instruction = nullptr;  // kind 0: the instruction-table entry
  ExprRef expr;                       // kinds 11, 19
  SymbolEntry* symbol = nullptr;      // kind 14

  std::vector<ItemField> fields;      // kind 0
  std::vector<DataEntry> data;        // kinds 1, 21
  std::string text;                   // marks and messages
  std::vector<std::string> messages;  // statement messages, in listing order
};

// The value record of a token and of every slot of the parser's value stack;
// operand handlers leave their pending pack actions in it.
struct TokenValue {
  ExprRef expr;
  SymbolEntry* symbol = nullptr;
  std::string text;
  int32_t number = 0;
  int32_t spare[4] = {0, 0, 0, 0};
  std::vector<AsmPackAction> pack;  // pending pack actions, oldest first
};

// One clause of a segment definition (DEFINE ... SPACE, ALIGN, ORG,
// NOSPAN) as the parser has read it.
struct SegmentClause {
  enum Type { Space, Align, Org, Nospan } type;
  TokenValue value;
};

struct MetricEntry {
  int32_t kind = 0;
  std::string name;
  int32_t count = 0;
};
