// The Morva "Configure Target" dialogs over a test installation of the
// family: megahertz texts and what OK writes, the typed frequency's range,
// the clock sources' fallbacks, the chip selects (ports, a chip select the
// target does not define, typed settings kept across refreshes), the bus
// and the set-up dispatch by the CPU's external bus.
#include "morvatargetdlg.h"

#include <gtest/gtest.h>

#include "headless.h"
#include "morva_fixture.h"
#include "setupchecks.h"
#include "targetsetup.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace {

// Tests the Morva target dialogs by calling their handlers directly and reading the target back by
// value id. SetUp makes a Morva installation and then starts a headless IDE on it; a test takes a
// target from its registry, opens a dialog with onInitDialog, changes fields or calls the handlers
// a click would, and ends with onOK or onCancel. Edits stay in the dialog until onOK writes them
// to the target. The chip select values checked here lie at 2300 plus 7 for each chip select.
class MorvaTargetTest : public ::testing::Test {
protected:
    // The installation must be complete before the IDE starts and loads its registries. Family
    // number 3 confirms that the edited files were taken up, without which the later tests would
    // mean little.
    void SetUp() override {
        morvatest::makeMorvaInstallation(install, withPkin);
        ide = std::make_unique<HeadlessIde>(true);
        ASSERT_EQ(ide->config()->getCpuRegistry()->getFamilyNumber(), 3);
    }
    // The host outlives a test, and its handlers may capture that test's locals by reference;
    // clearing them keeps a later test from calling into variables that are gone.
    void TearDown() override { morvaDialogHost() = {}; }
    XtTarget* target(const std::string& name) {
        XtTarget* t = ide->config()->getTargetRegistry()->getTarget(name);
        EXPECT_NE(t, nullptr) << name;
        return t;
    }
    int intValue(XtTarget* t, int id) {
        // Starts at -1, so a value that was not filled in does not look like a real one.
        int v = -1;
        t->getIntValue(id, v);
        return v;
    }
    std::string textValue(XtTarget* t, int id) {
        std::string v;
        t->getStringValue(id, v);
        return v;
    }
    // Declared before ide, so it is destroyed after it and its files outlive the IDE that uses
    // them.
    uitest::Installation install;
    std::unique_ptr<HeadlessIde> ide;
    std::vector<std::string> errors;
    bool withPkin = true;
};

// The part without the PKIN register, its target stored with a 16-bit bus.
class MorvaWithoutPkinTest : public MorvaTargetTest {
protected:
    // The flag has to change before the base SetUp runs, since that is where it is passed on to
    // build the installation.
    void SetUp() override {
        withPkin = false;
        MorvaTargetTest::SetUp();
    }
};

TEST_F(MorvaTargetTest, OpensInMegahertzAndWritesTheCheckedEntryInHertz) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    EXPECT_EQ(dlg.caption, "Configure Target -- MorvaM16_Eval");
    // The stored 32768 Hz is 0.032768 MHz, shown rounded to five decimals. That text equals the
    // external list's second entry, so the second button is checked and Other is not.
    EXPECT_EQ(dlg.current, "0.03277");
    EXPECT_TRUE(dlg.externalRadio.checked);
    std::vector<std::string> captions;
    for (const PresetRadio& r : dlg.radios) captions.push_back(r.shown ? r.caption : "-");
    // Four buttons for five entries; the fifth is not offered.
    EXPECT_EQ(captions, (std::vector<std::string>{"20.00000", "0.03277", "16.00000", "8.00000"}));
    EXPECT_TRUE(dlg.radios[1].checked);
    EXPECT_FALSE(dlg.other);
    ASSERT_TRUE(dlg.onOK());
    // Five decimals of megahertz: 32768 Hz comes back as 32770.
    EXPECT_EQ(intValue(t, 2091), 32770);
    // Clock type 3 is the external source, 2 the internal one and 4 the watchdog, the same numbers
    // onSource takes.
    int type = 0;
    t->getClockType(type);
    EXPECT_EQ(type, 3);
}

