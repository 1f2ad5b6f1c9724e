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
#include <wx/image.h>
#include <wx/listctrl.h>
#include <wx/odcombo.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <thread>

#include "debugbars_window.h"
#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "ide_pictures.h"
#include "localsbar.h"
#include "process.h"
#include "sfrbar.h"
#include "symbolsbar.h"
#include "tracebar.h"
#include "uartbar.h"

namespace {

using namespace debugbarswindow;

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
        ASSERT_TRUE(createDockedBars(manager, frame));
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
        // The columns share the list's width, so every one shows in the
        // pane (the first one alone covered it before).
        const auto columnsFit = [&] {
            int total = 0;
            for (int c = 0; c < list->GetColumnCount(); ++c) total += list->GetColumnWidth(c);
            return list->GetColumnCount() >= 2 && total <= list->GetClientSize().x &&
                   list->GetColumnWidth(list->GetColumnCount() - 1) > 20;
        };
        EXPECT_TRUE(guitest::waitFor(columnsFit, 5000)) << list->GetColumnWidth(0) << " of " << list->GetClientSize().x;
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
        auto* frames = childOf<wxOwnerDrawnComboBox>(manager.findBar("Locals"));
        ASSERT_NE(frames, nullptr);
        EXPECT_EQ(frames->GetCount(), 1u);
        // One line of text high, not the toolkit's double-height box.
        EXPECT_LE(frames->GetSize().y, frames->GetCharHeight() + 10);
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

// A trace of the test's own: five frames, raw with a program counter
// column, fetched on "Get Frames:".
class PaneTraceModel : public TraceModel {
public:
    PaneTraceModel() { TraceModel::setCurrent(this); }
    ~PaneTraceModel() override { TraceModel::setCurrent(nullptr); }
    void clear() override {
        data.clear();
        if (changed) changed();
    }
    bool upload(int) override {
        data = {{"00004", "000214", "LD A,(IX+6)", "R"},
                {"00001", "0001F3", "PUSH IX", "W"},
                {"00003", "000200", "CALL 0001A0", "W"},
                {"00002", "0001F5", "LD IX,0", "-"},
                {"00005", "000217", "ADD A,B", "-"}};
        if (changed) changed();
        return true;
    }
    int maxFrames() override { return 65536; }
    bool isEmpty() override { return data.empty(); }
    unsigned frameCount() override { return static_cast<unsigned>(data.size()); }
    bool rows(TraceRows& rows) override {
        rows = data;
        return true;
    }
    bool hasFilter() override { return true; }
    std::string filterName() override { return "raw"; }
    std::vector<TraceColumn> columns() override {
        return {{"Frame", 7}, {"Address", 8}, {"Instruction", 20}, {"Bus", 0}};
    }
    int sortColumn() override { return 0; }
    bool sortable() override { return true; }
    int pcColumn() override { return 1; }
    uint32_t addressFromCell(const std::string& cell) override {
        return static_cast<uint32_t>(std::stoul(cell, nullptr, 16));
    }
    bool setFilter(const std::string&) override { return true; }
    void addListener(std::function<void()> f) override { changed = std::move(f); }
    void removeListener() override { changed = nullptr; }
    TraceRows data;
    std::function<void()> changed;
};

// The Trace pane over that trace: the message row before a fetch, the
// frames with their columns after "Get Frames:", the last row selected, a
// header click sorting by the address.
TEST(DebugPanesWindowTest, TheTracePaneShowsTheFramesAndSortsByAColumn) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Trace pane", wxDefaultPosition, wxSize(900, 600));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        PaneTraceModel model;
        TraceBar::traceSupported = [] { return true; };
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        auto* trace = dynamic_cast<TraceBar*>(manager.findBar("Trace"));
        ASSERT_NE(trace, nullptr);
        manager.showBar(trace, true);
        manager.clearAllBars();
        auto* list = childOf<wxListCtrl>(trace);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(guitest::waitFor([&] { return list->GetItemCount() == 1; }, 5000));
        EXPECT_EQ(list->GetItemText(0, 0), "Trace data not available");
        guitest::saveScreenshot("debugpanes-05-trace-empty");

