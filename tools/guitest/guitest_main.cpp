// Entry point of the desktop test programs: the test environment of every
// test program (the build tree as installation, fixed dates), and wx set up
// on the display xvfb-test gave, so a test can open windows in its own
// process and take pictures of the screen.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    ::setenv("VELMORA_HOME", VELMORA_BUILD_DIR, 0);
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    // A failed check of the window library is reported, not shown in a box
    // that nobody on the virtual display would close.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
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
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
