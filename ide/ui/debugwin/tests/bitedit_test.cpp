// The one-bit field: what each key does to what it holds.
#include <gtest/gtest.h>

#include "bitedit.h"

// Puts texts and keys into a BitEdit and checks what it answers, holds and signals. The first test
// is a table: a row sets a text, sends one key and compares the answer, the text afterwards, the
// number of beeps and isSet. The second turns the beep off and then checks which texts the field
// keeps when a caller sets them. Both count beeps through a lambda on the field's hook.
TEST(BitEditTest, KeysAgainstTheFieldsText) {
    const struct {
        const char* before;
        int key;
        const char* after;
        BitEdit::Answer answer;
        bool beeps;
    } cases[] = {
        {"0", '1', "1", BitEdit::Answer::Taken, false},
        {"1", '0', "0", BitEdit::Answer::Taken, false},
        {"", '1', "1", BitEdit::Answer::Taken, false},
        {"1", '1', "1", BitEdit::Answer::Taken, false},
        {"0", '2', "0", BitEdit::Answer::Refused, true},
        {"1", 'a', "1", BitEdit::Answer::Refused, true},
        {"", ' ', "", BitEdit::Answer::Refused, true},
        {"1", BitEdit::kBackspace, "", BitEdit::Answer::Taken, false},
        {"0", BitEdit::kDelete, "", BitEdit::Answer::Taken, false},
        {"1", '\t', "1", BitEdit::Answer::PassOn, false},
        {"1", '\r', "1", BitEdit::Answer::PassOn, false},
        {"0", 27, "0", BitEdit::Answer::PassOn, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " key " + std::to_string(c.key));
        BitEdit edit;
        int beeps = 0;
        edit.beep = [&] { ++beeps; };
        // The text goes in after the beep hook, so a beep from setText itself would be counted and
        // fail the row.
        edit.setText(c.before);
        EXPECT_EQ(edit.typeChar(c.key), c.answer);
        EXPECT_EQ(edit.text(), c.after);
        EXPECT_EQ(beeps, c.beeps ? 1 : 0);
        // Backspace on "1" leaves an empty field, which must count as not set, the same as "0".
        EXPECT_EQ(edit.isSet(), std::string(c.after) == "1");
    }
}

TEST(BitEditTest, QuietWhenAskedAndOnlyBitTextsKept) {
    BitEdit edit;
    EXPECT_TRUE(edit.beepOnReject());
    EXPECT_FALSE(edit.isSet());  // empty
    int beeps = 0;
    edit.beep = [&] { ++beeps; };
    edit.setBeepOnReject(false);
    EXPECT_EQ(edit.typeChar('7'), BitEdit::Answer::Refused);
    EXPECT_EQ(beeps, 0);
    for (const char* text : {"10", "x", "2", " 1"}) {
        // A good "1" goes in first, so the empty result shows that a bad text clears the field
        // instead of leaving the old value.
        edit.setText("1");
        edit.setText(text);
        EXPECT_EQ(edit.text(), "") << text;
        EXPECT_FALSE(BitEdit::isFieldText(text)) << text;
    }
    for (const char* text : {"", "0", "1"}) EXPECT_TRUE(BitEdit::isFieldText(text)) << text;
    EXPECT_TRUE(BitEdit::isSet("1"));
    EXPECT_FALSE(BitEdit::isSet("0"));
}
