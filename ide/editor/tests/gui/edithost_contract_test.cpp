// The editor control in memory against the real one: the same message
// sequences sent to FakeEditHost and to a control of bin/EditHost.so in a
// window of the test's own give the same answers and the same
// notifications, so that the editor's headless tests hold for the program.
// Also what only the real control does: the language's colours, our lexer
// and keyword-set numbers, bookmarks, comments, indentation and the index.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/stc/stc.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edithostlibrary.h"
#include "editorview.h"
#include "edithost/edithostindex.h"
#include "fakeedithost.h"
#include "guitest.h"
#include "xinstall.h"

namespace {

using namespace edithost;

// The part of a notification that both controls must agree on. The type holds only the two lowest
// bits of the modification type, insertion and deletion.
struct Recorded {
    int code;
    long linesAdded;
    int type;
};

// The real control in a frame of its own.
class RealControl : public IEditHostEndpoint {
public:
    // The control is given this object's address as the context of its reports, so the object must
    // stay where it is while the control lives. If the library does not load, control stays null;
    // the tests therefore check loaded first.
    RealControl() {
        EditHostLibrary& library = EditHostLibrary::instance();
        loaded = library.load(std::string(VELMORA_BUILD_DIR) + "/bin/" + EDITHOST_LIBRARY);
        frame = new wxFrame(nullptr, wxID_ANY, "EditHost contract", wxDefaultPosition, wxSize(600, 400));
        if (loaded) control = library.create(frame, wxID_ANY, &RealControl::report, this);
        frame->Show();
        guitest::settle(50);
    }
    // The control is a child of the frame, and wxWidgets destroys it together with its parent.
    ~RealControl() override { frame->Destroy(); }
    intptr_t send(unsigned m, uintptr_t w, intptr_t l) override {
        return EditHostLibrary::instance().send(control, m, w, l);
    }
    // Static because the library takes a plain function; the object comes back through the context
    // pointer.
    static void report(void* context, const EditHostNotification* n) {
        auto* self = static_cast<RealControl*>(context);
        // The text's insertions and deletions and the refusals; the control
        // reports more (styles, markers, the moments before a change).
        if (n->kind == EDITHOST_NOTIFY &&
            ((n->code == N_MODIFIED && (n->modificationType & 3)) || n->code == N_MODIFYATTEMPTRO))
            self->notes.push_back({n->code, static_cast<long>(n->linesAdded), n->modificationType & 3});
        // Called from within the refused edit, before the control has finished with it. A handler
        // that clears the read-only state here lets that same edit go through.
        if (n->kind == EDITHOST_NOTIFY && n->code == N_MODIFYATTEMPTRO && self->onReadOnly) self->onReadOnly();
    }
    // The library hands out an untyped pointer, so it is first taken as a wxWindow and then
    // checked by dynamic_cast. The result is null when the control is no wxStyledTextCtrl, which
    // the callers test.
    wxStyledTextCtrl* stc() const { return dynamic_cast<wxStyledTextCtrl*>(static_cast<wxWindow*>(control)); }
    bool loaded = false;
    wxFrame* frame = nullptr;
    void* control = nullptr;
    std::vector<Recorded> notes;
    std::function<void()> onReadOnly;
};

// Applies the same filter as RealControl::report(). The two have to change together, or the
// recorded lists no longer line up entry by entry.
struct FakeControl : FakeEditHost {
    FakeControl() {
        setNotify([this](const EditHostNotification& n) {
            if ((n.code == N_MODIFIED && (n.modificationType & 3)) || n.code == N_MODIFYATTEMPTRO)
                notes.push_back({n.code, static_cast<long>(n.linesAdded), n.modificationType & 3});
            if (n.code == N_MODIFYATTEMPTRO && onReadOnly) onReadOnly();
        });
    }
    std::vector<Recorded> notes;
    std::function<void()> onReadOnly;
};

// One scenario: messages through the wrapper, answers collected.
using Scenario = std::function<std::vector<long>(EditHostCtrl&)>;

struct Case {
    const char* name;
    Scenario run;
    bool sameNotifications = true;  // undo and redo are reported by the real control only
};

// The length is passed on its own and the new text length is returned, which most scenarios
// ignore.
long add(EditHostCtrl& c, const std::string& text) {
    c.addText(static_cast<long>(text.size()), text.c_str());
    return c.getLength();
}

// Built once and run on both controls, so a scenario may hold no state of its own and must work
// through the wrapper it is given. Flags are returned as numbers to fit the one list of answers.
const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"lines and positions",
         [](EditHostCtrl& c) {
             add(c, "abc\ndef\r\nghi");
             return std::vector<long>{c.getLength(),           c.getLineCount(),        c.lineFromPosition(5),
                                      c.lineFromPosition(9),   c.getLineEndPosition(0), c.getLineEndPosition(1),
                                      c.getLineEndPosition(2), c.lineLength(1),         c.lineLength(2)};
         }},
        {"columns count a tab as its width",
         [](EditHostCtrl& c) {
             // A tab runs to the next stop, not a fixed number of columns. In the second line two
             // spaces and a tab put the "y" at column 4, the same column a lone tab gives the "x"
             // in the first.
             c.setTabWidth(4);
             add(c, "\tx\n  \ty");
             return std::vector<long>{c.getColumn(1), c.getColumn(2), c.getColumn(6), c.getColumn(7)};
         }},
        {"selection and ranges",
         [](EditHostCtrl& c) {
             add(c, "hello world");
             c.setSel(2, 7);
             const std::string sel = c.getSelectedText();
             const std::string range = c.getTextRange(6, 11);
             // An end of -1 stands for the end of the text, so the selection becomes 5 to 11 with
             // the caret at 11.
             c.setSel(5, -1);
             return std::vector<long>{c.getSelectionStart(), c.getSelectionEnd(), static_cast<long>(sel == "llo w"),
                                      static_cast<long>(range == "world"), c.getCurrentPos()};
         }},
        {"the save point and the modified state",
         [](EditHostCtrl& c) {
             add(c, "x");
             // The text counts as unmodified from here. The answers are 0 before the replacement,
             // 1 after it and 0 again once a new save point is set.
             c.setSavePoint();
             const long before = c.getModify();
             c.replaceSel("y");
             const long after = c.getModify();
             c.setSavePoint();
             return std::vector<long>{before, after, c.getModify()};
         }},
        {"a read-only text refuses and says so",
         [](EditHostCtrl& c) {
             add(c, "keep");
             c.setReadOnly(true);
             c.gotoPos(0);
             // The length must stay 4. The refusal itself is compared through the recorded
             // notifications, since this case keeps them in the comparison.
             c.replaceSel("no");
             return std::vector<long>{c.getLength(), static_cast<long>(c.getReadOnly())};
         }},
        {"markers follow their lines",
         [](EditHostCtrl& c) {
             add(c, "a\nb\nc\nd\n");
             c.markerAdd(1, EDITHOST_MARKER_BOOKMARK);
             c.markerAdd(2, EDITHOST_MARKER_BREAKPOINT);
             c.gotoPos(2);  // the start of line 1
             c.replaceSel("new\n");
             const long moved = static_cast<long>(c.markerGet(2));
             // The lines are now a, new, b, c, d and an empty one. The deletion removes two line
             // ends, leaving 4 lines, and the answers show where the markers of the vanished lines
             // went.
             c.setSel(c.getLineEndPosition(1), c.getLineEndPosition(3));  // join lines 1..3
             c.replaceSel("");
             return std::vector<long>{moved, static_cast<long>(c.markerGet(1)), static_cast<long>(c.markerGet(2)),
                                      c.getLineCount()};
         }},
        {"find forwards, backwards, in any case and as a pattern",
         [](EditHostCtrl& c) {
             add(c, "One two one TWO\nthree");
             // findText() writes the match into the structure it is given, so each search has its
             // own.
             EditHostTextToFind f{{0, c.getLength()}, "one", {0, 0}};
             const long first = c.findText(0, f);
             EditHostTextToFind cased{{0, c.getLength()}, "one", {0, 0}};
             const long exact = c.findText(EDITHOST_FIND_MATCHCASE, cased);
             // A range whose start lies above its end searches backwards, which finds the "TWO" at
             // 12 before the "two" at 4.
             EditHostTextToFind back{{c.getLength(), 0}, "two", {0, 0}};
             const long last = c.findText(0, back);
             EditHostTextToFind word{{0, c.getLength()}, "thr", {0, 0}};
             // "thr" occurs only as the beginning of "three", so as a whole word it must not be
             // found.
             const long whole = c.findText(EDITHOST_FIND_WHOLEWORD, word);
             EditHostTextToFind re{{0, c.getLength()}, "t.o", {0, 0}};
             // The pattern finds "two" at 4. The end written back, 7, is compared too, since the
             // length of a match cannot be told from the pattern.
             const long pattern = c.findText(EDITHOST_FIND_REGEXP | EDITHOST_FIND_MATCHCASE, re);
             return std::vector<long>{first, exact, last, whole, pattern, re.chrgText.cpMax};
         }},
        {"incremental search from the match, then the next",
         [](EditHostCtrl& c) {
             add(c, "; LDIR here\n  ldir\n  LDIR\n");
             c.gotoPos(0);
             c.incrementalSearch("ld", false);
             const long a = c.getSelectionStart();
             // Without the last flag the search starts at the present match, so typing on from
             // "ld" to "ldir" stays at 2 and ends at 6 instead of jumping to the next line.
             c.incrementalSearch("ldir", false);
             const long b = c.getSelectionEnd();
             c.incrementalSearch("ldir", true);
             const long next = c.getSelectionStart();
             // The matches start at 2, 14 and 21. The first of these calls reaches the last one
             // and the second has none after it, so the answer compares what the two controls do
             // there.
             c.incrementalSearch("ldir", true);
             c.incrementalSearch("ldir", true);
             return std::vector<long>{a, b, next, c.getSelectionStart()};
         }},
        {"go to a line and to a position",
         [](EditHostCtrl& c) {
             add(c, "a\nbb\nccc\n");
             c.gotoLine(2);
             const long line2 = c.getCurrentPos();
             // The line does not exist. The caret should land at the end of the text, 9, and not
             // stay where it was.
             c.gotoLine(99);
             const long beyond = c.getCurrentPos();
             c.gotoPos(3);
             return std::vector<long>{line2, beyond, c.getCurrentPos(), c.getSelectionStart()};
         }},
        {"undo, redo and their states",
         [](EditHostCtrl& c) {
             // Clears whatever the control recorded while it was set up, so that the first answer
             // is 0 and the one undo step is the insertion below.
             c.emptyUndoBuffer();
             const long none = c.canUndo();
             c.replaceSel("abc");
             const long can = c.canUndo();
             c.undo();
             const long undone = c.getLength();
             const long redo = c.canRedo();
             c.redo();
             return std::vector<long>{none, can, undone, redo, c.getLength()};
         },
         false},
        {"words",
         [](EditHostCtrl& c) {
             // The underscore and the digit belong to the word, so from position 5 it runs from 2
             // to 9. Position 10 stands between a space and "=", touching no word, and is its own
             // start.
             add(c, "  count_2 = x;");
             return std::vector<long>{c.wordStartPosition(5, true), c.wordEndPosition(5, true),
                                      c.wordStartPosition(10, true)};
         }},
        {"the text in blocks",
         [](EditHostCtrl& c) {
             std::string big;
             // Makes 10 lines of 7 characters, 90 of 8 and 600 of 9, 6190 in all, so a character
             // lost or doubled between two blocks shows in the comparison.
             for (int i = 0; i < 700; ++i) big += "line " + std::to_string(i) + "\n";
             add(c, big);
             return std::vector<long>{static_cast<long>(c.getText() == big), c.getLineCount()};
         }},
    };
    return table;
}

