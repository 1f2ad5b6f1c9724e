// The Memory window's header at every width a user can give it, on a screen
// of 1360x860: the space list, the address box, the address under the
// mouse and the size list never overlap and never get less room than their
// texts need; the window cannot be made narrower than its widest group; the
// window library writes no warning meanwhile. Pictures narrow and wide.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "debugbars_window.h"
#include "debugbridge.h"
#include "debugwin_fixture.h"
#include "debugwinwx.h"
#include "guicheck.h"
#include "guitest.h"
#include "memorydisplay.h"

namespace {

using namespace debugbarswindow;

using namespace debugwintest;

TEST(MemoryHeaderWindowTest, TheHeaderFitsAtEveryWidthAt1360x860) {
    guitest::StderrCapture errors;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Memory", wxPoint(0, 0), wxSize(1360, 860));
    wxAuiManager aui(frame);
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    {
        FakeTarget target;
        for (uint32_t a = 0; a < 0x200; ++a) target.memory[0xFFA000 + a] = static_cast<uint8_t>(a * 7);
        DebugBarManager manager;
        ASSERT_TRUE(createDockedBars(manager, frame));
        auto* memory = dynamic_cast<MemoryBar*>(manager.findBar("Memory"));
        ASSERT_NE(memory, nullptr);
        SpaceTable table;
        const DisplaySpace ram = ramSpace();
        table["Ram"] = ram;
        table["Program Memory"] = ram;
        memory->useTable(&table);
        manager.showBar(memory, true);
        memory->selectSpace("Ram");
        memory->setRowSize("16");
        memory->setAddressBoxText("FFA010");
        memory->parseAddressEntry();
        manager.fetchVisibleBars(false);
        wxAuiPaneInfo& pane = aui.GetPane(wxString::FromUTF8(debugPaneName(memory->className(), memory->barId())));
        ASSERT_TRUE(pane.IsOk());
        wxWindow* panel = pane.window;
        // The header: every window of the pane but the memory's text.
        std::vector<wxWindow*> header;
        for (wxWindow* w : panel->GetChildren())
            if (auto* text = dynamic_cast<wxTextCtrl*>(w); !text || !text->IsMultiLine()) header.push_back(w);
        ASSERT_GE(header.size(), 7u);  // three labels, two lists, the box, the status
        guitest::waitFor([&] { return memory->statusText().empty() && !memory->addressText().empty(); }, 20000);
        // The address under the mouse at its longest.
        for (wxWindow* w : header)
            if (auto* label = dynamic_cast<wxStaticText*>(w); label && label->HasFlag(wxST_NO_AUTORESIZE))
                label->SetLabel("0xFFA010");
        // The docking keeps the pane at least as wide as its widest group.
        const int least = panel->GetMinSize().x;
        EXPECT_GE(pane.min_size.x, least);
        for (wxWindow* w : header) EXPECT_LE(w->GetBestSize().x, least) << guitest::describe(w);
        for (const int width : {least, least + 40, 260, 420, 700, 1300}) {
            panel->SetSize(width, 200);
            panel->Layout();
            EXPECT_EQ(guitest::overlapping(header), "") << "width " << width;
            EXPECT_TRUE(guitest::nothingClipped(panel)) << "width " << width;
            for (wxWindow* w : header) {
                EXPECT_GT(w->GetSize().x, 0) << guitest::describe(w);
                EXPECT_GE(w->GetSize().x, w->GetMinSize().x) << guitest::describe(w);
            }
        }
        // As the docking lays it out: narrow at the right, then wide below.
        pane.Right().BestSize(least, 500).MinSize(pane.min_size);
        aui.Update();
        guitest::settle(300);
        EXPECT_EQ(guitest::overlapping(header), "");
        EXPECT_TRUE(guitest::nothingClipped(panel));
        guitest::saveScreenshot("memory-header-narrow");
        pane.Bottom().BestSize(1300, 200);
        aui.Update();
        guitest::settle(300);
        EXPECT_EQ(guitest::overlapping(header), "");
        EXPECT_TRUE(guitest::nothingClipped(panel));
        guitest::saveScreenshot("memory-header-wide");
        // The windows go before their presenters.
        aui.UnInit();
        frame->Destroy();
        guitest::settle(200);
    }
    EXPECT_EQ(errors.warnings(), "");
}

}  // namespace
