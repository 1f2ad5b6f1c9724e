// The program's watch window and the Options' Debugger page: the page finds
// the window by its title through the windows' installation and has it show
// the base the user chose.
#include <gtest/gtest.h>

#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "headless.h"
#include "ideoptions.h"
#include "ui_fixture.h"
#include "watchbar.h"
#include "xappoptions.h"
#include "xcore.h"

using namespace debugwintest;
using namespace uitest;

namespace {

class ActiveSession : public IDebuggerState {
public:
    bool isSessionActive() override { return true; }
};

class WatchRadixTest : public ::testing::Test {
protected:
    void SetUp() override {
        ide = std::make_unique<HeadlessIde>(false);
        frame = std::make_unique<MainFrame>();
        ASSERT_TRUE(frame->onCreate(&view));
        setMainFrame(frame.get());
        Core* core = Core::acquire();
        options = core->getAppOptions();
        Core::release();
    }
    void TearDown() override {
        setDebuggerState(nullptr);
        removeDebugWindows();
        ui.toolkit.runPending();
        setMainFrame(nullptr);
        frame.reset();
        ide.reset();
    }
    // The Debugger page opened, the hexadecimal box set, OK.
    void chooseHexadecimal(bool hex) {
        OptionsPropertySheet sheet;
        sheet.activatePage(2);
        sheet.debugger.checks[1276] = hex;
        ASSERT_TRUE(sheet.onOK());
    }

    Installation install;
    ToolkitScope ui;
    std::unique_ptr<HeadlessIde> ide;
    FakeFrameView view;
    std::unique_ptr<MainFrame> frame;
    AppOptions* options = nullptr;
};

TEST_F(WatchRadixTest, TheHexadecimalChoiceReachesTheInstalledWatchWindow) {
    PostQueue queue;
    DebugBarManager* manager = installDebugWindows();
    manager->hasMainWindow = [] { return true; };
    manager->saveLayout = manager->loadLayout = [] {};
    manager->setWindowMaker([&queue](BaseDebugBar&) { return std::make_unique<FakeWindow>(queue); });
    ASSERT_TRUE(manager->createDebugBars(false));
    auto* watch = dynamic_cast<WatchBar*>(manager->findBar("Watch"));
    ASSERT_NE(watch, nullptr);
    manager->showBar(watch, true);
    ActiveSession session;
    setDebuggerState(&session);
    for (const bool hex : {!options->hexadecimalDisplay, options->hexadecimalDisplay}) {
        const int paints = fakeOf(watch).paints;
        chooseHexadecimal(hex);
        EXPECT_EQ(WatchBar::hexadecimalDisplay(), hex);
        EXPECT_GT(fakeOf(watch).paints, paints) << "the watch window shows its values again";
    }
    // Once the windows are gone the page asks nobody, and the flag is kept.
    removeDebugWindows();
    const bool hex = !options->hexadecimalDisplay;
    chooseHexadecimal(hex);
    EXPECT_EQ(options->hexadecimalDisplay, hex);
}

}  // namespace
