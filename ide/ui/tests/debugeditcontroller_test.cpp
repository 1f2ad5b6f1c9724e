// The source view's controller with the debugger, headless: breakpoint
// markers and their line groups from the real breakpoint manager, the
// breakpoints and bookmarks moving with typed and deleted lines, the
// program-counter and code-line marks of a stop the test makes, the bookmark
// table, the run-control refusals, the include jump, the clipboard ring and
// the context menu, and the data tip's text.
#include <gtest/gtest.h>

#include "../../editor/tests/editor_fixture.h"
#include "bookmarkmap.h"
#include "breakpoint.h"
#include "breakpointmanager.h"
#include "commandtable.h"
#include "debugeditcontroller.h"

namespace {

using namespace edtest;

class TestSite : public EditControllerSite {
public:
    bool hasMainWindow() override { return true; }
    bool isActiveView(IDEView*) override { return active; }
    bool canUseBreakpoints() override { return true; }
    bool isCommandsRunning() override { return scripts; }
    bool projectOpen() override { return true; }
    std::deque<std::string> clipboardRing() override { return ring; }
    void addClipboardText(const std::string& text) override {
        for (auto it = ring.begin(); it != ring.end(); ++it)
            if (*it == text) {
                ring.erase(it);
                break;
            }
        ring.push_front(text);
    }
    bool isDisassemblyFocused() override { return false; }
    void openSourceLocation(const std::string& path) override { shown.push_back(path); }
    int trackPopupMenu(IDEView*, const std::vector<EditMenuEntry>& entries, int, int, bool) override {
        menus.push_back(entries);
        return chosen;
    }
    void warn(const std::string& text) override { warnings.push_back(text); }
    bool debuggingAllowed() override { return true; }
    bool sessionActive() override { return session; }
    bool sessionStarting() override { return false; }
    bool targetRunning() override { return running; }
    bool codeLoaded() override { return loaded; }
    bool sourceLineOfAddress(uint32_t address, std::string& path, uint32_t& line) override {
        if (address != pcAddress) return false;
        path = pcFile;
        line = pcLine;
        return true;
    }
    bool codeLines(const std::string&, std::set<int>& lines) override {
        lines = code;
        return true;
    }
    uint32_t readPc() override { return pcAddress; }
    bool evaluate(const std::string& expression, std::string& value) override {
        auto it = values.find(expression);
        if (it == values.end()) return false;
        value = it->second;
        return true;
    }
    bool go() override { return called("go"); }
    bool runToCursor() override { return called("runToCursor"); }
    bool requestStep(int kind) override { return called("step" + std::to_string(kind)); }
    bool halt() override { return called("halt"); }
    bool reset() override { return called("reset"); }
    bool setNextInstruction(const std::string& path, uint32_t line) override {
        return called("next " + path + ":" + std::to_string(line));
    }
    bool projectFileOf(const std::string&, int& fileType, bool& external) override {
        if (registeredType < 0) return false;
        fileType = registeredType;
        external = registeredExternal;
        return true;
    }
    bool addToProject(const std::string& path) override { return called("add " + path); }
    void showMessage(const std::string& text, int kind) override { messages.push_back(std::to_string(kind) + text); }
    bool debugClockChoice(int& systemHz, int& oscillatorHz, int& currentHz) override {
        if (!clockChoice) return false;
        systemHz = 20000000;
        oscillatorHz = 4000000;
        currentHz = clockNow;
        return true;
    }
    bool updateDebugClock(bool useSystem) override { return called(useSystem ? "clock system" : "clock oscillator"); }
    bool called(const std::string& what) {
        calls.push_back(what);
        return true;
    }

