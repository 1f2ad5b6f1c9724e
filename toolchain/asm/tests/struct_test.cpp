// Structures: field offsets and sizes, unions, TAG inside and outside a
// structure, WITH name resolution and the structure errors.
#include "directive_fixture.h"

namespace {

using StructTest = DirectiveRun;

const char* const kStructRec =
    "REC STRUCT\n"
    "fa DS 2\n"
    "fb DS 1\n"
    "recsz ENDSTRUCT\n";

TEST_F(StructTest, OffsetsAndSize) {
  ASSERT_EQ(assemble(std::string(kStructRec) + " DB 7\n"), 0) << output();
  EXPECT_EQ(value("REC.fa"), 0);
  EXPECT_EQ(value("REC.fb"), 2);
  EXPECT_EQ(value("recsz"), 3);
  // The declaration places nothing.
  EXPECT_EQ(bytes(), (Bytes{7}));
}

TEST_F(StructTest, UnionMembersOverlap) {
  ASSERT_EQ(assemble("UNI UNION\n"
                     "fw DS 2\n"
                     "fc DS 1\n"
                     "unisz ENDSTRUCT\n"),
            0)
      << output();
  EXPECT_EQ(value("UNI.fw"), 0);
  EXPECT_EQ(value("UNI.fc"), 0);
  EXPECT_EQ(value("unisz"), 2);
}

TEST_F(StructTest, TagOutsideAStructure) {
  ASSERT_EQ(assemble(" ORG 100h\n" + std::string(kStructRec) +
                     " DB 1\n"
                     " DW obj.fb\n"  // referenced before the TAG
                     "obj DS 3\n"
                     "obj TAG REC\n"
                     " DW obj.fa\n"),
            0)
      << output();
  EXPECT_EQ(value("obj"), 0x103);
  EXPECT_EQ(value("obj.fa"), 0x103);
  EXPECT_EQ(value("obj.fb"), 0x105);
  Bytes b = bytes();
  ASSERT_GE(b.size(), 5u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{1, 0x05, 0x01}));
  EXPECT_EQ(Bytes(b.end() - 2, b.end()), (Bytes{0x03, 0x01}));
}

TEST_F(StructTest, TagInsideAStructureReservesSpace) {
  ASSERT_EQ(assemble(std::string(kStructRec) + "TT STRUCT\n"
                                               "hh DS 1\n"
                                               "yy TAG REC\n"
                                               "zz TAG REC 4\n"
                                               "ttsz ENDSTRUCT\n"
                                               "A2 STRUCT\n"
                                               " ALIGN 2\n"
                                               "pp DS 3\n"
                                               "a2size ENDSTRUCT\n"
                                               "T2 STRUCT\n"
                                               "qq TAG A2 4\n"
                                               "t2size ENDSTRUCT\n"),
            0)
      << output();
  EXPECT_EQ(value("TT.yy"), 1);
  EXPECT_EQ(value("TT.yy.fa"), 1);
  EXPECT_EQ(value("TT.yy.fb"), 3);
  EXPECT_EQ(value("TT.zz"), 4);
  EXPECT_EQ(value("ttsz"), 4 + 12);
  EXPECT_EQ(value("a2size"), 4);
  EXPECT_EQ(value("t2size"), 16);
}

TEST_F(StructTest, WithResolvesFieldNames) {
  ASSERT_EQ(assemble(" ORG 0\n" + std::string(kStructRec) +
                     "REC2 STRUCT\n"
                     "fb DS 4\n"
                     "rec2sz ENDSTRUCT\n"
                     " DB 0\n"
                     "obj DS 3\n"
                     "obj TAG REC\n"
                     "obj2 DS 4\n"
                     "obj2 TAG REC2\n"
                     " WITH obj\n"
                     " WITH obj2\n"
                     " DB fb\n"
                     " ENDWITH obj2\n"
                     " DB fb\n"
                     " ENDWITH\n"),
            0)
      << output();
  // Inside both, the innermost object wins and the other is named.
  EXPECT_NE(output().find("WARNING (572) fb ambiguous, using obj2.fb, not obj.fb"), std::string::npos) << output();
  std::vector<uint8_t> b = bytes();
  ASSERT_GE(b.size(), 3u);
  EXPECT_EQ(b[b.size() - 2], 4);  // obj2.fb: obj2 is at 4
  EXPECT_EQ(b[b.size() - 1], 3);  // obj.fb: obj at 1, fb at 2
}

TEST_F(StructTest, Errors) {
  std::string open_withs = "obj DS 1\n";
  for (int k = 0; k < 65; ++k) open_withs += " WITH obj\n";
  struct Case {
    std::string source;
    const char* message;
  } cases[] = {
      {"S1 STRUCT\nS2 STRUCT\n ENDSTRUCT\n ENDSTRUCT\n", "ERROR (574) Nested STRUCT definitions are not permitted"},
      {" ENDSTRUCT\n", "ERROR (579) Not inside a structure definition"},
      {"obj DS 1\nobj TAG nothing\n", "ERROR (579) nothing is not a structure or union name"},
      {"S1 STRUCT\n SEGMENT CODE\n ENDSTRUCT\n",
       "ERROR (577) segment changes are not permitted within structure declarations"},
      {"S1 STRUCT\nEQ1 EQU 3\n ENDSTRUCT\n", "ERROR (577) Equates are not permitted within structure declarations"},
      {" ENDWITH\n", "ERROR (573) No active WITH statement"},
      {"S1 STRUCT LATER\n ENDSTRUCT\nLATER:\n", "ERROR (507) Structure offset must be constant"},
      {"obj DS 1\nS1 STRUCT : obj\n ENDSTRUCT\n", "ERROR (579) obj is not a structure name"},
      // A structure tagged inside itself would grow with each instance.
      {"S1 STRUCT\nfa DS 1\nobj TAG S1\n ENDSTRUCT\n", "ERROR (579) S1 cannot be tagged within its own declaration"},
      {open_withs, "ERROR (573) More than 64 nested WITH statements"},
  };
  for (const Case& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    EXPECT_LT(assemble(c.source), 0) << c.source;
    EXPECT_NE(output().find(c.message), std::string::npos) << c.source << output();
  }
  std::fclose(out_);
  out_ = std::tmpfile();
  EXPECT_EQ(assemble("S1 STRUCT\n ENDSTRUCT S2\n"), 0);
  EXPECT_NE(output().find("WARNING (578) Structure name missmatch for struct S1"), std::string::npos) << output();
}

