// velmoraide under a window manager (openbox on the test's display), whose
// focus handling and frame extents a bare virtual display lacks, driven by
// keys and clicks as a user drives it:
// - File > New Project while the bundled C example is open with an editor
//   window, Continue, then Cancel in the wizard: the example stays open and
//   nothing of the new project is left on disk; again with Finish: the new
//   project replaces the example (the editor's window goes while a window
//   manager takes the keyboard from it).
// - F10 as the first debug command in a project the wizard made, ten
//   sessions in a row: each stops and ends, and the IDE lives on.
// - A whole debug session of the example (build, F9, F5, F10, F11, the debug
//   windows shown and hidden, Shift+F5, exit), after which the IDE's
//   standard error holds no complaint of the window library.
// Pictures of each step.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"
#include "ide_pictures.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

// The window manager's program, from the search path; "" when it is not
// installed (tools/setup installs it).
std::string windowManagerPath() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && fs::exists(fs::path(folder) / "openbox")) return (fs::path(folder) / "openbox").string();
    return std::string();
}

// A line of the program's output that the window library (GTK, GLib,
// pixman) or the check of the window thread wrote; "" when there is none.
std::string windowLibraryComplaint(const std::string& output) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        for (const char* mark :
             {"Gtk-", "GLib-", "GLib-GObject-", "Gdk-", "pixman", "*** BUG ***", "off the user-interface thread"})
            if (line.find(mark) != std::string::npos) return line;
    }
    return std::string();
}

// The program counter's yellow arrow (the source margin's or the
// Disassembly window's) inside the main window: its pixels and their mean
// place; a count of -1 when the picture could not be read.
struct Arrow {
    int count = -1;
    int x = -1, y = -1;
    bool shows() const { return count >= 12; }
};
Arrow arrowIn(const std::string& png, int left, int top, int width, int height) {
    Arrow arrow;
    wxImage image;
    if (png.empty() || !image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return arrow;
    long xs = 0, ys = 0;
    arrow.count = 0;
    for (int y = std::max(0, top); y < std::min(top + height, image.GetHeight()); ++y)
        for (int x = std::max(0, left); x < std::min(left + width, image.GetWidth()); ++x)
            if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) < 80) {
                ++arrow.count;
                xs += x;
                ys += y;
            }
    if (arrow.count) {
        arrow.x = static_cast<int>(xs / arrow.count);
        arrow.y = static_cast<int>(ys / arrow.count);
    }
    return arrow;
}

