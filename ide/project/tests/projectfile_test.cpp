// Project file entries and the file registry: shared handles, their end,
// the file kinds and the include-dependency scan over real files.
#include <gtest/gtest.h>

#include "depparser.h"
#include "fileregistry.h"
#include "project_fixture.h"
#include "xuexception.h"

using projecttest::ProjectTest;

namespace {

// Puts the callbacks into one list as "verb path", so a test can compare the calls and their order
// in a single expectation. The registry is handed a plain pointer, so a listener on the test's
// stack has to be removed before the test ends.
struct Seen : IFileRegistryListener {
    std::vector<std::string> events;
    void fileAdded(File& f) override { events.push_back("added " + f.getPathName()); }
    void fileRemoved(File& f) override { events.push_back("removed " + f.getPathName()); }
    void pathRemoved(const std::string& p) override { events.push_back("path " + p); }
    void scanning(const std::string& p) override { events.push_back("scan " + p); }
};

// Gives -1 when the registry has no valid entry for the path, which keeps that case apart from a
// count of 0. The validity check comes first because a handle without an entry has a null
// getImpl().
int dependents(FileRegistry* r, const std::string& path) {
    File f = r->getFile(path);
    return f.checkValid() ? f.getImpl()->m_dependentCount.load() : -1;
}

}  // namespace

