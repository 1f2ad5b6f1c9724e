// The debug windows on the test's virtual display: the Registers, Memory,
// Watch-free Call Stack and Clock panes of a frame over a target of the
// test's own, before and after a stop that changes values (the changed ones
// red), a register typed into its pane; and velmoraide debugging a copy of
// the bundled C example on the simulator, driven by keys. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "debugbars_window.h"
#include "callstackbar.h"
#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "example_fixture.h"
#include "guitest.h"
#include "ide_pictures.h"
#include "memorydisplay.h"
#include "process.h"
#include "registerbar.h"

namespace {

using namespace debugbarswindow;

namespace fs = std::filesystem;
using namespace debugwintest;

// A masked pane's text control.
wxTextCtrl* textOf(BaseDebugBar* bar) {
    auto* aui = wxAuiManager::GetManager(wxTheApp->GetTopWindow());
    wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
    if (!pane.IsOk()) return nullptr;
    wxWindowList& children = pane.window->GetChildren();
    for (wxWindow* w : children)
        if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && t->IsMultiLine()) return t;
    return nullptr;
}

TEST(DebugWindowsWindowTest, PanesShowTheStopAndMarkWhatChanged) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Debug windows", wxDefaultPosition, wxSize(1000, 700));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        target.registerText = "A=12 F=40 BC=003456 DE=000000 HL=00FFA0 IX=FFBFF0 IY=000000 SP=FFBFE8 PC=000120\r";
        target.stackText = "main() line:10, file:hello.c\r\n";
        for (uint32_t a = 0; a < 0x200; ++a) target.memory[a] = static_cast<uint8_t>(a * 7);
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        SpaceTable table;
        const DisplaySpace ram = ramSpace();
        table["Ram"] = ram;
        memory->useTable(&table);
        for (const char* title : {"Registers", "Memory", "Call Stack", "Clock"})
            manager.showBar(manager.findBar(title), true);
        memory->selectSpace("Ram");
        memory->setRowSize("16");
        manager.fetchVisibleBars(false);
        auto* registers = dynamic_cast<RegisterBar*>(manager.findBar("Registers"));
        wxTextCtrl* text = textOf(registers);
        ASSERT_NE(text, nullptr);
        // The panes hold what their presenters hold before the picture.
        EXPECT_TRUE(guitest::waitFor(
            [&] {
                return !registers->edit().text().empty() && text->GetValue().utf8_string() == registers->edit().text();
            },
            20000));
        guitest::saveScreenshot("debugwin-01-before-step");

        // A stop: PC, A and one memory unit changed, the clock counted.
        target.registerText = "A=2A F=40 BC=003456 DE=000000 HL=00FFA0 IX=FFBFF0 IY=000000 SP=FFBFE8 PC=000124\r";
        target.memory[0x12] = 0xEE;
        target.clock = 4321;
        manager.fetchVisibleBars(false);
        EXPECT_TRUE(guitest::waitFor(
            [&] {
                return text->GetValue().Find("PC=000124") != wxNOT_FOUND &&
                       textOf(memory)->GetValue().Find("D#000010") != wxNOT_FOUND;
            },
            20000))
            << text->GetValue().utf8_string();
        guitest::saveScreenshot("debugwin-02-after-step");
        EXPECT_EQ(text->GetValue().utf8_string(), registers->edit().text());
        std::size_t pcIndex = 0;
        for (std::size_t i = 0; i < registers->entries().size(); ++i)
            if (registers->entries()[i].name == "PC") pcIndex = i;
        wxTextAttr style;
        ASSERT_TRUE(text->GetStyle(registers->valueRanges()[pcIndex].first, style));
        EXPECT_EQ(style.GetTextColour(), wxColour(255, 0, 0));
        EXPECT_NE(textOf(memory)->GetValue().Find("D#000010"), wxNOT_FOUND);

        // 5B typed over A in its pane, then Enter: the register is written.
        text->SetFocus();
        text->SetSelection(registers->valueRanges()[0].first, registers->valueRanges()[0].first);
        ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == text; }, 20000));
        wxUIActionSimulator sim;
        sim.Text("5B");
        sim.Char(WXK_RETURN);
        EXPECT_TRUE(guitest::waitFor([&] { return target.writtenRegisters["A"] == "5B"; }, 20000));
        EXPECT_EQ(target.writtenRegisters["A"], "5B");
        guitest::saveScreenshot("debugwin-03-register-typed");
        // A click just before A's value puts the caret on its first digit;
        // keys that come before the control has shown that caret (a quick
        // typist, a loaded machine) still go there, not onto the blank.
        const long beforeA = registers->valueRanges()[0].first - 1;
        text->SetSelection(beforeA, beforeA);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(up);
        auto key = [&](wxEventType type, int code) {
            wxKeyEvent e(type);
            e.m_keyCode = code;
            e.m_uniChar = static_cast<wxChar>(code);
            e.SetEventObject(text);
            text->GetEventHandler()->ProcessEvent(e);
        };
        for (int c : {'3', 'C'}) {
            key(wxEVT_KEY_DOWN, c);
            key(wxEVT_CHAR, c);
        }
        key(wxEVT_KEY_DOWN, WXK_RETURN);
        EXPECT_TRUE(guitest::waitFor([&] { return target.writtenRegisters["A"] == "3C"; }, 20000));
        EXPECT_EQ(target.writtenRegisters["A"], "3C");
        // The windows go before their presenters.
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

