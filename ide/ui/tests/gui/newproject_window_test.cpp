// The New Project dialog, the new-project wizard and the Options sheet as
// windows on the test's virtual display, used with the pointer and keys: a
// project "blinky" typed and continued into the wizard, its three steps with
// the help pane, Finish writing both configurations; the options keeping 50
// commands when 100 are typed and storing a typed extension list with
// semicolons. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <fstream>
#include <sstream>

#include "cmdrunner.h"
#include "composer.h"
#include "guitest.h"
#include "headless.h"
#include "ideoptionswx.h"
#include "newprojectwx.h"
#include "newprojectwizard.h"
#include "project.h"
#include "setupwx.h"
#include "targetsetup.h"
#include "ui_fixture.h"
#include "wxtoolkit.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xuinifile.h"

namespace {

using namespace uitest;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// Clicks with the real pointer, so the target must be visible and not covered. The middle is taken
// from the client size and turned into screen coordinates, since the simulator knows no windows.
void clickMiddle(wxWindow* w) {
    wxUIActionSimulator sim;
    const wxPoint s = w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2));
    sim.MouseMove(s.x, s.y);
    guitest::settle(80);
    sim.MouseClick();
    guitest::settle(300);
}

// The simulator sends keys to whichever window has the focus, not to the box, so the focus is set
// first. With everything selected, the first key replaces the old content instead of adding to it.
void typeInto(wxTextCtrl* box, const std::string& text) {
    box->SetFocus();
    box->SelectAll();
    guitest::settle(100);
    wxUIActionSimulator sim;
    sim.Text(text.c_str());
    guitest::settle(300);
}

// A choice as the user's pick reports it.
void choose(wxChoice* choice, const std::string& item) {
    // Setting a selection from code sends no event in wxWidgets, so the choice event is built by
    // hand to make the dialog's handlers run.
    choice->SetStringSelection(wxString::FromUTF8(item));
    wxCommandEvent chose(wxEVT_CHOICE, choice->GetId());
    chose.SetInt(choice->GetSelection());
    chose.SetEventObject(choice);
    choice->ProcessWindowEvent(chose);
    guitest::settle(200);
}

// Matches the whole title and skips hidden dialogs. Null means not shown yet, which lets a wait
// call this repeatedly.
wxDialog* dialogTitled(const std::string& title) {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && std8(d->GetTitle()) == title) return d;
    return nullptr;
}

class NewProjectWindowTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but TearDown still runs, possibly with only
    // part of this done.
    void SetUp() override {
        // The help pages beside the wizard's steps.
        fs::create_directory_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / "wizardhelp",
                                     install.root / "bin" / "wizardhelp");
        setUiToolkit(&toolkit);
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        installProjectDialogs();
        // The wizard's target and debug-tool step, as the program registers it.
        installSetupDialogs();
    }
    // The global hooks are cleared before the objects behind them go. The frame is destroyed
    // before the IDE it was created after, and the toolkit is unset last.
    void TearDown() override {
        setWizardHost(nullptr);
        setWizardRunner(nullptr);
        setTargetDebuggerPageMaker(nullptr);
        setupDialogHost() = SetupDialogHost();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
        setUiToolkit(nullptr);
    }

    // Members are destroyed in reverse order, so the installation's folder outlives everything
    // declared below it.
    Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    // The frame is handed a pointer to this view, so the view is declared first and outlives it.
    FakeFrameView view;
    std::unique_ptr<MainFrame> frame;
};