    bool active = true, scripts = false, session = false, running = false, loaded = false;
    uint32_t pcAddress = 0x100, pcLine = 0;
    std::string pcFile;
    std::set<int> code;
    std::map<std::string, std::string> values;
    std::deque<std::string> ring;
    int chosen = 0;
    int registeredType = -1;  // not in the project
    bool registeredExternal = false;
    bool clockChoice = false;
    int clockNow = 0;
    std::vector<std::vector<EditMenuEntry>> menus;
    std::vector<std::string> warnings, shown, calls, messages;
};

class DebugEditControllerTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        manager = BreakpointManager::acquire();
        manager->removeAll();
        bookmarks->clear();
    }
    void TearDown() override {
        win.reset();
        manager->removeAll();
        BreakpointManager::release();
        bookmarks->clear();
        EditorTest::TearDown();
    }
    // A source of the given number of lines "line N" opened in a window.
    void open(const std::string& name, int lines, const std::string& extra = std::string()) {
        std::string text = extra;
        for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\n";
        file = dir.write(name, text);
        win = std::make_unique<SourceWindow>();
        win->view->setController(std::make_unique<DebugEditController>(win->view.get(), &site));
        ASSERT_TRUE(win->open(file));
    }
    DebugEditController& controller() { return *static_cast<DebugEditController*>(win->view->controller()); }
    EditHostCtrl& control() { return win->view->getEditHostCtrl(); }
    bool marked(long line, int marker) { return control().markerGet(line) & (1u << marker); }
    int add(int line) { return manager->addBreakpoint(Breakpoint(file, line)); }
    std::vector<int> linesOfBreakpoints() {
        std::vector<int> lines;
        for (int n : manager->getAll()) lines.push_back(manager->getBreakpoint(n)->lineNumber);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
    void caretToLine(long line) { control().gotoPos(control().getLineEndPosition(line) - 6); }
    long lineStart(long line) { return line == 0 ? 0 : control().getLineEndPosition(line - 1) + 1; }

    TestSite site;
    BreakpointManager* manager = nullptr;
    BookmarkMapRef bookmarks;
    std::string file;
    std::unique_ptr<SourceWindow> win;
};

TEST_F(DebugEditControllerTest, TwoBreakpointsOnALineShareOneGroupAndTheMarkersFollowTheSession) {
    open("a.c", 12);
    const int first = add(3), second = add(3), third = add(7);
    add(40);  // beyond the last line: no marker
    controller().refreshBreakpointMarkers();
    EXPECT_TRUE(marked(2, EDITHOST_MARKER_BREAKPOINT));
    EXPECT_TRUE(marked(6, EDITHOST_MARKER_BREAKPOINT));
    EXPECT_FALSE(marked(2, EDITHOST_MARKER_BREAKPOINT_OFF));
    EXPECT_EQ(controller().groups().numbersOf(win->doc->getLineTag(2)), (std::set<int>{first, second}));
    EXPECT_EQ(controller().groups().numbersOf(win->doc->getLineTag(6)), (std::set<int>{third}));

    // Before the download every breakpoint line shows "not in effect";
    // after it only the disabled one.
    site.session = true;
    controller().refreshBreakpointMarkers();
    EXPECT_TRUE(marked(2, EDITHOST_MARKER_BREAKPOINT_OFF));
    EXPECT_TRUE(marked(6, EDITHOST_MARKER_BREAKPOINT_OFF));
    site.loaded = true;
    manager->getBreakpoint(third)->disable();
    controller().refreshBreakpointMarkers();
    EXPECT_FALSE(marked(2, EDITHOST_MARKER_BREAKPOINT_OFF));
    EXPECT_TRUE(marked(6, EDITHOST_MARKER_BREAKPOINT_OFF));

    // A line without breakpoints gives its group back.
    manager->removeBreakpoint(third, false);
    controller().refreshBreakpointMarkers();
    EXPECT_FALSE(marked(6, EDITHOST_MARKER_BREAKPOINT));
    EXPECT_EQ(win->doc->getLineTag(6), 0);
    EXPECT_EQ(controller().groups().size(), 1u);
}

TEST_F(DebugEditControllerTest, F9AndEnableDisableWorkOnEveryBreakpointOfTheLine) {
    open("a.c", 8);
    const int first = add(4), second = add(4);
    controller().refreshBreakpointMarkers();
    caretToLine(3);
    ASSERT_TRUE(win->view->onCmdMsg(32987));  // Enable/Disable
    EXPECT_FALSE(manager->getBreakpoint(first)->enabled);
    EXPECT_FALSE(manager->getBreakpoint(second)->enabled);
    ASSERT_TRUE(win->view->onCmdMsg(32987));
    EXPECT_TRUE(manager->getBreakpoint(first)->enabled);
    EXPECT_FALSE(manager->getBreakpoint(second)->enabled);

    ASSERT_TRUE(win->view->onCmdMsg(ID_DEBUG_BREAKPOINT));  // F9 removes both
    EXPECT_TRUE(manager->getAll().empty());
    ASSERT_TRUE(win->view->onCmdMsg(ID_DEBUG_BREAKPOINT));  // and sets one again
    EXPECT_EQ(linesOfBreakpoints(), (std::vector<int>{4}));
}

