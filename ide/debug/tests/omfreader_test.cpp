// The debug-information reader on files written record by record: the
// header and its parts, modules, sections, functions and lines, types and
// their state table, the external part, and every malformed record the
// reader reports, with what it keeps of a file it stops in.
#include <cstdio>
#include <functional>

#include "debug_fixture.h"

using namespace debugtest;

namespace {

// Each test writes an object file at lod, record by record through OmfFile or as raw bytes, then
// calls load and compares the model under debugInfoModel() and the text in debuggerLines() with
// what was written. An OmfFile is closed or goes out of scope before load opens the same path. The
// project made in SetUp matters because a module record whose source file cannot be found gets no
// module of its own. Messages pile up in broker until it is cleared, so tests that check several
// loads clear it in between.
class Reader : public DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        // The tests need a project whose members are real files, since module names are looked up
        // against them. A fatal failure here keeps the test body from running.
        ASSERT_NE(create("p"), nullptr);
        asmPath = write("a.asm", " NOP\n");
        addMember("a.asm");
        write("b.asm", " NOP\n");
        addMember("b.asm");
        cPath = write("m.c", "int x;\n");
        addMember("m.c");
        lod = (work / "t.lod").string();
        // Whatever creating the project and adding members reported is dropped here, so the exact
        // message counts in the tests cover load alone.
        broker.clear();
    }
    // Builds an expected message from a format that must hold exactly one conversion for a long,
    // such as %08lx: position 0x4a gives "Address=0000004a". Text beyond 159 characters would be
    // cut.
    static std::string at(const char* format, long position) {
        char text[160];
        std::snprintf(text, sizeof text, format, position);
        return text;
    }
    bool said(const std::string& text) {
        for (const std::string& l : debuggerLines())
            if (l == text) return true;
        return false;
    }
    DebugModule* root() { return debugInfoModel().root; }
    // Walks the next links, so a null head gives 0. The list must end in null; a cycle would hang
    // the test.
    static int count(DebugLine* l) {
        int n = 0;
        for (; l; l = l->next) ++n;
        return n;
    }

    std::string asmPath, cPath, lod;
};

}  // namespace

TEST_F(Reader, AFileWithoutADebugPartGivesAnEmptyModelAndAWarning) {
    OmfFile(lod).close();
    load(lod);
    EXPECT_EQ(root(), nullptr);
    ASSERT_EQ(debuggerLines().size(), 1u);
    // The absence of debug records is reported through the same channel as errors, but with its
    // own kind, which the next check pins to 2.
    EXPECT_EQ(debuggerLines()[0], "No debug information found");
    EXPECT_EQ(broker.all()[0].kind, 2);
}

TEST_F(Reader, AnAssemblerModuleWithItsSectionsLabelsAndLines) {
    {
        OmfFile f(lod);
        // Part 4 holds the debug records and part 3 the public symbols. The two line records
        // inside CODE and the one inside DATA all end up in one list of the module, not in a list
        // for each section.
        f.part(4).module10(asmPath).section("CODE", 6, 0x100).label("_main", 0x100).line(5, 0x100).line(7, 0x104);
        // The number given to be is the size of the block it closes: 0x20 for CODE, 3 for DATA.
        // The last be closes the module and carries no size. The letter 'D' puts an address in the
        // data space.
        f.be(0x20).section("DATA", 5, 0xFFA000, 'D').label("result", 0xFFA000).line(9, 0xFFA000, 'D').be(3).be();
        f.part(3).publicSymbol(1, "_main", 0x100).publicSymbol(2, "result", 0xFFA000, 'D');
    }
    load(lod);
    EXPECT_TRUE(debuggerLines().empty()) << debuggerLines()[0];
    DebugModule* m = root();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, kModuleAssembler);
    EXPECT_EQ(std::string(m->name), asmPath);
    // Sections, most recently read first, each sized by the number after its BE.
    ASSERT_NE(m->ranges, nullptr);
    EXPECT_STREQ(m->ranges->name, "DATA");
    EXPECT_EQ(m->ranges->start, 0x80FFA000u);  // RAM's mask is 8
    EXPECT_EQ(m->ranges->size, 3u);
    EXPECT_EQ(m->ranges->next->size, 0x20u);
    EXPECT_EQ(count(m->linesHead), 3);
    EXPECT_EQ(m->linesTail->address, 0x80FFA000u);
    ASSERT_NE(m->globalsHead, nullptr);
    EXPECT_STREQ(m->globalsHead->name, "_main");
    EXPECT_EQ(m->globalsHead->kind, kSymAddress);
    EXPECT_EQ(m->globalsHead->value, 0x100u);
    EXPECT_EQ(m->globalsTail->value, 0x80FFA000u);
    uint32_t v = 0;
    getPublicSymbolValue("result", v);
    EXPECT_EQ(v, 0x80FFA000u);
    // The public symbol carries the module's record of its name.
    DebugSymbol* s = nullptr;
    // The lookup uses "main" although the file holds "_main". The record it returns must be the
    // very object in the module's list, so the pointers are compared and not just the names.
    ASSERT_TRUE(findPublicSymbolRecord("main", &s));
    EXPECT_EQ(s, m->globalsHead);
}

