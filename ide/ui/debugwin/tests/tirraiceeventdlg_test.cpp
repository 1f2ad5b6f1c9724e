// The Tirra event dialog's presenter through a fake view, over an
// installation whose CPU family is Tirra with an open project and an
// emulator as its debug tool. The expected bytes are worked out by hand
// from the trace frame's bit layout (bit 0 the top bit of byte 0; the event
// leaves out the frame's first two bytes), not from the dialog's tables.
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "core_test_util.h"
#include "iceevents.h"
#include "tirraiceeventdlg.h"
#include "trace_fixture.h"
#include "xpromptrouter.h"

using namespace tracetest;
using namespace TirraIceEventIds;

namespace {

// The dialog's controls as a test sees them.
class FakeTirraView : public ITirraIceEventDlgView {
public:
    std::map<int, bool> checks;
    std::map<int, std::string> texts;
    std::map<int, bool> shown;
    std::map<int, bool> enabled;       // controls
    std::map<int, bool> frameEnabled;  // frame groups
    std::vector<std::pair<std::string, int>> items;
    int selected = -1;  // position in items
    UiRect window{100, 50, 700, 614};
    std::map<int, UiRect> rects{{kExpand, {106, 472, 140, 496}}};
    std::vector<int> heights;
    int result = 0;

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
    void enableControl(int id, bool on) override { enabled[id] = on; }
    void enableFrame(int id, bool on) override { frameEnabled[id] = on; }
    void addListItem(const std::string& text, int data) override { items.emplace_back(text, data); }
    void selectListItem(int position) override { selected = position; }
    int selectedListData() const override {
        return selected >= 0 && selected < static_cast<int>(items.size())
                   ? items[static_cast<std::size_t>(selected)].second
                   : -1;
    }
    UiRect windowRect() const override { return window; }
    UiRect controlRect(int id) const override {
        const auto f = rects.find(id);
        return f == rects.end() ? UiRect() : f->second;
    }
    void setWindowHeight(int height) override {
        heights.push_back(height);
        window.bottom = window.top + height;
    }
    void endDialog(int r) override { result = r; }

    bool isShown(int id) const {
        const auto f = shown.find(id);
        return f != shown.end() && f->second;
    }
    // Controls the presenter never disabled count as enabled.
    bool isEnabled(int id) const {
        const auto f = enabled.find(id);
        return f == enabled.end() || f->second;
    }
    bool isFrameEnabled(int id) const {
        const auto f = frameEnabled.find(id);
        return f != frameEnabled.end() && f->second;
    }
    // The user: a click on a box (its check flips first, as a window's
    // does), a radio button, typing into an edit and leaving it, choosing an
    // event of the list.
    void click(TirraIceEventDlg& dlg, int id) {
        checks[id] = !isChecked(id);
        dlg.onCommand(id);
    }
    void press(TirraIceEventDlg& dlg, int id) { dlg.onCommand(id); }
    void type(TirraIceEventDlg& dlg, int id, const std::string& text) {
        texts[id] = text;
        dlg.onKillFocus(id);
    }
    void choose(TirraIceEventDlg& dlg, int position) {
        selected = position;
        dlg.onSelectionChange();
    }
};

// Answers the dialog's question and keeps what was asked.
class QuestionHandler : public XPromptQuietHandler {
public:
    std::vector<std::string> asked;
    int answer = XPROMPT_ANSWER_YES;
    bool askQuestion(const std::string& text, int kind, int* out, bool) override {
        EXPECT_EQ(kind, XPROMPT_YES_NO);
        asked.push_back(text);
        if (out) *out = answer;
        return true;
    }
};

class TirraEventDialog : public TraceTest {
protected:
    void open(bool withProject = true) {
        TraceSetup setup;
        setup.group = "Tirra";
        setup.withProject = withProject;
        start(setup);
        events = IceEvents::acquire();
        ASSERT_EQ(events->count(), 4);
        CoreRef core;
        core->getPromptRouter()->addHandler(&questions);
    }
    void init() {
        if (env.project) env.project->setModified(false);
        events->setModified(false);
        view = FakeTirraView();
        dlg = std::make_unique<TirraIceEventDlg>(view);
        dlg->OnInitDialog();
    }
    void TearDown() override {
        dlg.reset();
        if (events) {
            CoreRef core;
            core->getPromptRouter()->removeHandler(&questions);
            IceEvents::release();
        }
        TraceTest::TearDown();
    }
    TirraIceEvent* event(int index) const { return events->getTirraEvent(index); }
    static std::string hex(const IceEventBytes& bytes) { return TraceUtils::bytesToHex(bytes); }

