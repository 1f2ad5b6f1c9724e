// The Project Settings dialog over a real project: the page set, the
// copy-back and its rebuild level, OK's question, a refusing page, Cancel,
// the message area's blink.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "generalpage.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "settings_fixture.h"
#include "uiseams.h"

namespace {

using namespace settingstest;

// Drives the settings dialog without a window over a real project made by the fixture and reads
// its public state. A typical test creates the project, opens a ToolSettings with OnInitDialog,
// edits a working copy through getToolList or lets pages store into it, and ends with OnOK or
// OnCancel before comparing the project. Questions arrive in the fixture's prompts, and the
// rebuild request in a postRebuild lambda. Page makers and the help browser outlive a dialog, so a
// test that installs one also takes it away.
std::vector<std::string> titles(const ToolSettings& dialog) {
    std::vector<std::string> out;
    for (ToolSettingsPage* p : dialog.pagesInTreeOrder()) out.push_back(p->title());
    return out;
}

// The pages that depend on the Compiler tool, in the order of the table in createPages; the
// expected lists below splice them in as one block.
const std::vector<std::string> kCPages = {"C::Code Generation", "C::Listing Files", "C::Preprocessor", "C::Advanced"};

// A page that refuses while told to.
class RefusingPage : public ToolSettingsPage {
public:
    // The flag stays with the test, which can flip it while the dialog owns the page.
    explicit RefusingPage(bool* refuse) : ToolSettingsPage(PAGE_LINK_WARNINGS, "Linker::Warnings"), m_refuse(refuse) {}
    bool initPage() override {
        ++inits;
        return true;
    }
    bool loadOptions(Configuration*) override { return true; }
    bool storeOptions(Configuration*) override { return true; }
    bool validate() override { return !*m_refuse; }
    // Counts initPage calls, which shows whether the dialog reloaded its pages or left them alone.
    int inits = 0;

private:
    // Not owned; the flag must outlive the dialog that holds the page, so a test declares it
    // first.
    bool* m_refuse;
};

// The titles come from pagesInTreeOrder, so the comparison covers the order of the pages as well
// as their presence.
TEST_F(SettingsTest, PageSetFollowsTheProjectTypeAndTheActiveConfiguration) {
    struct Case {
        const char* type;         // project type written into the project
        bool dropCompiler;        // the active configuration loses its Compiler
        const char* extraOption;  // a Compiler option added to it
        std::vector<std::string> pages;
    };
    // Joins the three lists in order; a is taken by value, so the caller's list stays as it was.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b, std::vector<std::string> c) {
        a.insert(a.end(), b.begin(), b.end());
        a.insert(a.end(), c.begin(), c.end());
        return a;
    };
    const Case cases[] = {
        {"Standard", false, nullptr, with({"General", "Assembler"}, kCPages, {})},
        {"static LIBRARY", false, nullptr, with({"General", "Assembler"}, kCPages, {"Librarian"})},
        {"Standard", true, nullptr, {"General", "Assembler"}},
        {"Standard", false, "promote", with({"General", "Assembler"}, kCPages, {"C::Deprecated"})},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Project* p = create("Standard", true, "case" + std::to_string(++n));
        ASSERT_NE(p, nullptr);
        // Set after creation so that the odd spelling "static LIBRARY" reaches the dialog, whose
        // comparison ignores case.
        p->setProjectType(c.type);
        Configuration* active = p->getActiveConfiguration();
        if (c.dropCompiler) {
            // The remaining tools are copied into a new list that then replaces the old one, so
            // nothing is erased while the loop runs over it.
            ToolList tools;
            for (const auto& t : active->getToolList()->tools())
                if (t->getName() != "Compiler") tools.add(*t);
            *active->getToolList() = tools;
        }
        // Only the presence of the option counts for the Deprecated page, not its value. A failed
        // ASSERT inside put leaves put alone, not this test.
        if (c.extraOption) put(active, "Compiler", c.extraOption, "true", OPTION_BOOLEAN);
        ToolSettings dialog;
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(titles(dialog), c.pages);
    }
}

