/*
 * Drives the pane controller directly over a text model, with no window, by placing the caret or
 * selection, calling a command and reading back caret and text. The model holds the lines and the
 * read-only flag, while the controller holds caret, anchor, selection mode, tab width and undo
 * records. Commands run one after another on the same pane, so within a test each check depends on
 * the state the earlier ones left. Positions are line and column, both counted from 0.
 */
#include "baseeditcontroller.h"

#include <gtest/gtest.h>

namespace {

// The model must be declared before the controller, because members are built in that order and
// the controller is constructed from the model. The text is set once both exist.
struct Pane {
    explicit Pane(const std::string& text) : controller(model) { model.setText(text); }
    BaseEdit model;
    BaseEditController controller;
};

TEST(BaseEditController, WordMovesSkipBlanksAndCrossLines) {
    Pane p("abc  def\nxy(z) \n\n  q");
    BaseEditController& c = p.controller;
    c.setCaret({0, 0});
    c.onWordRight();
    // From column 0 the move passes "abc" and both blanks and stops at the start of "def".
    EXPECT_EQ(c.caret(), (EditPos{0, 5}));
    c.onWordLeft();
    EXPECT_EQ(c.caret(), (EditPos{0, 0}));
    // From column 0 back to the start of the previous line's last run.
    c.setCaret({1, 0});
    c.onWordLeft();
    EXPECT_EQ(c.caret(), (EditPos{0, 5}));
    // The previous line empty: its column 0.
    c.setCaret({3, 0});
    c.onWordLeft();
    EXPECT_EQ(c.caret(), (EditPos{2, 0}));
    // At a line's end the next word start is the next line's first word,
    // blanks skipped.
    c.setCaret({2, 0});
    c.onWordRight();
    EXPECT_EQ(c.caret(), (EditPos{3, 2}));
    c.setCaret({0, 0});
    c.onWordLeft();
    EXPECT_EQ(c.caret(), (EditPos{0, 0}));
    // Selecting extends from the anchor; a move clears the selection.
    c.setCaret({0, 0});
    c.onSelectWordRight();
    // The second step stops at the line's end, column 8, though no word starts there; crossing to
    // the next line takes a further move from the end.
    c.onSelectWordRight();
    EXPECT_EQ(c.anchor(), (EditPos{0, 0}));
    EXPECT_EQ(c.caret(), (EditPos{0, 8}));
    c.onWordLeft();
    EXPECT_FALSE(c.hasSelection());
    std::string word;
    int l = 0, col = 0;
    // A line past the text and a column past the line's end are both answered with false.
    EXPECT_FALSE(c.findWord(word, 9, 0, true, l, col));
    EXPECT_FALSE(c.findWord(word, 0, 40, false, l, col));
}

// A position just behind a word still belongs to it: column 4 of "call(x)" is on the bracket yet
// gives "call". In "a  b" column 2 has a blank on both sides, so the word is empty and start
// equals end.
TEST(BaseEditController, WordAroundAPosition) {
    struct Case {
        const char* text;
        int column;
        const char* word;
        int start, end;
    } cases[] = {
        {"hello world", 2, "hello", 0, 5},
        {"call(x)", 4, "call", 0, 4},
        {"(word)", 1, "word", 1, 5},
        {"a  b", 2, "", 2, 2},
        {"a\tb", 1, "a", 0, 1},
        {"", 0, "", 0, 0},
    };
    for (const Case& k : cases) {
        Pane p(k.text);
        // Starting from -1 proves that both bounds are written, even when the word is empty.
        int start = -1, end = -1;
        EXPECT_EQ(p.controller.wordAround(0, k.column, start, end), k.word) << k.text;
        EXPECT_EQ(start, k.start) << k.text;
        EXPECT_EQ(end, k.end) << k.text;
    }
    int s = 0, e = 0;
    // The five characters cover columns 3 to 8. Two blanks go at the front and one at the back, so
    // the bounds move to 5 and 7.
    EXPECT_EQ(BaseEditController::trimWord(" \tab ", 3, 8, s, e), "ab");
    EXPECT_EQ(s, 5);
    EXPECT_EQ(e, 7);
}

// One level is taken from every line the selection touches: a tab or four blanks. The third line
// has no indent and stays whole.
TEST(BaseEditController, BackTabUnindentsSelectedLinesInOneUndoStep) {
    Pane p("\tone\n    two\nthree\n");
    BaseEditController& c = p.controller;
    c.setTabWidth(4);
    c.setSelection({0, 0}, {2, 3});
    c.onBackTab();
    EXPECT_EQ(p.model.text(), "one\ntwo\nthree\n");
    // A selection that began as characters covers whole lines afterwards and remains, so the key
    // can be pressed again.
    EXPECT_EQ(c.selectionMode(), EditSelectionMode::Lines);
    EXPECT_TRUE(c.hasSelection());
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(p.model.text(), "\tone\n    two\nthree\n");
    // A single undo restored both lines and emptied the history, so the command left one record.
    EXPECT_FALSE(c.canUndo());

    // A read-only pane and the column modes are left alone.
    p.model.setReadOnly(true);
    c.setSelection({0, 0}, {2, 3});
    c.onBackTab();
    EXPECT_EQ(p.model.text(), "\tone\n    two\nthree\n");
    // Writing is allowed again so that only the column mode can be what stops the next call.
    p.model.setReadOnly(false);
    c.setSelection({0, 0}, {2, 3}, EditSelectionMode::Columns);
    c.onBackTab();
    EXPECT_EQ(p.model.text(), "\tone\n    two\nthree\n");
}

// The caret goes back to the nearest lower multiple of the tab width: with width 4, from 9 to 8
// and from 8 to 4. In "  ab" column 3 stops at 2, where the text begins, before a second press
// reaches 0. Width 0 behaves as width 1, and column 0 stays.
TEST(BaseEditController, BackTabWithoutSelectionGoesToThePreviousStop) {
    struct Case {
        const char* text;
        int tabWidth, column, expected;
    } cases[] = {
        {"abcdefghijkl", 4, 9, 8}, {"abcdefghijkl", 4, 8, 4}, {"ab cd", 4, 2, 0}, {"  ab", 4, 3, 2}, {"  ab", 4, 2, 0},
        {"\tab", 4, 2, 1},         {"abc", 1, 2, 1},          {"abc", 0, 2, 1},   {"abc", 4, 0, 0},
    };
    for (const Case& k : cases) {
        Pane p(k.text);
        p.controller.setTabWidth(k.tabWidth);
        p.controller.setCaret({0, k.column});
        p.controller.onBackTab();
        EXPECT_EQ(p.controller.caret().column, k.expected) << k.text << " col " << k.column;
        // Without a selection only the caret moves; the text is never unindented.
        EXPECT_EQ(p.model.text(), k.text);
    }
}

TEST(BaseEditController, TypingMergesRunsOfOneClassIntoOneUndoStep) {
    Pane p("x");
    BaseEditController& c = p.controller;
    c.setCaret({0, 1});
    // Six keys form three records, "abc", two blanks and "d", because a change of character class
    // starts a new one.
    for (const char* s : {"a", "b", "c", " ", " ", "d"}) c.insertTypedText(s);
    EXPECT_EQ(p.model.lineText(0), "xabc  d");
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(p.model.lineText(0), "xabc  ");
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(p.model.lineText(0), "xabc");
    ASSERT_TRUE(c.undo());
    EXPECT_EQ(p.model.lineText(0), "x");
    EXPECT_EQ(c.caret(), (EditPos{0, 1}));

    // Moving the caret between keys starts a new record; so does merging off.
    c.insertTypedText("a");
    // Even setting the caret from code closes the record, so the undo below takes away "b" and
    // leaves the "a" typed before it.
    c.setCaret({0, 0});
    c.insertTypedText("b");
    EXPECT_EQ(p.model.lineText(0), "bxa");
    c.undo();
    EXPECT_EQ(p.model.lineText(0), "xa");
    c.setMergeTyping(false);
    c.setCaret({0, 2});
    // Both letters are of one class and adjacent, and would share a record if merging were still
    // on; here undo removes "r" alone.
    c.insertTypedText("q");
    c.insertTypedText("r");
    c.undo();
    EXPECT_EQ(p.model.lineText(0), "xaq");

    // Overwrite replaces the next character, and appends at the end.
    c.setOverwrite(true);
    c.setCaret({0, 0});
    c.insertTypedText("Z");
    EXPECT_EQ(p.model.lineText(0), "Zaq");
    c.setCaret({0, 3});
    c.insertTypedText("!");
    EXPECT_EQ(p.model.lineText(0), "Zaq!");

    // A read-only pane takes no typing.
    p.model.setReadOnly(true);
    c.insertTypedText("y");
    EXPECT_EQ(p.model.lineText(0), "Zaq!");
}

// With 10 lines and 4 in sight the highest top line is 6. The result is the number of lines to
// scroll, positive downwards, cut so the top stays between 0 and 6: from top 5 a step of 3 becomes
// 1, and from top 1 upwards it becomes -1.
TEST(BaseEditController, WheelAndPrintKeys) {
    Pane p("1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    const BaseEditController& c = p.controller;
    EXPECT_EQ(c.onMouseWheel(-120, 3, 0, 4), 3);
    EXPECT_EQ(c.onMouseWheel(-120, 3, 5, 4), 1);  // one line left below
    EXPECT_EQ(c.onMouseWheel(-120, 3, 6, 4), 0);  // the last line in sight
    EXPECT_EQ(c.onMouseWheel(-480, 3, 0, 4), 3);  // one message, n lines
    EXPECT_EQ(c.onMouseWheel(120, 3, 5, 4), -3);
    EXPECT_EQ(c.onMouseWheel(120, 3, 1, 4), -1);

    int printed = 0;
    p.controller.setPrinter([&] { ++printed; });
    EXPECT_FALSE(p.controller.preTranslateKey(PANE_KEY_P, false));
    EXPECT_TRUE(p.controller.preTranslateKey(PANE_KEY_P, true));
    EXPECT_TRUE(p.controller.preTranslateKey(PANE_KEY_F1, true));
    EXPECT_FALSE(p.controller.preTranslateKey('Q', true));
    // The two handled keys each printed once; neither refused key reached the printer.
    EXPECT_EQ(printed, 2);
    // The first line is empty though the second has text. The key is still taken, but the printer
    // is not called.
    Pane empty("\nsecond line");
    empty.controller.setPrinter([&] { ++printed; });
    EXPECT_TRUE(empty.controller.preTranslateKey(PANE_KEY_P, true));
    EXPECT_EQ(printed, 2);
}

}  // namespace
