#include "clockdlgs.h"

#include <gtest/gtest.h>

#include "setupchecks.h"

namespace {

TEST(ClockDialogs, FrequencyOnlyPresetsAndFreeEntry) {
    ConfigureIceWFreq dlg(nullptr);
    std::vector<std::string> errors;
    dlg.showError = [&](const std::string& t) { errors.push_back(t); };
    dlg.load(18432000, {"20000000", "18432000", "16000000"});
    EXPECT_EQ(dlg.current, "18.432");
    EXPECT_TRUE(dlg.radios[1].checked);
    EXPECT_EQ(dlg.radios[0].caption, "20.000");
    EXPECT_FALSE(dlg.radios[3].shown);  // three presets: the fourth hidden
    EXPECT_FALSE(dlg.other);
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.hertzToWrite(), 18432000);

    dlg.load(12000000, {"20000000"});  // no preset matches: the free entry
    EXPECT_TRUE(dlg.otherChecked);
    EXPECT_TRUE(dlg.editEnabled);
    EXPECT_EQ(dlg.editText, "12.000");

    dlg.editText = "20.5";
    EXPECT_FALSE(dlg.onOK());
    EXPECT_TRUE(dlg.focusInEdit);
    EXPECT_EQ(errors, std::vector<std::string>{kClockFrequencyOutOfRange});
    EXPECT_EQ(dlg.current, "12.000");  // nothing taken from a refused entry

    dlg.editText = "20";
    dlg.onEditKillFocus();
    EXPECT_EQ(dlg.editText, "20.000");
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.hertzToWrite(), 20000000);
}

ConfigureIceWInternalFreq::Cpu twoSources() {
    ConfigureIceWInternalFreq::Cpu cpu;
    cpu.hasInternal = cpu.hasExternal = true;
    cpu.internalHertz = {"32768", "1000000", "8000000"};
    cpu.externalHertz = {"18432000", "20000000"};
    cpu.internalDefault = 8000000;
    cpu.externalDefault = 18432000;
    return cpu;
}

TEST(ClockDialogs, SwitchingSourcesSwapsTheFrequencyEachWay) {
    ConfigureIceWInternalFreq dlg(nullptr);
    dlg.load(1000000, 2, twoSources());
    EXPECT_EQ(dlg.source, "internal");
    EXPECT_TRUE(dlg.internalChecked);
    EXPECT_EQ(dlg.radios[0].caption, "0.03277");
    EXPECT_TRUE(dlg.radios[1].checked);
    EXPECT_TRUE(dlg.radios[2].shown);
    EXPECT_FALSE(dlg.radios[3].shown);
    EXPECT_EQ(dlg.alternate, "18.43200");

    dlg.onExternal();
    EXPECT_TRUE(dlg.externalChecked);
    EXPECT_EQ(dlg.current, "18.43200");
    EXPECT_TRUE(dlg.radios[0].checked);
    EXPECT_FALSE(dlg.radios[2].shown);
    dlg.onPreset(1);
    dlg.onInternal();
    EXPECT_EQ(dlg.current, "1.00000");  // the internal source gets its value back
    dlg.onExternal();
    EXPECT_EQ(dlg.current, "20.00000");
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.hertzToWrite(), 20000000);
    EXPECT_EQ(dlg.clockTypeToWrite(), 3);
}

TEST(ClockDialogs, SourceRadiosFollowTheCpu) {
    struct Case {
        bool internal, external;
        bool internalEnabled, externalEnabled, externalChecked;
    } cases[] = {
        {false, false, false, true, true},
        {false, true, false, true, true},
        {true, false, true, false, false},
        {true, true, true, true, false},
    };
    for (const auto& c : cases) {
        auto cpu = twoSources();
        cpu.hasInternal = c.internal;
        cpu.hasExternal = c.external;
        ConfigureIceWInternalFreq dlg(nullptr);
        dlg.load(1000000, 2, cpu);
        EXPECT_EQ(dlg.internalEnabled, c.internalEnabled) << c.internal << c.external;
        EXPECT_EQ(dlg.externalEnabled, c.externalEnabled) << c.internal << c.external;
        EXPECT_EQ(dlg.externalChecked, c.externalChecked) << c.internal << c.external;
    }
}

TEST(ClockDialogs, FreeEntryIsCheckedBeforeAnythingIsTaken) {
    ConfigureIceWInternalFreq dlg(nullptr);
    std::vector<std::string> errors;
    dlg.showError = [&](const std::string& t) { errors.push_back(t); };
    dlg.load(1000000, 2, twoSources());
    dlg.onOther();
    EXPECT_TRUE(dlg.otherChecked);
    EXPECT_EQ(dlg.editText, "1.00000");
    dlg.editText = "";
    EXPECT_FALSE(dlg.onOK());
    EXPECT_EQ(errors, std::vector<std::string>{kEnterValidClockFrequency});
    dlg.editText = "0.000032";
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.hertzToWrite(), 32);
}

}  // namespace
