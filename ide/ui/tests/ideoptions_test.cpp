// The Options sheet, driven headless with a main frame: the remembered page,
// pages that were never opened, the command history's size and Clear, the
// Debugger page's option-bit box and radix, and the File Types page's
// groups read from and written to the settings file.
#include <gtest/gtest.h>

#include "cmdrunner.h"
#include "headless.h"
#include "ideoptions.h"
#include "optionspageeditor.h"
#include "ui_fixture.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xuinifile.h"

namespace {

using namespace uitest;

class IdeOptionsTest : public ::testing::Test {
protected:
    // The order matters: the IDE is started first, then the frame is created on its view, and only
    // a frame that was created is made the global one. If the assertion fails, the test body is
    // skipped but TearDown still runs.
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        Core* core = Core::acquire();
        // The tests use this pointer after the release below, so they depend on the options living
        // on while the fixture's IDE is up.
        options = core->getAppOptions();
        Core::release();
    }
    // Queued work runs first, while the frame it may refer to still exists. The global pointer is
    // cleared before the frame is deleted, and the IDE goes last.
    void TearDown() override {
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
    }
    XuIniFile userIni() const { return XuIniFile(options->getUserFile()); }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    // Declared before the frame, which keeps a pointer to it from onCreate, so the view is
    // destroyed after the frame.
    FakeFrameView view;
    std::unique_ptr<MainFrame> frame;
    AppOptions* options = nullptr;
};

TEST_F(IdeOptionsTest, TheSheetRemembersItsPageAfterCancelAndFallsBackToTheFirst) {
    {
        OptionsPropertySheet sheet;
        EXPECT_EQ(sheet.pageNames(), (std::vector<std::string>{"General", "Editor", "Debugger", "File Types"}));
        sheet.OnInitDialog();
        // Pages count from 0 in the order of the names above, so 2 is the Debugger page.
        sheet.activatePage(2);
        sheet.onDestroy();  // Cancel
    }
    // The default of -1 is no page number, so a key that was never written cannot pass for a
    // remembered page.
    EXPECT_EQ(userIni().readInt("Settings", "OptionsPage", -1), 2);
    // The four pages are 0 to 3. A stored 9 matches none of them, and the sheet opens on page 0.
    userIni().writeInt("Settings", "OptionsPage", 9);
    OptionsPropertySheet sheet;
    sheet.OnInitDialog();
    EXPECT_EQ(sheet.activePage, 0);
}

TEST_F(IdeOptionsTest, HistorySizeIsHeldByTheSpinAndTheRunner) {
    OptionsPropertySheet sheet;
    sheet.OnInitDialog();
    OptionsPageGeneral& page = sheet.general;
    EXPECT_EQ(page.historyText, "15");
    // A positive delta lowers the number and a negative one raises it: 10 with -1 shows 11. The
    // result is held between 4 and 50, so 50 cannot rise, 4 cannot fall, and 99 lowered by one
    // still shows 50. An empty field ends at the lowest value, 4.
    const struct {
        const char* field;
        int delta;
        const char* shown;
    } spins[] = {{"50", -1, "50"}, {"4", 1, "4"}, {"10", -1, "11"}, {"10", 1, "9"}, {"", -1, "4"}, {"99", 1, "50"}};
    for (const auto& s : spins) {
        page.historyText = s.field;
        page.onHistorySpin(s.delta);
        EXPECT_EQ(page.historyText, s.shown) << s.field << " " << s.delta;
    }
    // An empty field is no new size: the count stays at the 15 the page opened with. Only the
    // page's own OnOK is called here, so the sheet can still be confirmed below.
    page.historyText = "";
    page.OnOK();
    EXPECT_EQ(page.historyCount, 15);
    page.historyText = "100";
    ASSERT_TRUE(sheet.onOK());
    EXPECT_EQ(frame->getCmdRunner()->getHistoryLimit(), 50) << "typed 100 keeps 50";
}

TEST_F(IdeOptionsTest, ClearEmptiesTheHistoryAtOnceAndUnopenedPagesChangeNothing) {
    CmdRunner* runner = frame->getCmdRunner();
    runner->addToHistory("go");
    runner->addToHistory("halt");
    // The tests flip the current values instead of setting fixed ones, so they hold whatever the
    // defaults are.
    const bool reload = options->autoReload;
    const bool tip = options->showDataTip;
    {
        OptionsPropertySheet sheet;
        sheet.activatePage(0);
        // Clear acts on the frame's runner directly, without waiting for OK, so the Cancel below
        // does not bring the two commands back.
        sheet.general.onClearHistory();
        EXPECT_TRUE(runner->getHistory().empty());
        // Cancel: nothing else is stored.
        sheet.general.checks[1251] = !reload;
        sheet.onDestroy();
    }
    EXPECT_EQ(options->autoReload, reload);
    // The same box is flipped again, this time with OK. This shows that 1251 really drives
    // autoReload; otherwise the unchanged value after Cancel would prove nothing.
    OptionsPropertySheet sheet;
    sheet.activatePage(0);
    sheet.general.checks[1251] = !reload;
    ASSERT_TRUE(sheet.onOK());
    EXPECT_EQ(options->autoReload, !reload);
    EXPECT_EQ(options->showDataTip, tip) << "the Debugger page was never opened";
}

