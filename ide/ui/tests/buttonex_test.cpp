// The hover button's looks and pointer tracking, and the coloured static.
#include <gtest/gtest.h>

#include "buttonex.h"

namespace {

// Counts the requests a button makes of its window and knows a single icon, number 20518, of 16 by
// 15 pixels. For any other id loadIcon fails and leaves width and height untouched.
class FakeButtonView : public IButtonExView {
public:
    void repaint() override { ++paints; }
    void trackMouseLeave() override { ++leaveRequests; }
    bool loadIcon(int id, int& w, int& h) override {
        if (id != 20518) return false;
        w = 16;
        h = 15;
        return true;
    }
    void setToolTip(const std::string& t, bool a) override {
        tip = t;
        active = a;
        ++tips;
    }
    int paints = 0, leaveRequests = 0, tips = 0;
    std::string tip;
    bool active = false;
};

using Frame = ButtonExPaint::Frame;
using Colour = ButtonExPaint::TextColour;

// BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together, so
// each pair has to be compared as a whole; testing for BS_LEFT alone would also match a centred
// button. With no bits set both directions are centred.
TEST(ButtonEx, CaptionAlignmentComesFromTheStyle) {
    struct Case {
        unsigned style;
        unsigned format;
    } cases[] = {
        {0, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {BS_LEFT, DT_SINGLELINE | DT_LEFT | DT_VCENTER},
        {BS_RIGHT | BS_TOP, DT_SINGLELINE | DT_RIGHT | DT_TOP},
        {BS_CENTER | BS_BOTTOM, DT_SINGLELINE | DT_CENTER | DT_BOTTOM},
        {BS_VCENTER, DT_SINGLELINE | DT_CENTER | DT_VCENTER},
    };
    for (const Case& c : cases) {
        ButtonEx button;
        button.preSubclassWindow(c.style);
        EXPECT_EQ(button.textFormat(), c.format) << std::hex << c.style;
        EXPECT_FALSE(button.isFlat());
    }
}

// The extended style WS_EX_TRANSPARENT is what makes a button flat.
TEST(ButtonEx, AFlatButtonShowsAnEdgeOnlyUnderThePointerOrWhilePressed) {
    FakeButtonView view;
    ButtonEx button;
    button.setView(&view);
    button.preSubclassWindow(0, WS_EX_TRANSPARENT);
    ASSERT_TRUE(button.isFlat());
    const UiRect item{0, 0, 24, 22};
    EXPECT_EQ(button.drawItem(item, "", false, false, false).frame, Frame::None);
    button.onMouseMove(true, false);
    EXPECT_EQ(button.drawItem(item, "", false, false, false).frame, Frame::FlatRaised);
    // The pointer is still over the button here, so being pressed takes precedence over the raised
    // hover edge.
    EXPECT_EQ(button.drawItem(item, "", true, true, false).frame, Frame::FlatSunken);
    button.onMouseLeave();
    EXPECT_EQ(button.drawItem(item, "", false, false, false).frame, Frame::None);

    ButtonEx plain;
    plain.preSubclassWindow(0);
    // An ordinary button has its push frame without any pointer over it.
    EXPECT_EQ(plain.drawItem(item, "OK", false, false, false).frame, Frame::Push);
    EXPECT_EQ(plain.drawItem(item, "OK", true, false, false).frame, Frame::PushPressed);
}

// Each button has its own view, so the counts show which of the two asked for a repaint.
TEST(ButtonEx, HoverMovesFromOneButtonToTheNext) {
    FakeButtonView viewA, viewB;
    ButtonEx a, b;
    a.setView(&viewA);
    b.setView(&viewB);
    // The pointer over A: A lights up and asks to hear when it leaves.
    a.onMouseMove(true, false);
    EXPECT_TRUE(a.isHovered());
    EXPECT_EQ(viewA.leaveRequests, 1);
    a.onMouseMove(true, false);  // no second repaint
    EXPECT_EQ(viewA.paints, 1);
    // Over B: A sees another window under the pointer, B lights up.
    a.onMouseMove(false, false);
    b.onMouseMove(true, false);
    EXPECT_FALSE(a.isHovered());
    EXPECT_TRUE(b.isHovered());
    // One repaint for lighting up and one for going dark; the repeated move in between added none.
    EXPECT_EQ(viewA.paints, 2);
    // A drag that began elsewhere does not light a button up.
    ButtonEx c;
    // The second argument says a mouse button is already down; it keeps the hover off although the
    // pointer is over the button.
    c.onMouseMove(true, true);
    EXPECT_FALSE(c.isHovered());
}

TEST(ButtonEx, IconPlacesAndColours) {
    FakeButtonView view;
    ButtonEx button;
    button.setView(&view);
    button.preSubclassWindow(0);
    // 0 means the icon was loaded, and its size is kept for the placing below.
    EXPECT_EQ(button.setIcon(20518), 0);
    const UiRect item{0, 0, 40, 25};
    // Only an icon: centred both ways.
    ButtonExPaint iconOnly = button.drawItem(item, "", false, false, false);
    EXPECT_TRUE(iconOnly.drawIcon);
    EXPECT_FALSE(iconOnly.drawText);
    // Half of the free space goes on each side: (40 - 16) / 2 is 12 and (25 - 15) / 2 is 5.
    EXPECT_EQ(iconOnly.iconRect, (UiRect{12, 5, 28, 20}));
    // With a caption: 3 pixels in, the text after it.
    ButtonExPaint both = button.drawItem({0, 0, 100, 25}, "Add", false, false, false);
    EXPECT_EQ(both.iconRect.left, 3);
    // The caption starts where the icon ends, 3 + 16.
    EXPECT_EQ(both.textRect.left, 19);
    EXPECT_EQ(both.textColour, Colour::WindowText);
    // The fourth argument alone switches the caption from the window text colour to the button
    // text colour.
    EXPECT_EQ(button.drawItem({0, 0, 100, 25}, "Add", false, true, false).textColour, Colour::ButtonText);
    // Disabled: the icon greyed, the caption in the shadow colour.
    ButtonExPaint off = button.drawItem({0, 0, 100, 25}, "Add", false, false, true);
    EXPECT_TRUE(off.iconGreyed);
    EXPECT_EQ(off.textColour, Colour::ButtonShadow);

    // An id without an icon: 1, and the button has none.
    EXPECT_EQ(button.setIcon(4711), 1);
    EXPECT_FALSE(button.hasIcon());
    EXPECT_FALSE(button.drawItem(item, "", false, false, false).drawIcon);
}

// A null text registers nothing. The second text replaces the first on the same tool, so the count
// stays 1, and the flag of the last call decides whether the tip is active.
TEST(ButtonEx, ToolTipKeepsOneToolAndTheLastText) {
    FakeButtonView view;
    ButtonEx button;
    button.setView(&view);
    button.setToolTip(nullptr, true);
    EXPECT_FALSE(button.hasToolTip());
    button.setToolTip("Move the seleted item up", true);
    button.setToolTip("Move the seleted item down", false);
    EXPECT_EQ(button.toolCount(), 1);
    EXPECT_EQ(view.tip, "Move the seleted item down");
    EXPECT_FALSE(view.active);
}

TEST(StaticCtrl, TakesItsOwnBackground) {
    StaticCtrl notice;
    EXPECT_FALSE(notice.hasOwnColour());
    notice.setBackgroundColor(rgbColour(239, 238, 176));
    EXPECT_TRUE(notice.hasOwnColour());
    // The packed value has red in the lowest byte: 239 is EF, 238 is EE and 176 is B0, read from
    // right to left.
    EXPECT_EQ(notice.backgroundColour(), 0xB0EEEFu);
}

}  // namespace
