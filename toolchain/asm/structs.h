// Structures: STRUCT and UNION declare record layouts whose fields are
// labels with offsets, ENDSTRUCT closes them, TAG gives a label a structure
// type (which makes "label.field" names available) and WITH lets field
// names be written without the object prefix. A structure is an absolute
// segment whose labels are its fields, so the location counter measures
// the offsets.
//
// Layer: statements (README.md).
#pragma once
#include <string>

#include "asm_context.h"

enum StructOperand { STRUCT_NO_OFFSET = 0, STRUCT_OFFSET = 1, STRUCT_BASE = 2 };

void begin_struct(AsmContext& cx, TokenValue& name, TokenValue* operand, int operand_form, int kind);
void end_struct(AsmContext& cx, TokenValue& label, TokenValue* name);
void tag_object(AsmContext& cx, TokenValue& label, TokenValue& structure, TokenValue* repeat);
void instantiate_fields(AsmContext& cx, SymbolEntry* object, bool create);
void instantiate_all_fields(AsmContext& cx);
void with_begin(AsmContext& cx, TokenValue& object);
void with_end(AsmContext& cx, TokenValue* name);
// The name to use for an identifier under the WITH scopes.
std::string resolve_with(AsmContext& cx, const std::string& name);
// Error 577 with `what` while a structure is open.
void not_in_struct_error(AsmContext& cx, const char* what);
// The entry a label defined on a source line stands for: inside an open
// structure the field "STRUCT.name", recorded among its fields.
SymbolEntry* struct_field_label(AsmContext& cx, SymbolEntry* label);
// Whether a structure directive token follows: its rule takes the line's
// label as its own operand.
bool is_struct_directive_token(int code);
// The size of a closed structure.
int32_t struct_size(const SymbolEntry* structure);