    IceEvents* events = nullptr;
    FakeTirraView view;
    std::unique_ptr<TirraIceEventDlg> dlg;
    QuestionHandler questions;
};

}  // namespace

TEST_F(TirraEventDialog, OpensOnEventZeroWithTheTemplatesTexts) {
    open();
    init();
    const std::vector<std::pair<std::string, int>> expected{
        {"Event 0", 0}, {"Event 1", 1}, {"Event 2", 2}, {"Event 3", 3}};
    EXPECT_EQ(view.items, expected);
    EXPECT_EQ(view.selected, 0);
    EXPECT_EQ(dlg->currentEvent(), 0);
    EXPECT_EQ(view.getText(kPcValue), "0000");
    EXPECT_EQ(view.getText(kPcMask), "0000");
    EXPECT_EQ(view.getText(kAddressValue), "000");
    EXPECT_EQ(view.getText(kDataMask), "00");
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(view.getText(kFlagValues[n]), "0");
        EXPECT_EQ(view.getText(kFlagMasks[n]), "0");
    }
    // The event system off: the editor disabled, the list never touched.
    EXPECT_FALSE(view.isChecked(kEnable));
    EXPECT_FALSE(view.isChecked(kBreakOnFull));
    EXPECT_FALSE(view.isFrameEnabled(kEditor));
    EXPECT_TRUE(view.isEnabled(kEventList));
    // Without the support switch ">>" stays hidden; the window opens
    // collapsed: the bottom of ">>" from the window's top plus the margin
    // left of it.
    EXPECT_FALSE(view.isShown(kExpand));
    EXPECT_EQ(view.heights, std::vector<int>{(496 - 50) + (106 - 100)});
    EXPECT_EQ(view.getText(kExpand), ">>");
    EXPECT_EQ(TirraIceEventDlg::hexFormat(16), "%04X");
    EXPECT_EQ(TirraIceEventDlg::hexFormat(12), "%03X");
}

// The action word of an event: what the dialog shows of it, and the word
// it stands for when written back.
TEST_F(TirraEventDialog, ActionWordShownAndWrittenBack) {
    open();
    const struct {
        int word;
        bool trace;
        int traceRadio;
        bool breakOn, triggerOut;
        int triggerRadio;
        bool arm, triggerIn;
        int back;
    } cases[] = {
        {0x00, false, kTraceOn, false, false, kTriggerToggle, false, false, 0x00},
        {0x03, true, kTraceOn, true, false, kTriggerToggle, false, false, 0x03},
        {0x05, true, kTraceOff, true, false, kTriggerToggle, false, false, 0x05},
        {0x09, true, kTraceWhileTrue, true, false, kTriggerToggle, false, false, 0x09},
        // Several trace bits: the last of On, Off, While True wins.
        {0x07, true, kTraceOff, true, false, kTriggerToggle, false, false, 0x05},
        {0x0F, true, kTraceWhileTrue, true, false, kTriggerToggle, false, false, 0x09},
        {0x41, false, kTraceOn, true, true, kTriggerToggle, false, false, 0x41},
        {0x61, false, kTraceOn, true, true, kTriggerPulse, false, false, 0x61},
        // Pulse without trigger out is nothing.
        {0x21, false, kTraceOn, true, false, kTriggerToggle, false, false, 0x01},
        {0x81, false, kTraceOn, true, false, kTriggerToggle, true, false, 0x81},
        {0x10, false, kTraceOn, false, false, kTriggerToggle, false, true, 0x10},
        {0xFF, true, kTraceWhileTrue, true, true, kTriggerPulse, true, true, 0xF9},
        // The high byte carries nothing.
        {0x0181, false, kTraceOn, true, false, kTriggerToggle, true, false, 0x81},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A condition, so that Break can be chosen.
        event(0)->setMaskField(7, "FFFF");
        event(0)->setAction(static_cast<std::int16_t>(c.word));
        events->setEnabled(true);
        init();
        EXPECT_EQ(view.isChecked(kTraceCheck), c.trace);
        EXPECT_TRUE(view.isChecked(c.traceRadio));
        EXPECT_EQ(view.isChecked(kBreakCheck), c.breakOn);
        EXPECT_EQ(view.isChecked(kTriggerOutCheck), c.triggerOut);
        EXPECT_TRUE(view.isChecked(c.triggerRadio));
        EXPECT_EQ(view.isChecked(kArmCheck), c.arm);
        EXPECT_EQ(view.isChecked(kTriggerInCheck), c.triggerIn);
        EXPECT_EQ(view.isFrameEnabled(kTraceFrame), c.trace);
        EXPECT_EQ(view.isFrameEnabled(kTriggerOutFrame), c.triggerOut);
        EXPECT_EQ(dlg->workingCopies()[0].actionWord(), c.back);
        dlg->OnOK();
        EXPECT_EQ(dlg->changeResult(), c.back == c.word ? 0 : 2);
        EXPECT_EQ(event(0)->getAction(), c.back);
    }
}

