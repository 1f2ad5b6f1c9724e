// The Morva "Configure Target" window on the test's virtual display, opened
// from the Debugger page's Setup of Project Settings over a project of a
// Morva part with an external bus: the clock in megahertz, a chip select's
// ports, a setting typed into a chip select that outlives a change of clock
// source and of bus width, the bus None greying the chip-select frame, and
// OK writing it all into the target. Pictures of the window.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>

#include "../../setup/tests/morva_fixture.h"
#include "composer.h"
#include "configuration.h"
#include "debuggerpage.h"
#include "dialog_driver.h"
#include "guitest.h"
#include "headless.h"
#include "morvatargetdlg.h"
#include "project.h"
#include "projectsettingswx.h"
#include "targetsetup.h"
#include "ui_fixture.h"
#include "uitoolkit.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace {

namespace fs = std::filesystem;
using wintest::control;
using wintest::press;
using wintest::Quiet;
using wintest::whenShown;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

void choose(wxWindow* parent, int id) {
    auto* radio = control<wxRadioButton>(parent, id);
    ASSERT_NE(radio, nullptr) << id;
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, id);
    e.SetEventObject(radio);
    radio->ProcessWindowEvent(e);
}

void select(wxWindow* parent, int id, const std::string& entry) {
    auto* choice = control<wxChoice>(parent, id);
    ASSERT_NE(choice, nullptr) << id;
    choice->SetSelection(choice->FindString(entry));
    wxCommandEvent e(wxEVT_CHOICE, id);
    e.SetEventObject(choice);
    e.SetInt(choice->GetSelection());
    choice->ProcessWindowEvent(e);
}

void tick(wxWindow* parent, int id, bool on) {
    auto* box = control<wxCheckBox>(parent, id);
    ASSERT_NE(box, nullptr) << id;
    box->SetValue(on);
    wxCommandEvent e(wxEVT_CHECKBOX, id);
    e.SetEventObject(box);
    e.SetInt(on);
    box->ProcessWindowEvent(e);
}

class MorvaTargetWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        morvatest::makeMorvaInstallation(install);
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        folder = fs::path(install.dir.path()) / "work" / "board";
        fs::create_directories(folder);
        ProjectParams params("Executable", "Standard");
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject((folder / "board.velmoraproj").string(),
                                                                       "MorvaM16", true, true, false, &params));
        installProjectSettingsDialogs();
    }
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        setUiToolkit(nullptr);
    }

    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    Quiet prompts;
    fs::path folder;
};

