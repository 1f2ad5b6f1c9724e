// Breakpoints and the breakpoint manager: numbers, look-ups, the command
// functions, the project file's element (escaped and read back, the older
// unescaped form, malformed ones) and the older text line; in a session the
// move to a line with code, the messages and a full breakpoint table.
#include "session_fixture.h"

using namespace debugtest;

namespace {

class Breakpoints : public SessionTest {
protected:
    BreakpointManager* manager() { return m_manager; }
    void SetUp() override {
        SessionTest::SetUp();
        m_manager = BreakpointManager::acquire();
        m_manager->removeAll();
    }
    void TearDown() override {
        m_manager->removeAll();
        BreakpointManager::release();
        SessionTest::TearDown();
    }
    std::vector<std::string> commandLines() { return broker.texts("Command"); }

private:
    BreakpointManager* m_manager = nullptr;
};

}  // namespace

TEST_F(Breakpoints, NumbersAreNeverGivenTwice) {
    const int first = manager()->addBreakpoint(Breakpoint(0x100u));
    const int second = manager()->addBreakpoint(Breakpoint(0x200u));
    EXPECT_EQ(second, first + 1);
    clearAllBreakpoints();
    EXPECT_TRUE(manager()->getAll().empty());
    EXPECT_EQ(manager()->addBreakpoint(Breakpoint(0x100u)), second + 1);
    const std::vector<int> numbers = manager()->getAll();
    ASSERT_EQ(numbers.size(), 1u);
    // A number kept from getAll after the breakpoint went finds nothing.
    EXPECT_TRUE(deleteBreakpoint(numbers[0]));
    EXPECT_EQ(manager()->getBreakpoint(numbers[0]), nullptr);
    EXPECT_FALSE(deleteBreakpoint(numbers[0]));
    // Changes are reported and mark the breakpoints modified.
    EXPECT_TRUE(manager()->isModified());
}

TEST_F(Breakpoints, LookUpsAndTheCommandFunctions) {
    const std::string path = (work / "src" / "demo.asm").string();
    manager()->addBreakpoint(Breakpoint(path, 10));
    // Paths name the same file as Linux names files: the same text, with
    // any separators and "." parts; another letter case is another file.
    const std::string other = (work / "src" / "DEMO.asm").string();
    EXPECT_NE(manager()->findAtLine((work / "src" / "." / "demo.asm").string(), 10), nullptr);
    EXPECT_EQ(manager()->findAtLine(other, 10), nullptr);
    EXPECT_EQ(manager()->findAtLine(path, 11), nullptr);
    EXPECT_FALSE(deleteBreakpointAtLine(11, path));
    EXPECT_TRUE(deleteBreakpointAtLine(10, path));
    EXPECT_TRUE(manager()->getAll().empty());

    // An address breakpoint set twice stays as it was.
    EXPECT_EQ(setBreakpointAtAddress(0x1234, 1, 3, nullptr, nullptr, false), 1);
    EXPECT_EQ(setBreakpointAtAddress(0x1234, 0, 1, nullptr, nullptr, false), 1);
    ASSERT_EQ(manager()->getAll().size(), 1u);
    Breakpoint* b = manager()->findByAddress(0x1234);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->temporary);
    EXPECT_EQ(b->passCount, 3);
    EXPECT_EQ(setBreakpointAtAddress(0x1234, 0, 1, nullptr, nullptr, true), 1);
    EXPECT_TRUE(manager()->getAll().empty());

    // Symbols: an empty one gives 0, an unknown one adds and says nothing.
    const std::string empty;
    EXPECT_EQ(setBreakpointAtSymbol(&empty, nullptr, 0, 1, nullptr, nullptr, false), 0);
    EXPECT_EQ(setBreakpointAtSymbol(nullptr, nullptr, 0, 1, nullptr, nullptr, false), 0);
    broker.clear();
    const std::string unknown = "nosuch";
    EXPECT_EQ(setBreakpointAtSymbol(&unknown, nullptr, 0, 1, nullptr, nullptr, false), 1);
    EXPECT_TRUE(manager()->getAll().empty());
    EXPECT_TRUE(broker.all().size() <= 1u);  // at most the change report's nothing

    // A symbol breakpoint is found by its symbol and, with a file, by the
    // exact path.
    Breakpoint byName;
    byName.symbol = "main";
    byName.pathName = path;
    byName.preserveType = Breakpoint::kSymbol;
    manager()->addBreakpoint(byName);
    EXPECT_NE(manager()->findBySymbol("main", ""), nullptr);
    EXPECT_NE(manager()->findBySymbol("main", path), nullptr);
    EXPECT_EQ(manager()->findBySymbol("main", other), nullptr);
    const std::string main = "main";
    EXPECT_FALSE(deleteBreakpointAtSymbol(main, &other));
    EXPECT_TRUE(deleteBreakpointAtSymbol(main, nullptr));

    Breakpoint commanded(0x10u);
    commanded.setCommand("   go   ");
    EXPECT_EQ(commanded.command, "go");
}

