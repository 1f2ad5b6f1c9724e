// velmoraide on a copy of the bundled C example, driven by keys as a user
// drives it: Reset runs to main; Go runs the program to its end, where the
// run-time's exit code keeps the processor in its closing loop, and Break
// stops it there (the editor brings exit.asm forward, the Call Stack holds
// no frame of main); Reset then brings hello.c back with the program
// counter at main, without the user reopening it. The session ends with no
// complaint of the window library on the IDE's output. Pictures of each.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"
#include "ide_pictures.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

class ResetProgramTest : public guitest::ExampleProgramTest {};

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST_F(ResetProgramTest, ResetAfterBreakInTheExitCodeBringsHelloBackAtMain) {
    const fs::path hello = fs::path(dir.path()) / "hello";
    fs::create_directories(hello);
    for (const char* f : {"hello.c", "scale.asm", "hello.velmoraproj"})
        fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/hello" / f, hello / f);
    velmora::platform::SpawnOptions build;
    build.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    build.workDir = hello.string();
    build.environment = environment();
    ASSERT_EQ(velmora::platform::runProcess(build, 180000).status.code, 0);

    guitest::Program ide;
    ASSERT_TRUE(ide.start(guitest::kIde, {(hello / "hello.velmoraproj").string()}, environment()));
    const std::string window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(splashGone());
    int left = 0, top = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, left, top, width, height));
    const auto title = [&] { return guitest::windowTitle(window); };
    // The program counter's arrow in the source's margin, once it shows.
    const auto arrowShows = [&](const std::string& name, int timeoutMs) {
        int row = -1;
        idepictures::shotUntil(
            name,
            [&](const std::string& png) {
                row = idepictures::sourceArrowRow(png, left, top);
                return row >= 0;
            },
            timeoutMs);
        return row;
    };

    // Reset: the session starts and runs to main, in hello.c.
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    ASSERT_TRUE(guitest::waitFor([&] { return endsWith(title(), "-- hello.c"); }, 120000)) << title() << ide.output();
    const int atMain = arrowShows("reset-00-at-main", 60000);
    ASSERT_GE(atMain, 0) << "no program counter in hello.c";
    idepictures::keyChangesScreen(window, "alt+6", "reset-00-at-main");

    // Go, then Break once the program has returned from main: a Break that
    // came while the program still printed (or ran main's caller) goes on.
    bool inExit = false;
    for (int attempt = 0; attempt < 20 && !inExit; ++attempt) {
        guitest::sendKeys(window, {"F5"});
        // Running: the arrow has gone.
        idepictures::shotUntil(
            "reset-01-running", [&](const std::string& png) { return idepictures::sourceArrowRow(png, left, top) < 0; },
            30000);
        guitest::sendKeys(window, {"ctrl+F5"});
        arrowShows("reset-01-break-past-main", 60000);
        inExit = guitest::waitFor([&] { return endsWith(title(), "-- exit.asm"); }, 5000);
    }
    ASSERT_TRUE(inExit) << title();
    arrowShows("reset-01-break-past-main", 20000);

    // Reset: hello.c comes back, the program counter on main's line.
    guitest::sendKeys(window, {"ctrl+shift+F5"});
    EXPECT_TRUE(guitest::waitFor([&] { return endsWith(title(), "-- hello.c"); }, 120000)) << title();
    int again = -1;
    idepictures::shotUntil(
        "reset-02-back-at-main",
        [&](const std::string& png) {
            again = idepictures::sourceArrowRow(png, left, top);
            return again == atMain && endsWith(title(), "-- hello.c");
        },
        60000);
    EXPECT_EQ(again, atMain) << "the program counter is not on main's line";
    EXPECT_TRUE(endsWith(title(), "-- hello.c")) << title();

    // Shift+F5 ends the session; File > Exit the IDE.
    guitest::sendKeys(window, {"shift+F5"});
    idepictures::shotUntil(
        "reset-03-ended", [&](const std::string& png) { return idepictures::sourceArrowRow(png, left, top) < 0; },
        60000);
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    // Nothing of the session misused the window library: its failed checks
    // and invalid casts go to the standard error.
    const std::string output = ide.output();
    EXPECT_EQ(output.find("Gtk-CRITICAL"), std::string::npos) << output;
    EXPECT_EQ(output.find("GLib-GObject-WARNING"), std::string::npos) << output;
}

}  // namespace
