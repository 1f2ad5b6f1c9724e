// The Debugger page and the target and tool set-up it runs, on the
// settings tests' installation and project blinky (VexaP53): the dialogs
// are answered by a host of the test's own.
#include "debuggerpage.h"

#include <fstream>
#include <sstream>

#include "commdlgs.h"
#include "driverinitdlg.h"
#include "ethernetveyldlg.h"
#include "newprojectwizard.h"
#include "settings_fixture.h"
#include "targetcopydlg.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xttargetregistry.h"

namespace {

using namespace settingstest;

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DebuggerPageTest : public SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        registerDebuggerPage();
        setupDialogHost() = SetupDialogHost{};
    }
    void TearDown() override {
        setupDialogHost() = SetupDialogHost{};
        setWizardHost(nullptr);
        dialog.reset();
        SettingsTest::TearDown();
    }
    // Project Settings on blinky, optionally with the configuration's
    // Debugger options changed first.
    DebuggerPage& open(const std::function<void(Configuration*)>& change = {}, const std::string& sub = "") {
        Project* p = create("Standard", true, sub);
        EXPECT_NE(p, nullptr);
        if (change) change(p->getActiveConfiguration());
        dialog = std::make_unique<ToolSettings>();
        EXPECT_TRUE(dialog->OnInitDialog());
        auto* page = dynamic_cast<DebuggerPage*>(dialog->page(PAGE_DEBUGGER));
        EXPECT_NE(page, nullptr);
        page->onInitDialog();
        page->initPage();
        return *page;
    }
    XtTargetRegistry* targets() { return ide->config()->getTargetRegistry(); }
    XDebugToolRegistry* tools() { return ide->config()->getDebugToolRegistry(); }
    std::unique_ptr<ToolSettings> dialog;
};

TEST_F(DebuggerPageTest, ListsTheDefaultTargetTickedAndTheToolsOfTheCpusCommTypes) {
    DebuggerPage& page = open();
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].name, "VexaP53_Eval");
    EXPECT_EQ(page.rows[0].location, "Velmora Default");
    EXPECT_TRUE(page.rows[0].checked);
    EXPECT_EQ(page.projectTargetName, "VexaP53_Eval");
    // The shipped tools of the comm types VexaP53 offers, sorted.
    for (const char* tool : {"Simulator", "UsbVeyl", "SerialVeyl"}) EXPECT_GE(page.tools.findExact(tool), 0) << tool;
    EXPECT_TRUE(std::is_sorted(page.tools.entries.begin(), page.tools.entries.end()));
    EXPECT_FALSE(page.isShown(IDC_DBG_TOOL_ADD));
    EXPECT_FALSE(page.isEnabled(IDC_DBG_TOOL_DELETE));

    // The simulator hides the tool's Setup; the USB tool shows it.
    page.tools.selected = page.tools.findExact("Simulator");
    page.onDebugToolSelected();
    EXPECT_FALSE(page.isShown(IDC_DBG_TOOL_SETUP));
    EXPECT_EQ(dialog->debugToolName, "Simulator");
    page.tools.selected = page.tools.findExact("UsbVeyl");
    page.onDebugToolSelected();
    EXPECT_TRUE(page.isShown(IDC_DBG_TOOL_SETUP));
    EXPECT_EQ(dialog->debugToolName, "UsbVeyl");

    EXPECT_TRUE(page.validate());
    page.storeOptions(dialog->getCurrentToolList());
    EXPECT_EQ(dialog->getCurrentToolList()->optionText("Debugger", "debugtool"), "UsbVeyl");
    EXPECT_EQ(dialog->getCurrentToolList()->optionText("Debugger", "target"), "VexaP53_Eval");
}

TEST_F(DebuggerPageTest, StoredNamesFindTheirRowsWhateverTheirCase) {
    struct Case {
        const char* stored;
        const char* ticked;
    } cases[] = {{"vexap53_EVAL", "VexaP53_Eval"}, {"NoSuchBoard", "VexaP53_Eval"}, {"", "VexaP53_Eval"}};
    int n = 0;
    for (const Case& c : cases) {
        DebuggerPage& page = open([&](Configuration* conf) { conf->setOption("Debugger", "target", c.stored); },
                                  "case" + std::to_string(n++));
        EXPECT_EQ(page.projectTargetName, c.ticked) << c.stored;
        EXPECT_TRUE(page.isRowChecked(0));
        dialog.reset();
    }
}

TEST_F(DebuggerPageTest, TickingIsExclusiveAndNoTargetIsRefusedWithItsText) {
    DebuggerPage& page = open();
    ASSERT_TRUE(targets()->createTargetIn("Second", "VexaP53", project()->getDirectory(true), false));
    page.fillTargetList();
    ASSERT_EQ(page.rows.size(), 2u);
    const int second = page.findTargetRow("second");
    ASSERT_GE(second, 0);
    EXPECT_EQ(page.rows[second].location, "Project");

    page.onTargetListNotify(second, 2, true);
    EXPECT_EQ(page.projectTargetName, "Second");
    EXPECT_FALSE(page.isRowChecked(page.findTargetRow("VexaP53_Eval")));
    page.onTargetListNotify(second, 1, false);
    EXPECT_EQ(page.projectTargetName, "");

    prompts.messages.clear();
    EXPECT_FALSE(page.validate());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Missing data selection: Target not selected\n\r");
    EXPECT_EQ(prompts.kinds[0], XPROMPT_WARNING);
}

