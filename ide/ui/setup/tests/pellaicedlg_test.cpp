/*
 * Drives the dialog through its public state, without a window. The values from pella go in
 * through load, which turns them into option rows, voltage entries and clock radios; a test then
 * changes that state as a user would, and onOK turns it into the ToWrite fields. A refused
 * frequency makes onOK return false and leave those fields as they were.
 */
#include "pellaicedlg.h"

#include <gtest/gtest.h>

#include "setupchecks.h"

namespace {

// The 3 MHz here is in neither preset list, so each test starts from the dialog's fallback. Option
// bits 0x12 are bits 1 and 4.
ConfigurePellaICEDlg::Values pella() {
    ConfigurePellaICEDlg::Values v;
    v.frequency = 3000000;
    v.clockType = 2;
    v.voltage = "5.0 V";
    v.voltages = {"5.0 V", "3.3 V", "standalone"};
    v.internalHertz = {"8000000", "4000000", "1000000"};
    v.externalHertz = {"20000000", "7500000"};
    v.internalDefault = 4000000;
    v.externalDefault = 7500000;
    v.optionBitNames = {"b0", "b1", "b2", "b3", "b4"};
    v.optionBits = 0x12;
    return v;
}

TEST(PellaIceDlg, OpensWithOptionBitsVoltageAndTheInternalDefault) {
    ConfigurePellaICEDlg dlg(nullptr);
    dlg.load(pella());
    std::vector<bool> ticked;
    for (const auto& row : dlg.optionRows) ticked.push_back(row.second);
    EXPECT_EQ(ticked, (std::vector<bool>{false, true, false, false, true}));
    EXPECT_EQ(dlg.voltageEntries[dlg.voltageSelected], "5.0 V");
    // 3 MHz is no internal preset: the internal default is taken.
    EXPECT_TRUE(dlg.radios[1].checked);
    EXPECT_FALSE(dlg.otherShown);
    EXPECT_FALSE(dlg.radios[3].shown);
    ASSERT_TRUE(dlg.onOK());
    // The default shown replaces the stored 3 MHz on OK, even though the user touched nothing.
    EXPECT_EQ(dlg.frequencyToWrite, 4000000);
    EXPECT_EQ(dlg.optionBitsToWrite, 0x12u);
    EXPECT_EQ(dlg.voltageToWrite, "");  // unchanged voltage is not written
    EXPECT_EQ(dlg.clockTypeToWrite, 2);
}

TEST(PellaIceDlg, StandaloneVoltageForcesTheInternalClock) {
    ConfigurePellaICEDlg dlg(nullptr);
    auto v = pella();
    // Type 3 opens on the external clock, where an unlisted frequency goes to the Other entry
    // instead of to a default.
    v.clockType = 3;
    dlg.load(v);
    EXPECT_TRUE(dlg.otherChecked);  // 3 MHz is no external preset either
    EXPECT_EQ(dlg.editText, "3.00000");
    auto standalone = std::find(dlg.voltageEntries.begin(), dlg.voltageEntries.end(), "standalone");
    dlg.onVoltageSelected(static_cast<int>(standalone - dlg.voltageEntries.begin()));
    EXPECT_FALSE(dlg.externalShown);
    EXPECT_TRUE(dlg.internalChecked);
    dlg.onVoltageSelected(0);
    EXPECT_TRUE(dlg.externalShown);
}

TEST(PellaIceDlg, RefusedFrequencyWritesNothing) {
    ConfigurePellaICEDlg dlg(nullptr);
    std::vector<std::string> errors;
    dlg.showError = [&](const std::string& t) { errors.push_back(t); };
    auto v = pella();
    v.clockType = 3;
    dlg.load(v);
    dlg.onVoltageSelected(0);  // "3.3 V" after sorting
    dlg.optionRows[0].second = true;
    // A marker value: if it survives the refused OK, nothing was written before the frequency
    // check.
    dlg.optionBitsToWrite = 0xAAAA;
    // This is 30 Hz, too low to be accepted.
    dlg.editText = "0.00003";
    EXPECT_FALSE(dlg.onOK());
    EXPECT_EQ(errors, std::vector<std::string>{kClockFrequencyOutOfRange});
    EXPECT_TRUE(dlg.focusInEdit);
    EXPECT_EQ(dlg.optionBitsToWrite, 0xAAAAu);
    EXPECT_EQ(dlg.voltageToWrite, "");

    dlg.editText = "20";
    ASSERT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.frequencyToWrite, 20000000);
    EXPECT_EQ(dlg.voltageToWrite, "3.3 V");
    // 0x12 with row 0 ticked as well gives 0x13.
    EXPECT_EQ(dlg.optionBitsToWrite, 0x13u);
}

}  // namespace