TEST_F(IdeOptionsTest, DebuggerPageWithoutTheOptionBitBoxAndTheRadixAskedOnce) {
    const bool warn = options->disableOptionbitWarn;
    std::vector<std::pair<std::string, bool>> asked;
    // The callback writes to a local vector by reference, so it has to be taken out again before
    // the test returns.
    setDebugRadixShower([&](const std::string& title, bool hex) { asked.emplace_back(title, hex); });
    OptionsPropertySheet sheet;
    sheet.activatePage(2);
    EXPECT_FALSE(sheet.debugger.optionBitBoxShown) << "the Vexa family has no option bits";
    sheet.debugger.checks[1276] = !options->hexadecimalDisplay;
    // The hidden box is flipped on purpose: OK must leave its option alone even when the stored
    // check differs from it.
    sheet.debugger.checks[IDC_DEBUGGER_OPTIONBIT_WARN] = !warn;
    // Worked out before OK, which changes the very option it is derived from.
    const bool hex = !options->hexadecimalDisplay;
    ASSERT_TRUE(sheet.onOK());
    setDebugRadixShower(nullptr);
    EXPECT_EQ(options->hexadecimalDisplay, hex);
    EXPECT_EQ(options->disableOptionbitWarn, warn);
    EXPECT_TRUE(asked.empty()) << "outside a session no window is asked";
}

// Reports a running session, the one condition that differs from the test above, where the same
// change of radix asked no window.
class RadixSession : public IDebuggerState {
public:
    bool isSessionActive() override { return true; }
};

TEST_F(IdeOptionsTest, InASessionBothWindowsShowTheChosenBase) {
    RadixSession session;
    // Registered before the sheet is confirmed and removed before the session object leaves the
    // stack.
    setDebuggerState(&session);
    std::vector<std::pair<std::string, bool>> asked;
    setDebugRadixShower([&](const std::string& title, bool hex) { asked.emplace_back(title, hex); });
    OptionsPropertySheet sheet;
    sheet.activatePage(2);
    const bool hex = !options->hexadecimalDisplay;
    sheet.debugger.checks[1276] = hex;
    ASSERT_TRUE(sheet.onOK());
    setDebugRadixShower(nullptr);
    setDebuggerState(nullptr);
    // Comparing the whole list also fixes the order, Watch before Locals, and that each window is
    // asked once.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, bool>>{{"Watch", hex}, {"Locals", hex}}));
    EXPECT_EQ(options->hexadecimalDisplay, hex);
}

TEST_F(IdeOptionsTest, FileTypeGroupsAreReadEditedAndWritten) {
    const std::string section = OptionsPageFileTypes::sectionOf("Web Files");
    XuIniFile ini = userIni();
    // The count covers Group_0 to Group_3. An entry needs a bar between its name and its
    // extensions, so three of the four reach the list.
    ini.writeInt(section, "GroupCount", 4);
    ini.writeString(section, "Group_0", "Images|*.bmp");
    ini.writeString(section, "Group_1", "NoBar");
    ini.writeString(section, "Group_2", "Pages|*.html");
    ini.writeString(section, "Group_3", "Scripts|*.js");
    OptionsPropertySheet sheet;
    sheet.activatePage(3);
    OptionsPageFileTypes& page = sheet.fileTypes;
    EXPECT_EQ(page.groupList.items, (std::vector<std::string>{"Images", "Pages", "Scripts"})) << "NoBar skipped";
    EXPECT_EQ(page.extensionsText, "*.bmp");
    // A duplicate in other letter case is refused; a prefix is a new name.
    EXPECT_FALSE(page.addGroup("images"));
    // The frame's prompt handler shows it as a message box.
    ASSERT_EQ(ui.toolkit.boxes.size(), 1u);
    EXPECT_EQ(ui.toolkit.boxes[0], kDuplicateFileGroup);
    // "Pag" is the start of "Pages" but not equal to it, so names are compared whole. The group is
    // deleted again at once, which brings the list back to three.
    EXPECT_TRUE(page.addGroup("Pag"));
    page.groupList.selected = page.groupList.findExact("Pag");
    page.onDeleteGroup();
    page.groupList.selected = page.groupList.findExact("Pages");
    page.onGroupChanged();
    EXPECT_EQ(page.extensionsText, "*.html");
    // The new text is still in the field when the selection moves to Scripts. It must be kept for
    // Pages, not for the group selected next or deleted, and its comma is stored as a semicolon.
    page.extensionsText = "*.html,*.htm";
    page.groupList.selected = page.groupList.findExact("Scripts");
    page.onDeleteGroup();
    ASSERT_TRUE(sheet.onOK());
    // Images and Pages are left and are numbered anew without gaps: Pages moves from Group_2 to
    // Group_1, over the old NoBar entry. Readers must stop at GroupCount, because the old Group_3
    // is still in the file.
    EXPECT_EQ(ini.readInt(section, "GroupCount", 0), 2);
    std::string value;
    ini.readString(section, "Group_0", "", value);
    EXPECT_EQ(value, "Images|*.bmp");
    ini.readString(section, "Group_1", "", value);
    EXPECT_EQ(value, "Pages|*.html;*.htm");
    ini.readString(section, "Group_3", "", value);
    EXPECT_EQ(value, "Scripts|*.js") << "entries beyond the count stay";
}

TEST_F(IdeOptionsTest, WithoutStoredGroupsTheWebFilesGroupComesFromTheWebExtensions) {
    OptionsPropertySheet sheet;
    sheet.activatePage(3);
    ASSERT_EQ(sheet.fileTypes.groupList.items, (std::vector<std::string>{"Web Files"}));
    EXPECT_NE(sheet.fileTypes.extensionsText.find("*.html"), std::string::npos);
    // OK writes the group even though nothing was edited, so the settings file holds it from then
    // on.
    ASSERT_TRUE(sheet.onOK());
    const std::string section = OptionsPageFileTypes::sectionOf("Web Files");
    EXPECT_EQ(userIni().readInt(section, "GroupCount", 0), 1);
    std::string value;
    userIni().readString(section, "Group_0", "", value);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the list of extensions open.
    EXPECT_EQ(value.rfind("Web Files|*.", 0), 0u) << value;
}

}  // namespace
