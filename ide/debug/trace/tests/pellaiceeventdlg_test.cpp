// The Pella event dialog's presenter through a fake view, over the
// installation's Pella CPU with an open project.
#include <map>
#include <set>

#include "iceevents.h"
#include "pellaiceeventdlg.h"
#include "trace_fixture.h"

using namespace tracetest;
using namespace PellaIceEventIds;

namespace {

// The dialog's controls as a test sees them: checks, texts, shown and
// enabled states, frame positions, the slider and how it was closed.
class FakeEventView : public IPellaIceEventView {
public:
    // These maps hold both what the presenter set and what the simulated user entered. A control
    // without an entry reads as unchecked, empty or not shown.
    std::map<int, bool> checks;
    std::map<int, std::string> texts;
    std::map<int, bool> shown;
    std::map<int, bool> enabled;
    std::set<int> hiddenGroups;
    std::map<int, int> tops;
    // The starting range of -1 to -1 and tick of 0 differ from the values the tests expect, so a
    // presenter that never set them would be noticed.
    int slider = 0, low = -1, high = -1, ticks = 0, labelPlacements = 0;
    int result = 0;

    FakeEventView() {
        // The port frames start at 100, 130, 160, 190 and 220 and the trigger frame at 250. With
        // distinct positions a moved frame can be told from one left in place.
        for (int n = 0; n < 5; ++n) tops[kPortOuterFrames[n]] = 100 + 30 * n;
        tops[kTriggerFrame] = 250;
    }
    bool isChecked(int id) const override {
        const auto f = checks.find(id);
        return f != checks.end() && f->second;
    }
    void setChecked(int id, bool on) override { checks[id] = on; }
    std::string getText(int id) const override {
        const auto f = texts.find(id);
        return f == texts.end() ? std::string() : f->second;
    }
    void setText(int id, const std::string& text) override { texts[id] = text; }
    void showControl(int id, bool on) override { shown[id] = on; }
    void enableFrame(int id, bool on) override { enabled[id] = on; }
    void showFrame(int id, bool controls, int frame) override {
        // The tests accept no frame argument other than -1. Only the controls flag is recorded, as
        // membership in hiddenGroups.
        EXPECT_EQ(frame, -1);
        if (!controls) hiddenGroups.insert(id);
        else hiddenGroups.erase(id);
    }
    // A control that was given no position throws here, so asking for an unexpected frame fails
    // the test instead of returning 0.
    int frameTop(int id) const override { return tops.at(id); }
    void moveFrameTo(int id, int top) override { tops[id] = top; }
    int sliderPosition() const override { return slider; }
    void setSliderPosition(int p) override { slider = p; }
    void setSliderRange(int l, int h) override {
        low = l;
        high = h;
    }
    void setSliderTickFrequency(int every) override { ticks = every; }
    void placeSizeLabelAtThumb() override { ++labelPlacements; }
    void endDialog(int r) override { result = r; }

    bool isShown(int id) const {
        const auto f = shown.find(id);
        return f != shown.end() && f->second;
    }
    // The user: a click, typing, leaving an edit.
    void click(PellaIceEventDlg& dlg, int id, bool checkBox = true) {
        // A check box changes its own state before the command arrives, so the presenter reads the
        // new one. For buttons and the break and buffer choices pass false: there the presenter
        // sets the state itself.
        if (checkBox) checks[id] = !isChecked(id);
        dlg.onCommand(id);
    }
    void type(PellaIceEventDlg& dlg, int id, const std::string& text) {
        texts[id] = text;
        // The presenter reacts to leaving the field, not to the text itself. Tests that write to
        // view.texts directly therefore change a control without starting the mask filling.
        dlg.onKillFocus(id);
    }
};

// The order is open, then any changes to the event, then init. The dialog takes over the event's
// fields and action when it is initialised.
class EventDialog : public TraceTest {
protected:
    void open(const std::string& ports = "port0, port1") {
        TraceSetup setup;
        setup.ports = ports;
        start(setup);
        events = IceEvents::acquire();
        ASSERT_EQ(events->count(), 1);
        // The event is borrowed from the list and must not be used once the list has been emptied
        // or released.
        event = events->getPellaEvent(0);
    }
    void init() {
        // Starting and preparing the events may have marked the project. Clearing the flag here
        // means that a mark found later comes from the dialog.
        env.project->setModified(false);
        // A second call replaces the dialog. Tests assign a fresh FakeEventView to the same member
        // beforehand, so the view's address never changes under an existing dialog.
        dlg = std::make_unique<PellaIceEventDlg>(view);
        dlg->OnInitDialog();
    }
    void TearDown() override {
        // The dialog goes before the list it works on is released. The check on events covers a
        // test whose open stopped early.
        dlg.reset();
        if (events) IceEvents::release();
        TraceTest::TearDown();
    }
    IceEvents* events = nullptr;
    PellaIceEvent* event = nullptr;
    FakeEventView view;
    std::unique_ptr<PellaIceEventDlg> dlg;
};

}  // namespace

