// The page set-up of printed sources: its defaults and keys, the job's
// variables and the page number from page to page.
#include <gtest/gtest.h>

#include <map>

#include "editorprofile.h"
#include "pagesetup.h"

namespace {

// Keeps numbers and texts in one map as text, so the tests see exactly what is written. A number
// is read with atoi, which gives 0 for a text that is none.
struct MapProfile : IEditorProfile {
    int getInt(const std::string& s, const std::string& k, int d) override {
        auto it = values.find(s + "|" + k);
        return it == values.end() ? d : std::atoi(it->second.c_str());
    }
    std::string getString(const std::string& s, const std::string& k, const std::string& d) override {
        auto it = values.find(s + "|" + k);
        return it == values.end() ? d : it->second;
    }
    bool setInt(const std::string& s, const std::string& k, int v) override {
        values[s + "|" + k] = std::to_string(v);
        return true;
    }
    bool setString(const std::string& s, const std::string& k, const std::string& v) override {
        values[s + "|" + k] = v;
        return true;
    }
    std::map<std::string, std::string> values;
};

TEST(PageSetupTest, DefaultsKeysAndMargins) {
    MapProfile profile;
    PrintPageSetup setup;
    setup.load(&profile);
    EXPECT_EQ(setup.headerLeft, "$(FILE_NAME)");
    EXPECT_EQ(setup.headerMiddle, "$(PAGE_NUMBER)");
    EXPECT_EQ(setup.footerLeft, "$(PATH_NAME)");
    setup.save(&profile);
    // Margins are written as text with six decimals.
    EXPECT_EQ(profile.values["PageSetup|LeftMargin"], "0.100000");
    // The key is spelled this way in the profile; another spelling would not find the stored
    // margin.
    EXPECT_EQ(profile.values["PageSetup|ButtomMargin"], "0.100000");
    EXPECT_EQ(profile.values.size(), 10u);
    // A margin that is no number reads as 0, while its text is kept as entered.
    profile.values["PageSetup|TopMargin"] = "half";
    profile.values["PageSetup|RightMargin"] = "0.75";
    setup.load(&profile);
    EXPECT_EQ(setup.topMargin, 0.0f);
    EXPECT_EQ(setup.topMarginText, "half");
    EXPECT_FLOAT_EQ(setup.rightMargin, 0.75f);
}

TEST(PageSetupTest, VariablesAndThePageNumber) {
    PrintVariables v{"12/19/26 17:30:00", "Saturday, December 19, 2026", "17:30", "sum.asm", "/w/sum/sum.asm"};
    EXPECT_EQ(substitutePrintVariables("$(FILE_NAME) at $(TIME) on $(LONG_DATE)", v),
              "sum.asm at 17:30 on Saturday, December 19, 2026");
    EXPECT_EQ(substitutePrintVariables("$(PATH_NAME)", v), "/w/sum/sum.asm");
    EXPECT_EQ(substitutePrintVariables("", v), "");
    // "last" carries the page text from one call to the next. After page 1 the variable is gone
    // from the text, so page 2 can only be put in by replacing the "Page 1" written before.
    std::string text = "$(PAGE_NUMBER)", last;
    substitutePageNumber(text, last, 1);
    EXPECT_EQ(text, "Page 1");
    substitutePageNumber(text, last, 2);
    EXPECT_EQ(text, "Page 2");
    // A text without the variable or "Page " stays.
    std::string plain = "sum.asm";
    // Here "last" holds the text of page 2, which does not occur in the line.
    substitutePageNumber(plain, last, 3);
    EXPECT_EQ(plain, "sum.asm");
}

}  // namespace