// The installed default target is read-only: OK saves what was chosen as a
// copy in the project, named through "Save settings", which the project
// then names; the installed file stays byte for byte as it was.
TEST_F(MorvaTargetWindowTest, SetupOpensTheChipSelectsAndOkSavesWhatWasChosenAsACopyInTheProject) {
    const fs::path installed = install.root / "targets" / "MorvaM16_Eval.ttgt";
    // A wait-state count the chip select's list does not offer.
    XtTarget* board = ide->config()->getTargetRegistry()->getTarget("MorvaM16_Eval");
    ASSERT_NE(board, nullptr);
    ASSERT_TRUE(board->setIntValue(2304, 9, true));
    ASSERT_TRUE(board->save(true));
    const std::string installedBefore = coretest::readFile(installed.string());
    bool saveShown = false;
    std::string saveFolder;
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    bool opened = false;
    std::string shownClock, otherText, cs2Lower;
    std::vector<std::string> presetCaptions, ports;
    bool frameOffWithoutBus = false, frameOnWith8Bit = false, typedKept = false, waitsOffWhenDisabled = false;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(guitest::waitFor([&] { return dialog.showPage(PAGE_DEBUGGER); }, 10000));
        SettingsPageWindow* pageWindow = nullptr;
        ASSERT_TRUE(
            guitest::waitFor([&] { return (pageWindow = window.pageWindow(PAGE_DEBUGGER)) != nullptr; }, 10000));
        auto* list = control<wxListCtrl>(pageWindow, IDC_DBG_TARGETS);
        ASSERT_NE(list, nullptr);
        long row = -1;
        ASSERT_TRUE(guitest::waitFor([&] { return (row = list->FindItem(-1, "MorvaM16_Eval")) >= 0; }, 10000));
        list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ASSERT_TRUE(guitest::waitFor([&] { return pageWindow->FindWindow(IDC_DBG_TARGET_SETUP)->IsEnabled(); }, 10000));

        whenShown("Configure Target -- MorvaM16_Eval", [&](wxDialog* d) {
            opened = true;
            ASSERT_TRUE(guitest::waitFor([&] { return d->IsShownOnScreen(); }, 10000));
            for (int j = 0; j < 4; ++j) {
                auto* r = control<wxRadioButton>(d, IDC_MV_PRESET0 + j);
                presetCaptions.push_back(r->IsShown() ? std8(r->GetLabel()) : "-");
                if (r->GetValue()) shownClock = std8(r->GetLabel());
            }
            guitest::saveScreenshot("morva-01-configure-target");

            // CS2 offers its three ports; PC chosen, and a wait state typed.
            select(d, IDC_MV_CSLIST, "CS2");
            auto lower = [&] { return std8(control<wxStaticText>(d, IDC_MV_CSLOWER)->GetLabel()); };
            ASSERT_TRUE(guitest::waitFor([&] { return lower() == "100000"; }, 5000));
            cs2Lower = lower();
            auto* port = control<wxChoice>(d, IDC_MV_CSPORT);
            ASSERT_TRUE(guitest::waitFor([&] { return port->IsShown(); }, 5000));
            for (unsigned i = 0; i < port->GetCount(); ++i) ports.push_back(std8(port->GetString(i)));
            waitsOffWhenDisabled = !control<wxChoice>(d, IDC_MV_CSWAITS)->IsEnabled();
            tick(d, IDC_MV_CSENABLED, true);
            ASSERT_TRUE(guitest::waitFor([&] { return control<wxChoice>(d, IDC_MV_CSWAITS)->IsEnabled(); }, 5000));
            select(d, IDC_MV_CSPORT, "PC");
            select(d, IDC_MV_CSWAITS, "5");
            // A clock source and a bus width refresh the window.
            choose(d, IDC_MV_INTERNAL);
            ASSERT_TRUE(guitest::waitFor([&] { return control<wxRadioButton>(d, IDC_MV_OTHER)->GetValue(); }, 5000));
            otherText = std8(control<wxTextCtrl>(d, IDC_MV_OTHER_EDIT)->GetValue());
            choose(d, IDC_MV_PRESET0 + 1);
            choose(d, IDC_MV_BUS_NONE);
            ASSERT_TRUE(guitest::waitFor([&] { return !control<wxChoice>(d, IDC_MV_CSLIST)->IsEnabled(); }, 5000));
            frameOffWithoutBus = !control<wxCheckBox>(d, IDC_MV_CSENABLED)->IsEnabled();
            guitest::saveScreenshot("morva-02-bus-none");
            choose(d, IDC_MV_BUS_8);
            ASSERT_TRUE(guitest::waitFor([&] { return control<wxChoice>(d, IDC_MV_CSLIST)->IsEnabled(); }, 5000));
            frameOnWith8Bit = control<wxChoice>(d, IDC_MV_CSWAITS)->IsEnabled();
            typedKept = control<wxCheckBox>(d, IDC_MV_CSENABLED)->GetValue() &&
                        std8(control<wxChoice>(d, IDC_MV_CSWAITS)->GetStringSelection()) == "5" &&
                        std8(control<wxChoice>(d, IDC_MV_CSPORT)->GetStringSelection()) == "PC";
            guitest::saveScreenshot("morva-03-chip-select-kept");
            whenShown("Save settings", [&](wxDialog* save) {
                saveShown = true;
                saveFolder = std8(control<wxTextCtrl>(save, 1249)->GetValue());
                control<wxTextCtrl>(save, 1248)->ChangeValue("MyBoard");
                press(save, wxID_OK);
            });
            press(d, wxID_OK);
        });
        press(pageWindow, IDC_DBG_TARGET_SETUP);
        // The window has closed once Setup returned; the copy becomes the
        // project's target once the posted selection has run.
        auto& page = static_cast<DebuggerPage&>(pageWindow->page());
        ASSERT_TRUE(guitest::waitFor([&] { return page.projectTargetName == "MyBoard"; }, 20000));
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        window.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(window.run(), SETTINGS_OK);

    EXPECT_TRUE(opened);
    EXPECT_EQ(presetCaptions, (std::vector<std::string>{"20.00000", "0.03277", "16.00000", "8.00000"}));
    EXPECT_EQ(shownClock, "0.03277");
    EXPECT_EQ(cs2Lower, "100000");
    EXPECT_EQ(ports, (std::vector<std::string>{"PA", "PB", "PC"}));
    EXPECT_TRUE(waitsOffWhenDisabled);
    // 32768 Hz is no internal frequency: the free entry shows it.
    EXPECT_EQ(otherText, "0.03277");
    EXPECT_TRUE(frameOffWithoutBus);
    EXPECT_TRUE(frameOnWith8Bit);
    EXPECT_TRUE(typedKept);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(saveShown);

    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(saveFolder, project->getDirectory(true));
    EXPECT_EQ(project->findConfiguration("Debug")->optionText("Debugger", "target"), "MyBoard");
    EXPECT_EQ(coretest::readFile(installed.string()), installedBefore);
    ASSERT_TRUE(fs::exists(folder / "MyBoard.ttgt"));
    // What the copy's file holds, read afresh.
    ide->config()->getTargetRegistry()->reloadAll(true);
    XtTarget* target = ide->config()->getTargetRegistry()->getTarget("MyBoard");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getFilePath(), (folder / "MyBoard.ttgt").string());
    int value = 0;
    ASSERT_TRUE(target->getIntValue(2091, value));
    EXPECT_EQ(value, 10000000);
    ASSERT_TRUE(target->getClockType(value));
    EXPECT_EQ(value, 2);
    bool enabled = false;
    ASSERT_TRUE(target->getBoolValue(2314, enabled));
    EXPECT_TRUE(enabled);
    ASSERT_TRUE(target->getIntValue(2318, value));
    EXPECT_EQ(value, 5);
    std::string port;
    ASSERT_TRUE(target->getStringValue(2320, port));
    EXPECT_EQ(port, "C");
    ASSERT_TRUE(target->getExternalBusSelect(value));
    EXPECT_EQ(value, 1);
    // Shown and left, the count the list lacks is kept as it was.
    ASSERT_TRUE(target->getIntValue(2304, value));
    EXPECT_EQ(value, 9);
}

