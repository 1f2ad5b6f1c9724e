// The Disassembly window on the test's virtual display over a small target
// of the test's own: the listing with its source lines and the arrow, F9
// typed on an instruction line draws a red octagon in the margin (counted
// in the picture), the context menu's commands reach the target with the
// caret's instruction, the arrow over a breakpoint leaves its octagon
// showing, and a double click in the margin sets a breakpoint where a
// single click does not. Pictures of each.
#include <gtest/gtest.h>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/clipbrd.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/stc/stc.h>
#include <wx/uiaction.h>

#include "debugbars_window.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "disasm_fixture.h"
#include "disasmbar.h"
#include "guitest.h"

namespace {

using namespace debugbarswindow;

wxStyledTextCtrl* paneOf(BaseDebugBar* bar) {
    auto* aui = wxAuiManager::GetManager(wxTheApp->GetTopWindow());
    wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
    if (!pane.IsOk()) return nullptr;
    for (wxWindow* w : pane.window->GetChildren())
        if (auto* s = dynamic_cast<wxStyledTextCtrl*>(w)) return s;
    return nullptr;
}

// Pure red pixels in the leftmost columns of a screenshot (the margin).
int redMarginPixels(const std::string& png, int maxX) {
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return -1;
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < std::min(maxX, image.GetWidth()); ++x)
            if (image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 0 && image.GetBlue(x, y) == 0) ++count;
    return count;
}

TEST(DisasmWindowTest, F9DrawsARedOctagonAndTheCommandsUseTheCaretsInstruction) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Disassembly window", wxPoint(0, 0), wxSize(900, 700));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        disasmtest::FakeDisasmTarget target;
        target.annotate = true;
        target.pc = "C#000100";
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        auto* bar = dynamic_cast<DisasmBar*>(manager.findBar("Disassembly"));
        ASSERT_NE(bar, nullptr);
        // Alone in the frame, so the margin is at the frame's left.
        aui.GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId()))).CenterPane();
        manager.showBar(bar, true);
        aui.Update();
        bar->clearData();
        guitest::settle(500);
        manager.showDisassembly(true);
        wxStyledTextCtrl* pane = paneOf(bar);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(guitest::waitFor([&] { return pane->GetLineCount() > 50; }, 5000));
        EXPECT_EQ(pane->GetLine(0).utf8_string(), "------------ /p/hello.c ------------\n");
        EXPECT_EQ(pane->MarkerGet(4) & (1 << 2), 1 << 2);  // the arrow on 0100
        guitest::saveScreenshot("disasm-01-listing");

        // F9 on 0104's line: a breakpoint, drawn red.
        pane->SetFocus();
        pane->GotoLine(6);
        ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == pane; }, 5000));
        wxUIActionSimulator sim;
        sim.Char(WXK_F9);
        ASSERT_TRUE(guitest::waitFor([&] { return target.marks.count(0x104) == 1; }, 5000));
        EXPECT_TRUE(guitest::waitFor([&] { return (pane->MarkerGet(6) & 1) == 1; }, 5000));
        const int margin = pane->GetScreenPosition().x - frame->GetScreenPosition().x + 30;
        const std::string withBreakpoint = guitest::saveScreenshot("disasm-02-breakpoint");
        EXPECT_GT(redMarginPixels(withBreakpoint, margin), 20);

        // Run To Cursor and Set Next Instruction, as the frame sends them
        // while the window has the focus.
        EXPECT_TRUE(manager.sendDisassemblyCommand(32795));
        EXPECT_TRUE(manager.sendDisassemblyCommand(32990));
        EXPECT_TRUE(
            guitest::waitFor([&] { return target.calls.size() >= 2 && (pane->MarkerGet(6) & (1 << 2)); }, 5000));
        EXPECT_EQ(target.calls, (std::vector<std::string>{"run to C#000104", "pc C#000104"}));
        EXPECT_EQ(pane->MarkerGet(6) & (1 << 2), 1 << 2);
        // The arrow over the breakpoint leaves its octagon showing.
        const std::string arrowOverBreakpoint = guitest::saveScreenshot("disasm-03-next-instruction");
        EXPECT_GT(redMarginPixels(arrowOverBreakpoint, margin), 20);

        // In the margin a single click leaves 0106's line alone; a double
        // click sets a breakpoint there.
        const wxPoint text = pane->PointFromPosition(pane->PositionFromLine(7));
        const wxPoint inMargin = pane->ClientToScreen(wxPoint(4, text.y + pane->TextHeight(7) / 2));
        sim.MouseMove(inMargin);
        EXPECT_TRUE(guitest::waitFor([&] { return wxGetMousePosition() == inMargin; }, 5000));
        sim.MouseClick();
        // Nothing is to come of the single click: the time a double click
        // would take, then none is set.
        guitest::settle(600);
        EXPECT_EQ(target.marks.count(0x106), 0u);
        sim.MouseDblClick();
        EXPECT_TRUE(guitest::waitFor([&] { return target.marks.count(0x106) == 1; }, 5000));
        EXPECT_TRUE(guitest::waitFor([&] { return (pane->MarkerGet(7) & 1) == 1; }, 5000));
        guitest::saveScreenshot("disasm-04-margin-double-click");

        // Ctrl+C is the frame's (its Edit > Copy accelerator takes the key
        // before the pane sees it); the frame hands Copy to the window
        // while it has the focus, which puts the selected line on the
        // clipboard.
        auto* menus = new wxMenuBar;
        auto* edit = new wxMenu;
        // The toolkit's id for the command, as the frame maps its own.
        edit->Append(wxID_COPY, "&Copy\tCtrl+C");
        menus->Append(edit, "&Edit");
        frame->SetMenuBar(menus);
        wxAcceleratorEntry copyKey(wxACCEL_CTRL, 'C', wxID_COPY);
        frame->SetAcceleratorTable(wxAcceleratorTable(1, &copyKey));
        int copies = 0;
        frame->Bind(
            wxEVT_MENU,
            [&](wxCommandEvent&) {
                ++copies;
                if (manager.disassemblyOwnsFocus()) manager.sendDisassemblyCommand(57634);
            },
            wxID_COPY);
        if (wxTheClipboard->Open()) {
            wxTheClipboard->SetData(new wxTextDataObject("before"));
            wxTheClipboard->Close();
        }
        pane->SetFocus();
        ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == pane; }, 5000));
        const std::string line = pane->GetLine(6).utf8_string();
        pane->SetSelection(pane->PositionFromLine(6), pane->GetLineEndPosition(6));
        sim.Char('c', wxMOD_CONTROL);
        EXPECT_TRUE(guitest::waitFor([&] { return copies > 0; }, 5000)) << "the frame never saw Ctrl+C";
        std::string copied;
        EXPECT_TRUE(guitest::waitFor([&] { return (copied = guitest::clipboardText()) != "before"; }, 5000));
        EXPECT_EQ(copied + "\n", line);

        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
}

}  // namespace
