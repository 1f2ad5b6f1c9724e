// The Tirra emulator's event dialog as the toolkit lays it out: every
// control of a frame group lies inside its frame (so that it is switched
// with it), no two controls overlap however wide the toolkit draws their
// captions, and the one-bit fields take only a bit from the keyboard. A
// picture of the whole template, raw view included.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <iterator>
#include <map>
#include <set>

#include "biteditwx.h"
#include "guitest.h"
#include "iceeventdlgwx.h"

namespace {

using namespace TirraIceEventIds;

std::set<int> namedMembers(CheckFrame& frame) {
    std::set<int> ids;
    for (UiWindow w : frame.controls())
        if (const int id = static_cast<wxWindow*>(w)->GetId(); id > 0) ids.insert(id);
    return ids;
}

// The collapsed height as the dialog measures it: down to ">>" and a
// margin as wide as the one left of it.
int collapsedHeight(TirraIceEventWindow& window) {
    const UiRect whole = window.windowRect(), expand = window.controlRect(kExpand);
    EXPECT_GE(expand.left, 0);
    return (expand.bottom - whole.top) + (expand.left - whole.left);
}

// As the main frame runs it: made short before it shows, centred over its
// parent, modal. The window's height is read on the screen (the X window's
// geometry), while the dialog runs.
TEST(TirraEventWindowTest, OpensCollapsedWhenMadeShortBeforeItShows) {
    auto* parent = new wxFrame(nullptr, wxID_ANY, "Parent", wxPoint(0, 0), wxSize(1200, 900));
    parent->Show();
    wxTheApp->SetTopWindow(parent);
    int collapsed = 0, height = 0;
    {
        TirraIceEventWindow window(parent);
        collapsed = collapsedHeight(window);
        window.setWindowHeight(collapsed);
        window.CentreOnParent();
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            const std::string id = guitest::findWindow("^Trace and Event System$", 20000);
            int x = 0, y = 0, w = 0, h = 0;
            guitest::waitFor([&] { return guitest::windowGeometry(id, x, y, w, h) && h == collapsed; }, 10000);
            height = h;
            wxTheApp->CallAfter([&] { window.EndModal(wxID_CANCEL); });
            done = true;
        });
        window.ShowModal();
        watcher.join();
        EXPECT_TRUE(done);
        for (int id : {kRawData, kRawMask, kRawAction, kRawBinary, kRawUpdate})
            EXPECT_FALSE(window.FindWindow(id)->IsShown()) << id;
    }
    EXPECT_EQ(height, collapsed);
    parent->Destroy();
    guitest::settle(100);
}

