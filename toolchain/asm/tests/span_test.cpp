// Span-dependent jumps and branch padding, on statements built through the
// item and label routines as the encoders build them, settled by the final
// pass of the end of assembly.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "asm_context.h"
#include "data.h"
#include "driver.h"
#include "items.h"
#include "listing.h"
#include "objout.h"
#include "segments.h"
#include "span.h"
#include "structured.h"
#include "symbols.h"

namespace {

// One run's statements, built as the encoders and directives build them.
class Program {
 public:
  explicit Program(std::FILE* out, bool adl = false) {
    cx.out = out;
    cx.settings.cpu = 1;
    cx.source_name = "span.asm";
    set_output_names(cx);
    cx.adl = adl;
  }

  SymbolEntry* label(const std::string& name) {
    if (SymbolEntry* s = sym_lookup(cx, name, SYM_UNDEFINED)) return s;
    return sym_add(cx, name, SYM_UNDEFINED);
  }
  void define(const std::string& name) { define_label_entry(cx, label(name), SCOPE_LOCAL); }

  // An instruction of constant bytes.
  StatementRecord* code(std::vector<int> bytes, int instruction = 0) {
    for (size_t i = 0; i < bytes.size(); ++i) add_field(cx, int(8 * i), 8, make_const(bytes[i]));
    cx.current_instruction = instruction;
    close_item(cx);
    return cx.last_statement;
  }
  // A short jump as the encoders leave it: the opcode, then the target
  // minus the end of the statement.
  StatementRecord* jump(int opcode, const std::string& target, int instruction = kInstrJr) {
    add_field(cx, 0, 8, make_const(opcode));
    ExprRef end = make_expr(cx, OP_ADD, make_expr(cx, OP_PC), make_expr(cx, OP_STMT_SIZE));
    add_field(cx, 8, 8, make_expr(cx, OP_SUB, make_symbol_ref(cx, label(target)), end));
    cx.current_instruction = instruction;
    close_item(cx);
    return cx.last_statement;
  }
  void reserve(int bytes) {
    if (bytes <= 0) return;
    ExprRef n = make_const(bytes);
    allocate_block(cx, DATA_BYTE, &n);
  }
  void data_byte(int value) {
    cx.data_list.push_back(DataEntry{1, 8, make_const(value)});
    close_data(cx, DATA_BYTE, true);
  }
  void settle() {
    cx.phase = AsmPhase::EndOfAssembly;
    finalise_statements(cx, true);
  }
  // The item's bytes in hexadecimal, with the current values of fields
  // that stay expressions (addresses in a relocatable segment).
  std::string bytes(const StatementRecord* r) {
    int end = 0;
    std::vector<uint8_t> b = item_bits(cx, *r, &end);
    std::string s;
    char buf[4];
    for (int i = 0; i < end / 8; ++i) {
      std::snprintf(buf, sizeof buf, "%02X", b[size_t(i)]);
      s += buf;
    }
    return s;
  }

