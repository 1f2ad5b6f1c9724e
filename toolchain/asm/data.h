// Data statements and their initialisers: escaped strings, data kinds,
// initialiser lists, target byte order and fractions.
//
// Layer: statements (README.md).
#pragma once
#include <string>
#include <string_view>

#include "asm_context.h"

// Data kinds set by the data directives.
enum DataKind : int {
  DATA_ASCII_PREPARED = 0,
  DATA_BYTE = 1,
  DATA_WORD = 3,
  DATA_LONG = 5,
  DATA_FLOAT = 9,
  DATA_DOUBLE = 10,
  DATA_UBFRACT = 12,
  DATA_BFRACT = 13,
  DATA_UFRACT = 14,
  DATA_FRACT = 15,
  DATA_ULFRACT = 16,
  DATA_LFRACT = 17,
  DATA_DBYTE = 18,
  DATA_ASCII = 20,
  DATA_ASCIZ = 21,
  DATA_SPACE = 22,
  DATA_BES = 23,
  DATA_WORD24 = 24,
};

const std::string& decode_escapes(AsmContext& cx, std::string_view text);
ExprRef string_list_expr(AsmContext& cx, std::string_view text);  // a quoted string in a data list
// A quoted string as an operand's value: its characters as a list.
ExprRef string_to_expression(AsmContext& cx, std::string_view text);

void add_initialiser(AsmContext& cx, ExprRef& value, ExprRef* repeat);
void flatten_list(AsmContext& cx, const AsmExpr* e, std::vector<ExprRef>& out);
void check_repeat(AsmContext& cx, ExprRef& value);
void data_statement(AsmContext& cx, int kind, ExprRef* block_count);
void data_single(AsmContext& cx, int kind, const ExprRef& value);
void data_reserve(AsmContext& cx, int kind);
void close_data(AsmContext& cx, int kind, bool set_labels);
void convert_initialiser(AsmContext& cx, ExprRef& value, int kind);
ExprRef order_value(AsmContext& cx, const ExprRef& value, int kind);
int element_size(int kind);
uint32_t double_word_to_ieee(int which, uint32_t first, uint32_t second);
int32_t data_size(AsmContext& cx, const std::vector<DataEntry>& list);
int label_type_of(int kind);

int float_to_ufract(const SoftFloat& f, uint32_t* out);
int float_to_fract(const SoftFloat& f, int32_t* out);
int32_t fract_negate(int32_t a);
int32_t fract_add(int32_t a, int32_t b);
int32_t fract_subtract(int32_t a, int32_t b);
int fract_compare(int32_t a, int32_t b);
uint32_t fract_double(uint32_t a);
uint32_t fract_halve(uint32_t a);
uint32_t ufract_multiply(uint32_t a, uint32_t b);
int32_t fract_multiply(int32_t a, int32_t b);
uint32_t ufract_divide(uint32_t a, uint32_t b);
int32_t fract_divide(int32_t a, int32_t b);
SoftFloat ufract_to_float(uint32_t a);
SoftFloat fract_to_float(int32_t a);
std::string fract_to_text(int32_t a, bool is_signed);

// Byte image of a data statement's constant entries, in memory order.
std::vector<uint8_t> data_to_bytes(const std::vector<DataEntry>& list);
void fold_data_entries(AsmContext& cx, std::vector<DataEntry>& entries);
void trace_data(AsmContext& cx, std::FILE* out, const std::vector<DataEntry>& entries);
