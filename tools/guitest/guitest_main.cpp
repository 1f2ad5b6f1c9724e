// Entry point of the desktop test programs: the test environment of every
// test program (the build tree as installation, fixed dates), and wx set up
// on the display xvfb-test gave, so a test can open windows in its own
// process and take pictures of the screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A case that waits on a window nobody closes (a box it did not expect)
// would sit until the test runner kills it, with its output lost. Well
// before that, this reports the case and the windows shown, and ends the
// program. The longest cases drive the whole IDE for a few minutes.
class HangWatch : public ::testing::EmptyTestEventListener {
public:
    static constexpr auto kLongest = std::chrono::seconds(540);
    HangWatch() {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { check(); });
        m_timer.Start(2000);
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        m_name = std::string(test.test_suite_name()) + "." + test.name();
        m_started = std::chrono::steady_clock::now();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_name.clear(); }

private:
    void check() {
        if (m_name.empty() || std::chrono::steady_clock::now() - m_started < kLongest) return;
        std::fprintf(stderr, "%s is still waiting after %lld s; windows shown:\n", m_name.c_str(),
                     static_cast<long long>(kLongest.count()));
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown())
                std::fprintf(stderr, "  \"%s\"%s\n", static_cast<const char*>(w->GetLabel().utf8_str()),
                             dynamic_cast<wxDialog*>(w) && static_cast<wxDialog*>(w)->IsModal() ? " (modal)" : "");
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    wxTimer m_timer;
    std::string m_name;
    std::chrono::steady_clock::time_point m_started;
};

}  // namespace

int main(int argc, char** argv) {
    ::setenv("VELMORA_HOME", VELMORA_BUILD_DIR, 0);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // A failed check of the window library is reported, not shown in a box
    // that nobody on the virtual display would close.
    wxSetAssertHandler(
        [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
            std::fprintf(stderr, "%s(%d): wx check failed in %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                         line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                         static_cast<const char*>(msg.utf8_str()));
        });
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the window system could not be opened (is DISPLAY set?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    // The library's own error messages go to the test's output: in a box
    // shown when the program ends they would keep it waiting for ever.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxInitAllImageHandlers();
    // The tests' own waits run the windows' events: an active loop takes them.
    wxGUIEventLoop loop;
    wxEventLoopActivator activate(&loop);
    // The listeners own what is appended; the watch goes before wx does.
    auto* watch = new HangWatch;
    ::testing::UnitTest::GetInstance()->listeners().Append(watch);
    const int result = RUN_ALL_TESTS();
    delete ::testing::UnitTest::GetInstance()->listeners().Release(watch);
    wxEntryCleanup();
    return result;
}
