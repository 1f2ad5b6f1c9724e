// The debug windows on the test's virtual display: the Registers, Memory,
// Watch-free Call Stack and Clock panes of a frame over a target of the
// test's own, before and after a stop that changes values (the changed ones
// red), a register typed into its pane; and velmoraide debugging a copy of
// the bundled C example on the simulator, driven by keys. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "callstackbar.h"
#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "memorydisplay.h"
#include "process.h"
#include "registerbar.h"

namespace {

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
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = manager.loadLayout = [] {};
        registerDebugWindowClasses(manager);
        installDebugWindowViews(manager, [frame] { return frame; });
        ASSERT_TRUE(manager.createDebugBars(false));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        SpaceTable table;
        DisplaySpace ram;
        ram.displayPrefix = ram.workingPrefix = "D#";
        ram.upper = 0xFFFFFF;
        ram.addressBits = 24;
        table["Ram"] = ram;
        memory->useTable(&table);
        for (const char* title : {"Registers", "Memory", "Call Stack", "Clock"})
            manager.showBar(manager.findBar(title), true);
        memory->selectSpace("Ram");
        memory->setRowSize("16");
        guitest::settle(600);
        manager.fetchVisibleBars(false);
        guitest::settle(600);
        guitest::saveScreenshot("debugwin-01-before-step");

        // A stop: PC, A and one memory unit changed, the clock counted.
        target.registerText = "A=2A F=40 BC=003456 DE=000000 HL=00FFA0 IX=FFBFF0 IY=000000 SP=FFBFE8 PC=000124\r";
        target.memory[0x12] = 0xEE;
        target.clock = 4321;
        manager.fetchVisibleBars(false);
        guitest::settle(600);
        guitest::saveScreenshot("debugwin-02-after-step");

        auto* registers = dynamic_cast<RegisterBar*>(manager.findBar("Registers"));
        wxTextCtrl* text = textOf(registers);
        ASSERT_NE(text, nullptr);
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
        guitest::settle(200);
        wxUIActionSimulator sim;
        sim.Text("5B");
        sim.Char(WXK_RETURN);
        guitest::settle(400);
        EXPECT_EQ(target.writtenRegisters["A"], "5B");
        guitest::saveScreenshot("debugwin-03-register-typed");
        // The windows go before their presenters.
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

// A left click at a place of the screen.
void clickAt(int x, int y) {
    velmora::platform::SpawnOptions click;
    click.argv = {"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"};
    velmora::platform::runProcess(click, 10000);
    guitest::settle(500);
}

// velmoraide as a new user debugs: a copy of the bundled C example whose
// main keeps its sum in a global, F5 on the simulator, the debug windows
// opened by their keys, F10 over the lines; the next start restores them.
TEST(DebugWindowsWindowTest, VelmoraideDebugsTheExampleWithItsWindows) {
    coretest::FileDir dir;
    const fs::path user = fs::path(dir.path()) / "user";
    const fs::path project = fs::path(dir.path()) / "hello";
    fs::create_directories(user);
    fs::create_directories(project);
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src/examples/hello";
    for (const char* f : {"scale.asm", "hello.velmoraproj"}) fs::copy_file(example / f, project / f);
    std::string source = coretest::readFile((example / "hello.c").string());
    source.replace(source.find("int main(void)"), 0, "long total;\n\n");
    source.replace(source.find("    sum += scale(i);"), std::string("    sum += scale(i);").size(),
                   "  {\n    sum += scale(i);\n    total = sum;\n  }");
    coretest::writeFile((project / "hello.c").string(), source);
    std::string xml = coretest::readFile((project / "hello.velmoraproj").string());
    xml.replace(xml.rfind("</project>"), 0,
                "<watch-elements>\n<watch-element expression=\"total\" />\n<watch-element expression=\"i\" />\n"
                "</watch-elements>\n");
    coretest::writeFile((project / "hello.velmoraproj").string(), xml);

    // Built once, so that the memory window can be told where total is.
    velmora::platform::SpawnOptions build;
    build.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    build.workDir = project.string();
    build.environment = {"VELMORA_CONFIG_HOME=" + user.string()};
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

    const std::vector<std::string> environment = {"VELMORA_CONFIG_HOME=" + user.string()};
    const std::string program = std::string(VELMORA_BUILD_DIR) + "/bin/velmoraide";
    const std::string projectFile = (project / "hello.velmoraproj").string();
    {
        guitest::Program ide;
        ASSERT_TRUE(ide.start(program, {projectFile}, environment));
        const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
        ASSERT_FALSE(window.empty()) << ide.output();
        guitest::settle(1500);
        // Reset: the session starts and the program runs to main.
        guitest::sendKeys(window, {"ctrl+shift+F5"});
        guitest::settle(8000);
        for (const char* key : {"alt+0", "alt+3", "alt+4", "alt+6", "alt+2"}) {
            guitest::sendKeys(window, {key});
            guitest::settle(800);
        }
        guitest::saveScreenshot("debugwin-ide-01-stopped-at-main");
        // Over the lines up to and past the one that sets total.
        for (int i = 0; i < 7; ++i) {
            guitest::sendKeys(window, {"F10"});
            guitest::settle(2500);
            guitest::saveScreenshot("debugwin-ide-0" + std::to_string(i + 2) + "-after-step");
            if (i != 3) continue;
            // 2A typed over A's value and Enter writes the register; 0 typed
            // over the clock's count restarts it (the panes sit in the bottom
            // row of the 1024 by 768 window).
            clickAt(917, 616);
            guitest::sendKeys(window, {"2", "A", "Return"});
            guitest::settle(2000);
            clickAt(214, 614);
            guitest::sendKeys(window, {"0", "Return"});
            guitest::settle(2000);
            guitest::saveScreenshot("debugwin-ide-09-typed-a-and-clock");
        }
        guitest::sendKeys(window, {"shift+F5"});
        guitest::settle(3000);
        guitest::sendKeys(window, {"alt+f"});
        guitest::settle(400);
        guitest::sendKeys(window, {"x"});
        EXPECT_EQ(ide.wait(60000), 0) << ide.output();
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
    ASSERT_TRUE(ide.start(program, {projectFile}, environment));
    const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::settle(1500);
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    guitest::settle(8000);
    guitest::saveScreenshot("debugwin-ide-10-next-session");
    guitest::sendKeys(window, {"shift+F5"});
    guitest::settle(3000);
    guitest::sendKeys(window, {"alt+f"});
    guitest::settle(400);
    guitest::sendKeys(window, {"x"});
    EXPECT_EQ(ide.wait(60000), 0) << ide.output();
}

}  // namespace