TEST_F(Reader, ALinkerDefineOutsideEverySpaceReadsWithoutAMessage) {
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath).be();
        // Three kinds of space are tried: 255, 0 and the letter 'Q'. The first two are accepted
        // and the address is kept unmasked; the last one produces the single message expected
        // below.
        f.part(3).publicSymbol(1, "__crtl", 0, 255).publicSymbol(2, "_zero", 5, 0).publicSymbol(3, "_q", 7, 'Q');
    }
    load(lod);
    // Starts at 1 so that the expected 0 for "__crtl" shows the value was really written. The 0
    // left from that call then does the same for the 5 of "_zero".
    uint32_t v = 1;
    getPublicSymbolValue("__crtl", v);
    EXPECT_EQ(v, 0u);
    getPublicSymbolValue("_zero", v);
    EXPECT_EQ(v, 5u);
    // A letter that names no space is still reported.
    EXPECT_EQ(debuggerLines(), std::vector<std::string>{"Illegal address prefix specified."});
}

TEST_F(Reader, AHighLevelModuleWithFunctionsLocalsAndLineBlocks) {
    {
        OmfFile f(lod);
        f.part(4).module3(cPath);
        uint32_t g = f.nextIndex();
        // The letter 'D' among the fields of attribute 12 gives the space for the value that the
        // ASN brings later. That is why the global's value is expected as 0x80FFA000 and not
        // 0xFFA000.
        f.nn(g, "result").atn(g, 4, 12, {0, 0, 1, 'D', 0}).asn(g, 0xFFA000);
        f.function("sum", 4, 0x1F3);
        uint32_t n = f.nextIndex();
        // Both n and k are written between the function's start and its be, which is what makes
        // them belong to sum. Attributes 13 and 1 describe them differently, and the checks below
        // tell the two apart.
        f.nn(n, "n").atn(n, 4, 13, {6});
        uint32_t k = f.nextIndex();
        f.nn(k, "k").atn(k, 4, 1, {3});
        // Sizes sum at 0x31 bytes from 0x1F3, so its last address is 0x223 and main starts right
        // after it at 0x224.
        f.be(0x31);
        f.function("main", 4, 0x224).be(0x1F).be();
        // The line block follows the module's block, as the assembler writes it.
        f.lines5("../m.c").line(2, 0x1F3).line(2, 0x1F3).line(4, 0x1FC).line(8, 0x21D).line(8, 0x224).line(10, 0x232);
        f.be();
        f.part(3).publicSymbol(1, "_sum", 0x1F3);
    }
    load(lod);
    EXPECT_TRUE(debuggerLines().empty());
    DebugModule* m = root();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, kModuleHighLevel);
    ASSERT_NE(m->functionsHead, nullptr);
    DebugSymbol* sum = m->functionsHead;
    EXPECT_STREQ(sum->name, "sum");
    EXPECT_EQ(sum->kind, kSymFunction);
    EXPECT_EQ(sum->start, 0x1F3u);
    EXPECT_EQ(sum->end, 0x1F3u + 0x31 - 1);
    EXPECT_EQ(sum->firstLine, 2u);
    EXPECT_EQ(sum->lastLine, 8u);
    EXPECT_EQ(sum->next->firstLine, 8u);
    std::vector<std::string> names;
    collectLocalNames(names, sum);
    // k is left out of the collected names although it heads sum->locals, as the next check shows.
    EXPECT_EQ(names, std::vector<std::string>{"n"});
    EXPECT_STREQ(sum->locals->name, "k");  // most recently read first
    EXPECT_EQ(sum->locals->kind, kSymFrameOffset);
    EXPECT_EQ(m->globalsHead->kind, kSymGlobal);
    EXPECT_EQ(m->globalsHead->value, 0x80FFA000u);
    // The function's range, sized by its BE.
    EXPECT_STREQ(m->ranges->next->name, "sum");
    EXPECT_EQ(m->ranges->next->size, 0x31u);
}