// Each condition as the user sets it, and the bytes it gives the event.
TEST_F(TirraEventDialog, ConditionsGiveTheirBitsOfTheEvent) {
    open();
    const struct {
        const char* name;
        std::function<void(FakeTirraView&, TirraIceEventDlg&)> set;
        const char* data;
        const char* mask;
    } cases[] = {
        {"program counter 1234",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kPcCheck);
             v.type(d, kPcValue, "1234");
         },
         "000000001234", "00000000FFFF"},
        {"program counter 12",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kPcCheck);
             v.type(d, kPcValue, "12");
         },
         "000000000012", "0000000000FF"},
        {"program counter with its own mask",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kPcCheck);
             v.texts[kPcMask] = "FF00";
             v.type(d, kPcValue, "1234");
         },
         "000000001234", "00000000FF00"},
        {"register address ABC",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kAddressCheck);
             v.type(d, kAddressValue, "ABC");
         },
         "0ABC00000000", "0FFF00000000"},
        {"register data 5A",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kDataCheck);
             v.type(d, kDataValue, "5A");
         },
         "00005A000000", "0000FF000000"},
        {"register read", [](FakeTirraView& v, TirraIceEventDlg& d) { v.click(d, kReadCheck); }, "200000000000",
         "200000000000"},
        {"register write", [](FakeTirraView& v, TirraIceEventDlg& d) { v.click(d, kWriteCheck); }, "100000000000",
         "100000000000"},
        {"flags C set and Z clear",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kFlagsCheck);
             v.texts[kFlagValues[0]] = "1";
             v.texts[kFlagMasks[0]] = "1";
             v.texts[kFlagMasks[1]] = "1";
         },
         "000000800000", "000000C00000"},
        {"flag H set",
         [](FakeTirraView& v, TirraIceEventDlg& d) {
             v.click(d, kFlagsCheck);
             v.texts[kFlagValues[5]] = "1";
             v.texts[kFlagMasks[5]] = "1";
         },
         "000000040000", "000000040000"},
        // The flag values are kept without the Flags box; their mask is not.
        {"flag values without the box",
         [](FakeTirraView& v, TirraIceEventDlg&) {
             v.texts[kFlagValues[2]] = "1";
             v.texts[kFlagMasks[2]] = "1";
         },
         "000000200000", "000000000000"},
        {"trigger in only", [](FakeTirraView& v, TirraIceEventDlg& d) { v.click(d, kTriggerInCheck); }, "000000000000",
         "000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        event(0)->reset();
        event(0)->setAction(0);
        events->setEnabled(true);
        init();
        c.set(view, *dlg);
        if (view.isEnabled(kBreakCheck)) view.click(*dlg, kBreakCheck);
        dlg->OnOK();
        EXPECT_EQ(view.result, kOk);
        EXPECT_EQ(hex(event(0)->getData()), c.data);
        EXPECT_EQ(hex(event(0)->getMask()), c.mask);
        EXPECT_TRUE(questions.asked.empty());
    }
    // The last one: trigger in is part of the action word.
    EXPECT_EQ(event(0)->getAction(), 0x11);
    EXPECT_NE(event(0)->describe().find("TriggerIN ON \n   Then [Break] "), std::string::npos) << event(0)->describe();
}

