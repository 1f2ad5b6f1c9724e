// The linker, kernel and peripheral-library pages of the Project Settings
// dialog as windows on the test's virtual display, over a "Standard"
// VexaP53 project blinky: Use Existing with a hand-written command file
// greys the other linker pages, only Intel hex enables the hex controls,
// the kernel and the library switched on their pages. Pictures of each page.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>

#include "composer.h"
#include "configuration.h"
#include "featurepages.h"
#include "fileregistry.h"
#include "dialog_driver.h"
#include "guitest.h"
#include "headless.h"
#include "linkerpages.h"
#include "linkoutputpages.h"
#include "norbdata.h"
#include "project.h"
#include "projectsettingswx.h"
#include "tavikdata.h"
#include "ui_fixture.h"
#include "uitoolkit.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"

namespace {

namespace fs = std::filesystem;
using wintest::Quiet;

// Answers the kernel's own message boxes with Yes.
class YesToolkit : public WxToolkit {
public:
    // Records each box and answers at once, so no modal box waits for a user while the dialog is
    // being driven. The flags argument is ignored, which means every question gets Yes, whichever
    // buttons it offers.
    int messageBox(const std::string& text, int) override {
        boxes.push_back(text);
        return IDYES;
    }
    // Texts in the order they were raised. The test checks both their number and their wording.
    std::vector<std::string> boxes;
};

// Gives each test its own installation folder, headless IDE and active project, with one source
// file and a linker command file beside the project. A fatal failure in SetUp makes gtest skip the
// test body, so the body can use project() without checking it.
class SettingsPagesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        install.ownTargetsAndTools();
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&prompts);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        // Written in the project's own folder, which is why the path saved later is expected as
        // "./blinky.linkcmd".
        std::ofstream(folder / "blinky.linkcmd") << "-FORMAT=OMF695\n";
        ProjectParams params("Executable", "Standard");
        path = (folder / "blinky.velmoraproj").string();
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject(path, "VexaP53", true, true, false, &params));
        File f((folder / "main.c").string());
        project()->getFileRegistry()->addFile(f, true);
        installProjectSettingsDialogs();
    }
    // The order matters: the prompt handler is taken out while the IDE and its router still exist,
    // then the IDE goes, and the toolkit pointer is cleared last so that the IDE has a toolkit
    // throughout its life.
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        setUiToolkit(nullptr);
    }
    // Looks up the active project afresh on each call. The result is null if the registry's
    // project is not a Project.
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    // In wxWidgets, SetValue on a radio button or check box sends no event, so the matching
    // command event is built and processed here by hand; without it the page would not learn of
    // the change. A control of another type is left alone. The assertion on null leaves this
    // helper only, not its caller.
    static void click(wxWindow* control) {
        ASSERT_NE(control, nullptr);
        if (auto* r = dynamic_cast<wxRadioButton*>(control)) {
            r->SetValue(true);
            wxCommandEvent e(wxEVT_RADIOBUTTON, r->GetId());
            e.SetEventObject(r);
            r->ProcessWindowEvent(e);
        } else if (auto* c = dynamic_cast<wxCheckBox*>(control)) {
            // Flips the current state, so the result depends on how the box stood before, and a
            // second click undoes the first. The event's int carries the new state, which is what
            // IsChecked reads.
            c->SetValue(!c->GetValue());
            wxCommandEvent e(wxEVT_CHECKBOX, c->GetId());
            e.SetInt(c->GetValue());
            e.SetEventObject(c);
            c->ProcessWindowEvent(e);
        }
    }
    static wxWindow* find(SettingsPageWindow* page, int id) { return page ? page->FindWindow(id) : nullptr; }

    uitest::Installation install;
    YesToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    // Declared after ide and so destroyed before it, which is why TearDown unregisters it
    // explicitly.
    Quiet prompts;
    fs::path folder;
    std::string path;
};

