// The Debugger page of Project Settings as a window on the test's virtual
// display, over a "Standard" VexaP53 project blinky: the default target
// ticked, its Setup with a 20 MHz clock marking one wait state, the changed
// default target saved as MyBoard in the project through "Save settings",
// Delete of the default target refused, and the USB tool's Setup listing
// the serial number of the fake cable (the real fakecable program). Pictures
// of each window.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "composer.h"
#include "configuration.h"
#include "debuggerpage.h"
#include "driverinitdlg.h"
#include "fileregistry.h"
#include "dialog_driver.h"
#include "guitest.h"
#include "headless.h"
#include "project.h"
#include "projectsettingswx.h"
#include "targetsetup.h"
#include "ui_fixture.h"
#include "uitoolkit.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"

namespace {

namespace fs = std::filesystem;
using wintest::press;
using wintest::Quiet;

// The dialogs here are driven once they have settled a moment after showing.
void whenShown(const std::string& title, std::function<void(wxDialog*)> action) {
    // The 200 is the settle time in milliseconds; the driver's default of 0 would run the action
    // as soon as the dialog is found.
    wintest::whenShown(title, std::move(action), 200);
}

// A file that cannot be opened gives an empty string and no error, which is why the saved copy is
// asserted to exist before its text is searched.
std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// A null control gives an empty list, so a choice that was not found shows up as a failed
// comparison and not as a crash.
std::vector<std::string> choiceEntries(wxChoice* c) {
    std::vector<std::string> out;
    for (unsigned i = 0; c && i < c->GetCount(); ++i) out.push_back(std8(c->GetString(i)));
    return out;
}

class DebuggerPageWindowTest : public ::testing::Test {
protected:
    // The targets and tools are laid out and the toolkit is set before the IDE is built, and the
    // project is created before the cable starts. TearDown undoes this from the other end.
    void SetUp() override {
        setUiToolkit(&toolkit);
        install.ownTargetsAndTools();
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        ProjectParams params("Executable", "Standard");
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject((folder / "blinky.velmoraproj").string(),
                                                                       "VexaP53", true, true, false, &params));
        // The fake USB cable, served by its program, once the USB tool sees it.
        socket = (install.root / "usb.sock").string();
        ::setenv("VELMORA_FAKE_USB", socket.c_str(), 1);
        // The cable's target is the build's simulator.
        ASSERT_TRUE(cable.start(std::string(VELMORA_BUILD_DIR) + "/tests/fakecable", {"--usb", socket},
                                {std::string("VELMORA_HOME=") + VELMORA_BUILD_DIR}));
        XDebugTool* usbTool = ide->config()->getDebugToolRegistry()->getTool("UsbVeyl");
        ASSERT_NE(usbTool, nullptr);
        std::string guid, product;
        // Both values come as text. The one under 6061 is turned into a number by std::stoul
        // below, which throws when the text does not begin with one.
        usbTool->getStringValue(6062, guid);
        usbTool->getStringValue(6061, product);
        // A started program need not be serving its socket yet, so the search is repeated for up
        // to ten seconds until the tool itself finds a device. Without the wait, the serial number
        // list read later could be empty.
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                // A new list for each try, so a result can only come from the search just made.
                std::vector<std::string> found;
                ide->config()->getDebugToolRegistry()->findUsbDevices(guid, unsigned(std::stoul(product)), found);
                return !found.empty();
            },
            10000));
        installProjectSettingsDialogs();
        // The refusal text is kept in boxes, where the test compares it after the window has
        // closed.
        setupDialogHost().exclamation = [this](const std::string& text, void*) { boxes.push_back(text); };
    }
    // GoogleTest calls this even when an assertion in SetUp failed. The handler goes first because
    // its router is reached through the IDE; the IDE goes before the toolkit it was built under,
    // and the cable is stopped last, when nothing here uses it any more.
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        setUiToolkit(nullptr);
        ::unsetenv("VELMORA_FAKE_USB");
        cable.kill();
    }
    // Looked up anew on each call through the active project's path, so no pointer is held across
    // the dialogs; null when the registry's project is not a Project.
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }

    // Declared first and therefore destroyed last: the project folder and the cable's socket lie
    // inside this installation.
    uitest::Installation install;
    WxToolkit toolkit;
    guitest::Program cable;
    std::string socket;
    std::unique_ptr<HeadlessIde> ide;
    Quiet prompts;
    fs::path folder;
    std::vector<std::string> boxes;
};

