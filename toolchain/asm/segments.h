// Address spaces, segments, the location counter, ORG, alignment and block
// allocation.
//
// Layer: statements (README.md).
#pragma once
#include <string>
#include <vector>

#include "asm_context.h"

SymbolEntry* create_address_space(AsmContext& cx, const std::string& name, int units, const char* letter);
SymbolEntry* create_segment(AsmContext& cx, const std::string& name, SymbolEntry* space);
// Creates RAM, ROM, EXTIO, INTIO, the six predefined segments and REGDIR.
void create_predefined_segments(AsmContext& cx);

void add_segment_clause(std::vector<SegmentClause>& list, const TokenValue& value, SegmentClause::Type type);
void append_segment_clauses(std::vector<SegmentClause>& first, std::vector<SegmentClause>& second);
void define_segment(AsmContext& cx, TokenValue* name, std::vector<SegmentClause>& clauses);
void switch_segment(AsmContext& cx, TokenValue& name);
void switch_segment_by_name(AsmContext& cx, const std::string& text, bool clear_pending);
void push_segment(AsmContext& cx);
void pop_segment(AsmContext& cx);
void org_directive(AsmContext& cx, ExprRef& value);
void make_org_segment(AsmContext& cx, uint32_t address);
void align_statement(AsmContext& cx, int32_t alignment);
// Moves the records after `statement` in its segment (and the segment's
// location) as `growth` more units at the statement make them: places
// move, alignments take up or give back room, labels follow.
void shift_following_statements(AsmContext& cx, StatementRecord* statement, int growth);
// Makes the segment's alignment the least multiple of its old one that the
// new one divides (an old alignment of 1 is replaced).
void raise_segment_alignment(Segment& seg, int32_t alignment);

// Block allocation kinds (data kinds of the block directives).
void allocate_block(AsmContext& cx, int kind, ExprRef* count);
void allocate_block_or_list(AsmContext& cx, int kind, ExprRef* count);
void item_add_size(AsmContext& cx, int units);