TEST_F(SettingsTest, FirstOpeningShowsAndRemembersTheGeneralPage) {
    ASSERT_NE(create(), nullptr);
    ToolSettings::rememberedPageId = 0;
    {
        ToolSettings dialog;
        // The constructor has just loaded the stored page id into this static, so it is zeroed
        // again; with 0, the first page added becomes the remembered one.
        ToolSettings::rememberedPageId = 0;
        ASSERT_TRUE(dialog.OnInitDialog());
        EXPECT_EQ(dialog.activePage, PAGE_GENERAL);
        ASSERT_TRUE(dialog.showPage(PAGE_CADVANCED));
        // OnDestroy notes the page in front, the destructor at the end of the block saves it, and
        // the constructor of the next dialog loads it.
        dialog.OnDestroy();
    }
    ToolSettings again;
    ASSERT_TRUE(again.OnInitDialog());
    EXPECT_EQ(again.activePage, PAGE_CADVANCED);
}

// The level is the maximum over the differing options: a change of CHANGE_ASSEMBLE together with
// one of CHANGE_REBUILD gives CHANGE_REBUILD. An option of CHANGE_NONE still reports a change.
TEST_F(SettingsTest, CopyBackRaisesTheHighestChangeActionOfTheDifferingValues) {
    Project* p = create();
    ASSERT_NE(p, nullptr);
    struct Case {
        std::vector<std::pair<std::string, std::string>> changes;  // tool/key = value
        int level;
        bool changed;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{{"Assembler/list", "false"}}, CHANGE_ASSEMBLE, true},
        {{{"Assembler/list", "false"}, {"Compiler/optlink", "true"}}, CHANGE_REBUILD, true},
        {{{"General/debugcache", "true"}}, CHANGE_NONE, true},
        {{{"NoSuchTool/x", "1"}}, 0, false},
    };
    for (const Case& c : cases) {
        // Both sides are copies of Debug, so each case starts from the same values and the project
        // keeps its own.
        Configuration target(*p->findConfiguration("Debug"));
        Configuration copy(target);
        for (const auto& [path, value] : c.changes) {
            const std::string tool = path.substr(0, path.find('/')), key = path.substr(path.find('/') + 1);
            copy.setOption(tool, key, value);
        }
        // Fresh for each case, because copyBackConfiguration sets the flag but does not clear it.
        bool changed = false;
        EXPECT_EQ(ToolSettings::copyBackConfiguration(&copy, &target, changed), c.level);
        EXPECT_EQ(changed, c.changed);
        for (const auto& [path, value] : c.changes) {
            const std::string tool = path.substr(0, path.find('/')), key = path.substr(path.find('/') + 1);
            // Skips NoSuchTool, which the target lacks and which the copy-back passes over.
            if (target.hasOption(tool, key)) EXPECT_EQ(target.optionText(tool, key), value);
        }
    }
    bool changed = false;
    EXPECT_EQ(ToolSettings::copyBackConfiguration(nullptr, p->getActiveConfiguration(), changed), 0);
}

// Release differs in the first case, so the project becomes modified, yet the level comes from the
// active Debug alone and stays 0. In the last case the level is raised, but a file count of 0
// suppresses the question.
TEST_F(SettingsTest, OkAsksOnlyForTheActiveConfigurationsChangesAndOnlyWithFiles) {
    struct Case {
        const char* configuration;
        bool withFile;
        int answer;
        bool asked;
        int posted;  // -1: none
    };
    const Case cases[] = {
        {"Release", true, XPROMPT_ANSWER_YES, false, -1},  // not the active one: modified, no question
        {"Debug", true, XPROMPT_ANSWER_YES, true, CHANGE_BUILD},
        {"Debug", true, XPROMPT_ANSWER_NO, true, -1},
        {"Debug", false, XPROMPT_ANSWER_YES, false, -1},  // no files, no question
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.configuration) + (c.withFile ? " with file" : " without file"));
        Project* p = create("Standard", c.withFile, "case" + std::to_string(++n));
        ASSERT_NE(p, nullptr);
        // Cleared so that isModified after OnOK can only come from this dialog.
        p->setModified(false);
        // The handler belongs to the fixture and would otherwise carry the questions of the
        // previous case.
        prompts.questions.clear();
        prompts.questionAnswer = c.answer;
        int posted = -1;
        ToolSettings dialog;
        dialog.postRebuild = [&](int level) { posted = level; };
        ASSERT_TRUE(dialog.OnInitDialog());
        // An option no page of this build edits, so the pages' store keeps it.
        dialog.getToolList(c.configuration)->setOption("Linker", "map", "false");
        dialog.OnOK();
        EXPECT_EQ(dialog.result, SETTINGS_OK);
        EXPECT_TRUE(p->isModified());
        EXPECT_EQ(p->findConfiguration(c.configuration)->optionText("Linker", "map"), "false");
        EXPECT_EQ(!prompts.questions.empty(), c.asked);
        if (c.asked) EXPECT_EQ(prompts.questions.front(), kRebuildQuestion);
        EXPECT_EQ(posted, c.posted);
    }
}