// The window's run() blocks, so the whole course is queued beforehand and driven from inside its
// event loop. What the controls show is copied into the locals below, and the expectations are
// checked once run() has returned.
TEST_F(DebuggerPageWindowTest, DefaultTargetSetupSavesMyBoardAndTheUsbSetupFindsTheCable) {
    const fs::path defaultTarget = install.root / "targets" / "VexaP53_Eval.ttgt";
    // Read before a dialog is open, to be compared with the file at the end.
    const std::string defaultBefore = slurp(defaultTarget);
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    std::vector<std::string> listed, tools, waitStates, usbSerials;
    std::string waitChosen, saveFolder, ticked;
    // All start as false, so a dialog that never came up is noticed.
    bool setupHiddenForSimulator = false, configureShown = false, saveShown = false;
    wxTheApp->CallAfter([&] {
        guitest::settle(400);
        ASSERT_TRUE(dialog.showPage(PAGE_DEBUGGER));
        guitest::settle(300);
        SettingsPageWindow* pageWindow = window.pageWindow(PAGE_DEBUGGER);
        ASSERT_NE(pageWindow, nullptr);
        // An unchecked cast, which relies on PAGE_DEBUGGER being the page asked for. The reference
        // is used further down to see when the new target name has arrived.
        auto& page = static_cast<DebuggerPage&>(pageWindow->page());
        auto* list = dynamic_cast<wxListCtrl*>(pageWindow->FindWindow(IDC_DBG_TARGETS));
        auto* toolChoice = dynamic_cast<wxChoice*>(pageWindow->FindWindow(IDC_DBG_TOOLS));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(toolChoice, nullptr);
        // One text for each row, name, second column and tick joined by bars: a ticked default
        // target gives "VexaP53_Eval|Velmora Default|ticked", an unticked one would end with the
        // bar.
        for (long i = 0; i < list->GetItemCount(); ++i)
            listed.push_back(std8(list->GetItemText(i, 0)) + "|" + std8(list->GetItemText(i, 1)) + "|" +
                             (list->IsItemChecked(i) ? "ticked" : ""));
        tools = choiceEntries(toolChoice);
        toolChoice->SetSelection(toolChoice->FindString("Simulator"));
        // wxWidgets sends no event when a selection is set from code, so the page would not notice
        // the new tool. The event is built by hand and its handlers run before ProcessWindowEvent
        // returns.
        wxCommandEvent chosen(wxEVT_CHOICE, IDC_DBG_TOOLS);
        chosen.SetEventObject(toolChoice);
        toolChoice->ProcessWindowEvent(chosen);
        guitest::settle(200);
        // Must be read here, while the simulator is chosen; the USB tool picked later has a Setup
        // to press.
        setupHiddenForSimulator = !pageWindow->FindWindow(IDC_DBG_TOOL_SETUP)->IsShown();
        guitest::saveScreenshot("debugger-01-page");

        // Target Setup: a 20 MHz clock, OK, then the name of the copy.
        whenShown("Configure Target -- VexaP53_Eval", [&](wxDialog* configure) {
            configureShown = true;
            auto* clock = dynamic_cast<wxTextCtrl*>(configure->FindWindow(IDC_DI_SYSCLOCK));
            ASSERT_NE(clock, nullptr);
            clock->SetFocus();
            clock->ChangeValue("20000000");
            // ChangeValue sends no text event either, so the edit is told that it lost the focus,
            // as when a user leaves it after typing.
            wxFocusEvent left(wxEVT_KILL_FOCUS, IDC_DI_SYSCLOCK);
            left.SetEventObject(clock);
            clock->ProcessWindowEvent(left);
            auto* waits = dynamic_cast<wxChoice*>(configure->FindWindow(IDC_DI_WAITSTATES));
            // The star marks the recommended entry, and FindString compares whole entries, so a
            // plain "1" does not end the wait. A missing control also fails here, before it is
            // used below.
            ASSERT_TRUE(guitest::waitFor([&] { return waits && waits->FindString("1*") != wxNOT_FOUND; }, 5000));
            waits->SetSelection(waits->FindString("1*"));
            waitStates = choiceEntries(waits);
            waitChosen = std8(waits->GetStringSelection());
            guitest::saveScreenshot("debugger-02-configure-target");
            // Set up before OK is pressed, because that press is what brings up the second dialog.
            whenShown("Save settings", [&](wxDialog* save) {
                saveShown = true;
                saveFolder = std8(dynamic_cast<wxTextCtrl*>(save->FindWindow(1249))->GetValue());
                dynamic_cast<wxTextCtrl*>(save->FindWindow(1248))->ChangeValue("MyBoard");
                guitest::saveScreenshot("debugger-03-save-settings");
                press(save, wxID_OK);
            });
            press(configure, wxID_OK);
        });
        // Pressed only after the action for the dialog is in place, since a modal dialog keeps
        // this call from returning until it is closed.
        press(pageWindow, IDC_DBG_TARGET_SETUP);
        ASSERT_TRUE(guitest::waitFor([&] { return page.projectTargetName == "MyBoard"; }, 5000));
        guitest::settle(200);
        // The names of all ticked rows are joined, so the result is "MyBoard" only if the default
        // target lost its tick; with both ticked it would be the two names run together.
        for (long i = 0; i < list->GetItemCount(); ++i)
            if (list->IsItemChecked(i)) ticked += std8(list->GetItemText(i, 0));
        guitest::saveScreenshot("debugger-04-myboard-ticked");

        // Delete of the default target is refused.
        list->SetItemState(list->FindItem(-1, "VexaP53_Eval"), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        guitest::settle(200);
        // The row is selected, not ticked, so MyBoard remains the project's target.
        press(pageWindow, IDC_DBG_TARGET_DELETE);

        // The USB tool's Setup lists the fake cable.
        toolChoice->SetSelection(toolChoice->FindString("UsbVeyl"));
        // This choice also stays in force until the window's OK, which is why the configuration is
        // expected to name UsbVeyl at the end. Cancel in the tool's own Setup does not take it
        // back.
        wxCommandEvent usb(wxEVT_CHOICE, IDC_DBG_TOOLS);
        usb.SetEventObject(toolChoice);
        toolChoice->ProcessWindowEvent(usb);
        guitest::settle(200);
        whenShown("Setup USB Communication", [&](wxDialog* setup) {
            // This control is found by its window name, not by a number.
            usbSerials = choiceEntries(dynamic_cast<wxChoice*>(setup->FindWindow("serialNumbers")));
            guitest::saveScreenshot("debugger-05-usb-setup");
            press(setup, wxID_CANCEL);
        });
        press(pageWindow, IDC_DBG_TOOL_SETUP);
        guitest::settle(200);
        // Sent to the window itself; this ends run() with SETTINGS_OK.
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        window.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(window.run(), SETTINGS_OK);

    EXPECT_EQ(listed, std::vector<std::string>{"VexaP53_Eval|Velmora Default|ticked"});
    // Only these three must be present; further tools in the list do no harm.
    for (const char* tool : {"Simulator", "UsbVeyl", "SerialVeyl"})
        EXPECT_NE(std::find(tools.begin(), tools.end(), tool), tools.end()) << tool;
    EXPECT_TRUE(setupHiddenForSimulator);
    EXPECT_TRUE(configureShown);
    EXPECT_TRUE(saveShown);
    // The whole list is compared, so the star may stand at one entry only: for 20 MHz that is 1.
    EXPECT_EQ(waitStates, (std::vector<std::string>{"0", "1*", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(waitChosen, "1*");
    EXPECT_EQ(saveFolder, project()->getDirectory(true));
    EXPECT_EQ(ticked, "MyBoard");
    // Exactly one message is allowed, so a warning from another step would fail here too.
    EXPECT_EQ(boxes, std::vector<std::string>{kDefaultTargetReadOnly});
    EXPECT_EQ(usbSerials, std::vector<std::string>{"VEYL0001"});

    const fs::path copy = folder / "MyBoard.ttgt";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(slurp(copy).find("20000000"), std::string::npos);
    EXPECT_EQ(slurp(defaultTarget), defaultBefore);
    Configuration* debug = project()->findConfiguration("Debug");
    EXPECT_EQ(debug->optionText("Debugger", "target"), "MyBoard");
    EXPECT_EQ(debug->optionText("Debugger", "debugtool"), "UsbVeyl");
}

}  // namespace

#include "newprojectwizard.h"
#include "newprojectwx.h"

namespace {

TEST_F(DebuggerPageWindowTest, NewProjectWizardShowsTheTargetAndDebugToolStep) {
    // The help pages beside the wizard's steps.
    fs::create_directory_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / "wizardhelp",
                                 install.root / "bin" / "wizardhelp");
    // Puts wizard hooks in place that outlive the test body; they are set back to null after the
    // run.
    installProjectDialogs();
    std::string subtitle;
    bool nextOffWithoutTarget = false;
    bool nextOnWithTarget = false;
    whenShown("New Project Wizard", [&](wxDialog* wizard) {
        press(wizard, 4105);  // Next >>
        guitest::settle(500);
        subtitle = std8(wxWindow::FindWindowById(4106, wizard)->GetLabel());
        auto* list = dynamic_cast<wxListCtrl*>(wizard->FindWindow(IDC_DBG_TARGETS));
        ASSERT_NE(list, nullptr);
        // Read before the tick is removed: the button has to be on first, or finding it off later
        // would prove nothing.
        nextOnWithTarget = wizard->FindWindow(4105)->IsEnabled();
        guitest::saveScreenshot("debugger-06-wizard-target-and-tool");
        // Row 0 is the ticked default target; without it no target is left and the step may not be
        // passed.
        list->CheckItem(0, false);
        guitest::settle(300);
        nextOffWithoutTarget = !wizard->FindWindow(4105)->IsEnabled();
        guitest::saveScreenshot("debugger-07-wizard-no-target");
        press(wizard, wxID_CANCEL);
    });
    // Cancel makes run() return false.
    EXPECT_FALSE(NewProjectWizard::run(project()));
    setWizardHost(nullptr);
    setTargetDebuggerPageMaker(nullptr);
    EXPECT_EQ(subtitle, "Step 2 - Target and Debug Tool Selection");
    EXPECT_TRUE(nextOnWithTarget);
    EXPECT_TRUE(nextOffWithoutTarget);
}

}  // namespace