TEST_F(EventDialog, TwoPortsShowTheirNamesAndMoveTheTriggerRowUp) {
    open();
    init();
    EXPECT_EQ(view.getText(kPortChecks[0]), "Port0");
    EXPECT_EQ(view.getText(kPortChecks[1]), "Port1");
    EXPECT_EQ(view.hiddenGroups, (std::set<int>{kPortOuterFrames[2], kPortOuterFrames[3], kPortOuterFrames[4]}));
    // With ports 2 to 4 hidden, the trigger frame moves from 250 to 160, the place of the first
    // hidden port.
    EXPECT_EQ(view.frameTop(kTriggerFrame), view.frameTop(kPortOuterFrames[2]));
    EXPECT_EQ(view.ticks, 4);
    EXPECT_EQ(view.low, 0);
    EXPECT_EQ(view.high, 64);
    EXPECT_EQ(view.getText(kPcData), "0000");
    EXPECT_EQ(view.getText(kPortData[0]), "00");
    // Break is already chosen while event checking is off; the disabled area alone shows that the
    // choice has no effect yet.
    EXPECT_TRUE(view.isChecked(kBreak));
    EXPECT_FALSE(view.isChecked(kEnable));
    EXPECT_FALSE(view.enabled[kArea]);
    EXPECT_EQ(view.getText(kSizeLabel), "0K");
}

TEST_F(EventDialog, ProgramCounterConditionWrittenOnOk) {
    open();
    init();
    view.click(*dlg, kEnable);
    EXPECT_TRUE(view.isChecked(kEnable));
    EXPECT_TRUE(view.enabled[kArea]);
    view.click(*dlg, kPcCheck);
    EXPECT_TRUE(view.enabled[kPcFrame]);
    view.type(*dlg, kPcData, "1A2");
    // The mask gets one F for each character typed, so "1A2" gives FFF. On OK both are padded to
    // the field's four digits, 01A2 and 0FFF.
    EXPECT_EQ(view.getText(kPcMask), "FFF");
    dlg->OnOK();
    EXPECT_EQ(view.result, kOk);
    EXPECT_TRUE(dlg->changed());
    EXPECT_EQ(event->getDataFieldText(9), "01A2");
    EXPECT_EQ(event->getMaskFieldText(9), "0FFF");
    std::int16_t action = 0;
    // The limit starts at 9 so that the 0 expected below can only have been stored by the call.
    std::uint16_t limit = 9;
    event->getActionAndLimit(action, limit);
    EXPECT_EQ(action, 1);
    EXPECT_EQ(limit, 0);
    EXPECT_TRUE(events->isEnabled());
    EXPECT_TRUE(event->isModified());
    EXPECT_TRUE(env.project->isModified());
}

TEST_F(EventDialog, CancelWritesNothing) {
    open();
    init();
    view.click(*dlg, kEnable);
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcData, "1A2");
    dlg->OnCancel();
    EXPECT_EQ(view.result, kCancel);
    // The filled mask existed only in the dialog's text. The event keeps its zero mask, because
    // fields are written on OK alone.
    EXPECT_EQ(event->getMaskFieldText(9), "0000");
    EXPECT_FALSE(events->isEnabled());
    EXPECT_FALSE(env.project->isModified());
}

