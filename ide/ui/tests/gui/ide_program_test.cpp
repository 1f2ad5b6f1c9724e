// velmoraide itself, driven as a user drives it (keys and the window by its
// title through xdotool) on the test's virtual display: the example project
// opened from the command line, built with F7, an assembler error built,
// the window moved and closed, and the next start in the same place with
// the project under File > Recent Projects; and the refusal to start
// without the installation's tools file. Pictures of each step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

using guitest::kIde;

class IdeProgramTest : public guitest::ExampleProgramTest {
protected:
    static bool newerThan(const fs::path& file, fs::file_time_type time) {
        std::error_code ec;
        return fs::exists(file, ec) && fs::last_write_time(file, ec) > time;
    }
    std::string settings() const { return coretest::readFile((user / "AppOptions.ini").string()); }
};

TEST_F(IdeProgramTest, ExampleBuildsShowsItsErrorAndIsRememberedAcrossRuns) {
    // First run: the project from the command line, F7.
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {projectFile()}, environment()));
    std::string window = guitest::findWindow("^sum -- Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << ide.output();
    EXPECT_EQ(guitest::windowTitle(window), "sum -- Velmora - Draxi");
    splashGone();
    guitest::settle(500);
    guitest::saveScreenshot("ide-01-sum-opened");
    guitest::sendKeys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000)) << ide.output();
    guitest::settle(2500);
    guitest::saveScreenshot("ide-02-build-succeeded");
    // The user moves and sizes the window, then closes the IDE.
    guitest::xdotool({"windowmove", "--sync", window, "60", "40"});
    guitest::xdotool({"windowsize", "--sync", window, "1000", "740"});
    guitest::settle(800);
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
    EXPECT_NE(settings().find("RP_00=" + projectFile()), std::string::npos) << settings();
    EXPECT_NE(settings().find("WindowPos=0,1,-1,-1,-1,-1,60,40,1060,780"), std::string::npos) << settings();

    // Second run: a value out of range in the source, F7 again.
    std::string source = coretest::readFile((project / "sum.asm").string());
    const std::string after = "        LDIR\n";
    const std::size_t at = source.find(after) + after.size();
    source.insert(at, " DB 256\n");
    coretest::writeFile((project / "sum.asm").string(), source);
    const auto before = fs::last_write_time(project / "Debug" / "sum.lst");
    Program second;
    ASSERT_TRUE(second.start(kIde, {projectFile()}, environment()));
    window = guitest::findWindow("^sum -- Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << second.output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 40);
    splashGone();
    guitest::settle(500);
    guitest::sendKeys(window, {"F7"});
    ASSERT_TRUE(guitest::waitFor([&] { return newerThan(project / "Debug" / "sum.lst", before); }, 90000));
    guitest::settle(3000);
    // The error line, scrolled to with the mouse wheel over the Build page.
    guitest::xdotool({"mousemove", std::to_string(x + 400), std::to_string(y + height - 100)});
    guitest::xdotool({"click", "--repeat", "2", "4"});
    guitest::settle(500);
    guitest::saveScreenshot("ide-03-assembler-error");
    EXPECT_FALSE(fs::exists(project / "Debug" / "sum.obj") && newerThan(project / "Debug" / "sum.obj", before));
    EXPECT_EQ(closeWithFileExit(second, window, 60000), 0) << second.output();

    // Third run, without a project: where it was left, the project recent.
    Program third;
    ASSERT_TRUE(third.start(kIde, {}, environment()));
    window = guitest::findWindow("^Velmora - Draxi$", 90000);
    ASSERT_FALSE(window.empty()) << third.output();
    ASSERT_TRUE(guitest::windowGeometry(window, x, y, width, height));
    EXPECT_EQ(x, 60);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 740);
    splashGone();
    guitest::settle(500);
    ASSERT_TRUE(openMenu(window, "alt+f"));
    guitest::sendKeys(window, {"r"});
    guitest::settle(600);
    guitest::saveScreenshot("ide-04-recent-projects");
    guitest::sendKeys(window, {"Escape", "Escape", "Escape"});
    // The menus closed before File is opened again for Exit.
    ASSERT_TRUE(guitest::windowGone("^velmoraide$", 20000));
    EXPECT_EQ(closeWithFileExit(third, window, 60000), 0) << third.output();
}

TEST_F(IdeProgramTest, WithoutTheToolsFileTheStartUpStopsNamingIt) {
    // An installation whose configuration folder lacks the family's tools file.
    const fs::path install = fs::path(dir.path()) / "install";
    fs::create_directories(install / "bin");
    fs::create_directories(install / "config");
    for (const auto& entry : fs::directory_iterator(fs::path(VELMORA_BUILD_DIR) / "config"))
        if (entry.path().filename() != "Draxi_tools.ini")
            fs::create_symlink(entry.path(), install / "config" / entry.path().filename());
    for (const char* sub : {"targets", "debugTools"})
        fs::create_directory_symlink(fs::path(VELMORA_BUILD_DIR) / sub, install / sub);
    std::vector<std::string> env = environment();
    env.push_back("VELMORA_HOME=" + install.string());
    Program ide;
    ASSERT_TRUE(ide.start(kIde, {}, env));
    const std::string box = guitest::findWindow("^Velmora$", 90000);
    ASSERT_FALSE(box.empty()) << ide.output();
    guitest::settle(800);
    guitest::saveScreenshot("ide-05-no-tools-file");
    // The box bears the name of the start-up's picture, which may still
    // show beside it: Return goes to each until the program ends.
    const int status = answerStartupBox(ide);
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1) << "still running";
}

}  // namespace