TEST_F(TirraEventDialog, MaskCompletedFromTheValue) {
    open();
    events->setEnabled(true);
    init();
    const struct {
        int check, value, mask;
        const char* typed;
        const char* maskBefore;
        const char* maskAfter;
    } cases[] = {
        {kPcCheck, kPcValue, kPcMask, "1234", "", "FFFF"},
        {kPcCheck, kPcValue, kPcMask, "12", "0000", "FF"},
        {kPcCheck, kPcValue, kPcMask, "12", "00F0", "00F0"},  // a mask of its own stays
        {kPcCheck, kPcValue, kPcMask, "0", "0000", "0000"},   // nothing to complete from
        {kAddressCheck, kAddressValue, kAddressMask, "AB", "000", "FF"},
        {kDataCheck, kDataValue, kDataMask, "7", "", "F"},
        {kPcCheck, kPcValue, kPcMask, "xyz", "", ""},  // no number: 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Leaving the value edit.
        view.checks[c.check] = true;
        view.texts[c.mask] = c.maskBefore;
        view.type(*dlg, c.value, c.typed);
        EXPECT_EQ(view.getText(c.mask), c.maskAfter);
        // Checking the box.
        view.checks[c.check] = false;
        dlg->onCommand(c.check);
        view.texts[c.mask] = c.maskBefore;
        view.click(*dlg, c.check);
        EXPECT_EQ(view.getText(c.mask), c.maskAfter);
    }
    // The box's value and mask follow it.
    view.checks[kAddressCheck] = true;
    view.click(*dlg, kAddressCheck);
    EXPECT_FALSE(view.isFrameEnabled(kAddressFrame));
    view.click(*dlg, kAddressCheck);
    EXPECT_TRUE(view.isFrameEnabled(kAddressFrame));
}

TEST_F(TirraEventDialog, UncheckedConditionKeepsItsValueAndLosesItsMask) {
    open();
    event(1)->setDataField(5, "ABC");
    event(1)->setMaskField(5, "FFF");
    event(1)->setAction(0x01);
    events->setEnabled(true);
    init();
    view.choose(*dlg, 1);
    EXPECT_TRUE(view.isChecked(kAddressCheck));
    EXPECT_EQ(view.getText(kAddressValue), "ABC");
    view.click(*dlg, kReadCheck);  // a condition is left, so Break stays
    view.click(*dlg, kAddressCheck);
    EXPECT_TRUE(view.isChecked(kBreakCheck));
    dlg->OnOK();
    EXPECT_EQ(event(1)->getMaskFieldText(5), "0000");
    EXPECT_EQ(event(1)->getDataFieldText(5), "0ABC");
    // Opened again: unchecked, the value shown, and checking the box brings
    // the mask back from it.
    init();
    view.choose(*dlg, 1);
    EXPECT_FALSE(view.isChecked(kAddressCheck));
    EXPECT_EQ(view.getText(kAddressValue), "ABC");
    EXPECT_EQ(view.getText(kAddressMask), "000");
    view.click(*dlg, kAddressCheck);
    EXPECT_EQ(view.getText(kAddressMask), "FFF");
}

TEST_F(TirraEventDialog, BreakOnlyWithACondition) {
    open();
    events->setEnabled(true);
    event(0)->setAction(0x01);  // Break stored without any condition
    init();
    EXPECT_FALSE(view.isEnabled(kBreakCheck));
    EXPECT_FALSE(view.isChecked(kBreakCheck));
    for (int box : {kPcCheck, kAddressCheck, kDataCheck, kReadCheck, kWriteCheck, kFlagsCheck, kTriggerInCheck}) {
        SCOPED_TRACE(box);
        view.click(*dlg, box);
        EXPECT_TRUE(view.isEnabled(kBreakCheck));
        view.click(*dlg, kBreakCheck);
        EXPECT_TRUE(view.isChecked(kBreakCheck));
        view.click(*dlg, box);
        EXPECT_FALSE(view.isEnabled(kBreakCheck));
        EXPECT_FALSE(view.isChecked(kBreakCheck));
    }
}

