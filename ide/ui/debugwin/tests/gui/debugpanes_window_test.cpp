// The Locals, Special Function Registers, Symbols and Simulated UART Output
// panes on the test's virtual display: over a target of the test's own
// their controls hold what the presenters hold (a header click sorts, a
// channel shows its text); and velmoraide debugging a copy of the bundled
// C example on the simulator with those windows open. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <thread>

#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "localsbar.h"
#include "process.h"
#include "sfrbar.h"
#include "symbolsbar.h"
#include "uartbar.h"

namespace {

namespace fs = std::filesystem;
using namespace debugwintest;

// The first child of a kind in the bar's pane.
template <class T>
T* childOf(BaseDebugBar* bar) {
    auto* aui = wxAuiManager::GetManager(wxTheApp->GetTopWindow());
    wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
    if (!pane.IsOk()) return nullptr;
    for (wxWindow* w : pane.window->GetChildren())
        if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

class PaneTarget : public FakeTarget {
public:
    std::string runCommand(const std::string& line) override {
        commands.push_back(line);
        if (line == "LIST SYMBOLS")
            return "\n======== PROCEDURES ====\nVARIABLE LOCATION FILE\n======== ======== ====\n"
                   "_scale 000001a0 scale.asm\n_main 000001f3 hello.c\n_abs 00000100 lib.c\n"
                   "\n======== GLOBALS ====\nVARIABLE LOCATION\n======== ========\n_total 00ffa000\n";
        if (line == "SHOW WATCH FUNCTION") return "#main(hello.c) i sum ";
        return std::string();
    }
    bool readRegisterGroupText(std::string& text, unsigned group) override {
        text = group == 1 ? "TMR0_CTL=05 TMR0_DR_L=12 TMR0_DR_H=00\r" : "U0THR=41 U0IER=00\r";
        return true;
    }
};

TEST(DebugPanesWindowTest, PanesHoldWhatTheirPresentersHold) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Debug panes", wxDefaultPosition, wxSize(1000, 700));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        PaneTarget target;
        target.stackText = "main() line:13, file:hello.c\r\n";
        SpecialFunctionRegBar::clearGroups();
        SpecialFunctionRegBar::cpuGroupNames = [](std::vector<std::string>& names) {
            names = {"standard", "TMR0", "UART0"};
            return true;
        };
        const auto simulator = UartBar::simulatorSession;
        UartBar::simulatorSession = [] { return true; };
        DebugBarManager manager;
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = manager.loadLayout = [] {};
        registerDebugWindowClasses(manager);
        installDebugWindowViews(manager, [frame] { return frame; });
        ASSERT_TRUE(manager.createDebugBars(false));
        const char* titles[] = {"Locals", "Special Function Registers", "Symbols", "Simulated UART Output"};
        for (const char* title : titles) manager.showBar(manager.findBar(title), true);
        guitest::settle(300);
        manager.clearAllBars();
        manager.fetchVisibleBars(false);
        // The simulator's thread delivers the output; the window's
        // redisplay is posted from there.
        std::thread delivery([] {
            UartBar::receive(0, "Hello from the Vexa\n");
            UartBar::receive(1, "second channel\n");
        });
        delivery.join();
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                auto* list = childOf<wxListCtrl>(manager.findBar("Symbols"));
                return list && list->GetItemCount() == 1;
            },
            10000));
        guitest::saveScreenshot("debugpanes-01-filled");

        // Symbols: the first table by title, a header click sorts.
        auto* symbols = dynamic_cast<SymbolsBar*>(manager.findBar("Symbols"));
        auto* list = childOf<wxListCtrl>(symbols);
        auto* tables = childOf<wxChoice>(symbols);
        ASSERT_NE(tables, nullptr);
        EXPECT_EQ(tables->GetCount(), 2u);
        EXPECT_EQ(tables->GetStringSelection(), "GLOBALS");
        tables->SetSelection(1);
        wxCommandEvent choose(wxEVT_CHOICE, tables->GetId());
        choose.SetEventObject(tables);
        choose.SetInt(1);
        tables->ProcessWindowEvent(choose);
        guitest::settle(200);
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(0, 0), "_abs");
        wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
        click.SetEventObject(list);
        click.m_col = 1;
        list->ProcessWindowEvent(click);
        guitest::settle(200);
        EXPECT_EQ(list->GetItemText(0, 1), "000001f3");  // the first click sorts descending
        guitest::saveScreenshot("debugpanes-02-symbols-sorted");

        // UART: channel 0's text, then channel 1's when chosen.
        auto* uart = manager.findBar("Simulated UART Output");
        auto* text = childOf<wxTextCtrl>(uart);
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(guitest::waitFor([&] { return text->GetValue() == "Hello from the Vexa\n"; }, 10000))
            << text->GetValue();
        auto* channels = childOf<wxChoice>(uart);
        channels->SetSelection(1);
        wxCommandEvent pick(wxEVT_CHOICE, channels->GetId());
        pick.SetEventObject(channels);
        pick.SetInt(1);
        channels->ProcessWindowEvent(pick);
        EXPECT_EQ(text->GetValue(), "second channel\n");

        // Locals: the frames; SFR: the groups without "standard".
        auto* frames = childOf<wxChoice>(manager.findBar("Locals"));
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->GetCount(), 1u);
        auto* groups = childOf<wxChoice>(manager.findBar("Special Function Registers"));
        ASSERT_NE(groups, nullptr);
        ASSERT_EQ(groups->GetCount(), 2u);
        EXPECT_EQ(groups->GetString(0), "TMR0");
        auto* sfrText = childOf<wxTextCtrl>(manager.findBar("Special Function Registers"));
        ASSERT_NE(sfrText, nullptr);
        EXPECT_NE(sfrText->GetValue().Find("TMR0_CTL="), wxNOT_FOUND) << sfrText->GetValue();
        guitest::saveScreenshot("debugpanes-03-uart1");

        manager.onDebugEnd();
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
        UartBar::simulatorSession = simulator;
        SpecialFunctionRegBar::cpuGroupNames = nullptr;
        SpecialFunctionRegBar::clearGroups();
    }
}

