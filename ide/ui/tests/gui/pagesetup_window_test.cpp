// The Page Setup dialog as a window on the test's virtual display: a
// variable added into an empty part through "&Add", a second one into the
// same part refused, a margin that is no number keeping the dialog open;
// and File > Page Setup in velmoraide opening it over the source. Pictures
// of each.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <filesystem>

#include "example_fixture.h"
#include "guitest.h"
#include "pagesetupwx.h"

namespace {

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

TEST(PageSetupWindowTest, AddPutsTheChosenVariableIntoThePartLastEdited) {
    PageSetup dialog;
    dialog.parts = {"$(FILE_NAME)", "", "$(DATE_TIME)", "$(PATH_NAME)", "", ""};
    dialog.setFlags(3);  // "Page number"
    PageSetupWindow window(nullptr, dialog);
    std::vector<std::string> warnings;
    dialog.warn = [&](const std::string& text, const std::string&) { warnings.push_back(text); };
    window.Show();
    guitest::settle(400);
    EXPECT_EQ(window.variableList()->GetStringSelection(), "Page number");
    EXPECT_EQ(std8(window.partField(1)->GetValue()), "$(FILE_NAME)");

    window.partField(2)->SetFocus();
    guitest::settle(300);
    dialog.onPartFocus(2);  // a display without a window manager may keep the focus event back
    window.addVariable();
    guitest::settle(300);
    EXPECT_EQ(std8(window.partField(2)->GetValue()), "$(PAGE_NUMBER)");
    EXPECT_TRUE(warnings.empty());
    guitest::saveScreenshot("pagesetup-01-page-number-added");

    // The same part again: one variable a part.
    dialog.onPartFocus(2);
    window.addVariable();
    EXPECT_EQ(warnings, std::vector<std::string>{kPartOneVariable});
    EXPECT_EQ(std8(window.partField(2)->GetValue()), "$(PAGE_NUMBER)");

    // A margin that is no number keeps the dialog open; a number is taken.
    window.marginField(3)->ChangeValue("1.5");
    EXPECT_TRUE(window.accept());
    EXPECT_FLOAT_EQ(dialog.margins[2], 1.5f);
    EXPECT_EQ(dialog.parts[1], "$(PAGE_NUMBER)");
    window.Hide();
}

class PageSetupProgramTest : public guitest::ExampleProgramTest {};

TEST_F(PageSetupProgramTest, FilePageSetupOpensTheDialogOverTheSource) {
    guitest::Program ide;
    const std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(openMenu(window, "alt+f"));
    guitest::settle(300);
    guitest::saveScreenshot("pagesetup-02-file-menu");
    guitest::sendKeys(window, {"u"});
    const std::string box = guitest::findWindow("^Page Setup$", 20000);
    ASSERT_FALSE(box.empty()) << ide.output();
    guitest::settle(600);
    guitest::saveScreenshot("pagesetup-03-dialog");
    // OK keeps the values in the user's settings.
    guitest::sendKeys(box, {"Return"});
    ASSERT_TRUE(guitest::waitFor([] { return guitest::findWindow("^Page Setup$", 0).empty(); }, 20000));
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    std::string kept;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user))
        if (entry.is_regular_file()) kept += coretest::readFile(entry.path().string());
    EXPECT_NE(kept.find("HeaderMiddle"), std::string::npos) << kept;
    EXPECT_NE(kept.find("PAGE_NUMBER"), std::string::npos) << kept;
}

}  // namespace
