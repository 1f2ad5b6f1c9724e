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
  ASSERT_EQ(assemble(std::string(kStructRec) +
                     "TT STRUCT\n"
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
  struct Case {
    const char* source;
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

TEST_F(StructTest, BasedAndOffsetStructures) {
  ASSERT_EQ(assemble(std::string(kStructRec) +
                     "DER STRUCT : REC\n"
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