  AsmContext cx;
};

class SpanTest : public ::testing::Test {
 protected:
  void SetUp() override { out_ = std::tmpfile(); }
  void TearDown() override { std::fclose(out_); }
  std::FILE* out_ = nullptr;
};

// Reach of JR: +127 and -128 stay short, +128 and -129 become JP with a
// 16-bit address (24-bit in ADL mode).
TEST_F(SpanTest, ForwardAndBackwardReach) {
  struct Case {
    int distance;  // from the end of the jump to the target
    bool adl;
    const char* expect;
  } cases[] = {
      {127, false, "187F"},  {128, false, "C38300"},  {128, true, "C3840000"},
      {-128, false, "1880"}, {-129, false, "C30000"}, {-129, true, "C3000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.distance << (c.adl ? " ADL" : ""));
    Program p(out_, c.adl);
    StatementRecord* j;
    if (c.distance > 0) {
      j = p.jump(0x18, "T");
      p.reserve(c.distance);
      p.define("T");
    } else {
      p.define("T");
      p.reserve(-c.distance - 2);
      j = p.jump(0x18, "T");
    }
    p.settle();
    EXPECT_EQ(p.bytes(j), c.expect);
    EXPECT_EQ(j->size * 2u, std::string(c.expect).size());
    EXPECT_EQ(p.cx.errors, 0);
  }
}

TEST_F(SpanTest, AJumpThatNoLongerReachesAfterAnotherGrewGrowsInTheNextPass) {
  Program p(out_);
  StatementRecord* first = p.jump(0x18, "X");  // reaches X exactly (127)
  p.reserve(100);
  StatementRecord* second = p.jump(0x20, "Z");  // 128: grows, and moves X
  p.reserve(25);
  p.define("X");
  p.reserve(103);
  p.define("Z");
  p.settle();
  EXPECT_EQ(p.bytes(first), "C38300");
  EXPECT_EQ(p.bytes(second), "C2EA00");
  EXPECT_EQ(second->location, 103u);
  EXPECT_EQ(p.label("X")->offset, 0x83u);
  EXPECT_EQ(p.label("Z")->offset, 0xEAu);
  EXPECT_EQ(p.cx.current_segment->seg->location, 0xEAu);
}

// Random segments of code, reserved space, alignments and jumps to labels
// before and after them, sized by the assembler and by a small model of
// the same rule: in passes over the jumps in order, a jump whose target is
// out of reach in the layout as it stands grows, and every place after it
// is laid out again from the sizes.
TEST_F(SpanTest, RandomSegmentsSizeAsTheLayoutModelSays) {
  struct Element {
    enum Kind { Code, Reserve, Align, Label, Jump } kind;
    int n = 0;  // bytes, alignment, label number, or the jump's target label
    bool djnz = false;
    StatementRecord* record = nullptr;
  };
  std::mt19937 random(16);
  for (int round = 0; round < 150; ++round) {
    SCOPED_TRACE(round);
    int labels = 4 + int(random() % 40);
    int reach = int(random() % 3);  // how far the jumps' targets lie
    std::vector<Element> program;
    int defined = 0;
    int length = 20 + int(random() % 300);
    for (int i = 0; i < length; ++i) {
      int pick = int(random() % 100);
      if (pick < 15 && defined < labels) program.push_back({Element::Label, defined++});
      else if (pick < 40) {
        int target = reach == 0 ? std::min(labels - 1, defined + int(random() % 2)) : int(random() % labels);
        program.push_back({Element::Jump, target, random() % 3 == 0});
      } else if (pick < 48) program.push_back({Element::Reserve, int(random() % (reach == 2 ? 120 : 30))});
      else if (pick < 53) program.push_back({Element::Align, 1 << (1 + random() % 5)});
      else program.push_back({Element::Code, 1 + int(random() % 4)});
    }
    while (defined < labels) program.push_back({Element::Label, defined++});

    Program p(out_, round % 4 == 3);
    for (Element& e : program) {
      switch (e.kind) {
        case Element::Code: e.record = p.code(std::vector<int>(size_t(e.n), 0)); break;
        case Element::Reserve: p.reserve(e.n); break;
        case Element::Align:  // as the directive does
          clear_pending_labels(p.cx);
          align_statement(p.cx, e.n);
          break;
        case Element::Label: p.define("T" + std::to_string(e.n)); break;
        case Element::Jump:
          e.record = p.jump(e.djnz ? 0x10 : 0x18, "T" + std::to_string(e.n), e.djnz ? kInstrDjnz : kInstrJr);
          break;
      }
    }
    p.settle();

    // The model: sizes of the jumps, places laid out from them.
    const int address = round % 4 == 3 ? 3 : 2;
    std::vector<bool> grown(program.size(), false);
    std::vector<int64_t> at(program.size()), place(static_cast<size_t>(labels));
    auto lay_out = [&] {
      int64_t here = 0;
      for (size_t i = 0; i < program.size(); ++i) {
        const Element& e = program[i];
        at[i] = here;
        switch (e.kind) {
          case Element::Code:
          case Element::Reserve: here += e.n; break;
          case Element::Align: here = (here + e.n - 1) / e.n * e.n; break;
          case Element::Label: place[size_t(e.n)] = here; break;
          case Element::Jump: here += !grown[i] ? 2 : (e.djnz ? 2 : 1) + address; break;
        }
      }
    };
    lay_out();
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t i = 0; i < program.size(); ++i) {
        if (program[i].kind != Element::Jump || grown[i]) continue;
        int64_t d = place[size_t(program[i].n)] - (at[i] + 2);
        if (d >= -128 && d <= 127) continue;
        grown[i] = true;
        changed = true;
        lay_out();
      }
    }
    for (size_t i = 0; i < program.size(); ++i) {
      const Element& e = program[i];
      if (e.kind == Element::Label) {
        EXPECT_EQ(p.label("T" + std::to_string(e.n))->offset, uint32_t(at[i])) << i;
      }
      if (e.record) {
        EXPECT_EQ(e.record->location, uint32_t(at[i])) << i;
      }
      if (e.kind == Element::Jump) {
        EXPECT_EQ(e.record->size, grown[i] ? (e.djnz ? 2 : 1) + address : 2) << i;
      }
    }
    int64_t end = 0;
    lay_out();
    for (size_t i = 0; i < program.size(); ++i) {
      const Element& e = program[i];
      end = e.kind == Element::Align ? (at[i] + e.n - 1) / e.n * e.n
            : e.kind == Element::Label
                ? end
                : at[i] + (e.kind == Element::Jump ? (grown[i] ? (e.djnz ? 2 : 1) + address : 2) : e.n);
    }
    EXPECT_EQ(p.cx.current_segment->seg->location, uint32_t(end));
    EXPECT_EQ(p.cx.errors, 0);
  }
}

