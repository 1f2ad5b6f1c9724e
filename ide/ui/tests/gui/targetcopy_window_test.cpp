// "Target Copy or Move" as a window on the test's virtual display, opened
// through the set-up host as the Debugger page's Copy opens it: a target
// file ending in .xml leaves the delete box off and one ending in .TTGT
// turns it on; another location that does not exist is refused and keeps
// the window open; a copy of the selected target into the project closes it.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>

#include "composer.h"
#include "dialog_driver.h"
#include "guitest.h"
#include "headless.h"
#include "project.h"
#include "setupwx.h"
#include "targetcopydlg.h"
#include "targetsetup.h"
#include "ui_fixture.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xttargetregistry.h"

namespace {

namespace fs = std::filesystem;
using wintest::control;
using wintest::press;

// The dialogs here are driven once they have settled a moment after showing.
void whenShown(const std::string& title, std::function<void(wxDialog*)> action) {
    wintest::whenShown(title, std::move(action), 200);
}

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

void pick(wxWindow* dialog, int id) {
    auto* radio = control<wxRadioButton>(dialog, id);
    if (!radio) return;
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, id);
    e.SetEventObject(radio);
    radio->ProcessWindowEvent(e);
}

class TargetCopyWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        ide = std::make_unique<HeadlessIde>(true);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        ProjectParams params("Executable", "Standard");
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject((folder / "blinky.velmoraproj").string(),
                                                                       "VexaP53", true, true, false, &params));
        installSetupDialogs();
    }
    void TearDown() override {
        setupDialogHost() = SetupDialogHost();
        ide.reset();
        setUiToolkit(nullptr);
    }
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    fs::path folder;
};

TEST_F(TargetCopyWindowTest, TheDeleteBoxFollowsTheFileAndAMissingFolderIsRefused) {
    XtTargetRegistry* targets = ide->config()->getTargetRegistry();
    TargetCopyDialog dlg(project(), nullptr, targets);
    std::vector<std::string> errors;
    dlg.showError = [&](const std::string& text) { errors.push_back(text); };
    bool selectedOff = false, okOffWhenEmpty = false, xmlDeleteOff = false, ttgtDeleteOn = false, stayedOpen = false;
    whenShown("Target Copy or Move", [&](wxDialog* window) {
        selectedOff = !window->FindWindow(1557)->IsEnabled();
        okOffWhenEmpty = !window->FindWindow(wxID_OK)->IsEnabled();
        control<wxTextCtrl>(window, 1248)->SetValue((folder / "old.xml").string());
        guitest::settle(100);
        xmlDeleteOff = !window->FindWindow(1562)->IsEnabled();
        guitest::saveScreenshot("target-copy-01-xml-source");
        control<wxTextCtrl>(window, 1248)->SetValue((folder / "Board.TTGT").string());
        guitest::settle(100);
        ttgtDeleteOn = window->FindWindow(1562)->IsEnabled();
        pick(window, 1559);
        control<wxTextCtrl>(window, 1250)->SetValue((folder / "nowhere").string());
        guitest::settle(100);
        guitest::saveScreenshot("target-copy-02-another-location");
        press(window, wxID_OK);
        guitest::settle(200);
        stayedOpen = window->IsShown();
        press(window, wxID_CANCEL);
    });
    EXPECT_FALSE(setupDialogHost().targetCopy(dlg, nullptr));
    EXPECT_TRUE(selectedOff);
    EXPECT_TRUE(okOffWhenEmpty);
    EXPECT_TRUE(xmlDeleteOff);
    EXPECT_TRUE(ttgtDeleteOn);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(errors, std::vector<std::string>{"Destination directory specified does not exist"});
}

TEST_F(TargetCopyWindowTest, TheSelectedTargetIsCopiedIntoTheProject) {
    XtTargetRegistry* targets = ide->config()->getTargetRegistry();
    ASSERT_TRUE(targets->hasTarget("VexaP53_Eval"));
    TargetCopyDialog dlg(project(), targets->getTarget("VexaP53_Eval"), targets);
    std::string caption;
    whenShown("Target Copy or Move", [&](wxDialog* window) {
        caption = std8(window->FindWindow(1557)->GetLabel());
        control<wxTextCtrl>(window, 1566)->SetValue("Bench");
        guitest::saveScreenshot("target-copy-03-selected-target");
        press(window, wxID_OK);
    });
    EXPECT_TRUE(setupDialogHost().targetCopy(dlg, nullptr));
    EXPECT_EQ(caption, "Use Selected Target -- VexaP53_Eval");
    // A copy in a folder the registry searches is registered there and
    // reaches its file when the targets are saved.
    ASSERT_TRUE(targets->hasTarget("Bench"));
    std::string where;
    targets->getTargetDirectory("Bench", where);
    EXPECT_EQ(fs::weakly_canonical(where), fs::weakly_canonical(folder));
}

}  // namespace
