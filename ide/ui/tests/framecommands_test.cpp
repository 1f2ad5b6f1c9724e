// The main frame's commands against the example project: Save Project,
// Clean and the rebuild question's actions, Export Makefile's name, the
// project listener moving with the active project, the suspend of a
// simulator session, the bars' help and the registry of open files that
// are not in the project.
#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <map>
#include <set>

#include "buildrun.h"
#include "debugdata.h"
#include "commandtable.h"
#include "framemenus.h"
#include "frametools.h"
#include "headless.h"
#include "helpbrowser.h"
#include "project.h"
#include "uiseams.h"
#include "ui_fixture.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetregistry.h"

namespace {

using namespace uitest;

// The menu bar as a list of menus of (command, text) entries, made from the
// frame's menu table: 0 a separator, -1 a submenu.
class FakeMenuBar : public IMenuBarEditor {
public:
    // Each fake copies the table, so edits made by one test's frame do not reach the menus of
    // another.
    FakeMenuBar() {
        for (const MenuDef& menu : mainMenu()) {
            menus.emplace_back();
            for (const MenuItemDef& item : menu.items) menus.back().push_back({item.id, item.text});
        }
    }
    int menuCount() override { return static_cast<int>(menus.size()); }
    int itemCount(int menu) override { return static_cast<int>(menus.at(menu).size()); }
    // A position past the end gives -1, the same value as a submenu, instead of throwing as
    // itemText does. itemCount checks the menu index first, which makes the unchecked lookup after
    // it valid.
    int itemCommand(int menu, int position) override {
        return position < itemCount(menu) ? menus[menu][position].first : -1;
    }
    std::string itemText(int menu, int position) override { return menus.at(menu).at(position).second; }
    void insertItem(int menu, int position, int command, const std::string& text) override {
        auto& m = menus.at(menu);
        // The position is limited to the end of the menu: 9 in a menu of four entries inserts at
        // 4. A negative position turns into a huge unsigned number and therefore appends as well.
        m.insert(m.begin() + std::min<std::size_t>(position, m.size()), {command, text});
    }
    void insertSeparator(int menu, int position) override { insertItem(menu, position, 0, ""); }
    // The position must name an existing entry, since erase does not check it.
    void deleteItem(int menu, int position) override { menus.at(menu).erase(menus.at(menu).begin() + position); }
    void enableCommand(int command, bool enable) override { enabled[command] = enable; }
    // A command that was never switched counts as enabled. The count is tested first so that
    // asking does not add a false entry to the map.
    bool isCommandEnabled(int command) override { return enabled.count(command) == 0 || enabled[command]; }
    // The commands of the menu whose first entry is the command.
    std::vector<int> commandsOf(int first) {
        // The menu is found by its first command, so the result is empty when another entry stands
        // in front of it.
        const int menu = findMenuByFirstCommand(*this, first);
        std::vector<int> commands;
        if (menu >= 0)
            for (const auto& item : menus[menu]) commands.push_back(item.first);
        return commands;
    }

