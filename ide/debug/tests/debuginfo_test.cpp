// The queries over the debug information: addresses to modules, functions
// and lines, lines to addresses, symbols by name, the search orders and
// the loading through Readers.
#include <map>

#include "debug_fixture.h"

using namespace debugtest;

namespace {

// Each test writes an object file of its own at lod, loads it and asks the queries. The project
// supplies real files on disk whose full paths serve as the module names.
class Queries : public DebugTest {
protected:
    void SetUp() override {
        DebugTest::SetUp();
        ASSERT_NE(create("p"), nullptr);
        for (const char* name : {"a.asm", "b.asm", "c.asm"}) {
            paths[name] = write(name, " NOP\n");
            addMember(name);
        }
        cPath = write("m.c", "int x;\n");
        addMember("m.c");
        lod = (work / "t.lod").string();
        // Cleared last, so that whatever creating the project and adding its members sent does not
        // mix with what a test looks at.
        broker.clear();
    }
    // Gives the file name without its directory, so the expected texts do not depend on the work
    // folder. A failed query gives "none".
    std::string lineOf(uint32_t address) {
        std::string path;
        uint32_t line = 0;
        if (!getSourceLineOfAddress(address, path, line)) return "none";
        return fs::path(path).filename().string() + ":" + std::to_string(line);
    }
    std::map<std::string, std::string> paths;
    std::string cPath, lod;
};

}  // namespace

TEST_F(Queries, AssemblerModulesKnowOnlyTheirLinesAddresses) {
    {
        // The inner block ends the builder's life before load reads the file; the other tests keep
        // the same order.
        OmfFile f(lod);
        // The section starts at 0x100 and is 0x10 long, so it covers 0x100 to 0x10F and 0x110 is
        // the first address outside.
        f.part(4).module10(paths["a.asm"]).section("CODE", 6, 0x100);
        f.line(5, 0x100).line(6, 0x100).line(7, 0x104).be(0x10).be();
    }
    load(lod);
    // Two records at one address: the first.
    EXPECT_EQ(lineOf(0x100), "a.asm:5");
    EXPECT_EQ(lineOf(0x104), "a.asm:7");
    // In the range, but no line starts there.
    EXPECT_EQ(lineOf(0x102), "none");
    uint32_t first = 0, last = 0;
    // Without a line at the address, the range shrinks to the address itself. A line record of an
    // assembler module also covers just its start, so 0x104 gives 0x104 to 0x104.
    Readers::getLineAddressRange(0x102, first, last);
    EXPECT_EQ(first, 0x102u);
    EXPECT_EQ(last, 0x102u);
    Readers::getLineAddressRange(0x104, first, last);
    EXPECT_EQ(first, 0x104u);
    EXPECT_EQ(last, 0x104u);
    EXPECT_EQ(lineOf(0x110), "none");  // past the section
    DebugModule* m = nullptr;
    DebugRange* r = nullptr;
    EXPECT_FALSE(lookupAddress(0x102, &m, nullptr, &r, nullptr));
    EXPECT_NE(m, nullptr);  // the range was found, the line was not
    EXPECT_STREQ(r->name, "CODE");
    std::set<int> lines;
    EXPECT_TRUE(Readers::getCodeLines(paths["a.asm"], lines));
    EXPECT_EQ(lines, (std::set<int>{5, 6, 7}));
    // b.asm belongs to the project, but the loaded file holds no module for it.
    EXPECT_FALSE(Readers::getCodeLines(paths["b.asm"], lines));
    uint32_t address = 0;
    ASSERT_TRUE(getAddressOfLine(6, paths["a.asm"], address));
    EXPECT_EQ(address, 0x100u);
    EXPECT_FALSE(getAddressOfLine(9, paths["a.asm"], address));
    // A miss overwrites the 0x100 of the call before with all ones, so a caller that ignores the
    // result does not keep a stale address.
    EXPECT_EQ(address, 0xFFFFFFFFu);
    EXPECT_FALSE(getAddressOfLine(5, paths["b.asm"], address));
}