TEST_F(SpanTest, DjnzBecomesDecAndJumpAndLaterLabelsMove) {
  for (bool adl : {false, true}) {
    Program p(out_, adl);
    StatementRecord* j = p.jump(0x10, "FAR", kInstrDjnz);
    p.reserve(200);
    p.define("FAR");
    p.settle();
    EXPECT_EQ(p.bytes(j), adl ? "05C2CD0000" : "05C2CC00");
    EXPECT_EQ(p.label("FAR")->offset, adl ? 205u : 204u);
  }
}

// Jumps of every kind, several of each, grown in one run: each takes the
// absolute form of its kind with its own target's address, as a small table
// of the long forms says (the first grown jump of a kind is encoded, the
// next ones copy its form).
TEST_F(SpanTest, EveryJumpOfAKindGrowsToItsOwnTarget) {
  struct Kind {
    int opcode, instruction;
    const char* prefix;  // the long form's bytes before the address
  } kinds[] = {
      {0x18, kInstrJr, "C3"}, {0x20, kInstrJr, "C2"},     {0x28, kInstrJr, "CA"}, {0x30, kInstrJr, "D2"},
      {0x38, kInstrJr, "DA"}, {0x10, kInstrDjnz, "05C2"}, {0x18, kInstrJr, "C3"},
  };
  for (bool adl : {false, true}) {
    SCOPED_TRACE(adl ? "ADL" : "Z80");
    Program p(out_, adl);
    struct Jump {
      StatementRecord* record;
      std::string target;
      const char* prefix;
    };
    std::vector<Jump> jumps;
    for (int round = 0; round < 3; ++round)
      for (const Kind& k : kinds) {
        char target[16];
        std::snprintf(target, sizeof target, "T%zu", jumps.size());
        jumps.push_back({p.jump(k.opcode, target, k.instruction), target, k.prefix});
        p.code({0});
      }
    p.reserve(300);
    for (size_t i = 0; i < jumps.size(); ++i) {
      p.define(jumps[i].target);
      p.reserve(int(i % 5) + 1);
    }
    p.settle();
    EXPECT_EQ(p.cx.errors, 0);
    for (const Jump& j : jumps) {
      const uint32_t at = p.label(j.target)->offset;
      char address[8];
      if (adl) std::snprintf(address, sizeof address, "%02X%02X%02X", at & 0xFF, (at >> 8) & 0xFF, (at >> 16) & 0xFF);
      else std::snprintf(address, sizeof address, "%02X%02X", at & 0xFF, (at >> 8) & 0xFF);
      EXPECT_EQ(p.bytes(j.record), std::string(j.prefix) + address) << j.target;
    }
  }
}

TEST_F(SpanTest, JumpsToExternalsOrOtherSegmentsAreAlwaysLong) {
  for (bool sdiopt : {true, false}) {
    Program p(out_);
    p.cx.settings.sdiopt = sdiopt;
    p.define("ELSEWHERE");  // in CODE
    define_label_entry(p.cx, p.label("EXT"), SCOPE_EXTERNAL);
    switch_segment_by_name(p.cx, "DATA", true);
    StatementRecord* to_ext = p.jump(0x28, "EXT");
    StatementRecord* to_other = p.jump(0x38, "ELSEWHERE");
    p.settle();
    EXPECT_EQ(to_ext->size, 3);
    ASSERT_FALSE(to_ext->fields.empty());
    EXPECT_EQ(to_ext->fields.front().value->value, 0xCA);
    EXPECT_EQ(p.bytes(to_other).substr(0, 2), "DA");
    EXPECT_EQ(to_other->location, 3u);
    EXPECT_EQ(p.cx.errors, 0);
  }
}

TEST_F(SpanTest, WithoutSdioptOutOfRangeIsError535AndStaysShort) {
  Program p(out_);
  p.cx.settings.sdiopt = false;
  StatementRecord* j = p.jump(0x18, "FAR");
  p.reserve(300);
  p.define("FAR");
  p.settle();
  EXPECT_EQ(j->size, 2);
  EXPECT_GE(p.cx.errors, 1);
  ASSERT_FALSE(j->messages.empty());
  EXPECT_EQ(j->messages.back(), "ERROR (535) Range Error\n");
}