TEST_F(DebugEditControllerTest, BreakpointsMoveWithTypedAndDeletedLines) {
    open("a.c", 12);
    add(3);
    add(5);
    add(10);
    controller().refreshBreakpointMarkers();
    // Two lines typed above line 5 move it and the one below down two lines.
    control().gotoPos(lineStart(3));
    win->host.type("x\ny\n");
    EXPECT_EQ(linesOfBreakpoints(), (std::vector<int>{3, 7, 12}));
    controller().refreshBreakpointMarkers();
    EXPECT_TRUE(marked(6, EDITHOST_MARKER_BREAKPOINT));

    // Deleting lines 8 and 9 (below the first breakpoint) shifts the last one up.
    control().setSel(lineStart(7), lineStart(9));
    win->host.pressDelete();
    EXPECT_EQ(linesOfBreakpoints(), (std::vector<int>{3, 7, 10}));
    controller().refreshBreakpointMarkers();

    // A deletion that starts on a breakpoint's line and swallows the next
    // breakpoint leaves one breakpoint there, however often it happens.
    for (int round = 0; round < 2; ++round) {
        add(4);
        controller().refreshBreakpointMarkers();
        control().setSel(control().getLineEndPosition(2), control().getLineEndPosition(3));
        win->host.pressDelete();
        controller().refreshBreakpointMarkers();
        const std::vector<int> lines = linesOfBreakpoints();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), 3), 1) << round;
    }
}

TEST_F(DebugEditControllerTest, BookmarksMoveAreStoredAndRemovedPerFile) {
    open("a.c", 14);
    bookmarks->linesOf("other.c") = {1, 4};
    caretToLine(9);
    ASSERT_TRUE(win->view->onCmdMsg(45267));  // Ctrl+F2
    EXPECT_TRUE(marked(9, EDITHOST_MARKER_BOOKMARK));
    EXPECT_EQ(bookmarks->linesOf(file), (std::set<int32_t>{9}));
    control().gotoPos(lineStart(2));
    win->host.type("a\nb\n");
    EXPECT_EQ(bookmarks->linesOf(file), (std::set<int32_t>{11}));
    EXPECT_EQ(bookmarks->linesOf("other.c"), (std::set<int32_t>{1, 4}));

    // Closed and opened again: the bookmark comes back from the table.
    ASSERT_TRUE(win->doc->doFileSave());
    open("a.c", 0, coretest::readFile(file));
    EXPECT_TRUE(marked(11, EDITHOST_MARKER_BOOKMARK));

    ASSERT_TRUE(win->view->onCmdMsg(45366));  // Remove All Bookmarks
    EXPECT_FALSE(marked(11, EDITHOST_MARKER_BOOKMARK));
    EXPECT_EQ(bookmarks->count(file), 0u);
    EXPECT_EQ(bookmarks->linesOf("other.c"), (std::set<int32_t>{1, 4}));
}