TEST_F(Reader, ALineBlockOfAnotherFileAddsNoLines) {
    {
        OmfFile f(lod);
        // All three line blocks sit inside an open section of a.asm. The one record that survives
        // has line number 2, which tells which block it came from.
        f.part(4).module10(asmPath).section("CODE", 6, 0);
        f.lines5("b.asm").line(1, 0).be();             // another file
        f.lines5("A.ASM").line(3, 2).be();             // another file on Linux
        f.lines5("/elsewhere/a.asm").line(2, 1).be();  // the same file name in another folder
        f.be(4).be();
    }
    load(lod);
    ASSERT_NE(root(), nullptr);
    ASSERT_EQ(count(root()->linesHead), 1);
    EXPECT_EQ(root()->linesHead->line, 2u);
}

TEST_F(Reader, ALineAttributeOutsideALineBlockMakesNoRecordAndItsValueChangesNone) {
    {
        OmfFile f(lod);
        // The label gives the module a record with a known value, 0x10. If the later ASN were
        // applied to the most recent symbol, that value would turn into 0x55.
        f.part(4).module3(cPath).label("x", 0x10);
        // Inside the module's own block: no line record; the ASN that
        // follows is not the label's either.
        uint32_t i = f.nextIndex();
        f.nn(i, "").atn(i, 0, 7, {3, 0, 'C'}).asn(i, 0x55).be();
    }
    load(lod);
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->linesHead, nullptr);
    EXPECT_EQ(root()->globalsHead->value, 0x10u);
}

TEST_F(Reader, AttributeNineCarriesNoFields) {
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath);
        uint32_t i = f.nextIndex();
        // The label comes directly after the attribute. A reader that expected fields after
        // attribute 9 would take the first bytes of the label's records for them and lose "after".
        f.nn(i, "v").atn(i, 0, 9).label("after", 0x42).be();
    }
    load(lod);
    EXPECT_TRUE(debuggerLines().empty());
    ASSERT_NE(root(), nullptr);
    EXPECT_STREQ(root()->globalsTail->name, "after");
}

TEST_F(Reader, AModuleWhoseSourceIsNotFoundLeavesItsRecordsToTheModuleBefore) {
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath).section("CODE", 6, 0).line(1, 0).be(1).be();
        // No gone.asm exists in the work folder, so no second module is made and the current
        // module stays a.asm, even though its own block is already closed. The label "lost"
        // therefore lands there.
        f.module10((work / "gone.asm").string()).label("lost", 5).be();
    }
    load(lod);
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(root()->nextSibling, nullptr);
    EXPECT_STREQ(root()->globalsTail->name, "lost");
}

TEST_F(Reader, NestedAssemblerModulesReturnToTheirParent) {
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath).label("outer", 1);
        // The second module begins before the first one's be, which makes it a child and not a
        // sibling. Its own be must make a.asm current again, or "outer2" would join "inner" in the
        // child.
        f.module10((work / "b.asm").string()).label("inner", 2).be();
        f.label("outer2", 3).be();
    }
    load(lod);
    DebugModule* a = root();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->firstChild, nullptr);
    EXPECT_STREQ(a->firstChild->globalsHead->name, "inner");
    EXPECT_STREQ(a->globalsTail->name, "outer2");
}

