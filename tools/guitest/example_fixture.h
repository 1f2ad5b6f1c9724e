// The fixture of the tests that run velmoraide on a copy of the bundled
// assembly example: a folder of the test's own holding the project and the
// user's settings, and the few moves every such test makes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core_test_util.h"
#include "guitest.h"

namespace guitest {

inline const std::string kIde = std::string(VELMORA_BUILD_DIR) + "/bin/velmoraide";

class ExampleProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        user = fs::path(dir.path()) / "user";
        fs::create_directories(user);
        project = fs::path(dir.path()) / "sum";
        fs::create_directories(project);
        for (const char* f : {"sum.asm", "sum.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum" / f, project / f);
    }
    std::vector<std::string> environment() const { return {"VELMORA_CONFIG_HOME=" + user.string()}; }
    std::string projectFile() const { return (project / "sum.velmoraproj").string(); }
    // File > Exit, from the keyboard; the program's exit status. The key
    // goes only once the menu shows: sent before, it would be typed into
    // the source that has the focus. A loaded machine takes its time over
    // the shutdown (the settings written, the windows closed, the leak
    // check of a sanitizer build): it is given a minute.
    int closeWithFileExit(Program& ide, const std::string& window, int timeoutMs = 60000) {
        if (!openMenu(window, "alt+f")) return -2;
        sendKeys(window, {"x"});
        return ide.wait(timeoutMs);
    }
    // Sends the key that opens a menu and waits for the menu to show (a
    // window named after the program); false when none showed.
    bool openMenu(const std::string& window, const std::string& key) {
        sendKeys(window, {key});
        return !findWindow("^velmoraide$", 20000).empty();
    }
    // Waits until the start-up's picture ("Velmora", above the middle of the
    // screen for its few seconds) has gone; false when it stayed.
    static bool splashGone(int timeoutMs = 30000) { return windowGone("^Velmora$", timeoutMs); }
    // A start-up that stops with a message box ("Velmora", as the start-up's
    // picture is named, which may still show beside it): Return sent to each
    // window of that name until the program ends; its exit status, or -1
    // when it still ran at the time-out.
    static int answerStartupBox(Program& ide, int timeoutMs = 60000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            std::istringstream ids(xdotool({"search", "--onlyvisible", "--name", "^Velmora$"}));
            for (std::string id; ids >> id;) sendKeys(id, {"Return"});
            const int status = ide.wait(3000);
            if (status != -1) return status;
        }
        return ide.wait(0);
    }
    bool titleBecomes(const std::string& window, const std::string& expected, int timeoutMs = 30000) {
        return waitFor([&] { return windowTitle(window) == expected; }, timeoutMs);
    }
    // velmoraide started on the copy with sum.asm open; the main window, or
    // "" when it did not show. The IDE opens sum.asm itself when the
    // project's workspace names it; else a double-click on its row of the
    // Project Workspace does.
    std::string openSum(Program& ide) {
        if (!ide.start(kIde, {projectFile()}, environment())) return std::string();
        const std::string window = findWindow("^sum -- Velmora - Draxi", 90000);
        if (window.empty()) return window;
        // The start-up's picture keeps itself above the main window for its
        // few seconds: what the test does waits until it has gone.
        waitFor([&] { return findWindow("^Velmora$", 0).empty(); }, 20000);
        settle(500);
        const std::string opened = "sum -- Velmora - Draxi -- sum.asm";
        for (int attempt = 0; attempt < 3 && windowTitle(window) != opened; ++attempt) {
            int x = 0, y = 0, width = 0, height = 0;
            windowGeometry(window, x, y, width, height);
            xdotool({"mousemove", std::to_string(x + 99), std::to_string(y + 160)});
            xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
            titleBecomes(window, opened, 10000);
        }
        settle(800);
        return window;
    }
    // Edit > Go to Line: the number typed into its box once the box shows,
    // and the box gone again; false when it did not show or stayed.
    bool gotoLine(const std::string& window, int line) {
        sendKeys(window, {"ctrl+g"});
        const std::string box = findWindow("^Go to Line Number$", 20000);
        if (box.empty()) return false;
        settle(200);
        xdotool({"windowfocus", "--sync", box});
        xdotool({"type", std::to_string(line)});
        sendKeys(box, {"Return"});
        const bool closed = waitFor([&] { return findWindow("^Go to Line Number$", 0).empty(); }, 20000);
        // The keyboard back to the main window, whose source had it before.
        xdotool({"windowfocus", "--sync", window});
        settle(300);
        return closed;
    }

    coretest::FileDir dir;
    std::filesystem::path user, project;
};

}  // namespace guitest
