/*
 * Drives the save and copy dialogs for targets through their public fields, catching their error
 * texts instead of showing them. Both check their entries in onOK: a refusal reports through
 * showError and returns false, leaving the dialog open. The copy dialog first gathers all missing
 * entries into one message and looks at the destination folder only once they are filled in.
 */
#include "targetcopydlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

struct Errors {
    std::vector<std::string> shown;
    // The function points back to this object, so it may be called only while the Errors object
    // lives.
    std::function<void(const std::string&)> sink() {
        return [this](const std::string& text) { shown.push_back(text); };
    }
};

TEST(TargetSaveDlg, NamesThatWouldLeaveTheProjectFolderKeepTheDialogOpen) {
    for (const char* bad : {"../x", "a/b", "a\\b", "..", "."}) {
        Errors errors;
        TargetSaveDlg dlg("proj", "VexaP53_Eval");
        dlg.showError = errors.sink();
        dlg.nameText = bad;
        EXPECT_FALSE(dlg.onOK()) << bad;
        EXPECT_EQ(errors.shown, std::vector<std::string>{"Not a Valid Target Name"});
        // The name is taken over only by an accepted OK; until then the result stays empty,
        // whatever the entry holds.
        EXPECT_EQ(dlg.getTargetName(), "");
    }
    TargetSaveDlg dlg("proj", "VexaP53_Eval");
    EXPECT_EQ(dlg.nameText, "VexaP53_Eval");
    dlg.nameText = "MyBoard";
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.getTargetName(), "MyBoard");
    // This also replaces the MyBoard accepted just before.
    dlg.nameText = "";  // accepted; the page then makes no target
    EXPECT_TRUE(dlg.onOK());
    EXPECT_EQ(dlg.getTargetName(), "");
}

TEST(TargetCopyDialog, WithoutASelectedTargetTheFileSourceIsUsed) {
    TargetCopyDialog dlg(nullptr, nullptr, nullptr);
    dlg.onInitDialog();
    EXPECT_TRUE(dlg.sourceFile);
    EXPECT_FALSE(dlg.selectedEnabled);
    EXPECT_FALSE(dlg.newNameEnabled);
    EXPECT_TRUE(dlg.destProject);
    EXPECT_FALSE(dlg.okEnabled);

    struct Case {
        const char* file;
        bool deleteEnabled;
    } cases[] = {{"a.xml", false}, {"a.TTGT", true}, {"a.ttgt", true}, {"a", false}};
    // Delete is offered only for the ttgt extension, in either case, while OK needs just some
    // text. The fields are set directly, so updateControls has to be called by hand.
    for (const auto& c : cases) {
        dlg.sourceFileText = c.file;
        dlg.updateControls();
        EXPECT_EQ(dlg.deleteEnabled, c.deleteEnabled) << c.file;
        EXPECT_TRUE(dlg.okEnabled);
    }
}

TEST(TargetCopyDialog, MissingEntriesAreListedTogether) {
    TargetCopyDialog dlg(nullptr, nullptr, nullptr);
    Errors errors;
    dlg.showError = errors.sink();
    dlg.onInitDialog();
    dlg.onAnotherLocation();
    EXPECT_TRUE(dlg.otherLocationEnabled);
    EXPECT_FALSE(dlg.onOK());
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0],
              "Error Detected:\n\rMissing Source Target File Entry\n\rMissing Target File Destination "
              "Entry\n\rPlease correct this and try again");

    // The selected-target source checks its new name, a bad name among the others.
    dlg.onSelectedTarget();
    // With the location filled in, the new name is the only entry left to complain about.
    dlg.otherLocationText = "somewhere";
    for (const char* name : {"", "../x"}) {
        dlg.newNameText = name;
        std::string lines;
        EXPECT_FALSE(dlg.validateEntries(lines));
        EXPECT_EQ(lines, *name ? "Not a Valid Target Name\n\r" : "Missing Destination Target Name\n\r");
    }
}

TEST(TargetCopyDialog, MissingDestinationFolderIsReportedAndNothingCopied) {
    TargetCopyDialog dlg(nullptr, nullptr, nullptr);
    Errors errors;
    dlg.showError = errors.sink();
    dlg.onInitDialog();
    dlg.sourceFileText = "a.ttgt";
    dlg.onAnotherLocation();
    // The test relies on this folder being absent. Both entries are filled, so the entry check
    // passes and the folder is what fails.
    dlg.otherLocationText = (std::filesystem::temp_directory_path() / "no-such-folder-here").string();
    EXPECT_FALSE(dlg.onOK());
    EXPECT_EQ(errors.shown, std::vector<std::string>{"Destination directory specified does not exist"});
}

}  // namespace
