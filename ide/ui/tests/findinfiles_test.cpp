// Find in Files headless: the search program's argument vector, the file
// types cut into patterns, the dialog's refusals, the folder memory kept in
// the options, and a real search through bin/velmoragrep into the Find in
// Files pages.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "findinfiles.h"
#include "findstate.h"
#include "headless.h"
#include "mainframe.h"
#include "outputbar.h"
#include "ui_fixture.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xupath.h"

namespace {

using namespace uitest;

TEST(FindInFilesArguments, TheSwitchesTextFolderAndPatternsAreOneElementEach) {
    FindInFilesFields f;
    f.findText = "init_uart";
    f.subFolders = true;
    f.folderText = "/srv";
    f.typeText = "*.c;*.h";
    EXPECT_EQ(FindInFiles::arguments("/t/bin/velmoragrep", f),
              std::vector<std::string>(
                  {"/t/bin/velmoragrep", "-n", "-s", "-F", "-i", "-S", "init_uart", "-p", "/srv/", "*.c", "*.h"}));
    // Whole word, letter case and sub-folders in their order; a quoted
    // text stays one argument; a text like a switch is marked.
    f.wholeWord = true;
    f.matchCase = true;
    f.subFolders = false;
    f.findText = "a\" -v \"b";
    f.folderText = "/srv/";
    EXPECT_EQ(FindInFiles::arguments("g", f),
              std::vector<std::string>({"g", "-n", "-s", "-F", "-w", "a\" -v \"b", "-p", "/srv//", "*.c", "*.h"}));
    f.findText = "-x";
    EXPECT_EQ(FindInFiles::arguments("g", f)[5], "--");
    EXPECT_EQ(FindInFiles::splitPatterns("*.c;;*.h;"), std::vector<std::string>({"*.c", "*.h"}));
    EXPECT_EQ(FindInFiles::splitPatterns("*.c; *.h"), std::vector<std::string>({"*.c", " *.h"}));
    EXPECT_EQ(FindInFiles::splitPatterns(";;"), std::vector<std::string>());
}

// A frame with a Find box, so that searched texts join the history.
class FrameWithFindBox : public FakeFrameView {
public:
    bool hasFindCombo() override { return true; }
    void clearFindCombo() override { combo.clear(); }
    void appendFindCombo(const std::string& t) override { combo.push_back(t); }
    int findComboCount() override { return static_cast<int>(combo.size()); }
    int findComboFindExact(const std::string& t) override {
        for (std::size_t i = 0; i < combo.size(); ++i)
            if (combo[i] == t) return static_cast<int>(i);
        return -1;
    }
    void selectFindCombo(int) override {}
    std::vector<std::string> combo;
};

class FindInFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        FindState::instance().reset();
        FindInFiles::resetMemory();
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        sum = install.copySum();
        // The working folder is one of the test's own (an earlier test's may
        // be gone).
        fs::current_path(sum);
    }
    void TearDown() override {
        fs::current_path(VELMORA_BUILD_DIR);
        FindInFiles::endSearch();
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
    }
    AppOptions* options() { return frame->appOptions(); }
    void setOption(const std::string& key, const std::string& value) {
        options()->setString("Search", key, value, false, std::string());
    }
    std::string option(const std::string& key) {
        return options()->getString("Search", key, "", !options()->hasIniFile(), std::string());
    }
    // The page's text once the search has written what the test waits for.
    std::string pageText(int pane, const std::string& until) {
        for (int i = 0; i < 200; ++i) {
            ui.toolkit.runPending();
            const std::string& text = view.output.panes[pane]->text;
            if (text.find(until) != std::string::npos) return text;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return view.output.panes[pane]->text;
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    FrameWithFindBox view;
    std::unique_ptr<MainFrame> frame;
    fs::path sum;
};

TEST_F(FindInFilesTest, RefusalsKeepTheDialogOpen) {
    FindInFiles dialog;
    dialog.onInitDialog();
    dialog.fields.findText = "ld";
    dialog.fields.typeText.clear();
    EXPECT_FALSE(dialog.run());
    dialog.fields.typeText = "*.asm";
    dialog.fields.folderText = (sum / "gone").string();
    EXPECT_FALSE(dialog.run());
    dialog.fields.folderText = sum.string();
    EXPECT_FALSE(dialog.run());  // the installation has no search program yet
    EXPECT_EQ(ui.toolkit.boxes,
              std::vector<std::string>({"You must provide search string, file type and valid folder.",
                                        "Folder '" + (sum / "gone").string() + "' does not exist!",
                                        "ERROR: Unable to find search utility [" + FindInFiles::programPath() + "]."}));
    EXPECT_EQ(option("FIF_Filter"), "");
}

TEST_F(FindInFilesTest, ASearchFillsItsPageAndItsLinesNameTheFiles) {
    fs::create_symlink(fs::path(VELMORA_BUILD_DIR) / "bin" / "velmoragrep", install.root / "bin" / "velmoragrep");
    FindInFiles dialog;
    dialog.onInitDialog();
    dialog.fields.findText = "ld";
    dialog.fields.typeText = "*.asm;*.inc";
    dialog.fields.folderText = sum.string();
    dialog.fields.subFolders = true;
    ASSERT_TRUE(dialog.run()) << (ui.toolkit.boxes.empty() ? "" : ui.toolkit.boxes.back());
    const std::string text = pageText(FindInFiles::kFindPane1, "sum.asm:21:");
    EXPECT_EQ(text.rfind("Searching for \"ld\" ...\n\n", 0), 0u) << text;
    EXPECT_NE(text.find("sum.asm:21:        LD      HL, squares"), std::string::npos) << text;
    EXPECT_EQ(frame->getOutputBar()->currentFindPane, FindInFiles::kFindPane1);
    auto* page = dynamic_cast<FindOutputCtrl*>(frame->getOutputBar()->getPane(FindInFiles::kFindPane1));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->searchFolder, sum.string() + "/");
    std::string file;
    int column = 0, line = 0;
    ASSERT_TRUE(page->parseLocation("sum.asm:21:        LD      HL, squares", file, column, line));
    EXPECT_EQ(fs::path(file).lexically_normal(), (sum / "sum.asm").lexically_normal());
    EXPECT_EQ(line, 21);
    EXPECT_EQ(FindState::instance().findHistory.front(), "ld");
    // The choices stay; "Output to pane 2" sends the next search there.
    EXPECT_EQ(option("FIF_Filter"), "*.asm;*.inc");
    EXPECT_EQ(option("FIF_Folder"), sum.string());
    EXPECT_EQ(option("FIF_SubFolders"), "1");
    FindInFiles again;
    again.onInitDialog();
    EXPECT_EQ(again.fields.typeText, "*.asm;*.inc");
    EXPECT_TRUE(again.fields.subFolders);
    EXPECT_EQ(again.fields.findText, "ld");
    again.fields.outputPane2 = true;
    again.fields.findText = "nothing like this";
    ASSERT_TRUE(again.run());
    EXPECT_EQ(pageText(FindInFiles::kFindPane2, "\n\n"), "Searching for \"nothing like this\" ...\n\n");
    EXPECT_EQ(frame->getOutputBar()->currentFindPane, FindInFiles::kFindPane2);
}