class WindowManagerProgramTest : public guitest::ExampleProgramTest {
protected:
    void SetUp() override {
        ExampleProgramTest::SetUp();
        const std::string openbox = windowManagerPath();
        ASSERT_FALSE(openbox.empty()) << "openbox is not installed (tools/setup installs it)";
        // The manager runs its start-up command once it has taken the
        // display.
        const fs::path ready = fs::path(dir.path()) / "wm-ready";
        ASSERT_TRUE(wm.start(openbox, {"--sm-disable", "--startup", "touch " + ready.string()}, environment()));
        ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(ready); }, 30000)) << wm.output();
    }
    void TearDown() override {
        if (ide.running()) ide.kill();
        wm.kill();
    }

    // The bundled C example, copied and built by projtool.
    fs::path copyHello() {
        const fs::path hello = fs::path(dir.path()) / "hello";
        fs::create_directories(hello);
        for (const char* f : {"hello.c", "scale.asm", "hello.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/hello" / f, hello / f);
        return hello;
    }
    void build(const fs::path& project) {
        velmora::platform::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", project.filename().string()};
        options.workDir = project.parent_path().string();
        options.environment = environment();
        ASSERT_EQ(velmora::platform::runProcess(options, 180000).status.code, 0);
    }
    // The IDE on a project; the main window once it shows and the start-up
    // picture has gone.
    std::string startIde(const fs::path& project, const std::string& name) {
        if (!ide.start(guitest::kIde, {project.string()}, environment())) return std::string();
        window = guitest::findWindow("^" + name + " -- Velmora", 90000);
        if (window.empty()) return window;
        splashGone();
        guitest::settle(500);
        guitest::windowGeometry(window, left, top, width, height);
        return window;
    }
    // The window given to the keyboard as a window manager gives it (its
    // own focus handling would undo a bare focus request), then the keys.
    // False when the window did not become the active one (the keys then
    // went nowhere).
    static bool keys(const std::string& target, const std::vector<std::string>& sequence) {
        guitest::xdotool({"windowactivate", "--sync", target});
        const auto active = [&] {
            const std::string now = guitest::xdotool({"getactivewindow"});
            return now.substr(0, now.find_last_not_of("\n ") + 1) == target;
        };
        if (!guitest::waitFor(active, 20000)) return false;
        for (const std::string& key : sequence) {
            guitest::xdotool({"key", "--clearmodifiers", key});
            guitest::settle(50);
        }
        return true;
    }
    std::string title() const { return guitest::windowTitle(window); }
    // What a failed wait reports of the IDE: whether it still runs, the
    // stacks of its threads when it does (a hang shows where it waits; ""
    // when no debugger is installed), and its output.
    std::string ideState() {
        if (!ide.running()) return ", the IDE ended\n" + ide.output();
        velmora::platform::SpawnOptions options;
        options.argv = {"gdb", "-p", std::to_string(ide.pid()), "-batch", "-nx", "-ex", "thread apply all bt"};
        options.mergeErrors = true;
        const velmora::platform::RunResult stacks = velmora::platform::runProcess(options, 60000);
        return ", the IDE running; its threads:\n" + (stacks.started ? stacks.output : std::string()) + "\n" +
               ide.output();
    }
    bool titleEnds(const std::string& end, int timeoutMs) {
        return guitest::waitFor(
            [&] {
                const std::string t = title();
                return t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
            },
            timeoutMs);
    }
    // The row of the Project Workspace at that many pixels below the frame's
    // top, opened by a double click until the title names the file.
    bool openFromWorkspace(int row, const std::string& file) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            guitest::xdotool({"mousemove", std::to_string(left + 89), std::to_string(top + row)});
            guitest::xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
            if (titleEnds("-- " + file, 10000)) return true;
        }
        return false;
    }
    // File > New Project with the path typed, then Continue (the sixth
    // control after the name); the wizard's window, "" when it did not show.
    std::string newProjectWizard(const fs::path& path) {
        keys(window, {"alt+f"});
        if (guitest::findWindow("^velmoraide$", 20000).empty()) return std::string();
        guitest::xdotool({"key", "w"});
        const std::string dialog = guitest::findWindow("^New Project$", 20000);
        if (dialog.empty()) return dialog;
        guitest::settle(300);
        guitest::xdotool({"windowactivate", "--sync", dialog});
        guitest::xdotool({"type", path.string()});
        for (int i = 0; i < 6; ++i) guitest::xdotool({"key", "Tab"});
        guitest::xdotool({"key", "space"});
        return guitest::findWindow("^New Project Wizard$", 20000);
    }
    // The wizard's Finish button, from its bottom right corner.
    static void clickWizardFinish(const std::string& wizard) {
        int x = 0, y = 0, w = 0, h = 0;
        guitest::windowGeometry(wizard, x, y, w, h);
        guitest::clickAt(x + w - 144, y + h - 47);
    }
    std::string shot(const std::string& name) { return guitest::saveScreenshot(name); }
    // The arrow inside the main window where it is now: a window manager
    // may still move the frame after it first showed.
    Arrow arrow(const std::string& png) {
        guitest::windowGeometry(window, left, top, width, height);
        return arrowIn(png, left, top, width, height);
    }
    // Pictures until the program counter's arrow shows somewhere else than
    // it did (a stop; any place when none showed before), or until it has
    // gone (no session); the arrow of the last picture, null when the wait
    // timed out.
    std::optional<Arrow> stopShows(const std::string& name, const Arrow& before, int timeoutMs = 60000) {
        Arrow now;
        bool seen = false;
        idepictures::shotUntil(
            name,
            [&](const std::string& png) {
                now = arrow(png);
                seen = now.shows() && (!before.shows() || now.x != before.x || now.y != before.y);
                return seen;
            },
            timeoutMs);
        return seen ? std::optional<Arrow>(now) : std::nullopt;
    }
    bool arrowGone(const std::string& name, int timeoutMs = 60000) {
        bool gone = false;
        idepictures::shotUntil(
            name,
            [&](const std::string& png) {
                const Arrow now = arrow(png);
                gone = now.count >= 0 && !now.shows();
                return gone;
            },
            timeoutMs);
        return gone;
    }
    // A new C project made by the IDE's wizard with the main program of the
    // report, built; its project file.
    fs::path wizardMadeProject() {
        const fs::path hello = copyHello();
        const fs::path made = fs::path(dir.path()) / "made" / "newc" / "newc";
        auto failed = [&](const std::string& what) {
            madeFailure = what;
            return fs::path();
        };
        if (startIde(hello / "hello.velmoraproj", "hello").empty()) return failed("the example's main window");
        const std::string wizard = newProjectWizard(made);
        if (wizard.empty()) return failed("the New Project wizard");
        clickWizardFinish(wizard);
        if (!titleEnds("newc -- Velmora - Draxi", 30000)) return failed("the new project's title, not " + title());
        if (closeWithFileExit(ide, window) != 0) return failed("the IDE's end by File > Exit");
        const fs::path project = made.parent_path() / "newc.velmoraproj";
        coretest::writeFile((made.parent_path() / "main.c").string(),
                            "int g; int add(int a,int b){return a+b;} int main(void){ g=add(2,3); g=add(g,4); "
                            "return g; }\n");
        // The file added to the project as Project > Add Files adds it.
        std::string text = coretest::readFile(project.string());
        const std::size_t files = text.find("<files>\n");
        if (files == std::string::npos) return failed("a file list in the new project's file");
        text.insert(files + 8, "<file filter-key=\"\">main.c</file>\n");
        coretest::writeFile(project.string(), text);
        return project;
    }
    // What wizardMadeProject() waited for in vain.
    std::string madeFailure;

    Program wm, ide;
    std::string window;
    int left = 0, top = 0, width = 0, height = 0;
};