    std::vector<std::vector<std::pair<int, std::string>>> menus;
    std::map<int, bool> enabled;
};

// Hands the frame a menu bar that the test can read afterwards. The fixture declares the view
// before the frame, so the menus outlive the frame that edits them.
class MenuFrameView : public FakeFrameView {
public:
    IMenuBarEditor* menuBar() override { return &menus; }
    FakeMenuBar menus;
};

// The lines posted to one page of the output.
struct PageLines : XIOutputBrokerListener {
    // The broker is given a pointer to this object, so a test has to remove the listener before it
    // goes out of scope.
    explicit PageLines(std::string page) : page(std::move(page)) {}
    bool messagePosted(const std::string& category, const XOutputMessage& message) override {
        if (category == page) lines.push_back(message.text);
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    std::string page;
    std::vector<std::string> lines;
};

// Opens a private copy of the example project in a full frame before each test, so tests may
// build, clean and rewrite its files freely.
class FrameCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        folder = install.copySum();
        ASSERT_TRUE(frame->openProject((folder / "sum.velmoraproj").string()));
        ui.toolkit.runPending();
    }
    void TearDown() override {
        // A build may still be running when a test ends. It is waited for, and what it queued is
        // run, before the frame and the ide are destroyed.
        waitForBuilds(30000);
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
    }
    // Looks the active project up on each call instead of keeping a pointer, because opening
    // another project closes the first one. The cast gives null when there is no such project.
    Project* project() {
        XProjectRegistry* projects = ide->config()->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    // A failed assertion here leaves only this helper and not the calling test, so callers check
    // for the output files themselves.
    void build() {
        frame->onBuild();
        ASSERT_TRUE(waitForBuilds(60000));
        ui.toolkit.runPending();
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    MenuFrameView view;
    std::unique_ptr<MainFrame> frame;
    fs::path folder;
};

TEST_F(FrameCommandsTest, SaveProjectRewritesAnUnchangedProject) {
    const fs::path file = folder / "sum.velmoraproj";
    const auto before = fs::last_write_time(file);
    // Without the pause a rewritten file could get the same time stamp as before on a file system
    // with coarse times, and the comparison below would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The project must be unchanged at this point, otherwise the newer time would not show that
    // the command writes without a reason to.
    ASSERT_FALSE(project()->isModified());
    frame->onSaveProject();
    EXPECT_GT(fs::last_write_time(file), before);
}

TEST_F(FrameCommandsTest, CleanAndTheRebuildQuestionDeleteWhatTheyName) {
    build();
    const fs::path debug = folder / "Debug";
    ASSERT_TRUE(fs::exists(debug / "sum.hex"));
    ASSERT_TRUE(fs::exists(debug / "sum.obj"));
    frame->onRebuildQuestion(0);  // nothing
    // Like 0, the answer 7 deletes nothing, and sum.hex is still there afterwards.
    frame->onRebuildQuestion(7);
    EXPECT_TRUE(fs::exists(debug / "sum.hex"));
    frame->onClean();
    ui.toolkit.runPending();
    EXPECT_FALSE(fs::exists(debug / "sum.hex"));
    EXPECT_FALSE(fs::exists(debug / "sum.obj"));
    const std::string page = frame->getOutputBar()->getPane(PANE_BUILD)->model().text();
    EXPECT_NE(page.find("Deleting intermediate files and output files for project 'sum - Debug'."), std::string::npos)
        << page;
    // Assembling changed: the objects of assembly sources and the outputs go,
    // then the build runs again.
    build();
    frame->onRebuildQuestion(2);
    // The build runs on its own after the question is answered, so sum.hex is looked for only once
    // the build has ended and its queued work is done.
    ASSERT_TRUE(waitForBuilds(60000));
    ui.toolkit.runPending();
    EXPECT_TRUE(fs::exists(debug / "sum.hex"));
}

TEST_F(FrameCommandsTest, ExportMakefileAppendsItsExtension) {
    // The fake toolkit answers the file dialog from this list. A name without an extension gets
    // .mak, while other.txt below keeps the one it has.
    ui.toolkit.filePaths = {(folder / "exported").string()};
    frame->onExportMakefile();
    EXPECT_TRUE(fs::exists(folder / "exported.mak"));
    ui.toolkit.filePaths = {(folder / "other.txt").string()};
    frame->onExportMakefile();
    EXPECT_TRUE(fs::exists(folder / "other.txt"));
    ui.toolkit.runPending();  // the check for files changed on disk
}

TEST_F(FrameCommandsTest, ExportedProjectsTakeTheirExtensionOnBothWays) {
    // Two answers are queued, one for each export call, and they are used in this order.
    ui.toolkit.filePaths = {(folder / "exported").string(), (folder / "kept.txt").string()};
    frame->onExportProject();
    frame->onExportProject();
    EXPECT_TRUE(fs::exists(folder / "exported.prx"));
    EXPECT_TRUE(fs::exists(folder / "kept.txt"));
    EXPECT_FALSE(fs::exists(folder / "kept.txt.prx"));
    // Import runs the script of the name with the extension.
    const struct {
        std::string chosen, line;
    } cases[] = {
        {"exported", "COMMAND: batch \"" + (folder / "exported.prx").string() + "\""},
        {"nothing", "Unable to run command file [" + (folder / "nothing.prx").string() + "] - file not found"},
    };
    // Both cases choose a name without its extension. Only exported.prx exists, from the export
    // above, so the first case reaches the batch command and the second reports the completed name
    // nothing.prx.
    for (const auto& c : cases) {
        PageLines command("Command");
        ide->config()->getOutputBroker()->addListener(&command);
        ui.toolkit.filePaths = {(folder / c.chosen).string()};
        frame->onImportProject();
        ui.toolkit.runPending();
        ide->config()->getOutputBroker()->removeListener(&command);
        ASSERT_FALSE(command.lines.empty()) << c.chosen;
        // The line end belongs to the posted text, so it is part of the comparison.
        EXPECT_EQ(command.lines[0], c.line + "\r\n");
    }
}

TEST_F(FrameCommandsTest, NewMemoryAndRegisterWindowsTakeTheFirstHiddenOfTen) {
    // Stands in for the debugger's bars: it starts from a given set of visible ids and records
    // each request to show one, so a test sees both which bar was chosen and that no second one
    // was touched.
    struct Bars : IDebugBarManager {
        bool isBarIdVisible(int id) override { return visible.count(id) != 0; }
        void showBarById(int id, bool show) override {
            shown.push_back(id);
            if (show) visible.insert(id);
        }
        std::set<int> visible;
        std::vector<int> shown;
    };
    // Both ends are included: ids(38100, 1, 9) gives 38101 to 38109, which leaves 38100 hidden.
    auto ids = [](int first, int from, int to) {
        std::set<int> set;
        for (int i = from; i <= to; ++i) set.insert(first + i);
        return set;
    };
    const struct {
        bool memory;
        std::set<int> visible;
        std::vector<int> shown;
    } cases[] = {
        {true, {}, {38100}},
        {true, ids(38100, 0, 9), {}},       // all ten: nothing
        {true, ids(38100, 1, 9), {38100}},  // the first hidden again
        {true, ids(38100, 0, 4), {38105}},
        {false, ids(38120, 0, 9), {}},
        {false, ids(38120, 0, 8), {38129}},
        {false, ids(38100, 0, 9), {38120}},  // the memory windows are not the registers'
    };
    // The lowest hidden id of the ten wins. With 38100 to 38104 visible the next memory window is
    // 38105, and with 38120 to 38128 visible the last register window, 38129, is taken.
    for (const auto& c : cases) {
        Bars bars;
        bars.visible = c.visible;
        setDebugBarManager(&bars);
        if (c.memory) frame->onNewMemoryWindow();
        else frame->onNewSfrWindow();
        // The manager points to an object of this loop pass, so it is cleared before that object
        // is destroyed.
        setDebugBarManager(nullptr);
        EXPECT_EQ(bars.shown, c.shown) << c.memory << " " << c.visible.size();
    }
}

TEST_F(FrameCommandsTest, AMissingHelpBookIsReportedWithItsFolder) {
    HelpBrowser help;
    // The folder is passed with its trailing slash, and the message repeats it exactly as given.
    help.setHelpFile("Missing.htb", folder.string() + "/");
    EXPECT_FALSE(help.showContext(76916));
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], "The Help file Missing.htb could not be located in path " + folder.string() + "/");
}

