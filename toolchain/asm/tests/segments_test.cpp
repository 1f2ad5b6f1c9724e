// Segments: predefined set-up, definition clauses, the segment stack, ORG
// segments and block allocation.
#include "asm_fixture.h"
#include "data.h"
#include "record_list.h"
#include "segments.h"
#include "symbols.h"

namespace {

// Drives the segment routines directly on the fixture's assembler context, without any source
// text, and reads the results back from the current segment, the symbol entries and the captured
// messages. Errors and warnings add up in that context throughout a test, so each expected count
// includes the steps before it. Allocation and ORG cases also build on the location or segment
// left by the preceding call, which makes their order significant.
class SegmentsTest : public AsmFixture {};

TEST_F(SegmentsTest, PredefinedSetUp) {
  const char* spaces[] = {"RAM", "ROM", "EXTIO", "INTIO"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cx_.spaces[i]->name, spaces[i]);
  EXPECT_EQ(cx_.spaces[0]->space->units_per_address, 3);
  EXPECT_EQ(cx_.spaces[2]->space->letter, "E");
  const char* segments[] = {"__VECTORS", "STRSECT", "TEXT", "BSS", "DATA", "CODE"};
  // Indexes start at 1 while the array starts at 0: __VECTORS is 1 and CODE, the segment current
  // at start-up, is 6.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cx_.segments[i]->name, segments[i]);
    EXPECT_EQ(cx_.segments[i]->seg->index, i + 1);
  }
  EXPECT_EQ(cx_.current_segment->name, "CODE");
  EXPECT_EQ(sym_lookup(cx_, "BSS", SYM_SEGMENT)->seg->space->name, "RAM");
  EXPECT_EQ(sym_lookup(cx_, "REGDIR", SYM_STRING_EQU)->text, "base->name");
}

TEST_F(SegmentsTest, DefineWithClauses) {
  TokenValue n, org, align, space;
  n.symbol = sym_add(cx_, "vectors2", SYM_UNDEFINED);
  org.expr = make_const(5);
  align.expr = make_const(4);
  space.symbol = sym_lookup(cx_, "RAM", SYM_SPACE);
  std::vector<SegmentClause> clauses;
  add_segment_clause(clauses, space, SegmentClause::Space);
  add_segment_clause(clauses, org, SegmentClause::Org);
  add_segment_clause(clauses, align, SegmentClause::Align);
  // The alignment applies to the ORG value: 5 rounded up to a multiple of 4 gives 8, for both
  // start and location. The undefined symbol itself is turned into the segment, so n stays usable
  // for the switch below.
  define_segment(cx_, &n, clauses);
  ASSERT_EQ(n.symbol->kind, SYM_SEGMENT);
  EXPECT_EQ(n.symbol->seg->location, 8u);
  EXPECT_EQ(n.symbol->seg->start, 8u);
  EXPECT_EQ(n.symbol->seg->space->name, "RAM");
  TokenValue bad;
  bad.symbol = sym_add(cx_, "notaseg", SYM_UNDEFINED);
  switch_segment(cx_, bad);
  EXPECT_NE(output().find("ERROR (503) \"notaseg\" is not a segment name"), std::string::npos);
  switch_segment(cx_, n);
  EXPECT_EQ(cx_.current_segment, n.symbol);
  // The name ".data" selects the predefined DATA segment.
  switch_segment_by_name(cx_, ".data", true);
  EXPECT_EQ(cx_.current_segment->name, "DATA");
}

TEST_F(SegmentsTest, SegmentStack) {
  // The stack holds 25 entries. The 26th push is refused without storing anything, so 25 pops
  // succeed and only the next one underflows.
  for (int i = 0; i < 25; ++i) push_segment(cx_);
  EXPECT_EQ(cx_.errors, 0);
  push_segment(cx_);
  EXPECT_NE(output().find("ERROR (548) Segment stack overflow"), std::string::npos);
  for (int i = 0; i < 25; ++i) pop_segment(cx_);
  pop_segment(cx_);
  EXPECT_NE(output().find("ERROR (549) Segment stack underflow"), std::string::npos);
  EXPECT_EQ(cx_.errors, 2);
}

