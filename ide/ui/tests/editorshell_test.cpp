// The shell around the source editor, headless: the workspace file format
// (sections, child order, byte blocks, bookmarks relative to the file), the
// dock state and its exclusion list, the splitter rule, the layout files'
// sanity check, the project workspace's documents, the clipboard ring and
// its file, the find history and the Find box, the open dialogs' filter,
// Go to Line and the incremental search, and the extension map.
#include <gtest/gtest.h>

#include <fstream>

#include "bookmarkmap.h"
#include "clipboardring.h"
#include "docklayout.h"
#include "editorprofile.h"
#include "fakeedithost.h"
#include "fileregistry.h"
#include "findstate.h"
#include "gotodlg.h"
#include "headless.h"
#include "idedoc.h"
#include "ideapp.h"
#include "ideview.h"
#include "persistence.h"
#include "ui_fixture.h"
#include "workspacemanager.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xprojectregistry.h"

namespace {

using namespace uitest;

std::string read(const fs::path& p) { return coretest::readFile(p.string()); }

// ---------------------------------------------------------------------------
// The workspace file format

class WorkspaceFileTest : public ::testing::Test {
protected:
    // The bookmark table is shared with the workspace reader and writer, which get just a path and
    // still find it. Clearing it here keeps one test's bookmarks out of the next test's files.
    void TearDown() override { bookmarks->clear(); }
    std::string file(const std::string& name) const { return dir.path(name); }
    coretest::FileDir dir;
    BookmarkMapRef bookmarks;
};

// Values go out sorted by key, whatever the order they were set in: Negative was set before Flag
// but stands after it. Children are stored as numbered keys such as ptn_Child1 whose value is the
// child's name.
TEST_F(WorkspaceFileTest, ATreeComesBackWithItsValuesAndChildrenInKeyOrder) {
    PersistentTreeNode root("WorkState_v1_2");
    root.setString("Equation", "a=b=c");
    root.setInt("Negative", -12);
    root.setBool("Flag", true);
    PersistentTreeNode& parent = root.addChild("Parent");
    // The loop goes past nine on purpose. With one-digit numbers, text order and number order of
    // the child keys would be the same and the check on the names below would show nothing.
    for (int i = 1; i <= 11; ++i) parent.addChild("c" + std::to_string(i)).setInt("n", i);
    {
        // The inner block ends the writer's life before the file is read, so whatever it writes on
        // destruction is on disk by then.
        PersistanceStrategy out(file("t.wsp"));
        root.save(out);
    }
    const std::string text = read(file("t.wsp"));
    EXPECT_NE(text.find("[WorkState_v1_2]\nEquation=a=b=c\nFlag=True\nNegative=-12\nptn_Child1=Parent\n\n"),
              std::string::npos)
        << text;
    PersistentTreeNode back("WorkState_v1_2");
    PersistanceStrategy in(file("t.wsp"));
    ASSERT_TRUE(back.load(in));
    // The value itself holds equals signs, so a line has to be split at its first one: key
    // "Equation", value "a=b=c".
    EXPECT_EQ(back.getString("Equation"), "a=b=c");
    EXPECT_EQ(back.getInt("Negative"), -12);
    EXPECT_TRUE(back.getBool("Flag"));
    const PersistentTreeNode* p = back.child("Parent");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> names;
    for (const auto& c : p->children()) names.push_back(c->name());
    // Children come back in the text order of their numbered keys, not in the order they were
    // added. Key 10 and key 11 sort between key 1 and key 2, which gives c1, c10, c11, c2. Code
    // that depends on the order of children has to allow for this once there are ten or more.
    EXPECT_EQ(names, std::vector<std::string>({"c1", "c10", "c11", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}));
    EXPECT_EQ(p->child("c10")->getInt("n"), 10);
}

// A node with neither values nor children (an empty layout, a leaf the
// program keeps only by name) is written as its section alone and comes
// back, instead of reading as a missing tree.
TEST_F(WorkspaceFileTest, NodesWithoutValuesOrChildrenComeBack) {
    PersistentTreeNode root("WorkState_v1_2");
    root.addChild("Frames");
    {
        PersistanceStrategy out(file("e.wsp"));
        root.save(out);
    }
    PersistentTreeNode back("WorkState_v1_2");
    PersistanceStrategy in(file("e.wsp"));
    ASSERT_TRUE(back.load(in)) << read(file("e.wsp"));
    ASSERT_NE(back.child("Frames"), nullptr);
    EXPECT_TRUE(back.child("Frames")->children().empty());

    // The second case is a root with nothing under it. The file then holds no more than the root's
    // own section, and load still has to report success.
    PersistentTreeNode empty("WorkState_v1_2");
    {
        PersistanceStrategy out(file("f.wsp"));
        empty.save(out);
    }
    PersistentTreeNode again("WorkState_v1_2");
    PersistanceStrategy in2(file("f.wsp"));
    EXPECT_TRUE(again.load(in2)) << read(file("f.wsp"));
}

// A byte is written as two letters, A for 0 up to P for 15, with the low half first. The 44 bytes
// of a window placement therefore become 88 letters under one key.
TEST_F(WorkspaceFileTest, ByteBlocksAreLettersAToPAndLongOnesGoInPieces) {
    WindowPlacement placement;
    placement.left = 60;
    placement.right = 1060;
    const std::vector<uint8_t> bytes = WorkspaceManager::placementBytes(placement);
    ASSERT_EQ(bytes.size(), 44u);
    PersistentTreeNode node("n");
    node.setBytes("WindowPlacement", bytes);
    const std::string text = node.getString("WindowPlacement");
    ASSERT_EQ(text.size(), 88u);
    EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    EXPECT_EQ(text.substr(0, 2), "MC");  // 44 = 0x2C: low half C, high half 2
    std::vector<uint8_t> back;
    ASSERT_TRUE(node.getBytes("WindowPlacement", back));
    EXPECT_EQ(back, bytes);
    WindowPlacement again;
    ASSERT_TRUE(WorkspaceManager::placementFromBytes(back, again));
    EXPECT_EQ(again.left, 60);
    EXPECT_EQ(again.right, 1060);

    const std::vector<uint8_t> big(200, 0x5A);
    node.setBytes("Buttons", big);
    // 200 bytes make 400 letters, more than the 250 one value takes. They are split into pieces of
    // 250 and 150 under numbered _BinVal keys, with the number of pieces under _BinCount, and the
    // plain key is absent. getBytes finds either form from the plain name.
    EXPECT_FALSE(node.has("Buttons"));
    EXPECT_EQ(node.getInt("Buttons_BinCount"), 2);
    EXPECT_EQ(node.getString("Buttons_BinVal0").size(), 250u);
    ASSERT_TRUE(node.getBytes("Buttons", back));
    EXPECT_EQ(back, big);
    // A text that is no byte block.
    node.setString("Bad", "AQ");
    // Q is the seventeenth letter and lies outside A to P, so the text can't be decoded and
    // getBytes refuses it.
    EXPECT_FALSE(node.getBytes("Bad", back));
}

// Saving a tree also writes the shared bookmark table into a [bookmarks] section, though the tree
// itself knows nothing of bookmarks. Paths are given from the folder the workspace file lies in.
TEST_F(WorkspaceFileTest, BookmarksTravelRelativeToTheFilesFolder) {
    const fs::path folder = fs::path(dir.path()) / "proj";
    fs::create_directories(folder);
    const std::string wsp = (folder / "p.wsp").string();
    bookmarks->linesOf((folder / "main.c").string()) = {3, 9};
    // The lib folder is a sibling of proj, so its file needs a step up: ../lib/x.c. Neither source
    // file exists on disk, as the table and the section work on path names alone.
    bookmarks->linesOf((fs::path(dir.path()) / "lib" / "x.c").string()) = {0};
    // A file whose set of lines is empty must leave no line in the section, which the search for
    // gone.c confirms below.
    bookmarks->linesOf((folder / "gone.c").string()) = {};
    {
        PersistentTreeNode root("WorkState_v1_2");
        root.setInt("v", 1);
        PersistanceStrategy out(wsp);
        root.save(out);
    }
    const std::string text = read(wsp);
    EXPECT_NE(text.find("[bookmarks]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("./main.c=3,9"), std::string::npos) << text;
    EXPECT_NE(text.find("../lib/x.c=0"), std::string::npos) << text;
    EXPECT_EQ(text.find("gone.c"), std::string::npos) << text;

    // Read back into an empty table; stray commas give nothing.
    bookmarks->clear();
    std::ofstream(wsp, std::ios::app) << "";
    {
        std::string t = read(wsp);
        t.replace(t.find("./main.c=3,9"), 12, "./main.c=3,,9,");
        std::ofstream(wsp) << t;
    }
    PersistentTreeNode back("WorkState_v1_2");
    {
        // The reader has its own block because the bookmarks and the rewritten file are looked at
        // after it has gone.
        PersistanceStrategy in(wsp);
        ASSERT_TRUE(back.load(in));
    }
    EXPECT_EQ(bookmarks->linesOf((folder / "main.c").string()), std::set<int32_t>({3, 9}));
    EXPECT_EQ(bookmarks->linesOf((fs::path(dir.path()) / "lib" / "x.c").string()), std::set<int32_t>({0}));
    // The load wrote the file back, sorted, with the bookmarks.
    EXPECT_NE(read(wsp).find("./main.c=3,9\n"), std::string::npos);
}

TEST_F(WorkspaceFileTest, AMissingFileReadsAsNothingAndIsNotWritten) {
    const std::string path = file("none.wsp");
    {
        // A reader may write its file back when it is done, so the block has to end before the
        // check that no file was created. readNode reports failure and leaves the caller's value
        // list as it was.
        PersistanceStrategy in(path);
        std::vector<std::string> c, k, v{"kept"};
        EXPECT_FALSE(in.readNode({"WorkState_v1_2"}, c, k, v));
        EXPECT_EQ(v, std::vector<std::string>({"kept"}));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(WorkspaceFileTest, LinesOfCrLfFilesAndLinesWithoutEqualsAreRead) {
    const std::string path = file("crlf.wsp");
    std::ofstream(path) << "[WorkState_v1_2]\r\nA=1\r\njunk line\r\nB=x=y\r\n\r\n";
    PersistentTreeNode root("WorkState_v1_2");
    PersistanceStrategy in(path);
    ASSERT_TRUE(root.load(in));
    EXPECT_EQ(root.getString("A"), "1");
    EXPECT_EQ(root.getString("B"), "x=y");
    // A count of two shows that the line without an equals sign was dropped, not kept as a key
    // with an empty value. The carriage return is gone from the values too, or "1" and "x=y" would
    // not match.
    EXPECT_EQ(root.values().size(), 2u);
}

// ---------------------------------------------------------------------------
// The dock state and the splitter rule

struct FakeDockLayout : IDockLayoutView {
    std::vector<DockPane> panes() override { return all; }
    void applyPanes(const std::vector<DockPane>& p) override { applied = p; }
    // The screen is fixed at 1280 by 1024 so that the relative sizes in a saved layout can be
    // worked out by hand.
    void screenSize(int& w, int& h) override {
        w = 1280;
        h = 1024;
    }
    std::vector<DockPane> all, applied;
};

// All panes are 640 wide, half of the fake screen, and carry a perspective text made from their
// name, by which an applied pane can be recognised.
DockPane pane(const std::string& name, const std::string& cls, bool visible) {
    DockPane p;
    p.name = name;
    p.className = cls;
    p.windowName = name;
    p.visible = visible;
    p.width = 640;
    p.perspective = "name=" + name;
    return p;
}

TEST(DockStateTest, TheEditingLayoutLeavesTheDebugWindowsAndHiddenBarsOut) {
    // The list of excluded classes is static and shared by all DockState objects, so it is emptied
    // first in case something has filled it before.
    DockState::clearExcludedBarClasses();
    const char* const debugBars[] = {"BaseDebugBar", "DisasmBar",  "CallStackBar", "ClockBar",  "LocalsBar",
                                     "RegisterBar",  "SymbolsBar", "WatchBar",     "MemoryBar", "SpecialFunctionRegBar",
                                     "TraceBar",     "UartBar"};
    // Adding the twelve names twice must still give twelve entries: a class already on the list is
    // not added again.
    for (int round = 0; round < 2; ++round)
        for (const char* name : debugBars) DockState::excludeBarClass(name);
    EXPECT_EQ(DockState::excludedBarClasses().size(), 12u);
    FakeDockLayout layout;
    layout.all = {pane("output", "OutputBar", true), pane("regs", "RegisterBar", true),
                  pane("workspace", "WorkspaceBar", false)};
    // The second argument tells the two layouts apart: false for editing, true for debugging. Of
    // the three panes, editing keeps just output, since RegisterBar is on the list and the
    // workspace pane is hidden. Debugging ignores the list but still leaves the hidden pane out,
    // which makes two.
    DockState editing(&layout, false), debugging(&layout, true);
    ASSERT_TRUE(editing.captureLayout(&layout));
    ASSERT_TRUE(debugging.captureLayout(&layout));
    ASSERT_EQ(editing.entries().size(), 1u);
    EXPECT_EQ(editing.entries()[0].name, "output");
    ASSERT_EQ(debugging.entries().size(), 2u);
    EXPECT_FALSE(DockState(nullptr, false).captureLayout(nullptr));

    // As a node and back.
    PersistentTreeNode node("DockState");
    debugging.save(node);
    EXPECT_EQ(node.getInt("Bars"), 2);
    EXPECT_EQ(node.child("Bar-1")->getString("ClassName"), "RegisterBar");
    // The width is stored as millionths of the screen's width: 640 of 1280 is one half, so 500000.
    // Bars are numbered from zero in their Bar-N nodes.
    EXPECT_EQ(node.child("Bar-0")->getString("PctWidth"), "500000");
    // The node was saved by the debugging layout and holds two bars, but it is loaded into an
    // editing one. The exclusion list therefore has to work when a layout is applied as well as
    // when it is captured.
    DockState loaded(&layout, false);
    ASSERT_TRUE(loaded.load(node));
    loaded.apply(&layout);
    ASSERT_EQ(layout.applied.size(), 1u);  // the editing layout leaves the debug window as it is
    EXPECT_EQ(layout.applied[0].perspective, "name=output");

    // Without an exclusion list both layouts take the same bars.
    DockState::clearExcludedBarClasses();
    // With the list empty the kind of layout makes no difference: both take output and regs. The
    // hidden pane stays out of both.
    DockState a(&layout, false), b(&layout, true);
    a.captureLayout(&layout);
    b.captureLayout(&layout);
    EXPECT_EQ(a.entries().size(), b.entries().size());
}

TEST(DockBarTest, AHiddenBarReservesNothingBeforeTheSplitter) {
    std::vector<DockBarEntry> row(5);
    row[0].kind = DockBarEntry::ROW_END;
    row[1].visible = false;  // hidden, before the splitter
    SplitterLimitRecord r;
    r.index = 3;
    r.horizontal = true;
    r.betweenBars = true;
    DockBar::getSplitterLimits(&r, row, DockRect{100, 0, 900, 50}, DockRect{}, DockBar::TOP);
    // The limits are the row's own edges, 100 and 900, moved inward by the room reserved for bars
    // on either side, 24 for one bar. The hidden bar before the splitter adds nothing, or the
    // lower limit would be 172 and not 148.
    EXPECT_EQ(r.lower, 100 + 48);
    EXPECT_EQ(r.upper, 900 - 24);
    // A placeholder is skipped, a row end stops the walk.
    row[2].kind = DockBarEntry::PLACEHOLDER;
    DockBar::getSplitterLimits(&r, row, DockRect{100, 0, 900, 50}, DockRect{}, DockBar::TOP);
    // Turning entry 2 into a placeholder takes its 24 off the lower limit, 148 to 124. The record
    // is used again without being reset, so the limits must be set afresh on a call and not added
    // to.
    EXPECT_EQ(r.lower, 124);
    // On the inner edge of a bottom dock bar.
    std::vector<DockBarEntry> bottom(2);
    bottom[0].extent = 120;
    bottom[1].extent = 80;
    SplitterLimitRecord e;
    e.betweenBars = false;
    e.index = 0;
    e.y = 500;
    DockBar::getSplitterLimits(&e, bottom, DockRect{}, DockRect{0, 90, 800, 400}, DockBar::BOTTOM);
    // Both limits keep a margin of 19. The lower one is the top of the second rectangle, 90 + 19 =
    // 109. The upper one is the splitter's position plus the extent of the bar at its index, less
    // the margin: 500 + 120 - 19 = 601.
    EXPECT_EQ(e.lower, 109);
    EXPECT_EQ(e.upper, 500 + 120 - 19);
    // A null record must simply be passed over; there is no result to look at, so getting past
    // this call is the whole check.
    DockBar::getSplitterLimits(nullptr, bottom, DockRect{}, DockRect{}, DockBar::BOTTOM);
}

// ---------------------------------------------------------------------------
// The frame's editing memory

class FrameWithLayout : public FakeFrameView {
public:
    IDockLayoutView* dockLayout() override { return &layout; }
    bool hasFindCombo() override { return true; }
    void clearFindCombo() override { combo.clear(); }
    void appendFindCombo(const std::string& t) override { combo.push_back(t); }
    int findComboCount() override { return static_cast<int>(combo.size()); }
    // The comparison is exact and minds case. It returns -1 when the text is not in the list, the
    // same value that stands for no selection.
    int findComboFindExact(const std::string& t) override {
        for (std::size_t i = 0; i < combo.size(); ++i)
            if (combo[i] == t) return static_cast<int>(i);
        return -1;
    }
    void selectFindCombo(int i) override { selected = i; }
    std::string findComboText() override { return typed; }
    // A selection of zero or more is used as an index without a further check, so a test that sets
    // it must keep it inside the list.
    std::string findComboSelection() override { return selected >= 0 ? combo[selected] : std::string(); }
    FakeDockLayout layout;
    std::vector<std::string> combo;
    int selected = -1;
    std::string typed;
};

// A source window on the fake control, as the shell sees it.
struct SourceWindowStub : IView, IDocument, IEditorViewWindow, IEditorDocSite {
    // The order matters. The document gets its site and the view its window and control before the
    // file is opened, so both ends are connected when the text arrives. The view's first update
    // comes last, when the document has its text and its path.
    SourceWindowStub(const std::string& path) {
        doc.setSite(this);
        view.onCreate(this);
        doc.addView(&view);
        doc.onOpenDocument(path);
        doc.setPathName(path, false);
        view.onInitialUpdate();
    }
    // IView
    void gotoLine(int line, bool select) override { view.gotoLine(line, select); }
    void focus() override { ++focused; }
    IDEView* sourceView() override { return &view; }
    // IDocument
    std::string getTitle() override { return doc.getTitle(); }
    std::string getPathName() override { return doc.getPathName(); }
    bool isModified() override { return doc.isModified(); }
    void setModified(bool m) override { doc.setModifiedFlag(m); }
    bool save() override { return doc.doFileSave(); }
    void updateAllViews(int hint, void* data) override { doc.updateAllViews(nullptr, hint, data); }
    int saveModifiedPrompt(int flag) override { return doc.saveModifiedPrompt(flag != 0); }
    // One object plays both the document and its view, so the view handed out lives exactly as
    // long as the document.
    IView* firstView() override { return this; }
    // IEditorViewWindow
    IEditHostEndpoint* createControl() override { return &host; }
    void setFrameTitle(const std::string&) override {}
    bool isActiveView() override { return true; }
    void activateFrame() override {}
    // IEditorDocSite
    void closeFrames() override {}
    // Closing only sets a mark. The object stays owned by the document host's list, so pointers a
    // test still holds remain valid and its counters can be read afterwards.
    void destroy() override { closed = true; }

    // Members are destroyed in reverse order: the view first, then the document, and the control
    // last. Keep the control above the two that work on it.
    FakeEditHost host;
    IDEDoc doc;
    IDEView view;
    int focused = 0;
    bool closed = false;
};

struct StubDocuments : IDocumentHost {
    bool available() override { return true; }
    // A new window is made on every call, even for a path that is already open, and the path is
    // noted in the order of the calls. No check is made that the file exists.
    IDocument* openDocumentFile(const std::string& path) override {
        opened.push_back(path);
        windows.push_back(std::make_unique<SourceWindowStub>(path));
        return windows.back().get();
    }
    std::vector<IDocument*> documents() override {
        std::vector<IDocument*> all;
        for (auto& w : windows)
            if (!w->closed) all.push_back(w.get());
        return all;
    }
    // The active document is the one opened last that has not been closed. The walk runs backwards
    // for that reason, and null means that nothing is open.
    IDocument* activeDocument() override {
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (!(*it)->closed) return it->get();
        return nullptr;
    }
    IView* activeView() override {
        IDocument* d = activeDocument();
        return d ? d->firstView() : nullptr;
    }
    // Documents are marked closed without asking about changes, and the answer is always yes, so
    // callers here never meet a refused close.
    bool closeAllDocuments() override {
        for (auto& w : windows) w->closed = true;
        return true;
    }
    // The windows are held by pointer because each one gives its own address to its document and
    // view. Stored by value, they would move when the vector grows.
    std::vector<std::unique_ptr<SourceWindowStub>> windows;
    std::vector<std::string> opened;
};

class EditorShellTest : public ::testing::Test {
protected:
    // The frame is made last, so that it finds the profile, the document host and an empty find
    // state in place while it is created.
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        // The application's profile, as the start-up sets it.
        setEditorProfile(&profile);
        setDocumentHost(&documents);
        FindState::instance().reset();
        makeFrame();
    }
    // Pending work is run while the frame still exists. The frame then goes before the profile and
    // the documents, because it writes its state on the way out. The global pointers are cleared
    // so that none outlives what it points to.
    void TearDown() override {
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        setEditorProfile(nullptr);
        documents.windows.clear();
        setDocumentHost(nullptr);
        // The runner is static and one test installs a lambda that refers to its own local
        // variables, so it must not stay behind.
        GotoDlg::setRunner(nullptr);
        ide.reset();
    }
    void makeFrame() {
        setMainFrame(nullptr);
        // The old frame has to be gone before the new one is built, since it writes its clipboard
        // ring when it is destroyed and the new one reads that file. A plain assignment would
        // build the new frame first and read the ring too early.
        frame.reset();
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
    }
    // Every line ends with a line end, so the editor counts one more, empty line after the last:
    // 40 written lines make 41. The result is the path of the file.
    std::string source(int lines) {
        std::string text;
        for (int i = 1; i <= lines; ++i) text += "line" + std::to_string(i) + "\n";
        return coretest::writeFile((install.user / "s.asm").string(), text);
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    AppProfile profile;
    StubDocuments documents;
    FrameWithLayout view;
    std::unique_ptr<MainFrame> frame;
};

TEST_F(EditorShellTest, TheClipboardRingKeepsTenDistinctTextsAcrossRuns) {
    // Copies 0 to 10 are one too many, so copy 0 drops out. Adding copy 5 again moves it to the
    // front without a second entry. The text of 40000 characters and the empty one are refused,
    // which leaves ten with copy 1 at the back.
    for (int i = 0; i < 11; ++i) frame->addClipboardText("copy " + std::to_string(i));
    frame->addClipboardText("copy 5");
    frame->addClipboardText(std::string(40000, 'x'));
    frame->addClipboardText("");
    ASSERT_EQ(frame->clipboardRing().size(), 10u);
    EXPECT_EQ(frame->clipboardRing().front(), "copy 5");
    EXPECT_EQ(frame->clipboardRing().back(), "copy 1");
    makeFrame();  // the frame goes (the ring is written) and comes back
    EXPECT_EQ(MainFrame::clipboardRingPath(), (install.user / "cpy.velmora").string());
    ASSERT_EQ(frame->clipboardRing().size(), 10u);
    EXPECT_EQ(frame->clipboardRing().front(), "copy 5");
}

TEST_F(EditorShellTest, ADamagedRingFileGivesAnEmptyRing) {
    // The three texts cover both forms of the length, one byte for short texts and a marker with
    // 16 bits for longer ones. 32767 characters is the longest text that is accepted; 32768 is
    // refused below.
    const std::deque<std::string> good = {"abc", std::string(300, 'y'), std::string(32767, 'z')};
    const std::string bytes = formatClipboardRing(good);
    std::deque<std::string> back;
    ASSERT_TRUE(parseClipboardRing(bytes, back));
    EXPECT_EQ(back, good);
    // Lengths: 3 in one byte; 300 as 255 and 16 bits.
    EXPECT_EQ(static_cast<unsigned char>(bytes[2]), 3u);
    // Byte 6 comes after the two bytes of the count, the one-byte length and the three letters of
    // "abc". The 255 there says that the real length follows in 16 bits, low byte first, so 300 is
    // stored as 2C 01.
    EXPECT_EQ(static_cast<unsigned char>(bytes[6]), 255u);

    const std::deque<std::string> eleven(11, "t");
    // The lengths are given by hand because the bytes include zeros, at which a plain text would
    // end. The literals are split before "abc" because a, b and c are hex digits and would
    // otherwise be taken into the \x escape.
    const std::string damaged[] = {
        std::string("\x01", 1),  // the count cut short
        std::string("\x02\x00\x03"
                    "abc",
                    6),  // two texts announced, one there
        std::string("\x01\x00\x09"
                    "abc",
                    6),                                                    // a length past the end
        std::string("\x01\x00\x00", 3),                                    // an empty text
        std::string("\x01\x00\xFF\x00\x80", 5) + std::string(32768, 'q'),  // 32768 characters
        formatClipboardRing(eleven),                                       // eleven texts
        std::string("\xFF\xFF\xFF\xFF\xFF\xFF", 6),                        // a 32-bit count of billions
    };
    for (const std::string& d : damaged) {
        // The list starts with an entry so that the check shows a refusal empties it and does not
        // hand back old or half-read texts.
        back = {"left"};
        EXPECT_FALSE(parseClipboardRing(d, back));
        EXPECT_TRUE(back.empty());
    }
    coretest::writeFile(MainFrame::clipboardRingPath(), damaged[2]);
    makeFrame();
    EXPECT_TRUE(frame->clipboardRing().empty());
}

TEST_F(EditorShellTest, TheFindHistoryKeepsFifteenAndTheFindBoxFollowsIt) {
    // Sixteen texts for fifteen places: text0 drops out and text15, the newest, becomes the
    // current find text.
    for (int i = 0; i < 16; ++i) frame->addFindText("text" + std::to_string(i));
    FindState& state = FindState::instance();
    EXPECT_EQ(state.findHistory.size(), 15u);
    EXPECT_EQ(state.findText, "text15");
    frame->addFindText("text3");
    EXPECT_EQ(state.findHistory.front(), "text3");
    EXPECT_EQ(state.findHistory.size(), 15u);
    // A text that starts with a quotation mark or a tab is not recorded, and neither is an empty
    // one; the front entry stays as it was.
    for (const char* refused : {"\"quoted", "\ttab", ""}) frame->addFindText(refused);
    EXPECT_EQ(state.findHistory.front(), "text3");
    ASSERT_EQ(view.combo.size(), 15u);
    EXPECT_EQ(view.combo.front(), "text3");
    EXPECT_EQ(view.selected, 0);
    // Choosing an entry records it.
    view.selected = 4;
    // The box now reads text3, text15, text14, text13, text12, so index 4 is text12. Choosing it
    // has to move it to the front of the history and fill the box again, which keeps the two
    // fronts equal.
    frame->onFindComboSelect();
    EXPECT_EQ(state.findHistory.front(), view.combo.front());
}

TEST_F(EditorShellTest, HistoriesGoToTheProfileAsSixteenAtMost) {
    FindState& state = FindState::instance();
    state.findHistory.clear();
    // The history is filled directly, past addFindText and its limit of fifteen, so that the limit
    // used for saving shows by itself.
    for (int i = 0; i < 20; ++i) state.findHistory.push_back("f" + std::to_string(i));
    state.replaceHistory = {"only"};
    frame->saveSearchLists();
    IEditorProfile* profile = editorProfile();
    ASSERT_NE(profile, nullptr);
    // Count holds the index of the last entry, not how many there are: 15 stands for entries 0 to
    // 15, and 0 for a single one. The default of -1 tells a missing key from a list of one.
    EXPECT_EQ(profile->getInt("Editor\\FindList\\", "Count", -1), 15);
    EXPECT_EQ(profile->getString("Editor\\FindList\\", "15", ""), "f15");
    EXPECT_EQ(profile->getInt("Editor\\ReplaceList\\", "Count", -1), 0);
    state.reset();
    frame->loadSearchLists();
    EXPECT_EQ(state.findHistory.size(), 16u);
    // Loading also sets the current texts from the front of the histories, so the Find and Replace
    // fields start with the latest ones.
    EXPECT_EQ(state.findText, "f0");
    EXPECT_EQ(state.replaceHistory, std::deque<std::string>({"only"}));
    EXPECT_EQ(state.replaceText, "only");
}

TEST_F(EditorShellTest, TheOpenFilterOffersTheWebFileGroupsOfTheFamily) {
    // The installation's family is Draxi: its web files come after the maps.
    // The file types are kept process-wide once read: read them again while
    // the Draxi family is current, whatever ran before.
    reloadFileTypeGroups();
    const std::string common =
        "Source Files (*.c,*.asm,*.s,*.src)|*.c;*.asm;*.s;*.src|Include Files (*.h,*.inc)|"
        "*.h;*.inc|Map Files (*.map)|*.map|";
    const std::string open = frame->buildFileFilter(true, true);
    // rfind with position 0 matches only at the very start, so this asks whether the filter begins
    // with the common groups, followed by a web group.
    ASSERT_EQ(open.rfind(common + "Web Files (*.", 0), 0u) << open;
    const std::string tail = "|Linker Command Files (*.linkcmd,*.lnk)|*.linkcmd;*.lnk|All Files (*.*)|*.*||";
    EXPECT_EQ(open.substr(open.size() - tail.size()), tail);
    // The two flags act apart: with the first false, libraries and object files are added; with
    // the second true, the linker command files. With true and false neither group appears, as the
    // last check shows.
    const std::string add = frame->buildFileFilter(false, false);
    const std::string addTail = "|Libraries (*.lib)|*.lib|Object Files (*.obj;*.o)|*.obj;*.o|All Files (*.*)|*.*||";
    EXPECT_EQ(add.substr(add.size() - addTail.size()), addTail);
    EXPECT_EQ(add.find("Linker Command"), std::string::npos);
    // Groups of the options: a name, "|" and patterns; one without "|" adds nothing.
    AppOptions* options = frame->appOptions();
    options->setInt("FileTypes\\Web Files", "GroupCount", 2, !options->hasIniFile(), std::string());
    options->setString("FileTypes\\Web Files", "Group_0", "Pages|*.htm;*.html", !options->hasIniFile(), std::string());
    options->setString("FileTypes\\Web Files", "Group_1", "no bar", !options->hasIniFile(), std::string());
    // The label is built from the name and the patterns, with commas in place of semicolons, while
    // the pattern part keeps the semicolons. The new options take effect without reading the file
    // types again.
    EXPECT_EQ(frame->buildFileFilter(true, false), common + "Pages(*.htm,*.html)|*.htm;*.html|All Files (*.*)|*.*||");
}

// A window for the go-to-line dialog that the test types into.
struct GotoStub : IGotoDlgWindow {
    void setLineText(const std::string& t) override { text = t; }
    std::string lineText() override { return text; }
    void selectLineText() override { ++selections; }
    // Zero means still open, 1 closed with OK and 2 cancelled, so a test can tell a refused OK
    // from a closed dialog.
    void endDialog(bool ok) override { ended = ok ? 1 : 2; }
    std::string text;
    int selections = 0;
    int ended = 0;
};

TEST_F(EditorShellTest, GotoLineStartsAtTheCaretsLineAndStopsAtTheLast) {
    const std::string path = source(40);
    IDocument* doc = documents.openDocumentFile(path);
    IDEView* editor = doc->firstView()->sourceView();
    editor->gotoLine(17, false);
    GotoDlg dialog;
    GotoStub window;
    dialog.onInitDialog(&window);
    EXPECT_EQ(window.text, "17");
    EXPECT_EQ(dialog.initialText, "17");
    window.text = "05";
    dialog.onLineChanged();
    EXPECT_EQ(window.text, "17");
    for (const char* keep : {"", "0"}) {
        window.text = keep;
        dialog.onOK();
        EXPECT_EQ(window.ended, 0) << keep;
    }
    window.text = "999";
    dialog.onOK();
    EXPECT_EQ(window.ended, 1);
    EditHostCtrl& c = editor->getEditHostCtrl();
    EXPECT_EQ(c.lineFromPosition(c.getCurrentPos()), 40);  // the text's last line, after its line end
    // Through the frame's command, with the runner the window installs.
    int runs = 0;
    // The lambda stands in for showing the dialog: it attaches a window, types 3 and presses OK,
    // then reports whether the dialog closed with OK.
    GotoDlg::setRunner([&](GotoDlg& d) {
        ++runs;
        GotoStub w;
        d.onInitDialog(&w);
        w.text = "3";
        d.onOK();
        return w.ended == 1;
    });
    EXPECT_TRUE(frame->isCommandEnabled(ID_GOTO_LINE));
    ASSERT_TRUE(frame->onCommand(ID_GOTO_LINE));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(c.lineFromPosition(c.getCurrentPos()), 2);
}

// With no document open there is no caret to start from, so the field begins at 1 and OK still
// closes the dialog. The frame's command is disabled in this state.
TEST_F(EditorShellTest, WithoutASourceViewGotoLineShowsOne) {
    GotoDlg dialog;
    GotoStub window;
    dialog.onInitDialog(&window);
    EXPECT_EQ(window.text, "1");
    window.text = "5";
    dialog.onOK();
    EXPECT_EQ(window.ended, 1);
    EXPECT_FALSE(frame->isCommandEnabled(ID_GOTO_LINE));
}

struct IncStub : IIncSearchWindow {
    void bind(IncSearchDlg* p) override { presenter = p; }
    std::string searchText() override { return text; }
    void showBox(bool s) override { shown = s; }
    void focusBox() override { ++focuses; }
    IncSearchDlg* presenter = nullptr;
    std::string text;
    bool shown = false;
    int focuses = 0;
};

TEST_F(EditorShellTest, TheIncrementalSearchFindsAsTypedAndRecordsOnNext) {
    IncStub box;
    frame->incSearch()->setWindow(&box);
    box.text = "ldir";
    // Nothing is open yet, so there is no text to search and the user gets a message box.
    frame->incSearch()->search(false);
    EXPECT_EQ(ui.toolkit.boxes, std::vector<std::string>({"Command failed."}));

    const std::string path = coretest::writeFile((install.user / "i.asm").string(), "; with LDIR\n  LDIR\n");
    IDocument* doc = documents.openDocumentFile(path);
    EditHostCtrl& c = doc->firstView()->sourceView()->getEditHostCtrl();
    frame->activateIncrementalSearch();
    EXPECT_TRUE(box.shown);
    EXPECT_EQ(box.focuses, 1);
    box.text = "LD";
    frame->incSearch()->search(false);
    box.text = "LDIR";
    frame->incSearch()->search(false);
    // Typing on from LD to LDIR must search again from the start of the present match. The match
    // at 7 then stays selected; a search from its end would jump to the second LDIR at 14.
    EXPECT_EQ(c.getSelectedText(), "LDIR");
    EXPECT_EQ(c.getSelectionStart(), 7);
    // Searching while typing leaves the history alone, or every partial word would end up in it.
    // Moving on to the next match, the call with true, records the text.
    EXPECT_TRUE(FindState::instance().findHistory.empty());
    frame->incSearch()->search(true);
    EXPECT_EQ(c.getSelectionStart(), 14);
    EXPECT_EQ(FindState::instance().findHistory.front(), "LDIR");
    frame->incSearch()->onEscape();
    EXPECT_FALSE(box.shown);
    // Escape hides the box and gives the focus back to the source view.
    EXPECT_EQ(documents.windows.back()->focused, 1);
}

TEST_F(EditorShellTest, ALayoutFileWithTooManyBarsIsDeletedAndOneWithFiftyLoaded) {
    WorkspaceManager* manager = frame->getWorkspaceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->layoutFolder(), install.user.string() + "/");
    view.layout.all = {pane("output", "OutputBar", true)};
    ASSERT_TRUE(manager->saveAppDockBars(true));
    const fs::path layout = install.user / "AppDockBars.wsp";
    ASSERT_TRUE(fs::exists(layout));
    const std::string saved = read(layout);
    EXPECT_NE(saved.find("[WorkState_v1_2.Frames.MainFrame]"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[WorkState_v1_2.ToolBarMgr]\nCoolLook=True\nLargeButtons=False\nToolTips=True"),
              std::string::npos)
        << saved;

    std::string fifty = saved;
    // Fifty is the largest count that is accepted. The file still describes a single bar, so only
    // that one is applied and the missing ones are passed over.
    fifty.replace(fifty.find("Bars=1"), 6, "Bars=50");
    coretest::writeFile(layout.string(), fifty);
    view.layout.applied.clear();
    EXPECT_TRUE(manager->loadAppDockBars(false));
    EXPECT_EQ(view.layout.applied.size(), 1u);

    std::string damaged = saved;
    damaged.replace(damaged.find("Bars=1"), 6, "Bars=51");
    coretest::writeFile(layout.string(), damaged);
    // One more than fifty marks the file as damaged. It is refused and also deleted, so the same
    // file can't be met again at the next start.
    EXPECT_FALSE(manager->loadAppDockBars(false));
    EXPECT_FALSE(fs::exists(layout));

    std::string missing = saved;
    // A layout without any bar count is treated like one with too many: refused and deleted. The 7
    // takes in the line end, so no empty line is left in the section.
    missing.erase(missing.find("Bars=1\n"), 7);
    coretest::writeFile(layout.string(), missing);
    EXPECT_FALSE(manager->loadAppDockBars(false));
    EXPECT_FALSE(fs::exists(layout));
}

TEST_F(EditorShellTest, AProjectWorkspaceKeepsItsDocumentsRelativeToTheProject) {
    const fs::path sum = install.copySum();
    ASSERT_TRUE(frame->openProject((sum / "sum.velmoraproj").string()));
    // Work put off while the project opened is finished first, then the list of opened paths is
    // emptied, so that nothing from the project's own start is counted.
    ui.toolkit.runPending();
    frame->getWorkspaceBar()->flushMessages();
    documents.opened.clear();
    documents.openDocumentFile((sum / "sum.asm").string());
    const std::string outside = coretest::writeFile((install.user / "notes.txt").string(), "n\n");
    documents.openDocumentFile(outside);
    const std::string wsp = (sum / "sum.wsp").string();
    ASSERT_TRUE(frame->getWorkspaceManager()->saveWorkspace(wsp, false));
    const std::string text = read(wsp);
    EXPECT_NE(text.find("DocPathName=./sum.asm\n"), std::string::npos) << text;
    // A file outside the project's folder with the steps up to it.
    EXPECT_NE(text.find("DocPathName=../../user/notes.txt\n"), std::string::npos) << text;
    EXPECT_NE(text.find("IsActiveChildFrame=True"), std::string::npos);
    // Loading closes what is open and opens the recorded documents again.
    documents.opened.clear();
    ASSERT_TRUE(frame->getWorkspaceManager()->loadWorkspace(wsp));
    // The relative names are turned back into the full paths they were saved from, and the
    // documents open in the order they were recorded.
    EXPECT_EQ(documents.opened, std::vector<std::string>({(sum / "sum.asm").string(), outside}));
    EXPECT_EQ(frame->getWorkspaceManager()->currentWorkspace(), wsp);
    // The older root is read as well.
    std::string old = text;
    // Every section name starts with the root's name, so all of them have to change. The loop ends
    // because the new text no longer contains the one searched for, and both names are 14
    // characters long.
    for (std::size_t at; (at = old.find("WorkState_v1_2")) != std::string::npos;) old.replace(at, 14, "WorkState_v1_1");
    coretest::writeFile(wsp, old);
    documents.opened.clear();
    ASSERT_TRUE(frame->getWorkspaceManager()->loadWorkspace(wsp));
    EXPECT_EQ(documents.opened.size(), 2u);
    EXPECT_FALSE(frame->getWorkspaceManager()->loadWorkspace((sum / "none.wsp").string()));
    // The project is closed and the work this leaves is run while the frame and the project's
    // folder still exist.
    frame->closeProject(false);
    ui.toolkit.runPending();
}

TEST(EditorSectionTest, ExtensionsAreLookedUpInLowerCase) {
    Installation install;
    IDEApp app;
    // The extension map has to be loaded before the lookups. An empty extension and one that is
    // not in the map both fall back to the section for other files.
    app.loadEditorLanguages();
    EXPECT_EQ(app.getEditorSection(".C"), "Editor\\C Files");
    EXPECT_EQ(app.getEditorSection(".Inc"), "Editor\\Assembly Files");
    EXPECT_EQ(app.getEditorSection(".htm"), "Editor\\HTML Files");
    EXPECT_EQ(app.getEditorSection(""), "Editor\\Other Files and Windows");
    EXPECT_EQ(app.getEditorSection(".txt"), "Editor\\Other Files and Windows");
    EXPECT_EQ(app.OpenDocumentFile("/no/such/file.c"), nullptr);
}

}  // namespace
