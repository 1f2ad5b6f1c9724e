// The memory window's Fill Memory dialog on the test's virtual display,
// driven by keys from a thread of the test while the window's context menu
// and the dialog run: 55 from FFA000 to FFA0FF reaches the target, and the
// window shows the 55s. A picture of the dialog and of the window.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <atomic>
#include <thread>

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

TEST(MemoryDialogsWindowTest, FillMemoryWithOtherValueReachesTheTarget) {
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
        guitest::settle(600);
        EXPECT_NE(text->GetValue().Find("55 55 55 55"), wxNOT_FOUND) << text->GetValue().utf8_string();
        guitest::saveScreenshot("memorydialogs-02-filled");
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

}  // namespace