TEST_F(NewProjectWindowTest, BlinkyIsContinuedThroughBothStepsIntoEveryConfiguration) {
    const std::string path = (fs::path(install.dir.path()) / "work" / "blinky").string();
    fs::create_directories(fs::path(path).parent_path());
    NewProjectDlg dialog;
    NewProjectWindow window(nullptr, dialog);
    bool libraryStopsContinue = false;
    // ShowModal blocks until the dialog ends, so the user's part is queued beforehand and runs
    // inside the modal loop. Results go into locals that are checked afterwards.
    wxTheApp->CallAfter([&] {
        guitest::settle(500);
        typeInto(window.name, path);
        choose(window.projectType, "Standard");
        choose(window.family, "Vexa");
        choose(window.cpu, "VexaR26");
        choose(window.buildType, "Static Library");
        // Read while Static Library is still chosen; Executable is picked again below because
        // Continue is disabled for a library and a click on it would do nothing.
        libraryStopsContinue = !window.continueButton->IsEnabled() && window.finishButton->IsEnabled();
        guitest::saveScreenshot("newproject-01-static-library");
        choose(window.buildType, "Executable");
        guitest::saveScreenshot("newproject-02-dialog");
        clickMiddle(window.continueButton);
    });
    ASSERT_EQ(window.ShowModal(), NEWPROJ_RESULT_CONTINUE);
    EXPECT_TRUE(libraryStopsContinue);
    EXPECT_EQ(dialog.projectPath, path);
    EXPECT_EQ(dialog.cpuName, "VexaR26");

    ProjectParams params(dialog.buildType, dialog.projectType);
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    const std::string file = path + ".velmoraproj";
    // The wizard works on an existing project, so one is created from the dialog's answers: the
    // typed path plus the extension.
    ASSERT_TRUE(projects->createProject(file, dialog.cpuName, true, true, false, &params));
    auto* project = dynamic_cast<Project*>(projects->getProject(file));
    ASSERT_NE(project, nullptr);

    std::vector<std::string> subtitles;
    std::string romRange, ramRange, help;
    bool targetStepNext = false;
    // Queued before the wizard runs, as with the dialog above. A failed assertion inside leaves
    // only this lambda, not the test.
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(guitest::waitFor([] { return dialogTitled("New Project Wizard") != nullptr; }, 20000));
        wxDialog* wizard = dialogTitled("New Project Wizard");
        guitest::settle(800);
        subtitles.push_back(std8(wxWindow::FindWindowById(4106, wizard)->GetLabel()));
        guitest::saveScreenshot("newproject-03-wizard-build-options");
        // The user wants the start-up module of the project's own.
        clickMiddle(wxWindow::FindWindowById(IDC_BUILDOPT_STARTUP, wizard));
        // Button 4105 moves on to the next step and label 4106 carries the current step's
        // subtitle, so the label is read again after each move.
        clickMiddle(wxWindow::FindWindowById(4105, wizard));
        guitest::settle(500);
        subtitles.push_back(std8(wxWindow::FindWindowById(4106, wizard)->GetLabel()));
        // Taken before the click, because afterwards the same button speaks for the following
        // step.
        targetStepNext = wxWindow::FindWindowById(4105, wizard)->IsEnabled();
        guitest::saveScreenshot("newproject-04-wizard-target-and-tool");
        clickMiddle(wxWindow::FindWindowById(4105, wizard));
        guitest::settle(500);
        subtitles.push_back(std8(wxWindow::FindWindowById(4106, wizard)->GetLabel()));
        romRange = std8(static_cast<wxTextCtrl*>(wxWindow::FindWindowById(1223, wizard))->GetValue());
        ramRange = std8(static_cast<wxTextCtrl*>(wxWindow::FindWindowById(1191, wizard))->GetValue());
        guitest::saveScreenshot("newproject-05-wizard-memory");
        // On the last step 4104 is clicked instead of 4105; it ends the wizard and lets
        // runNewProjectWizard return.
        clickMiddle(wxWindow::FindWindowById(4104, wizard));
    });
    ASSERT_TRUE(frame->runNewProjectWizard(project));
    EXPECT_EQ(subtitles, (std::vector<std::string>{"Step 1 - Build options", "Step 2 - Target and Debug Tool Selection",
                                                   "Step 3 - Target Memory Configuration"}));
    // The CPU's default target comes ticked, so the step lets the user on.
    EXPECT_TRUE(targetStepNext);
    // Both ends are inclusive hexadecimal addresses: 000000-01FFFF spans 0x20000 bytes (128 KB)
    // and FFA000-FFBFFF spans 0x2000 (8 KB).
    EXPECT_EQ(romRange, "000000-01FFFF");
    EXPECT_EQ(ramRange, "FFA000-FFBFFF");
    // The check below reads the file itself, so the wizard's changes must be written out first.
    ASSERT_TRUE(projects->saveProject(file, true));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    std::size_t count = 0;
    // The angle brackets tie the match to a whole element value, so a longer value that merely
    // ends in the word is not counted. Each search resumes one character past the last hit, and
    // npos ends the loop.
    for (std::size_t at = saved.find(">Included<"); at != std::string::npos; at = saved.find(">Included<", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << "Debug and Release both carry the choice";
}

TEST_F(NewProjectWindowTest, OptionsKeepFiftyCommandsAndStoreExtensionsWithSemicolons) {
    OptionsPropertySheet sheet;
    OptionsSheetWindow window(nullptr, sheet);
    wxTheApp->CallAfter([&] {
        guitest::settle(500);
        typeInto(window.history, "100");
        guitest::saveScreenshot("options-general-page");
        // A page has to be in front before its controls can take keys, so page 3 is selected
        // before the extension box is typed into.
        window.GetBookCtrl()->SetSelection(2);
        guitest::settle(400);
        guitest::saveScreenshot("options-debugger-page");
        window.GetBookCtrl()->SetSelection(3);
        guitest::settle(400);
        typeInto(window.extensions, "*.html,*.htm");
        guitest::saveScreenshot("options-file-types-page");
        clickMiddle(window.FindWindow(wxID_OK));
    });
    EXPECT_EQ(window.run(), wxID_OK);
    // The limit is asked of the frame's command runner, not of the sheet, which shows that OK
    // carried it through.
    EXPECT_EQ(frame->getCmdRunner()->getHistoryLimit(), 50);
    Core* core = Core::acquire();
    // The path is copied into a local, so it stays usable after the core is released; each acquire
    // needs its release.
    const std::string user = core->getAppOptions()->getUserFile();
    Core::release();
    std::string group;
    // The file is opened afresh, so this sees what was stored and not the options held in memory.
    // A missing key would give the empty default and fail the comparison.
    XuIniFile(user).readString(OptionsPageFileTypes::sectionOf("Web Files"), "Group_0", "", group);
    // The entry is the group name, a bar, then the patterns: the typed "*.html,*.htm" comes back
    // with its comma turned into a semicolon.
    EXPECT_EQ(group, "Web Files|*.html;*.htm");
}

}  // namespace