TEST_F(FrameCommandsTest, TheProjectListenerMovesWithTheActiveProject) {
    // The first project is closed when the second opens, and its memory may
    // hold the second: the two are told apart by their files.
    const std::string first = project()->getPathName();
    const fs::path other = fs::path(install.dir.path()) / "other";
    fs::create_directories(other);
    for (const char* f : {"sum.asm", "sum.velmoraproj"}) fs::copy_file(folder / f, other / f);
    ASSERT_TRUE(frame->openProject((other / "sum.velmoraproj").string()));
    ui.toolkit.runPending();
    Project* second = project();
    ASSERT_NE(second->getPathName(), first);
    EXPECT_EQ(frame->recentProjects().size(), 2u);
    // Changing the second project is what proves the listener moved: the view's list of
    // configurations can show "Extra" only if the frame hears of changes in the project that is
    // now active.
    second->addConfiguration("Extra");
    ui.toolkit.runPending();
    EXPECT_EQ(view.combo, (std::vector<std::string>{"Debug", "Release", "Extra"}));
}

TEST_F(FrameCommandsTest, WithTheSimulatorToolsHoldsOnlyTheChecksumApartFromCustomize) {
    // The Tools menu is read after the state is restored and the queued work has run, as
    // EmulatorFamilyTest does too. In the expected list 0 is the separator between the checksum
    // and the two fixed entries.
    frame->restoreState(SW_SHOWNORMAL);
    ui.toolkit.runPending();
    EXPECT_EQ(view.menus.commandsOf(ID_TOOLS_FILE_CHECKSUM),
              (std::vector<int>{ID_TOOLS_FILE_CHECKSUM, 0, ID_TOOLS_CUSTOMIZE, ID_TOOLS_OPTIONS}));
}

