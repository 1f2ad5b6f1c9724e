// velmoraide's Disassembly window as a new user drives it: a copy of the
// bundled C example, built, debugged on the simulator with a breakpoint on
// main's first line (F9 in the source, then F5); Alt+8 opens the window at
// the program counter with main's source lines; F9 on an instruction line
// draws a red octagon; Run To Cursor stops at that breakpoint on the way,
// then at the cursor; Set Next Instruction moves the program counter back,
// each checked against the program counter the command language reads
// from the target. Pictures of each.
#include <gtest/gtest.h>

#include <wx/image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"
#include "ide_pictures.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

using guitest::clickAt;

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

// A line's words, split at blanks.
std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The instruction lines of a listing by address: the bytes, the mnemonic
// and the operands (source lines start with a blank, the file header with
// a dash).
std::map<unsigned long, std::vector<std::string>> instructionsOf(const std::string& listing) {
    std::map<unsigned long, std::vector<std::string>> lines;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == ' ' || line[0] == '-') continue;
        std::vector<std::string> words = wordsOf(line);
        if (words.size() < 3 || words[0].find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) continue;
        const unsigned long address = std::stoul(words[0], nullptr, 16);
        lines[address] = std::vector<std::string>(words.begin() + 1, words.end());
    }
    return lines;
}

std::string hexText(unsigned long value) {
    char text[16];
    std::snprintf(text, sizeof text, "%lX", value);
    return text;
}

using idepictures::shotUntil;

class VelmoraideDisasmTest : public guitest::ExampleProgramTest {
protected:
    int left = 0, top = 0;
    int commandRow = 112;  // the Command Processor box's height in the window
    fs::path log;
    std::string window;

    std::string logText() const { return guitest::readLog(log.string()); }
    // A command typed into the Command Processor box; what it added to the
    // session log once it did.
    std::string command(const std::string& text, int timeoutMs = 15000) {
        return guitest::typeCommand(log.string(), left + 200, top + commandRow, text, timeoutMs);
    }
    // The value a command's output gives a name ("&PC*000218").
    std::string value(const std::string& expression) { return guitest::commandValue(command(expression, 30000)); }
    std::string pc() { return value("E REG PC"); }
    // The first of the rows where a printed text comes back in the log.
    bool findCommandRow(std::initializer_list<int> rows) {
        for (int row : rows) {
            commandRow = row;
            if (command("PRINT \"row " + std::to_string(row) + "\"", 3000).find("row " + std::to_string(row)) !=
                std::string::npos)
                return true;
        }
        return false;
    }
    // The program counter once it is no longer the one given.
    std::string pcOtherThan(const std::string& from) {
        std::string now;
        guitest::waitFor(
            [&] {
                guitest::settle(500);
                now = pc();
                return !now.empty() && now != from;
            },
            30000);
        return now;
    }
};

