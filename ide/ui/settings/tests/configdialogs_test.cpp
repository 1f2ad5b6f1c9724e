// Manage, Add, Copy and Select Configuration over a real project.
#include "configdialogs.h"
#include "settings_fixture.h"
#include "uitoolkit.h"

namespace {

using namespace settingstest;

// Answers the Add dialog with a name and source, and runs the Copy dialog
// with a chosen source and targets.
class ScriptedHost : public IConfigDialogHost {
public:
    int runNewConfig(NewConfig& dialog) override {
        // No window is shown here, so the host runs the initialisation itself. It has to come
        // before the source is read, because shownSource records what the dialog offers by itself.
        dialog.onInitDialog();
        ++newConfigs;
        shownSource = dialog.source;
        dialog.name = name;
        // An empty source accepts whatever the dialog offered.
        if (!source.empty()) dialog.source = source;
        return result;
    }
    int runCopySettings(CopyConfigSettingsDlg& dialog) override {
        dialog.onInitDialog();
        // Adds up the requested delays instead of waiting, which keeps the test fast and lets it
        // check the total.
        dialog.pause = [this](int ms) { paused += ms; };
        if (copy) copy(dialog);
        // The script presses Copy through onCopy, so the dialog can end with Cancel and the copies
        // already made still stand.
        return IDCANCEL;
    }
    std::string name, source, shownSource;
    int result = IDOK;
    int newConfigs = 0, paused = 0;
    std::function<void(CopyConfigSettingsDlg&)> copy;
};

// Gives each test a new project with Debug and Release, the scripted host in place of real
// dialogs, and a Manage dialog already filled from that project.
class ConfigDialogsTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        setConfigDialogHost(&host);
        ASSERT_NE(create(), nullptr);
        // Creating the project may leave it marked, so the mark is cleared to let later isModified
        // checks see only what the dialogs did.
        project()->setModified(false);
        manage.onInitDialog();
    }
    void TearDown() override {
        // The registered host is a member of this fixture, so the global pointer has to be dropped
        // before the fixture is destroyed.
        setConfigDialogHost(nullptr);
        SettingsTest::TearDown();
    }
    // Asks the project itself, so a test can tell a change in the project from a change in the
    // list of the dialog.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        project()->getConfigurations()->getNames(out);
        return out;
    }
    ScriptedHost host;
    ConfigurationsDlg manage;
};

TEST_F(ConfigDialogsTest, AddingCopiesTheSourceButDerivesTheOutputsFromTheName) {
    EXPECT_EQ(manage.list.entries, (std::vector<std::string>{"Debug", "Release"}));
    // Index 0 is Debug, the active configuration.
    EXPECT_EQ(manage.list.selection, std::set<int>{0});
    Configuration* debug = project()->findConfiguration("Debug");
    // Set on the source just before the copy, so finding it in the new configuration shows that
    // the settings came from Debug.
    debug->setOption("Compiler", "optspeed", "true");
    host.name = "Release2";
    host.source = "Debug";
    manage.onAdd();
    EXPECT_EQ(host.shownSource, "Debug");  // the active one is offered first
    Configuration* added = project()->findConfiguration("Release2");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->optionText("Compiler", "optspeed"), "true");
    EXPECT_EQ(added->optionText("Compiler", "define"), debug->optionText("Compiler", "define"));
    // The output directory contains the configuration name. Copying it unchanged would make both
    // configurations write to the same place.
    EXPECT_NE(added->optionText("General", "outputdir").find("Release2"), std::string::npos)
        << added->optionText("General", "outputdir");
    EXPECT_NE(added->optionText("General", "outputdir"), debug->optionText("General", "outputdir"));
    EXPECT_EQ(manage.list.entries, (std::vector<std::string>{"Debug", "Release", "Release2"}));
    EXPECT_TRUE(project()->isModified());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ConfigDialogsTest, RefusedNamesLeaveTheProjectAsItWas) {
    struct Case {
        const char* name;
        int result;
        const char* message;  // null: none
    };
    // "debug" differs from the existing "Debug" only in case and still counts as a duplicate. An
    // empty name and a cancelled dialog end silently, while path separators and the two dot names
    // are refused with an error.
    const Case cases[] = {
        {"debug", IDOK, kDuplicateConfiguration},
        {"", IDOK, nullptr},
        {"New", IDCANCEL, nullptr},
        {"a/b", IDOK, kUnableToAddConfiguration},
        {"a\\b", IDOK, kUnableToAddConfiguration},
        {".", IDOK, kUnableToAddConfiguration},
        {"..", IDOK, kUnableToAddConfiguration},
    };
    for (const Case& c : cases) {
        // The recorder keeps collecting over the loop, so it is emptied to make index 0 the
        // message of this case.
        prompts.messages.clear();
        prompts.kinds.clear();
        host.name = c.name;
        host.result = c.result;
        manage.onAdd();
        EXPECT_EQ(names(), (std::vector<std::string>{"Debug", "Release"})) << c.name;
        EXPECT_EQ(manage.list.entries.size(), 2u);
        EXPECT_FALSE(project()->isModified()) << c.name;
        ASSERT_EQ(prompts.messages.size(), c.message ? 1u : 0u) << c.name;
        if (c.message) {
            EXPECT_EQ(prompts.messages[0], c.message);
            EXPECT_EQ(prompts.kinds[0], XPROMPT_ERROR);
        }
    }
}

