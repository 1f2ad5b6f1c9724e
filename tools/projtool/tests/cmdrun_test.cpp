// cmdrun run as a new user runs it: command lines piped into it in a
// folder of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "process.h"

namespace {

struct CmdrunResult {
    int code = -1;
    std::string output;
};

class CmdrunTest : public ::testing::Test {
protected:
    CmdrunResult cmdrun(const std::vector<std::string>& lines) {
        velmora::platform::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun"};
        options.workDir = dir.path();
        options.input = velmora::platform::SpawnOptions::Stream::Pipe;
        options.mergeErrors = true;
        options.environment = {"VELMORA_CONFIG_HOME=" + dir / "user"};
        velmora::platform::ChildProcess child;
        EXPECT_TRUE(child.start(options)) << child.error();
        std::string input;
        for (const std::string& line : lines) input += line + "\n";
        child.writeInput(input);
        child.closeInput();
        CmdrunResult run;
        std::string errors;
        child.readAll(run.output, errors, 60000);
        EXPECT_TRUE(child.wait(60000));
        run.code = child.status().exited ? child.status().code : -1;
        return run;
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            out.push_back(text.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return out;
    }

    coretest::FileDir dir;
};

const std::vector<std::string> kScript = {
    "MACRO m(a,b) PRINT \"sum of /a and /b\" ENDMAC",
    "m(1,2)",
    "LOG \"out/s.log\"",
    "LOG BANNER OFF",
    "LOG ON",
    "PRINT \"100%% done\"",
    "LOG OFF",
};

}  // namespace

TEST_F(CmdrunTest, MacrosPrintAndTheSessionLog) {
    const CmdrunResult r = cmdrun(kScript);
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"sum of 1 and 2", "100% done", "log off"}));
    EXPECT_EQ(coretest::readFile(dir / "out/s.log"), "100% done\n");
}

TEST_F(CmdrunTest, AnIllegalCharacterRunsNothingAndFails) {
    std::vector<std::string> script = kScript;
    script.push_back("GO {");
    const CmdrunResult r = cmdrun(script);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output).back(), "ERROR -- Illegal Character");
    EXPECT_EQ(r.output.find("INTERP"), std::string::npos) << "GO did not run";
}

TEST_F(CmdrunTest, ErrorsShowOnceAndFail) {
    CmdrunResult r = cmdrun({"SHOW PROFILE"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output), std::vector<std::string>{"Invalid case defined in INTERP."});
    r = cmdrun({"PRINT \"%s %n|\"", "", "; a comment", "  PRINT \"after\"  "});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"%s %n|", "after"}));
    r = cmdrun({"PRINT \"x\" ::"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"x", "ERROR -- Syntax Error"}));
}