TEST_F(MorvaTargetTest, TypedFrequenciesAreNormalisedAndKeptTo32HzUpTo20MHz) {
    XtTarget* t = target("MorvaM8_Eval");
    ASSERT_NE(t, nullptr);
    struct Case {
        const char* typed;
        const char* refusal;  // null: accepted
        int hertz;
    } cases[] = {
        {"20", nullptr, 20000000},
        {"20.5", kClockFrequencyOutOfRange, 0},
        {"0.00003", kClockFrequencyOutOfRange, 0},
        {"0.000032", nullptr, 32},
        {"1.23456789", nullptr, 1234567},
        {"", kEnterValidClockFrequency, 0},
        {"abc", kClockFrequencyOutOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Put back for each case, because an accepted case leaves its own frequency in the target.
        t->setIntValue(2091, 5000000, true);
        TargetSettingsMorvaInternal dlg(t);
        dlg.showError = [this](const std::string& text) { errors.push_back(text); };
        dlg.onInitDialog();
        // 5 MHz is no entry of the external list: the free entry shows it.
        EXPECT_TRUE(dlg.other);
        EXPECT_EQ(dlg.editText, "5.00000");
        // The internal list begins with 20 MHz, so choosing its first button turns Other off, and
        // returning to Other below starts the field from that preset, not from the 5 MHz shown
        // earlier.
        dlg.onSource(2);
        dlg.onPreset(0);
        EXPECT_FALSE(dlg.other);
        EXPECT_FALSE(dlg.editEnabled);
        dlg.onOther();
        EXPECT_TRUE(dlg.editEnabled);
        EXPECT_EQ(dlg.editText, "20.00000");
        dlg.editText = c.typed;
        errors.clear();
        const bool ok = dlg.onOK();
        // A refusal leaves the target as it was and puts the focus in the field for another try.
        if (c.refusal) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(errors, std::vector<std::string>{c.refusal});
            EXPECT_TRUE(dlg.focusInEdit);
            EXPECT_EQ(intValue(t, 2091), 5000000);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(errors.empty());
            EXPECT_EQ(intValue(t, 2091), c.hertz);
            int type = 0;
            t->getClockType(type);
            EXPECT_EQ(type, 2);
        }
    }
}

// When the wanted source has no frequencies, the first one that has some is taken in the order
// internal, external, watchdog. With just the watchdog filled, asking for 3 gives 4; an unknown
// source such as 7 gives 2 when all are filled.
TEST(MorvaClock, ASourceWithoutFrequenciesIsHiddenAndFallsBack) {
    struct Case {
        bool internal, external, watchdog;
        int opened, expected;
    } cases[] = {
        {false, true, true, 2, 3}, {true, false, true, 3, 2},  {false, false, true, 3, 4},
        {true, true, false, 4, 2}, {false, true, false, 4, 3}, {true, true, true, 7, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.opened) + " -> " + std::to_string(c.expected));
        // Works without a target because onInitDialog is not called; the test fills the lists
        // itself.
        TargetSettingsMorvaInternal dlg(nullptr);
        if (c.internal) dlg.internalList = {"10.00000"};
        if (c.external) dlg.externalList = {"8.00000"};
        if (c.watchdog) dlg.watchdogList = {"0.03277"};
        // This text is in the external list alone, so a fallback to 3 selects a button and any
        // other result has to show it under Other.
        dlg.current = "8.00000";
        dlg.onSource(c.opened);
        EXPECT_EQ(dlg.source, c.expected);
        EXPECT_EQ(dlg.internalRadio.shown, c.internal);
        EXPECT_EQ(dlg.externalRadio.shown, c.external);
        EXPECT_EQ(dlg.watchdogRadio.shown, c.watchdog);
        // The flags add up as 0 or 1, so the sum proves that exactly one source is checked.
        EXPECT_EQ(dlg.internalRadio.checked + dlg.externalRadio.checked + dlg.watchdogRadio.checked, 1);
        // A frequency matching no entry of the list in use: Other with it.
        EXPECT_EQ(dlg.other, c.expected != 3);
        EXPECT_EQ(dlg.editText, c.expected != 3 ? "8.00000" : "");
    }
}