TEST_F(DebugEditControllerTest, TheProgramCounterAndCodeLinesAreMarkedOnAStop) {
    open("a.c", 6);
    config->generalSettings.highlightPCline = 1;
    site.session = true;
    site.code = {2, 4, 6};
    site.pcFile = file;
    site.pcLine = 6;  // the last line
    win->view->onActivateView(true);
    EXPECT_TRUE(marked(1, EDITHOST_MARKER_CODELINE));
    EXPECT_FALSE(marked(2, EDITHOST_MARKER_CODELINE));
    int32_t pc = 0x100;
    win->view->onUpdate(nullptr, HINT_STOP_LOCATION, &pc);
    EXPECT_TRUE(marked(5, EDITHOST_MARKER_PC));
    EXPECT_TRUE(marked(5, EDITHOST_MARKER_PC_LINE));
    EXPECT_EQ(site.shown, (std::vector<std::string>{file}));

    // A stop in another file takes the marks away and leaves the caret.
    control().gotoPos(3);
    site.pcFile = dir.write("b.c", "x\n");
    win->view->onUpdate(nullptr, HINT_STOP_LOCATION, &pc);
    EXPECT_FALSE(marked(5, EDITHOST_MARKER_PC));
    EXPECT_FALSE(marked(5, EDITHOST_MARKER_PC_LINE));
    EXPECT_EQ(control().getCurrentPos(), 3);

    win->view->onUpdate(nullptr, HINT_DEBUG_OFF, nullptr);
    EXPECT_FALSE(marked(1, EDITHOST_MARKER_CODELINE));
    // After a reload the caret is at the start of line 2.
    win->view->onUpdate(nullptr, HINT_RELOAD, nullptr);
    EXPECT_EQ(control().getCurrentPos(), lineStart(1));
}

TEST_F(DebugEditControllerTest, RunControlIsRefusedUnderAScriptExceptRunToCursor) {
    open("a.c", 3);
    site.scripts = true;
    for (int command : {32892, 32795, 32793, 32907}) EXPECT_TRUE(win->view->onCmdMsg(command));
    EXPECT_EQ(site.calls, (std::vector<std::string>{"runToCursor"}));
    site.scripts = false;
    site.calls.clear();
    for (int command : {32892, 32793, 32792, 32794}) win->view->onCmdMsg(command);
    EXPECT_EQ(site.calls, (std::vector<std::string>{"go", "step3", "step2", "step4"}));
}

TEST_F(DebugEditControllerTest, AltGOpensTheIncludeBesideTheSourceOrWarns) {
    open("a.asm", 0, "  include \"defs.inc\"\n  include \"x.inc\"\n#include \"defs.inc\"\n");
    const std::string beside = dir.write("defs.inc", "; defs\n");
    ASSERT_TRUE(win->view->onCmdMsg(237));
    EXPECT_EQ(app.opened, (std::vector<std::string>{beside}));
    control().gotoPos(lineStart(1) + 3);
    win->view->onCmdMsg(237);
    EXPECT_EQ(site.warnings, (std::vector<std::string>{"Unable to locate the file 'x.inc'."}));
    control().gotoPos(lineStart(2) + 3);  // "#" is no assembly include
    win->view->onCmdMsg(237);
    EXPECT_EQ(app.opened.size(), 1u);
    EXPECT_EQ(site.warnings.size(), 1u);
}

TEST_F(DebugEditControllerTest, TheRingMenuListsShortLabelsAndPastesTheChosenEntry) {
    open("a.c", 2);
    win->view->onCmdMsg(57639);
    EXPECT_TRUE(site.menus.empty());  // an empty ring shows no menu
    const std::string longText(31, 'q');
    site.ring = {"newest", longText};
    site.chosen = 2;
    win->view->onCmdMsg(57639);
    ASSERT_EQ(site.menus.size(), 1u);
    const auto& menu = site.menus[0];
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].text, "newest");
    EXPECT_EQ(menu[1].id, 0);
    EXPECT_EQ(menu[2].text, std::string(30, 'q') + "...");
    EXPECT_EQ(site.ring.front(), longText);
    EXPECT_EQ(win->host.text().substr(0, 31), longText);
}

TEST_F(DebugEditControllerTest, TheContextMenuFollowsTheClickedLine) {
    open("a.c", 0, "#include <stdio.h>\n#define include <x>\nint count;\n");
    add(3);
    controller().refreshBreakpointMarkers();
    auto texts = [&](long position) {
        std::vector<std::string> out;
        for (const EditMenuEntry& e : controller().contextMenu(position)) out.push_back(e.text);
        return out;
    };
    auto has = [](const std::vector<std::string>& list, const std::string& text) {
        return std::find(list.begin(), list.end(), text) != list.end();
    };
    EXPECT_TRUE(has(texts(2), "Open &File ' stdio.h '"));
    EXPECT_TRUE(has(texts(2), "Insert &Breakpoint"));
    const std::vector<std::string> define = texts(lineStart(1) + 2);
    EXPECT_FALSE(
        std::any_of(define.begin(), define.end(), [](const std::string& t) { return t.rfind("Open &File", 0) == 0; }));
    EXPECT_TRUE(has(texts(lineStart(2) + 5), "Go to Defition of count"));
    EXPECT_TRUE(has(texts(lineStart(2) + 5), "&Disable Breakpoint"));
    // A click inside a selection works on the selection's first line.
    control().setSel(lineStart(2) + 1, control().getLength());
    EXPECT_TRUE(has(texts(control().getLength() - 2), "Remove &Breakpoint"));
}