        ASSERT_TRUE(trace->getFrames("0"));
        ASSERT_TRUE(guitest::waitFor([&] { return list->GetItemCount() == 5; }, 5000)) << list->GetItemCount();
        ASSERT_EQ(list->GetColumnCount(), 4);
        wxListItem column;
        column.SetMask(wxLIST_MASK_TEXT);
        list->GetColumn(2, column);
        EXPECT_EQ(column.GetText(), "Instruction");
        EXPECT_EQ(list->GetItemText(1, 2), "PUSH IX");
        EXPECT_EQ(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED), 4);
        // The pane opens a third of the frame high, four of the rows showing
        // in this frame (three were at the height of the other windows),
        // and no column is narrower than its title in the header's font
        // ("Bus" was cut).
        EXPECT_GE(list->GetCountPerPage(), 4);
        const wxFont headerFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            list->GetColumn(c, column);
            int text = 0, height = 0;
            list->GetTextExtent(column.GetText(), &text, &height, nullptr, nullptr, &headerFont);
            EXPECT_GT(list->GetColumnWidth(c), text + 8) << column.GetText();
        }
        // The bar's tip is not shown over its rows: with the mouse on one
        // the pane holds no tip.
        wxWindow* pane = list->GetParent();
        wxUIActionSimulator mouse;
        const wxRect firstRow = [&] {
            wxRect r;
            list->GetItemRect(0, r);
            return r;
        }();
        mouse.MouseMove(pane->ClientToScreen(wxPoint(pane->GetClientSize().x - 6, 6)));  // beside the buttons
        EXPECT_TRUE(guitest::waitFor([&] { return pane->GetToolTip() != nullptr; }, 5000));
        mouse.MouseMove(list->ClientToScreen(firstRow.GetPosition() + wxPoint(40, firstRow.height / 2)));
        EXPECT_TRUE(guitest::waitFor([&] { return pane->GetToolTip() == nullptr; }, 5000));
        guitest::settle(1500);  // the toolkit's hover time, so a tip would be in the picture
        guitest::saveScreenshot("debugpanes-06-trace-frames");

        wxListEvent click(wxEVT_LIST_COL_CLICK, list->GetId());
        click.SetEventObject(list);
        click.m_col = 1;
        list->ProcessWindowEvent(click);
        guitest::settle(200);
        std::vector<std::string> addresses;
        for (int i = 0; i < list->GetItemCount(); ++i) addresses.push_back(list->GetItemText(i, 1).utf8_string());
        EXPECT_EQ(addresses, (std::vector<std::string>{"0001F3", "0001F5", "000200", "000214", "000217"}));
        guitest::saveScreenshot("debugpanes-07-trace-sorted");

        manager.onDebugEnd();
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
        TraceBar::traceSupported = nullptr;
    }
}

// The main frame's keys (F10 for one) reach it from a pane's control,
// docked or floated off the frame into a window of its own.
TEST(DebugPanesWindowTest, TheFramesKeysWorkFromAPaneDockedOrFloating) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Debug keys", wxDefaultPosition, wxSize(900, 600));
    wxAuiManager aui(frame);
    wxAcceleratorEntry step(wxACCEL_NORMAL, WXK_F10, 5010);
    frame->SetAcceleratorTable(wxAcceleratorTable(1, &step));
    int steps = 0;
    frame->Bind(
        wxEVT_MENU, [&](wxCommandEvent&) { ++steps; }, 5010);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        const auto simulator = UartBar::simulatorSession;
        UartBar::simulatorSession = [] { return true; };
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        BaseDebugBar* uart = manager.findBar("Simulated UART Output");
        manager.showBar(uart, true);
        guitest::settle(300);
        auto* text = childOf<wxTextCtrl>(uart);
        ASSERT_NE(text, nullptr);
        for (const bool floating : {false, true}) {
            if (floating) {
                aui.GetPane(text->GetParent()).Float().FloatingPosition(200, 200).FloatingSize(400, 200);
                aui.Update();
                ASSERT_TRUE(guitest::waitFor([&] { return wxGetTopLevelParent(text) != frame; }, 5000));
            }
            wxWindow* top = wxGetTopLevelParent(text);
            top->Raise();
            text->SetFocus();
            ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == text; }, 5000))
                << (floating ? "floating" : "docked");
            guitest::saveScreenshot(floating ? "debugpanes-04-key-floating" : "debugpanes-04-key-docked");
            const int before = steps;
            wxUIActionSimulator sim;
            sim.KeyDown(WXK_F10);
            sim.KeyUp(WXK_F10);
            EXPECT_TRUE(guitest::waitFor([&] { return steps == before + 1; }, 5000))
                << (floating ? "floating" : "docked");
        }
        manager.onDebugEnd();
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
        UartBar::simulatorSession = simulator;
    }
}

using guitest::clickAt;