TEST_F(DebuggerPageTest, DeleteRefusesDefaultTargetsAndAsksWithNoPreset) {
    DebuggerPage& page = open();
    std::vector<std::string> boxes;
    setupDialogHost().exclamation = [&](const std::string& text, void*) { boxes.push_back(text); };
    page.onDeleteTarget();
    EXPECT_EQ(boxes, std::vector<std::string>{kDefaultTargetReadOnly});
    EXPECT_TRUE(targets()->hasTarget("VexaP53_Eval"));

    ASSERT_TRUE(targets()->createTargetIn("Mine", "VexaP53", project()->getDirectory(true), false));
    targets()->getTarget("Mine")->save(true);
    page.fillTargetList();
    page.onTargetListNotify(page.findTargetRow("Mine"), 2, true);
    const fs::path file = fs::path(project()->getDirectory(true)) / "Mine.ttgt";
    ASSERT_TRUE(fs::exists(file));

    // The recording handler answers No; a question nobody answers is No too.
    page.onDeleteTarget();
    EXPECT_EQ(prompts.questions.back(), "Delete Mine Target?");
    EXPECT_TRUE(fs::exists(file));
    page.confirm = [](const std::string&) { return true; };
    page.onDeleteTarget();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(targets()->hasTarget("Mine"));
    EXPECT_EQ(page.projectTargetName, "VexaP53_Eval");  // the one row left is ticked
}

TEST_F(DebuggerPageTest, AddRefusesExistingAndPathNames) {
    DebuggerPage& page = open();
    std::vector<std::string> names{"VexaP53_Eval", "../x"};
    std::vector<bool> errorShownOnOpen;
    setWizardHost([&](WizardDlg& frame) {
        auto* naming = dynamic_cast<WizardTargetDlg*>(frame.pages.at(0));
        EXPECT_EQ(frame.title, "Create New Target Wizard");
        naming->onInitDialog();
        errorShownOnOpen.push_back(naming->errorShown);
        if (names.empty()) return int(WIZARD_RESULT_CANCEL);
        naming->nameText = names.front();
        names.erase(names.begin());
        naming->onDestroyWindow();
        return int(WIZARD_RESULT_FINISH);
    });
    page.onAddTarget();
    // The existing name brings the page back with its error; the path name
    // is refused and nothing is made.
    EXPECT_EQ(errorShownOnOpen, (std::vector<bool>{false, true}));
    EXPECT_EQ(prompts.messages.back(), "Not a Valid Target Name");
    EXPECT_FALSE(fs::exists(fs::path(project()->getDirectory(true)).parent_path() / "x.ttgt"));
    EXPECT_EQ(page.rows.size(), 1u);

    names = {"Fresh"};
    page.onAddTarget();
    EXPECT_GE(page.findTargetRow("Fresh"), 0);
    EXPECT_EQ(page.projectTargetName, "VexaP53_Eval");  // a new target is not ticked
}

TEST_F(DebuggerPageTest, ChangedDefaultTargetIsSavedAsAProjectCopyThatBecomesTheTarget) {
    DebuggerPage& page = open();
    const std::string before = slurp(install.root / "targets" / "VexaP53_Eval.ttgt");
    std::vector<std::string> marked;
    setupDialogHost().vexaTarget = [&](DriverInitializationDlg& dlg, void*) {
        dlg.onInitDialog();
        dlg.systemClockText = "20000000";
        dlg.onSystemClockKillFocus();
        marked.push_back(dlg.waitStateEntries.at(1));
        dlg.waitStateSelected = 1;
        dlg.onOK();
        return true;
    };
    std::string askedFolder;
    setupDialogHost().targetSave = [&](TargetSaveDlg& dlg, void*) {
        askedFolder = dlg.directoryText;
        dlg.nameText = "MyBoard";
        return dlg.onOK();
    };
    std::vector<std::function<void()>> posted;
    page.post = [&](std::function<void()> call) { posted.push_back(std::move(call)); };
    page.onTargetSetup();
    EXPECT_EQ(marked, std::vector<std::string>{"1*"});
    EXPECT_EQ(askedFolder, project()->getDirectory(true));
    const fs::path copy = fs::path(project()->getDirectory(true)) / "MyBoard.ttgt";
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_NE(slurp(copy).find("20000000"), std::string::npos);
    EXPECT_EQ(slurp(install.root / "targets" / "VexaP53_Eval.ttgt"), before);

    // The new row is ticked once the posted selection runs.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(page.projectTargetName, "VexaP53_Eval");
    posted[0]();
    EXPECT_EQ(page.projectTargetName, "MyBoard");
    EXPECT_TRUE(page.isRowChecked(page.findTargetRow("MyBoard")));
    EXPECT_FALSE(page.isRowChecked(page.findTargetRow("VexaP53_Eval")));

    // The copy read back and OK'd unchanged is no change: nothing is written
    // and no name asked; Cancel likewise.
    const std::string written = slurp(copy);
    askedFolder.clear();
    bool modified = true;
    setupDialogHost().vexaTarget = [&](DriverInitializationDlg& dlg, void*) {
        dlg.onInitDialog();
        dlg.onOK();
        modified = dlg.isModified();
        return true;
    };
    page.highlightedTargetName = "MyBoard";
    page.onTargetSetup();
    EXPECT_FALSE(modified);
    setupDialogHost().vexaTarget = [&](DriverInitializationDlg& dlg, void*) {
        dlg.onInitDialog();
        dlg.systemClockText = "1000";
        return false;
    };
    page.onTargetSetup();
    EXPECT_EQ(askedFolder, "");
    EXPECT_EQ(slurp(copy), written);
}