TEST_F(ConfigDialogsTest, AFailedCopyTakesTheNewConfigurationOutAgain) {
    host.name = "Half";
    // The name is acceptable and only the source is wrong, so the failure comes from the copying
    // and the configuration added for it has to go again.
    host.source = "NoSuchConfiguration";
    manage.onAdd();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kUnableToCopySettings);
    EXPECT_EQ(names(), (std::vector<std::string>{"Debug", "Release"}));
    EXPECT_EQ(manage.list.entries.size(), 2u);
    // Adding and taking out again leaves the project unmarked, as if nothing had been tried.
    EXPECT_FALSE(project()->isModified());
}

TEST_F(ConfigDialogsTest, RemovingAllIsRefusedAndRemovingTheActiveOneMovesIt) {
    // Both entries are selected, which would leave the project without a configuration.
    manage.list.selection = {0, 1};
    manage.onRemove();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], kCannotRemoveAll);
    EXPECT_EQ(prompts.kinds[0], XPROMPT_WARNING);
    EXPECT_EQ(names().size(), 2u);
    EXPECT_FALSE(project()->isModified());
    // The refusal left the list as it was, so index 0 still means Debug.
    manage.list.selection = {0};  // Debug, the active one
    manage.onRemove();
    EXPECT_EQ(names(), std::vector<std::string>{"Release"});
    EXPECT_EQ(manage.list.entries, std::vector<std::string>{"Release"});
    EXPECT_EQ(project()->getActiveConfigurationName(), "Release");
    EXPECT_TRUE(project()->isModified());
}

TEST_F(ConfigDialogsTest, CopyKeepsTheTargetsOutputsShowsProgressAndMarksTheProject) {
    Configuration* debug = project()->findConfiguration("Debug");
    Configuration* release = project()->findConfiguration("Release");
    debug->setOption("Compiler", "optlink", "true");
    // Taken before the copy, to show afterwards that the target kept its own output directory.
    const std::string outputs = release->optionText("General", "outputdir");
    bool nothingSelected = false;
    // The script runs inside manage.onCopy below, while the locals it captures by reference are
    // still alive.
    host.copy = [&](CopyConfigSettingsDlg& dialog) {
        EXPECT_EQ(dialog.sources.selectedText(), "Debug");
        EXPECT_EQ(dialog.targets.entries, std::vector<std::string>{"Release"});
        dialog.onCopy();  // no target chosen
        // The flag is false until the script has run, so checking it after onCopy also proves that
        // the Copy dialog was opened.
        nothingSelected = prompts.messages.size() == 1 && prompts.messages[0] == kSelectCopyTargets;
        EXPECT_FALSE(project()->isModified());
        dialog.targets.selection = {0};
        dialog.onCopy();
        // Another source rebuilds the targets without it and without a
        // selection.
        dialog.sources.selection = {dialog.sources.findExact("Release")};
        dialog.onSourceChanged();
        EXPECT_EQ(dialog.targets.entries, std::vector<std::string>{"Debug"});
        EXPECT_TRUE(dialog.targets.selection.empty());
    };
    manage.onCopy();
    EXPECT_TRUE(nothingSelected);
    // The setting made on Debug has arrived in Release, together with the defines, although the
    // outputs have not.
    EXPECT_EQ(release->optionText("Compiler", "optlink"), "true");
    EXPECT_EQ(release->optionText("Compiler", "define"), debug->optionText("Compiler", "define"));
    EXPECT_EQ(release->optionText("General", "outputdir"), outputs);
    EXPECT_TRUE(project()->isModified());
    EXPECT_EQ(prompts.progressHigh, 10);
    EXPECT_EQ(prompts.progressText, kCopyingConfigurations);
    EXPECT_EQ(prompts.positions, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Ten progress steps with 25 ms each and a last wait of 500 ms add up to 750.
    EXPECT_EQ(host.paused, 10 * 25 + 500);
}

TEST_F(ConfigDialogsTest, SelectOffersTheActiveConfiguration) {
    project()->setActiveConfiguration("Release");
    SelectConfigurationDlg select;
    select.onInitDialog();
    EXPECT_EQ(select.chosen, "Release");
    // Choosing a list entry does not change chosen; that happens in onOK.
    select.list.selection = {select.list.findExact("Debug")};
    select.onOK();
    EXPECT_EQ(select.chosen, "Debug");
}

}  // namespace
