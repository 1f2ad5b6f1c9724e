// The emulator families' target set-up windows, opened from the Debugger
// page's target Setup on a private installation whose CPU family group is
// Tirra or Pella (the product ships the Vexa group only): the system-clock
// list, the clock source and frequency choice, the Tirra emulator set-up
// over its package and voltage tables, and the Pella Configure Target with
// its option bits. Each case edits the CPU and target data its window needs,
// drives the window as a user would and checks what reached the target.
// Pictures of each window.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>

#include "composer.h"
#include "configuration.h"
#include "debuggerpage.h"
#include "dialog_driver.h"
#include "guitest.h"
#include "headless.h"
#include "project.h"
#include "projectsettingswx.h"
#include "targetsetup.h"
#include "pellaicedlg.h"
#include "targetcopydlg.h"
#include "tirraicedlg.h"
#include "ui_fixture.h"
#include "uitoolkit.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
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

// SetValue on a radio button raises no event, so the wxEVT_RADIOBUTTON a user's click would cause
// is sent by hand. ProcessWindowEvent runs the handlers before it returns, and the caller can
// check the result on its next line. A null control makes the call do nothing.
void click(wxWindow* parent, int id) {
    auto* radio = control<wxRadioButton>(parent, id);
    if (!radio) return;
    radio->SetValue(true);
    wxCommandEvent e(wxEVT_RADIOBUTTON, id);
    e.SetEventObject(radio);
    radio->ProcessWindowEvent(e);
}

// As with click, SetSelection raises no event and the choice event is sent by hand, carrying the
// index for handlers that read it from the event. An entry not in the list fails the test here,
// before the selection is touched; the ASSERT leaves this helper, not the calling test.
void choose(wxWindow* parent, int id, const std::string& entry) {
    auto* choice = control<wxChoice>(parent, id);
    if (!choice) return;
    const int at = choice->FindString(wxString::FromUTF8(entry.c_str()));
    ASSERT_NE(at, wxNOT_FOUND) << entry;
    choice->SetSelection(at);
    wxCommandEvent e(wxEVT_CHOICE, id);
    e.SetEventObject(choice);
    e.SetInt(at);
    choice->ProcessWindowEvent(e);
}

// Types into the free entry and leaves it.
void type(wxWindow* parent, int id, const std::string& text) {
    // SetValue raises the text event by itself, but the keyboard's focus has not really moved, so
    // the loss of focus that ends the entry is sent to the control by hand.
    auto* edit = control<wxTextCtrl>(parent, id);
    if (!edit) return;
    edit->SetValue(wxString::FromUTF8(text.c_str()));
    wxFocusEvent left(wxEVT_KILL_FOCUS, id);
    left.SetEventObject(edit);
    edit->ProcessWindowEvent(left);
}

// False stands for an unchecked radio and for a missing one alike.
bool checked(wxWindow* parent, int id) {
    auto* radio = control<wxRadioButton>(parent, id);
    return radio && radio->GetValue();
}

// A group of radios as the toolkit shows it against the presenter's choice
// (id, checked by the presenter): exactly the presenter's one shows checked.
void expectGroupShows(wxWindow* parent, const std::vector<std::pair<int, bool>>& group) {
    // Both lists are filled in the group's order, so they can be compared directly. The size check
    // on wanted matters by itself: with no radio chosen on either side the two empty lists would
    // compare equal.
    std::vector<int> shown, wanted;
    for (const auto& [id, on] : group) {
        if (checked(parent, id)) shown.push_back(id);
        if (on) wanted.push_back(id);
    }
    EXPECT_EQ(wanted.size(), 1u);
    EXPECT_EQ(shown, wanted);
}

