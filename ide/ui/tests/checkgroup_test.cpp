// Checkable group boxes and frame groups: the rectangle rules alone, then
// the groups over a dialog of rectangles.
#include <gtest/gtest.h>

#include "checkgroup.h"
#include "controls_fixture.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"

namespace {

using ctltest::FakeDialog;

TEST(RectangleRules, FrameMembershipCountsTheRightAndBottomEdgesOutside) {
    const UiRect frame{10, 10, 110, 60};
    struct Case {
        UiRect control;
        bool inside;
    } cases[] = {
        {{20, 20, 100, 50}, true},     {{10, 10, 109, 59}, true},  // the top-left corner on the frame's corner
        {{9, 20, 100, 50}, false},                                 // one pixel out at the left
        {{20, 20, 111, 50}, false},                                // one pixel out at the right
        {{20, 20, 110, 50}, false},                                // the right edge on the frame's right edge
        {{20, 20, 100, 60}, false},                                // the bottom edge on the frame's bottom edge
        {{200, 200, 210, 210}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(liesWithinFrame(c.control, frame), c.inside) << c.control.left << "," << c.control.right;
}

TEST(RectangleRules, OverABoxMeansMeetingItWithoutCoveringIt) {
    const UiRect box{10, 10, 110, 60};
    EXPECT_TRUE(liesOverBox({20, 20, 40, 30}, box));
    EXPECT_TRUE(liesOverBox({100, 50, 150, 90}, box));   // sticking out still lies over it
    EXPECT_FALSE(liesOverBox({110, 20, 140, 30}, box));  // touching the right edge only
    EXPECT_FALSE(liesOverBox({0, 0, 200, 200}, box));    // an enclosing frame
    EXPECT_FALSE(liesOverBox({10, 10, 110, 60}, box));   // the box's own rectangle
}

// A group box window on the fake dialog; its caption button joins the
// dialog's children as the window layer makes it.
class FakeBox : public ICheckableGroupBoxView {
public:
    FakeBox(FakeDialog& d, int id, UiRect rect) : dialog(d), boxId_(id) { window = d.add(id, rect); }
    UiWindow boxWindow() override { return window; }
    int boxId() override { return boxId_; }
    UiRect boxRect() override { return dialog.at(window).rect; }
    std::string caption() override { return "Default Font"; }
    void captionExtent(int& w, int& h) override {
        w = 70;
        h = 13;
    }
    UiWindow createButton(int s, const std::string&, const UiRect& rect) override {
        style = s;
        button = dialog.add(0xFFFF, rect);
        return button;
    }
    void showButton(bool v) override { buttonVisible = v; }
    void repaintButton() override {}
    int buttonCheck() override { return check; }
    void setButtonCheck(int s) override { check = s; }
    bool buttonEnabled() override { return dialog.at(button).enabled; }
    void enableButton(bool e) override { dialog.at(button).enabled = e; }
    void focusButton() override { focused = true; }
    void notifyParent(int id) override { clicks.push_back(id); }

    FakeDialog& dialog;
    int boxId_;
    UiWindow window = nullptr, button = nullptr;
    int style = 0, check = 0;
    bool buttonVisible = false, focused = false;
    std::vector<int> clicks;
};

TEST(CheckableGroupBox, TheCaptionButtonSwitchesTheControlsOverTheBox) {
    FakeDialog dialog;
    dialog.add(1, {0, 0, 400, 300});  // an enclosing frame
    FakeBox view(dialog, 1749, {10, 10, 210, 110});
    dialog.add(1650, {20, 30, 120, 45});
    dialog.add(1651, {20, 50, 120, 65});
    dialog.add(1027, {250, 30, 320, 50});  // outside the box
    CCheckableGroupBox box;
    box.attach(&view, &dialog);
    EXPECT_EQ(box.getCheck(), -1);
    box.setStyle(CCheckableGroupBox::STYLE_CHECKBOX);
    ASSERT_NE(view.button, nullptr);
    EXPECT_TRUE(view.buttonVisible);
    // 5 pixels in from the box's left edge at its top, caption width + 30.
    EXPECT_EQ(dialog.at(view.button).rect, (UiRect{15, 10, 115, 23}));

    box.setCheck(0);
    EXPECT_FALSE(dialog.byId(1650).enabled);
    EXPECT_FALSE(dialog.byId(1651).enabled);
    EXPECT_TRUE(dialog.byId(1027).enabled);
    EXPECT_TRUE(dialog.byId(1).enabled);
    view.check = 1;
    box.onButtonClicked();
    EXPECT_TRUE(dialog.byId(1650).enabled);
    EXPECT_EQ(view.clicks, std::vector<int>{1749});

    // Inverted: enabled while unticked.
    box.enableWhenUnchecked = true;
    box.setCheck(1);
    EXPECT_FALSE(dialog.byId(1650).enabled);
    box.setCheck(0);
    EXPECT_TRUE(dialog.byId(1650).enabled);

    // Disabling the box disables its button and every control over it;
    // enabling restores them.
    box.onEnable(false);
    EXPECT_FALSE(dialog.at(view.button).enabled);
    EXPECT_FALSE(dialog.byId(1650).enabled);
    box.onEnable(true);
    EXPECT_TRUE(dialog.byId(1650).enabled);

    box.setStyle(0);
    EXPECT_FALSE(view.buttonVisible);
    box.onSetFocus();
    EXPECT_TRUE(view.focused);
}

TEST(CheckableGroupBox, RadioBoxesOfOneGroupExcludeEachOther) {
    FakeDialog dialog;
    FakeBox a(dialog, 10, {0, 0, 100, 100}), b(dialog, 11, {0, 120, 100, 220}), c(dialog, 12, {0, 240, 100, 340});
    dialog.add(100, {10, 20, 90, 40});
    dialog.add(110, {10, 140, 90, 160});
    dialog.add(120, {10, 260, 90, 280});
    CCheckableGroupBox boxA, boxB, boxC;
    boxA.attach(&a, &dialog);
    boxB.attach(&b, &dialog);
    boxC.attach(&c, &dialog);
    for (CCheckableGroupBox* box : {&boxA, &boxB, &boxC}) {
        box->setStyle(CCheckableGroupBox::STYLE_RADIO);
        box->setGroupId(1);
    }
    boxC.setGroupId(2);
    boxA.setCheck(1);
    boxB.setCheck(0);
    boxC.setCheck(1);
    EXPECT_TRUE(dialog.byId(100).enabled);
    EXPECT_FALSE(dialog.byId(110).enabled);

    b.check = 1;  // the user picks B
    boxB.onButtonClicked();
    EXPECT_EQ(boxA.getCheck(), 0);
    EXPECT_FALSE(dialog.byId(100).enabled);
    EXPECT_TRUE(dialog.byId(110).enabled);
    EXPECT_EQ(boxC.getCheck(), 1);  // another group
    EXPECT_TRUE(dialog.byId(120).enabled);
}

TEST(CheckableGroupBox, ANestedBoxKeepsItsControlsOffWhileItIsUnticked) {
    FakeDialog dialog;
    FakeBox outerView(dialog, 1, {0, 0, 300, 200});
    dialog.add(50, {10, 20, 100, 35});
    FakeBox innerView(dialog, 2, {10, 50, 290, 190});
    dialog.add(60, {20, 70, 120, 85});
    CCheckableGroupBox outer, inner;
    outer.attach(&outerView, &dialog);
    inner.attach(&innerView, &dialog);
    inner.setStyle(CCheckableGroupBox::STYLE_CHECKBOX);
    outer.setStyle(CCheckableGroupBox::STYLE_CHECKBOX);
    inner.setCheck(0);
    outer.setCheck(1);
    EXPECT_TRUE(dialog.byId(50).enabled);
    EXPECT_TRUE(dialog.at(innerView.button).enabled);
    EXPECT_FALSE(dialog.byId(60).enabled);  // its own box is unticked
    innerView.check = 1;
    inner.onButtonClicked();
    EXPECT_TRUE(dialog.byId(60).enabled);
    outer.setCheck(0);
    EXPECT_FALSE(dialog.byId(60).enabled);
    EXPECT_FALSE(dialog.at(innerView.button).enabled);
}

class Messages : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int kind) override {
        shown.push_back(text);
        kinds.push_back(kind);
        return true;
    }
    std::vector<std::string> shown;
    std::vector<int> kinds;
};

TEST(CheckFrame, CollectsTheControlsWhollyInsideAndMovesThemTogether) {
    FakeDialog dialog;
    dialog.add(1300, {10, 40, 210, 140});  // the frame
    dialog.add(1, {20, 50, 100, 65});      // inside
    dialog.add(2, {20, 70, 210, 85});      // right edge on the frame's edge
    dialog.add(3, {20, 90, 211, 105});     // one pixel out
    dialog.add(4, {20, 110, 200, 125});    // inside
    dialog.add(5, {300, 50, 340, 65});     // elsewhere
    CheckFrame group;
    group.attach(dialog, 1300);
    ASSERT_EQ(group.controls().size(), 2u);
    EXPECT_EQ(dialog.idOf(group.controls()[0]), 1);
    EXPECT_EQ(dialog.idOf(group.controls()[1]), 4);

    group.enable(false);
    EXPECT_FALSE(group.isEnabled());
    EXPECT_FALSE(dialog.byId(1).enabled);
    EXPECT_TRUE(dialog.byId(2).enabled);
    group.enable(true);
    EXPECT_TRUE(group.isEnabled());

    group.show(false, -1);
    EXPECT_FALSE(dialog.byId(4).visible);
    EXPECT_TRUE(dialog.byId(1300).visible);  // -1 leaves the frame as it is
    group.show(true, 0);
    EXPECT_TRUE(dialog.byId(4).visible);
    EXPECT_FALSE(dialog.byId(1300).visible);

    group.moveTo(140);
    EXPECT_EQ(dialog.byId(1300).rect, (UiRect{10, 140, 210, 240}));
    EXPECT_EQ(dialog.byId(1).rect, (UiRect{20, 150, 100, 165}));
    EXPECT_EQ(dialog.byId(2).rect, (UiRect{20, 70, 210, 85}));
    // A second move keeps the controls with their frame.
    group.moveTo(40);
    EXPECT_EQ(dialog.byId(1300).rect, (UiRect{10, 40, 210, 140}));
    EXPECT_EQ(dialog.byId(4).rect, (UiRect{20, 110, 200, 125}));
}

TEST(CheckFrame, AMissingFrameIsReportedOnceAndTheGroupDoesNothing) {
    CoreRef core;
    Messages messages;
    core->getPromptRouter()->addHandler(&messages);
    FakeDialog dialog;
    dialog.add(1, {20, 50, 100, 65});
    CheckFrame group;
    group.attach(dialog, 4242);
    group.enable(false);
    group.show(false, 0);
    group.moveTo(300);
    core->getPromptRouter()->removeHandler(&messages);
    EXPECT_EQ(messages.shown, std::vector<std::string>{"Unable to find frame control"});
    EXPECT_EQ(messages.kinds, std::vector<int>{XPROMPT_ERROR});
    EXPECT_FALSE(group.isEnabled());
    EXPECT_TRUE(dialog.byId(1).enabled);
    EXPECT_TRUE(dialog.byId(1).visible);
    EXPECT_EQ(dialog.byId(1).rect, (UiRect{20, 50, 100, 65}));
}

}  // namespace