using guitest::clickAt;

// The Clock pane as the user edits it: a click places the caret, a typed
// digit overwrites the one there; the count selected with a double click
// (the toolkit's word selection) and 0 typed restarts the counter, a
// selected digit beside the one typed becoming 0 too.
TEST(DebugWindowsWindowTest, ClockCountSelectedAndOverwritten) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Clock window", wxDefaultPosition, wxSize(700, 300));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        target.clock = 345;
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        BaseDebugBar* clock = manager.findBar("Clock");
        manager.showBar(clock, true);
        wxTextCtrl* text = nullptr;
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                guitest::settle(100);
                text = textOf(clock);
                return text && text->IsShownOnScreen() && text->GetClientSize().x > 100;
            },
            10000));
        manager.fetchVisibleBars(false);
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                guitest::settle(50);
                return text->GetValue().Find("345") != wxNOT_FOUND;
            },
            20000))
            << text->GetValue().utf8_string();
        // The screen place of a character of the count.
        const auto digitAt = [&](int offset) {
            const long at = text->GetValue().Find("=") + 1 + offset;
            const wxPoint inside = text->PositionToCoords(at);
            const wxPoint screen = text->ClientToScreen(inside);
            return wxPoint(screen.x + text->GetCharWidth() / 2, screen.y + text->GetCharHeight() / 2);
        };
        const auto typed = [&](const char* keys, uint32_t expected) {
            guitest::xdotool({"type", "--delay", "40", keys});
            guitest::xdotool({"key", "Return"});
            return guitest::waitFor(
                [&] {
                    guitest::settle(50);
                    return target.clock == expected;
                },
                20000);
        };
        text->SetFocus();
        // A click places the caret only: 7 typed over the second digit.
        const wxPoint second = digitAt(1);
        clickAt(second.x, second.y);
        EXPECT_TRUE(typed("7", 375)) << target.clock;
        guitest::waitFor(
            [&] {
                guitest::settle(50);
                return text->GetValue().Find("375") != wxNOT_FOUND;
            },
            20000);
        // The count selected with a double click, then 0: the counter restarts.
        const wxPoint middle = digitAt(1);
        clickAt(middle.x, middle.y, 2);
        guitest::saveScreenshot("debugwin-clock-count-selected");
        EXPECT_TRUE(typed("0", 0)) << target.clock;
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

// P and F1 in a debug window's field print its text, before the main
// window's own use of the keys (F1 is its help, Ctrl+P its File > Print):
// the print dialog opens, here closed again with Escape; nothing is typed
// into the field.
TEST(DebugWindowsWindowTest, PAndF1InAFieldOpenThePrintDialog) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Print keys", wxDefaultPosition, wxSize(800, 400));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        target.registerText = "A=12 F=40 BC=003456 DE=000000 HL=00FFA0 IX=FFBFF0 IY=000000 SP=FFBFE8 PC=000120\r";
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        BaseDebugBar* registers = manager.findBar("Registers");
        manager.showBar(registers, true);
        manager.fetchVisibleBars(false);
        wxTextCtrl* text = nullptr;
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                text = textOf(registers);
                return text && text->IsShownOnScreen() && text->GetValue().Find("PC=000120") != wxNOT_FOUND;
            },
            10000));
        const wxString before = text->GetValue();
        wxUIActionSimulator sim;
        const struct {
            int key;
            const char* picture;
        } keys[] = {{'p', "debugwin-print-on-p"}, {WXK_F1, "debugwin-print-on-f1"}};
        const std::string window = guitest::findWindow("^Print keys$", 10000);
        ASSERT_FALSE(window.empty());
        for (const auto& k : keys) {
            // The keyboard back to the frame once the dialog has gone.
            guitest::xdotool({"windowfocus", "--sync", window});
            text->SetFocus();
            ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == text; }, 20000));
            std::atomic<bool> shown{false}, closed{false};
            // The dialog is modal: a thread of the test sees it and closes it.
            std::thread closer([&] {
                const std::string dialog = guitest::findWindow("^Print$", 30000);
                if (dialog.empty()) return;
                shown = true;
                guitest::settle(500);
                guitest::saveScreenshot(k.picture);
                guitest::sendKeys(dialog, {"Escape"});
                closed = guitest::windowGone("^Print$", 20000);
            });
            sim.Char(k.key);
            EXPECT_TRUE(guitest::waitFor([&] { return closed.load(); }, 60000)) << k.picture;
            closer.join();
            EXPECT_TRUE(shown) << k.picture;
            EXPECT_EQ(text->GetValue(), before);
        }
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