// Each case: its own installation whose Vexa group is renamed to the group
// under test, with the CPU and target data the case edits in, and a project
// on VexaP53 whose Debugger page lists the default target VexaP53_Eval.
class IceSetupWindowTest : public ::testing::Test {
protected:
    // The order matters: the installation's files are edited first, then the IDE is created over
    // them, then the project, then the dialogs' host is set. editMore comes after the group's
    // renaming, and the Tirra case uses it to edit Tirra_tools.ini.
    void start(const std::string& group, const std::function<std::string(std::string)>& editCpu,
               const std::function<std::string(std::string)>& editTarget = nullptr,
               const std::function<void()>& editMore = nullptr) {
        // The toolkit is a member of the fixture, so TearDown takes this pointer back before the
        // member goes.
        setUiToolkit(&toolkit);
        const fs::path targets = install.root / "targets";
        // targets is a link to a shared folder. Its destination is read before the link is
        // removed, and a real copy takes its place; without the copy, the edits below would write
        // through the link into the shared files.
        const fs::path from = fs::read_symlink(targets);
        fs::remove(targets);
        fs::copy(from, targets, fs::copy_options::recursive);
        install.editConfig("VexaP53.tcpu", editCpu);
        if (editTarget) {
            // Done on the copy made above and before the IDE exists, so the edited text is what
            // lies on disk when the IDE starts.
            const fs::path target = targets / "VexaP53_Eval.ttgt";
            const std::string text = editTarget(coretest::readFile(target.string()));
            coretest::writeFile(target.string(), text);
        }
        install.setFamilyGroup(group);
        if (editMore) editMore();
        ide = std::make_unique<HeadlessIde>(true);
        // prompts gathers the messages the IDE puts to the user; the cases copy prompts.messages
        // to see which refusal was given.
        ide->config()->getPromptRouter()->addHandler(&prompts);
        // The group's own family, not Draxi's left beside it.
        EXPECT_EQ(ide->config()->getCpuRegistry()->getFamilyNumber(), group == "Pella" ? 2 : 0);
        // Taken after the edits of the case, so a later difference from installedBefore can come
        // only from what happened since, not from the preparation.
        installed = targets / "VexaP53_Eval.ttgt";
        installedBefore = coretest::readFile(installed.string());
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        // The unnamed stream closes at the end of this statement, so main.c is complete on disk
        // before createProject runs.
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        ProjectParams params("Executable", "Standard");
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject((folder / "blinky.velmoraproj").string(),
                                                                       "VexaP53", true, true, false, &params));
        installProjectSettingsDialogs();
        // The default target is read-only: a changed one is saved as MyBoard
        // in the project.
        SetupDialogHost& host = setupDialogHost();
        // Stands in for the save window: no window opens, the proposed folder is noted for the
        // case to check, and the name is filled in and accepted through the dialog's own onOK. It
        // is set after installProjectSettingsDialogs so that nothing installed there can take its
        // place.
        host.targetSave = [this](TargetSaveDlg& d, void*) {
            saveFolder = d.directoryText;
            d.nameText = "MyBoard";
            return d.onOK();
        };
    }
    // The handler is removed while the IDE that holds it still exists, and the toolkit is cleared
    // once the IDE is gone. The test on ide covers a start that ended before creating one.
    void TearDown() override {
        if (ide) ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        setUiToolkit(nullptr);
    }
    // The project's copy once a change made one, else the default target.
    XtTarget* target() {
        // Looked up at each call and not kept, because saving makes MyBoard in the middle of a
        // case. The same intValue(2091) thus reads the default target before onSetup and the
        // project's copy after a save.
        CoreRef core;
        XtTargetRegistry* targets = core->getTargetRegistry();
        return targets->hasTarget("MyBoard") ? targets->getTarget("MyBoard") : targets->getTarget("VexaP53_Eval");
    }
    // The -1 is what a caller sees if getIntValue writes nothing, which keeps an absent value
    // apart from a real 0.
    int intValue(int id) {
        int value = -1;
        target()->getIntValue(id, value);
        return value;
    }
    // A value that getStringValue does not write comes back as an empty string.
    std::string textValue(int id) {
        std::string value;
        target()->getStringValue(id, value);
        return value;
    }

    // Opens the Project Settings window on its Debugger page, selects the
    // default target and runs each step as a press of its target Setup:
    // the step schedules what it does in the window it opens.
    // The target values are read before the settings window is cancelled
    // (its Cancel reloads the targets from their files).
    void onSetup(const std::vector<std::function<void()>>& steps, const std::function<void()>& after = nullptr) {
        // The whole scenario is queued with CallAfter before run() is entered, and runs from the
        // window's event loop. The locals it captures by reference, dialog and window, live until
        // run() returns.
        ToolSettings dialog;
        ProjectSettingsWindow window(nullptr, dialog);
        wxTheApp->CallAfter([&] {
            ASSERT_TRUE(guitest::waitFor([&] { return window.IsShown(); }, 20000));
            ASSERT_TRUE(dialog.showPage(PAGE_DEBUGGER));
            // showPage asks for the page, but its window may appear later, so the pointer is
            // polled until it is set.
            SettingsPageWindow* pageWindow = nullptr;
            ASSERT_TRUE(
                guitest::waitFor([&] { return (pageWindow = window.pageWindow(PAGE_DEBUGGER)) != nullptr; }, 20000));
            auto* list = dynamic_cast<wxListCtrl*>(pageWindow->FindWindow(IDC_DBG_TARGETS));
            ASSERT_NE(list, nullptr);
            // The -1 makes FindItem search from the first row. The rows may be filled in after the
            // page shows, hence the wait; on failure the row count and the first prompt tell
            // whether the list was empty or an error came up.
            ASSERT_TRUE(guitest::waitFor([&] { return list->FindItem(-1, "VexaP53_Eval") >= 0; }, 20000))
                << list->GetItemCount() << " " << (prompts.messages.empty() ? "" : prompts.messages[0]);
            list->SetItemState(list->FindItem(-1, "VexaP53_Eval"), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            // Kept for the steps and for after, which read the page's projectTargetName.
            page = &static_cast<DebuggerPage&>(pageWindow->page());
            // The step comes before the press: it leaves its work waiting for a window title, and
            // the window that the press opens sets that work going. The steps share one settings
            // window, so a later step sees what an earlier one left behind.
            for (const auto& step : steps) {
                step();
                press(pageWindow, IDC_DBG_TARGET_SETUP);
            }
            if (after) after();
            // The cancel event goes to the settings window itself and ends run(), which lets
            // onSetup return to the test.
            wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
            window.ProcessWindowEvent(cancel);
        });
        window.run();
    }

    // Members are destroyed in reverse order, so the installation's folder outlives the toolkit
    // and the IDE declared after it.
    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    Quiet prompts;
    fs::path folder, installed;
    std::string installedBefore, saveFolder;
    // Points into the settings window that onSetup creates, so it may be used in the steps and in
    // after, but not once onSetup has returned.
    DebuggerPage* page = nullptr;
};