TEST_F(FindInFilesTest, TheFolderMemoryReadsSeventeenAndSkipsAVanishedFolder) {
    for (int i = 0; i < 20; ++i) setOption("Folder" + std::to_string(i), "/nowhere/f" + std::to_string(100 + i));
    options()->setInt("Search", "FolderCount", 20, false, std::string());
    setOption("FIF_Folder", "/nowhere/gone");
    FindInFiles dialog;
    dialog.onInitDialog();
    // 17 read, the remembered one listed but not chosen: the working folder is.
    EXPECT_EQ(dialog.fields.folderList.size(), 19u);
    EXPECT_EQ(dialog.fields.folderList.front(), "/nowhere/f100");
    EXPECT_NE(std::find(dialog.fields.folderList.begin(), dialog.fields.folderList.end(), "/nowhere/gone"),
              dialog.fields.folderList.end());
    EXPECT_EQ(dialog.fields.folderText, XuPath::currentDirectory(true));

    // With a count of 0 nothing is read, not even the last folder.
    FindInFiles::resetMemory();
    options()->setInt("Search", "FolderCount", 0, false, std::string());
    FindInFiles fresh;
    fresh.onInitDialog();
    EXPECT_EQ(fresh.fields.folderList, std::vector<std::string>({XuPath::currentDirectory(true)}));

    // A browsed folder comes back without its separators.
    fresh.browseFolder([&](const std::string&, std::string& chosen) {
        chosen = sum.string() + "//";
        return true;
    });
    EXPECT_EQ(fresh.fields.folderText, sum.string());
}

TEST_F(FindInFilesTest, TheHistoryAndTheProposedText) {
    FindState& state = FindState::instance();
    state.findHistory = {"init_uart", "init", "\tx", "LDIR"};
    state.findText = "LDIR";
    FindInFiles dialog;
    dialog.initialText = "proposed";
    dialog.onInitDialog();
    // A text that begins an entry already listed is left out; the proposed
    // text shows without joining the list.
    EXPECT_EQ(dialog.fields.findList, std::vector<std::string>({"init_uart", "LDIR"}));
    EXPECT_EQ(dialog.fields.findText, "proposed");
    FindInFiles plain;
    plain.onInitDialog();
    EXPECT_EQ(plain.fields.findText, "LDIR");
    EXPECT_EQ(plain.fields.typeText, "*.c;*.h;*.asm;*.s;*.src;*.inc");
}

}  // namespace