TEST_F(MorvaTargetTest, ChipSelectsShowTheirBoundsAndPortsAndStoreThePortsLastLetter) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    ASSERT_EQ(dlg.chipSelects().size(), 3u);
    EXPECT_EQ(dlg.csNames, (std::vector<std::string>{"CS0", "CS1", "CS2", "CS3", "CS4", "CS5"}));
    // CS0: no port; enabled.
    EXPECT_EQ(dlg.lowerText, "000000");
    EXPECT_EQ(dlg.upperText, "07FFFF");
    EXPECT_TRUE(dlg.csEnabled);
    EXPECT_TRUE(dlg.csControlsEnabled);
    EXPECT_FALSE(dlg.portShown);
    EXPECT_EQ(dlg.waitStateText, "1");
    EXPECT_EQ(dlg.waitStateEntries.size(), 8u);
    // CS1: its one port is taken and not offered.
    dlg.onChipSelectSelected(1);
    EXPECT_EQ(dlg.lowerText, "080000");
    EXPECT_FALSE(dlg.portShown);
    EXPECT_EQ(dlg.portText, "PB");
    EXPECT_FALSE(dlg.csControlsEnabled);
    // CS2: three ports in upper case, the first when none is stored.
    dlg.onChipSelectSelected(2);
    EXPECT_TRUE(dlg.portShown);
    EXPECT_EQ(dlg.portEntries, (std::vector<std::string>{"PA", "PB", "PC"}));
    EXPECT_EQ(dlg.portText, "PA");
    // Leaving the chip select keeps the choice as its last letter, so coming back shows C;
    // portSelected still matches that to PC, the entry at index 2.
    dlg.portText = "PC";
    dlg.onChipSelectSelected(0);
    dlg.onChipSelectSelected(2);
    EXPECT_EQ(dlg.portText, "C");
    EXPECT_EQ(dlg.portSelected(), 2);
    ASSERT_TRUE(dlg.onOK());
    // The port is the seventh value of a chip select, 2306 for CS0, so these are CS1 and CS2. CS1
    // stores B although its port was not offered for choice.
    EXPECT_EQ(textValue(t, 2306 + 7), "B");
    EXPECT_EQ(textValue(t, 2306 + 14), "C");
}

TEST_F(MorvaTargetTest, WhatWasTypedIntoAChipSelectOutlivesEveryRefresh) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    dlg.onChipSelectSelected(1);
    dlg.csEnabled = true;
    // Setting the field alone changes nothing else; this handler takes in the tick and enables the
    // other controls.
    dlg.onEnabledClicked();
    EXPECT_TRUE(dlg.csControlsEnabled);
    dlg.polarityHigh = true;
    dlg.waitStateText = "6";
    dlg.postReadText = "3";
    // A clock source, a frequency button and a bus width each refresh.
    dlg.onSource(2);
    dlg.onPreset(1);
    dlg.onBus(1);
    EXPECT_TRUE(dlg.csEnabled);
    EXPECT_TRUE(dlg.polarityHigh);
    EXPECT_EQ(dlg.waitStateText, "6");
    EXPECT_EQ(dlg.postReadText, "3");
    EXPECT_TRUE(dlg.csControlsEnabled);
    ASSERT_TRUE(dlg.onOK());
    bool flag = false;
    // Ids 2307 to 2312 belong to CS1: enabled and polarity come first, wait states and post-read
    // wait states at offsets 4 and 5.
    ASSERT_TRUE(t->getBoolValue(2307, flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(t->getBoolValue(2308, flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(intValue(t, 2311), 6);
    EXPECT_EQ(intValue(t, 2312), 3);
    // The second internal entry, 10 MHz, chosen above while CS1 was being edited.
    EXPECT_EQ(intValue(t, 2091), 10000000);
}

TEST_F(MorvaTargetTest, AChipSelectTheTargetLacksIsShownEmptyAndCannotBeEdited) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    // The list names six chip selects, but the target defines three, so index 4 has nothing to
    // load.
    dlg.onChipSelectSelected(4);
    EXPECT_FALSE(dlg.csLoaded());
    EXPECT_EQ(dlg.lowerText, "");
    EXPECT_EQ(dlg.upperText, "");
    EXPECT_EQ(dlg.waitStateText, "");
    EXPECT_FALSE(dlg.csEnabled);
    EXPECT_FALSE(dlg.csControlsEnabled);
    EXPECT_TRUE(dlg.waitStateEntries.empty());
    EXPECT_FALSE(dlg.portShown);
    // Ticks made there go nowhere, and the others are still right.
    dlg.csEnabled = true;
    dlg.onEnabledClicked();
    EXPECT_FALSE(dlg.csControlsEnabled);
    // The refresh takes the tick away again, as there is no stored chip select behind it.
    dlg.onBus(1);
    EXPECT_FALSE(dlg.csEnabled);
    ASSERT_TRUE(dlg.onOK());
    bool flag = true;
    ASSERT_TRUE(t->getBoolValue(2300, flag));
    EXPECT_TRUE(flag);
    // The enabled flag of CS4 would be 2328; the failed read shows that OK did not create it.
    EXPECT_FALSE(t->getBoolValue(2300 + 7 * 4, flag));
}

// Bus numbers are 0 for none, 1 for 8 bit and 2 for 16 bit. The chip select frame is usable with
// either width and disabled with none.
TEST_F(MorvaTargetTest, TheBusEnablesTheChipSelectFrameAndIsWrittenAtOk) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    EXPECT_EQ(dlg.bus, 1);
    EXPECT_TRUE(dlg.bus8.checked);
    EXPECT_TRUE(dlg.bus16.shown);  // the CPU has PKIN
    EXPECT_TRUE(dlg.busGroupShown);
    EXPECT_TRUE(dlg.frameEnabled);
    dlg.onBus(0);
    EXPECT_FALSE(dlg.frameEnabled);
    dlg.onBus(2);
    EXPECT_TRUE(dlg.frameEnabled);
    EXPECT_TRUE(dlg.bus16.checked);
    ASSERT_TRUE(dlg.onOK());
    int bus = 0;
    ASSERT_TRUE(t->getExternalBusSelect(bus));
    EXPECT_EQ(bus, 2);
}

TEST_F(MorvaWithoutPkinTest, NoPkinRegisterOffersNoSixteenBitBusAndOpensWithNone) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    int stored = 0;
    ASSERT_TRUE(t->getExternalBusSelect(stored));
    // Makes sure the target really starts with the 16-bit bus, otherwise the fallback below would
    // prove nothing.
    ASSERT_EQ(stored, 2);
    TargetSettingsMorva dlg(t);
    dlg.onInitDialog();
    EXPECT_FALSE(dlg.bus16.shown);
    EXPECT_FALSE(dlg.bus16.enabled);
    // The width that cannot be offered falls back to none, not to 8 bit, and OK then replaces the
    // stored 2 with 0 even though nothing was clicked.
    EXPECT_EQ(dlg.bus, 0);
    EXPECT_TRUE(dlg.busNone.checked);
    EXPECT_FALSE(dlg.frameEnabled);
    ASSERT_TRUE(dlg.onOK());
    ASSERT_TRUE(t->getExternalBusSelect(stored));
    EXPECT_EQ(stored, 0);
}