// Inserts after the first place where mark occurs; with the mark "<Clock>" the new text becomes
// the first thing inside that element. A missing mark fails the test but returns the text
// unchanged, so the caller carries on.
std::string insertAfter(std::string text, const std::string& mark, const std::string& what) {
    const auto at = text.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    if (at != std::string::npos) text.insert(at + mark.size(), what);
    return text;
}

std::vector<std::string> listRows(wxListCtrl* list) {
    std::vector<std::string> rows;
    for (long i = 0; list && i < list->GetItemCount(); ++i)
        rows.push_back(std8(list->GetItemText(i, 0)) + "|" + std8(list->GetItemText(i, 1)));
    return rows;
}

// The data "1000000,,2000000," has an empty place in the middle and one at the end, and must open
// as two rows. The first step deletes a row and cancels; the second finds both rows again, has a
// too fast clock refused, and accepts the list.
TEST_F(IceSetupWindowTest, SystemClockListOpensWithoutEmptyPlacesAndRefusesTooFastAClock) {
    start("Tirra",
          [](std::string cpu) { return insertAfter(cpu, "<Clock>", "<frequencies>1000000,,2000000,</frequencies>"); });
    // The steps declare a list control under this same name, which hides this string inside them;
    // the last lambda of onSetup fills the string.
    std::string list;
    int frequency = 0;
    std::vector<std::string> opened, afterRefusal, boxes;
    onSetup({[&] {
                 // Cancel leaves the list as it was.
                 whenShown("System Clocks Used in The Application", [&](wxDialog* d) {
                     auto* list = control<wxListCtrl>(d, 1001);
                     opened = listRows(list);
                     press(d, 1020);  // delete the selected (none selected: nothing)
                     // With the first row now selected, the same button takes one of the two rows
                     // away.
                     list->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                     press(d, 1020);
                     EXPECT_TRUE(guitest::waitFor([&] { return list->GetItemCount() == 1; }, 20000));
                     press(d, wxID_CANCEL);
                 });
             },
             [&] {
                 whenShown("System Clocks Used in The Application", [&](wxDialog* d) {
                     auto* list = control<wxListCtrl>(d, 1001);
                     // Two rows again show that the deletion was dropped by Cancel.
                     ASSERT_TRUE(guitest::waitFor([&] { return list->GetItemCount() == 2; }, 20000));
                     press(d, 1017);  // add: a new row with its editor open
                     wxTextCtrl* editor = nullptr;
                     ASSERT_TRUE(guitest::waitFor([&] { return (editor = list->GetEditControl()) != nullptr; }, 20000));
                     // The editor ends its edit, accepting the text, when the
                     // dialog loses the keyboard; a late focus event of the
                     // window closed before can do that on a loaded display.
                     // So the text is typed before the window loop runs
                     // again, and the refusal is awaited from then on: an edit
                     // ended that way is refused as the Return key's is.
                     whenShown("Frequency Input Error", [&](wxDialog* box) {
                         // The message is one of the box's static texts. All of them are gathered,
                         // and the test looks for the expected one among them.
                         for (wxWindow* child : box->GetChildren())
                             if (auto* text = dynamic_cast<wxStaticText*>(child))
                                 boxes.push_back(std8(text->GetLabel()));
                         guitest::saveScreenshot("icesetup-02-system-clock-refused");
                         press(box, wxID_OK);
                     });
                     // One above the limit of 25000000, so the boundary itself is tested.
                     editor->SetValue("25000001");
                     guitest::saveScreenshot("icesetup-01-system-clocks-adding");
                     // Asked for again, because the edit may have ended meanwhile and the old
                     // pointer with it. In that case the text was already submitted and no Return
                     // is needed.
                     if ((editor = list->GetEditControl()) != nullptr) {
                         // The list's in-place editor takes Return from a character event, so one
                         // is made up and handed to it directly, which does not depend on the
                         // display's keyboard focus.
                         wxKeyEvent enter(wxEVT_CHAR);
                         enter.m_keyCode = WXK_RETURN;
                         enter.SetEventObject(editor);
                         editor->ProcessWindowEvent(enter);
                     }
                     // A refused entry must close the editor and take its new row away too: three
                     // rows became two again.
                     ASSERT_TRUE(
                         guitest::waitFor([&] { return !list->GetEditControl() && list->GetItemCount() == 2; }, 20000));
                     afterRefusal = listRows(list);
                     press(d, wxID_OK);
                 });
             }},
            [&] {
                // The save gives the page its new target name; waiting for it ensures that the
                // values below are read from MyBoard and not from the default target.
                ASSERT_TRUE(guitest::waitFor([&] { return page->projectTargetName == "MyBoard"; }, 20000));
                list = textValue(2093), frequency = intValue(2091);
            });
    // The change went into the project's copy; the installed file is as it was.
    EXPECT_EQ(coretest::readFile(installed.string()), installedBefore);
    EXPECT_TRUE(fs::exists(folder / "MyBoard.ttgt"));
    // The empty text is tested first because fs::equivalent throws for a path that does not exist.
    // equivalent compares the folders themselves, so a different spelling of the same path passes.
    EXPECT_TRUE(!saveFolder.empty() && fs::equivalent(saveFolder, folder)) << saveFolder;
    EXPECT_EQ(opened, (std::vector<std::string>{"1000000|\u25c9", "2000000|\u25cb"}));
    EXPECT_EQ(afterRefusal, opened);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(),
                        "25000001 HZ is invalid. System clock should be equal to or less than 25000000 HZ"),
              boxes.end());
    // The installed file never held the list without its empty places, so the value checked next
    // must have been written by the dialog.
    EXPECT_EQ(installedBefore.find("1000000,2000000"), std::string::npos);
    EXPECT_EQ(list, "1000000,2000000");
    // The clock in use is the marked row, 1000000.
    EXPECT_EQ(frequency, 1000000);
}