TEST_F(Breakpoints, SavedAndRestoredLines) {
    const std::string path = (work / "a.c").string();
    const int n = manager()->addBreakpoint(Breakpoint(path, 10));
    manager()->addBreakpoint(Breakpoint((work / "b.c").string(), 3));
    Breakpoint* b = manager()->getBreakpoint(n);
    b->setLine(14);
    manager()->saveLineNumbers(path);
    b->setLine(20);
    manager()->restoreLineNumbers(path);
    EXPECT_EQ(b->lineNumber, 14);
    std::vector<int> numbers;
    manager()->getNumbersInFile(path, numbers);
    EXPECT_EQ(numbers, std::vector<int>{n});
}

TEST_F(Breakpoints, TheListOutsideASession) {
    const std::string path = (work / "demo.asm").string();
    const int line = manager()->addBreakpoint(Breakpoint(path, 7));
    const int address = manager()->addBreakpoint(Breakpoint(0x1Bu));
    Breakpoint symbol("nosuch", "");
    manager()->getBreakpoint(address)->disable();
    Breakpoint named;
    named.symbol = "main";
    named.pathName = path;
    named.preserveType = Breakpoint::kSymbol;
    const int function = manager()->addBreakpoint(named);
    broker.clear();
    showBreakpointList();
    char first[8], second[8], third[8];
    std::snprintf(first, sizeof first, "%03d", line);
    std::snprintf(second, sizeof second, "%03d", address);
    std::snprintf(third, sizeof third, "%03d", function);
    EXPECT_EQ(commandLines(),
              (std::vector<std::string>{std::string("[") + first + "] File:\"" + path + "\"  Line: 7  Enabled",
                                        // Never placed: the address in decimal, four digits at least.
                                        std::string("[") + second + "] Address:0027  Disabled",
                                        std::string("[") + third + "] File:\"" + path + "\"  Symbol:main  Enabled"}));
    EXPECT_FALSE(symbol.valid);
}

TEST_F(Breakpoints, TheProjectFileElement) {
    // Markup characters in the path and the command survive.
    Breakpoint b((work / "a<b" / "x&y.asm").string(), 12);
    b.setCommand("<print \"x\">");
    b.temporary = true;
    std::string xml;
    ASSERT_TRUE(b.writeXml(xml));
    EXPECT_EQ(xml.rfind("<breakpoint temporary=\"true\" enabled=\"true\" >\n<line-number>12</line-number>\n", 0), 0u)
        << xml;
    EXPECT_NE(xml.find("a&lt;b/x&amp;y.asm</pathname>"), std::string::npos) << xml;
    Breakpoint back;
    ASSERT_TRUE(back.readXml(xml));
    EXPECT_EQ(back.pathName, b.pathName);
    EXPECT_EQ(back.command, "<print \"x\">");
    EXPECT_EQ(back.lineNumber, 12);
    EXPECT_EQ(back.savedLineNumber, 12);
    EXPECT_TRUE(back.temporary);
    EXPECT_TRUE(back == b);
    // Blanks at the ends and line ends survive too.
    Breakpoint blanks;
    blanks.pathName = " /p/a b.c ";
    blanks.command = "x\ny";
    std::string text;
    blanks.writeXml(text);
    Breakpoint blanksBack;
    ASSERT_TRUE(blanksBack.readXml(text));
    EXPECT_EQ(blanksBack.pathName, " /p/a b.c ");
    EXPECT_EQ(blanksBack.command, "x\ny");
    // So do form feeds and vertical tabs at the ends, which the reader
    // trims like blanks.
    blanks.command = "\f\v x \v\f";
    text.clear();
    blanks.writeXml(text);
    ASSERT_TRUE(blanksBack.readXml(text));
    EXPECT_EQ(blanksBack.command, "\f\v x \v\f");

    // Written without escaping, as older projects hold them; child names
    // in any case; the address as a signed number.
    Breakpoint old;
    ASSERT_TRUE(
        old.readXml("<breakpoint temporary=\"FALSE\" enabled=\"True\" >\n<LINE-NUMBER>7</LINE-NUMBER>\n"
                    "<PathName>/p/a&b.asm</PathName>\n<address>-2</address>\n<command></command>\n"
                    "<preserve-type>1</preserve-type>\n<other>x</other>\n</breakpoint>\n"));
    EXPECT_EQ(old.pathName, "/p/a&b.asm");
    EXPECT_EQ(old.lineNumber, 7);
    EXPECT_EQ(old.address, 0xFFFFFFFEu);
    EXPECT_EQ(old.preserveType, 1);
    EXPECT_TRUE(old.enabled);
    EXPECT_FALSE(old.temporary);
    EXPECT_FALSE(Breakpoint().readXml("<breakpoint temporary=\"false\" >\n</breakpoint>\n"));
    EXPECT_FALSE(Breakpoint().readXml("<BREAKPOINT temporary=\"false\" enabled=\"true\" >\n</BREAKPOINT>\n"));

    // The manager: a third element without "temporary" keeps two and fails.
    std::string list = "<breakpoints>\n";
    for (int line : {3, 4})
        list += "<breakpoint temporary=\"false\" enabled=\"true\" >\n<line-number>" + std::to_string(line) +
                "</line-number>\n</breakpoint>\n";
    list += "<breakpoint enabled=\"true\" >\n<line-number>5</line-number>\n</breakpoint>\n</breakpoints>\n";
    EXPECT_FALSE(manager()->readXml(list));
    EXPECT_EQ(manager()->getAll().size(), 2u);
    // A child of the name in other letter case is taken, and refused by
    // the breakpoint's reader.
    EXPECT_FALSE(
        manager()->readXml("<breakpoints>\n<BREAKPOINT temporary=\"false\" enabled=\"true\" >\n"
                           "</BREAKPOINT>\n</breakpoints>\n"));
    EXPECT_TRUE(manager()->getAll().empty());
    // Written and read again.
    manager()->addBreakpoint(b);
    manager()->addBreakpoint(Breakpoint(0x1234u));
    std::string whole;
    ASSERT_TRUE(manager()->writeXml(whole));
    ASSERT_TRUE(manager()->readXml(whole));
    const std::vector<int> numbers = manager()->getAll();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_TRUE(*manager()->getBreakpoint(numbers[0]) == b);
    EXPECT_EQ(manager()->getBreakpoint(numbers[1])->address, 0x1234u);
}