TEST_F(FrameCommandsTest, CommandFilesAreTakenAsNamedOrFromTheBinFolder) {
    // A script of the bin folder, named without a folder: the batch command
    // names it by its full path.
    const std::string inBin = coretest::writeFile((install.root / "bin" / "inbin.cmd").string(), "BUILD\n");
    const std::string missing = (folder / "missing.cmd").string();
    // The names with a quote or a line end do not exist as files either, yet they get their own
    // message, so the name is checked before the file is looked for. Either character would break
    // the quoted argument of the batch command.
    const struct {
        std::string name;
        std::string line;  // the first line of the Command page
    } cases[] = {
        {"nosuch.cmd", "Unable to run command file [nosuch.cmd] - file not found"},
        {missing, "Unable to run command file [" + missing + "] - file not found"},
        {"odd\"name.cmd", "Unable to run command file [odd\"name.cmd] - the name holds a quote or a line end"},
        {"two\nlines.cmd", "Unable to run command file [two\nlines.cmd] - the name holds a quote or a line end"},
        {"inbin.cmd", "COMMAND: batch \"" + inBin + "\""},
    };
    for (const auto& c : cases) {
        PageLines command("Command");
        ide->config()->getOutputBroker()->addListener(&command);
        frame->postRunCommandFile(c.name);
        // The request is only posted, so it runs here. The script inbin.cmd starts a build, which
        // has to end, with its queued work done, before the listener is removed.
        ui.toolkit.runPending();
        waitForBuilds(30000);
        ui.toolkit.runPending();
        ide->config()->getOutputBroker()->removeListener(&command);
        ASSERT_FALSE(command.lines.empty()) << c.name;
        EXPECT_EQ(command.lines[0], c.line + "\r\n");
    }
}

TEST_F(FrameCommandsTest, RefusedFilesAreCountedAndListedUpToTen) {
    // Ten and eleven are the two sides of the limit: ten refused files are still listed by name,
    // while eleven are only counted.
    for (const int refused : {10, 11}) {
        std::vector<std::string> chosen;
        for (int i = 0; i < refused; ++i)
            chosen.push_back(coretest::writeFile((folder / ("bad$" + std::to_string(i) + ".asm")).string(), " NOP\n"));
        // The count is part of the name, so the second pass adds a new file and not the member of
        // the first pass.
        const std::string good =
            coretest::writeFile((folder / ("good" + std::to_string(refused) + ".asm")).string(), " NOP\n");
        chosen.push_back(good);
        ui.toolkit.boxes.clear();
        // One dialog answer holds the whole selection, the refused files first and the acceptable
        // one last.
        ui.toolkit.selections = {chosen};
        frame->onAddFiles();
        ui.toolkit.runPending();
        ASSERT_EQ(ui.toolkit.boxes.size(), 1u) << refused;
        const std::string& text = ui.toolkit.boxes[0];
        EXPECT_EQ(text.rfind("Velmora was unable to add " + std::to_string(refused) + " file(s) to the project.", 0),
                  0u)
            << text;
        std::string list;
        if (refused <= 10) {
            list = "\n\nThe unsupported files follow:\n";
            for (int i = 0; i < refused; ++i) list += "    " + chosen[static_cast<std::size_t>(i)] + "\n";
        }
        // Compares everything after the brackets. For ten files that is the heading with one
        // indented line per file in the chosen order, and for eleven it has to be empty.
        EXPECT_EQ(text.substr(text.find("[ ]") + 3), list);
        // The acceptable file is added all the same.
        EXPECT_TRUE(project()->getFileRegistry()->getFile(good).checkValid()) << good;
    }
}