TEST_F(SegmentsTest, OrgSegments) {
  cx_.source_name = "prog.asm";
  ExprRef a = make_const(0x1000);
  org_directive(cx_, a);
  // The name is copied because the next ORG makes another segment current.
  std::string first = cx_.current_segment->name;
  ExprRef b = make_const(0x2000);
  org_directive(cx_, b);
  std::string second = cx_.current_segment->name;
  EXPECT_EQ(first.substr(0, 6), "$$$org");
  EXPECT_EQ(first.size(), 14u);
  EXPECT_NE(first, second);
  // Within one source, only the last of the 14 characters tells the two names apart.
  EXPECT_EQ(first.substr(0, 13), second.substr(0, 13));
  EXPECT_EQ(cx_.current_segment->seg->location, 0x2000u);
  EXPECT_TRUE(cx_.current_segment->seg->absolute);
  // The names follow the main source name.
  AsmContext other;
  other.out = out_;
  other.settings.cpu = 1;
  set_output_names(other);
  other.source_name = "other.asm";
  ExprRef c = make_const(0x1000);
  org_directive(other, c);
  EXPECT_NE(other.current_segment->name, first);
  // A forward reference cannot be an ORG.
  ExprRef fwd = make_symbol_ref(cx_, sym_add(cx_, "later", SYM_UNDEFINED));
  org_directive(cx_, fwd);
  EXPECT_NE(output().find("ERROR (507) Forward referenced labels not allowed in this expression"), std::string::npos);
}

TEST_F(SegmentsTest, BlockAllocation) {
  Segment& s = current_seg(cx_);
  ExprRef n = make_const(12);
  // The count is in bits for this kind: 12 bits round up to 2 bytes.
  allocate_block(cx_, DATA_SPACE, &n);
  EXPECT_EQ(s.location, 2u);
  TokenValue l;
  l.symbol = sym_add(cx_, "last", SYM_UNDEFINED);
  define_label(cx_, l, SYM_LABEL, SCOPE_LOCAL);
  // The label was defined at 2; the 2-byte block ends at 4, and the label is moved to 4 - 1 = 3.
  allocate_block(cx_, DATA_BES, &n);
  EXPECT_EQ(s.location, 4u);
  EXPECT_EQ(l.symbol->offset, 3u);  // on the block's last unit
  ExprRef four = make_const(4);
  // Four 3-byte items take 12 bytes, from 4 to 16.
  allocate_block(cx_, DATA_WORD24, &four);
  EXPECT_EQ(s.location, 16u);
  ExprRef zero = make_const(0);
  allocate_block(cx_, DATA_BYTE, &zero);
  EXPECT_EQ(s.location, 16u);
  EXPECT_NE(output().find("WARNING (508) Block allocation size of 0 encountered"), std::string::npos);
  EXPECT_EQ(cx_.warnings, 1);
  // A count written as a label difference is settled now: 3 words.
  TokenValue a, b;
  a.symbol = sym_add(cx_, "a1", SYM_UNDEFINED);
  b.symbol = sym_add(cx_, "b1", SYM_UNDEFINED);
  define_label(cx_, a, SYM_LABEL, SCOPE_LOCAL);
  // Moving the location by hand puts a1 at 16 and b1 at 19, so the difference is 3 and the words
  // take 6 bytes, up to 25.
  s.location += 3;
  define_label(cx_, b, SYM_LABEL, SCOPE_LOCAL);
  ExprRef diff = make_expr(cx_, OP_SUB, make_symbol_ref(cx_, b.symbol), make_symbol_ref(cx_, a.symbol));
  uint32_t before = s.location;
  allocate_block_or_list(cx_, DATA_WORD, &diff);
  EXPECT_EQ(s.location, before + 6);
  EXPECT_EQ(cx_.last_statement->kind, STMT_COMPUTED_BLOCK);
  EXPECT_EQ(cx_.errors, 0);
  // A count whose block has more bits than 32 bits hold: an error, no block.
  before = s.location;
  ExprRef huge = make_const(503316479);
  allocate_block(cx_, DATA_BYTE, &huge);
  // The refused block must leave the location at 25, not partly advanced.
  EXPECT_EQ(s.location, before);
  EXPECT_NE(output().find("ERROR (520) Constant overflow"), std::string::npos) << output();
  EXPECT_EQ(cx_.errors, 1);
}

}  // namespace