TEST_F(Queries, HighLevelModulesCoverAddressesUpToTheNextLine) {
    {
        OmfFile f(lod);
        f.part(4).module3(cPath).function("f", 4, 0x200).be(0x20).be();
        f.lines5("m.c").line(3, 0x200).line(4, 0x208).line(4, 0x208).line(5, 0x210).line(3, 0x218).be();
    }
    load(lod);
    EXPECT_EQ(lineOf(0x200), "m.c:3");
    EXPECT_EQ(lineOf(0x207), "m.c:3");
    // Two records at one address: the second (the first ends where it begins).
    DebugLine* l = nullptr;
    ASSERT_TRUE(lookupAddress(0x209, nullptr, &l, nullptr, nullptr));
    EXPECT_EQ(l->line, 4u);
    EXPECT_EQ(l, debugInfoModel().root->linesHead->next->next);
    EXPECT_EQ(lineOf(0x21F), "m.c:3");
    EXPECT_EQ(lineOf(0x220), "none");
    uint32_t first = 0, last = 0;
    Readers::getLineAddressRange(0x20A, first, last);
    EXPECT_EQ(first, 0x208u);
    EXPECT_EQ(last, 0x20Fu);
    Readers::getLineAddressRange(0x219, first, last);
    EXPECT_EQ(last, 0x21Fu);  // the last line ends with the function
    ASSERT_TRUE(Readers::getFunctionAddressRange(0x211, first, last));
    EXPECT_EQ(first, 0x200u);
    EXPECT_EQ(last, 0x21Fu);
    EXPECT_FALSE(Readers::getFunctionAddressRange(0x300, first, last));
    // A line with two records: the first.
    uint32_t address = 0;
    ASSERT_TRUE(getAddressOfLine(3, cPath, address));
    EXPECT_EQ(address, 0x200u);
    DebugSymbol* fn = nullptr;
    DebugModule* m = nullptr;
    ASSERT_TRUE(lookupAddress(0x215, &m, nullptr, nullptr, &fn));
    EXPECT_STREQ(fn->name, "f");
    EXPECT_EQ(fn->firstLine, 3u);
    EXPECT_EQ(fn->lastLine, 5u);
}

TEST_F(Queries, OverlappingModulesTheLaterWinsAndByPathTheEarlier) {
    {
        OmfFile f(lod);
        f.part(4).module10(paths["a.asm"]).section("CODE", 6, 0x100).line(1, 0x100).be(0x10).be();
        f.module10(paths["b.asm"]).section("CODE", 6, 0x100).line(2, 0x100).be(0x10).be();
        // A second module of a.asm's file: the path finds the first.
        f.module10(paths["a.asm"]).section("CODE", 6, 0x400).line(9, 0x400).be(0x10).be();
    }
    load(lod);
    // Both modules claim 0x100 to 0x10F; the one loaded second answers.
    EXPECT_EQ(lineOf(0x100), "b.asm:2");
    EXPECT_EQ(lineOf(0x400), "a.asm:9");
    DebugModule* m = nullptr;
    ASSERT_TRUE(findModuleByPath(paths["a.asm"], &m));
    // root is the head of the module list, hence the first module of the file, not the third one
    // with the same path.
    EXPECT_EQ(m, debugInfoModel().root);
    EXPECT_FALSE(findModuleByPath("", &m));
    // Linux file names: another letter case is another file.
    std::string upper = paths["a.asm"];
    // Replaces just the five characters of the file name; the directories keep their case.
    upper.replace(upper.size() - 5, 5, "A.ASM");
    EXPECT_FALSE(findModuleByPath(upper, &m));
}