TEST_F(ProjectTest, HandlesShareOneEntryAndFailAfterItsRemoval) {
    Project* p = create("h", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    FileRegistry* r = p->getFileRegistry();
    File a(dir / "main.c");
    File b(a);
    EXPECT_TRUE(a == b);
    // Copying a handle makes no second entry: the count of 2 is a and b alone, as no registry
    // holds the entry yet.
    EXPECT_EQ(a.getImpl()->m_referenceCount, 2);
    EXPECT_TRUE(a.checkValid());  // in no registry yet
    ASSERT_TRUE(r->addFile(a, true));
    // Renaming through b has to part it from a, or the removal by the old path below would look
    // for a name that a no longer has.
    b.setPathName(dir / "other.c");
    EXPECT_EQ(a.getPathName(), dir / "main.c");  // the other handle keeps the old path

    r->removeFile(dir / "main.c");
    EXPECT_FALSE(a.checkValid());
    EXPECT_EQ(a.getFileType(), FILE_OTHER);
    // Looking up an unregistered path does not throw. It gives a handle with no entry, and the
    // exception comes from the first use of that handle.
    File c = r->getFile(dir / "main.c");
    try {
        c.getPathName();
        ADD_FAILURE() << "no exception";
    } catch (const InvalidFileException& e) {
        EXPECT_EQ(e.getMessage(), "Invalid file object");
    }
    EXPECT_EQ(c.getImpl(), nullptr);

    // A member replaces an external file of the same path, never the
    // other way round.
    Seen seen;
    r->addListener(&seen);
    File ext(dir / "x.h");
    ext.setExternal(true);
    // Added with false, the external entry leaves no event, so the expected list begins with its
    // removal.
    r->addFile(ext, false);
    File member(dir / "x.h");
    ASSERT_TRUE(r->addFile(member, true));
    EXPECT_EQ(seen.events,
              (std::vector<std::string>{"removed " + dir / "x.h", "path " + dir / "x.h", "added " + dir / "x.h"}));
    File ext2(dir / "x.h");
    ext2.setExternal(true);
    // The result is true although the member stays in place, so it does not tell whether the
    // external entry was taken.
    EXPECT_TRUE(r->addFile(ext2, true));
    EXPECT_FALSE(r->getFile(dir / "x.h").isExternal());
    r->removeListener(&seen);
}

TEST_F(ProjectTest, FileKindsAndTheFileElement) {
    reloadFileTypeGroups();  // made while the Draxi family is current
    // The whole extension is compared and its case ignored: ".HTML" matches, while ".html5" is not
    // accepted for beginning with a known one.
    EXPECT_EQ(classifyFileName("page.HTML"), FILE_WEB);
    EXPECT_EQ(classifyFileName("page.html5"), FILE_OTHER);
    EXPECT_EQ(classifyFileName("/a/b/main.C"), FILE_C);
    EXPECT_EQ(classifyFileName("x.src"), FILE_ASM);
    EXPECT_EQ(classifyFileName("img.hex"), FILE_HEX);
    EXPECT_TRUE(isProjectFileExtension(".INC"));
    EXPECT_FALSE(isProjectFileExtension(".cpp"));

    Project* p = create("k", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    File f;
    ASSERT_TRUE(f.readXml("<file filter-key=\"Src\" external=\"TRUE\">main.c</file>", "", ""));
    EXPECT_EQ(f.getPathName(), dir / "main.c");  // against the current folder: no registry while read
    EXPECT_EQ(f.getFilterKey(), "Src");
    EXPECT_TRUE(f.isExternal());
    EXPECT_EQ(f.getFileType(), FILE_C);
    File g;
    // Without text the element has no path, and reading it fails.
    EXPECT_FALSE(g.readXml("<file filter-key=\"\"/>", "", ""));
    File bs;
    // After C++ escaping the text holds two backslashes, and the pair gives one separator in the
    // path.
    ASSERT_TRUE(bs.readXml("<file filter-key=\"\">sub\\\\x.asm</file>", "", ""));
    EXPECT_EQ(bs.getPathName(), dir / "sub/x.asm");  // '\\' read as '/'

    // Members are written relative to the project, external files not at all.
    File member(dir / "images/boot.hex");
    member.setFilterKey("flash");
    p->getFileRegistry()->addFile(member, true);
    std::string out;
    p->getFileRegistry()->writeXml(out);
    EXPECT_EQ(out, "<files>\n<file filter-key=\"flash\">images/boot.hex</file>\n</files>\n");
}

TEST_F(ProjectTest, DependencyScanCountsIncludersAndFollowsChanges) {
    Project* p = create("dep", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    FileRegistry* r = p->getFileRegistry();
    std::filesystem::create_directories(dir / "inc");
    dir.write("inc/a.h", "#include \"b.h\"\n");
    dir.write("inc/b.h", "/* #include \"never.h\" */\nint b;\n");
    dir.write("own.h", "#define X\n");
    // Four cases in one file: a header, the same header again with blanks after '#', a header in
    // angle brackets, and an include inside a line comment, which must not be followed.
    dir.write("main.c", "#include \"inc/a.h\"\n#  include \"inc/a.h\"\n#include <own.h>\n// #include \"c.h\"\n");
    File main(dir / "main.c");
    File own(dir / "own.h");
    r->addFile(main, true);
    r->addFile(own, true);
    // Cleared after the adds, so that the check further down sees only what updateDependencies()
    // does to the flag.
    r->setModified(false);
    r->updateDependencies(true);

    std::set<std::string> deps;
    // With false only direct includes are listed, so inc/b.h, reached through inc/a.h, is missing
    // until the call with true.
    r->getFile(dir / "main.c").getDependencies(deps, false);
    EXPECT_EQ(deps, (std::set<std::string>{dir / "inc/a.h", dir / "own.h"}));
    EXPECT_EQ(dependents(r, dir / "inc/a.h"), 1);  // included twice, counted once
    EXPECT_TRUE(r->getFile(dir / "inc/a.h").isExternal());
    deps.clear();
    r->getFile(dir / "main.c").getDependencies(deps, true);
    EXPECT_EQ(deps, (std::set<std::string>{dir / "inc/a.h", dir / "inc/b.h", dir / "own.h"}));
    EXPECT_FALSE(r->isRegistered(dir / "never.h"));
    EXPECT_FALSE(p->getFileRegistry()->isModified());  // an update leaves the flag as it was

    // Dropping the includes drops the external headers; the member header
    // stays a member.
    dir.write("main.c", "int main(void) { return 0; }\n");
    // The rescan takes away the only includer of inc/a.h. Once that entry goes, inc/b.h has no
    // includer left either and must follow it.
    r->updateDependencies(true);
    EXPECT_FALSE(r->isRegistered(dir / "inc/a.h"));
    EXPECT_FALSE(r->isRegistered(dir / "inc/b.h"));
    ASSERT_TRUE(r->isRegistered(dir / "own.h"));
    EXPECT_FALSE(r->getFile(dir / "own.h").isExternal());
}

TEST_F(ProjectTest, AnIncludeAcrossTheBlockBoundaryIsFound) {
    Project* p = create("blk", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    dir.write("defs.inc", "X EQU 1\n");
    // The include directive straddles byte 16384 of the file.
    std::string text(16384 - 6, ';');
    // The filler takes bytes 0 to 16377, the line end 16378 and the blanks 16379 to 16381. INCLUDE
    // therefore starts at 16382, with "IN" before the boundary and "CLUDE" after it.
    text += "\n   INCLUDE \"defs.inc\"\n";
    dir.write("a.asm", text);
    File a(dir / "a.asm");
    p->getFileRegistry()->addFile(a, true);
    p->getFileRegistry()->updateDependencies(true);
    std::set<std::string> deps;
    p->getFileRegistry()->getFile(dir / "a.asm").getDependencies(deps, false);
    EXPECT_EQ(deps, std::set<std::string>{dir / "defs.inc"});
}

TEST(DepParserTest, CAndAssemblyDirectives) {
    // scan() moves pos past each hit, so the loop walks the text once. The parser keeps its
    // comment state between calls and is reused here, hence the reset before each text.
    auto scanAll = [](DepParser& parser, const std::string& text) {
        std::vector<std::string> found;
        std::string name;
        int kind = 0;
        std::size_t pos = 0;
        parser.clearComments();
        while (parser.scan(name, kind, text, pos)) found.push_back(std::to_string(kind) + ":" + name);
        return found;
    };
    DepParserCfile c;
    EXPECT_EQ(scanAll(c, "#include <stdio.h>\n#  include \"a.h\"\n#include\t\"t.h\"\n"),
              (std::vector<std::string>{"101:stdio.h", "102:a.h", "102:t.h"}));
    // Each line misses one condition: a blank after "include", lower case, and a delimited file
    // name.
    EXPECT_TRUE(scanAll(c, "#include<stdio.h>\n#INCLUDE \"a.h\"\n#include MACRO\n").empty());
    EXPECT_EQ(scanAll(c, "/*/ #include \"x.h\"\n"), std::vector<std::string>{"102:x.h"});
    EXPECT_TRUE(scanAll(c, "/* a */#include \"x.h\"\n").empty());
    // String literals are not tracked, so a directive inside one counts as an include.
    EXPECT_EQ(scanAll(c, "const char* s = \"#include <q.h>\";\n"), std::vector<std::string>{"101:q.h"});
    EXPECT_TRUE(scanAll(c, "#include \"cut\nname.h\"\n").empty());

    DepParserAsmfile a;
    EXPECT_EQ(scanAll(a, " include \"a.inc\"\n .INCLUDE \"b.inc\"\n .copy \"c.inc\"\n"),
              (std::vector<std::string>{"100:a.inc", "100:b.inc", "100:c.inc"}));
    EXPECT_TRUE(scanAll(a, " include a.inc\n ; include \"x.inc\"\n").empty());
    // The character after "comment" is the delimiter, and its next occurrence ends the comment.
    // Scanning goes on within the same line, so only the second include is found.
    EXPECT_EQ(scanAll(a, " comment ~ include \"h.inc\" ~ include \"v.inc\"\n"), std::vector<std::string>{"100:v.inc"});
    // A block comment opened in one block hides the includes of the next.
    std::size_t pos = 0;
    std::string name;
    int kind = 0;
    // Cleared once for all three calls. Only pos goes back to 0 for each block, while the open
    // comment is carried over in the parser until the '~' of the third block.
    a.clearComments();
    EXPECT_FALSE(a.scan(name, kind, " comment ~ start\n", pos));
    pos = 0;
    EXPECT_FALSE(a.scan(name, kind, " include \"hidden.inc\"\n", pos));
    pos = 0;
    EXPECT_TRUE(a.scan(name, kind, "~ include \"seen.inc\"\n", pos));
    EXPECT_EQ(name, "seen.inc");
}
