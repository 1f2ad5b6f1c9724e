// The advanced editor options (nothing stored without a change; folding
// and wrapping exclusive; the column range) and the page set-up dialog
// (variables added to parts, one per part and 30 characters at most, the
// reset values and the characters the fields refuse).
#include <gtest/gtest.h>

#include <map>

#include "editorframe.h"
#include "editorprofile.h"
#include "hintframe.h"
#include "ideoptionsdlgs.h"

namespace {

// A profile that answers each read with the caller's default and never returns what was written.
// It records integers only; strings are accepted and dropped, so the checks for an empty profile
// speak of integers.
class MemoryProfile : public IEditorProfile {
public:
    int getInt(const std::string&, const std::string&, int d) override { return d; }
    std::string getString(const std::string&, const std::string&, const std::string& d) override { return d; }
    bool setInt(const std::string& s, const std::string& k, int v) override {
        ints[s + "|" + k] = v;
        return true;
    }
    bool setString(const std::string&, const std::string&, const std::string&) override { return true; }
    std::map<std::string, int> ints;
};

using uitest::HintFrame;

class AdvancedEditorTest : public ::testing::Test {
protected:
    // The profile and the frame are in place before the configuration is acquired. The
    // configuration is shared, so its general settings are saved and replaced by the defaults, and
    // no test depends on what an earlier one left.
    void SetUp() override {
        setEditorProfile(&profile);
        setEditorFrame(&frame);
        config = EditorLangConfig::acquire();
        saved = config->generalSettings;
        config->generalSettings = EditorGeneralSettings();
    }
    // The saved settings go back while the configuration is still held. The global pointers are
    // cleared last, before the profile and the frame they point to are destroyed.
    void TearDown() override {
        config->generalSettings = saved;
        EditorLangConfig::release();
        setEditorFrame(nullptr);
        setEditorProfile(nullptr);
    }
    MemoryProfile profile;
    HintFrame frame;
    EditorLangConfig* config = nullptr;
    EditorGeneralSettings saved;
};

TEST_F(AdvancedEditorTest, OkWithoutAChangeStoresNothingAndTellsNoView) {
    PageEditorAdvanced dialog;
    dialog.onInitDialog();
    EXPECT_FALSE(dialog.wrapEnabled) << "the folding margin is on by default";
    EXPECT_TRUE(dialog.onOK());
    EXPECT_TRUE(profile.ints.empty());
    EXPECT_TRUE(frame.hints.empty());
}

TEST_F(AdvancedEditorTest, FoldingExcludesWrappingAndTheColumnsAreChecked) {
    PageEditorAdvanced dialog;
    dialog.onInitDialog();
    // A click is played in two steps: the value is changed as the check box would change it, then
    // the handler brings the wrap box into line with it.
    dialog.values.fold.foldMargin = false;
    dialog.onFoldMarginClicked();
    EXPECT_TRUE(dialog.wrapEnabled);
    dialog.values.lineWrap = 1;
    dialog.values.fold.foldMargin = true;
    dialog.onFoldMarginClicked();
    EXPECT_FALSE(dialog.wrapEnabled);
    EXPECT_EQ(dialog.values.lineWrap, 0) << "checking the folding margin unchecks wrapping";
    // 0 lies below the range and 1000 above it. The empty text is no number, and "12x" shows that
    // digits followed by other characters are not cut down to 12.
    for (const char* bad : {"0", "1000", "", "12x"}) {
        dialog.columnsText = bad;
        EXPECT_FALSE(dialog.onOK()) << bad;
        EXPECT_FALSE(dialog.rangeMessage.empty());
    }
    // Each refused OK stored nothing at all, not even the fold and wrap values already changed in
    // the dialog.
    EXPECT_TRUE(profile.ints.empty());
    dialog.columnsText = "120";
    ASSERT_TRUE(dialog.onOK());
    EXPECT_EQ(config->generalSettings.leftMargin, 120);
    // One hint in all: the four refused attempts told the views nothing, and the accepted one told
    // them once.
    EXPECT_EQ(frame.hints, std::vector<int>{110});
    // The keys have the form section|key, so the loop looks for the key's name inside them and
    // does not depend on the section.
    bool stored = false;
    for (const auto& [key, value] : profile.ints)
        if (key.find("LeftMargin") != std::string::npos) stored = value == 120;
    EXPECT_TRUE(stored);
}

TEST(PageSetupTest, VariablesEnterPartsOnceAndWithinTheLimit) {
    PageSetup dialog;
    std::vector<std::pair<std::string, std::string>> boxes;
    std::vector<int> focused;
    // The dialog reports through these callbacks, so warnings and focus moves can be read back
    // without a window.
    dialog.warn = [&](const std::string& t, const std::string& c) { boxes.emplace_back(t, c); };
    dialog.focusPart = [&](int p) { focused.push_back(p); };
    dialog.onInitDialog();
    dialog.setFlags(3);  // "Page number"
    // onPartFocus and part() count from 1, while the parts array counts from 0: part 1 is
    // parts[0].
    dialog.onPartFocus(1);
    dialog.onAddVariable();
    EXPECT_EQ(dialog.parts[0], "$(PAGE_NUMBER)");
    EXPECT_EQ(focused, std::vector<int>{2}) << "the focus moves to the header middle part";
    // The first insertion moved the focus on to part 2, so part 1 has to be chosen again. A
    // different variable is then refused too: the limit is one variable in a part, not one of each
    // kind.
    dialog.onPartFocus(1);
    dialog.setFlags(1);
    dialog.onAddVariable();
    EXPECT_EQ(dialog.parts[0], "$(PAGE_NUMBER)");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], std::make_pair(std::string(kPartOneVariable), std::string("Header")));

    // $(PAGE_NUMBER) has 14 characters; with the 20 already there it would make 34, over the limit
    // of 30. The text must stay whole, with nothing cut to fit. The captions are compared exactly,
    // so the small h for part 2 counts.
    const struct {
        int part;
        const char* caption;
    } limits[] = {{2, "header"}, {3, "Header"}, {5, "Footer"}};
    for (const auto& l : limits) {
        boxes.clear();
        dialog.part(l.part) = std::string(20, 'x');
        dialog.setFlags(3);
        dialog.onPartFocus(l.part);
        dialog.onAddVariable();
        EXPECT_EQ(dialog.part(l.part), std::string(20, 'x'));
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], std::make_pair(std::string(kPartLimitWarning), std::string(l.caption)));
    }
    // After a margin field nothing changes.
    const auto before = dialog.parts;
    dialog.onMarginFocus(8);
    dialog.onAddVariable();
    EXPECT_EQ(dialog.parts, before);
    // Inserted at the caret of the field that had it.
    dialog.part(4) = "Page  of";
    dialog.onPartFocus(4);
    // Equal start and end mean a caret without a selection. Position 5 lies between the two spaces
    // of "Page  of", so each side of the variable keeps one; the result has 22 characters and
    // fits.
    dialog.rememberSelection(5, 5);
    dialog.setFlags(3);
    dialog.onAddVariable();
    EXPECT_EQ(dialog.part(4), "Page $(PAGE_NUMBER) of");
    // The focus has moved from part 4 to part 5, which still holds the 20 characters the loop
    // above put there.
    EXPECT_EQ(dialog.infoText, "Footer Middle Part : " + std::string(20, 'x')) << "the info follows the next part";
}