// The first step looks at the window as it opens and cancels. The second goes through the internal
// presets to the typed external frequency, has 20.5 refused, and then has 18.432 accepted.
TEST_F(IceSetupWindowTest, ClockSourceAndFrequencyRefuseOutOfRangeAndWriteTheTypedMegahertz) {
    start(
        "Tirra",
        [](std::string cpu) {
            return insertAfter(cpu, "<Clock>",
                               "<Internal readOnly=\"true\"><frequency>5529600, 10000000</frequency>"
                               "<defaultFreq>5529600</defaultFreq></Internal>");
        },
        [](std::string target) {
            // 31 is the length of the element replaced. If the element were not there, find would
            // give npos and replace would throw, so the case cannot go on with the old frequency
            // unnoticed.
            target.replace(target.find("<frequency>50000000</frequency>"), 31, "<frequency>12000000</frequency>");
            return target;
        });
    // Read before any save, so this is the default target's value, as edited above.
    const int before = intValue(2091);
    int frequency = 0, clockType = 0;
    bool otherAtOpening = false, presetsShown = false;
    std::vector<std::string> refused;
    onSetup({[&] {
                 whenShown("Configure Target -- VexaP53_Eval", [&](wxDialog* d) {
                     otherAtOpening = checked(d, 1277);
                     type(d, 1271, "18.432");
                     press(d, wxID_CANCEL);
                 });
             },
             [&] {
                 whenShown("Configure Target -- VexaP53_Eval", [&](wxDialog* d) {
                     // Two internal frequencies fill the first two radios and hide the third. The
                     // first one, 5529600 Hz, is labelled in megahertz with five decimals,
                     // "5.52960".
                     click(d, 1423);  // internal: its two presets
                     EXPECT_TRUE(guitest::waitFor([&] { return checked(d, 1419); }, 20000));
                     presetsShown = control<wxRadioButton>(d, 1420)->IsShown() &&
                                    !control<wxRadioButton>(d, 1421)->IsShown() &&
                                    std8(control<wxRadioButton>(d, 1419)->GetLabel()) == "5.52960";
                     guitest::saveScreenshot("icesetup-03-setup-target-internal");
                     // Back to the external source and its free entry before typing. 20.5 lies
                     // just above the upper limit of 20 MHz.
                     click(d, 1424);
                     click(d, 1277);
                     type(d, 1271, "20.5");
                     press(d, wxID_OK);
                     // Copied before the second OK, so the comparison below covers exactly the
                     // messages given up to this refusal. The window has to stay open for the
                     // correction.
                     refused = prompts.messages;
                     EXPECT_TRUE(d->IsShown());
                     type(d, 1271, "18.432");
                     guitest::saveScreenshot("icesetup-04-setup-target-other");
                     press(d, wxID_OK);
                 });
             }},
            [&] { frequency = intValue(2091), target()->getClockType(clockType); });
    EXPECT_TRUE(otherAtOpening);
    EXPECT_TRUE(presetsShown);
    EXPECT_EQ(refused, std::vector<std::string>{
                           "Target clock frequencies slower than 32 Hz and greater than 20MHz are not supported."});
    EXPECT_EQ(before, 12000000);
    // 18.432 MHz times 1000000 gives 18432000 Hz, with no rounding loss.
    EXPECT_EQ(frequency, 18432000);
    EXPECT_EQ(clockType, 3);
}