// The pixels of pure red, the colour of a changed value, in a band of rows
// of a screenshot.
int redPixels(const std::string& png, int fromY, int toY) {
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return -1;
    int count = 0;
    for (int y = std::max(0, fromY); y < std::min(toY, image.GetHeight()); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0) ++count;
    return count;
}

// velmoraide as a new user debugs: a copy of the bundled C example whose
// main keeps its sum in a global, a breakpoint on main's first line, F5 on
// the simulator, the debug windows opened by their keys, F10 over the line
// that sets total, a register and the clock typed into; the next start
// restores the windows. What the windows show is checked against what the
// command language reads from the target, typed into the Command Processor
// box and read back from the session log.
class VelmoraideDebugTest : public guitest::ExampleProgramTest {
protected:
    // The main window's place on the screen.
    int left = 0, top = 0;
    fs::path log;
    std::string window;

    std::string logText() const { return guitest::readLog(log.string()); }
    // The Command Processor box's row: the second tool-bar row, the third
    // while a session shows the debugging tool bar.
    int boxY = 84;
    // A command typed into the Command Processor box; what it added to the
    // session log, once it did (empty when it wrote nothing within the time).
    std::string command(const std::string& text, int timeoutMs = 15000) {
        return guitest::typeCommand(log.string(), left + 200, top + boxY, text, timeoutMs);
    }
    static std::string valueOf(const std::string& text) { return guitest::commandValue(text); }
    std::string value(const std::string& expression) { return valueOf(command(expression, 30000)); }
    std::string pc() { return value("E REG PC"); }
    // The target stopped in main: sum, a local of main, has a value.
    bool inMain() { return !value("? sum").empty(); }
};