// The entries of the context menu with the given id.
std::vector<EditMenuEntry> withId(const std::vector<EditMenuEntry>& menu, int id) {
    std::vector<EditMenuEntry> out;
    for (const EditMenuEntry& e : menu)
        if (e.id == id) out.push_back(e);
    return out;
}

TEST_F(DebugEditControllerTest, TheDebugClockEntriesOfferBothFrequenciesAndCheckTheOneInUse) {
    open("a.c", 2);
    site.session = true;
    EXPECT_TRUE(withId(controller().contextMenu(0), 112).empty());  // no choice: a simulator, equal clocks ...
    site.clockChoice = true;
    site.clockNow = 4000000;
    std::vector<EditMenuEntry> menu = controller().contextMenu(0);
    auto pc = std::find_if(menu.begin(), menu.end(), [](const EditMenuEntry& e) { return e.id == 32908; });
    ASSERT_TRUE(pc != menu.end() && pc + 3 < menu.end());
    EXPECT_EQ(pc[1].id, 0);
    EXPECT_EQ(pc[2].text, "Use Oscillator Frequency (4000000 Hz)");
    EXPECT_EQ(pc[3].text, "Use System Frequency (20000000 Hz)");
    EXPECT_TRUE(pc[2].checked && pc[2].enabled);
    EXPECT_FALSE(pc[3].checked);
    site.clockNow = 0;  // unknown counts as the system frequency
    site.running = true;
    menu = controller().contextMenu(0);
    ASSERT_EQ(withId(menu, 111).size(), 1u);
    EXPECT_TRUE(withId(menu, 111)[0].checked);
    EXPECT_FALSE(withId(menu, 111)[0].enabled || withId(menu, 112)[0].enabled);
    site.session = false;  // only during a session
    EXPECT_TRUE(withId(controller().contextMenu(0), 111).empty());
    EXPECT_TRUE(win->view->onCmdMsg(111));
    EXPECT_TRUE(win->view->onCmdMsg(112));
    EXPECT_EQ(site.calls, (std::vector<std::string>{"clock system", "clock oscillator"}));
}

TEST_F(DebugEditControllerTest, ProjectEntriesFollowTheFilesRegistration) {
    open("a.c", 2);
    const struct {
        int type;
        bool external, completion, add;
    } cases[] = {
        {-1, false, false, true},  // not in the project
        {0, false, true, false},   // a C source
        {2, false, true, false},   // a header
        {1, false, false, false},  // an assembly source
        {0, true, true, true},     // an external C source
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        site.registeredType = c.type;
        site.registeredExternal = c.external;
        const std::vector<EditMenuEntry> menu = controller().contextMenu(0);
        const std::vector<EditMenuEntry> completion = withId(menu, 32910);
        EXPECT_EQ(completion.size(), c.completion ? 1u : 0u);
        if (c.completion) {
            EXPECT_EQ(completion[0].text, "Update Code Completion &Database");
        }
        EXPECT_EQ(withId(menu, 32895).size(), c.add ? 1u : 0u);
    }
}

TEST_F(DebugEditControllerTest, AFileNameWithUnsupportedCharactersIsNotAddedToTheProject) {
    file = dir.write("a(1).c", "int x;\n");
    win = std::make_unique<SourceWindow>();
    win->view->setController(std::make_unique<DebugEditController>(win->view.get(), &site));
    ASSERT_TRUE(win->open(file));
    EXPECT_TRUE(win->view->onCmdMsg(32895));
    EXPECT_TRUE(site.calls.empty());
    EXPECT_EQ(site.messages,
              (std::vector<std::string>{"2Velmora was unable to add the file to the project. The file name contains "
                                        "unsupported characters -- (, ), $, &, +, [, ], and comma."}));
    open("b.c", 1);
    win->view->onCmdMsg(32895);
    EXPECT_EQ(site.calls, (std::vector<std::string>{"add " + file}));
}

