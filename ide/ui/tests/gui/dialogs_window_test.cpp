// The shell's dialogs as wx windows on the test's virtual display: the
// progress window with its percentage and Cancel, the folder chooser whose
// OK follows the caller's validation, and a question box of the prompt
// handler answered from the keyboard. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/toplevel.h>

#include <filesystem>

#include "core_test_util.h"
#include "dialogs.h"
#include "guitest.h"
#include "progressdlg.h"
#include "wxtoolkit.h"

namespace {

namespace fs = std::filesystem;

// The toolkit is set for the length of each test only and taken away before the member itself is
// destroyed.
class DialogWindowTest : public ::testing::Test {
protected:
    void SetUp() override { setUiToolkit(&toolkit); }
    void TearDown() override { setUiToolkit(nullptr); }
    // The top-level dialog showing now, other than the test's own windows.
    static wxDialog* shownDialog() {
        // Takes the first shown dialog in the toolkit's list, so it is clear which one is meant
        // only while a single dialog is open; null when none is.
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown()) return d;
        return nullptr;
    }
    WxToolkit toolkit;
};

TEST_F(DialogWindowTest, ProgressShowsItsPercentAndCancelKeepsItOpen) {
    // This dialog is shown without a modal loop, so the test drives it directly and needs no
    // queued action.
    ProgressDlg dialog("Programming flash", true);
    ASSERT_NE(dialog.view(), nullptr);
    dialog.show(true);
    // With this range the position 80 set below is 80 / 200, the 40% expected in the title.
    dialog.setRange(0, 200);
    dialog.setText("Writing sector 3 of 8");
    dialog.setPos(80);
    ASSERT_TRUE(guitest::waitFor([&] { return shownDialog() != nullptr && shownDialog()->IsShownOnScreen(); }, 20000));
    wxDialog* window = shownDialog();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->GetTitle().utf8_str()), "Programming flash [40%]");
    wxWindow* cancel = window->FindWindow(wxID_CANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->IsShown());
    guitest::saveScreenshot("dialog-01-progress");
    // Cancel: the flag, the window stays.
    wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
    // The handlers have run when this returns, so the flag can be checked at once.
    cancel->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(dialog.isCancelled());
    // A text set after Cancel must neither close the window nor bring the percentage back into the
    // title.
    dialog.setText("Stopping");
    guitest::settle(200);
    EXPECT_TRUE(window->IsShown());
    EXPECT_EQ(std::string(window->GetTitle().utf8_str()), "Programming flash [cancelled]");
    guitest::saveScreenshot("dialog-02-progress-cancelled");
}

TEST_F(DialogWindowTest, FolderChooserEnablesOkAsTheCallerDecides) {
    coretest::FileDir dir;
    fs::create_directories(fs::path(dir.path()) / "inc");
    struct OnlyInc : BrowseDialog {
        // The result switches OK on (1) or off (0), and status is the text to show. Only the last
        // part of the path counts: "/a/inc" gives 1, "/a" gives 0, and so does "/a/inc/", whose
        // last part is empty.
        int validate(const std::string& path, std::string& status) override {
            const bool ok = fs::path(path).filename() == "inc";
            status = ok ? "An include folder" : "Choose a folder named inc";
            return ok ? 1 : 0;
        }
    } browse;
    browse.caption = "Include Directory";
    browse.prompt = "Select include directory:";
    browse.showStatusText = true;
    browse.initialFolder = dir.path() + "/ ";
    // Starts as true, so the expected false can only have been read from the button.
    bool okEnabled = true;
    // Queued before run(), which blocks until the dialog ends; the action runs inside its loop and
    // closes it with Cancel, hence the false below.
    wxTheApp->CallAfter([&] {
        guitest::waitFor([&] { return shownDialog() != nullptr && shownDialog()->IsShownOnScreen(); }, 20000);
        guitest::settle(200);
        wxDialog* window = shownDialog();
        ASSERT_NE(window, nullptr);
        okEnabled = window->FindWindow(wxID_OK)->IsEnabled();
        guitest::saveScreenshot("dialog-03-folder-chooser");
        window->EndModal(wxID_CANCEL);
    });
    EXPECT_FALSE(browse.run());
    EXPECT_FALSE(okEnabled);  // the starting folder is not named inc
}

TEST_F(DialogWindowTest, QuestionBoxAnsweredFromTheKeyboard) {
    int answer = 0;
    // messageBox blocks as well, so the key press is queued first and sent while the box is open.
    wxTheApp->CallAfter([] {
        guitest::settle(500);
        guitest::saveScreenshot("dialog-04-question");
        const std::string box = guitest::findWindow("^Velmora$", 20000);
        if (!box.empty()) guitest::sendKeys(box, {"Return"});
    });
    answer = toolkit.messageBox("Project \"sum\" has been modified.  Do you want to save it?",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
    // Any of the three answers will do: the test is about the keyboard closing the box, not about
    // which button has the focus.
    EXPECT_TRUE(answer == IDYES || answer == IDNO || answer == IDCANCEL) << answer;
}

}  // namespace