TEST_F(MorvaTargetTest, CancelWritesNothingAndReopeningShowsTheLastChipSelect) {
    XtTarget* t = target("MorvaM16_Eval");
    ASSERT_NE(t, nullptr);
    {
        TargetSettingsMorva dlg(t);
        dlg.onInitDialog();
        dlg.onChipSelectSelected(2);
        dlg.csEnabled = true;
        dlg.onBus(0);
        dlg.onSource(4);
        dlg.onCancel();
    }
    // Still the exact 32768; an OK would have stored the rounded 32770.
    EXPECT_EQ(intValue(t, 2091), 32768);
    // Starts as true, so the false below has to come from the target.
    bool flag = true;
    ASSERT_TRUE(t->getBoolValue(2314, flag));
    EXPECT_FALSE(flag);
    int bus = 0;
    t->getExternalBusSelect(bus);
    EXPECT_EQ(bus, 1);
    TargetSettingsMorva again(t);
    again.onInitDialog();
    // The selection is remembered apart from the target's values, so it survives Cancel and the
    // end of the first dialog.
    EXPECT_EQ(again.csSelected, 2);
    EXPECT_EQ(again.lowerText, "100000");
    // Another target starts at CS0.
    TargetSettingsMorva other(target("MorvaM8_Eval"));
    other.onInitDialog();
    EXPECT_EQ(other.csSelected, 0);
}

// The part with an external bus gets the dialog with chip selects, the one without gets the clock
// dialog, and the handler's own answer comes back as the result: true after OK for the first,
// false for the second.
TEST_F(MorvaTargetTest, TheSetupOpensTheDialogThePartsBusCallsFor) {
    struct Window : ISetupWindow {
        void* ownerWindow() const override { return nullptr; }
        void postSelectTarget(std::string) override {}
    } window;
    std::vector<std::string> opened;
    // Takes the place of showing the window: the handler opens the dialog, notes which kind it was
    // and finishes it at once.
    morvaDialogHost().morva = [&](TargetSettingsMorva& d, void*) {
        d.onInitDialog();
        opened.push_back("chip selects " + d.caption);
        return d.onOK();
    };
    morvaDialogHost().morvaInternal = [&](TargetSettingsMorvaInternal& d, void*) {
        d.onInitDialog();
        opened.push_back("clock " + d.caption);
        return false;
    };
    EXPECT_TRUE(setupTargetOfFamily(&window, nullptr, target("MorvaM16_Eval"), "MorvaM16"));
    EXPECT_FALSE(setupTargetOfFamily(&window, nullptr, target("MorvaM8_Eval"), "MorvaM8"));
    EXPECT_EQ(opened, (std::vector<std::string>{"chip selects Configure Target -- MorvaM16_Eval",
                                                "clock Configure Target -- MorvaM8_Eval"}));
}

}  // namespace