TEST_F(WindowManagerProgramTest, NewProjectKeepsTheOpenOneUntilTheWizardFinishes) {
    const fs::path hello = copyHello();
    ASSERT_FALSE(startIde(hello / "hello.velmoraproj", "hello").empty()) << ide.output();
    ASSERT_TRUE(openFromWorkspace(140, "hello.c")) << title();
    const fs::path made = fs::path(dir.path()) / "made" / "newc" / "newc";

    // Continue, then Cancel: the example is open as it was, and the folders
    // the new project was to have are not there.
    std::string wizard = newProjectWizard(made);
    ASSERT_FALSE(wizard.empty()) << ide.output();
    EXPECT_EQ(title(), "hello -- Velmora - Draxi -- hello.c");
    shot("windowmanager-01-wizard-over-hello");
    keys(wizard, {"Escape"});
    ASSERT_TRUE(guitest::windowGone("^New Project Wizard$", 20000));
    guitest::settle(500);
    EXPECT_TRUE(ide.running()) << ide.output();
    EXPECT_EQ(title(), "hello -- Velmora - Draxi -- hello.c");
    EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "made"));
    shot("windowmanager-02-cancelled");

    // Continue, then Finish: the new project replaces the example.
    wizard = newProjectWizard(made);
    ASSERT_FALSE(wizard.empty()) << ide.output();
    clickWizardFinish(wizard);
    ASSERT_TRUE(titleEnds("newc -- Velmora - Draxi", 30000)) << title() << ide.output();
    guitest::settle(1000);
    EXPECT_TRUE(ide.running()) << ide.output();
    EXPECT_TRUE(fs::exists(made.parent_path() / "newc.velmoraproj"));
    shot("windowmanager-03-finished");
    EXPECT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    EXPECT_EQ(ide.output().find("off the user-interface thread"), std::string::npos) << ide.output();
}