TEST(TirraEventWindowTest, ControlsSitInTheirFramesWithoutOverlapping) {
    auto* window = new TirraIceEventWindow(nullptr);
    window->Move(20, 20);
    window->Show();
    // On the screen before it is measured.
    ASSERT_FALSE(guitest::findWindow("^Trace and Event System$", 20000).empty());

    const std::map<int, std::set<int>> members{
        {kPcFrame, {kPcValue, kPcMask}},
        {kAddressFrame, {kAddressValue, kAddressMask}},
        {kDataFrame, {kDataValue, kDataMask}},
        {kFlagsFrame, {1331, 1332, 1333, 1334, 1335, 1336, 1337, 1338, 1339, 1340, 1341, 1342}},
        {kTraceFrame, {kTraceOn, kTraceOff, kTraceWhileTrue}},
        {kTriggerOutFrame, {kTriggerToggle, kTriggerPulse}},
    };
    std::set<int> editor;
    for (const auto& [frame, ids] : members) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(namedMembers(window->frame(frame)), ids);
        editor.insert(frame);
        editor.insert(ids.begin(), ids.end());
    }
    for (int id : {kPcCheck, kAddressCheck, kDataCheck, kReadCheck, kWriteCheck, kFlagsCheck, kTriggerInCheck,
                   kTraceFullCheck, kTraceCheck, kBreakCheck, kTriggerOutCheck, kArmCheck, kResetEvent})
        editor.insert(id);
    editor.insert(std::begin(kConditionAnds), std::end(kConditionAnds));
    editor.insert(std::begin(kActionAnds), std::end(kActionAnds));
    // The editor's frame holds all of those and nothing of the list, the
    // switches or the buttons below it.
    const std::set<int> found = namedMembers(window->frame(kEditor));
    std::vector<int> missing, extra;
    std::set_difference(editor.begin(), editor.end(), found.begin(), found.end(), std::back_inserter(missing));
    std::set_difference(found.begin(), found.end(), editor.begin(), editor.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << ::testing::PrintToString(extra);

    // No control covers another (the boxes aside, which frame them). The
    // template stacks some of them edge to edge; the toolkit's least height
    // of a radio button and the rounding of dialog units may make two such
    // meet by a pixel or two, which covers nothing of either.
    std::vector<wxWindow*> controls;
    for (wxWindow* child : window->GetChildren())
        if (!dynamic_cast<wxStaticBox*>(child)) controls.push_back(child);
    for (std::size_t a = 0; a < controls.size(); ++a)
        for (std::size_t b = a + 1; b < controls.size(); ++b) {
            const wxRect one = controls[a]->GetRect(), two = controls[b]->GetRect();
            const wxRect common = one.Intersect(two);
            EXPECT_FALSE(common.width > 2 && common.height > 2)
                << controls[a]->GetId() << " \"" << controls[a]->GetLabel() << "\" " << one.x << "," << one.y << " "
                << one.width << "x" << one.height << " meets " << controls[b]->GetId() << " \""
                << controls[b]->GetLabel() << "\" " << two.x << "," << two.y << " " << two.width << "x" << two.height;
        }
    // Captions drawn whole.
    for (wxWindow* w : controls) {
        const wxSize best = w->GetBestSize(), shown = w->GetSize();
        if (dynamic_cast<wxTextCtrl*>(w) || dynamic_cast<wxListBox*>(w)) continue;
        EXPECT_GE(shown.x, best.x) << w->GetLabel();
        EXPECT_GE(shown.y, best.y) << w->GetLabel();
    }
    guitest::saveScreenshot("tirra-events-window-template");

    // Collapsed and expanded again on the screen: the raw view's controls go
    // while they are outside.
    const int full = window->GetSize().y;
    const int collapsed = collapsedHeight(*window);
    window->setWindowHeight(collapsed);
    EXPECT_TRUE(guitest::waitFor([&] { return window->GetSize().y == collapsed; }, 10000)) << window->GetSize().y;
    for (int id : {kRawData, kRawMask, kRawAction, kRawBinary, kRawUpdate})
        EXPECT_FALSE(window->FindWindow(id)->IsShown()) << id;
    EXPECT_TRUE(window->FindWindow(kResetAll)->IsShown());
    EXPECT_FALSE(window->FindWindow(kExpand)->IsShown());  // until the support switch shows it
    // Below the buttons as much room as left of ">>", however tall the
    // toolkit draws them.
    for (int id : {int(wxID_OK), int(wxID_CANCEL), kResetAll}) {
        const wxRect button = window->FindWindow(id)->GetRect();
        EXPECT_EQ(window->GetClientSize().y - button.GetBottom() - 1, window->FindWindow(kExpand)->GetPosition().x)
            << id;
    }
    guitest::saveScreenshot("tirra-events-window-collapsed");
    window->setWindowHeight(full);
    EXPECT_TRUE(guitest::waitFor([&] { return window->GetSize().y == full; }, 10000)) << window->GetSize().y;
    for (int id : {kRawData, kRawMask, kRawAction, kRawBinary, kRawUpdate})
        EXPECT_TRUE(window->FindWindow(id)->IsShown()) << id;
    EXPECT_FALSE(window->FindWindow(kTraceFullCheck)->IsShown());

    // A bit field takes 0 or 1, refuses other characters and empties with
    // Backspace.
    auto* bit = dynamic_cast<BitEditWindow*>(window->FindWindow(kFlagValues[0]));
    ASSERT_NE(bit, nullptr);
    window->setText(kFlagValues[0], "0");
    bit->SetFocus();
    ASSERT_TRUE(guitest::waitFor([&] { return wxWindow::FindFocus() == bit; }, 10000));
    // What the field held as each key reached it (this handler runs before
    // the field's own). Keys are told by their key codes, letters in capitals.
    std::vector<std::pair<int, std::string>> seen;
    bit->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        seen.emplace_back(e.GetKeyCode(), bit->GetValue().utf8_string());
        e.Skip();
    });
    wxUIActionSimulator sim;
    sim.Char('1');
    EXPECT_TRUE(guitest::waitFor([&] { return bit->GetValue() == "1"; }, 10000)) << bit->GetValue();
    // A refused key leaves a selected bit as it is.
    bit->SelectAll();
    for (int key : {int('2'), int('x'), int(WXK_BACK), int('0')}) sim.Char(key);
    EXPECT_TRUE(guitest::waitFor([&] { return seen.size() == 5 && bit->GetValue() == "0"; }, 10000))
        << seen.size() << " " << bit->GetValue();
    const std::vector<std::pair<int, std::string>> expected{
        {'1', "0"}, {'2', "1"}, {'X', "1"}, {WXK_BACK, "1"}, {'0', ""}};
    EXPECT_EQ(seen, expected);
    window->Destroy();
    guitest::settle(100);
}

}  // namespace
