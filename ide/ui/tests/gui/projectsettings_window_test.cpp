// The Project Settings dialog and the configuration dialogs as windows on
// the test's virtual display, over a "Standard" VexaP53 project blinky with
// a main.c: the CPU changed on General, "Smallest Possible" on C::Code
// Generation, OK with its rebuild question answered Yes, the saved project;
// Manage Configurations adding Release2 from Debug. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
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
#include "project.h"
#include "projectsettingswx.h"
#include "ui_fixture.h"
#include "wxtoolkit.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"

namespace {

namespace fs = std::filesystem;

std::string std8(const wxString& s) { return std::string(s.utf8_str()); }

class Answers : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int) override {
        messages.push_back(text);
        return true;
    }
    bool askQuestion(const std::string& text, int, int* answer, bool) override {
        questions.push_back(text);
        if (answer) *answer = XPROMPT_ANSWER_YES;
        return true;
    }
    std::vector<std::string> messages, questions;
};

class ProjectSettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUiToolkit(&toolkit);
        ide = std::make_unique<HeadlessIde>(true);
        ide->config()->getPromptRouter()->addHandler(&answers);
        folder = fs::path(install.dir.path()) / "work" / "blinky";
        fs::create_directories(folder);
        std::ofstream(folder / "main.c") << "int main(void) { return 0; }\n";
        ProjectParams params("Executable", "Standard");
        path = (folder / "blinky.velmoraproj").string();
        ASSERT_TRUE(ide->config()->getProjectRegistry()->createProject(path, "VexaP53", true, true, false, &params));
        File f((folder / "main.c").string());
        project()->getFileRegistry()->addFile(f, true);
    }
    void TearDown() override {
        ide->config()->getPromptRouter()->removeHandler(&answers);
        ide.reset();
        setUiToolkit(nullptr);
    }
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    static void choose(wxWindow* control, int index) {
        if (auto* c = dynamic_cast<wxChoice*>(control)) {
            c->SetSelection(index);
            wxCommandEvent e(wxEVT_CHOICE, c->GetId());
            e.SetInt(index);
            e.SetEventObject(c);
            c->ProcessWindowEvent(e);
        }
    }

    uitest::Installation install;
    WxToolkit toolkit;
    std::unique_ptr<HeadlessIde> ide;
    Answers answers;
    fs::path folder;
    std::string path;
};

TEST_F(ProjectSettingsWindowTest, TheCpuAndThePresetReachTheSavedProjectAfterTheRebuildQuestion) {
    ToolSettings dialog;
    int posted = -1;
    dialog.postRebuild = [&](int level) { posted = level; };
    ProjectSettingsWindow window(nullptr, dialog);
    std::vector<std::string> tree;
    for (size_t i = 0; i < window.tree()->GetPageCount(); ++i) tree.push_back(std8(window.tree()->GetPageText(i)));
    EXPECT_EQ(tree, (std::vector<std::string>{"General", "Assembler", "C", "Code Generation", "Listing Files",
                                              "Preprocessor", "Advanced"}));
    std::string releaseDefine;
    wxTheApp->CallAfter([&] {
        guitest::settle(400);
        window.tree()->SetSelection(0);
        guitest::settle(200);
        guitest::saveScreenshot("settings-01-general");
        SettingsPageWindow* general = window.pageWindow(PAGE_GENERAL);
        auto& page = static_cast<GeneralPage&>(general->page());
        choose(general->control(IDC_GEN_CPU), page.cpus.findExact("VexaR26"));
        guitest::settle(200);
        EXPECT_EQ(dialog.cpuName, "VexaR26");
        releaseDefine = dialog.getToolList("Release")->optionText("Compiler", "define");
        guitest::saveScreenshot("settings-02-general-vexar26");

        ASSERT_TRUE(dialog.showPage(PAGE_CODEGEN));
        guitest::settle(200);
        SettingsPageWindow* codegen = window.pageWindow(PAGE_CODEGEN);
        auto* smallest = dynamic_cast<wxRadioButton*>(codegen->control(IDC_CG_SMALLEST));
        ASSERT_NE(smallest, nullptr);
        smallest->SetValue(true);
        wxCommandEvent click(wxEVT_RADIOBUTTON, IDC_CG_SMALLEST);
        click.SetEventObject(smallest);
        smallest->ProcessWindowEvent(click);
        guitest::settle(300);
        EXPECT_EQ(std8(static_cast<wxChoice*>(codegen->control(IDC_CG_FRAMES))->GetStringSelection()), "Static");
        EXPECT_EQ(std8(static_cast<wxChoice*>(codegen->control(IDC_CG_PARAMS))->GetStringSelection()), "Register");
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
    EXPECT_EQ(releaseDefine.find("_VEXAP53"), std::string::npos) << releaseDefine;
    ASSERT_EQ(answers.questions.size(), 1u);
    EXPECT_EQ(answers.questions[0], kRebuildQuestion);
    EXPECT_EQ(posted, CHANGE_REBUILD);
    ASSERT_TRUE(ide->config()->getProjectRegistry()->saveProject(path, true));
    const std::string saved = coretest::readFile(path);
    EXPECT_NE(saved.find("VexaR26"), std::string::npos);
    EXPECT_NE(saved.find("_VEXAR26"), std::string::npos);
    EXPECT_EQ(saved.find("_VEXAP53"), std::string::npos);
    EXPECT_NE(saved.find("Smallest"), std::string::npos);
}

class OneAnswerHost : public IConfigDialogHost {
public:
    int runNewConfig(NewConfig& dialog) override {
        dialog.onInitDialog();
        dialog.name = "Release2";
        dialog.source = "Debug";
        return IDOK;
    }
    int runCopySettings(CopyConfigSettingsDlg&) override { return IDCANCEL; }
};

TEST_F(ProjectSettingsWindowTest, ManageConfigurationsAddsRelease2FromDebug) {
    installProjectSettingsDialogs();
    OneAnswerHost host;
    setConfigDialogHost(&host);
    project()->setModified(false);
    ConfigurationsDlg dialog;
    ConfigurationsWindow window(nullptr, dialog);
    wxTheApp->CallAfter([&] {
        guitest::settle(300);
        guitest::saveScreenshot("settings-05-manage-configurations");
        wxCommandEvent add(wxEVT_BUTTON, 4);
        window.FindWindow(4)->ProcessWindowEvent(add);
        guitest::settle(200);
        EXPECT_EQ(window.list()->GetCount(), 3u);
        guitest::saveScreenshot("settings-06-release2-added");
        window.EndModal(wxID_CANCEL);
    });
    window.ShowModal();
    setConfigDialogHost(nullptr);
    Configuration* added = project()->findConfiguration("Release2");
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added->optionText("General", "outputdir").find("Release2"), std::string::npos);
    EXPECT_TRUE(project()->isModified());
}

}  // namespace