TEST_F(VelmoraideDebugTest, VelmoraideDebugsTheExampleWithItsWindows) {
    const fs::path project = fs::path(dir.path()) / "hello";
    fs::create_directories(project);
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src/examples/hello";
    for (const char* f : {"scale.asm", "hello.velmoraproj"}) fs::copy_file(example / f, project / f);
    std::string source = coretest::readFile((example / "hello.c").string());
    source.replace(source.find("int main(void)"), 0, "long total;\n\n");
    source.replace(source.find("    sum += scale(i);"), std::string("    sum += scale(i);").size(),
                   "  {\n    sum += scale(i);\n    total = sum;\n  }");
    coretest::writeFile((project / "hello.c").string(), source);
    // The lines of main's first statement and of the one that sets total.
    int firstLine = 0, totalLine = 0, line = 0;
    {
        std::istringstream lines(source);
        std::string text;
        bool inMain = false;
        while (std::getline(lines, text)) {
            ++line;
            if (text.find("int main(void)") != std::string::npos) inMain = true;
            if (inMain && !firstLine && text.find("long sum") != std::string::npos) firstLine = line;
            if (text.find("total = sum;") != std::string::npos) totalLine = line;
        }
    }
    ASSERT_GT(firstLine, 0);
    ASSERT_GT(totalLine, firstLine);
    std::string xml = coretest::readFile((project / "hello.velmoraproj").string());
    xml.replace(xml.rfind("</project>"), 0,
                "<watch-elements>\n<watch-element expression=\"total\" />\n<watch-element expression=\"i\" />\n"
                "</watch-elements>\n");
    coretest::writeFile((project / "hello.velmoraproj").string(), xml);

    // Built once, so that the memory window can be told where total is.
    velmora::platform::SpawnOptions build;
    build.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    build.workDir = project.string();
    build.environment = environment();
    ASSERT_EQ(velmora::platform::runProcess(build, 180000).status.code, 0);
    std::string address;
    for (const auto& entry : fs::directory_iterator(project / "Debug"))
        if (entry.path().extension() == ".map") {
            const std::string map = coretest::readFile(entry.path().string());
            std::smatch m;
            if (std::regex_search(map, m, std::regex("_total\\s+(?:[A-Z]:)?([0-9A-Fa-f]{6})"))) address = m[1];
        }
    ASSERT_FALSE(address.empty());
    // The first memory window comes back on RAM at total, as a window the
    // user left there in an earlier session (total is the first unit of
    // RAM, where a prefix in other letters puts the window too); the
    // window writes it back in its own letters.
    coretest::writeFile((user / "AppOptions.ini").string(),
                        "[MemoryBar-38100]\nSpace=Ram\nStartAddress=d#" + address + "\nColumnSize=16\n");

    const std::string projectFile = (project / "hello.velmoraproj").string();
    log = fs::path(dir.path()) / "session.log";
    {
        guitest::Program ide;
        ASSERT_TRUE(ide.start(guitest::kIde, {projectFile}, environment()));
        window = guitest::findWindow("^hello -- Velmora", 90000);
        ASSERT_FALSE(window.empty()) << ide.output();
        guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000);
        guitest::settle(500);
        int width = 0, height = 0;
        ASSERT_TRUE(guitest::windowGeometry(window, left, top, width, height));
        guitest::saveScreenshot("debugwin-ide-00-started");
        // The session log takes what the Command page shows.
        command("LOG \"" + log.string() + "\"", 1000);
        command("LOG BANNER OFF", 1000);
        command("LOG ON", 1000);
        ASSERT_NE(command("PRINT \"log ready\"").find("log ready"), std::string::npos) << ide.output();

        // hello.c opened from the workspace, a breakpoint on main's first
        // line, then F5: the session starts and stops there, in main.
        const std::string opened = guitest::windowTitle(window);
        for (int attempt = 0; attempt < 3 && guitest::windowTitle(window).find("hello.c") == std::string::npos;
             ++attempt) {
            clickAt(left + 99, top + 160, 2);
            titleBecomes(window, opened + " -- hello.c", 10000);
        }
        ASSERT_NE(guitest::windowTitle(window).find("hello.c"), std::string::npos) << guitest::windowTitle(window);
        ASSERT_TRUE(gotoLine(window, firstLine));
        guitest::sendKeys(window, {"F9"});
        idepictures::shotUntil("debugwin-ide-00-source-breakpoint", [&](const std::string& png) {
            return idepictures::sourceBreakpointPixels(png, left, top) > 20;
        });
        guitest::sendKeys(window, {"F5"});
        // The session log has the Debug page's lines too: once the session
        // started, the debugging tool bar shows and the command box moves.
        ASSERT_TRUE(
            guitest::waitFor([&] { return logText().find("Starting debug session") != std::string::npos; }, 60000))
            << logText() << ide.output();
        boxY = 112;
        // sum, a local of main, can be read only in main.
        ASSERT_TRUE(guitest::waitFor(
            [&] {
                guitest::settle(1000);
                return inMain();
            },
            60000))
            << logText() << ide.output();
        // Each window opened by its key, the next key once it showed.
        std::string atMain;
        for (const char* key : {"alt+0", "alt+3", "alt+4", "alt+6", "alt+2"})
            atMain = idepictures::keyChangesScreen(window, key, "debugwin-ide-01-stopped-at-main");
        const std::string pcAtMain = pc();
        ASSERT_FALSE(pcAtMain.empty()) << logText();
        EXPECT_EQ(value("? total"), "00000000");
        // Over the lines up to and past the one that sets total; the target
        // is asked only once the steps are done.
        // Each step is done once the source's arrow stands on another line.
        int arrow = idepictures::sourceArrowRow(atMain, left, top);
        std::string afterStep;
        for (int step = 0; step < 7; ++step) {
            guitest::sendKeys(window, {"F10"});
            const int from = arrow;
            afterStep =
                idepictures::shotUntil(step == 5 ? "debugwin-ide-02-before-the-step" : "debugwin-ide-03-after-the-step",
                                       [&](const std::string& png) {
                                           arrow = idepictures::sourceArrowRow(png, left, top);
                                           return arrow >= 0 && arrow != from;
                                       });
            EXPECT_NE(arrow, from) << "step " << step;
            // What the user would see, and what the session said, when a
            // step never showed its stop.
            if (arrow < 0 || arrow == from) {
                guitest::saveScreenshot("debugwin-ide-02-step-not-shown");
                ADD_FAILURE() << "step " << step << ": the session's log:\n"
                              << logText() << "\nthe IDE's output:\n"
                              << ide.output();
                break;
            }
        }
        // The windows below repaint after the stop: the picture once the
        // registers show their change.
        afterStep = idepictures::shotUntil("debugwin-ide-03-after-the-step", [&](const std::string& png) {
            return redPixels(png, top + 480, top + 590) > 0 && redPixels(png, top + 590, top + 740) > 0;
        });
        const std::string pcNow = pc();
        EXPECT_NE(pcNow, pcAtMain);
        // total holds a sum of 3i + 1 by now, i counts the loop.
        const std::string total = value("? total"), i = value("? i");
        EXPECT_TRUE(total == "00000004" || total == "0000000B") << total;
        EXPECT_TRUE(i == "000001" || i == "000002") << i;
        EXPECT_TRUE(inMain());
        std::printf("total %s, i %s, pc %s -> %s\n", total.c_str(), i.c_str(), pcAtMain.c_str(), pcNow.c_str());
        // The windows below the source mark what changed in red: the
        // registers (PC among them), and the clock's count in the row below.
        const int registersTop = top + 480, panesTop = top + 590, bottom = top + 740;
        EXPECT_GT(redPixels(afterStep, registersTop, panesTop), 0);
        EXPECT_GT(redPixels(afterStep, panesTop, bottom), 0);
        (void)atMain;

        // 2A typed over A's value and Enter writes the register.
        clickAt(left + 52, top + 500);
        guitest::sendKeys(window, {"2", "A", "Return"});
        std::string a;
        EXPECT_TRUE(guitest::waitFor([&] { return (a = value("E REG A")) == "00002A"; }, 20000))
            << a << "\nthe IDE's output:\n"
            << ide.output();
        // The clock's count selected with a double click (on its first
        // digit, past "clocks="), 0 typed and Enter: the counter restarts.
        clickAt(left + 260, top + 616, 2);
        guitest::sendKeys(window, {"0", "Return"});
        // The count read back is the restarted one: the target stands still.
        std::string shown, count;
        guitest::waitFor(
            [&] {
                shown = command("SHOW CYCLES", 30000);
                std::smatch cycles;
                count =
                    std::regex_search(shown, cycles, std::regex("cycles=([0-9]+)\n")) ? cycles[1].str() : "no count";
                return count == "0";
            },
            20000);
        EXPECT_EQ(count, "0") << shown;
        guitest::saveScreenshot("debugwin-ide-04-typed-a-and-clock");
        // The memory window tells the address under the mouse.
        guitest::xdotool({"mousemove", "--sync", std::to_string(left + 912), std::to_string(top + 675)});
        guitest::settle(800);
        guitest::saveScreenshot("debugwin-ide-05-address-under-the-mouse");

        // Shift+F5 ends the session: the debugging tool bar goes and the
        // command box is back in the second row.
        guitest::sendKeys(window, {"shift+F5"});
        boxY = 84;
        EXPECT_TRUE(guitest::waitFor(
            [&] { return command("PRINT \"ended\"", 30000).find("ended") != std::string::npos; }, 60000))
            << logText();
        EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    }
    // The memory window's place is kept for the next session.
    EXPECT_NE(coretest::readFile((user / "AppOptions.ini").string()).find("StartAddress=D#" + address),
              std::string::npos);
    bool layoutKept = false;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        layoutKept = layoutKept || entry.path().filename() == "DebugDockBars.wsp";
    EXPECT_TRUE(layoutKept);

    // The next session brings the debug windows back where they were.
    guitest::Program ide;
    ASSERT_TRUE(ide.start(guitest::kIde, {projectFile}, environment()));
    window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000);
    guitest::settle(500);
    // Reset: the session starts and, with "Reset to symbol 'main'" on as it
    // is from the start, runs to main.
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    const std::string stopped = idepictures::shotUntil(
        "debugwin-ide-06-next-session",
        [&](const std::string& png) { return idepictures::sourceArrowRow(png, left, top) >= 0; }, 120000);
    EXPECT_GE(idepictures::sourceArrowRow(stopped, left, top), 0) << "the session did not stop in main";
    // Shift+F5 ends it: the program counter's arrow goes.
    guitest::sendKeys(window, {"shift+F5"});
    const std::string ended = idepictures::shotUntil(
        "debugwin-ide-07-ended",
        [&](const std::string& png) { return idepictures::sourceArrowRow(png, left, top) < 0; }, 60000);
    EXPECT_LT(idepictures::sourceArrowRow(ended, left, top), 0);
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
}

}  // namespace