// velmoraide as a new user debugs the bundled C example: a reset on the
// simulator stops in main, the Locals, Special Function Registers, Symbols
// and UART windows opened by their keys, steps over the loop.
TEST(DebugPanesWindowTest, VelmoraideShowsTheExamplesLocalsRegistersSymbolsAndOutput) {
    coretest::FileDir dir;
    const fs::path user = fs::path(dir.path()) / "user";
    const fs::path project = fs::path(dir.path()) / "hello";
    fs::create_directories(user);
    fs::create_directories(project);
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src/examples/hello";
    for (const char* f : {"hello.c", "scale.asm", "hello.velmoraproj"}) fs::copy_file(example / f, project / f);

    // Built as a user builds it from the command line.
    velmora::platform::SpawnOptions build;
    build.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    build.workDir = project.string();
    build.environment = {"VELMORA_CONFIG_HOME=" + user.string()};
    ASSERT_EQ(velmora::platform::runProcess(build, 180000).status.code, 0);

    guitest::Program ide;
    ASSERT_TRUE(ide.start(std::string(VELMORA_BUILD_DIR) + "/bin/velmoraide", {(project / "hello.velmoraproj").string()},
                          {"VELMORA_CONFIG_HOME=" + user.string()}));
    const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000);
    guitest::settle(500);
    // Reset: the session starts, the program runs to main, whose source
    // then shows.
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    const bool stopped = guitest::waitFor(
        [&] { return guitest::windowTitle(window).find("hello.c") != std::string::npos; }, 120000);
    guitest::saveScreenshot("debugpanes-ide-00-after-f5");
    ASSERT_TRUE(stopped) << guitest::windowTitle(window) << ide.output();
    guitest::settle(1500);
    for (const char* key : {"alt+5", "alt+1", "alt+7", "alt+9"}) {
        guitest::sendKeys(window, {key});
        guitest::settle(800);
    }
    guitest::saveScreenshot("debugpanes-ide-01-stopped-in-main");
    for (int i = 0; i < 4; ++i) {
        guitest::sendKeys(window, {"F10"});
        guitest::settle(2000);
    }
    guitest::saveScreenshot("debugpanes-ide-02-after-steps");
    // Run on to the end: the output shows in the UART window.
    guitest::sendKeys(window, {"F5"});
    guitest::settle(4000);
    guitest::saveScreenshot("debugpanes-ide-03-ran-to-end");
    guitest::sendKeys(window, {"shift+F5"});
    guitest::settle(3000);
    guitest::sendKeys(window, {"alt+f"});
    ASSERT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::sendKeys(window, {"x"});
    EXPECT_EQ(ide.wait(60000), 0) << ide.output();
}

}  // namespace