// Guards the round trip of the pages: loading a configuration and storing it again must not alter
// a value, or closing with OK would report changes nobody made.
TEST_F(SettingsTest, NothingChangedClosesWithoutAQuestionAndLeavesTheProjectUnmodified) {
    Project* p = create();
    ASSERT_NE(p, nullptr);
    p->setModified(false);
    ToolSettings dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // Every page loaded and stored unchanged gives back the same options.
    for (const std::string& name : dialog.combo) {
        // selectConfiguration switches the name only; initAllPages must follow to load the pages
        // from that copy.
        dialog.selectConfiguration(name);
        dialog.initAllPages();
        ASSERT_TRUE(dialog.storeAllPages(dialog.getCurrentToolList()));
        const Configuration* mine = dialog.getCurrentToolList();
        for (const auto& tool : mine->getToolList()->tools())
            for (const auto& o : tool->getOptions()->options())
                // The cache of "Generate Debug Information" follows it.
                if (o->getName() != "debugcache")
                    EXPECT_EQ(o->getValue(), p->findConfiguration(name)->optionText(tool->getName(), o->getName()))
                        << name << " " << tool->getName() << " " << o->getName();
    }
    // The pages still hold the last configuration of the loop. OnOK stores them into the current
    // copy, so Debug has to be selected and loaded first.
    dialog.selectConfiguration("Debug");
    dialog.initAllPages();
    dialog.OnOK();
    EXPECT_EQ(dialog.result, SETTINGS_OK);
    EXPECT_TRUE(prompts.questions.empty());
}

TEST_F(SettingsTest, CancelLeavesTheProjectUntouched) {
    Project* p = create();
    ASSERT_NE(p, nullptr);
    p->setModified(false);
    ToolSettings dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // Changes the dialog's working copy; the project's own Debug keeps "false" because OnCancel
    // does no copy-back.
    dialog.getToolList("Debug")->setOption("Compiler", "optlink", "true");
    dialog.OnCancel();
    EXPECT_EQ(dialog.result, SETTINGS_CANCEL);
    EXPECT_EQ(p->findConfiguration("Debug")->optionText("Compiler", "optlink"), "false");
    EXPECT_FALSE(p->isModified());
}

TEST_F(SettingsTest, ARefusingPageKeepsTheComboOnItsConfigurationAndOkOpen) {
    ASSERT_NE(create(), nullptr);
    bool refuse = false;
    RefusingPage* made = nullptr;
    // Has to be registered before OnInitDialog, which is when createPages looks for makers.
    ToolSettings::registerPageMaker(PAGE_LINK_WARNINGS, [&] {
        auto page = std::make_unique<RefusingPage>(&refuse);
        // Keeps a plain pointer for the checks, since ownership moves to the dialog on return.
        made = page.get();
        return page;
    });
    ToolSettings dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    // The maker refers to locals of this test, so it must not stay registered; the page already
    // made remains with the dialog.
    ToolSettings::unregisterPageMaker(PAGE_LINK_WARNINGS);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->inits, 1);
    ASSERT_EQ(dialog.combo[1], "Release");
    refuse = true;
    // Storing the outgoing Debug fails, so the dialog returns to index 0, brings the refusing page
    // to the front and reloads nothing: inits stays at 1.
    dialog.onConfigurationSelected(1);
    EXPECT_EQ(dialog.currentName, "Debug");
    EXPECT_EQ(dialog.comboSelection, 0);
    EXPECT_EQ(dialog.activePage, PAGE_LINK_WARNINGS);
    EXPECT_EQ(made->inits, 1);
    // OnOK leaves before the copy-back when a page refuses, so the result is still
    // SETTINGS_RUNNING.
    dialog.OnOK();
    EXPECT_EQ(dialog.result, SETTINGS_RUNNING);
    refuse = false;
    dialog.onConfigurationSelected(1);
    EXPECT_EQ(dialog.currentName, "Release");
    EXPECT_EQ(made->inits, 2);
}