// velmoraide as a new user debugs the bundled C example: a reset on the
// simulator stops in main, the Locals, Special Function Registers, Symbols
// and UART windows opened by their keys; with each of them holding the
// keyboard focus F10 steps, as read back through the Command Processor
// box. Then the program runs on to its end.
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
    ASSERT_TRUE(ide.start(std::string(VELMORA_BUILD_DIR) + "/bin/velmoraide",
                          {(project / "hello.velmoraproj").string()}, {"VELMORA_CONFIG_HOME=" + user.string()}));
    const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000);
    guitest::settle(500);
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, left, top, width, height));

    // A command typed into the Command Processor box (the second tool-bar
    // row, the third while the debugging tool bar shows); what it added to
    // the session log.
    const fs::path log = fs::path(dir.path()) / "session.log";
    int boxY = 84;
    auto logText = [&] { return guitest::readLog(log.string()); };
    auto command = [&](const std::string& text, int timeoutMs) {
        return guitest::typeCommand(log.string(), left + 200, top + boxY, text, timeoutMs);
    };
    // The program counter as "E REG PC" prints it ("&PC*0001F3").
    auto pc = [&] { return guitest::commandValue(command("E REG PC", 30000)); };
    command("LOG \"" + log.string() + "\"", 1000);
    command("LOG BANNER OFF", 1000);
    command("LOG ON", 1000);
    ASSERT_NE(command("PRINT \"log ready\"", 15000).find("log ready"), std::string::npos) << ide.output();

    // Reset: the session starts, the program runs to main, whose source
    // then shows.
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    const bool stopped =
        guitest::waitFor([&] { return guitest::windowTitle(window).find("hello.c") != std::string::npos; }, 120000);
    guitest::saveScreenshot("debugpanes-ide-00-after-f5");
    ASSERT_TRUE(stopped) << guitest::windowTitle(window) << ide.output();
    boxY = 112;
    std::string pcNow;
    ASSERT_TRUE(guitest::waitFor(
        [&] {
            guitest::settle(500);
            pcNow = pc();
            return !pcNow.empty();
        },
        60000))
        << logText() << ide.output();
    // The Locals' values (the rows of main, i and sum) in a picture: the
    // colours of their pixels, and how many are red (a value changed since
    // the last stop).
    // (Below the one-line frame box and the list's header.)
    const wxRect values(left + 893, top + 658, 62, 76);
    struct Cells {
        std::vector<unsigned char> rgb;
        int red = 0, dark = 0;
    };
    const auto cellsOf = [&](const std::string& png) {
        Cells cells;
        wxImage image;
        if (png.empty() || !image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return cells;
        for (int y = values.y; y < std::min(values.GetBottom(), image.GetHeight()); ++y)
            for (int x = values.x; x < std::min(values.GetRight(), image.GetWidth()); ++x) {
                const unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
                cells.rgb.insert(cells.rgb.end(), {r, g, b});
                if (r > 180 && g < 80 && b < 80) ++cells.red;
                if (r < 90 && g < 90 && b < 90) ++cells.dark;
            }
        return cells;
    };
    // Each window opened by its key, the next key once it showed.
    for (const char* key : {"alt+5", "alt+1", "alt+7", "alt+9"})
        idepictures::keyChangesScreen(window, key, "debugpanes-ide-01-stopped-in-main");
    Cells stoppedInMain;
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            stoppedInMain = cellsOf(guitest::saveScreenshot("debugpanes-ide-01-stopped-in-main"));
            return stoppedInMain.dark + stoppedInMain.red > 30;
        },
        20000))
        << "the Locals show no values";
    const std::string sumBefore = guitest::commandValue(command("? sum", 30000));
    // The panes share the bottom row, UART output, Symbols, Special
    // Function Registers and Locals from the left: a click into each gives
    // it the focus, F10 then steps all the same; so it does from the UART
    // window's Clear button and, a Shift+Tab from there, its channel box.
    const struct {
        const char* pane;
        int x, up;
        const char* then;
    } panes[] = {{"Simulated UART Output", 300, 60, nullptr},      {"Symbols", 510, 60, nullptr},
                 {"Special Function Registers", 720, 60, nullptr}, {"Locals", 920, 60, nullptr},
                 {"the UART Clear button", 340, 142, nullptr},     {"the UART channel box", 340, 142, "shift+Tab"}};
    for (const auto& p : panes) {
        clickAt(left + p.x, top + height - p.up);
        if (p.then) guitest::sendKeys(window, {p.then});
        guitest::sendKeys(window, {"F10"});
        std::string after;
        guitest::waitFor(
            [&] {
                guitest::settle(700);
                after = pc();
                return !after.empty() && after != pcNow;
            },
            20000);
        EXPECT_NE(after, pcNow) << "F10 with the focus in " << p.pane << "\n" << logText();
        pcNow = after;
    }
    // The steps ran main's loop on: sum holds a new value, which the Locals
    // window shows (its cells changed) marked red, main's address, the
    // same, in black.
    const std::string sumAfter = guitest::commandValue(command("? sum", 30000));
    EXPECT_NE(sumAfter, sumBefore) << logText();
    Cells afterSteps;
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            afterSteps = cellsOf(guitest::saveScreenshot("debugpanes-ide-02-after-steps"));
            return afterSteps.red > 10 && afterSteps.dark > 30 && afterSteps.rgb != stoppedInMain.rgb;
        },
        20000))
        << "red pixels " << afterSteps.red << ", sum " << sumBefore << " -> " << sumAfter;
    // Run on to the end: the output shows in the UART window.
    guitest::sendKeys(window, {"F5"});
    guitest::settle(4000);
    guitest::saveScreenshot("debugpanes-ide-03-ran-to-end");
    // Shift+F5 ends the session: the debugging tool bar goes and the
    // command box is back in the second row.
    guitest::sendKeys(window, {"shift+F5"});
    boxY = 84;
    EXPECT_TRUE(
        guitest::waitFor([&] { return command("PRINT \"ended\"", 30000).find("ended") != std::string::npos; }, 60000))
        << logText();
    guitest::sendKeys(window, {"alt+f"});
    ASSERT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::sendKeys(window, {"x"});
    EXPECT_EQ(ide.wait(60000), 0) << ide.output();
}

}  // namespace
