// The masked edit's rules: compiled masks, what a position takes, typing
// with and without automatic advance, Backspace and Delete, setText.
#include <gtest/gtest.h>

#include "maskededit.h"

namespace {

// Drives a MaskedEdit through its mask, caret and keys, then reads back the text and the caret.
// Where the reaction matters too, the edit's hooks count beeps and keep each notification as a
// (kind, position) pair in order. A test sets the mask first, since the text and positions that
// follow are measured against it. The hooks capture this, so a Recorder has to stay where it was
// built.
struct Recorder {
    MaskedEdit edit;
    int beeps = 0;
    std::vector<std::pair<int, int>> notes;
    Recorder() {
        edit.beep = [this] { ++beeps; };
        edit.notify = [this](int kind, int pos) { notes.emplace_back(kind, pos); };
    }
};

TEST(MaskedEditTest, AnEscapedCodeIsALiteralAndTheTemplateShowsBlanks) {
    MaskedEdit edit;
    edit.setMask("\\H#H");
    const std::string& m = edit.maskBytes();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0], 'H');
    // Bit 7 marks an input position: '#' is 35 and becomes 163. Without the cast, a signed char
    // would compare as negative.
    EXPECT_EQ(static_cast<unsigned char>(m[1]), '#' | 128);
    EXPECT_EQ(static_cast<unsigned char>(m[2]), 'H' | 128);
    EXPECT_EQ(edit.text(), "H  ");
    std::string name = "AH\\B";
    MaskedEdit::escapeForMask(name);
    EXPECT_EQ(name, "\\A\\H\\\\\\B");
}

TEST(MaskedEditTest, EachCodeTakesItsCharactersAndConvertsLetterCase) {
    struct Case {
        const char* mask;
        char typed;
        bool beeps;
        // What the position holds afterwards; a refused character leaves the blank. For "S" the
        // blank is also the accepted character, so only the beep count tells the two apart.
        char stored;
    } cases[] = {
        {"H", 'g', true, ' '},  {"H", 'a', false, 'a'}, {"H", '?', false, '?'}, {"U", 'a', false, 'A'},
        {"L", 'Q', false, 'q'}, {"#", 'x', true, ' '},  {"B", '2', true, ' '},  {"B", '1', false, '1'},
        {"S", ' ', false, ' '}, {"&", '%', false, '%'}, {"?", '5', true, ' '},  {"A", '5', false, '5'},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.edit.setMask(c.mask);
        r.edit.setSelection(0, 0);
        r.edit.typeChar(c.typed);
        EXPECT_EQ(r.beeps, c.beeps ? 1 : 0) << c.mask << " " << c.typed;
        EXPECT_EQ(r.edit.text()[0], c.stored) << c.mask << " " << c.typed;
    }
}

TEST(MaskedEditTest, TheLastDigitOfAFieldNotifiesAndAdvancesPastTheRowBreak) {
    Recorder r;
    r.edit.setAutoAdvance(true);
    r.edit.setMask("X=HH\nY=HH");
    r.edit.setText("12\n34", 0, false, true);
    EXPECT_EQ(r.edit.text(), "X=12\nY=34");
    // Counting from 0, X's digits are at 2 and 3, the row break at 4 and Y's digits at 7 and 8.
    r.edit.setSelection(3, 3);
    r.edit.typeChar('F');
    EXPECT_EQ(r.edit.text(), "X=1F\nY=34");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], std::make_pair(1, 3));
    EXPECT_EQ(r.edit.selectionStart(), 7);  // the first digit of Y
    EXPECT_EQ(r.edit.fieldText(r.edit.fieldStart(3)), "1F");
}

TEST(MaskedEditTest, BackspaceAtTheStartOfARowMovesOntoTheRowBreakAndChangesNothing) {
    Recorder r;
    r.edit.setMask("HHRHH");
    r.edit.setText("12\n34", 0, false, true);
    const std::string before = r.edit.text();
    r.edit.setSelection(3, 3);
    r.edit.keyDown(MaskedEdit::KeyBackspace);
    EXPECT_EQ(r.edit.text(), before);
    EXPECT_EQ(r.edit.selectionStart(), 2);
    // Backspace inside a field writes "0" and notifies at the end.
    r.edit.setSelection(1, 1);
    r.notes.clear();
    r.edit.keyDown(MaskedEdit::KeyBackspace);
    // The digit before the caret is zeroed, so "12" becomes "02", while the notification names the
    // field's last position, 1.
    EXPECT_EQ(r.edit.text().substr(0, 2), "02");
    ASSERT_FALSE(r.notes.empty());
    EXPECT_EQ(r.notes.back(), std::make_pair(1, 1));
}

TEST(MaskedEditTest, DeleteAndSetTextKeepToTheInputPositions) {
    Recorder r;
    r.edit.setMask("HH HH");
    // Characters the positions refuse are dropped without using one up; the
    // rest stops at the end.
    r.edit.setText("1z2 345678", 0, false, true);
    // 1 and 2 fill positions 0 and 1, z is dropped, 3 and 4 fill 3 and 4, and 5678 finds no room.
    EXPECT_EQ(r.edit.text(), "12 34");
    r.edit.setSelection(0, 0);
    r.edit.keyDown(MaskedEdit::KeyDelete);
    EXPECT_EQ(r.edit.text(), "12 34");
    // The selection spans the literal blank at 2, which stays while the four digits become 0.
    r.edit.setSelection(0, 5);
    r.edit.keyDown(MaskedEdit::KeyDelete);
    EXPECT_EQ(r.edit.text(), "00 00");
    EXPECT_EQ(r.edit.fieldStart(1), 0);
}

TEST(MaskedEditTest, EnterNotifiesTheCommitAndRefreshesTheWindows) {
    Recorder r;
    int refreshes = 0;
    r.edit.afterEnter = [&] { ++refreshes; };
    r.edit.setMask("HH");
    r.edit.setSelection(1, 1);
    r.edit.keyDown(MaskedEdit::KeyEnter);
    ASSERT_EQ(r.notes.size(), 1u);
    // Kind 0 is the commit, against 1 for a field's end; it carries the caret's position and comes
    // even though no digit was entered.
    EXPECT_EQ(r.notes[0], std::make_pair(0, 1));
    EXPECT_EQ(refreshes, 1);
}

}  // namespace