TEST(FrameConverterTest, AConverterOutsideTheBinFolderIsNotRun) {
    // Names the tools file could give: missing from bin/, or reaching out of it.
    for (const std::string name : {"tconv", "../tconv", "sub/tconv"}) {
        // Each name gets a fresh installation, because the tools file is changed below before the
        // ide is created.
        Installation install;
        const fs::path ini = install.root / "config" / "Draxi_tools.ini";
        std::string text = coretest::readFile(ini.string());
        // The file is removed before it is written again, so the new text goes into a file of this
        // installation even where the old one is a link.
        fs::remove(ini);
        // The entry goes directly behind the section's heading. The heading is eight characters
        // long with its line end, and it has to be present, since a failed search makes replace
        // throw.
        text.replace(text.find("[Tools]\n"), 8, "[Tools]\nTConvert=" + name + "\n");
        coretest::writeFile(ini.string(), text);
        ToolkitScope ui;
        auto ide = std::make_unique<HeadlessIde>(false);
        FakeFrameView view;
        MainFrame frame;
        ASSERT_TRUE(frame.onCreate(&view));
        setMainFrame(&frame);
        frame.onRunConverter();
        ui.toolkit.runPending();
        // The global pointer is cleared before the assertion, because a failed one leaves the
        // function and destroys the local frame.
        setMainFrame(nullptr);
        ASSERT_EQ(ui.toolkit.boxes.size(), 1u) << name;
        // The message is the same for all three names: it quotes the entry as written in the tools
        // file, with the bin folder as the place searched.
        EXPECT_EQ(ui.toolkit.boxes[0],
                  "The " + name + " utility could not be located in path " + (install.root / "bin").string() + "/");
    }
}

TEST_F(FrameCommandsTest, SuspendLeavesASimulatorSessionAlone) {
    struct Counting : XIOutputBrokerListener {
        bool messagePosted(const std::string& category, const XOutputMessage&) override {
            // The comparison adds one for a message on the Debugger page and nothing for other
            // pages.
            debugger += category == "Debugger";
            return true;
        }
        void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
        int debugger = 0;
    } counting;
    ide->config()->getOutputBroker()->addListener(&counting);
    frame->onPowerSuspend();  // the example's debug tool is the simulator
    ide->config()->getOutputBroker()->removeListener(&counting);
    EXPECT_EQ(counting.debugger, 0);
}

TEST_F(FrameCommandsTest, TheKernelIsUsedWhenTheConfigurationSaysSo) {
    // The answer follows the active configuration's option at once in both directions, without
    // saving or reopening the project.
    EXPECT_FALSE(frame->isTavikUsedByProject());
    Configuration* cfg = project()->getActiveConfiguration();
    ASSERT_NE(cfg, nullptr);
    // The example's CPU is one the shipped kernel serves.
    cfg->setOptionBool("Middleware", "usetavik", true);
    EXPECT_TRUE(frame->isTavikUsedByProject());
    cfg->setOptionBool("Middleware", "usetavik", false);
    EXPECT_FALSE(frame->isTavikUsedByProject());
}

TEST_F(FrameCommandsTest, HelpOfTheBars) {
    struct Help : IHelpBrowser {
        // Accepting each topic keeps a fallback out of the counts, so the one call for the help
        // file comes from the output bar itself.
        bool showContext(unsigned id) override {
            contexts.push_back(id);
            return true;
        }
        bool showHelpFile() override {
            ++files;
            return true;
        }
        std::vector<unsigned> contexts;
        int files = 0;
    } help;
    setHelpBrowser(&help);
    frame->getWorkspaceBar()->onHelp();
    frame->getOutputBar()->onHelp();
    setHelpBrowser(nullptr);
    EXPECT_EQ(help.contexts, (std::vector<unsigned>{76916}));
    EXPECT_EQ(help.files, 1);  // the output bar has no topic of its own
    int l = 0, t = 0, r = 0, b = 0;
    // Only the sum of the four borders is checked, not which side has how much.
    frame->getOutputBar()->borders(l, t, r, b);
    EXPECT_EQ(l + t + r + b, 4);
}