TEST_F(VelmoraideDisasmTest, VelmoraideDisassemblesTheExampleAndDrivesItByInstruction) {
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
    // Built first: F5 on a project without its executable only asks for a
    // build.
    velmora::platform::SpawnOptions build;
    build.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    build.workDir = project.string();
    build.environment = environment();
    ASSERT_EQ(velmora::platform::runProcess(build, 180000).status.code, 0);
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
    // The box sits in the second tool-bar row before a session, the third
    // while the debugging tool bar shows, as the rows wrap.
    for (int row : {84, 112}) {
        commandRow = row;
        command("LOG \"" + log.string() + "\"", 1000);
        command("LOG BANNER OFF", 1000);
        command("LOG ON", 1000);
        if (findCommandRow({row})) break;
    }
    const bool logging = findCommandRow({commandRow});
    ASSERT_TRUE(logging) << ide.output();

    // hello.c from the workspace, a breakpoint on main's first statement,
    // F5: the session runs to it and stops in main.
    const std::string opened = guitest::windowTitle(window);
    for (int attempt = 0; attempt < 3 && guitest::windowTitle(window).find("hello.c") == std::string::npos; ++attempt) {
        clickAt(left + 99, top + 160, 2);  // hello.c's row of the workspace
        titleBecomes(window, opened + " -- hello.c", 10000);
    }
    ASSERT_NE(guitest::windowTitle(window).find("hello.c"), std::string::npos) << guitest::windowTitle(window);
    ASSERT_TRUE(gotoLine(window, firstLine));
    guitest::sendKeys(window, {"F9"});
    // The breakpoint's red mark in the source's margin before F5.
    shotUntil("disasm-ide-00-source-breakpoint",
              [&](const std::string& png) { return idepictures::sourceBreakpointPixels(png, left, top) > 20; });
    guitest::sendKeys(window, {"F5"});
    // Once the session started the debugging tool bar shows and the
    // command box moves a row down.
    ASSERT_TRUE(guitest::waitFor([&] { return logText().find("Starting debug session") != std::string::npos; }, 60000))
        << logText() << ide.output();
    guitest::settle(1500);
    guitest::saveScreenshot("disasm-ide-01-session");
    ASSERT_TRUE(findCommandRow({112, 139, 84})) << logText();
    // sum, a local of main, can be read only in main.
    ASSERT_TRUE(guitest::waitFor(
        [&] {
            guitest::settle(1000);
            return !value("? sum").empty();
        },
        60000))
        << logText() << ide.output();
    const std::string atMain = pc();
    ASSERT_FALSE(atMain.empty()) << logText();

    // Alt+8: the Disassembly window docks beside the output, listing from
    // the program counter, main's source lines in green above their code.
    guitest::sendKeys(window, {"alt+8"});
    // The pane's text, and the rows of its first instruction lines: the
    // arrow's (at the breakpoint on main's first line), then the next two.
    const int paneLeft = left + 515, paneTop = top + 640, paneRight = left + 1020, paneBottom = top + 737;
    const int row = 15, pcRow = top + 662;
    const auto greenText = [&](const std::string& png) {
        wxImage image;
        if (!image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return -1;
        int count = 0;
        for (int y = paneTop; y < std::min(paneBottom, image.GetHeight()); ++y)
            for (int x = paneLeft + 20; x < std::min(paneRight, image.GetWidth()); ++x)
                if (image.GetGreen(x, y) > 90 && image.GetRed(x, y) < 60 && image.GetBlue(x, y) < 60) ++count;
        return count;
    };
    const std::string listing = shotUntil(
        "disasm-ide-02-listing", [&](const std::string& png) { return greenText(png) > 50; }, 30000);
    EXPECT_GT(greenText(listing), 50);
    // The margin of an instruction's row.
    const auto redInRow = [&](const std::string& png, int y) {
        return pixelsOf(png, paneLeft, y - 7, paneLeft + 25, y + 7, 255, 0, 0);
    };
    EXPECT_GT(redInRow(listing, pcRow), 0);
    EXPECT_EQ(redInRow(listing, pcRow + row), 0);

    // F9 on the next instruction's line: a red octagon in its margin.
    clickAt(left + 640, pcRow + row);
    guitest::sendKeys(window, {"F9"});
    const std::string marked =
        shotUntil("disasm-ide-03-breakpoint", [&](const std::string& png) { return redInRow(png, pcRow + row) > 20; });
    EXPECT_GT(redInRow(marked, pcRow + row), 20);

    // Run To Cursor from the line after it stops at that breakpoint first;
    // again, at the cursor's instruction. A stop inside the listing moves
    // only the arrow, so the rows stay where they were.
    const auto hex = [](const std::string& text) { return std::stoul(text.empty() ? "0" : text, nullptr, 16); };
    clickAt(left + 640, pcRow + 2 * row);
    guitest::sendKeys(window, {"ctrl+F10"});
    const std::string atBreakpoint = pcOtherThan(atMain);
    EXPECT_GT(hex(atBreakpoint), hex(atMain)) << logText();
    clickAt(left + 640, pcRow + 2 * row);
    guitest::sendKeys(window, {"ctrl+F10"});
    const std::string atCursor = pcOtherThan(atBreakpoint);
    EXPECT_GT(hex(atCursor), hex(atBreakpoint)) << logText();
    guitest::saveScreenshot("disasm-ide-04-run-to-cursor");
    // Set Next Instruction on main's first instruction: the PC goes back.
    clickAt(left + 640, pcRow);
    guitest::sendKeys(window, {"shift+F10"});
    EXPECT_EQ(pcOtherThan(atCursor), atMain) << logText();
    guitest::saveScreenshot("disasm-ide-05-next-instruction");
    std::printf("pc %s, %s, %s\n", atMain.c_str(), atBreakpoint.c_str(), atCursor.c_str());

    // The listing from main's first instruction, typed into the address box
    // without its leading zeros, opens on the file's header line; the whole
    // pane copied to the clipboard holds it and the instructions with their
    // addresses and bytes.
    const std::string mainAt = value("? main");
    ASSERT_FALSE(mainAt.empty()) << logText();
    const unsigned long mainAddress = hex(mainAt);
    clickAt(left + 700, top + 622);
    guitest::xdotool({"key", "--clearmodifiers", "ctrl+a"});
    guitest::xdotool({"type", "--delay", "30", hexText(mainAddress)});
    guitest::xdotool({"key", "Return"});
    std::string pane;
    // Everything selected, then Copy from the window's menu (the Menu key
    // opens it keeping the selection; "c" picks Copy, the first of the two
    // entries with that letter, and Return runs it).
    clickAt(left + 700, top + 662);
    guitest::xdotool({"key", "--clearmodifiers", "ctrl+a"});
    guitest::xdotool({"key", "--clearmodifiers", "Menu"});
    ASSERT_FALSE(guitest::findWindow("^velmoraide$", 20000).empty());
    guitest::xdotool({"key", "c"});
    guitest::xdotool({"key", "Return"});
    ASSERT_TRUE(guitest::waitFor(
        [&] {
            pane = guitest::clipboardText();
            return pane.rfind("------------ ", 0) == 0;
        },
        20000))
        << pane;
    const std::string header = pane.substr(0, pane.find('\n'));
    std::smatch path;
    ASSERT_TRUE(std::regex_match(header, path, std::regex("------------ (.+) ------------\r?"))) << header;
    EXPECT_TRUE(fs::equivalent(fs::path(path[1].str()), project / "hello.c")) << header;
    const std::map<unsigned long, std::vector<std::string>> listed = instructionsOf(pane);
    ASSERT_TRUE(listed.count(mainAddress)) << pane;
    guitest::saveScreenshot("disasm-ide-06-main-listing");

    // Save to File, the context menu's last entry: main's instructions up
    // to the breakpoint, without opcodes and then with them. Each saved
    // instruction is the one the window lists at its address.
    const fs::path plain = fs::path(dir.path()) / "main.txt", full = fs::path(dir.path()) / "main-opcodes.txt";
    const auto saveRange = [&](const fs::path& file, const std::vector<std::string>& keysAfterRange) {
        clickAt(left + 700, top + 692, 1, 3);
        if (guitest::findWindow("^velmoraide$", 20000).empty()) return false;
        guitest::xdotool({"key", "Up"});
        guitest::xdotool({"key", "Return"});
        const std::string dialog = guitest::findWindow("^Save Disassembly To File$", 20000);
        if (dialog.empty()) return false;
        guitest::sendKeys(dialog, {"ctrl+a"});
        guitest::xdotool({"type", "--delay", "20", file.string()});
        guitest::sendKeys(dialog, {"Tab", "Tab", "ctrl+a"});
        guitest::xdotool({"type", "--delay", "20", hexText(mainAddress)});
        guitest::sendKeys(dialog, {"Tab", "ctrl+a"});
        guitest::xdotool({"type", "--delay", "20", atMain});
        guitest::sendKeys(dialog, keysAfterRange);
        return guitest::windowGone("^Save Disassembly To File$", 20000) &&
               guitest::waitFor([&] { return fs::exists(file) && fs::file_size(file) > 0; }, 20000);
    };
    // Tab to the opcodes box; Tab again to OK; with the box checked in
    // between for the second file.
    ASSERT_TRUE(saveRange(plain, {"Tab", "Tab", "space"})) << logText();
    ASSERT_TRUE(saveRange(full, {"Tab", "space", "Tab", "space"})) << logText();
    std::vector<std::string> withoutOpcodes, withOpcodes;
    {
        std::istringstream in(coretest::readFile(plain.string()));
        for (std::string text; std::getline(in, text);) withoutOpcodes.push_back(text);
        std::istringstream inFull(coretest::readFile(full.string()));
        for (std::string text; std::getline(inFull, text);) withOpcodes.push_back(text);
    }
    ASSERT_GE(withOpcodes.size(), 2u) << coretest::readFile(full.string());
    ASSERT_EQ(withOpcodes.size(), withoutOpcodes.size()) << coretest::readFile(plain.string());
    unsigned long previous = 0;
    for (std::size_t i = 0; i < withOpcodes.size(); ++i) {
        const std::vector<std::string> words = wordsOf(withOpcodes[i]);
        ASSERT_GE(words.size(), 3u) << withOpcodes[i];
        const unsigned long address = hex(words[0]);
        EXPECT_TRUE(i == 0 ? address == mainAddress : address > previous) << withOpcodes[i];
        EXPECT_LE(address, hex(atMain)) << withOpcodes[i];
        previous = address;
        ASSERT_TRUE(listed.count(address)) << withOpcodes[i] << "\n" << pane;
        EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()), listed.at(address)) << withOpcodes[i];
        EXPECT_EQ(wordsOf(withoutOpcodes[i]), std::vector<std::string>(words.begin() + 2, words.end()))
            << withoutOpcodes[i];
    }
    // The end of the range is an instruction's address: that one is saved too.
    EXPECT_EQ(previous, hex(atMain)) << coretest::readFile(full.string());

    // Edit > Manage Breakpoints, Disable All, OK: both breakpoints in the
    // listing turn from red to white.
    const int marginRight = paneLeft + 25;
    const auto margin = [&](const std::string& png, unsigned char r, unsigned char g, unsigned char b) {
        return pixelsOf(png, paneLeft, paneTop, marginRight, paneBottom, r, g, b);
    };
    // The listing from the breakpoint on main's first line, so both marks
    // show in the pane.
    clickAt(left + 700, top + 622);
    guitest::xdotool({"key", "--clearmodifiers", "ctrl+a"});
    guitest::xdotool({"type", "--delay", "30", atMain});
    guitest::xdotool({"key", "Return"});
    const std::string enabled =
        shotUntil("disasm-ide-07-saved", [&](const std::string& png) { return margin(png, 255, 0, 0) > 20; });
    EXPECT_GT(margin(enabled, 255, 0, 0), 20);
    ASSERT_TRUE(openMenu(window, "alt+e"));
    guitest::sendKeys(window, {"b"});
    const std::string dialog = guitest::findWindow("^Breakpoints$", 20000);
    ASSERT_FALSE(dialog.empty()) << logText();
    guitest::saveScreenshot("disasm-ide-08-breakpoints");
    guitest::sendKeys(dialog, {"alt+d"});
    int dx = 0, dy = 0, dw = 0, dh = 0;
    ASSERT_TRUE(guitest::windowGeometry(dialog, dx, dy, dw, dh));
    // OK, above Cancel in the buttons' column; clicked again when the first
    // click came before the button knew the pointer was over it.
    ASSERT_TRUE(guitest::waitFor(
        [&] {
            clickAt(dx + dw - 50, dy + dh - 60);
            return guitest::windowGone("^Breakpoints$", 3000);
        },
        20000));
    const std::string disabled =
        shotUntil("disasm-ide-09-disabled", [&](const std::string& png) { return margin(png, 255, 0, 0) == 0; });
    EXPECT_EQ(margin(disabled, 255, 0, 0), 0);
    EXPECT_GT(margin(disabled, 255, 255, 255), margin(enabled, 255, 255, 255) + 20);
    // The debugger holds both disabled, as the marks say.
    const std::string breakpoints = command("LIST BP", 30000);
    int held = 0;
    for (std::size_t at = breakpoints.find("Disabled"); at != std::string::npos;
         at = breakpoints.find("Disabled", at + 1))
        ++held;
    EXPECT_EQ(held, 2) << breakpoints;
    EXPECT_EQ(breakpoints.find("Enabled"), std::string::npos) << breakpoints;

    // Shift+F5 ends the session: the debugging tool bar goes, the command
    // box moves back up a row.
    guitest::sendKeys(window, {"shift+F5"});
    EXPECT_TRUE(guitest::waitFor([&] { return findCommandRow({84}); }, 60000)) << logText();
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
}

}  // namespace