TEST_F(Queries, NamesWithALeadingUnderscoreOrDollar) {
    {
        OmfFile f(lod);
        f.part(4).module10(paths["a.asm"]).label("_start", 1).label("$tmp", 2).label("Main", 3).be();
        f.module10(paths["b.asm"]).label("_start", 7).be();
        f.part(3).publicSymbol(1, "_start", 1).publicSymbol(2, "Main", 3);
    }
    load(lod);
    // One leading underscore or dollar sign of the first name is skipped. "__start" becomes
    // "_start" and so still differs from "start". Letter case counts, and a null name equals
    // nothing.
    EXPECT_TRUE(debugNameEquals("_start", "start"));
    EXPECT_TRUE(debugNameEquals("$tmp", "tmp"));
    EXPECT_TRUE(debugNameEquals("start", "start"));
    EXPECT_FALSE(debugNameEquals("Start", "start"));
    EXPECT_FALSE(debugNameEquals("__start", "start"));
    EXPECT_FALSE(debugNameEquals(nullptr, "start"));
    DebugModule* m = nullptr;
    DebugSymbol* s = nullptr;
    // Over all modules the later one wins; the given module's globals first.
    ASSERT_TRUE(findSymbolInScope("start", &m, &s, true));
    EXPECT_EQ(s->value, 7u);
    m = debugInfoModel().root;
    // The symbol pointer is an input too: a function passed here has its locals searched first.
    // Null asks for no function scope.
    s = nullptr;
    ASSERT_TRUE(findSymbolInScope("start", &m, &s, false));
    EXPECT_EQ(s->value, 1u);
    s = nullptr;
    EXPECT_FALSE(findSymbolInScope("main", &m, &s, true));
    uint32_t v = 0;
    // A miss shows in the value, which changes from 0 to 0xFFFFFFFF.
    getPublicSymbolValue("start", v);
    EXPECT_EQ(v, 0xFFFFFFFFu);  // exact names only
    getPublicSymbolValue("_start", v);
    EXPECT_EQ(v, 1u);
    std::string name = "x";
    getPublicSymbolName(name, 3);
    EXPECT_EQ(name, "Main");
    // An unknown value empties the name instead of leaving "Main" from the call before.
    getPublicSymbolName(name, 99);
    EXPECT_EQ(name, "");
}

TEST_F(Queries, FunctionsLocalsAndThePrecedingFunction) {
    {
        OmfFile f(lod);
        f.part(4).module3(cPath);
        uint32_t g = f.nextIndex();
        f.nn(g, "n").atn(g, 4, 8).asn(g, 0x40);
        // "one" covers 0x100 to 0x10F and "two" follows directly at 0x110.
        f.function("one", 4, 0x100).be(0x10);
        f.function("two", 4, 0x110);
        for (const char* local : {"a", "b", "n"}) {
            uint32_t i = f.nextIndex();
            // a and n get 13 and b gets 1; that difference keeps b out of the collected names
            // below.
            f.nn(i, local).atn(i, 4, std::string(local) == "b" ? 1 : 13, {3});
        }
        f.be(0x10).be();
    }
    load(lod);
    DebugModule* m = debugInfoModel().root;
    DebugSymbol* two = nullptr;
    DebugModule* in = m;
    ASSERT_TRUE(findFunctionInModule("two", &in, &two, false));
    DebugSymbol* one = findPrecedingFunction(m, two);
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->name, "one");
    // The first function has none before it and is returned itself, so a caller walking backwards
    // must compare the result with what it passed in.
    EXPECT_EQ(findPrecedingFunction(m, one), one);
    EXPECT_EQ(findPrecedingFunction(nullptr, one), nullptr);
    std::vector<std::string> names;
    collectLocalNames(names, two);
    EXPECT_EQ(names, (std::vector<std::string>{"n", "a"}));  // kind 9 only, most recent first
    // The function's local n hides the module's n.
    DebugSymbol* s = two;
    in = m;
    ASSERT_TRUE(findSymbolInScope("n", &in, &s, false));
    EXPECT_EQ(s->kind, kSymParameter);
    // The call before replaced s with the symbol it found, so the scope is set anew. "one" has no
    // locals, and the search goes on to the module's n.
    s = one;
    ASSERT_TRUE(findSymbolInScope("n", &in, &s, false));
    EXPECT_EQ(s->kind, kSymGlobal);
    in = nullptr;
    EXPECT_FALSE(findFunctionInModule("two", &in, &two, false));
    // With the last argument true, all modules are searched and the null module pointer is filled
    // with the one that holds the function.
    ASSERT_TRUE(findFunctionInModule("two", &in, &two, true));
    EXPECT_EQ(in, m);
}