TEST_F(DebugEditControllerTest, SetNextInstructionTakesTheCaretLineOnlyWhenStopped) {
    open("a.c", 4);
    caretToLine(2);
    win->view->onCmdMsg(32990);  // no session
    site.session = true;
    site.running = true;
    win->view->onCmdMsg(32990);
    EXPECT_TRUE(site.calls.empty());
    site.running = false;
    win->view->onCmdMsg(32990);
    EXPECT_EQ(site.calls, (std::vector<std::string>{"next " + file + ":3"}));
}

TEST_F(DebugEditControllerTest, ADataTipShowsTheWordsValueOnlyWhenStopped) {
    open("a.c", 0, "int count;\nint 5x;\n");
    site.values = {{"count", "5"}, {"x", ""}};
    win->view->onNotify([&] {
        EditHostNotification n{};
        n.code = edithost::N_DWELLSTART;
        n.position = 6;
        return n;
    }());
    EXPECT_FALSE(win->host.sent(edithost::CALLTIPSHOW));  // no session
    site.session = true;
    controller().onDwellStart(6);
    ASSERT_EQ(win->host.messages(edithost::CALLTIPSHOW).size(), 1u);
    EXPECT_EQ(win->host.messages(edithost::CALLTIPSHOW)[0].text, "count()=5");
    controller().onDwellStart(lineStart(1) + 5);  // a number
    site.active = false;
    controller().onDwellStart(6);
    EXPECT_EQ(win->host.messages(edithost::CALLTIPSHOW).size(), 1u);
}

struct TipCase {
    const char* value;
    const char* tip;
};

TEST(DataTipTextTest, ValuesAreShortenedForTheTip) {
    const TipCase cases[] = {
        {"5", "w()=5"},
        {"  {a=1, b=2}  ", "w()={...}"},
        {"&buf {[0]=*1 2}", "w(buf)={...}"},
        {"&@C#0100 [0]=*41 [1]=2", "w(C#0100)=[0]->41, ..."},
        {"@00F0 int *", "w()=0x00F0"},
        {"@00F0", "w()=00F0"},
        {"@[3]", "w()=@[3]"},
        {"", ""},
    };
    for (const TipCase& c : cases) EXPECT_EQ(dataTipText("w", c.value), c.tip) << c.value;
}

TEST(IncludeNameTest, TheNameStandsBetweenItsDelimitersAfterTheLanguagesMarker) {
    const struct {
        const char* line;
        const char* marker;
        const char* name;
    } cases[] = {
        {"#include <stdio.h>\r\n", "#", "stdio.h"},
        {"  #  include \"a b.h\"", "#", "a b.h"},
        {"#define include <x>", "#", ""},
        {"\tinclude \"defs.inc\"\n", "", "defs.inc"},
        {"#include \"defs.inc\"", "", ""},
        {"#include \"a.h", "#", ""},
        {"#include <>", "#", ""},
        {"int x; /* no such line */", "#", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(includeNameOf(c.line, c.marker), c.name) << c.line;
}

TEST(RingMenuLabelTest, LongEntriesAreCutToThirtyCharacters) {
    EXPECT_EQ(ringMenuLabel(std::string(30, 'a')), std::string(30, 'a'));
    EXPECT_EQ(ringMenuLabel(std::string(31, 'a')), std::string(30, 'a') + "...");
    EXPECT_EQ(ringMenuLabel("  two\n"), "two");
}

TEST(BreakpointGroupMapTest, IdsAreTheSmallestFreeAndSetsAreOwnedPerId) {
    BreakpointGroupMap groups;
    EXPECT_EQ(groups.allocateId(), 1);
    EXPECT_EQ(groups.allocateId(), 2);
    EXPECT_TRUE(groups.addNumber(2, 7));
    EXPECT_FALSE(groups.addNumber(3, 7));
    groups.removeId(1);
    EXPECT_EQ(groups.allocateId(), 1);
    groups.clearSets();
    EXPECT_TRUE(groups.numbersOf(2).empty());
    EXPECT_TRUE(groups.addNumber(2, 8));
}

}  // namespace