TEST_F(TirraEventDialog, AndShownBetweenCheckedBoxes) {
    open();
    events->setEnabled(true);
    init();
    const struct {
        std::vector<int> boxes;
        std::set<int> ands;
    } cases[] = {
        {{kPcCheck}, {}},
        {{kDataCheck}, {}},
        {{kPcCheck, kFlagsCheck}, {1349}},
        {{kAddressCheck, kTriggerInCheck}, {1350}},
        {{kPcCheck, kAddressCheck, kDataCheck, kReadCheck, kWriteCheck, kFlagsCheck, kTriggerInCheck},
         {1345, 1346, 1347, 1348, 1349, 1350}},
        {{kTraceCheck}, {}},
        {{kTraceCheck, kArmCheck}, {1353}},
        {{kPcCheck, kBreakCheck, kTriggerOutCheck}, {1352}},
        {{kPcCheck, kTraceCheck, kBreakCheck, kTriggerOutCheck, kArmCheck}, {1351, 1352, 1353}},
    };
    const int all[] = {1345, 1346, 1347, 1348, 1349, 1350, 1351, 1352, 1353};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.boxes));
        for (int box : c.boxes) view.click(*dlg, box);
        for (int label : all) EXPECT_EQ(view.isShown(label), c.ands.count(label) == 1) << label;
        for (auto it = c.boxes.rbegin(); it != c.boxes.rend(); ++it) view.click(*dlg, *it);
        for (int label : all) EXPECT_FALSE(view.isShown(label)) << label;
    }
}

TEST_F(TirraEventDialog, EnableSwitchesTheEditorNotTheList) {
    open();
    event(0)->setMaskField(7, "FFFF");
    event(0)->setAction(0x02);
    init();
    EXPECT_FALSE(view.isFrameEnabled(kEditor));
    view.click(*dlg, kEnable);
    EXPECT_TRUE(view.isChecked(kEnable));
    EXPECT_TRUE(view.isFrameEnabled(kEditor));
    // The sub-frames follow their boxes.
    EXPECT_TRUE(view.isFrameEnabled(kPcFrame));
    EXPECT_FALSE(view.isFrameEnabled(kAddressFrame));
    EXPECT_FALSE(view.isFrameEnabled(kFlagsFrame));
    EXPECT_TRUE(view.isFrameEnabled(kTraceFrame));
    EXPECT_FALSE(view.isFrameEnabled(kTriggerOutFrame));
    view.click(*dlg, kEnable);
    EXPECT_FALSE(view.isFrameEnabled(kEditor));
    EXPECT_TRUE(view.isEnabled(kEventList));
    view.choose(*dlg, 2);
    EXPECT_EQ(dlg->currentEvent(), 2);
    view.click(*dlg, kBreakOnFull);
    EXPECT_TRUE(view.isChecked(kBreakOnFull));
    dlg->OnOK();
    EXPECT_EQ(dlg->changeResult(), 1);
    EXPECT_FALSE(events->isEnabled());
    EXPECT_TRUE(events->isBreakOnFull());
    EXPECT_TRUE(env.project->isModified());
}