TEST_F(EventDialog, MasksFilledFromTheData) {
    open();
    init();
    view.click(*dlg, kEnable);
    view.click(*dlg, kPortChecks[0]);
    // A mask that is empty or 0 is filled; one that is not is left alone;
    // data 0 fills nothing.
    view.texts[kPortMasks[0]] = "";
    view.type(*dlg, kPortData[0], "12");
    EXPECT_EQ(view.getText(kPortMasks[0]), "FF");
    view.texts[kPortMasks[0]] = "3";
    view.type(*dlg, kPortData[0], "12");
    EXPECT_EQ(view.getText(kPortMasks[0]), "3");
    view.texts[kPortMasks[0]] = "0";
    view.type(*dlg, kPortData[0], "0");
    EXPECT_EQ(view.getText(kPortMasks[0]), "0");
    // Checking a port whose data holds 5 and mask 0.
    view.texts[kPortData[1]] = "5";
    view.texts[kPortMasks[1]] = "00";
    // The check box fills masks too, without the data being left. The length follows the data: "5"
    // gives F, even though the old mask had two digits.
    view.click(*dlg, kPortChecks[1]);
    EXPECT_EQ(view.getText(kPortMasks[1]), "F");
    // A leading "0x" and blanks are read as the number's.
    view.texts[kPcMask] = " 0x0";
    view.type(*dlg, kPcData, "0x1");
    // The typed prefix counts towards the length: "0x1" has three characters and gives FFF, not a
    // single F for the digit 1. The old mask " 0x0" reads as 0 and so may be replaced.
    EXPECT_EQ(view.getText(kPcMask), "FFF");
}

TEST_F(EventDialog, AndLabelsFollowTheCheckedConditions) {
    open();
    init();
    view.click(*dlg, kEnable);
    view.click(*dlg, kPcCheck);
    // A label joins a condition to one before it, so a single condition shows none.
    EXPECT_FALSE(view.isShown(kTriggerAnd));
    for (int id : kPortAnds) EXPECT_FALSE(view.isShown(id));
    view.click(*dlg, kTriggerCheck);
    EXPECT_TRUE(view.isShown(kTriggerAnd));
    for (int id : kPortAnds) EXPECT_FALSE(view.isShown(id));
    EXPECT_TRUE(view.enabled[kTriggerValueFrame]);
    view.click(*dlg, kPcCheck);  // off: the trigger input alone
    EXPECT_FALSE(view.isShown(kTriggerAnd));
    view.click(*dlg, kPortChecks[1]);
    // Port 1 is now the first checked condition and needs no label, while the trigger input comes
    // after it and does.
    EXPECT_FALSE(view.isShown(kPortAnds[1]));
    EXPECT_TRUE(view.isShown(kTriggerAnd));
}

TEST_F(EventDialog, TheEventsActionOpensItsChoice) {
    open();
    const struct {
        std::int16_t action;
        std::uint16_t limit;
        bool breakChosen;
        int slider;
    } cases[] = {{3, 20, true, 20}, {0, 20, true, 0}, {2, 16, false, 16}};
    // Action 3 opens as Break with its limit on the slider; action 0 also opens as Break, but its
    // limit of 20 is ignored and the slider stays at 0. Action 2 opens the buffer choice.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        event->setActionAndLimit(c.action, c.limit);
        // A fresh view keeps the states of the previous case from satisfying the checks of this
        // one.
        view = FakeEventView();
        init();
        EXPECT_EQ(view.isChecked(kBreak), c.breakChosen);
        EXPECT_EQ(view.isChecked(kBufferPosition), !c.breakChosen);
        EXPECT_EQ(view.slider, c.slider);
        EXPECT_EQ(view.getText(kSizeLabel), std::to_string(c.slider) + "K");
    }
    // The buffer choice enables the size area; the slider moves its label.
    events->setEnabled(true);
    view = FakeEventView();
    init();
    // The event still has action 2 and limit 16 from the last case above, so the size area is
    // enabled as soon as the dialog opens.
    EXPECT_TRUE(view.enabled[kLimitFrame]);
    view.click(*dlg, kBreak, false);
    EXPECT_TRUE(view.isChecked(kBreak));
    EXPECT_FALSE(view.isChecked(kBufferPosition));
    EXPECT_FALSE(view.enabled[kLimitFrame]);
    view.click(*dlg, kBufferPosition, false);
    EXPECT_TRUE(view.enabled[kLimitFrame]);
    const int placed = view.labelPlacements;
    // The thumb has already moved when the scroll message comes, so the position is set first and
    // the presenter reads it back.
    view.slider = 40;
    dlg->onHScroll();
    EXPECT_EQ(view.getText(kSizeLabel), "40K");
    EXPECT_GT(view.labelPlacements, placed);
    dlg->OnOK();
    std::int16_t action = 0;
    std::uint16_t limit = 0;
    event->getActionAndLimit(action, limit);
    EXPECT_EQ(action, 2);
    EXPECT_EQ(limit, 40);
}