class EditHostContractTest : public ::testing::Test {};

TEST_F(EditHostContractTest, TheControlInMemoryAnswersAsTheRealOne) {
    for (const Case& k : cases()) {
        // Both controls are new for each case, so no text, marker or undo step is carried over
        // from the one before.
        RealControl real;
        ASSERT_TRUE(real.loaded) << EditHostLibrary::instance().error();
        ASSERT_NE(real.control, nullptr);
        FakeControl fake;
        EditHostCtrl r, f;
        r.attach(&real);
        f.attach(&fake);
        EXPECT_EQ(k.run(r), k.run(f)) << k.name;
        if (!k.sameNotifications) continue;
        // The loop below indexes both lists by the length of one, so a difference in size has to
        // end the test here.
        ASSERT_EQ(real.notes.size(), fake.notes.size()) << k.name;
        for (std::size_t i = 0; i < real.notes.size(); ++i) {
            EXPECT_EQ(real.notes[i].code, fake.notes[i].code) << k.name << " #" << i;
            EXPECT_EQ(real.notes[i].linesAdded, fake.notes[i].linesAdded) << k.name << " #" << i;
            EXPECT_EQ(real.notes[i].type, fake.notes[i].type) << k.name << " #" << i;
        }
    }
}

TEST_F(EditHostContractTest, AReadOnlyTextTakesTheEditOnceTheQuestionClearsIt) {
    RealControl real;
    FakeControl fake;
    ASSERT_TRUE(real.loaded);
    EditHostCtrl r, f;
    r.attach(&real);
    f.attach(&fake);
    // This runs while replaceSel() is still at work on the read-only text. The edit is expected to
    // look at the state again afterwards and go in once, giving ">text".
    real.onReadOnly = [&] { r.setReadOnly(false); };
    fake.onReadOnly = [&] { f.setReadOnly(false); };
    for (EditHostCtrl* c : {&r, &f}) {
        add(*c, "text");
        c->setReadOnly(true);
        c->gotoPos(0);
        c->replaceSel(">");
        EXPECT_EQ(c->getText(), ">text");
        EXPECT_FALSE(c->getReadOnly());
    }
}

