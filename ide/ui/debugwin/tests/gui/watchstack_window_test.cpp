// The Watch, Locals and Call Stack windows over a C program stopped on the
// simulator in the test's own process, on its virtual display, worked as a
// user works them: one click on "<new watch>" and the expression typed is a
// watch once the keyboard leaves the box (a click into another window or
// into the list), Enter keeps the next, Escape drops one; the "Expression"
// header sorts the watches one way and then the other, its divider sizes
// the column and the other two share the rest; the window's own menu
// switches the display radix. The Locals' frame box is one line high. The
// Call Stack shows main while the program is in it and no frame of main
// once the run-time's exit code is stopped in, at a breakpoint there and
// after Break in its closing loop. Pictures of each step.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/aui/aui.h>
#include <wx/frame.h>
#include <wx/headerctrl.h>
#include <wx/odcombo.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <atomic>
#include <memory>
#include <thread>

#include "breakpointmanager.h"
#include "callstackbar.h"
#include "cmdactions.h"
#include "debugbridge.h"
#include "debugwinwx.h"
#include "guitest.h"
#include "localsbar.h"
#include "project.h"
#include "session_fixture.h"
#include "watchbar.h"
#include "watchelement.h"

using namespace debugtest;

namespace {

// main's first line is line 10.
const char* const kProgram =
    "int total;\n"
    "int alpha = 5;\n"
    "char letter = 'k';\n"
    "int sum(int n)\n"
    "{\n"
    "    if (n == 0)\n"
    "        return 0;\n"
    "    return n + sum(n - 1);\n"
    "}\n"
    "int main(void)\n"
    "{\n"
    "    total = sum(3);\n"
    "    return 0;\n"
    "}\n";

wxWindow* named(wxWindow* under, const wxString& name) {
    for (wxWindow* child : under->GetChildren()) {
        if (child->GetName() == name) return child;
        if (wxWindow* inner = named(child, name)) return inner;
    }
    return nullptr;
}

template <class T>
T* childOfKind(wxWindow* under) {
    for (wxWindow* child : under->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(child)) return t;
        if (T* inner = childOfKind<T>(child)) return inner;
    }
    return nullptr;
}

std::vector<std::string> expressions(const WatchCtrl& control) {
    std::vector<std::string> out;
    for (int row = 0; control.list && row < control.list->countRows(); ++row)
        if (const WatchElement* e = control.list->findByRow(row)) out.push_back(e->getExpression());
    return out;
}

class WatchStackWindowTest : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        velmora::cmdactions::installDebuggerCommandActions();
        frame = new wxFrame(nullptr, wxID_ANY, "Watch, Locals and Call Stack", wxDefaultPosition, wxSize(1180, 640));
        aui = std::make_unique<wxAuiManager>(frame);
        frame->Show();
        wxTheApp->SetTopWindow(frame);
        manager.hasMainWindow = [] { return true; };
        manager.saveLayout = manager.loadLayout = [] {};
        registerDebugWindowClasses(manager);
        wxFrame* shown = frame;
        installDebugWindowViews(manager, [shown] { return shown; });
        ASSERT_TRUE(manager.createDebugBars(false));
        for (const char* title : {"Watch", "Locals", "Call Stack"}) manager.showBar(manager.findBar(title), true);
    }
    void TearDown() override {
        manager.onDebugEnd();
        aui->UnInit();
        frame->Destroy();
        guitest::settle(200);
        SessionTest::TearDown();
    }
    wxWindow* paneOf(const char* title) {
        BaseDebugBar* bar = manager.findBar(title);
        wxAuiPaneInfo& pane = aui->GetPane(wxString::FromUTF8(debugPaneName(bar->className(), bar->barId())));
        return pane.IsOk() ? pane.window : nullptr;
    }
    // What the bridge does after a stop: every shown window reads again and
    // repaints.
    void refresh() {
        manager.fetchVisibleBars(false);
        guitest::settle(100);
    }
    // The screen point of a place in a window.
    static wxPoint on(wxWindow* window, int x, int y) { return window->ClientToScreen(wxPoint(x, y)); }
    void click(const wxPoint& at, int button = wxMOUSE_BTN_LEFT) {
        sim.MouseMove(at);
        guitest::settle(50);
        sim.MouseClick(button);
        guitest::settle(50);
    }
    static wxTextCtrl* openEditor() {
        auto* focus = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
        return focus && focus->GetId() == 4100 ? focus : nullptr;
    }

    wxFrame* frame = nullptr;
    std::unique_ptr<wxAuiManager> aui;
    DebugBarManager manager;
    wxUIActionSimulator sim;
};

