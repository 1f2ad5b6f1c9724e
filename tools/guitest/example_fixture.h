// The fixture of the tests that run velmoraide on a copy of the bundled
// assembly example: a folder of the test's own holding the project and the
// user's settings, and the few moves every such test makes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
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
    // File > Exit, from the keyboard; the program's exit status.
    int closeWithFileExit(Program& ide, const std::string& window, int timeoutMs = 20000) {
        sendKeys(window, {"alt+f"});
        settle(400);
        sendKeys(window, {"x"});
        return ide.wait(timeoutMs);
    }
    bool titleBecomes(const std::string& window, const std::string& expected) {
        return waitFor([&] { return windowTitle(window) == expected; }, 20000);
    }

    coretest::FileDir dir;
    std::filesystem::path user, project;
};

}  // namespace guitest