TEST_F(Reader, TypesWithModifiersStructuresAndForwardReferences) {
    {
        OmfFile f(lod);
        // Block type 1 carries the type definitions. It is written ahead of the module because an
        // attribute may refer only to a type index the table already knows.
        f.part(4).bb(1).name("m.c");
        // These three write the records inside a definition: a type code, a number, and a name. A
        // definition is a TY with its index, then its items, closed by item(0).
        auto item = [&](uint32_t code) { f.byte(ol::om::TY).number(code).byte(0xCE).number(0); };
        auto value = [&](uint32_t v) { f.byte(ol::om::AS).byte(0xCE).number(0).number(v); };
        auto itemName = [&](const std::string& s) { f.byte(ol::om::NN).number(0).name(s); };
        // 0x100: pointer to int.
        f.byte(ol::om::TY).number(0x100).byte(0xCE).number(0);
        item(0x40);
        item(4);
        item(0);
        // 0x101: struct s { pair (0x102, defined later) p at 0; 3-bit field f at 3 }.
        f.byte(ol::om::TY).number(0x101).byte(0xCE).number(0);
        itemName("s");
        item(8);
        value(6);
        // A member is a name, a type and an offset. Here the type is 0x102, which has not been
        // read yet, so p cannot get its final type until the block ends.
        itemName("p");
        item(0x102);
        value(0);
        itemName("f");
        // Code 16 marks a bit field, which takes two values after it, where an ordinary member
        // takes one.
        item(16);
        value(3);
        value(3);
        item(0);
        // 0x102: array [4][2] of char.
        f.byte(ol::om::TY).number(0x102).byte(0xCE).number(0);
        item(0x60);
        value(4);
        item(0x60);
        value(2);
        item(2);
        item(0);
        // 0x103: pointer to 0x104, which is never defined.
        f.byte(ol::om::TY).number(0x103).byte(0xCE).number(0);
        item(0x40);
        // An undefined index inside a definition is tolerated and replaced at the end of the
        // block. In an attribute, an unknown index is error 7 instead.
        item(0x104);
        item(0);
        f.be();
        f.module3(cPath);
        uint32_t i = f.nextIndex();
        f.nn(i, "v").atn(i, 0x101, 3).asn(i, 0x20);
        i = f.nextIndex();
        f.nn(i, "q").atn(i, 0x103, 3).asn(i, 0x30);
        i = f.nextIndex();
        f.nn(i, "ip").atn(i, 0x100, 3).asn(i, 0x40);
        f.be();
    }
    BasicTypeSizes sizes;
    sizes.charSize = 8;
    sizes.intSize = 24;
    sizes.longSize = 32;
    // Equal to intSize, which the expected type 14 for the bit field relies on. The sizes are set
    // before load so that they are in force while the types are read.
    sizes.bitfieldSize = 24;
    setBasicTypeSizes(sizes);
    load(lod);
    ASSERT_TRUE(debuggerLines().empty()) << debuggerLines()[0];
    ASSERT_NE(root(), nullptr);
    DebugSymbol* v = root()->globalsHead;
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->typeWord, 8u);
    ASSERT_NE(v->tag, nullptr);
    EXPECT_STREQ(v->tag->name, "s");
    EXPECT_EQ(v->tag->kind, kSymStructTag);
    ASSERT_NE(v->tag->typeInfo, nullptr);
    EXPECT_EQ(v->tag->typeInfo->size, 6u);
    DebugSymbol* p = v->tag->typeInfo->members;
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->name, "p");
    EXPECT_EQ(p->kind, kSymStructMember);
    // Resolved at the end of the type block: two array modifiers over char.
    EXPECT_EQ(p->typeWord, (3u << 5) | (3u << 8) | 2u);
    ASSERT_NE(p->typeInfo, nullptr);
    EXPECT_EQ(p->typeInfo->dimensionCount, 2);
    EXPECT_EQ(p->typeInfo->dimensions[0], 4);
    EXPECT_EQ(p->typeInfo->dimensions[1], 2);
    DebugSymbol* bits = p->next;
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->kind, kSymBitField);
    EXPECT_EQ(bits->typeWord, 14u);  // the bit-field size is the int size
    EXPECT_EQ(bits->start, 3u);
    EXPECT_EQ(bits->end, 3u);
    DebugSymbol* q = v->next;
    EXPECT_EQ(q->typeWord, (2u << 5) | 1u);  // a type never defined is 1
    DebugSymbol* ip = q->next;
    EXPECT_EQ(ip->typeWord, (2u << 5) | 4u);
}