TEST_F(WatchStackWindowTest, AWatchTypedAfterOneClickIsKeptSortedAndTheStackEndsWithMain) {
    ASSERT_NE(makeProject("watch", "Standard", "watch.c", kProgram), nullptr);
    ASSERT_TRUE(d().reset());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine(), "watch.c:10");
    manager.onDebugStart();
    refresh();

    auto* watch = dynamic_cast<WatchBar*>(manager.findBar("Watch"));
    WatchCtrl& control = watch->control();
    ASSERT_NE(control.list, nullptr);
    wxWindow* rows = named(paneOf("Watch"), "watchRows");
    auto* header = dynamic_cast<wxHeaderCtrl*>(named(paneOf("Watch"), "watchHeader"));
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(header, nullptr);
    auto* stackPane = childOfKind<wxStyledTextCtrl>(paneOf("Call Stack"));
    ASSERT_NE(stackPane, nullptr);
    ASSERT_TRUE(guitest::waitFor([&] { return rows->IsShownOnScreen() && rows->GetClientSize().y > 40; }, 10000));
    const int rowHeight = rows->GetCharHeight() + 4;
    const auto rowPoint = [&](int row, int x = 60) { return on(rows, x, row * rowHeight + rowHeight / 2); };
    const auto newWatchRow = [&] { return control.rowCount() - 1; };

    // One click on "<new watch>" opens the box; what is typed then is the
    // watch once a click into another window takes the keyboard away.
    click(rowPoint(newWatchRow()));
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() != nullptr; }, 5000)) << "one click opened no box";
    sim.Text("total");
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() && openEditor()->GetValue() == "total"; }, 5000));
    click(on(named(paneOf("Locals"), "watchRows"), 100, 60));
    ASSERT_TRUE(guitest::waitFor([&] { return expressions(control) == std::vector<std::string>{"total"}; }, 5000))
        << control.rowCount();
    EXPECT_TRUE(control.list->findByRow(0)->valueValid()) << control.list->findByRow(0)->getValueText();

    // Enter keeps the next one; a click into the list ends the third and
    // keeps it too; Escape drops the fourth.
    click(rowPoint(newWatchRow()));
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() != nullptr; }, 5000));
    sim.Text("letter");
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() && openEditor()->GetValue() == "letter"; }, 5000));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(guitest::waitFor([&] { return expressions(control).size() == 2; }, 5000));
    click(rowPoint(newWatchRow()));
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() != nullptr; }, 5000));
    sim.Text("alpha");
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() && openEditor()->GetValue() == "alpha"; }, 5000));
    click(rowPoint(0));
    ASSERT_TRUE(guitest::waitFor([&] { return expressions(control).size() == 3; }, 5000));
    click(rowPoint(newWatchRow()));
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() != nullptr; }, 5000));
    sim.Text("dropped");
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() && openEditor()->GetValue() == "dropped"; }, 5000));
    sim.Char(WXK_ESCAPE);
    ASSERT_TRUE(guitest::waitFor([] { return openEditor() == nullptr; }, 5000));
    EXPECT_EQ(expressions(control), (std::vector<std::string>{"total", "letter", "alpha"}));
    guitest::saveScreenshot("watch-01-typed-after-one-click");

    // The "Expression" header sorts, the next click the other way.
    const wxPoint expressionHeader = on(header, 30, header->GetClientSize().y / 2);
    click(expressionHeader);
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            return expressions(control) == std::vector<std::string>{"alpha", "letter", "total"};
        },
        5000));
    guitest::saveScreenshot("watch-02-sorted-by-expression");
    click(expressionHeader);
    EXPECT_TRUE(guitest::waitFor(
        [&] {
            return expressions(control) == std::vector<std::string>{"total", "letter", "alpha"};
        },
        5000));
    guitest::saveScreenshot("watch-03-sorted-descending");

    // The first divider dragged to the right: the Expression column takes
    // that width, Value and Address share the rest.
    const int first = control.shownWidths()[0];
    const int y = header->GetClientSize().y / 2;
    sim.MouseMove(on(header, first - 1, y));
    guitest::settle(50);
    sim.MouseDown();
    for (int dx = 10; dx <= 80; dx += 10) {
        sim.MouseMove(on(header, first - 1 + dx, y));
        guitest::settle(30);
    }
    sim.MouseUp();
    EXPECT_TRUE(guitest::waitFor([&] { return control.column0Width() > first + 40; }, 5000))
        << first << " -> " << control.column0Width();
    const std::vector<int> widths = control.shownWidths();
    EXPECT_EQ(widths[0], control.column0Width());
    EXPECT_EQ(widths[1], widths[2]);
    EXPECT_LE(widths[0] + widths[1] + widths[2], rows->GetClientSize().x);
    guitest::saveScreenshot("watch-04-expression-column-widened");

    // A right click offers the radix: its first entry switches it, and the
    // values show in the other one.
    const bool hex = WatchBar::hexadecimalDisplay();
    const WatchElement* alpha = control.list->findByRow(2);
    ASSERT_NE(alpha, nullptr);
    ASSERT_EQ(alpha->getExpression(), "alpha");
    const std::string before = WatchCtrl::displayValue(*alpha, hex);
    std::atomic<bool> chosen{false};
    std::thread keys([&] {
        // The menu is a window of its own named after the program.
        if (guitest::findWindow("^debugwin_gui_tests$", 20000).empty()) return;
        guitest::settle(300);
        guitest::xdotool({"key", "Down"});
        guitest::xdotool({"key", "Return"});
        chosen = true;
    });
    click(rowPoint(1), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(guitest::waitFor([&] { return WatchBar::hexadecimalDisplay() != hex; }, 25000));
    keys.join();
    EXPECT_TRUE(chosen);
    const std::string after = WatchCtrl::displayValue(*control.list->findByRow(2), WatchBar::hexadecimalDisplay());
    EXPECT_NE(after, before);
    EXPECT_EQ(hex ? after : before, "5") << before << " " << after;
    guitest::saveScreenshot("watch-05-radix-from-its-menu");

    // The Locals' frame box is as high as a line of its text and a margin.
    auto* frames = childOfKind<wxOwnerDrawnComboBox>(paneOf("Locals"));
    ASSERT_NE(frames, nullptr);
    EXPECT_TRUE(guitest::waitFor([&] { return frames->GetCount() >= 1; }, 5000));
    EXPECT_LE(frames->GetSize().y, frames->GetCharHeight() + 10);

    // The Call Stack in main, then stopped in exit once main returned.
    const auto stackText = [&] { return stackPane->GetText().utf8_string(); };
    EXPECT_TRUE(guitest::waitFor([&] { return stackText().rfind("main() line:10", 0) == 0; }, 5000)) << stackText();
    guitest::saveScreenshot("callstack-01-in-main");
    const std::string exitName = "_exit";
    ASSERT_EQ(setBreakpointAtSymbol(&exitName, nullptr, 0, 1, nullptr, nullptr, false), 1);
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine().rfind("exit.asm:", 0), 0u) << stopLine();
    refresh();
    EXPECT_TRUE(guitest::waitFor([&] { return stackText() == "Call stack data unavailable"; }, 5000)) << stackText();
    guitest::saveScreenshot("callstack-02-stopped-in-exit");

    // On into exit's closing loop, which never stops, and Break.
    {
        BreakpointManager* breakpoints = BreakpointManager::acquire();
        breakpoints->removeAll();
        BreakpointManager::release();
    }
    ASSERT_TRUE(d().go());
    ASSERT_TRUE(guitest::waitFor([&] { return d().isTargetRunning(); }, 5000));
    ASSERT_TRUE(d().halt());
    ASSERT_TRUE(waitStopped());
    ASSERT_EQ(stopLine().rfind("exit.asm:", 0), 0u) << stopLine();
    refresh();
    EXPECT_TRUE(guitest::waitFor([&] { return stackText() == "Call stack data unavailable"; }, 5000)) << stackText();
    // The Locals' frame box holds no frame of main either.
    EXPECT_TRUE(guitest::waitFor([&] { return frames->GetValue().Find("main") == wxNOT_FOUND; }, 5000))
        << frames->GetValue();
    guitest::saveScreenshot("callstack-03-break-past-main");
}

}  // namespace
