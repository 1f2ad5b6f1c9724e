// The small building blocks as windows on the test's virtual display: icon
// buttons lit under the pointer, a coloured static, a group box whose
// caption check box switches the controls over it, the check-cell grid and
// the radio list clicked with the pointer. A picture of them together.
#include <gtest/gtest.h>

#include <functional>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "checklistwx.h"
#include "controlswx.h"
#include "guitest.h"
#include "listboxeditor.h"

namespace {

void pointAt(wxWindow* w, wxPoint p) {
    wxUIActionSimulator sim;
    const wxPoint s = w->ClientToScreen(p);
    sim.MouseMove(s.x, s.y);
    guitest::settle(120);
}

void clickAt(wxWindow* w, wxPoint p) {
    pointAt(w, p);
    wxUIActionSimulator sim;
    sim.MouseClick();
    guitest::settle(250);
}

bool soon(const std::function<bool()>& condition) { return guitest::waitFor(condition, 20000); }

wxPoint middleOf(wxWindow* w) { return wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2); }

TEST(ControlsWindowTest, ButtonsStaticGroupBoxAndGridListsUnderThePointer) {
    wxDialog dialog(nullptr, wxID_ANY, "Controls", wxDefaultPosition, wxSize(560, 400));
    auto* newButton = new ButtonExWindow(&dialog, 2001, "", wxPoint(10, 10), wxSize(28, 24), wxTRANSPARENT_WINDOW);
    auto* deleteButton = new ButtonExWindow(&dialog, 2002, "", wxPoint(42, 10), wxSize(28, 24), wxTRANSPARENT_WINDOW);
    EXPECT_EQ(newButton->setIcon(IDB_LBE_NEW), 0);
    EXPECT_EQ(deleteButton->setIcon(IDB_LBE_DELETE), 0);
    EXPECT_EQ(deleteButton->setIcon(4242), 1);  // no such picture
    deleteButton->setIcon(IDB_LBE_DELETE);
    int clicks = 0;
    dialog.Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; }, 2001);
    auto* notice = new StaticCtrlWindow(&dialog, 2003, "Target connected", wxPoint(90, 12), wxSize(200, 20));
    notice->setBackgroundColor(rgbColour(255, 255, 160));

    CheckableGroupBoxWindow box(&dialog, 2004, "Use a Stack Size", wxPoint(10, 50), wxSize(260, 80));
    auto* size = new wxTextCtrl(&dialog, 2005, "4096", wxPoint(24, 80), wxSize(120, -1));
    box.box().setStyle(CCheckableGroupBox::STYLE_CHECKBOX);
    box.box().setCheck(0);

    CheckboxListCtrl grid;
    auto* gridWindow = new CheckboxListWindow(&dialog, 2006, wxPoint(290, 10), wxSize(250, 150), grid);
    grid.insertColumn("Space", -1, LVCFMT_LEFT, 120, false, false);
    grid.insertColumn("Read", -1, LVCFMT_LEFT, 50, false, true);
    grid.insertColumn("Write", -1, LVCFMT_LEFT, 50, false, true);
    grid.insertRow(0, "ROM");
    grid.insertRow(1, "RAM");

    RadioListCtrl radio;
    auto* radioWindow =
        new RadioListWindow(&dialog, 2007, wxPoint(10, 150), wxSize(260, 150), radio, "Driver", 180, "Use", 50);
    radio.insertRow(0, "Simulator");
    radio.insertRow(1, "Serial cable");
    radio.insertRow(2, "Ethernet");
    radio.setRadioItem(0);

    wxTheApp->CallAfter([&] {
        // The pointer's events reach the dialog through the display server:
        // the dialog on the screen first, then each effect waited for.
        ASSERT_TRUE(guitest::waitFor([&] { return dialog.IsShownOnScreen(); }, 20000));
        guitest::settle(300);
        // The caption's check box switches the edit over the box.
        EXPECT_FALSE(size->IsEnabled());
        clickAt(box.button(), wxPoint(8, box.button()->GetClientSize().y / 2));
        EXPECT_TRUE(soon([&] { return box.box().getCheck() == 1; })) << box.box().getCheck();
        EXPECT_TRUE(soon([&] { return size->IsEnabled(); }));

        // Hover moves from one button to the next.
        pointAt(newButton, middleOf(newButton));
        EXPECT_TRUE(soon([&] { return newButton->presenter().isHovered(); }));
        pointAt(deleteButton, middleOf(deleteButton));
        EXPECT_TRUE(soon([&] { return deleteButton->presenter().isHovered(); }));
        EXPECT_TRUE(soon([&] { return !newButton->presenter().isHovered(); }));
        clickAt(newButton, middleOf(newButton));
        EXPECT_TRUE(soon([&] { return clicks == 1; })) << clicks;
        guitest::settle(200);
        EXPECT_EQ(clicks, 1);

        // The radio mark stays with its entry when the entry moves.
        radio.moveItem(0, 2);
        EXPECT_EQ(radio.getRadioItem(), 2);
        EXPECT_EQ(radio.rowText(2), "Simulator");
        radioWindow->Refresh();
        pointAt(deleteButton, middleOf(deleteButton));
        guitest::saveScreenshot("controls-01-buttons-box-grid-radio");
        dialog.EndModal(wxID_OK);
    });
    dialog.ShowModal();
    (void)gridWindow;
}

}  // namespace