TEST_F(Queries, TheEditorsPositionAndTheRunToCursorAddress) {
    {
        OmfFile f(lod);
        f.part(4).module10(paths["a.asm"]).section("CODE", 6, 0).line(3, 0x10).line(4, 0x14).be(0x20).be();
    }
    load(lod);
    uint32_t address = 0;
    // No document is active yet, so there is no line to look up.
    EXPECT_FALSE(getRunToCursorAddress(address));
    EXPECT_EQ(address, 0xFFFFFFFFu);
    listener->setActiveDocument(paths["a.asm"], 4);
    ASSERT_TRUE(getRunToCursorAddress(address));
    EXPECT_EQ(address, 0x14u);
    ASSERT_TRUE(getAddressOfLineInModule(3, nullptr, address));  // the active document's module
    EXPECT_EQ(address, 0x10u);
    listener->setActiveDocument(paths["a.asm"], 5);
    EXPECT_FALSE(getRunToCursorAddress(address));
    // The disassembly's caret comes first.
    listener->setDisassemblyAddress(0x77);
    ASSERT_TRUE(getRunToCursorAddress(address));
    EXPECT_EQ(address, 0x77u);
    EXPECT_TRUE(showSourceLine(paths["b.asm"], 9));
    EXPECT_EQ(listener->activeDocument(), paths["b.asm"]);
    EXPECT_EQ(listener->activeLine(), 9u);
    EXPECT_FALSE(showSourceLine(paths["b.asm"], 0));
    EXPECT_FALSE(showSourceLine((work / "none.asm").string(), 3));
}

TEST_F(Queries, ReadersLoadsTheNamedExecutable) {
    Readers* readers = Readers::acquire();
    // Loading fails until an executable is named, and an empty name is not accepted as one.
    EXPECT_FALSE(readers->loadDebugInformation());
    EXPECT_FALSE(readers->setExecutable(""));
    {
        OmfFile f(lod);
        f.part(4).module10(paths["a.asm"]).be();
    }
    // The name has no extension; the load still finds t.lod.
    ASSERT_TRUE(readers->setExecutable((work / "t").string()));
    ASSERT_TRUE(readers->loadDebugInformation());
    EXPECT_TRUE(readers->isLoaded());
    EXPECT_NE(debugInfoModel().root, nullptr);
    EXPECT_TRUE(debuggerLines().empty());
    // A load that cannot read the file still counts as loaded, without
    // records of the one before.
    ASSERT_TRUE(readers->setExecutable((work / "none.lod").string()));
    ASSERT_TRUE(readers->loadDebugInformation());
    EXPECT_TRUE(readers->isLoaded());
    EXPECT_EQ(debugInfoModel().root, nullptr);
    readers->clearLoadState();
    EXPECT_FALSE(readers->isLoaded());
    // Clearing the state drops the file name together with the loaded mark.
    EXPECT_EQ(readers->getLoadFileName(), "");
    // Pairs with the acquire at the top of the test.
    Readers::release();
}

TEST(CommaList, ItemsGoToSlotsOfTheirOwn) {
    std::vector<std::string> slots{"old"};
    Readers::splitCommaList("a,,bc", slots);
    // The list is filled up to at least 32 slots with empty strings, and "old" is replaced. An
    // empty item between two commas keeps its slot, so "bc" lands in slot 2.
    ASSERT_EQ(slots.size(), 32u);
    EXPECT_EQ(slots[0], "a");
    EXPECT_EQ(slots[1], "");
    EXPECT_EQ(slots[2], "bc");
    EXPECT_EQ(slots[3], "");
    std::string many;
    // Forty items of 25 equal letters, more than the 32 slots; the letters wrap after z, so item
    // 39 consists of n (39 % 26 = 13).
    for (int i = 0; i < 40; ++i) many += (i ? "," : "") + std::string(25, char('a' + i % 26));
    Readers::splitCommaList(many, slots);
    ASSERT_EQ(slots.size(), 40u);  // nothing is cut
    EXPECT_EQ(slots[39], std::string(25, char('a' + 39 % 26)));
}