// The package and voltage lists come from two ini files written for this case, and the numbers the
// dialog hands back are traced to them. Here 25 MHz is accepted, as the refusal names a lower
// limit alone.
TEST_F(IceSetupWindowTest, TirraEmulatorSetupReadsItsPackagesAndVoltagesFromTheInstallation) {
    const auto family = [](std::string text) {
        // Matches the name as a whole element text, so VexaP53 is left alone. The loop ends
        // because the replacement does not contain ">Vexa<" itself.
        for (auto at = text.find(">Vexa<"); at != std::string::npos; at = text.find(">Vexa<"))
            text.replace(at, 6, ">PellaTirra<");
        return text;
    };
    start(
        "Tirra", [](std::string cpu) { return cpu; },
        [&](std::string target) {
            target = family(target);
            // 5.0 is the second entry of the voltage table, so a window that merely selected its
            // first entry would fail the check.
            target.replace(target.find("<tvcc>3.3</tvcc>"), 16, "<tvcc>5.0</tvcc>");
            return target;
        },
        [&] {
            // Added to the end of the existing file as a new section. BROKEN has two fields where
            // the others have three and four, and must not appear in the package list.
            install.editConfig("Tirra_tools.ini", [](std::string text) {
                return text + "\n[Device Packages]\nLQFP44=44;x;LQFP 44\nDIP40=40;;y;DIP 40\nBROKEN=1;2\n";
            });
            // Package LQFP44 has the number 44, and the entry 44:7 gives it pinout 7; the voltage
            // "5.0 V" gives 50 in the same way. These are the numbers expected in seen at the end.
            coretest::writeFile((install.root / "config" / "iceboxes.ini").string(),
                                "[PinoutTable]\nVexaP53=44:7;40:3\n[VoltageTable]\nVexaP53=3.3 V:33;5.0 V:50\n");
        });

    // What the dialog hands back, seen beside the window.
    SetupDialogHost& host = setupDialogHost();
    // The installed handler is kept and called from the wrapper, so the real window still opens.
    // The wrapper refers to locals of this test, which is why the handler is put back once onSetup
    // returns.
    const auto window = host.tirraIce;
    ConfigureTirraIceDlg seen("");
    ConfigureTirraIceDlg* live = nullptr;
    host.tirraIce = [&](ConfigureTirraIceDlg& d, void* owner) {
        // live is good while the window is open, for comparing the radios with the presenter's
        // state. seen is a copy taken after the window closes, and can be read later.
        live = &d;
        const bool ok = window(d, owner);
        seen = d;
        return ok;
    };
    std::vector<std::string> packages, voltages, refused;
    std::string voltage, voltageAfter;
    int frequency = 0;
    onSetup({[&] {
                whenShown("Emulator Setup", [&](wxDialog* d) {
                    auto* package = control<wxChoice>(d, 1032);
                    for (unsigned i = 0; package && i < package->GetCount(); ++i)
                        packages.push_back(std8(package->GetString(i)));
                    auto* voltageList = control<wxChoice>(d, 1033);
                    for (unsigned i = 0; voltageList && i < voltageList->GetCount(); ++i)
                        voltages.push_back(std8(voltageList->GetString(i)));
                    voltage = std8(voltageList->GetStringSelection());
                    // Builds the pairs anew at each call, since clockChecked changes with the
                    // clicks.
                    const auto clocks = [&] {
                        std::vector<std::pair<int, bool>> group;
                        const int ids[4] = {1274, 1275, 1276, 1277};
                        for (int i = 0; i < 4; ++i) group.emplace_back(ids[i], live->clockChecked[i]);
                        return group;
                    };
                    expectGroupShows(d, clocks());
                    click(d, 1275);
                    expectGroupShows(d, clocks());
                    EXPECT_TRUE(checked(d, 1275));
                    choose(d, 1032, "LQFP44");
                    click(d, 1277);
                    expectGroupShows(d, clocks());
                    // 0.00003 MHz is 30 Hz, just under the limit of 32 Hz.
                    type(d, 1271, "0.00003");
                    guitest::saveScreenshot("icesetup-05-tirra-emulator");
                    press(d, wxID_OK);
                    refused = prompts.messages;
                    type(d, 1271, "25");
                    press(d, wxID_OK);
                });
            }},
            [&] { frequency = intValue(2091), voltageAfter = textValue(2400); });
    host.tirraIce = window;
    // The order differs from the ini file, where LQFP44 stands first.
    EXPECT_EQ(packages, (std::vector<std::string>{"DIP40", "LQFP44"}));
    EXPECT_EQ(voltages, (std::vector<std::string>{"3.3 V", "5.0 V"}));
    EXPECT_EQ(voltage, "5.0 V");
    EXPECT_EQ(refused, std::vector<std::string>{"Target clock frequencies slower than 32 Hz are not supported."});
    EXPECT_EQ(seen.packageName, "LQFP44");
    // The ini file writes "LQFP 44" with a blank; the dialog carries it without.
    EXPECT_EQ(seen.packageDescription, "LQFP44");
    EXPECT_EQ(seen.pinoutNumber, 7);
    EXPECT_EQ(seen.voltageNumber, 50);
    EXPECT_EQ(seen.clockText, "25.000");
    EXPECT_EQ(frequency, 25000000);
    EXPECT_EQ(voltageAfter, "5.0");
}

