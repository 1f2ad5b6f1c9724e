// Project Settings in velmoraide itself, on the test's virtual display: a
// change that asks for a rebuild, answered Yes, builds the example again;
// Cancel after a change leaves the project file and the program's targets
// as they were. Pictures of each step.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "example_fixture.h"
#include "guitest.h"

namespace {

namespace fs = std::filesystem;
using guitest::Program;

class SettingsProgramTest : public guitest::ExampleProgramTest {
protected:
    static bool newerThan(const fs::path& file, fs::file_time_type time) {
        std::error_code ec;
        return fs::exists(file, ec) && fs::last_write_time(file, ec) > time;
    }
    // The built example's hex file, F7 and waited for; false when it never came.
    bool buildOnce(const std::string& window) {
        guitest::sendKeys(window, {"F7"});
        return guitest::waitFor([&] { return fs::exists(project / "Debug" / "sum.hex"); }, 90000);
    }
    // Where the dialog's controls sit, from its top left corner.
    static constexpr int kIgnoreCase[2] = {217, 213};
    static constexpr int kOk[2] = {701, 598};
    static constexpr int kCancel[2] = {610, 598};
    static void clickAt(int x, int y) {
        guitest::xdotool({"mousemove", std::to_string(x), std::to_string(y)});
        guitest::xdotool({"click", "1"});
    }
    // Project > Settings from its key, the dialog once it shows.
    std::string openSettings(const std::string& window) {
        guitest::sendKeys(window, {"alt+F7"});
        const std::string box = guitest::findWindow("^Project Settings$", 20000);
        if (!box.empty()) guitest::settle(600);
        return box;
    }
};

TEST_F(SettingsProgramTest, ARebuildAnsweredYesBuildsTheProjectAgain) {
    Program ide;
    const std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    ASSERT_TRUE(buildOnce(window)) << ide.output();
    guitest::settle(2000);
    const auto built = fs::last_write_time(project / "Debug" / "sum.hex");
    const std::string box = openSettings(window);
    ASSERT_FALSE(box.empty()) << ide.output();
    guitest::saveScreenshot("settings-program-01-general");
    // "Ignore Case of Symbols" changes what the assembler and linker make.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(box, x, y, width, height));
    clickAt(x + kIgnoreCase[0], y + kIgnoreCase[1]);
    guitest::settle(400);
    guitest::saveScreenshot("settings-program-02-ignore-case");
    clickAt(x + kOk[0], y + kOk[1]);
    const std::string question = guitest::findWindow("^Velmora$", 20000);
    ASSERT_FALSE(question.empty()) << ide.output();
    guitest::settle(500);
    guitest::saveScreenshot("settings-program-03-rebuild-question");
    // Yes is the right-hand button of the question. A loaded machine may
    // show the box before it takes clicks: clicked again until it goes.
    ASSERT_TRUE(guitest::windowGeometry(question, x, y, width, height));
    for (int attempt = 0; attempt < 10; ++attempt) {
        clickAt(x + width * 3 / 4, y + height - 16);
        if (guitest::windowGone("^Velmora$", 5000)) break;
    }
    ASSERT_TRUE(guitest::waitFor([&] { return newerThan(project / "Debug" / "sum.hex", built); }, 90000))
        << ide.output();
    EXPECT_TRUE(guitest::findWindow("^Velmora$", 0).empty());
    guitest::settle(2500);
    guitest::saveScreenshot("settings-program-04-rebuilt");
    ide.kill();
}

TEST_F(SettingsProgramTest, CancelLeavesTheProjectAsItWas) {
    Program ide;
    const std::string window = openSum(ide);
    ASSERT_FALSE(window.empty()) << ide.output();
    // The project as the program writes it, before the dialog (once the
    // file has been written again).
    const auto unsaved = fs::last_write_time(projectFile());
    ASSERT_TRUE(openMenu(window, "alt+f"));
    guitest::sendKeys(window, {"j"});
    ASSERT_TRUE(guitest::waitFor([&] { return newerThan(projectFile(), unsaved); }, 20000)) << ide.output();
    guitest::settle(500);
    const std::string before = coretest::readFile(projectFile());
    const std::string box = openSettings(window);
    ASSERT_FALSE(box.empty()) << ide.output();
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(guitest::windowGeometry(box, x, y, width, height));
    clickAt(x + kIgnoreCase[0], y + kIgnoreCase[1]);
    guitest::settle(400);
    clickAt(x + kCancel[0], y + kCancel[1]);
    ASSERT_TRUE(guitest::waitFor([] { return guitest::findWindow("^Project Settings$", 0).empty(); }, 20000));
    guitest::settle(800);
    // No rebuild asked for, nothing built, and saving writes what was there.
    EXPECT_TRUE(guitest::findWindow("^Velmora$", 0).empty());
    EXPECT_FALSE(fs::exists(project / "Debug" / "sum.hex"));
    const auto saved = fs::last_write_time(projectFile());
    ASSERT_TRUE(openMenu(window, "alt+f"));
    guitest::sendKeys(window, {"j"});
    ASSERT_TRUE(guitest::waitFor([&] { return newerThan(projectFile(), saved); }, 20000)) << ide.output();
    guitest::settle(500);
    guitest::saveScreenshot("settings-program-05-cancelled");
    EXPECT_EQ(coretest::readFile(projectFile()), before);
    EXPECT_EQ(closeWithFileExit(ide, window, 60000), 0) << ide.output();
}

}  // namespace