// A help book that knows some context numbers, and what it was asked.
struct BookOf : IHelpBrowser {
    explicit BookOf(std::vector<unsigned> known) : known(std::move(known)) {}
    bool showContext(unsigned id) override {
        asked.push_back(id);
        // A topic outside the known ones returns false, which is the answer that makes the caller
        // try its next choice. The request is recorded first, so failed attempts show up in the
        // list too.
        return std::find(known.begin(), known.end(), id) != known.end();
    }
    bool showHelpFile() override {
        asked.push_back(0);
        return true;
    }
    std::vector<unsigned> known, asked;  // 0: the front page
};

TEST(FrameHelpTest, TheFramesRequestIsMappedByWhereItWasMadeAndFallsBackToTheRequestThenTheFrontPage) {
    const std::vector<unsigned> all = {kFrameHelpContext, kPrintPreviewHelpContext, kFloatingWindowHelpContext,
                                       kOtherWindowHelpContext};
    struct Case {
        HelpRequestPlace place;
        std::vector<unsigned> known, asked;
    };
    // When the first flag is set, print preview wins whatever the others say. In the last row the
    // mapped topic and the request are the same, so it is asked for once and the front page
    // follows directly.
    const Case cases[] = {
        // The main window: its own topic.
        {{}, all, {kFrameHelpContext}},
        {{true, false, false}, all, {kPrintPreviewHelpContext}},
        {{true, true, true}, all, {kPrintPreviewHelpContext}},
        {{false, true, true}, all, {kFloatingWindowHelpContext}},
        {{false, true, false}, all, {kOtherWindowHelpContext}},
        // A mapped topic the book lacks: the request as made, then the front
        // page.
        {{false, true, false}, {kFrameHelpContext}, {kOtherWindowHelpContext, kFrameHelpContext}},
        {{false, true, false}, {}, {kOtherWindowHelpContext, kFrameHelpContext, 0}},
        {{}, {}, {kFrameHelpContext, 0}},
    };
    for (const Case& c : cases) {
        BookOf book(c.known);
        // True even for an empty book, because the front page at the end of the chain always
        // succeeds here.
        EXPECT_TRUE(showApplicationHelp(book, kFrameHelpContext, c.place));
        EXPECT_EQ(book.asked, c.asked);
    }
    // Another window's request is never mapped.
    BookOf book({});
    // The same place would send the frame's own request to the floating window's topic. This
    // number is asked for as it stands and then falls back to the front page.
    showApplicationHelp(book, 131530, {false, true, true});
    EXPECT_EQ(book.asked, (std::vector<unsigned>{131530, 0}));
}

TEST_F(FrameCommandsTest, F1InTheMainWindowAsksForTheFramesTopic) {
    BookOf book(std::vector<unsigned>{kFrameHelpContext});
    setHelpBrowser(&book);
    EXPECT_TRUE(frame->isCommandEnabled(ID_HELP_F1));
    EXPECT_TRUE(frame->onCommand(ID_HELP_F1));
    // Both commands lead to the same topic, hence the two equal entries below. No 0 follows them
    // because the book knows the topic.
    EXPECT_TRUE(frame->onCommand(ID_CONTEXT_HELP));
    setHelpBrowser(nullptr);
    EXPECT_EQ(book.asked, (std::vector<unsigned>{kFrameHelpContext, kFrameHelpContext}));
}

TEST_F(FrameCommandsTest, OpenFilesOutsideTheProjectAreTracked) {
    WorkspaceBar* bar = frame->getWorkspaceBar();
    const std::string outside = coretest::writeFile((folder / "notes.asm").string(), " NOP\n");
    bar->trackDocumentFile(outside);
    EXPECT_TRUE(bar->outsideFiles().getFile(outside).checkValid());
    bar->trackDocumentFile((folder / "sum.asm").string());  // a member is not tracked
    EXPECT_FALSE(bar->outsideFiles().getFile((folder / "sum.asm").string()).checkValid());
    bar->untrackDocumentFile(outside);
    EXPECT_FALSE(bar->outsideFiles().getFile(outside).checkValid());
    // A saved file that is in neither registry becomes a recent file.
    bar->touchDocumentFile(outside);
    EXPECT_TRUE(bar->outsideFiles().getFile(outside).checkValid());
    ASSERT_EQ(frame->recentFiles().size(), 1u);
    EXPECT_EQ(frame->recentFiles().front(), outside);
}

}  // namespace