// Changes voltage, clock source, frequency and an option bit, has the frequency refused on OK, and
// then cancels. Not one of these changes may reach the target, those made before the refusal
// included.
TEST_F(IceSetupWindowTest, PellaConfigureTargetTicksTheMaskAndARefusedClockThenCancelChangesNothing) {
    start(
        "Pella",
        [](std::string cpu) {
            cpu = insertAfter(cpu, "<Clock>",
                              "<Internal readOnly=\"true\"><frequency>4000000, 8000000</frequency>"
                              "<defaultFreq>8000000</defaultFreq></Internal>");
            cpu = insertAfter(cpu, "<Voltages>", "<voltage>5.0, 3.3, standalone</voltage>");
            std::string bits = "<UserOptions readOnly=\"true\"><optionSize>1</optionSize>";
            // Option i is given bit position i, so a row of the check list and a bit of the mask
            // have the same number.
            for (int i = 0; i < 5; ++i)
                bits += "<OptionBit name=\"" + std::to_string(i) + "\"><description>Option " + std::to_string(i) +
                        "</description><bitPosition>" + std::to_string(i) + "</bitPosition></OptionBit>";
            return insertAfter(cpu, "</Memory>", bits + "</UserOptions>");
        },
        [](std::string target) {
            return insertAfter(target, "</Voltages>", "<UserOptions><optionBitsMask>12</optionBitsMask></UserOptions>");
        },
        [&] {
            coretest::writeFile(
                (install.root / "config" / "OtpDevice.xml").string(),
                "<OtpDevices><Emulator name=\"Emulator\"><CpuFamily name=\"Vexa\"><algorithm>v.hex</algorithm>"
                "<Device name=\"VexaP53\"/></CpuFamily></Emulator></OtpDevices>\n");
        });
    // No save happens in this case, so the values before and after are read from the same default
    // target.
    const std::string voltageBefore = textValue(2400);
    const int bitsBefore = intValue(2401), frequencyBefore = intValue(2091);
    std::string voltageAfter;
    int bitsAfter = 0, frequency = 0;
    std::vector<bool> ticks;
    bool externalHiddenStandalone = false, externalBack = false, stayedOpen = false;
    std::vector<std::string> refused;
    SetupDialogHost& host = setupDialogHost();
    const auto window = host.pellaIce;
    ConfigurePellaICEDlg* live = nullptr;
    // Wraps the installed handler as the Tirra case does, but keeps no copy, because the result of
    // a cancelled dialog is of no interest.
    host.pellaIce = [&](ConfigurePellaICEDlg& d, void* owner) {
        live = &d;
        return window(d, owner);
    };
    // The clock source and the frequency are two separate radio groups, each with one choice, so
    // they are compared separately. The ids follow the order of the presenter's radios array, not
    // their numeric order; the free entry has its own flag and is added last.
    const auto groups = [&](wxWindow* d) {
        expectGroupShows(d, {{1423, live->internalChecked}, {1424, live->externalChecked}});
        std::vector<std::pair<int, bool>> frequency;
        const int ids[ConfigurePellaICEDlg::kPresets] = {1420, 1421, 1422, 1428, 1429, 1427, 1426, 1425};
        for (int i = 0; i < ConfigurePellaICEDlg::kPresets; ++i)
            frequency.emplace_back(ids[i], live->radios[i].checked);
        frequency.emplace_back(1641, live->otherChecked);
        expectGroupShows(d, frequency);
    };
    onSetup({[&] {
                whenShown("Configure Target -- VexaP53_Eval", [&](wxDialog* d) {
                    groups(d);
                    auto* bits = control<wxCheckListBox>(d, 1002);
                    for (unsigned i = 0; bits && i < bits->GetCount(); ++i) ticks.push_back(bits->IsChecked(i));
                    guitest::saveScreenshot("icesetup-06-pella-configure-target");
                    // Standalone hides the external source and must move the choice to the
                    // internal one; going back to 5.0 shows it again.
                    choose(d, 1033, "standalone");
                    externalHiddenStandalone = !control<wxRadioButton>(d, 1424)->IsShown() && checked(d, 1423);
                    guitest::saveScreenshot("icesetup-07-pella-standalone");
                    choose(d, 1033, "5.0");
                    externalBack = control<wxRadioButton>(d, 1424)->IsShown();
                    click(d, 1424);
                    groups(d);
                    click(d, 1641);
                    groups(d);
                    type(d, 1248, "20.5");
                    // Would turn the mask 0x12 into 0x10 if it were written, so an unchanged value
                    // at the end shows that the refused OK stored nothing.
                    bits->Check(1, false);
                    press(d, wxID_OK);
                    refused = prompts.messages;
                    // Read before Cancel closes the window.
                    stayedOpen = d->IsShown();
                    press(d, wxID_CANCEL);
                });
            }},
            [&] { voltageAfter = textValue(2400), bitsAfter = intValue(2401), frequency = intValue(2091); });
    host.pellaIce = window;
    EXPECT_EQ(coretest::readFile(installed.string()), installedBefore);
    // Without a save there is no project copy, and the installed file is unchanged too.
    EXPECT_FALSE(fs::exists(folder / "MyBoard.ttgt"));
    // The mask text "12" is read as hexadecimal: 0x12 is binary 10010, which ticks options 1 and
    // 4. Read as decimal it would have ticked 2 and 3.
    EXPECT_EQ(ticks, (std::vector<bool>{false, true, false, false, true}));
    EXPECT_TRUE(externalHiddenStandalone);
    EXPECT_TRUE(externalBack);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refused, std::vector<std::string>{
                           "Target clock frequencies slower than 32 Hz and greater than 20MHz are not supported."});
    EXPECT_EQ(bitsBefore, 0x12);
    EXPECT_EQ(voltageAfter, voltageBefore);
    EXPECT_EQ(bitsAfter, bitsBefore);
    EXPECT_EQ(frequency, frequencyBefore);
}

}  // namespace