TEST_F(EventDialog, OkWithoutChangesLeavesTheFlags) {
    open();
    event->setDataField(9, "1234");
    event->setMaskField(9, "FFFF");
    // This field gets data but no mask. The box for port 0 must stay unchecked, since the mask and
    // not the data decides whether a condition is on.
    event->setDataField(13, "77");
    // The setters above mark the list as modified; without this line the check after OK could not
    // tell whether the dialog did it.
    events->setModified(false);
    init();
    EXPECT_TRUE(view.isChecked(kPcCheck));
    EXPECT_FALSE(view.isChecked(kPortChecks[0]));
    EXPECT_EQ(view.getText(kPcData), "1234");
    dlg->OnOK();
    EXPECT_FALSE(dlg->changed());
    EXPECT_FALSE(events->isModified());
    EXPECT_FALSE(env.project->isModified());
    // Unchecking a condition clears its mask on OK and keeps its data.
    view = FakeEventView();
    init();
    view.click(*dlg, kEnable);
    // The condition was loaded as checked, so this click switches it off.
    view.click(*dlg, kPcCheck);
    dlg->OnOK();
    EXPECT_EQ(event->getMaskFieldText(9), "0000");
    EXPECT_EQ(event->getDataFieldText(9), "1234");
    EXPECT_EQ(event->getDataFieldText(13), "0077");
}

TEST_F(EventDialog, ResetEventThenOk) {
    open();
    event->setDataField(9, "1234");
    event->setMaskField(9, "FFFF");
    event->setActionAndLimit(2, 8);
    init();
    view.click(*dlg, kResetEvent, false);
    EXPECT_FALSE(view.isChecked(kPcCheck));
    EXPECT_EQ(view.getText(kPcData), "0000");
    dlg->OnOK();
    // The reset is first seen in the dialog and reaches the event on OK. Data and mask become all
    // zero, but the action goes back to 1, the break choice, and not to 0.
    EXPECT_EQ(event->getData(), IceEventBytes(16, 0));
    EXPECT_EQ(event->getMask(), IceEventBytes(16, 0));
    std::int16_t action = 0;
    std::uint16_t limit = 9;
    event->getActionAndLimit(action, limit);
    EXPECT_EQ(action, 1);
    EXPECT_EQ(limit, 0);
}

TEST_F(EventDialog, APortThatIsNoFrameFieldIsLeftOut) {
    // "P0" names no field of the trace frame; the trigger input and the
    // port after it are read, shown and written as ever.
    open("P0, port1");
    // The values are stored before init, so the checks below show that reading goes on past the
    // unknown port.
    event->setMaskField(5, "1");  // trigger input
    event->setDataField(5, "1");
    event->setMaskField(12, "F0");  // port 1
    init();
    EXPECT_EQ(view.getText(kPortChecks[0]), "P0");
    EXPECT_TRUE(view.isChecked(kTriggerCheck));
    EXPECT_TRUE(view.isChecked(kTrigger1));
    EXPECT_TRUE(view.isChecked(kPortChecks[1]));
    EXPECT_EQ(view.getText(kPortMasks[1]), "F0");
    view.click(*dlg, kEnable);
    // The box is set directly, without a command, so OK meets a checked port that has no field to
    // write to.
    view.checks[kPortChecks[0]] = true;  // checked, but no field
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcData, "42");
    dlg->OnOK();
    EXPECT_EQ(event->getMaskFieldText(5), "0001");
    EXPECT_EQ(event->getDataFieldText(5), "0001");
    EXPECT_EQ(event->getMaskFieldText(12), "00F0");
    EXPECT_EQ(event->getMaskFieldText(9), "00FF");
    // Condition bit 1 must stay clear in the dialog's copy, although the box for P0 is checked.
    EXPECT_FALSE(dlg->eventCopy()->conditions.test(1));
}

TEST_F(EventDialog, AListWithoutEventsOpensInTheTemplateState) {
    open();
    // This empties the list behind the fixture's event pointer, which the rest of the test leaves
    // alone.
    events->setCount(0);
    init();
    EXPECT_EQ(dlg->eventCopy(), nullptr);
    // Not one check state may have been set, and OK must still close the dialog without touching
    // the project.
    EXPECT_TRUE(view.checks.empty());
    dlg->OnOK();
    EXPECT_EQ(view.result, kOk);
    EXPECT_FALSE(env.project->isModified());
}
