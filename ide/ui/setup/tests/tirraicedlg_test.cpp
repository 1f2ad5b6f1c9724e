#include "tirraicedlg.h"

#include <gtest/gtest.h>

#include "setupchecks.h"

namespace {

TEST(TirraIceDlg, TableTexts) {
    ConfigureTirraIceDlg::Package p;
    ASSERT_TRUE(ConfigureTirraIceDlg::parsePackage("44;x;LQFP 44", p));
    EXPECT_EQ(p.number, 44);
    EXPECT_EQ(p.description, "LQFP44");
    EXPECT_TRUE(ConfigureTirraIceDlg::parsePackage("44;;x;;LQFP 44", p));  // runs of ; are one
    EXPECT_EQ(p.description, "LQFP44");
    EXPECT_FALSE(ConfigureTirraIceDlg::parsePackage("44;x", p));
    EXPECT_EQ(ConfigureTirraIceDlg::parsePinouts("44:3;bad;28:1"), (std::map<int, int>{{28, 1}, {44, 3}}));
    auto v = ConfigureTirraIceDlg::parseVoltages("3.3 V:33;5.0 V:50;junk");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[1], std::make_pair(std::string("5.0 V"), 50));
}

TEST(TirraIceDlg, PackagesVoltageAndClock) {
    struct Case {
        int voltage;
        const char* selected;
    } cases[] = {{50, "5.0 V"}, {12, "3.3 V"}};
    for (const auto& c : cases) {
        ConfigureTirraIceDlg dlg("TirraA");
        dlg.voltageNumber = c.voltage;
        dlg.clockText = "16.000";
        dlg.load({{"QFN44", "44;x;QFN 44"}, {"DIP28", "28;x;DIP 28"}}, "44:3;28:1", "3.3 V:33;5.0 V:50");
        EXPECT_EQ(dlg.voltages[dlg.voltageSelected].first, c.selected);
        EXPECT_TRUE(dlg.packageListShown);
        EXPECT_EQ(dlg.packageEntries, (std::vector<std::string>{"DIP28", "QFN44"}));
        EXPECT_TRUE(dlg.clockChecked[1]);
        dlg.onPackageSelected(1);
        ASSERT_TRUE(dlg.onOK());
        EXPECT_EQ(dlg.packageDescription, "QFN44");
        EXPECT_EQ(dlg.pinoutNumber, 3);
    }

    ConfigureTirraIceDlg one("TirraA");  // one package: static text, filled at once
    one.clockText = "20.000";
    one.load({{"QFN44", "44;x;QFN 44"}}, "44:3", "");
    EXPECT_TRUE(one.packageStaticShown);
    EXPECT_EQ(one.packageName, "QFN44");
    EXPECT_EQ(one.pinoutNumber, 3);
    EXPECT_TRUE(one.clockChecked[3]);
    EXPECT_EQ(one.editText, "20.000");
    std::vector<std::string> errors;
    one.showError = [&](const std::string& t) { errors.push_back(t); };
    one.editText = "0.00003";
    EXPECT_FALSE(one.onOK());
    EXPECT_EQ(errors, std::vector<std::string>{kClockFrequencyTooSlow});
    one.editText = "25";  // no upper bound here
    one.onEditKillFocus();
    ASSERT_TRUE(one.onOK());
    EXPECT_EQ(one.clockText, "25.000");
    one.onClock(1);
    EXPECT_FALSE(one.editEnabled);
}

}  // namespace