TEST_F(WindowManagerProgramTest, F10FirstInAWizardMadeProjectTenTimes) {
    const fs::path project = wizardMadeProject();
    ASSERT_FALSE(project.empty()) << "no " << madeFailure << ideState();
    ASSERT_NO_FATAL_FAILURE(build(project));
    ASSERT_FALSE(startIde(project, "newc").empty()) << "no main window of the new project" << ideState();
    const Arrow none = arrow(shot("windowmanager-10-no-session"));
    ASSERT_EQ(none.count, 0);
    for (int session = 0; session < 10; ++session) {
        ASSERT_TRUE(keys(window, {"F10"})) << "the main window not active for F10, session " << session;
        ASSERT_TRUE(stopShows("windowmanager-11-stopped", none))
            << "no stop shown after F10, session " << session << ideState();
        ASSERT_TRUE(ide.running()) << ide.output();
        ASSERT_TRUE(keys(window, {"shift+F5"})) << "the main window not active for Shift+F5, session " << session;
        ASSERT_TRUE(arrowGone("windowmanager-12-ended"))
            << "the stop still shown after Shift+F5, session " << session << ideState();
    }
    EXPECT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    // No call reached a window from the step's worker.
    EXPECT_EQ(ide.output().find("off the user-interface thread"), std::string::npos) << ide.output();
}

TEST_F(WindowManagerProgramTest, AHelloSessionWritesNoWindowLibraryComplaint) {
    const fs::path hello = copyHello();
    ASSERT_FALSE(startIde(hello / "hello.velmoraproj", "hello").empty()) << ide.output();
    ASSERT_TRUE(openFromWorkspace(140, "hello.c")) << title();
    shot("windowmanager-20-hello");
    keys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(hello / "Debug" / "hello.hex"); }, 120000)) << ide.output();
    guitest::settle(1500);
    // A breakpoint on main's first statement, then Go, a step over and a
    // step into.
    ASSERT_TRUE(gotoLine(window, 14));
    keys(window, {"F9", "F5"});
    std::optional<Arrow> stop = stopShows("windowmanager-21-at-breakpoint", Arrow(), 120000);
    ASSERT_TRUE(stop) << ide.output();
    for (const char* step : {"F10", "F11"}) {
        keys(window, {step});
        stop = stopShows(std::string("windowmanager-22-after-") + step, *stop);
        ASSERT_TRUE(stop) << step << ide.output();
    }
    // Each debug window shown by its key and hidden again (the Disassembly
    // window, shown by the session, hidden and shown). Alt+3 opens one more
    // Memory window each time, so two stay open, squeezed in the row by the
    // windows that follow: below their headers, on three lines, their rows
    // get less height than their scroll bars need.
    for (const char* key : {"alt+0", "alt+3", "alt+4", "alt+5", "alt+6", "alt+7", "alt+8"}) {
        idepictures::keyChangesScreen(window, key, std::string("windowmanager-23-shown-") + key);
        idepictures::keyChangesScreen(window, key, "windowmanager-24-hidden");
    }
    keys(window, {"shift+F5"});
    ASSERT_TRUE(arrowGone("windowmanager-25-ended")) << ide.output();
    EXPECT_EQ(closeWithFileExit(ide, window), 0) << ide.output();
    EXPECT_EQ(windowLibraryComplaint(ide.output()), "") << ide.output();
}

}  // namespace