TEST_F(TirraEventDialog, ChoosingAnotherEventKeepsWhatWasTyped) {
    open();
    event(2)->setDataField(6, "42");
    event(2)->setMaskField(6, "FF");
    event(2)->setAction(0x80);
    events->setEnabled(true);
    init();
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcValue, "0100");
    view.click(*dlg, kTraceCheck);
    view.press(*dlg, kTraceWhileTrue);
    view.choose(*dlg, 2);
    EXPECT_EQ(dlg->currentEvent(), 2);
    EXPECT_FALSE(view.isChecked(kPcCheck));
    EXPECT_TRUE(view.isChecked(kDataCheck));
    EXPECT_EQ(view.getText(kDataValue), "42");
    EXPECT_TRUE(view.isChecked(kArmCheck));
    EXPECT_FALSE(view.isChecked(kTraceCheck));
    view.choose(*dlg, 0);
    EXPECT_TRUE(view.isChecked(kPcCheck));
    EXPECT_EQ(view.getText(kPcValue), "0100");
    EXPECT_EQ(view.getText(kPcMask), "FFFF");
    EXPECT_TRUE(view.isChecked(kTraceWhileTrue));
    EXPECT_FALSE(view.isChecked(kTraceOn));
    view.choose(*dlg, 0);  // choosing it again changes nothing
    dlg->OnOK();
    EXPECT_EQ(dlg->changeResult(), 2);
    EXPECT_EQ(hex(event(0)->getData()), "000000000100");
    EXPECT_EQ(hex(event(0)->getMask()), "00000000FFFF");
    EXPECT_EQ(event(0)->getAction(), 0x08);
    EXPECT_EQ(event(2)->getAction(), static_cast<std::int16_t>(0x80));
    EXPECT_EQ(event(2)->getDataFieldText(6), "0042");
}

TEST_F(TirraEventDialog, ResetEventAndResetAllEvents) {
    open();
    for (int i = 0; i < 4; ++i) {
        event(i)->setDataField(7, "1234");
        event(i)->setMaskField(7, "FFFF");
        event(i)->setAction(0x41);
    }
    events->setEnabled(true);
    init();
    view.press(*dlg, kResetEvent);
    EXPECT_FALSE(view.isChecked(kPcCheck));
    EXPECT_EQ(view.getText(kPcValue), "0000");
    EXPECT_FALSE(view.isChecked(kTriggerOutCheck));
    EXPECT_FALSE(view.isEnabled(kBreakCheck));
    view.choose(*dlg, 1);
    EXPECT_EQ(view.getText(kPcValue), "1234");
    dlg->OnOK();
    EXPECT_EQ(hex(event(0)->getData()), "000000000000");
    EXPECT_EQ(event(0)->getAction(), 0);
    EXPECT_EQ(hex(event(1)->getData()), "000000001234");
    init();
    view.choose(*dlg, 3);
    view.press(*dlg, kResetAll);
    EXPECT_EQ(view.getText(kPcValue), "0000");
    dlg->OnOK();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hex(event(i)->getMask()), "000000000000") << i;
        EXPECT_EQ(event(i)->getAction(), 0) << i;
    }
}

// The change result: 0 nothing, 1 the switches, 2 the events, 3 both; and
// what OK writes with each.
TEST_F(TirraEventDialog, ChangeResultOfOk) {
    open();
    const struct {
        bool enable, breakOnFull, typePc;
        int result;
    } cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 1},
        {false, false, true, 2},  {true, true, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        event(3)->setDataField(7, "1234");
        event(3)->setMaskField(7, "FFFF");
        event(3)->setAction(0x01);
        events->setEnabled(true);
        events->setBreakOnFull(false);
        init();
        view.choose(*dlg, 3);
        if (c.typePc) view.type(*dlg, kPcValue, "4321");
        if (c.enable) view.click(*dlg, kEnable);  // off
        if (c.breakOnFull) view.click(*dlg, kBreakOnFull);
        dlg->OnOK();
        EXPECT_EQ(view.result, kOk);
        EXPECT_EQ(dlg->changeResult(), c.result);
        EXPECT_EQ(events->isEnabled(), !c.enable);
        EXPECT_EQ(events->isBreakOnFull(), c.breakOnFull);
        EXPECT_EQ(event(3)->getDataFieldText(7), c.typePc ? "4321" : "1234");
        // Nothing changed: nothing written, the project left alone.
        EXPECT_EQ(events->isModified(), c.result != 0);
        EXPECT_EQ(env.project->isModified(), c.result != 0);
    }
}