// A part without an external bus: the clock alone. A typed frequency above
// 20 MHz is refused with its message and the window stays open; a
// frequency in range is written in Hz.
TEST_F(MorvaTargetWindowTest, TheClockOfAPartWithoutBusRefusesAFrequencyAbove20MHz) {
    struct Owner : ISetupWindow {
        void* ownerWindow() const override { return nullptr; }
        void postSelectTarget(std::string) override {}
    } owner;
    XtTarget* target = ide->config()->getTargetRegistry()->getTarget("MorvaM8_Eval");
    ASSERT_NE(target, nullptr);
    bool stayedOpen = false, chipSelectsAbsent = false;
    std::vector<std::string> refusals;
    whenShown("Configure Target -- MorvaM8_Eval", [&](wxDialog* d) {
        ASSERT_TRUE(guitest::waitFor([&] { return d->IsShownOnScreen(); }, 10000));
        chipSelectsAbsent = d->FindWindow(IDC_MV_CSLIST) == nullptr;
        choose(d, IDC_MV_OTHER);
        auto* edit = control<wxTextCtrl>(d, IDC_MV_OTHER_EDIT);
        ASSERT_TRUE(guitest::waitFor([&] { return edit->IsEnabled(); }, 5000));
        edit->ChangeValue("20.5");
        guitest::saveScreenshot("morva-04-clock-only");
        press(d, wxID_OK);
        ASSERT_TRUE(guitest::waitFor([&] { return !prompts.messages.empty(); }, 5000));
        refusals = prompts.messages;
        stayedOpen = d->IsShown();
        edit->ChangeValue("16");
        // The default target keeps its file: the clock goes into a copy.
        whenShown("Save settings", [&](wxDialog* save) {
            control<wxTextCtrl>(save, 1248)->ChangeValue("M8Board");
            press(save, wxID_OK);
        });
        press(d, wxID_OK);
    });
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    EXPECT_TRUE(setupTargetOfFamily(&owner, project, target, "MorvaM8"));
    wxTheApp->ProcessPendingEvents();  // the timers of the windows waited for go
    EXPECT_TRUE(chipSelectsAbsent);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refusals, std::vector<std::string>{
                            "Target clock frequencies slower than 32 Hz and greater than 20MHz are not supported."});
    int hertz = 0;
    XtTarget* copy = ide->config()->getTargetRegistry()->getTarget("M8Board");
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->getIntValue(2091, hertz));
    EXPECT_EQ(hertz, 16000000);
    ASSERT_TRUE(target->getIntValue(2091, hertz));
    EXPECT_NE(hertz, 16000000);
}

// The VDB tool's Setup: its window takes an address and a port and ends
// with OK; the tool keeps its own values.
TEST_F(MorvaTargetWindowTest, TheVdbSetupWindowTakesAnAddressAndAPort) {
    struct Owner : ISetupWindow {
        void* ownerWindow() const override { return nullptr; }
        void postSelectTarget(std::string) override {}
    } owner;
    // The tools folder of the installation, a copy of the test's own.
    const fs::path tools = install.root / "debugTools";
    ASSERT_TRUE(fs::is_symlink(tools));
    const fs::path from = fs::read_symlink(tools);
    fs::remove(tools);
    fs::copy(from, tools, fs::copy_options::recursive);
    XDebugTool* tool = ide->config()->getDebugToolRegistry()->createToolIn("Vdb", tools.string() + "/", 4, true);
    ASSERT_NE(tool, nullptr);
    bool edits = false;
    whenShown("Setup VDB", [&](wxDialog* d) {
        ASSERT_TRUE(guitest::waitFor([&] { return d->IsShownOnScreen(); }, 10000));
        auto* ip = control<wxTextCtrl>(d, 1493);
        auto* port = control<wxTextCtrl>(d, 1494);
        edits = ip && port && ip->GetValue().empty() && port->GetValue().empty();
        ASSERT_TRUE(edits);
        ip->ChangeValue("127.0.0.1");
        port->ChangeValue("4040");
        guitest::saveScreenshot("morva-05-vdb-setup");
        press(d, wxID_OK);
    });
    EXPECT_TRUE(setupDebugToolComm(&owner, tool));
    EXPECT_TRUE(edits);
}

}  // namespace
