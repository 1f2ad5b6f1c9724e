// The memory window's Fill Memory dialog on the test's virtual display,
// driven by keys from a thread of the test while the window's context menu
// and the dialog run: 55 from FFA000 to FFA0FF reaches the target, and the
// window shows the 55s; Save To File as text and Load From File from that
// file reach the target with the file, format and range. Pictures of each.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core_test_util.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "memorydisplay.h"
#include "memorymenuwx.h"

namespace {

using namespace debugwintest;

wxTextCtrl* textOf(BaseDebugBar* bar) {
    auto* aui = wxAuiManager::GetManager(wxTheApp->GetTopWindow());
    wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
    if (!pane.IsOk()) return nullptr;
    for (wxWindow* w : pane.window->GetChildren())
        if (auto* t = dynamic_cast<wxTextCtrl*>(w); t && t->IsMultiLine()) return t;
    return nullptr;
}

TEST(MemoryDialogsWindowTest, FillSaveAndLoadReachTheTarget) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Memory dialogs", wxDefaultPosition, wxSize(1000, 700));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        for (uint32_t a = 0xFFA000; a < 0xFFA200; ++a) target.memory[a] = 0;
        DebugBarManager manager;
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = manager.loadLayout = [] {};
        registerDebugWindowClasses(manager);
        installDebugWindowViews(manager, [frame] { return frame; });
        ASSERT_TRUE(manager.createDebugBars(false));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        ASSERT_NE(memory, nullptr);
        SpaceTable table;
        DisplaySpace ram;
        ram.displayPrefix = ram.workingPrefix = "D#";
        ram.lower = 0xFFA000;
        ram.upper = 0xFFBFFF;
        ram.addressBits = 24;
        table["Ram"] = ram;
        memory->useTable(&table);
        manager.showBar(memory, true);
        memory->selectSpace("Ram");
        memory->setRowSize("16");
        guitest::settle(600);
        manager.fetchVisibleBars(false);
        guitest::settle(600);
        wxTextCtrl* text = textOf(memory);
        ASSERT_NE(text, nullptr);

        // The keys come from a thread while the menu and the dialog hold
        // this one; each waits for the window it drives.
        std::atomic<bool> dialogShown{false};
        std::thread keys([&] {
            if (guitest::findWindow("^memorydialogs|^flash_gui_tests$", 20000).empty()) return;
            guitest::settle(300);
            guitest::xdotool({"key", "f"});
            const std::string dialog = guitest::findWindow("^Fill Memory$", 20000);
            if (dialog.empty()) return;
            dialogShown = true;
            guitest::settle(400);
            guitest::xdotool({"windowfocus", "--sync", dialog});
            // Other, the value group's last choice, clicked; then its field.
            int x = 0, y = 0, width = 0, height = 0;
            guitest::windowGeometry(dialog, x, y, width, height);
            guitest::xdotool({"mousemove", "--sync", std::to_string(x + 295), std::to_string(y + 39)});
            guitest::xdotool({"click", "1"});
            guitest::settle(300);
            guitest::xdotool({"mousemove", "--sync", std::to_string(x + 258), std::to_string(y + 68)});
            guitest::xdotool({"click", "1"});
            guitest::settle(200);
            guitest::xdotool({"key", "ctrl+a"});
            guitest::xdotool({"type", "55"});
            guitest::xdotool({"key", "Tab"});
            guitest::xdotool({"key", "ctrl+a"});
            guitest::xdotool({"type", "FFA000"});
            guitest::xdotool({"key", "Tab"});
            guitest::xdotool({"key", "ctrl+a"});
            guitest::xdotool({"type", "FFA0FF"});
            guitest::settle(300);
            guitest::saveScreenshot("memorydialogs-01-fill");
            guitest::xdotool({"key", "Return"});
        });
        showMemoryContextMenu(text, *memory);
        keys.join();
        ASSERT_TRUE(dialogShown);
        ASSERT_FALSE(target.memoryCalls.empty());
        EXPECT_EQ(target.memoryCalls.back().substr(0, 5), "fill ");
        EXPECT_NE(target.memoryCalls.back().find(" 55 FFA000-FFA0FF"), std::string::npos) << target.memoryCalls.back();
        EXPECT_EQ(target.memory[0xFFA0FF], 0x55);
        EXPECT_EQ(target.memory[0xFFA100], 0x00);
        manager.fetchVisibleBars(false);
        // The window repaints from a posted event: wait for the 55s.
        EXPECT_TRUE(guitest::waitFor([&] { return text->GetValue().Find("55 55 55 55") != wxNOT_FOUND; }, 20000))
            << text->GetValue().utf8_string();
        guitest::saveScreenshot("memorydialogs-02-filled");

        // Save To File as text, then Load From File from that file: the
        // fields at their places in the dialogs, clicked and typed into.
        coretest::FileDir files;
        const std::string saved = (std::filesystem::path(files.path()) / "ram.txt").string();
        auto typeAt = [](const std::string& dialog, int dx, int dy, const std::string& text) {
            int x = 0, y = 0, width = 0, height = 0;
            guitest::windowGeometry(dialog, x, y, width, height);
            guitest::xdotool({"mousemove", "--sync", std::to_string(x + dx), std::to_string(y + dy)});
            guitest::xdotool({"click", "1"});
            guitest::settle(200);
            if (text.empty()) return;
            guitest::xdotool({"key", "ctrl+a"});
            guitest::xdotool({"type", "--delay", "5", text});
        };
        auto runDialog = [&](const char* key, const char* title, const std::function<void(const std::string&)>& fill,
                             const char* picture) {
            bool shown = false;
            std::thread driver([&] {
                if (guitest::findWindow("^flash_gui_tests$", 20000).empty()) return;
                guitest::settle(300);
                guitest::xdotool({"key", key});
                const std::string dialog = guitest::findWindow(title, 20000);
                if (dialog.empty()) return;
                shown = true;
                guitest::settle(400);
                fill(dialog);
                guitest::settle(300);
                guitest::saveScreenshot(picture);
                guitest::xdotool({"key", "Return"});
            });
            showMemoryContextMenu(text, *memory);
            driver.join();
            return shown;
        };
        ASSERT_TRUE(runDialog("s", "^Save To File$", [&](const std::string& dialog) {
            typeAt(dialog, 266, 26, saved);
            typeAt(dialog, 164, 76, "");  // Text
            typeAt(dialog, 266, 137, "FFA0FF");
        }, "memorydialogs-03-save"));
        ASSERT_FALSE(target.memoryCalls.empty());
        const std::string save = target.memoryCalls.back();
        EXPECT_EQ(save.substr(0, 7), "save 0 ") << save;
        EXPECT_NE(save.find(saved), std::string::npos) << save;
        EXPECT_NE(save.find("FFA000-FFA0FF"), std::string::npos) << save;

        coretest::writeFile(saved, "55 55 55 55\n");
        ASSERT_TRUE(runDialog("l", "^Load From File$", [&](const std::string& dialog) {
            typeAt(dialog, 266, 26, saved);
            typeAt(dialog, 164, 76, "");  // Text
        }, "memorydialogs-04-load"));
        const std::string load = target.memoryCalls.back();
        EXPECT_EQ(load.substr(0, 7), "load 0 ") << load;
        EXPECT_NE(load.find(saved), std::string::npos) << load;
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

}  // namespace