TEST_F(Reader, ATenthModifierAndAnEighthDimensionAreDropped) {
    {
        OmfFile f(lod);
        f.part(4).bb(1).name("m.c");
        auto item = [&](uint32_t code) { f.byte(ol::om::TY).number(code).byte(0xCE).number(0); };
        f.byte(ol::om::TY).number(0x100).byte(0xCE).number(0);
        // Ten pointer modifiers, one more than the type word can hold: with three bits each above
        // the five of the base type, nine fill it up to bit 31.
        for (int i = 0; i < 10; ++i) item(0x40);
        item(4);
        item(0);
        f.byte(ol::om::TY).number(0x101).byte(0xCE).number(0);
        for (int i = 0; i < 8; ++i) {
            item(0x60);
            // Each dimension gets a different size, 1 to 8, so the check can tell which one was
            // dropped.
            f.byte(ol::om::AS).byte(0xCE).number(0).number(static_cast<uint32_t>(i + 1));
        }
        item(4);
        item(0);
        f.be().module3(cPath);
        uint32_t i = f.nextIndex();
        f.nn(i, "many").atn(i, 0x100, 3).asn(i, 1);
        i = f.nextIndex();
        f.nn(i, "dims").atn(i, 0x101, 3).asn(i, 2);
        f.be();
    }
    load(lod);
    ASSERT_TRUE(debuggerLines().empty());
    DebugSymbol* many = root()->globalsHead;
    uint32_t expected = 4;
    // Modifier k starts at bit 3k + 2: the first at bit 5, the ninth at bit 29. A tenth would
    // start at bit 32, outside the word.
    for (int k = 1; k <= 9; ++k) expected |= 2u << (k * 3 + 2);
    EXPECT_EQ(many->typeWord, expected);
    DebugSymbol* dims = many->next;
    ASSERT_NE(dims->typeInfo, nullptr);
    EXPECT_EQ(dims->typeInfo->dimensionCount, 7);
    // The last place still holds 7, so the eighth dimension did not overwrite it.
    EXPECT_EQ(dims->typeInfo->dimensions[6], 7);
}

// Malformed records: the message of each, with the file position, and the
// model keeps what was read before.
TEST_F(Reader, ANameWithALengthByteOf0x90) {
    long after = 0;
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath).label("kept", 1);
        f.byte(ol::om::NN).number(0x40);
        f.byte(0x90);
        // Taken right after the bad length byte, because the address in the message is where the
        // reader stands once it has read that byte. The name and block end written after it are
        // not reached.
        after = f.w().position();
        f.name("xyz").be();
    }
    load(lod);
    EXPECT_EQ(debuggerLines(),
              std::vector<std::string>{at("INTERNAL ERROR (4) - Bad omf string encountered. Address=%08lx", after)});
    ASSERT_NE(root(), nullptr);
    EXPECT_STREQ(root()->globalsHead->name, "kept");
}

TEST_F(Reader, TheFiftyFirstNestedBlock) {
    {
        OmfFile f(lod);
        f.part(4);
        // Fifty open blocks are accepted, and the next one is the error. None is closed, so the
        // depth grows by one on each pass.
        for (int i = 0; i < 51; ++i) f.bb(2).name("b");
    }
    load(lod);
    ASSERT_EQ(debuggerLines().size(), 1u);
    // rfind with position 0 tests whether the text starts with the prefix. It is used where the
    // address after the prefix is not worked out by the test.
    EXPECT_EQ(debuggerLines()[0].rfind("INTERNAL ERROR (2) - Block nesting stack overflow. Address=", 0), 0u);
}

TEST_F(Reader, ABlockEndTooMany) {
    long after = 0;
    {
        OmfFile f(lod);
        // The first be closes the module and the second has no open block to match. The address
        // expected in the message is the one just behind that second record.
        f.part(4).module10(asmPath).be().be();
        after = f.w().position();
    }
    load(lod);
    EXPECT_EQ(debuggerLines(),
              std::vector<std::string>{at("INTERNAL ERROR (3) - Block begin/end mismatch. Address=%08lx", after)});
    EXPECT_NE(root(), nullptr);
}

TEST_F(Reader, ATypeThatStartsWithABaseCode) {
    {
        OmfFile f(lod);
        f.part(4).bb(1).name("m.c").byte(ol::om::TY).number(0x100).byte(0xCE).number(0);
        // Code 4 is accepted after a modifier or as the type of a named member, but not as the
        // first item of a definition. The block is left open since reading stops here.
        f.byte(ol::om::TY).number(4).byte(0xCE).number(0);
    }
    load(lod);
    ASSERT_EQ(debuggerLines().size(), 1u);
    EXPECT_EQ(debuggerLines()[0].rfind("INTERNAL ERROR (8) - Bad type definition encountered. Address=", 0), 0u);
}