TEST_F(EditHostContractTest, TheRealControlColoursAndEditsAsTheLanguageSays) {
    RealControl real;
    ASSERT_TRUE(real.loaded);
    EditHostCtrl c;
    c.attach(&real);
    wxStyledTextCtrl* stc = real.stc();
    ASSERT_NE(stc, nullptr);
    EXPECT_EQ(stc->GetName(), wxString(EDITHOST_CLASS_NAME));
    // Our lexer 3, keyword sets numbered from 1, words in any letter case.
    c.setLanguage(3, true);
    // The set decides the style: words of set 1 get style 6, of set 2 style 8 and of set 3 style
    // 9, as the checks below show.
    c.setKeyWords(1, "LD LDIR");
    c.setKeyWords(2, "HL");
    c.setKeyWords(3, "EQU DB");
    // The offsets checked below count from this text: the comment line takes 0 to 6, "EQU" starts
    // at 13, "15" at 17, "LDIR" at 21 and "HL" at 30. Any change to the text moves them.
    add(c, "; note\nCOUNT EQU 15\n LDIR\n LD HL, 0\n");
    // Styles are otherwise worked out when the text is drawn, so the whole text, to its end at -1,
    // is styled before any style is read.
    c.colourise(0, -1);
    EXPECT_EQ(stc->GetLexer(), wxSTC_LEX_ASM);
    EXPECT_EQ(c.getStyleAt(0), 1);   // comment
    EXPECT_EQ(c.getStyleAt(13), 9);  // EQU, a directive
    EXPECT_EQ(c.getStyleAt(17), 2);  // 15, a number
    EXPECT_EQ(c.getStyleAt(21), 6);  // LDIR, an instruction
    EXPECT_EQ(c.getStyleAt(30), 8);  // HL, a register
    // The C lexer is ours 2.
    c.setLanguage(2, false);
    EXPECT_EQ(stc->GetLexer(), wxSTC_LEX_CPP);
    // The line-number margin is margin 1 and fits the text.
    c.setNumberMargin(true);
    EXPECT_GT(c.getMarginWidthN(EDITHOST_MARGIN_NUMBERS), 0);
    c.setNumberMargin(false);
    EXPECT_EQ(c.getMarginWidthN(EDITHOST_MARGIN_NUMBERS), 0);
    // Bookmarks on marker 0, walked with wrapping.
    c.gotoLine(1);
    c.toggleBookmark();
    EXPECT_EQ(c.markerGet(1) & 1u, 1u);
    c.gotoLine(3);
    c.nextBookmark();
    EXPECT_EQ(c.lineFromPosition(c.getCurrentPos()), 1);
    // Toggling works on the caret's line. It removes the mark because the walk has just put the
    // caret there.
    c.toggleBookmark();
    EXPECT_EQ(c.markerGet(1) & 1u, 0u);
}