TEST_F(SettingsPagesWindowTest, LinkerKernelAndLibraryPagesReachTheProjectOnOk) {
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    std::string greyedNotice;
    bool hexEnabledWithIntel = false, hexDisabledWithIeee = false, outputGreyed = false;
    // Queued now but run only when window.run() below starts handling events. Capturing locals by
    // reference works because run() does not return until the dialog ends, which the OK event at
    // the bottom of this block brings about.
    wxTheApp->CallAfter([&] {
        guitest::settle(400);
        ASSERT_TRUE(dialog.showPage(PAGE_LINK_COMMANDS));
        guitest::settle(200);
        guitest::saveScreenshot("linker-01-commands");
        SettingsPageWindow* commands = window.pageWindow(PAGE_LINK_COMMANDS);
        click(find(commands, IDC_LINKCMD_EXISTING));
        auto* file = dynamic_cast<wxTextCtrl*>(find(commands, IDC_LINKCMD_FILE));
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(file->IsEnabled());
        // Unlike the radio button, a text control sends its own change event from SetValue, so
        // none is made by hand.
        file->SetValue(wxString::FromUTF8((folder / "blinky.linkcmd").string().c_str()));
        guitest::settle(200);
        guitest::saveScreenshot("linker-02-commands-use-existing");
        ASSERT_TRUE(dialog.showPage(PAGE_LINK_OUTPUT));
        guitest::settle(300);
        // Notice and control state are copied into locals while the page is showing, and compared
        // after the dialog has closed.
        greyedNotice = dialog.messageText();
        outputGreyed = !find(window.pageWindow(PAGE_LINK_OUTPUT), IDC_OUT_MAP)->IsEnabled();
        guitest::saveScreenshot("linker-03-output-greyed");
        ASSERT_TRUE(dialog.showPage(PAGE_LINK_SPACES));
        guitest::settle(300);
        guitest::saveScreenshot("linker-04-address-spaces-greyed");

        ASSERT_TRUE(dialog.showPage(PAGE_LINK_COMMANDS));
        guitest::settle(200);
        // Back to Generate, so that the output page can be used again for the format checks below.
        click(find(commands, IDC_LINKCMD_GENERATE));
        guitest::settle(200);
        ASSERT_TRUE(dialog.showPage(PAGE_LINK_SPACES));
        guitest::settle(300);
        guitest::saveScreenshot("linker-05-address-spaces");

        ASSERT_TRUE(dialog.showPage(PAGE_LINK_OUTPUT));
        guitest::settle(200);
        SettingsPageWindow* output = window.pageWindow(PAGE_LINK_OUTPUT);
        auto* formats = dynamic_cast<wxCheckListBox*>(find(output, IDC_OUT_FORMATS));
        ASSERT_NE(formats, nullptr);
        // Check sends no event either. Both items are set first and a single event follows, so the
        // page sees only the finished pair, never a state in between.
        auto tick = [&](bool ieee, bool intel) {
            formats->Check(0, ieee);
            formats->Check(1, intel);
            wxCommandEvent e(wxEVT_CHECKLISTBOX, formats->GetId());
            e.SetEventObject(formats);
            formats->ProcessWindowEvent(e);
            guitest::settle(100);
        };
        tick(true, false);
        hexDisabledWithIeee = !find(output, IDC_OUT_HEXLEN)->IsEnabled();
        // Intel hex is left as the only one of the two ticked, and this is the state that the
        // "INTEL32" check after OK relies on.
        tick(false, true);
        hexEnabledWithIntel = find(output, IDC_OUT_HEXLEN)->IsEnabled() && find(output, IDC_OUT_PADHEX)->IsEnabled();
        guitest::saveScreenshot("linker-06-output-intel-hex");

        ASSERT_TRUE(dialog.showPage(PAGE_LINK_OBJECTS));
        guitest::settle(200);
        guitest::saveScreenshot("linker-07-objects-and-libraries");
        ASSERT_TRUE(dialog.showPage(PAGE_LINK_WARNINGS));
        guitest::settle(200);
        guitest::saveScreenshot("linker-08-warnings");

        ASSERT_TRUE(dialog.showPage(PAGE_NORB));
        guitest::settle(200);
        // The cast is unchecked and holds only for the page behind PAGE_NORB. The port and UART
        // handlers are then called directly on the page object, without going through its
        // controls.
        auto& norb = static_cast<NorbPage&>(window.pageWindow(PAGE_NORB)->page());
        click(find(window.pageWindow(PAGE_NORB), IDC_NORB_USE));
        guitest::settle(200);
        for (std::size_t i = 0; i < norb.ports.size(); ++i) norb.onPortChanged(int(i), true);
        // The UART is found by the name taken from its display text, so its position in the list
        // does not matter.
        for (std::size_t i = 0; i < norb.uarts.size(); ++i)
            if (uartNameFromDisplay(norb.uarts[i].text) == "UART1") norb.onUartClicked(int(i));
        guitest::settle(200);
        guitest::saveScreenshot("linker-09-norb");

        ASSERT_TRUE(dialog.showPage(PAGE_TAVIK));
        guitest::settle(200);
        guitest::saveScreenshot("linker-10-tavik-off");
        click(find(window.pageWindow(PAGE_TAVIK), IDC_TAVIK_ENABLE));
        guitest::settle(300);
        guitest::saveScreenshot("linker-11-tavik-on");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        window.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(window.run(), SETTINGS_OK);
    EXPECT_EQ(greyedNotice, kLinkerFileNotice);
    EXPECT_TRUE(outputGreyed);
    EXPECT_TRUE(hexDisabledWithIeee);
    EXPECT_TRUE(hexEnabledWithIntel);
    // Exactly one box in the whole run: the other pages and OK must raise none. Being an ASSERT,
    // it also guards the boxes[0] access that follows.
    ASSERT_EQ(toolkit.boxes.size(), 1u);
    EXPECT_EQ(toolkit.boxes[0], kTavikEnableQuestion);
    Configuration* debug = project()->findConfiguration("Debug");
    EXPECT_EQ(debug->optionText("Linker", "exeform"), "INTEL32");
    // The file typed under Use Existing is still stored although Generate was chosen afterwards,
    // and its full path has become relative to the project folder.
    EXPECT_EQ(debug->optionText("Linker", "linkctlfile"), "./blinky.linkcmd");
    EXPECT_EQ(debug->optionText("Middleware", "usetavik"), "true");
    // Expected false at the end, even though IDC_NORB_USE was clicked earlier, before the Tavik
    // page was switched on.
    EXPECT_EQ(debug->optionText("Middleware", "usenorb"), "false");
    // SetUp itself adds one file, main.c, so that file alone would not pass; at least 2 are
    // needed.
    EXPECT_GT(project()->getFileRegistry()->getFileCount(), 1u);
}

}  // namespace
