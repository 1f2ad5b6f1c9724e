// The Project Settings dialog and the configuration dialogs as windows on
// the test's virtual display, over a "Standard" VexaP53 project blinky with
// a main.c: the CPU changed on General, "Smallest Possible" on C::Code
// Generation, OK with its rebuild question answered Yes, the saved project;
// Manage Configurations adding Release2 from Debug; Cancel after a target
// was changed reloading it; Help showing the page's topic while the dialog
// goes on taking clicks. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/uiaction.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/radiobut.h>
#include <wx/treectrl.h>

#include <filesystem>
#include <fstream>

#include "assemblerpage.h"
#include "composer.h"
#include "configuration.h"
#include "configdialogs.h"
#include "core_test_util.h"
#include "cpages.h"
#include "fileregistry.h"
#include "generalpage.h"
#include "guitest.h"
#include "headless.h"
#include "helpbrowser.h"
#include "project.h"
#include "projectsettingswx.h"
#include "shellwindowswx.h"
#include "uiseams.h"
#include "ui_fixture.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace {

namespace fs = std::filesystem;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

// Stands in for the user at the prompt router: each question is answered Yes at once, and the
// texts are kept so that a test can check what was asked and how often. The handler returns true
// for both kinds of prompt.
class Answers : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int) override {
        messages.push_back(text);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* answer, bool) override {
        questions.push_back(text);
        // The caller may pass no place for an answer, so the pointer is tested before the Yes is
        // written.
        if (answer) *answer = XPROMPT_ANSWER_YES;
        return true;
    }
    std::vector<std::string> messages, questions;
};

class ProjectSettingsWindowTest : public ::testing::Test {
protected:
    // Builds the project on disk afresh for each test. The project starts on VexaP53, which is the
    // value the tests later look for as gone (after OK) or kept (after Cancel).
    void SetUp() override {
        setUiToolkit(&toolkit);
        // Targets and debug tools of the test's own: OK saves changed ones.
        install.ownTargetsAndTools();
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&answers);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        // The stream is a temporary, so main.c is written and closed by the end of this statement,
        // before the project is created and the file added to it.
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        ProjectParams params("Executable", "Standard");
        path = (folder / "blinky.velmoraproj").string();
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject(path, "VexaP53", true, true, false, &params));
        File f((folder / "main.c").string());
        project()->getFileRegistry()->addFile(f, true);
    }
    // Undoes SetUp in reverse. The handler comes off while the router can still be reached through
    // ide, and the toolkit pointer is cleared only after the IDE object is gone.
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&answers);
        ide.reset();
        setUiToolkit(nullptr);
    }
    // Looks the project up by the active path on every call instead of keeping a pointer. The cast
    // gives null for a project of another class, and callers use the result without a check, so a
    // project must be active.
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    // Selects an entry as a user would. SetSelection on a wxChoice sends no event, so the
    // wxEVT_CHOICE the page listens for is made by hand, with the index and the control in it. A
    // control that is no wxChoice, or null, is passed over silently; the checks after the call
    // then show that nothing changed.
    static void choose(wxWindow* control, int index) {
        if (auto* c = dynamic_cast<wxChoice*>(control)) {
            c->SetSelection(index);
            wxCommandEvent e(wxEVT_CHOICE, c->GetId());
            e.SetInt(index);
            e.SetEventObject(c);
            c->ProcessWindowEvent(e);
        }
    }

    // Members are destroyed from the last to the first, so the installation, whose folder holds
    // the project, outlives everything declared below it.
    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    Answers answers;
    fs::path folder;
    std::string path;
};