TEST_F(EditHostContractTest, CommentsIndentationAndBracesFollowTheRules) {
    RealControl real;
    ASSERT_TRUE(real.loaded);
    EditHostCtrl c;
    c.attach(&real);
    c.setLanguage(3, true);
    add(c, " LD A, 1\n LD B, 2\n");
    c.setSel(0, c.getLength());
    c.toggleLineComment();
    // The line comment puts its ";" after the indentation, unlike the block comment below, which
    // puts it at the very start of the line.
    EXPECT_EQ(c.getText(), " ;LD A, 1\n ;LD B, 2\n");
    // Selected anew because the text has grown by one character for each line.
    c.setSel(0, c.getLength());
    c.toggleLineComment();
    EXPECT_EQ(c.getText(), " LD A, 1\n LD B, 2\n");
    // Assembly has no "/*": a block is commented line by line with ";" at
    // each line's start, and comes back byte for byte, a line that was a
    // comment already keeping its own ";".
    const std::string lines = "start: LD A, 1\n; kept\n LD B, 2\n";
    c.clearAll();
    add(c, lines);
    // The selection runs from inside the first line to inside the third. Lines touched only in
    // part are still commented whole.
    c.setSel(3, static_cast<long>(lines.find(" LD B")) + 4);
    c.blockComment();
    EXPECT_EQ(c.getText(), ";start: LD A, 1\n;; kept\n; LD B, 2\n");
    // There is no new selection here: blockUncomment() works on the one blockComment() left, which
    // must still cover the same lines.
    c.blockUncomment();
    EXPECT_EQ(c.getText(), lines);
    // Two whole lines selected (to the start of the third) stay selected.
    c.setSel(0, static_cast<long>(lines.find(" LD B")));
    c.blockComment();
    // The selection ended at the start of the third line without taking in any of its text, so
    // that line gets no ";".
    EXPECT_EQ(c.getText(), ";start: LD A, 1\n;; kept\n LD B, 2\n");
    c.blockUncomment();
    EXPECT_EQ(c.getText(), lines);
    // C keeps the delimiters around the selection.
    c.setLanguage(2, false);
    c.clearAll();
    add(c, " x = 1;\n y = 2;\n");
    // Covers "x = 1;" without the leading space and the line end, so the delimiters go right
    // around the statement and the indentation stays outside.
    c.setSel(1, 7);
    c.blockComment();
    EXPECT_EQ(c.getText(), " /*x = 1;*/\n y = 2;\n");
    c.blockUncomment();
    EXPECT_EQ(c.getText(), " x = 1;\n y = 2;\n");
    // A new line takes the indentation of the one before, one step more
    // after a line that opens a block.
    c.setLanguage(2, false);
    c.clearAll();
    c.setTabWidth(4);
    c.setIndent(4);
    c.setUseTabs(false);
    c.setAutoIndent(true);
    // The rule asks for a style as well as a character. Style 10 is the C lexer's style for
    // operators, so a brace in a comment or a string is not meant to count.
    c.setBlockStartRule(10, "{");
    c.setBlockEndRule(10, "}");
    add(c, "int f(void) {");
    // The brace must have its style before the line end is typed, since the indentation rule looks
    // for style 10.
    c.colourise(0, -1);
    wxStyledTextCtrl* stc = real.stc();
    stc->SetFocus();
    guitest::settle(50);
    // The caret goes behind the brace, so the new line follows the line that opens the block. From
    // an indentation of 0 one step gives 4.
    stc->GotoPos(stc->GetLength());
    // A new line as typed (the control reports its characters).
    stc->NewLine();
    EXPECT_EQ(stc->GetLineIndentation(1), 4) << c.getText();
}