TEST_F(Breakpoints, TheLineOfOlderProjects) {
    ASSERT_NE(create("legacy"), nullptr);
    Breakpoint b;
    ASSERT_TRUE(b.readLegacy("src/demo.asm|10|0||0|1|0"));
    EXPECT_EQ(b.pathName, (work / "src/demo.asm").string());
    EXPECT_EQ(b.lineNumber, 10);
    EXPECT_EQ(b.savedLineNumber, 10);
    EXPECT_FALSE(b.temporary);
    EXPECT_TRUE(b.enabled);
    EXPECT_EQ(b.preserveType, 0);
    EXPECT_TRUE(b.valid);
    Breakpoint symbol;
    ASSERT_TRUE(symbol.readLegacy("/abs/x.c|3|291|go|1|0|2"));
    EXPECT_EQ(symbol.pathName, "/abs/x.c");
    EXPECT_EQ(symbol.address, 291u);
    EXPECT_EQ(symbol.command, "go");
    EXPECT_TRUE(symbol.temporary);
    EXPECT_FALSE(symbol.enabled);
    EXPECT_EQ(symbol.preserveType, 2);
    EXPECT_FALSE(Breakpoint().readLegacy("a|1|2|3|4|5"));
}

// A project in a folder named with markup keeps its breakpoint through a
// save and an open.
TEST_F(Breakpoints, AFolderWithMarkupSurvivesASaveAndAnOpen) {
    const fs::path folder = work / "a<b";
    fs::create_directories(folder);
    auto r = run("projtool", {"new", "demo", "Assembly Only", "Executable", "VexaR26"}, folder);
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string source = (folder / "demo.asm").string();
    r = run("projtool", {"debug", "demo.velmoraproj", "break", "demo.asm:12"}, folder);
    ASSERT_EQ(r.status.code, 0) << r.output;
    r = run("projtool", {"save", "demo.velmoraproj"}, folder);
    ASSERT_EQ(r.status.code, 0) << r.output;
    ASSERT_NE(open(folder / "demo.velmoraproj"), nullptr);
    ASSERT_EQ(manager()->getAll().size(), 1u);
    Breakpoint* b = manager()->getBreakpoint(manager()->getAll()[0]);
    EXPECT_EQ(b->pathName, source);
    EXPECT_EQ(b->lineNumber, 12);
}