TEST_F(Reader, AWidthForAMemberThatIsNoBitField) {
    {
        OmfFile f(lod);
        f.part(4).bb(1).name("m.c").byte(ol::om::TY).number(0x100).byte(0xCE).number(0);
        auto item = [&](uint32_t code) { f.byte(ol::om::TY).number(code).byte(0xCE).number(0); };
        auto value = [&](uint32_t v) { f.byte(ol::om::AS).byte(0xCE).number(0).number(v); };
        f.byte(ol::om::NN).number(0).name("s");
        item(8);
        value(3);
        f.byte(ol::om::NN).number(0).name("m");
        item(4);
        value(0);
        // Member m has code 4 and already got its offset 0 from the value before. A second value
        // is a width, which needs the bit-field code 16.
        value(5);
    }
    load(lod);
    ASSERT_EQ(debuggerLines().size(), 1u);
    EXPECT_EQ(debuggerLines()[0].rfind("INTERNAL ERROR (9) - Extra ASN record encountered. Address=", 0), 0u);
}

// Each case writes the shortest body that reaches one error and gives the start of the expected
// message. Several cases share error 1, so the text in what is added to the failures to tell them
// apart.
TEST_F(Reader, OtherBadRecordsAndIndices) {
    struct Case {
        const char* what;
        std::function<void(OmfFile&)> body;
        const char* message;
    };
    const Case cases[] = {
        {"unknown record", [](OmfFile& f) { f.byte(0xE7); }, "INTERNAL ERROR (1) - Bad omf record encountered."},
        {"unknown block type", [](OmfFile& f) { f.bb(7).name("x"); }, "INTERNAL ERROR (1)"},
        {"unknown attribute", [&](OmfFile& f) { f.module10(asmPath).nn(0x30, "v").atn(0x30, 0, 99); },
         "INTERNAL ERROR (1)"},
        {"attribute 12 of form 2",
         [&](OmfFile& f) {
             // The 2 in the second field is the form under test; the global in the high-level
             // module test has 0 in that place and is accepted.
             f.module3(cPath).nn(0x30, "v").atn(0x30, 0, 12, {0, 2, 0, 'C', 0});
         },
         "INTERNAL ERROR (1)"},
        {"a value for another name", [&](OmfFile& f) { f.module10(asmPath).nn(0x30, "v").asn(0x31, 5); },
         "INTERNAL ERROR (6) - Bad symbol index encountered."},
        {"an unknown type", [&](OmfFile& f) { f.module3(cPath).nn(0x30, "v").atn(0x30, 0x123, 3); },
         "INTERNAL ERROR (7) - Bad type table index encountered."},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty model and an empty message list, so the count of one
        // message belongs to this case alone.
        freeDebugInformation();
        broker.clear();
        {
            OmfFile f(lod);
            f.part(4);
            c.body(f);
        }
        load(lod);
        ASSERT_EQ(debuggerLines().size(), 1u) << c.what;
        EXPECT_EQ(debuggerLines()[0].rfind(c.message, 0), 0u) << c.what << ": " << debuggerLines()[0];
    }
}

TEST_F(Reader, AMissingFileAndABadName) {
    // The name has no extension, and the message shows that ".lod" was added before the file was
    // opened.
    load((work / "none").string());
    EXPECT_EQ(debuggerLines(), std::vector<std::string>{"Can't open file \"" + (work / "none.lod").string() + "\""});
    broker.clear();
    load("");
    EXPECT_EQ(debuggerLines(), std::vector<std::string>{"Bad filename \"\""});
    broker.clear();
    // A folder is no file.
    fs::create_directories(work / "dir.lod");
    // On Linux, opening a folder for reading can succeed and fail only at the first read. The
    // result must still be the same message as for a missing file.
    load((work / "dir.lod").string());
    EXPECT_EQ(debuggerLines(), std::vector<std::string>{"Can't open file \"" + (work / "dir.lod").string() + "\""});
}