// A view's window whose control is the given one.
struct EndpointWindow : IEditorViewWindow {
    // The endpoint is borrowed. createControl() hands out the one given here instead of making a
    // control, so it must outlive the window and the view.
    explicit EndpointWindow(IEditHostEndpoint* e) : endpoint(e) {}
    IEditHostEndpoint* createControl() override { return endpoint; }
    void setFrameTitle(const std::string&) override {}
    bool isActiveView() override { return true; }
    void activateFrame() override {}
    IEditHostEndpoint* endpoint;
};

TEST_F(EditHostContractTest, FindReplaceAndMarkGiveTheSameTextsOnBothControls) {
    RealControl real;
    ASSERT_TRUE(real.loaded);
    FakeControl fake;
    std::vector<std::string> results[2];
    int slot = 0;
    // The real control fills results[0] and the one in memory results[1], by the same steps in the
    // same order.
    for (IEditHostEndpoint* endpoint :
         {static_cast<IEditHostEndpoint*>(&real), static_cast<IEditHostEndpoint*>(&fake)}) {
        EndpointWindow window(endpoint);
        CEditorView view;
        ASSERT_TRUE(view.onCreate(&window));
        EditHostCtrl& c = view.getEditHostCtrl();
        std::vector<std::string>& out = results[slot++];
        add(c, "LD A, 1\nld b, 2\nLDIR\nJP start\n");
        // Ends before the second line's line end, so "LDIR" lies outside. Each of the two
        // replacements adds 2 characters, which moves the end of the selection from 15 to 19.
        c.setSel(0, 15);
        view.replaceAllInSelection("LD", "load", false, false, false);
        out.push_back(c.getText() + "|" + std::to_string(view.lastReplacements) + "|" +
                      std::to_string(c.getSelectionEnd()));
        // A single undo must bring back both replacements, as Replace All counts as one step.
        c.undo();
        out.push_back(c.getText());
        // Exact case and whole words only: the "ld" of the second line is the one match.
        view.replaceAll("ld", "LD", true, true, false);
        out.push_back(c.getText() + "|" + std::to_string(view.lastReplacements));
        // The text has no "x", so the pattern matches only empty places. The text must stay as it
        // is, and the loop over the matches must still come to an end.
        view.replaceAll("x*", "", true, false, true);
        out.push_back(c.getText());
        c.gotoPos(0);
        view.findNext("ldir", true, false, false, false);
        out.push_back(std::to_string(c.getSelectionStart()) + "-" + std::to_string(c.getSelectionEnd()));
        // Repeats the text and options findNext() recorded. With a single "LDIR" in the text, the
        // search wraps and comes back to the same place.
        view.findAgain(true);
        out.push_back(std::to_string(c.getSelectionStart()));
        view.markAll("JP", true, false, false);
        // Bit 0 is read for the line of "JP" and for the first line, so a control that marks the
        // right line alone gives "10".
        out.push_back(std::to_string(c.markerGet(3) & 1u) + std::to_string(c.markerGet(0) & 1u));
        // The view lets go of its window and control while both still exist. The real control is
        // used again by another view below.
        view.onDestroy();
    }
    EXPECT_EQ(results[0], results[1]);
    // Equal results could both be wrong, so the first one is also held against a written-out text.
    EXPECT_EQ(results[0][0], "load A, 1\nload b, 2\nLDIR\nJP start\n|2|19");
    // On the real control "^" matches at each line's start; with an empty
    // replacement Replace All ends.
    EndpointWindow window(&real);
    CEditorView view;
    ASSERT_TRUE(view.onCreate(&window));
    // The control still holds the text from the loop above.
    view.getEditHostCtrl().clearAll();
    add(view.getEditHostCtrl(), "a\nb\n\nc\n");
    EXPECT_TRUE(view.replaceAll("^", "", true, false, true));
    EXPECT_EQ(view.getEditHostCtrl().getText(), "a\nb\n\nc\n");
    // The four lines give at least four matches. Whether the empty place after the last line end
    // counts as well is left open.
    EXPECT_GE(view.lastReplacements, 4);
    view.onDestroy();
}