TEST_F(DebuggerPageTest, ToolSetupsReadAndWriteTheirValues) {
    DebuggerPage& page = open();
    XDebugTool* usb = tools()->getTool("UsbVeyl");
    ASSERT_NE(usb, nullptr);
    // No cable attached: the one entry is stored.
    std::vector<std::string> offered;
    setupDialogHost().usb = [&](ConfigureUsbDlg& dlg, void*) {
        dlg.onInitDialog();
        offered = dlg.entries;
        dlg.onOK();
        return true;
    };
    EXPECT_TRUE(setupDebugToolComm(&page, usb));
    EXPECT_EQ(offered, std::vector<std::string>{"No Connection Detected"});
    std::string serial;
    ASSERT_TRUE(usb->getStringValue(6060, serial));
    EXPECT_EQ(serial, "No Connection Detected");

    // Serial: a stored rate not offered preselects the first.
    XDebugTool* serialTool = tools()->getTool("SerialVeyl");
    ASSERT_NE(serialTool, nullptr);
    std::vector<std::string> rates;
    ASSERT_TRUE(serialTool->getListValue(4002, rates));
    ASSERT_FALSE(rates.empty());
    serialTool->setUnsignedValue(6030, 12345, true);
    setupDialogHost().serial = [](ConfigureSerialDlg& dlg, void*) {
        dlg.onInitDialog();
        dlg.onOK();
        return true;
    };
    EXPECT_TRUE(setupDebugToolComm(&page, serialTool));
    int baud = 0;
    serialTool->getIntValue(6030, baud);
    EXPECT_EQ(std::to_string(baud), rates.front());

    // Cancel leaves the tool; the simulator has no set-up.
    setupDialogHost().usb = [](ConfigureUsbDlg& dlg, void*) {
        dlg.onInitDialog();
        dlg.entries = {"X1"};
        dlg.selected = 0;
        return false;
    };
    EXPECT_TRUE(setupDebugToolComm(&page, usb));
    usb->getStringValue(6060, serial);
    EXPECT_EQ(serial, "No Connection Detected");
    EXPECT_FALSE(setupDebugToolComm(&page, tools()->getTool("Simulator")));
    EXPECT_FALSE(setupDebugToolComm(&page, nullptr));
}

}  // namespace

#include "wizardtargetpage.h"

namespace {

TEST_F(DebuggerPageTest, WizardPageIsStepTwoAndKeepsNavigationOffUntilATargetAndAToolAreChosen) {
    Project* p = create();
    ASSERT_NE(p, nullptr);
    registerWizardTargetPage();
    std::vector<std::string> steps;
    std::vector<bool> nextWithout, nextWith;
    setWizardHost([&](WizardDlg& frame) {
        steps = frame.pageTitles;
        for (std::size_t i = 0; i < frame.pages.size(); ++i) {
            auto* page = dynamic_cast<WizardPageTargetDebugger*>(frame.pages[i]);
            if (!page) continue;
            page->load(p, frame.getConfiguration());
            page->onInitDialog();
            nextWith.push_back(frame.nextEnabled);
            // Unticking the one target switches navigation off, and Next
            // stays on the page with the warning.
            page->page.onTargetListNotify(0, 1, false);
            nextWithout.push_back(frame.nextEnabled);
            prompts.messages.clear();
            nextWithout.push_back(page->canLeave());
            EXPECT_EQ(prompts.messages, std::vector<std::string>{"Missing data selection: Target not selected\n\r"});
            page->page.onTargetListNotify(0, 2, true);
            nextWith.push_back(frame.nextEnabled);
            nextWith.push_back(page->canLeave());
            page->store(p, frame.getConfiguration());
        }
        return int(WIZARD_RESULT_FINISH);
    });
    EXPECT_TRUE(NewProjectWizard::run(p));
    setTargetDebuggerPageMaker(nullptr);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[1], "Step 2 - Target and Debug Tool Selection");
    EXPECT_EQ(nextWithout, (std::vector<bool>{false, false}));
    EXPECT_EQ(nextWith, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(p->getActiveConfiguration()->optionText("Debugger", "target"), "VexaP53_Eval");
}

}  // namespace