// A structure of alignment 2 (size 4) and one of alignment 3 (size 3).
const char* const kAlignedRecs =
    "A2 STRUCT\n"
    " ALIGN 2\n"
    "pp DS 3\n"
    "a2size ENDSTRUCT\n"
    "A3 STRUCT\n"
    " ALIGN 3\n"
    "ab DS 1\n"
    "a3size ENDSTRUCT\n";

// A typed object whose structures ask for an alignment gets a padding record
// in front of its statement, and what follows it moves by the padding.
TEST_F(StructTest, TypedObjectsAreAligned) {
  struct Case {
    const char* source;
    std::vector<std::pair<const char*, int64_t>> values;
  } cases[] = {
      // The TAG line labels the object: it and later statements start aligned.
      {" ORG 100h\n DB 1\nobj TAG A2\n DB 2\nafter DB 3\n", {{"obj", 0x102}, {"obj.pp", 0x102}, {"after", 0x103}}},
      // An object placed earlier: its block and everything after it move.
      {" ORG 100h\n DB 1\nobj DS 3\n DB 2\nlater DB 4\nobj TAG A2\n",
       {{"obj", 0x102}, {"obj.pp", 0x102}, {"later", 0x106}}},
      // Two structures: the object suits both (a multiple of 6).
      {" ORG 0\n DB 1\nobj DS 1\nobj TAG A2\nobj TAG A3\nnext DB 5\n",
       {{"obj", 6}, {"obj.pp", 6}, {"obj.ab", 6}, {"next", 7}}},
      // Inside a structure the field is aligned and the structure takes the
      // alignment, so its size is rounded up too.
      {"T3 STRUCT\nhh DS 1\nqq TAG A2\nt3size ENDSTRUCT\n", {{"T3.qq", 2}, {"T3.qq.pp", 2}, {"t3size", 6}}},
      {"T4 STRUCT\nhh DS 1\nqq TAG A2 2\nss DS 1\nt4size ENDSTRUCT\n", {{"T4.qq", 2}, {"T4.ss", 10}, {"t4size", 12}}},
  };
  for (const Case& c : cases) {
    std::fclose(out_);
    out_ = std::tmpfile();
    ASSERT_EQ(assemble(std::string(kAlignedRecs) + c.source), 0) << c.source << output();
    for (const auto& [name, expected] : c.values) EXPECT_EQ(value(name), expected) << c.source << name;
    // One padding record per object, just before the object's label in its
    // segment's list and in the run's list, however often fields are settled.
    int pads = 0;
    for (StatementRecord* r = cx_->first_statement; r; r = r->next_in_run) {
      if (r->kind != STMT_TYPED_ALIGN) continue;
      ++pads;
      ASSERT_NE(r->next_in_run, nullptr) << c.source;
      EXPECT_EQ(r->next_in_run->kind, STMT_LABEL) << c.source;
      EXPECT_EQ(r->next_in_segment, r->next_in_run) << c.source;
      EXPECT_EQ(r->next_in_segment->prev_in_segment, r) << c.source;
    }
    EXPECT_EQ(pads, 1) << c.source;
  }
}

// In a relocatable segment the padding needs the segment itself aligned.
TEST_F(StructTest, TypedObjectAlignsItsSegment) {
  ASSERT_EQ(assemble(std::string(kAlignedRecs) + " DB 1\nobj TAG A2\n DW obj.pp\n"), 0) << output();
  EXPECT_EQ(value("obj"), 2);
  SymbolEntry* code = symbol("CODE");
  ASSERT_NE(code, nullptr);
  ASSERT_TRUE(code->seg);
  EXPECT_EQ(code->seg->alignment, 2);
  // The word after the object starts at the padded location.
  const StatementRecord* word = nullptr;
  for (StatementRecord* r = cx_->first_statement; r; r = r->next_in_run)
    if (r->kind == STMT_DATA) word = r;
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->location, 2u);
}

TEST_F(StructTest, BasedAndOffsetStructures) {
  ASSERT_EQ(assemble(std::string(kStructRec) + "DER STRUCT : REC\n"
                                               "fc DS 1\n"
                                               "dersz ENDSTRUCT\n"
                                               "OFS STRUCT 10\n"
                                               "o1 DS 1\n"
                                               "ofssz ENDSTRUCT\n"),
            0)
      << output();
  EXPECT_EQ(value("DER.fc"), 3);
  EXPECT_EQ(value("dersz"), 4);
  EXPECT_EQ(value("OFS.o1"), 10);
  EXPECT_EQ(value("ofssz"), 11);
}

}  // namespace