TEST(IdentifierIndexTest, DefinitionsOfCAndAssemblyAreFound) {
    const std::string c =
        "#include <x.h>\n#define LIMIT 10\nstatic int count = 0;\n/* int fake(void) { } */\n"
        "int add(int a, int b)\n{\n    int local = a;\n    return local + b;\n}\nchar table[4];\n";
    // Neither the function inside the comment nor the parameters and the local variable may
    // appear; definitions are taken from the file's outer level only.
    const auto defs = IdentifierIndex::scan(c, "/p/a.c");
    std::vector<std::string> names;
    for (const auto& d : defs) names.push_back(d.name);
    EXPECT_EQ(names, std::vector<std::string>({"LIMIT", "count", "add", "table"}));
    EXPECT_EQ(defs[2].signature, "int add(int a, int b)");
    // The position is that of the name itself, not of the "static" its declaration begins with.
    EXPECT_EQ(c.substr(defs[1].position, 5), "count");
    // A name before EQU and a name before a colon each define a label. The indented instructions
    // and the use of "next" as an operand define nothing.
    const std::string a = "COUNT   EQU 15\nstart:  LD SP, x\n  LD B, COUNT\nnext: DJNZ next\n";
    const auto labels = IdentifierIndex::scan(a, "/p/sum.asm");
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].name, "COUNT");
    EXPECT_EQ(labels[1].name, "start");
    EXPECT_EQ(labels[2].position, static_cast<long>(a.find("next:")));
    IdentifierIndex index;
    index.setText("/p/a.c", c);
    index.setText("/p/sum.asm", a);
    IndexedDefinition d;
    ASSERT_TRUE(index.find("add", "", d));
    EXPECT_EQ(d.path, "/p/a.c");
    EXPECT_FALSE(index.find("local", "", d));
    // The prefix is compared ignoring case, and names that differ only in case stay separate
    // entries, here one from each file.
    EXPECT_EQ(index.completions("co"), std::vector<std::string>({"COUNT", "count"}));
    // A header not yet in the index is worth reading. The next two are refused: the first is
    // indexed already, the other is no source file.
    EXPECT_TRUE(index.isCandidate("/p/other.h"));
    EXPECT_FALSE(index.isCandidate("/p/a.c"));
    EXPECT_FALSE(index.isCandidate("/p/readme.txt"));
    // Tabs separate the paths, and the empty piece between two tabs in a row is dropped.
    EXPECT_EQ(IdentifierIndex::splitPaths("/a\t/b\t\t/c"), std::vector<std::string>({"/a", "/b", "/c"}));
}

}  // namespace