// In a session: a line without code moves to the next one with code (the
// message names both, the project is marked modified); lines without code
// in the next two either set nothing; the last lines of the file say so.
TEST_F(Breakpoints, LinesWithoutCodeInASession) {
    Project* project = makeDemo();
    ASSERT_NE(project, nullptr);
    project->setModified(false);
    const std::string path = (work / "demo.asm").string();
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    const int moved = manager()->addBreakpoint(Breakpoint(path, 6));
    EXPECT_EQ(manager()->getBreakpoint(moved)->lineNumber, 7);
    EXPECT_TRUE(manager()->getBreakpoint(moved)->active);
    EXPECT_TRUE(has("Breakpoint moved from line [6] to valid code line [7] in file [" + path + "]."));
    EXPECT_TRUE(project->isModified());
    const uint32_t line7 = manager()->getBreakpoint(moved)->address;
    EXPECT_EQ(line7, 5u);  // the listing's address of line 7
    EXPECT_NE(link().findBreakpoint(line7), -1);
    // Lines 2 and 3 have no code either: nothing set, nothing said, and an
    // enabled breakpoint ends disabled.
    broker.clear();
    const int none = manager()->addBreakpoint(Breakpoint(path, 1));
    EXPECT_FALSE(manager()->getBreakpoint(none)->active);
    EXPECT_EQ(manager()->getBreakpoint(none)->address, 0u);
    EXPECT_FALSE(manager()->getBreakpoint(none)->enable());
    EXPECT_TRUE(broker.texts().empty());
    // At the end of the file: the message.
    manager()->addBreakpoint(Breakpoint(path, 18));
    EXPECT_TRUE(has("Unable to retrieve valid address -- breakpoint not set at line [18] in file [" + path + "]."));
    // Listing retries the ones that are not active: the message again.
    broker.clear();
    showBreakpointList();
    EXPECT_TRUE(has("Unable to retrieve valid address -- breakpoint not set at line [18] in file [" + path + "]."));
    // A copy that goes leaves the original in the target.
    {
        const Breakpoint copy(*manager()->getBreakpoint(moved));
        EXPECT_FALSE(copy.active);
    }
    EXPECT_NE(link().findBreakpoint(line7), -1);
    // Disabled breakpoints leave the target; the end of the session takes
    // out the rest.
    manager()->getBreakpoint(moved)->disable();
    EXPECT_EQ(link().findBreakpoint(line7), -1);
    EXPECT_TRUE(manager()->getBreakpoint(moved)->enable());
    EXPECT_NE(link().findBreakpoint(line7), -1);
    // An address breakpoint: its line follows its address; the space bits
    // go at activation.
    const int byAddress = manager()->addBreakpoint(Breakpoint(0x80000000u | 0x16u));
    (void)byAddress;
    const int code = manager()->addBreakpoint(Breakpoint(0x1Bu));
    EXPECT_EQ(manager()->getBreakpoint(code)->lineNumber, 14);
    EXPECT_EQ(manager()->getBreakpoint(code)->pathName, path);
    EXPECT_EQ(manager()->getBreakpoint(code)->addressText, "C#00001B");
    d().endSession();
    EXPECT_FALSE(manager()->getBreakpoint(moved)->active);
}

TEST_F(Breakpoints, ASymbolBreakpointStopsAtItsFunction) {
    ASSERT_NE(makeDemo(), nullptr);
    ASSERT_TRUE(d().startSession(Debugger::kDownload));
    const std::string symbol = "_twice";
    EXPECT_EQ(setBreakpointAtSymbol(&symbol, nullptr, 0, 1, nullptr, nullptr, false), 1);
    ASSERT_EQ(manager()->getAll().size(), 1u);
    Breakpoint* b = manager()->getBreakpoint(manager()->getAll()[0]);
    EXPECT_TRUE(b->valid);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(b->lineNumber, 14);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    EXPECT_EQ(stopLine(), "demo.asm:14");
}

// The table of the debug pod (the test driver) fills: the breakpoint that
// finds no slot warns and is disabled.
TEST_F(Breakpoints, AFullTable) {
    ASSERT_NE(makeDemo(), nullptr);
    XDebugToolRegistry* tools = ide->config()->getDebugToolRegistry();
    fs::create_directories(work / "tools");
    tools->addSearchPath((work / "tools").string() + "/", true, true);
    ASSERT_NE(tools->createToolIn("Pod", (work / "tools").string() + "/", 1, true), nullptr);
    ASSERT_TRUE(tools->setCurrentTool("Pod"));
    ASSERT_TRUE(d().startSession(Debugger::kConnectOnly));
    const std::string path = (work / "demo.asm").string();
    std::vector<int> numbers;
    for (int line : {7, 8, 9, 10, 11, 12, 13, 14, 15})
        numbers.push_back(manager()->addBreakpoint(Breakpoint(path, line)));
    int active = 0, refused = 0;
    for (int n : numbers) {
        Breakpoint* b = manager()->getBreakpoint(n);
        if (b->active) ++active;
        if (!b->active) {
            EXPECT_FALSE(b->enabled);
            ++refused;
        }
    }
    EXPECT_GT(active, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(has("Unable to activate breakpoint -- limit may have been reached."));
    // Enabling one again while the table is full fails and keeps it off.
    Breakpoint* last = manager()->getBreakpoint(numbers.back());
    EXPECT_FALSE(last->enable());
    EXPECT_FALSE(last->enabled);
}