TEST_F(TirraEventDialog, ConditionsWithoutActionsAreAskedAbout) {
    open();
    events->setEnabled(true);
    init();
    view.click(*dlg, kTriggerInCheck);  // trigger in counts as a condition
    view.choose(*dlg, 2);
    view.click(*dlg, kReadCheck);
    view.choose(*dlg, 3);
    view.click(*dlg, kTraceCheck);  // an action without a condition is not asked about
    questions.answer = XPROMPT_ANSWER_NO;
    dlg->OnOK();
    ASSERT_EQ(questions.asked.size(), 1u);
    EXPECT_EQ(questions.asked[0],
              "The following events are configured with conditions but no actions:\n\n"
              "    Event 0\n    Event 2\n\nContinue?");
    // No: the dialog stays and nothing is written.
    EXPECT_EQ(view.result, 0);
    EXPECT_EQ(event(0)->getAction(), 0);
    EXPECT_FALSE(events->isModified());
    questions.answer = XPROMPT_ANSWER_YES;
    dlg->OnOK();
    EXPECT_EQ(view.result, kOk);
    EXPECT_EQ(event(0)->getAction(), 0x10);
    EXPECT_EQ(hex(event(2)->getMask()), "200000000000");
    EXPECT_EQ(event(3)->getAction(), 0x02);
}

TEST_F(TirraEventDialog, CancelWritesNothing) {
    open();
    init();
    view.click(*dlg, kEnable);
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcValue, "1A2");
    view.click(*dlg, kBreakCheck);
    dlg->OnCancel();
    EXPECT_EQ(view.result, kCancel);
    EXPECT_EQ(event(0)->getMaskFieldText(7), "0000");
    EXPECT_FALSE(events->isEnabled());
    EXPECT_FALSE(env.project->isModified());
}

TEST_F(TirraEventDialog, WithoutAProjectTheSwitchesAreLeftAndTheEventsWritten) {
    open(false);
    events->setEnabled(true);
    events->setBreakOnFull(true);
    init();
    EXPECT_FALSE(view.isChecked(kEnable));
    EXPECT_FALSE(view.isChecked(kBreakOnFull));
    view.click(*dlg, kEnable);
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcValue, "77");
    view.click(*dlg, kBreakCheck);
    view.click(*dlg, kEnable);  // off again: the switches are not written anyway
    dlg->OnOK();
    EXPECT_EQ(dlg->changeResult(), 2);
    EXPECT_TRUE(events->isEnabled());
    EXPECT_TRUE(events->isBreakOnFull());
    EXPECT_EQ(event(0)->getMaskFieldText(7), "00FF");
}

TEST_F(TirraEventDialog, RawViewWithTheSupportSwitch) {
    open();
    {
        std::ofstream tools(env.install.root / "config" / "Tirra_tools.ini", std::ios::app);
        tools << "\n[SupportSwitches]\nIceEvents=1\n";
    }
    // Nobody asked for the switches' manager before: the dialog does.
    events->setEnabled(true);
    init();
    EXPECT_TRUE(view.isShown(kExpand));
    EXPECT_TRUE(view.isEnabled(kExpand));
    EXPECT_EQ(view.heights.size(), 1u);
    // Trace Off and Trigger Out in Pulse mode: 0x64.
    view.click(*dlg, kPcCheck);
    view.type(*dlg, kPcValue, "1234");
    view.click(*dlg, kTraceCheck);
    view.press(*dlg, kTraceOff);
    view.click(*dlg, kTriggerOutCheck);
    view.press(*dlg, kTriggerPulse);
    view.press(*dlg, kExpand);
    EXPECT_TRUE(dlg->isExpanded());
    EXPECT_EQ(view.heights.back(), 614 - 50);
    EXPECT_EQ(view.getText(kExpand), "<<");
    view.press(*dlg, kRawUpdate);
    EXPECT_EQ(view.getText(kRawData), "000000001234");
    EXPECT_EQ(view.getText(kRawMask), "00000000FFFF");
    EXPECT_EQ(view.getText(kRawAction), "01100100");
    view.press(*dlg, kRawBinary);  // no effect
    EXPECT_EQ(view.getText(kRawAction), "01100100");
    view.press(*dlg, kExpand);
    EXPECT_EQ(view.heights.back(), (496 - 50) + (106 - 100));
    EXPECT_EQ(view.getText(kExpand), ">>");
    dlg->OnOK();
    EXPECT_EQ(event(0)->getAction(), 0x64);
}