TEST_F(ProjectSettingsWindowTest, TheCpuAndThePresetReachTheSavedProjectAfterTheRebuildQuestion) {
    ToolSettings dialog;
    // Stays -1 unless the dialog posts a rebuild, so the check after run() tells "not posted" from
    // a wrong level.
    int posted = -1;
    dialog.postRebuild = [&](int level) { posted = level; };
    ProjectSettingsWindow window(nullptr, dialog);
    std::vector<std::string> tree;
    for (size_t i = 0; i < window.tree()->GetPageCount(); ++i) tree.push_back(std8(window.tree()->GetPageText(i)));
    EXPECT_EQ(tree, (std::vector<std::string>{"General", "Assembler", "C", "Code Generation", "Listing Files",
                                              "Preprocessor", "Advanced"}));
    std::string releaseDefine;
    // Queued now, but run by the event loop that window.run() starts below. Everything that works
    // on the open dialog has to be in here, and the lambda has to close the dialog at its end or
    // run() does not return.
    wxTheApp->CallAfter([&] {
        guitest::settle(400);
        window.tree()->SetSelection(0);
        guitest::settle(200);
        guitest::saveScreenshot("settings-01-general");
        SettingsPageWindow* general = window.pageWindow(PAGE_GENERAL);
        auto& page = static_cast<GeneralPage&>(general->page());
        // The index found in the page's own cpus list is used as the index in the control, so the
        // two must list the CPUs in the same order.
        choose(general->control(IDC_GEN_CPU), page.cpus.findExact("VexaR26"));
        guitest::settle(200);
        EXPECT_EQ(dialog.cpuName, "VexaR26");
        // Read while the dialog is still open, from the dialog's own tool list: the define has to
        // follow the CPU as soon as it is chosen, not only on OK.
        releaseDefine = dialog.getToolList("Release")->optionText("Compiler", "define");
        guitest::saveScreenshot("settings-02-general-vexar26");

        ASSERT_TRUE(dialog.showPage(PAGE_CODEGEN));
        guitest::settle(200);
        SettingsPageWindow* codegen = window.pageWindow(PAGE_CODEGEN);
        auto* smallest = dynamic_cast<wxRadioButton*>(codegen->control(IDC_CG_SMALLEST));
        ASSERT_NE(smallest, nullptr);
        // Setting a radio button by program sends no event either, so the click is made by hand
        // for the page to apply the preset.
        smallest->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, IDC_CG_SMALLEST);
        click.SetEventObject(smallest);
        smallest->ProcessWindowEvent(click);
        guitest::settle(300);
        EXPECT_EQ(std8(static_cast<wxChoice*>(codegen->control(IDC_CG_FRAMES))->GetStringSelection()), "Static");
        EXPECT_EQ(std8(static_cast<wxChoice*>(codegen->control(IDC_CG_PARAMS))->GetStringSelection()), "Register");
        // The preset both fills in the frames choice and locks it, so a value shown there cannot
        // drift from the preset.
        EXPECT_FALSE(codegen->control(IDC_CG_FRAMES)->IsEnabled());
        guitest::saveScreenshot("settings-03-codegen-smallest");

        ASSERT_TRUE(dialog.showPage(PAGE_CADVANCED));
        guitest::settle(200);
        guitest::saveScreenshot("settings-04-advanced");
        wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
        window.ProcessWindowEvent(ok);
    });
    EXPECT_EQ(window.run(), SETTINGS_OK);
    EXPECT_NE(releaseDefine.find("_VEXAR26"), std::string::npos) << releaseDefine;
    // The old CPU's define must be replaced, not joined by the new one.
    EXPECT_EQ(releaseDefine.find("_VEXAP53"), std::string::npos) << releaseDefine;
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0], kRebuildQuestion);
    EXPECT_EQ(posted, CHANGE_REBUILD);
    // The checks below read the file, so the project is saved explicitly first.
    ASSERT_TRUE(ide->config()->getProjectRegistry()->saveProject(path, true));
    const std::string saved = coretest::readFile(path);
    EXPECT_NE(saved.find("VexaR26"), std::string::npos);
    EXPECT_NE(saved.find("_VEXAR26"), std::string::npos);
    // The search covers the whole file, so a single configuration still holding the old define
    // would fail it.
    EXPECT_EQ(saved.find("_VEXAP53"), std::string::npos);
    EXPECT_NE(saved.find("Smallest"), std::string::npos);
}

// The modal window of the title, once it shows.
wxDialog* dialogTitled(const std::string& title) {
    // Stays null when no such dialog shows within 3000 ms, so callers assert on the result before
    // using it.
    wxDialog* found = nullptr;
    guitest::waitFor(
        [&] {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown() && std8(d->GetTitle()) == title) found = d;
            return found != nullptr;
        },
        3000);
    return found;
}

// Sends the button's event directly, without the mouse. The handler runs inside this call: if it
// opens a modal dialog, press returns only when that dialog has closed. A null parent or an
// unknown id ends in the assertion. The function returns void because ASSERT_NE needs that.
void press(wxWindow* parent, int id) {
    wxWindow* button = parent ? parent->FindWindow(id) : nullptr;
    ASSERT_NE(button, nullptr) << id;
    wxCommandEvent e(wxEVT_BUTTON, id);
    e.SetEventObject(button);
    button->ProcessWindowEvent(e);
}