TEST_F(SpanTest, PaddingFollowsTheModeOfEachItem) {
  Program p(out_);
  set_padbranch_mode(p.cx, 1);
  StatementRecord* jp = p.code({0xC3, 0x34, 0x12}, kInstrJp);
  StatementRecord* nop = p.code({0x00});
  StatementRecord* call = p.code({0xCD, 0x00, 0x00}, 9);
  p.code({0x00});
  StatementRecord* jr = p.jump(0x18, "HERE");
  p.define("HERE");
  StatementRecord* after_jr = p.code({0x00});
  StatementRecord* jp_before_data = p.code({0xC3, 0x00, 0x00}, kInstrJp);
  p.data_byte(7);
  set_padbranch_mode(p.cx, 0);
  StatementRecord* jp_off = p.code({0xC3, 0x00, 0x00}, kInstrJp);
  p.code({0x00});
  set_padbranch_mode(p.cx, 1);
  StatementRecord* last = p.code({0xC3, 0x00, 0x00}, kInstrJp);
  p.settle();
  EXPECT_TRUE(item_is_padded(*jp));
  EXPECT_EQ(jp->size, 4);
  EXPECT_EQ(item_size_without_pad(*jp), 3);
  EXPECT_EQ(p.bytes(jp), "C3341200");
  EXPECT_EQ(nop->location, 4u);  // moved behind the pad
  EXPECT_FALSE(item_is_padded(*call));
  // The pad is not part of the jump's reach: the label behind it is the target.
  EXPECT_TRUE(item_is_padded(*jr));
  EXPECT_EQ(p.bytes(jr), "180100");
  EXPECT_EQ(after_jr->location, jr->location + 3);
  EXPECT_FALSE(item_is_padded(*jp_before_data));
  EXPECT_FALSE(item_is_padded(*jp_off));
  EXPECT_FALSE(item_is_padded(*last));
  EXPECT_TRUE(unpad_branch(p.cx, jp));
  EXPECT_EQ(jp->size, 3);
  EXPECT_FALSE(unpad_branch(p.cx, jp));
}

TEST_F(SpanTest, FirstSymbolWalksLeftOperandsFirst) {
  Program p(out_);
  SymbolEntry* a = p.label("A");
  SymbolEntry* b = p.label("B");
  ExprRef e = make_expr(p.cx, OP_SUB, make_expr(p.cx, OP_NEG, make_symbol_ref(p.cx, a)), make_symbol_ref(p.cx, b));
  const AsmExpr* s = first_symbol_in_expression(e.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->symbol, a);
  EXPECT_EQ(first_symbol_in_expression(make_const(4).get()), nullptr);
}

}  // namespace

namespace {

TEST(SpanNumbers, InstructionNumbersMatchTheEncoderTable) {
  AsmContext cx;
  ASSERT_NE(cx.instruction_entry, nullptr);
  const void* jr = cx.instruction_entry(cx, kInstrJr);
  ASSERT_NE(jr, nullptr);
  StatementRecord r;
  r.instruction = jr;
  EXPECT_EQ(item_instruction_number(r), kInstrJr);
  r.instruction = cx.instruction_entry(cx, kInstrDjnz);
  EXPECT_EQ(item_instruction_number(r), kInstrDjnz);
  r.instruction = nullptr;
  EXPECT_EQ(item_instruction_number(r), -1);
}

}  // namespace

namespace {

TEST(StructuredBranches, RelationThreeMakesTwoJumpsAndALabelEachGrowingOnItsOwn) {
  std::FILE* out = std::tmpfile();
  Program p(out);
  ExprRef target = make_symbol_ref(p.cx, p.label("T"));
  encode_structured_branch(p.cx, target, 3, "__SA1");
  StatementRecord* second = p.cx.last_statement;
  ASSERT_EQ(second->kind, STMT_LABEL);  // the generated label closes the pair
  second = second->prev_in_segment;
  StatementRecord* first = second->prev_in_segment;
  p.reserve(200);
  p.define("T");
  // The caller's own jump: built open, flushed and closed by the caller.
  encode_structured_branch(p.cx, target, 0);
  apply_pack_actions(p.cx, branch_scratch(p.cx), 0, 0);
  close_item(p.cx);
  StatementRecord* back = p.cx.last_statement;
  p.settle();
  EXPECT_EQ(p.bytes(first), "2803");     // over the grown second jump
  EXPECT_EQ(p.bytes(second), "D2CD00");  // JR NC became JP NC
  EXPECT_EQ(p.bytes(back), "18FE");      // to T, just before it
  EXPECT_EQ(item_instruction_number(*first), kInstrJr);
  EXPECT_EQ(p.label("__SA1")->offset, 5u);
  std::fclose(out);
}

}  // namespace
