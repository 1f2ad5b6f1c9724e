// The Vexa target dialog on a project copy of the installation's VexaP53
// board: the wait-state list, the clock, the chip-select edits and the write
// into a target read back by a fresh dialog.
#include "driverinitdlg.h"

#include "settings_fixture.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xuint96.h"

namespace {

using namespace settingstest;

class DriverInitTest : public SettingsTest {
protected:
    XtTarget* board() {
        Project* p = create();
        EXPECT_NE(p, nullptr);
        XtTargetRegistry* targets = ide->config()->getTargetRegistry();
        EXPECT_TRUE(targets->copyTarget("Board", p->getDirectory(true), targets->getTarget("VexaP53_Eval"), false));
        return targets->getTarget("Board");
    }
    static unsigned value(XtTarget* t, int id) {
        XuInt96 v;
        EXPECT_TRUE(t->getValue(id, v)) << id;
        return v.low();
    }
};

TEST_F(DriverInitTest, WaitStateListMarksTheRecommendationForTheClock) {
    XtTarget* t = board();
    DriverInitializationDlg dlg(t);
    dlg.onInitDialog();
    EXPECT_EQ(dlg.caption, "Configure Target -- Board");
    // The flash's documented recommendations.
    struct Case {
        const char* hertz;
        const char* marked;
    } cases[] = {{"50000000", "4*"}, {"84000000", "6*"}, {"84000001", "7*"},
                 {"-5", "4*"},       {"11999999", "0*"}, {"20000000", "1*"}};
    for (const Case& c : cases) {
        dlg.systemClockText = c.hertz;
        dlg.waitStateSelected = -1;
        dlg.onSystemClockKillFocus();
        ASSERT_EQ(dlg.waitStateEntries.size(), 8u);
        const std::string recommended = c.marked;
        const int at = recommended[0] - '0';
        EXPECT_EQ(dlg.waitStateEntries[at], recommended) << c.hertz;
        EXPECT_EQ(dlg.waitStateSelected, at) << c.hertz;
        EXPECT_EQ(std::count_if(dlg.waitStateEntries.begin(), dlg.waitStateEntries.end(),
                                [](const std::string& e) { return e.back() == '*'; }),
                  1);
    }
    // A chosen entry survives a new frequency.
    dlg.waitStateSelected = 6;
    dlg.systemClockText = "50000000";
    dlg.onSystemClockKillFocus();
    EXPECT_EQ(dlg.waitStateSelected, 6);
}

TEST_F(DriverInitTest, OkRecordsChangesThatStoreToTargetWritesAndAFreshDialogReads) {
    XtTarget* t = board();
    DriverInitializationDlg dlg(t);
    dlg.onInitDialog();
    ASSERT_TRUE(dlg.isShown(IDC_DI_PLL));  // VexaP53 has a PLL
    EXPECT_FALSE(dlg.isShown(IDC_DI_MACCRAM));
    dlg.onPll();
    EXPECT_TRUE(dlg.isShown(IDC_DI_PUMP1000));
    EXPECT_FALSE(dlg.isShown(IDC_DI_OSCNOTE));
    dlg.onChargePump(1000000);
    dlg.onLockCriteria(8);
    dlg.oscFrequencyText = "4000000";
    dlg.pcText = "1a0";
    ASSERT_GE(dlg.csNames.size(), 2u);
    dlg.csLower = "12";
    dlg.onChipSelectSelected(1);
    dlg.onChipSelectSelected(0);
    EXPECT_EQ(dlg.csLower, "12");  // kept across the switch
    dlg.onOK();
    EXPECT_TRUE(dlg.isModified());
    dlg.storeToTarget(t);

    EXPECT_EQ(value(t, 2122), 1000000u);
    EXPECT_EQ(value(t, 2123), 8u);
    EXPECT_EQ(value(t, 2120), 4000000u);
    EXPECT_EQ(value(t, 2030), 0x1A0u);
    int clockType = -1;
    t->getClockType(clockType);
    EXPECT_EQ(clockType, 1);

    DriverInitializationDlg again(t);
    again.onInitDialog();
    EXPECT_EQ(again.pllMode, 1);
    EXPECT_EQ(again.chargePump, 1000000u);
    EXPECT_EQ(again.pcText, "1A0");
    EXPECT_EQ(again.csLower, "12");
    again.onOK();
    EXPECT_FALSE(again.isModified());
}

TEST_F(DriverInitTest, ChipSelectTextsCompareWithoutCaseUntilARealChange) {
    XtTarget* t = board();
    DriverInitializationDlg dlg(t);
    dlg.onInitDialog();
    ASSERT_GE(dlg.csNames.size(), 2u);
    // Make the stored control register a letter digit first.
    dlg.csControl = "0a";
    dlg.onOK();
    dlg.storeToTarget(t);

    DriverInitializationDlg same(t);
    same.onInitDialog();
    ASSERT_EQ(same.csControl, "0a");
    same.csControl = "0A";
    same.onChipSelectSelected(1);
    same.onOK();
    EXPECT_FALSE(same.isModified());

    DriverInitializationDlg changed(t);
    changed.onInitDialog();
    changed.onChipSelectSelected(1);
    changed.csLower = "33";  // a real change on CS1
    changed.onChipSelectSelected(0);
    changed.csControl = "0A";  // now copied as it stands
    changed.onOK();
    EXPECT_TRUE(changed.isModified());
    EXPECT_EQ(changed.settings.chipSelects["CS0"].controlRegister, "0A");
}

TEST_F(DriverInitTest, OscillatorModeStoresTheSystemClockAsOscillatorFrequency) {
    XtTarget* t = board();
    DriverInitializationDlg dlg(t);
    dlg.onInitDialog();
    dlg.onOscillator();
    EXPECT_TRUE(dlg.isShown(IDC_DI_OSCNOTE));
    EXPECT_FALSE(dlg.isShown(IDC_DI_OSCFREQ));
    dlg.systemClockText = "18432000";
    dlg.onOK();
    dlg.storeToTarget(t);
    EXPECT_EQ(value(t, 2120), 18432000u);
    EXPECT_EQ(value(t, 2091), 18432000u);
}

}  // namespace