TEST_F(ProjectSettingsWindowTest, ManageConfigurationsAddsRelease2AndCopiesDebugIntoRelease) {
    installProjectSettingsDialogs();
    Configuration* release = project()->findConfiguration("Release");
    // Remembered because copying Debug's settings must leave Release its own output folder.
    const std::string releaseOutputs = release->optionText("General", "outputdir");
    // A mark set in Debug alone by the test, to be found again in whatever was copied from it.
    project()->findConfiguration("Debug")->setOption("Compiler", "optlink", "true");
    project()->setModified(false);
    ConfigurationsDlg dialog;
    ConfigurationsWindow window(nullptr, dialog);
    wxTheApp->CallAfter([&] {
        guitest::settle(300);
        guitest::saveScreenshot("settings-05-manage-configurations");
        // Add: the name typed, Debug to copy from.
        wxTheApp->CallAfter([&] {
            // Runs inside the Add dialog's own event loop, while the press that opened it is still
            // waiting. dialogTitled covers the time until the window shows.
            wxDialog* add = dialogTitled("Add Project Configuration");
            ASSERT_NE(add, nullptr);
            static_cast<wxTextCtrl*>(add->FindWindow(1104))->SetValue("Release2");
            static_cast<wxChoice*>(add->FindWindow(1227))->SetStringSelection("Debug");
            guitest::settle(200);
            guitest::saveScreenshot("settings-06-add-configuration");
            press(add, wxID_OK);
        });
        // The answer above has to be queued before this click: once the modal dialog is up, the
        // line after this one is not reached until something closes it.
        press(&window, 4);
        guitest::settle(200);
        // Debug and Release, which the project began with, and Release2.
        EXPECT_EQ(window.list()->GetCount(), 3u);
        EXPECT_TRUE(project()->isModified());
        // Cleared again so that the isModified check at the end of the test speaks for the copy
        // alone and not for the addition.
        project()->setModified(false);
        guitest::saveScreenshot("settings-07-release2-added");
        // Copy: Debug into Release.
        wxTheApp->CallAfter([&] {
            wxDialog* copy = dialogTitled("Copy Configuration Settings");
            ASSERT_NE(copy, nullptr);
            auto* targets = static_cast<wxListBox*>(copy->FindWindow(1275));
            // FindString compares whole entries, here with case, so an entry "Release2" is not
            // taken for "Release".
            ASSERT_NE(targets->FindString("Release", true), wxNOT_FOUND);
            targets->SetSelection(targets->FindString("Release", true));
            guitest::settle(200);
            guitest::saveScreenshot("settings-08-copy-settings");
            press(copy, 3);
            // Ending the dialog with Cancel does not take the copy back: optlink is still expected
            // to be "true" in Release below.
            copy->EndModal(wxID_CANCEL);
        });
        press(&window, 5);
        window.EndModal(wxID_CANCEL);
    });
    window.ShowModal();
    Configuration* added = project()->findConfiguration("Release2");
    ASSERT_NE(added, nullptr);
    // The options come from Debug, but the output folder has to carry the new configuration's
    // name, or two configurations would build into one place.
    EXPECT_NE(added->optionText("General", "outputdir").find("Release2"), std::string::npos);
    EXPECT_EQ(added->optionText("Compiler", "optlink"), "true");
    EXPECT_EQ(release->optionText("Compiler", "optlink"), "true");
    EXPECT_EQ(release->optionText("General", "outputdir"), releaseOutputs);
    EXPECT_TRUE(project()->isModified());
}

