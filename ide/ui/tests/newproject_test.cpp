// The New Project dialog, the wizard frame and the new-project wizard's
// pages, driven headless over a test installation: the path checks and
// their messages, the lists, the frame's navigation and help, the build
// options and memory ranges read and written, and a whole run that makes
// a project whose configurations all carry the wizard's choices.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "composer.h"
#include "configuration.h"
#include "headless.h"
#include "newprojectwizard.h"
#include "option.h"
#include "project.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"

namespace {

using namespace uitest;

// Stands in for the user: a prompt is kept in shown and kinds, and the call returns true at once,
// so a test runs on without waiting for an answer.
class Messages : public XPromptQuietHandler {
public:
    bool showMessage(const std::string& text, int kind) override {
        shown.push_back(text);
        kinds.push_back(kind);
        return true;
    }
    std::vector<std::string> shown;
    std::vector<int> kinds;
};

// Streams the whole file into a string through its buffer. A file that cannot be opened gives an
// empty string, which the npos checks in SetUp then turn into a test failure.
std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A test installation whose VexaR26 offers two memory models and
// whose tools file names the wizard's help folder.
class WizardTest : public ::testing::Test {
protected:
    // Edits three files of the installation first and builds the HeadlessIde last, so whatever the
    // IDE reads while starting already holds the edits. The order matters: a later edit could miss
    // data that was loaded by then.
    void SetUp() override {
        const fs::path config = install.root / "config";
        std::string cpu = readFile(config / "VexaR26.tcpu");
        const std::size_t at = cpu.find("<Memory>");
        ASSERT_NE(at, std::string::npos);
        // "<Memory>" is 8 characters long, so the models go in right behind the opening tag. The
        // closing bracket in the search text keeps it from matching "<MemoryModels>".
        cpu.insert(at + 8,
                   "<MemoryModels><Model name=\"small\"><spacePrefix>D</spacePrefix></Model>"
                   "<Model name=\"large\"><spacePrefix>D</spacePrefix></Model></MemoryModels>\n");
        // Removing the entry first makes the stream below create a new file. If the entry is a
        // link, the file it leads to keeps its content.
        fs::remove(config / "VexaR26.tcpu");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything reads it again.
        std::ofstream(config / "VexaR26.tcpu") << cpu;
        // The family's shared model would stand in for the CPU's own.
        std::string family = readFile(config / "DefaultCpuConfigs.xml");
        // The opening tag is searched without its bracket so that one with attributes matches too.
        const std::size_t from = family.find("<MemoryModels");
        const std::size_t to = family.find("</MemoryModels>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        // "</MemoryModels>" has 15 characters, so the count to + 15 - from takes in the closing
        // tag and leaves no stray end tag in the XML.
        family.erase(from, to + 15 - from);
        fs::remove(config / "DefaultCpuConfigs.xml");
        std::ofstream(config / "DefaultCpuConfigs.xml") << family;
        std::string tools = readFile(config / "Draxi_tools.ini");
        fs::remove(config / "Draxi_tools.ini");
        // Backslashes and no trailing separator, as an older file has it.
        const std::size_t path = tools.find("Path=wizardhelp");
        ASSERT_NE(path, std::string::npos);
        // "Path=wizardhelp" is 15 characters, replaced whole. The file then holds one backslash,
        // help\wizard, which the frame test expects to find again as help/wizard/ in the help
        // address.
        tools.replace(path, 15, "Path=help\\wizard");
        std::ofstream(config / "Draxi_tools.ini") << tools;
        ide = std::make_unique<HeadlessIde>(false);
        CoreRef core;
        // The router gets the address of a fixture member, so TearDown has to take it out again
        // before the fixture is destroyed.
        core->getPromptRouter()->addHandler(&messages);
    }
    // The host goes first, as the lambdas set by a test capture that test's locals by reference
    // and those are gone by now. The handler is removed while the IDE still exists, and the inner
    // block ends the CoreRef before the IDE is destroyed.
    void TearDown() override {
        setWizardHost(nullptr);
        {
            CoreRef core;
            core->getPromptRouter()->removeHandler(&messages);
        }
        ide.reset();
    }
    // Makes a VexaR26 project in the installation's temporary folder and fetches it back from the
    // registry by the same path. It returns null when creation fails or the registry's object is
    // not a Project, so callers assert on the result before using it. The tests don't delete the
    // pointer.
    Project* create(const std::string& name, const std::string& buildType, const std::string& type = "Standard") {
        ProjectParams params(buildType, type);
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        const std::string path = (fs::path(install.dir.path()) / name).string();
        if (!projects->createProject(path, "VexaR26", true, true, false, &params)) return nullptr;
        return dynamic_cast<Project*>(projects->getProject(path));
    }
    // The value comes back through v, which starts empty, so an option that getOption leaves
    // unfilled reads as "" in the comparisons. The call's own result is not looked at.
    static std::string option(Configuration* c, const char* tool, const char* key) {
        std::string v;
        c->getOption(tool, key, v);
        return v;
    }

    // Declared first, so it is complete when SetUp edits its files and is destroyed after the
    // other members.
    Installation install;
    ToolkitScope ui;
    // Built in SetUp rather than with the fixture, because the configuration files must be edited
    // beforehand.
    std::unique_ptr<HeadlessIde> ide;
    // As the last member it is destroyed first, one more reason why TearDown must unregister it.
    Messages messages;
};

// --------------------------------------------------------------------------
// New Project dialog

TEST_F(WizardTest, NewProjectPathsAreCheckedWithTheirOneMessage) {
    const std::string chars =
        "Project names may not include the following characters:\n\n(, ), $, &, +, [, ], and comma\n\n"
        "Please use a different name.";
    // An empty name has its own text. Relative paths, and paths ending in a separator, "." or
    // "..", share the invalid-path text. The forbidden characters count only in the last part:
    // /srv/blinky(2) fails while /my(dir)/blinky passes.
    const struct {
        const char* typed;
        std::string message;  // "" when the path passes
    } cases[] = {
        {"", kNewProjectNoName},
        {"blinky", kNewProjectInvalidPath},
        {"work/blinky", kNewProjectInvalidPath},
        {"/srv/", kNewProjectInvalidPath},
        {"/srv/.", kNewProjectInvalidPath},
        {"/srv/..", kNewProjectInvalidPath},
        {"/srv/blinky", ""},
        {"\\work\\blinky", ""},
        {"/srv/blinky(2)", chars},
        {"/srv/a,b", chars},
        {"/my(dir)/blinky", ""},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a size of 1 below means this path alone raised exactly
        // one message.
        messages.shown.clear();
        NewProjectDlg dialog;
        dialog.nameText = c.typed;
        const int result = dialog.OnOK();
        if (c.message.empty()) {
            EXPECT_EQ(result, 1) << c.typed;
            EXPECT_TRUE(messages.shown.empty()) << c.typed;
            // Also covers the backslash case: \work\blinky is accepted and its projectPath starts
            // with a forward slash.
            EXPECT_EQ(dialog.projectPath.front(), '/') << c.typed;
        } else {
            EXPECT_EQ(result, 0) << c.typed;
            ASSERT_EQ(messages.shown.size(), 1u) << c.typed;
            EXPECT_EQ(messages.shown[0], c.message) << c.typed;
            EXPECT_EQ(messages.kinds[0], 1);
            EXPECT_EQ(dialog.nameText, c.typed) << "the input stays";
        }
    }
}

TEST_F(WizardTest, NewProjectListsFamilyChangeAndBuildType) {
    NewProjectDlg dialog;
    dialog.onInitDialog();
    // The dialog opens with a folder ending in a separator, so the user can type the project's
    // name straight behind it.
    EXPECT_EQ(dialog.nameText.back(), '/');
    EXPECT_EQ(dialog.families.selectedText(), "Vexa");
    // The family's CPUs sorted; the tools file's default CPU chosen.
    EXPECT_EQ(dialog.cpus.items, (std::vector<std::string>{"VexaN44", "VexaP53", "VexaR17", "VexaR26", "VexaR35"}));
    EXPECT_EQ(dialog.cpus.selectedText(), "VexaP53");
    EXPECT_FALSE(dialog.projectTypes.items.empty());
    EXPECT_GE(dialog.projectTypes.findExact("Standard"), 0);
    EXPECT_EQ(dialog.buildTypes.selectedText(), "Executable");
    // A family change picks the alphabetically first CPU, not the default.
    dialog.onFamilyChanged();
    EXPECT_EQ(dialog.cpus.selectedText(), "VexaN44");

    // Setting selected only changes the list's state. The test calls the matching handler itself,
    // as the toolkit would after a click.
    dialog.buildTypes.selected = dialog.buildTypes.findExact("Static Library");
    dialog.onBuildTypeChanged();
    EXPECT_FALSE(dialog.continueEnabled);
    dialog.nameText = "/srv/lib1";
    // The path is valid here, so the 0 comes from the build type: a static library cannot go on to
    // the wizard, yet OnOK accepts the same input.
    EXPECT_EQ(dialog.onContinue(), 0);
    EXPECT_EQ(dialog.OnOK(), 1) << "Finish stays available";
    dialog.buildTypes.selected = dialog.buildTypes.findExact("Executable");
    dialog.onBuildTypeChanged();
    EXPECT_TRUE(dialog.continueEnabled);
    // No handler is called for this choice, so the cpuName checked below shows that onContinue
    // reads the list itself. The name typed for the library is still in place and passes the check
    // again.
    dialog.cpus.selected = dialog.cpus.findExact("VexaR26");
    EXPECT_EQ(dialog.onContinue(), NEWPROJ_RESULT_CONTINUE);
    EXPECT_EQ(dialog.cpuName, "VexaR26");
    EXPECT_EQ(dialog.buildType, "Executable");
}

// --------------------------------------------------------------------------
// The frame

class FakePage : public WizardPageBase {
public:
    explicit FakePage(std::string help = "") : WizardPageBase(500), help(std::move(help)) {}
    bool load(Project*, Configuration*) override {
        ++loads;
        return true;
    }
    bool store(Project*, Configuration*) override {
        ++stores;
        // Reports the same pair on each store, so the number of entries collected by the frame
        // equals the number of stores.
        noteChangedOption("Linker", "rom");
        return true;
    }
    std::string getHelpPage() const override { return help; }
    bool canLeave() override { return leave; }
    std::string help;
    bool leave = true;
    int loads = 0, stores = 0;
};

TEST_F(WizardTest, FrameNavigationButtonsAndHelp) {
    Project* project = create("nav.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    {
        // With a single page there is nowhere to go, so Back and Next are hidden rather than just
        // disabled, and Finish is available at once.
        FakePage only("one.html");
        WizardDlg frame(project, project->getActiveConfigurationName());
        frame.addPage(&only, "Create Target", 432);
        frame.onInitDialog(nullptr);
        EXPECT_FALSE(frame.backVisible);
        EXPECT_FALSE(frame.nextVisible);
        EXPECT_TRUE(frame.finishEnabled);
    }
    // The frame is handed the addresses of its pages. Declaring them ahead of it means they are
    // destroyed after it.
    FakePage a("a.html"), b, c("c.html");
    WizardDlg frame(project, project->getActiveConfigurationName());
    frame.addPage(&a, "Step 1 - A", 1);
    frame.addPage(&b, "Step 2 - B", 2);
    frame.addPage(&c, "Step 3 - C", 3);
    frame.onInitDialog(nullptr);
    // All three pages load when the dialog opens, not when each is first shown. Finish can
    // therefore store pages the user never visited.
    EXPECT_EQ(a.loads + b.loads + c.loads, 3);
    EXPECT_EQ(frame.subtitle, "Step 1 - A");
    EXPECT_FALSE(frame.backEnabled);
    EXPECT_TRUE(frame.nextEnabled);
    // The Markup Path with backslashes, no trailing separator.
    const std::string base = "file://" + (install.root / "bin").string() + "/help/wizard/";
    EXPECT_EQ(frame.helpText, base + "a.html");
    frame.onNext();
    EXPECT_EQ(frame.helpText, base + "wizard.html") << "a page without help gets the wizard's";
    // The frame is on page 1 after the Next above. With leave off, onBack must ask canLeave and
    // stay there, so going back is guarded like going forward.
    b.leave = false;
    frame.onBack();
    EXPECT_EQ(frame.currentPage, 1) << "a page that may not be left stays";
    b.leave = true;
    frame.onNext();
    EXPECT_EQ(frame.subtitle, "Step 3 - C");
    EXPECT_TRUE(frame.backEnabled);
    EXPECT_FALSE(frame.nextEnabled);
    // Called on a page, but it acts on the frame that holds it: all three buttons go off together,
    // whatever the position would allow.
    c.enableNavigation(false);
    EXPECT_FALSE(frame.backEnabled || frame.nextEnabled || frame.finishEnabled);
    c.enableNavigation(true);
    frame.onCancel();
    EXPECT_EQ(frame.result, WIZARD_RESULT_CANCEL);
    // Cancelling calls no store at all, so neither the configuration nor the list of changed
    // options is touched.
    EXPECT_EQ(a.stores + b.stores + c.stores, 0);
    EXPECT_TRUE(frame.changedOptions.empty());
}

TEST_F(WizardTest, FinishStoresEveryPageAndCollectsTheChangedOptions) {
    Project* project = create("fin.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    FakePage a, b;
    WizardDlg frame(project, project->getActiveConfigurationName());
    frame.addPage(&a, "1", 1);
    frame.addPage(&b, "2", 2);
    frame.onInitDialog(nullptr);
    // Finish is pressed on the first page, and b is stored although it was never in front.
    frame.onFinish();
    EXPECT_EQ(frame.result, WIZARD_RESULT_FINISH);
    EXPECT_EQ(a.stores + b.stores, 2);
    // Both pages note the pair Linker and rom, and two entries remain: the frame appends without
    // merging duplicates.
    EXPECT_EQ(frame.changedOptions.size(), 2u);
    // Without a configuration of that name nothing loads or stores.
    FakePage lost;
    WizardDlg none(project, "NoSuchConfiguration");
    none.addPage(&lost, "1", 1);
    none.onInitDialog(nullptr);
    none.onFinish();
    EXPECT_EQ(lost.loads + lost.stores, 0);
}

// --------------------------------------------------------------------------
// Build options

TEST_F(WizardTest, BuildOptionsReadAndWriteTheirOptions) {
    Project* project = create("opt.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    Configuration* c = project->getActiveConfiguration();
    // The lower-case value counts as the standard startup code when read, and is written back
    // below as "Standard".
    c->setOption("Linker", "startuptype", "standard");
    // The option holds only a letter: "L" selects Large on loading, and choosing Small writes "S".
    c->setOption("Compiler", "model", "L");
    WizardPageBuildOptions page;
    WizardDlg frame(project, c->getName());
    frame.addPage(&page, "Step 1 - Build options", IDD_WIZARD_BUILD_OPTIONS);
    frame.onInitDialog(nullptr);
    EXPECT_TRUE(page.startupCheck);
    EXPECT_TRUE(page.cRuntimeCheck);
    EXPECT_TRUE(page.fpLibraryCheck);
    // SetUp names the models "small" and "large"; the page capitalises them and leaves them
    // unsorted, as sorting would put Large first.
    EXPECT_EQ(page.memoryModels.items, (std::vector<std::string>{"Small", "Large"})) << "in the CPU data's order";
    EXPECT_EQ(page.memoryModels.selectedText(), "Large");
    EXPECT_TRUE(page.memoryModel.visible);
    // The Vexa family has no frame-kind choice.
    EXPECT_FALSE(page.frameKindLabel.visible || page.staticFrames.visible || page.dynamicFrames.visible);

    // Switching the run-time library off must also clear and disable the floating-point box, since
    // the page does not offer that library without it.
    page.cRuntimeCheck = false;
    page.onCRuntime();
    EXPECT_FALSE(page.fpLibrary.enabled);
    EXPECT_FALSE(page.fpLibraryCheck);
    page.memoryModels.selected = 0;
    frame.onFinish();
    EXPECT_EQ(option(c, "Linker", "startuptype"), "Standard");
    EXPECT_EQ(option(c, "Linker", "fplib"), "None");
    EXPECT_EQ(option(c, "Linker", "usecrun"), "false");
    EXPECT_EQ(option(c, "Compiler", "model"), "S");
    EXPECT_EQ(option(c, "Compiler", "optlink"), "false") << "written with the loaded value";
    // The frame keeps changes as pairs of tool and key, and each of these three must be among them
    // for the choice to be known as changed.
    for (const char* key : {"startuptype", "usecrun", "fplib"})
        EXPECT_NE(std::find(frame.changedOptions.begin(), frame.changedOptions.end(),
                            std::make_pair(std::string("Linker"), std::string(key))),
                  frame.changedOptions.end())
            << key;
}

TEST_F(WizardTest, FloatingPointWithoutTheRunTimeLibraryIsWrittenNone) {
    Project* project = create("fp.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    Configuration* c = project->getActiveConfiguration();
    // The two options contradict each other on purpose. The page shows the floating-point box
    // ticked but disabled, and storing settles the conflict by writing "None", even though the
    // user touched nothing.
    c->setOptionBool("Linker", "usecrun", false);
    c->setOption("Linker", "fplib", "Real");
    c->setOption("Compiler", "model", "Q");
    WizardPageBuildOptions page;
    WizardDlg frame(project, c->getName());
    frame.addPage(&page, "1", IDD_WIZARD_BUILD_OPTIONS);
    frame.onInitDialog(nullptr);
    EXPECT_TRUE(page.fpLibraryCheck);
    EXPECT_FALSE(page.fpLibrary.enabled);
    EXPECT_EQ(page.memoryModels.selected, 0) << "no model of that letter: the first";
    frame.onFinish();
    EXPECT_EQ(option(c, "Linker", "fplib"), "None");
}

// --------------------------------------------------------------------------
// Target memory configuration

TEST_F(WizardTest, MemoryRangesAreShownCheckedAndStored) {
    Project* project = create("mem.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    Configuration* c = project->getActiveConfiguration();
    WizardPageTargetOptions page;
    WizardDlg frame(project, c->getName());
    frame.addPage(&page, "Step 2 - Target Memory Configuration", IDD_WIZARD_TARGET_OPTIONS);
    frame.onInitDialog(nullptr);
    // "Spaces" ROM,RAM: the two, in the CPU data's order.
    ASSERT_EQ(page.spaceCount, 2);
    EXPECT_EQ(page.spaceNames[0], "ROM");
    // Slot i of spaceNames, rangeTexts and rangeEdits describes the same memory space. The first
    // text covers 20000 hex addresses, the second 2000 hex, as both ends belong to the range.
    EXPECT_EQ(page.rangeTexts[0], "000000-01FFFF");
    EXPECT_EQ(page.spaceNames[1], "RAM");
    EXPECT_EQ(page.rangeTexts[1], "FFA000-FFBFFF");
    EXPECT_TRUE(page.rangeEdits[1].visible);
    EXPECT_FALSE(page.rangeEdits[2].visible) << "an empty slot is hidden";
    // Both link configurations of the tools file carry a name.
    EXPECT_TRUE(page.linkConfigShown);
    EXPECT_EQ(page.linkConfigItems, (std::vector<std::string>{"Standard", "All RAM"}));

    // An empty text and a comma-separated list pass. 1000-0FFF fails because its start lies above
    // its end, and 0-1000000 because it reaches past the CPU's valid range. The colon form passes
    // here but not in an Assembly Only project.
    const struct {
        const char* range;
        bool passes;
    } cases[] = {{"", true},
                 {"000000-00FFFF,010000-01FFFF", true},
                 {"1000-0FFF", false},
                 {"0:FFFF", true},
                 {"0-1000000", false}};
    for (const auto& t : cases) {
        messages.shown.clear();
        page.rangeTexts[0] = t.range;
        EXPECT_EQ(page.canLeave(), t.passes) << t.range;
        if (!t.passes) {
            ASSERT_EQ(messages.shown.size(), 1u);
            // rfind with position 0 can match only at the start, so a result of 0 means the
            // message begins with this text.
            EXPECT_EQ(messages.shown[0].rfind("The following memory spaces range values are invalid for the currently "
                                              "selected CPU:\n\n   Space: ROM, current value: ",
                                              0),
                      0u)
                << messages.shown[0];
            // The upper limit comes from the CPU data, so only the fixed words and the lower limit
            // are compared.
            EXPECT_NE(messages.shown[0].find(" , valid range: 0-"), std::string::npos) << messages.shown[0];
        }
    }
    // The last case left a rejected range in the slot, so a valid one is put in before the page is
    // stored.
    page.rangeTexts[0] = "000000-00FFFF";
    frame.onFinish();
    EXPECT_EQ(option(c, "Linker", "rom"), "000000-00FFFF");
    // The list shows the caption "Standard" while the option receives the lower-case "standard".
    EXPECT_EQ(option(c, "Linker", "linkconfig"), "standard");
}

TEST_F(WizardTest, AssemblyOnlyRangesAreCheckedForSyntaxAndAnUnusedSpaceKeepsItsText) {
    // The project type changes how ranges are checked: by their form alone, with no CPU limits in
    // the message.
    Project* project = create("asm.velmoraproj", "Executable", "Assembly Only");
    ASSERT_NE(project, nullptr);
    Configuration* c = project->getActiveConfiguration();
    Tool* linker = c->getToolList()->find("Linker");
    ASSERT_NE(linker, nullptr);
    // A space gets an in-use check box in place of its plain label when the linker has an option
    // made of its name and "inuse". It must be added before onInitDialog, where the page loads its
    // slots.
    linker->getOptions()->add(Option("raminuse", "true", "", CHANGE_BUILD));
    WizardPageTargetOptions page;
    WizardDlg frame(project, c->getName());
    frame.addPage(&page, "1", IDD_WIZARD_TARGET_OPTIONS);
    frame.onInitDialog(nullptr);
    ASSERT_EQ(page.spaceNames[1], "RAM");
    EXPECT_TRUE(page.inUseChecks[1].visible);
    EXPECT_FALSE(page.labelStatics[1].visible);
    // In turn: a start above its end, the colon form that other projects accept, and a single
    // address with no end.
    for (const char* bad : {"1000-0FFF", "0:FFFF", "1000"}) {
        messages.shown.clear();
        page.rangeTexts[0] = bad;
        EXPECT_FALSE(page.canLeave()) << bad;
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0], std::string("The following memory spaces range values are invalid:\n\n") +
                                         "   Space: ROM Invalid value specified: " + bad + "\n\nPlease correct them.");
    }
    page.rangeTexts[0] = "0-FFFF";
    page.spaceInUse[1] = 0;
    // The handler carries the cleared flag over to the edit field, which goes grey along with the
    // space.
    page.onUseSpaceClicked(1);
    EXPECT_FALSE(page.rangeEdits[1].enabled);
    page.rangeTexts[1] = "zz-1";  // not checked while unused
    EXPECT_TRUE(page.canLeave());
    frame.onFinish();
    // The unchecked text is still stored as typed, next to "false" for the in-use option, so
    // switching a space off does not lose its range.
    EXPECT_EQ(option(c, "Linker", "ram"), "zz-1");
    EXPECT_EQ(option(c, "Linker", "raminuse"), "false");
}

TEST(RangeOverlaps, EnclosingAndTouchingRangesAreFound) {
    // The map sorts by name, so RAM is reported before ROM however they are listed. 0-FFFF and
    // C000-1FFFF share C000 to FFFF. 0-7FFF and 8000-9FFF are neighbours with no common address,
    // and an empty text overlaps nothing.
    const struct {
        std::map<std::string, std::string> spaces;
        std::string found;
    } cases[] = {
        {{{"ROM", "0-FFFF"}, {"RAM", "C000-1FFFF"}}, "   Spaces RAM and ROM overlap\n"},
        // A range inside another overlaps it.
        {{{"ROM", "0-FFFF"}, {"RAM", "8000-9FFF"}}, "   Spaces RAM and ROM overlap\n"},
        {{{"ROM", "0-7FFF"}, {"RAM", "8000-9FFF"}}, ""},
        {{{"A", "0-FF,200-2FF"}, {"B", "280-290"}}, "   Spaces A and B overlap\n"},
        {{{"A", ""}, {"B", "0-FFFF"}}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(findRangeOverlaps(c.spaces), c.found);
}

// --------------------------------------------------------------------------
// The whole run

TEST_F(WizardTest, NewProjectRunCopiesTheChoicesIntoEveryConfiguration) {
    Project* project = create("blinky.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    std::vector<std::string> steps;
    // The host takes the place of the modal window: it gets the finished frame, plays the user's
    // part and returns the result that run acts on.
    setWizardHost([&](WizardDlg& frame) {
        frame.onInitDialog(nullptr);
        EXPECT_EQ(frame.title, "New Project Wizard");
        steps.push_back(frame.subtitle);
        // The casts rely on the order in which the wizard adds its pages: build options at 0,
        // target memory at 1.
        auto* build = dynamic_cast<WizardPageBuildOptions*>(frame.pages[0]);
        build->startupCheck = false;
        frame.onNext();
        steps.push_back(frame.subtitle);
        auto* memory = dynamic_cast<WizardPageTargetOptions*>(frame.pages[1]);
        memory->rangeTexts[1] = "FFA000-FFAFFF";
        frame.onFinish();
        return frame.result;
    });
    ASSERT_TRUE(NewProjectWizard::run(project));
    EXPECT_EQ(steps, (std::vector<std::string>{"Step 1 - Build options", "Step 2 - Target Memory Configuration"}));
    // The frame works on a single configuration, so finding both values in Debug and in Release
    // shows that run copied the changed options across.
    for (const char* name : {"Debug", "Release"}) {
        Configuration* c = project->findConfiguration(name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_EQ(option(c, "Linker", "startuptype"), "Included") << name;
        EXPECT_EQ(option(c, "Linker", "ram"), "FFA000-FFAFFF") << name;
    }
    // Cancel: the caller drops the project.
    setWizardHost([](WizardDlg& frame) {
        frame.onInitDialog(nullptr);
        frame.onCancel();
        return frame.result;
    });
    EXPECT_FALSE(NewProjectWizard::run(project));
    setWizardHost(nullptr);
    EXPECT_FALSE(NewProjectWizard::run(project)) << "no window: the wizard cannot open";
    Project* library = create("lib.velmoraproj", "Static Library");
    ASSERT_NE(library, nullptr);
    // Starts at -1, so a host that is never called fails the check instead of looking like an
    // empty frame.
    int pages = -1;
    // The page count is taken before onInitDialog, as the pages are already added when the host
    // receives the frame.
    setWizardHost([&](WizardDlg& frame) {
        pages = static_cast<int>(frame.pages.size());
        return WIZARD_RESULT_CANCEL;
    });
    NewProjectWizard::run(library);
    EXPECT_EQ(pages, 1) << "a library gets the build options only";
}

// --------------------------------------------------------------------------
// Name pages

TEST_F(WizardTest, ADuplicateNameShowsTheErrorOnTheNextAttemptWithTheNameKept) {
    Project* project = create("names.velmoraproj", "Executable");
    ASSERT_NE(project, nullptr);
    // One page object serves two frames in turn, and the name and error mark travel from the first
    // attempt to the second inside it.
    WizardTargetDlg page;
    page.setName("targetCreate.html");
    {
        WizardDlg frame(project, project->getActiveConfigurationName());
        frame.addPage(&page, "Create Target", IDD_WIZARD_TARGET_NAME);
        frame.onInitDialog(nullptr);
        EXPECT_FALSE(page.errorShown);
        EXPECT_TRUE(page.nameText.empty());
        // "targetCreate.html" is 17 characters long, so this compares the end of the address
        // without its folder.
        EXPECT_EQ(frame.helpText.substr(frame.helpText.size() - 17), "targetCreate.html");
        page.nameText = " Eval ";
        frame.onFinish();
    }
    // The blanks around the name stay: neither storing nor reading it back trims them.
    EXPECT_EQ(page.getName(), " Eval ");
    EXPECT_TRUE(page.placeInProjectDir);
    // Passing true here is what makes the next onInitDialog show the error. The page cannot find
    // the duplicate itself; the caller reports it between the two attempts.
    page.markNameValid(true);
    WizardDlg again(project, project->getActiveConfigurationName());
    again.addPage(&page, "Create Target", IDD_WIZARD_TARGET_NAME);
    again.onInitDialog(nullptr);
    EXPECT_TRUE(page.errorShown);
    EXPECT_EQ(page.nameText, " Eval ");

    WizardToolDlg tool;
    WizardDlg toolFrame(project, project->getActiveConfigurationName());
    toolFrame.addPage(&tool, "Create Debug Tool", IDD_WIZARD_TOOL_NAME);
    toolFrame.onInitDialog(nullptr);
    EXPECT_FALSE(tool.kinds.items.empty());
    toolFrame.onFinish();
    EXPECT_EQ(tool.kind, 3) << "the simulator until another kind is chosen";
}

}  // namespace