namespace {

// The example on an emulator of its own: a debug tool file "Emu" of kind
// ethernetEmulator beside the installation's tools, chosen by the project;
// the CPU family's group becomes the one named (Tirra family 0, with its
// emulator description; Pella family 2), each with its tools file, or stays
// Draxi (family 1); with otp the family's CPUs program OTP parts.
class EmulatorFamilyTest : public FrameCommandsTest {
protected:
    // Left empty on purpose of order: the installation has to be changed before the ide reads it,
    // so the frame is created in start(), which each test calls first. The inherited TearDown
    // still applies.
    void SetUp() override {}
    void start(const std::string& group, bool otp = false) {
        const fs::path config = install.root / "config";
        const fs::path tools = install.root / "debugTools";
        // The tools folder is a link. It is replaced by a full copy so that Emu.xdt is written
        // into this installation and not into the folder the link points to.
        const fs::path from = fs::read_symlink(tools);
        fs::remove(tools);
        fs::copy(from, tools, fs::copy_options::recursive);
        coretest::writeFile((tools / "Emu.xdt").string(),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DebugTool name=\"Emu\" "
                            "xsi:type=\"DebugToolEthernetEmulator\" "
                            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
                            "  <commType>ethernetEmulator</commType>\n  <ipAddress>127.0.0.1</ipAddress>\n"
                            "  <port>4040</port>\n</DebugTool>\n");
        install.editConfig("DefaultCpuConfigs.xml", [&](std::string text) {
            // Puts ethernetEmulator behind the simulator in the list of allowed connections. The
            // searched text has to exist, since replace throws when the search fails.
            const std::string comm = "<commTypesAvailable>simulator,";
            text.replace(text.find(comm), comm.size(), comm + " ethernetEmulator,");
            if (otp) {
                const std::string endian = "<bigEndian readOnly=\"true\">false</bigEndian>";
                text.insert(text.find(endian) + endian.size(),
                            "<hasOtpProgramming readOnly=\"true\">true</hasOtpProgramming>");
            }
            return text;
        });
        install.setFamilyGroup(group);
        // The emulator description that family 0's trace and events need.
        if (group == "Tirra") coretest::writeFile((config / "tirra_emulator.xml").string(), "<Emulator/>\n");
        // And family 2's: the OTP device data.
        if (group == "Pella")
            coretest::writeFile((config / "OtpDevice.xml").string(),
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<OtpDevices/>\n");
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        folder = install.copySum();
        std::string project = coretest::readFile((folder / "sum.velmoraproj").string());
        const std::string simulator = "change-action=\"none\">Simulator<";
        // Replaces every occurrence, so no configuration is left on the simulator. The loop ends
        // because the new text does not contain the searched one.
        for (std::size_t at = project.find(simulator); at != std::string::npos; at = project.find(simulator))
            project.replace(at, simulator.size(), "change-action=\"none\">Emu<");
        coretest::writeFile((folder / "sum.velmoraproj").string(), project);
        ASSERT_TRUE(frame->openProject((folder / "sum.velmoraproj").string()));
        ui.toolkit.runPending();
        // Brings the menus up to date with the chosen tool and family, which listed() relies on.
        frame->restoreState(SW_SHOWNORMAL);
        ui.toolkit.runPending();
    }
    bool listed(int command) {
        std::vector<int> all;
        for (const auto& menu : view.menus.menus)
            for (const auto& item : menu) all.push_back(item.first);
        return std::find(all.begin(), all.end(), command) != all.end();
    }
};

TEST_F(EmulatorFamilyTest, OnFamilyOneTheEmulatorOffersTheFlashLoader) {
    start("Draxi");
    CoreRef core;
    ASSERT_NE(core->getDebugToolRegistry()->getCurrentTool(), nullptr);
    // The chosen tool is confirmed first: if the project had stayed on the simulator, the menu
    // check below would say nothing about the emulator.
    ASSERT_TRUE(core->getDebugToolRegistry()->getCurrentTool()->isEmulator());
    EXPECT_EQ(core->getCpuRegistry()->getFamilyNumber(), 1);
    EXPECT_TRUE(listed(ID_TOOLS_FLASH_LOADER));
}

TEST_F(EmulatorFamilyTest, OnFamilyTwoTheEmulatorOffersNoFlashLoaderAndNoCrc) {
    start("Pella");
    CoreRef core;
    ASSERT_NE(core->getDebugToolRegistry()->getCurrentTool(), nullptr);
    // This matters more for missing entries: with the simulator they are absent as well, so the
    // checks below would pass without testing the family.
    ASSERT_TRUE(core->getDebugToolRegistry()->getCurrentTool()->isEmulator());
    EXPECT_EQ(core->getCpuRegistry()->getFamilyNumber(), 2);
    EXPECT_FALSE(listed(ID_TOOLS_FLASH_LOADER));
    EXPECT_FALSE(listed(ID_TOOLS_CRC));
}

TEST_F(EmulatorFamilyTest, OtpProgrammingRunsStandaloneAndGivesTheVoltageBack) {
    start("Draxi", true);
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    ASSERT_NE(target, nullptr);
    std::string before, during;
    ASSERT_TRUE(target->getStringValue(2400, before));
    // The value must start as something else, otherwise neither the switch nor the return to the
    // old value could be seen.
    ASSERT_NE(before, "Standalone");
    EXPECT_TRUE(listed(ID_TOOLS_OTP));
    int runs = 0;
    // Takes the place of the dialog and reads the target's value while the dialog would be open,
    // the only moment at which the temporary setting is visible.
    DialogMakers::registerMaker(ID_TOOLS_OTP, [&](MainFrame&) {
        ++runs;
        target->getStringValue(2400, during);
        return IDOK;
    });
    frame->onOtpProgramming();
    // The maker refers to local variables of this test, so it is unregistered before they go out
    // of scope.
    DialogMakers::unregisterMaker(ID_TOOLS_OTP);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(during, "Standalone");
    std::string after;
    target->getStringValue(2400, after);
    EXPECT_EQ(after, before);
}

// Trace and Event System by family: families 0 and 2 their dialogs, family 1
// none. The frame asks the installation's own answer whether the family has
// the emulator's trace and events.
class IceState : public IDebuggerState {
public:
    bool isIceSupportedByFamily() override { return ::isIceSupported(false); }
    // The leading :: selects the free function. Without it the name would find this member, which
    // would then call itself without end.
    bool isIceSupported(bool checkTool) override { return ::isIceSupported(checkTool); }
};

class TraceFamilyTest : public EmulatorFamilyTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override {
        // The base class destroys the frame and the ide first, so the debugger state stays
        // available until nothing in them can ask for it.
        EmulatorFamilyTest::TearDown();
        setDebuggerState(nullptr);
    }
    IceState ice;
};

TEST_P(TraceFamilyTest, TraceAndEventsOpensTheDialogOfTheFamily) {
    const std::string group = GetParam();
    // Set before start(), because the menus are built there and the trace entry depends on this
    // answer.
    setDebuggerState(&ice);
    start(group);
    std::vector<int> opened;
    // Both dialogs get a maker, so opening the wrong one or both would show in the list. The loop
    // variable is captured by value, as each maker has to remember its own dialog.
    for (int dialog : {DIALOG_TIRRA_EVENTS, DIALOG_PELLA_EVENTS})
        DialogMakers::registerMaker(dialog, [&opened, dialog](MainFrame&) {
            opened.push_back(dialog);
            return IDCANCEL;
        });
    frame->onTraceAndEventSystem();
    for (int dialog : {DIALOG_TIRRA_EVENTS, DIALOG_PELLA_EVENTS}) DialogMakers::unregisterMaker(dialog);
    const std::vector<int> expected = group == "Tirra"   ? std::vector<int>{DIALOG_TIRRA_EVENTS}
                                      : group == "Pella" ? std::vector<int>{DIALOG_PELLA_EVENTS}
                                                         : std::vector<int>{};
    EXPECT_EQ(opened, expected);
    // The menu has to agree with the command: Draxi opens no dialog and has no entry, while the
    // other two have both.
    EXPECT_EQ(listed(ID_TOOLS_TRACE_AND_EVENTS), group != "Draxi");
}

// Covers the families 0, 1 and 2 in this order, each with its own installation and ide.
INSTANTIATE_TEST_SUITE_P(Families, TraceFamilyTest, ::testing::Values("Tirra", "Draxi", "Pella"));

}  // namespace