// The notice shows for 59 ticks and is empty on the 60th, so 120 ticks give two blanks, at 60 and
// 120.
TEST_F(SettingsTest, TheNoticeBlanksForOneTickInSixty) {
    ASSERT_NE(create(), nullptr);
    ToolSettings dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.setMessageText("Note\nsecond line");
    int blank = 0;
    for (int tick = 1; tick <= 120; ++tick) {
        dialog.OnTimer(102);
        if (dialog.shownMessage.empty()) {
            ++blank;
            EXPECT_EQ(tick % 60, 0) << tick;
        } else {
            EXPECT_EQ(dialog.shownMessage, "Note\nsecond line");
        }
    }
    EXPECT_EQ(blank, 2);
    dialog.OnTimer(7);  // another timer: nothing
    // Tick 120 reset the counter to 0, and a foreign timer id returns before counting.
    EXPECT_EQ(dialog.ticks(), 0u);
    EXPECT_TRUE(dialog.showPage(PAGE_ASSEMBLER));  // showing a page clears the notice
    // One tick into a new round the notice would be visible again if showPage had not cleared it.
    dialog.OnTimer(102);
    EXPECT_EQ(dialog.shownMessage, "");
}

TEST_F(SettingsTest, WithoutAProjectTheDialogStaysEmpty) {
    ToolSettings dialog;
    EXPECT_FALSE(dialog.OnInitDialog());
    EXPECT_TRUE(dialog.pages().empty());
    // There is no current working copy, so OnOK returns at once and the dialog does not end.
    dialog.OnOK();
    EXPECT_EQ(dialog.result, SETTINGS_RUNNING);
}

}  // namespace

namespace {

using namespace settingstest;

class RecordingHelp : public IHelpBrowser {
public:
    bool showContext(unsigned id) override {
        ids.push_back(id);
        return true;
    }
    std::vector<unsigned> ids;
};

TEST_F(SettingsTest, HelpOpensTheTopicOfThePageInFront) {
    ASSERT_NE(create(), nullptr);
    RecordingHelp help;
    setHelpBrowser(&help);
    ToolSettings dialog;
    ASSERT_TRUE(dialog.OnInitDialog());
    ASSERT_TRUE(dialog.showPage(PAGE_GENERAL));
    EXPECT_TRUE(dialog.onHelp());
    ASSERT_TRUE(dialog.showPage(PAGE_CODEGEN));
    EXPECT_TRUE(dialog.onHelp());
    // The recorder is a local of this test, so it is withdrawn before it goes out of scope.
    setHelpBrowser(nullptr);
    EXPECT_EQ(help.ids, (std::vector<unsigned>{0x200F8, 0x20000 + 184}));
    EXPECT_FALSE(dialog.onHelp());  // the stand-in has no help book
}

}  // namespace

namespace {

using namespace settingstest;

// No option differs here; the question comes solely from the changed state of the current target.
TEST_F(SettingsTest, AChangedCurrentTargetAloneAsksForARebuildAndIsSaved) {
    Project* p = create();
    ASSERT_NE(p, nullptr);
    p->selectTargetAndDebugTool();
    XtTargetRegistry* targets = ide->config()->getTargetRegistry();
    XtTarget* installed = targets->getCurrentTarget();
    if (!installed) GTEST_SKIP() << "the installation has no target for the CPU";
    // An installed target is never changed in place: the set-up works on a
    // copy in the project, which becomes the current target.
    ASSERT_TRUE(targets->copyTarget("MyBoard", p->getDirectory(true), installed, false));
    XtTarget* target = targets->getTarget("MyBoard");
    ASSERT_NE(target, nullptr);
    // Saved first so that the later isChanged can only stem from the edit below.
    ASSERT_TRUE(target->save(true));
    ASSERT_TRUE(targets->setCurrentTarget("MyBoard"));
    ToolSettings dialog;
    int posted = -1;
    dialog.postRebuild = [&](int level) { posted = level; };
    prompts.questionAnswer = XPROMPT_ANSWER_YES;
    ASSERT_TRUE(dialog.OnInitDialog());
    // What the Debugger page's set-up dialogs do to a target.
    int frequency = 0;
    ASSERT_TRUE(target->getIntValue(2091, frequency));
    // The new value differs from the old one and is kept as decimal text to look for in the saved
    // file.
    const std::string changed = std::to_string(frequency + 1000);
    ASSERT_TRUE(target->setIntValue(2091, frequency + 1000, true));
    ASSERT_TRUE(target->isChanged());
    dialog.OnOK();
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(posted, CHANGE_REBUILD);
    // OK has to save the target after asking, since the changed state that raised the level is
    // gone once it is saved.
    EXPECT_FALSE(targets->getCurrentTarget()->isChanged());
    std::ifstream saved(target->getFilePath());
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(changed), std::string::npos);
}

}  // namespace
