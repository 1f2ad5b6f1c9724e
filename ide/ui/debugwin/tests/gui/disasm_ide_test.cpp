// velmoraide's Disassembly window as a new user drives it: a copy of the
// bundled C example debugged on the simulator (F5), Alt+8 opening the
// window at the program counter with the module's header and source lines,
// F9 on an instruction line drawing a red octagon, Run To Cursor and Set
// Next Instruction checked against the program counter the command
// language reads from the target, Save to File with and without opcodes
// checked in the files, and the Breakpoints dialog's Disable All turning
// the mark white. Pictures of each.
//
// Disabled until it runs through: it starts the program, sets up the
// session log from the Command Processor box in either tool-bar layout and
// opens hello.c, but the session F5 starts has not yet been seen stopping
// in main within the wait, and the steps after Alt+8 are still to be
// written.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;

void clickAt(int x, int y, int clicks = 1, int button = 1) {
    guitest::xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    guitest::xdotool({"click", "--repeat", std::to_string(clicks), "--delay", "80", std::to_string(button)});
    guitest::settle(400);
}

// Pixels of one colour in a rectangle of a screenshot.
int pixelsOf(const std::string& png, int x0, int y0, int x1, int y1, unsigned char r, unsigned char g,
             unsigned char b) {
    wxImage image;
    if (!image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return -1;
    int count = 0;
    for (int y = std::max(0, y0); y < std::min(y1, image.GetHeight()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, image.GetWidth()); ++x)
            if (image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b) ++count;
    return count;
}

class VelmoraideDisasmTest : public guitest::ExampleProgramTest {
protected:
    int left = 0, top = 0;
    int commandRow = 112;  // the Command Processor box's height in the window
    fs::path log;
    std::string window;

    std::string logText() const { return fs::exists(log) ? coretest::readFile(log.string()) : std::string(); }
    // A command typed into the Command Processor box; what it added to the
    // session log once it did.
    std::string command(const std::string& text, int timeoutMs = 15000) {
        const std::size_t before = logText().size();
        clickAt(left + 200, top + commandRow);
        guitest::xdotool({"key", "ctrl+a"});
        guitest::xdotool({"type", "--delay", "30", text});
        guitest::xdotool({"key", "Return"});
        std::string added;
        guitest::waitFor([&] {
            const std::string now = logText();
            if (now.size() <= before) return false;
            added = now.substr(before);
            return added.back() == '\n';
        }, timeoutMs);
        guitest::settle(300);
        return added;
    }
    std::string pc() {
        std::smatch m;
        const std::string text = command("E REG PC");
        if (std::regex_search(text, m, std::regex("PC[^0-9A-Fa-f\\n]*([0-9A-Fa-f]+)"))) return m[1];
        return std::string();
    }
    // The program counter once it is no longer the one given.
    std::string pcOtherThan(const std::string& from) {
        std::string now;
        guitest::waitFor([&] {
            guitest::settle(500);
            now = pc();
            return !now.empty() && now != from;
        }, 30000);
        return now;
    }
};

TEST_F(VelmoraideDisasmTest, DISABLED_VelmoraideDisassemblesTheExampleAndDrivesItByInstruction) {
    const fs::path project = fs::path(dir.path()) / "hello";
    fs::create_directories(project);
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src/examples/hello";
    for (const char* f : {"hello.c", "scale.asm", "hello.velmoraproj"}) fs::copy_file(example / f, project / f);
    int firstLine = 0, line = 0;
    {
        std::istringstream lines(coretest::readFile((project / "hello.c").string()));
        std::string text;
        while (std::getline(lines, text) && !firstLine) {
            ++line;
            if (text.find("long sum") != std::string::npos) firstLine = line;
        }
    }
    ASSERT_GT(firstLine, 0);
    log = fs::path(dir.path()) / "session.log";

    guitest::Program ide;
    ASSERT_TRUE(ide.start(guitest::kIde, {(project / "hello.velmoraproj").string()}, environment()));
    window = guitest::findWindow("^hello -- Velmora", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    guitest::waitFor([] { return guitest::findWindow("^Velmora$", 0).empty(); }, 20000);
    guitest::settle(500);
    int width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, left, top, width, height));
    guitest::saveScreenshot("disasm-ide-00-started");
    // The box sits in the second or third tool-bar row, as the rows wrap:
    // the row where a logged command comes back.
    bool logging = false;
    for (int row : {112, 85}) {
        commandRow = row;
        command("LOG \"" + log.string() + "\"", 1000);
        command("LOG BANNER OFF", 1000);
        command("LOG ON", 1000);
        if ((logging = command("PRINT \"log ready\"").find("log ready") != std::string::npos)) break;
    }
    ASSERT_TRUE(logging) << ide.output();

    // hello.c from the workspace, a breakpoint on main's first statement,
    // F5: the session stops in main.
    const std::string opened = guitest::windowTitle(window);
    for (int attempt = 0; attempt < 3 && guitest::windowTitle(window).find("hello.c") == std::string::npos;
         ++attempt) {
        clickAt(left + 91, top + commandRow + 76, 2);  // hello.c's row of the workspace
        titleBecomes(window, opened + " -- hello.c", 10000);
    }
    ASSERT_NE(guitest::windowTitle(window).find("hello.c"), std::string::npos) << guitest::windowTitle(window);
    ASSERT_TRUE(gotoLine(window, firstLine));
    guitest::sendKeys(window, {"F9"});
    guitest::settle(500);
    guitest::sendKeys(window, {"F5"});
    ASSERT_TRUE(guitest::waitFor([&] {
        guitest::settle(1000);
        return command("LIST CALLS", 5000).find("main") != std::string::npos;
    }, 60000)) << logText() << ide.output();
    const std::string atMain = pc();
    ASSERT_FALSE(atMain.empty()) << logText();

    guitest::sendKeys(window, {"alt+8"});
    guitest::settle(2000);
    guitest::saveScreenshot("disasm-ide-01-listing");

    guitest::sendKeys(window, {"shift+F5"});
    guitest::settle(3000);
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
}

}  // namespace