// The help window the settings asked for, once it shows (null when none).
wxHtmlHelpDialog* helpFrame(int timeoutMs) {
    wxHtmlHelpDialog* found = nullptr;
    guitest::waitFor(
        [&] {
            // Each poll starts from null, so the result speaks for the windows open at that
            // moment. With a timeout of 0 the function serves as a check that no help window is
            // left.
            found = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* f = dynamic_cast<wxHtmlHelpDialog*>(w); f && f->IsShown() && !f->IsBeingDeleted()) found = f;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// A click of the mouse as the user gives it, through the display server.
void clickOn(wxWindow* window, const wxPoint& at) {
    // The simulator works in screen coordinates, hence ClientToScreen. The pause after the move
    // lets the pointer arrive before the button goes down. The window must be visible and
    // uncovered at that point, or another one gets the click.
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(at));
    guitest::settle(150);
    sim.MouseClick();
    guitest::settle(300);
}

void clickOn(wxWindow* window) {
    clickOn(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

// Help on a page of the settings opens that page's topic of the book; while
// it shows, the dialog's page tree and its Cancel take clicks; Escape
// closes the help window.
TEST_F(ProjectSettingsWindowTest, HelpShowsThePagesTopicAndTheDialogGoesOnTakingClicks) {
    installShellWindows();
    HelpBrowser help;
    help.setHelpFile("VelmoraIde.htb", std::string(VELMORA_BUILD_DIR) + "/bin/");
    // The browser is a local of this test, so the global pointer is set back to null below before
    // the object goes away.
    setHelpBrowser(&help);
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    std::string generalPage, generalAnchor, assemblerAnchor;
    bool escapeClosed = false, treeClicked = false;
    wxTheApp->CallAfter([&] {
        // Real mouse clicks need the window to have its place on the screen, so nothing is clicked
        // before it shows.
        guitest::waitFor([&] { return window.IsShownOnScreen(); }, 20000);
        guitest::settle(300);
        window.tree()->SetSelection(0);
        guitest::settle(200);
        // Help on General, clicked as the user clicks it.
        clickOn(window.FindWindow(wxID_HELP));
        wxHtmlHelpDialog* frame = helpFrame(20000);
        ASSERT_NE(frame, nullptr);
        wxHtmlWindow* html = frame->GetHelpWindow()->GetHtmlWindow();
        guitest::waitFor([&] { return !html->GetOpenedPage().empty(); }, 20000);
        generalPage = std8(html->GetOpenedPage());
        generalAnchor = std8(html->GetOpenedAnchor());
        guitest::settle(300);
        guitest::saveScreenshot("settings-09-help-general");
        // Beside the dialog, as the user would move it: the clicks below go
        // to the dialog's tree and buttons, not to the help.
        frame->SetSize(780, 0, 500, 400);
        guitest::settle(200);
        // With the help up, the page tree takes a click: Assembler.
        wxTreeCtrl* tree = window.tree()->GetTreeCtrl();
        wxTreeItemIdValue cookie;
        wxTreeItemId assembler;
        // Walks only the direct children of the root. That is enough for Assembler, which is a
        // top-level page; a page nested under C would not be found this way.
        for (wxTreeItemId item = tree->GetFirstChild(tree->GetRootItem(), cookie); item.IsOk();
             item = tree->GetNextChild(tree->GetRootItem(), cookie))
            if (std8(tree->GetItemText(item)) == "Assembler") assembler = item;
        ASSERT_TRUE(assembler.IsOk());
        wxRect r;
        ASSERT_TRUE(tree->GetBoundingRect(assembler, r, true));
        // The middle of the label: one that starts at x 20 and is 60 wide is clicked at x 50.
        clickOn(tree, wxPoint(r.x + r.width / 2, r.y + r.height / 2));
        treeClicked = guitest::waitFor(
            [&] { return std8(window.tree()->GetPageText(window.tree()->GetSelection())) == "Assembler"; }, 20000);
        // Help again: the same window, at Assembler's topic.
        clickOn(window.FindWindow(wxID_HELP));
        // Waits for the anchor, not for a page: the window already has a page open from the first
        // Help, so a test for a non-empty page would pass at once.
        guitest::waitFor([&] { return std8(html->GetOpenedAnchor()) == "assembler"; }, 20000);
        assemblerAnchor = std8(html->GetOpenedAnchor());
        guitest::saveScreenshot("settings-10-help-assembler-dialog-clicked");
        // Escape in the help window closes it.
        clickOn(html);
        wxUIActionSimulator sim;
        sim.Char(WXK_ESCAPE);
        escapeClosed = guitest::waitFor([] { return helpFrame(0) == nullptr; }, 20000);
        // Cancel, clicked: the dialog ends.
        clickOn(window.FindWindow(wxID_CANCEL));
        // A click that did not reach the dialog leaves it open: the test ends
        // it, and the result below says so.
        if (!guitest::waitFor([&] { return !window.IsModal(); }, 20000)) window.EndModal(wxID_ABORT);
    });
    const int result = window.run();
    help.showContext(0);  // nothing: the book knows no 0
    setHelpBrowser(nullptr);
    // The wxID_ABORT fallback above shows up here as a result other than SETTINGS_CANCEL.
    EXPECT_EQ(result, SETTINGS_CANCEL);
    EXPECT_NE(generalPage.find("settings.html"), std::string::npos) << generalPage;
    EXPECT_EQ(generalAnchor, "general");
    EXPECT_TRUE(escapeClosed);
    EXPECT_TRUE(treeClicked);
    EXPECT_EQ(assemblerAnchor, "assembler");
}

// Every page of the settings has its topic in the book: a context number
// of the contents for each page's help number.
TEST(ProjectSettingsHelpTest, EveryPageHasItsTopicInTheBook) {
    const std::string contents = coretest::readFile(std::string(VELMORA_SOURCE_DIR) + "/ide/ui/help/contents.hhc");
    // The list is kept by hand, so a new settings page is covered only once its number is added
    // here.
    for (int page : {PAGE_GENERAL, PAGE_ASSEMBLER, PAGE_CODEGEN, PAGE_LISTING, PAGE_PREPROCESS, PAGE_CADVANCED,
                     PAGE_CDEPRECATED, PAGE_LIBRARIAN, PAGE_NORB, PAGE_FBDS, PAGE_TAVIK, PAGE_LINK_COMMANDS,
                     PAGE_LINK_OBJECTS, PAGE_LINK_SPACES, PAGE_LINK_WARNINGS, PAGE_LINK_OUTPUT, PAGE_DEBUGGER}) {
        // The quotes around the number make the match exact: an ID of 12 is not found inside 123.
        const std::string id =
            "<param name=\"ID\" value=\"" + std::to_string(kSettingsHelpBase + unsigned(page)) + "\">";
        const std::size_t at = contents.find(id);
        ASSERT_NE(at, std::string::npos) << page;
        // Goes back from the ID to the start of its own list entry, so the link is looked for in
        // that entry and not in a neighbour's.
        const std::size_t line = contents.rfind("<LI>", at);
        EXPECT_NE(contents.substr(line, at - line).find("settings.html#"), std::string::npos) << page;
    }
}

}  // namespace

namespace {

TEST_F(ProjectSettingsWindowTest, CancelAfterATargetWasChangedReloadsItAndLeavesTheProject) {
    // Gives the registry a current target for the test to change. The modified flag is cleared
    // afterwards, so what is checked at the end comes from the dialog.
    project()->selectTargetAndDebugTool();
    project()->setModified(false);
    XtTargetRegistry* targets = ide->config()->getTargetRegistry();
    XtTarget* target = targets->getCurrentTarget();
    ASSERT_NE(target, nullptr);
    const std::string file = target->getFilePath();
    // Text of the target's file, the stored value and the project file are all taken before the
    // dialog opens, to be compared after Cancel.
    const std::string before = coretest::readFile(file);
    std::string description;
    target->getStringValue(2004, description);
    const std::string projectBefore = coretest::readFile(path);
    ToolSettings dialog;
    ProjectSettingsWindow window(nullptr, dialog);
    wxTheApp->CallAfter([&] {
        guitest::settle(300);
        // What a set-up dialog of the Debugger page does to the target, and a
        // change on General besides.
        ASSERT_TRUE(target->setStringValue(2004, "changed by a set-up dialog", true));
        SettingsPageWindow* general = window.pageWindow(PAGE_GENERAL);
        auto& page = static_cast<GeneralPage&>(general->page());
        choose(general->control(IDC_GEN_CPU), page.cpus.findExact("VexaR26"));
        guitest::settle(200);
        press(&window, wxID_CANCEL);
    });
    EXPECT_EQ(window.run(), SETTINGS_CANCEL);
    EXPECT_TRUE(answers.questions.empty());
    // Asked for again because the reload may have put a new object in place of the old one; the
    // earlier pointer is not used after the dialog has run.
    XtTarget* reloaded = targets->getCurrentTarget();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_FALSE(reloaded->isChanged());
    std::string now;
    reloaded->getStringValue(2004, now);
    EXPECT_EQ(now, description);
    // The change was made in memory only, and Cancel must not have written it out on the way to
    // the reload.
    EXPECT_EQ(coretest::readFile(file), before);
    EXPECT_EQ(project()->getCpu(), "VexaP53");
    EXPECT_FALSE(project()->isModified());
    EXPECT_EQ(coretest::readFile(path), projectBefore);
}

}  // namespace