TEST(PageSetupTest, ResetAndTheCharactersTheFieldsRefuse) {
    PageSetup dialog;
    // Four different values, none of them the reset one, so a margin that the reset missed would
    // show.
    dialog.margins = {1, 2, 3, 4};
    dialog.onReset();
    EXPECT_EQ(dialog.margins, (std::array<float, 4>{0.1f, 0.1f, 0.1f, 0.1f}));
    EXPECT_EQ(dialog.parts[0], "$(FILE_NAME)");
    EXPECT_EQ(dialog.parts[1], "$(PAGE_NUMBER)");
    EXPECT_EQ(dialog.parts[2], "$(DATE_TIME)");
    EXPECT_EQ(dialog.parts[3], "$(PATH_NAME)");
    EXPECT_EQ(dialog.infoText, "Header Left Part : $(FILE_NAME)");
    for (char c : std::string("$")) EXPECT_FALSE(PageSetup::acceptsChar(false, c));
    // The signs are the ASCII neighbours of the digits and letters: / comes just before 0 and :
    // just after 9. A range check that is off by one would let one of them in.
    for (char c : std::string("aZ!-/:@[`{~$")) EXPECT_FALSE(PageSetup::acceptsChar(true, c)) << c;
    // Backspace arrives as a character like the others, so refusing it would leave the user unable
    // to erase a digit.
    for (char c : std::string("0123456789. \b")) EXPECT_TRUE(PageSetup::acceptsChar(true, c)) << c;
    EXPECT_TRUE(PageSetup::acceptsChar(false, 'a'));
}

}  // namespace