TEST_F(Reader, ATruncatedFileKeepsWhatWasReadAndSaysWhere) {
    long trailer = 0;
    {
        OmfFile f(lod);
        f.part(4).module10(asmPath).section("CODE", 6, 0);
        // Fifty lines make up the bulk of the file, so that most cuts fall among line records, as
        // does the cut at the halfway point used below.
        for (uint32_t l = 1; l <= 50; ++l) f.line(l, l);
        f.be(50).be();
        f.part(3).publicSymbol(1, "_main", 0);
        // Marks the end of the public symbols. Any cut before this point also loses the closing
        // part with its ME record, so even a file cut cleanly between two records is incomplete.
        trailer = f.w().position();
        f.part(7).byte(ol::om::ME);
    }
    const std::string whole = coretest::readFile(lod);
    // Every cut of the file before its trailer: never a crash, always a
    // message, never more lines than the file has.
    for (std::size_t cut = 0; cut < static_cast<std::size_t>(trailer); cut += 7) {
        coretest::writeFile(lod, whole.substr(0, cut));
        broker.clear();
        load(lod);
        ASSERT_FALSE(debuggerLines().empty()) << cut;
        // Cuts near the start leave no module at all, starting with the empty file at cut 0.
        if (root()) {
            EXPECT_LE(count(root()->linesHead), 50);
        }
    }
    // Cut in the middle of the lines: those before the cut are there.
    coretest::writeFile(lod, whole.substr(0, whole.size() / 2));
    broker.clear();
    load(lod);
    ASSERT_NE(root(), nullptr);
    EXPECT_GT(count(root()->linesHead), 5);
    EXPECT_EQ(debuggerLines()[0].rfind("INTERNAL ERROR (1) - Bad omf record encountered. Address=", 0), 0u);
}

// The fuzz target's seeds name the files of this project too: each reads
// as it was meant to, and none of them, with bytes changed anywhere,
// breaks the reader.
TEST_F(Reader, TheSeedsOfTheFuzzTargetAndTheirCorruptions) {
    const fs::path corpus = fs::path(VELMORA_SOURCE_DIR) / "fuzz/debuginfo/corpus";
    // As the target reads them: under a name with the executable's extension.
    auto seed = [&](const char* name) {
        coretest::writeFile(lod, coretest::readFile((corpus / name).string()));
        load(lod);
    };
    seed("assembler_module");
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(std::string(root()->name), asmPath);
    ASSERT_NE(root()->firstChild, nullptr);
    EXPECT_EQ(count(root()->linesHead), 11);
    // This seed contains a space letter that names no space. The message does not stop the reader:
    // the nested module and all 11 lines are still expected.
    EXPECT_EQ(debuggerLines(), std::vector<std::string>{"Illegal address prefix specified."});
    broker.clear();
    seed("high_level_module");
    EXPECT_TRUE(debuggerLines().empty()) << debuggerLines()[0];
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(std::string(root()->name), cPath);
    EXPECT_EQ(count(root()->linesHead), 10);
    broker.clear();
    seed("debug_part_last");
    EXPECT_TRUE(debuggerLines().empty());
    ASSERT_NE(root(), nullptr);
    EXPECT_EQ(count(root()->linesHead), 1);

    uint32_t random = 12345;
    // A linear congruential generator in 32-bit unsigned arithmetic, where overflow wraps by
    // definition. The fixed start value gives the same corruptions on every run, so a failing
    // round can be repeated.
    auto next = [&] { return random = random * 1103515245u + 12345u; };
    for (const char* name : {"assembler_module", "high_level_module"}) {
        const std::string whole = coretest::readFile((corpus / name).string());
        for (int round = 0; round < 60; ++round) {
            std::string bytes = whole;
            // Changes one to four bytes, depending on the round: round 0 changes one, round 3
            // changes four. The shifts drop the low bits of the generator, which repeat after
            // short periods.
            for (int k = 0; k < 1 + round % 4; ++k)
                bytes[(next() >> 8) % bytes.size()] = static_cast<char>(next() >> 16);
            coretest::writeFile(lod, bytes);
            load(lod);
            // Nothing is asserted about a damaged file, since it may read as almost anything.
            // Walking every line and looking up its address touches the records and the lookup
            // data, so a broken link or index shows up as a crash or a hang.
            for (DebugModule* m : debugInfoModel().pathOrder)
                for (DebugLine* l = m->linesHead; l; l = l->next) {
                    std::string path;
                    uint32_t line = 0;
                    getSourceLineOfAddress(l->address, path, line);
                }
        }
    }
}
