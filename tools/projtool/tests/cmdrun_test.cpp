// cmdrun run as a new user runs it: command lines piped into it in a
// folder of its own.
#include <gtest/gtest.h>

#include <algorithm>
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
    CmdrunResult cmdrun(const std::vector<std::string>& lines, const std::vector<std::string>& args = {},
                        const std::string& in = "") {
        velmora::platform::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        options.workDir = in.empty() ? dir.path() : in;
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

    // The bundled C example copied into a folder of the test's, its hello.c
    // replaced when a text is given.
    std::filesystem::path example(const std::string& name, const std::string& helloC = std::string()) {
        const std::filesystem::path work = std::filesystem::path(dir.path()) / name;
        std::filesystem::copy(std::filesystem::path(VELMORA_BUILD_DIR) / "src/examples/hello", work,
                              std::filesystem::copy_options::recursive);
        if (!helloC.empty()) coretest::writeFile((work / "hello.c").string(), helloC);
        return work;
    }
    // What the example's image prints on UART0 when simrun runs it under
    // the simulator driver.
    static std::string imageOutput(const std::filesystem::path& work) {
        velmora::platform::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/simrun", "-driver", "-cpu", "VexaP53",
                        (work / "Debug/hello.lod").string()};
        options.mergeErrors = true;
        return velmora::platform::runProcess(options, 60000).output;
    }

    coretest::FileDir dir;
};

// A program that prints the value its LEVEL define gives.
const char kLevelC[] =
    "#include <stdio.h>\n#ifndef LEVEL\n#define LEVEL 0\n#endif\n"
    "int main(void)\n{\n  printf(\"LEVEL=%d\\n\", LEVEL);\n  return 0;\n}\n";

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
    EXPECT_EQ(lines(r.output),
              (std::vector<std::string>{"standard input, line 1: SHOW PROFILE", "Invalid case defined in INTERP."}));
    r = cmdrun({"PRINT \"%s %n|\"", "", "; a comment", "  PRINT \"after\"  "});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"%s %n|", "after"}));
    r = cmdrun({"PRINT \"x\" ::"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output),
              (std::vector<std::string>{"x", "standard input, line 1: PRINT \"x\" ::", "ERROR -- Syntax Error"}));
}

TEST_F(CmdrunTest, AnErrorOnStandardInputNamesItsLine) {
    CmdrunResult r = cmdrun({"HELP", "CONECT"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"standard input, line 1: HELP", "ERROR -- Syntax Error",
                                                         "standard input, line 2: CONECT", "ERROR -- Syntax Error"}));
    // Lines are counted as the file has them: empty lines and continued
    // ones too; a line's first error only is named, and lines without an
    // error are not.
    r = cmdrun({"PRINT \"a\"", "", "E 1 + \\", "nosuch", "E 1 / 0 :: E 2 / 0", "PRINT \"b\""});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{
                                   "a",
                                   "standard input, line 3: E 1 + nosuch",
                                   "Identifier \"nosuch\" not defined within current scope",
                                   "standard input, line 5: E 1 / 0 :: E 2 / 0",
                                   "expression error: Division by zero",
                                   "*00000000 ",
                                   "expression error: Division by zero",
                                   "*00000000 ",
                                   "b",
                               }));
}

// Standard input runs as a batch file: one started with suspension runs
// whole (echoing its lines) before the next line of the input.
TEST_F(CmdrunTest, ABatchFileWithSuspensionHoldsTheInput) {
    coretest::writeFile((std::filesystem::path(dir.path()) / "inner.cmd").string(), "E 2\nE 3\n");
    const CmdrunResult r = cmdrun({"E 1", "BATCH WAIT \"inner.cmd\"", "E 4"});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(lines(r.output),
              (std::vector<std::string>{"*00000001 ", "E 2", "*00000002 ", "E 3", "*00000003 ", "*00000004 "}));
}

TEST_F(CmdrunTest, ALineTooLongIsRefusedWhole) {
    // 1,001 terms: 2,003 characters, beyond the 1,535 of a command line.
    std::string sum = "? 1";
    for (int i = 1; i < 1001; ++i) sum += "+1";
    CmdrunResult r = cmdrun({sum, "? 1+1"});
    EXPECT_EQ(r.code, 1);
    const std::vector<std::string> out = lines(r.output);
    ASSERT_EQ(out.size(), 3u) << r.output;
    EXPECT_EQ(out[0].rfind("standard input, line 1: ? 1+1+1", 0), 0u) << out[0];
    EXPECT_EQ(out[1], "Command line too long: a line holds at most 1535 characters");
    EXPECT_EQ(out[2], "*00000002 ");
    // 700 terms fit.
    sum = "? 1";
    for (int i = 1; i < 700; ++i) sum += "+1";
    r = cmdrun({sum});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.output), std::vector<std::string>{"*000002BC "});
}

TEST_F(CmdrunTest, HelpTellsTheUsage) {
    for (const char* help : {"--help", "-h"}) {
        const CmdrunResult r = cmdrun({}, {help});
        EXPECT_EQ(r.code, 0) << help;
        EXPECT_EQ(r.output.rfind("usage: cmdrun [<command file>]\n", 0), 0u) << r.output;
        EXPECT_NE(r.output.find("standard input"), std::string::npos);
    }
    const CmdrunResult r = cmdrun({}, {"a.cmd", "b.cmd"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.output.rfind("usage: cmdrun", 0), 0u) << r.output;
}

// Floating values as the command language computes them: the guard word of
// subtraction, the exponent's limits, the table's scaling of decimal text
// and the integer conversion.
TEST_F(CmdrunTest, SoftDoubleAnswers) {
    const CmdrunResult r = cmdrun({
        "? 1.0 - 1.1102230246251565e-16 < 1.0",
        "? (1.0-0.1) > 0.9",
        "? (1.0-1.0e-18) < 1.0",
        "? 3.e-308 / 1.5",
        "? 1.0e-30 == 10.0e-31",
        "E INTEGER 2147483647.5",
        "E INTEGER 1073741824.0",
        "E INTEGER 2.9999999999999996",
        "? 1.0e309",
        "? 4.5e-308 / 4.0",
        "? 1.0e309 * 0.5",
        "? 3.0e-308 > 2.9e-308",
        "? 0.1 + 0.2",
    });
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(lines(r.output), (std::vector<std::string>{"*00000001 ", "*00000000 ", "*00000001 ", "*-INF ",
                                                         "*00000000 ", "*7FFFFFFF ", "*40000000 ", "*00000003 ",
                                                         "*+INF ", "*-INF ", "*+INF ", "*00000001 ", "*0.3 "}));
}

// On the simulator, in the bundled C example stopped where sum is 175: a
// computed floating value shown as an integer type is converted, a
// variable keeps its own bytes; and the parser's stack holds 46 pairs of
// parentheses around a variable, not 47.
TEST_F(CmdrunTest, IntegerDisplaysOfFloatingValuesInASession) {
    const std::filesystem::path example = std::filesystem::path(VELMORA_BUILD_DIR) / "src/examples/hello";
    const std::filesystem::path work = std::filesystem::path(dir.path()) / "hello";
    std::filesystem::copy(example, work, std::filesystem::copy_options::recursive);
    const std::string pairs46 = std::string(46, '(') + "sum" + std::string(46, ')');
    const std::string pairs47 = std::string(47, '(') + "sum" + std::string(47, ')');
    const CmdrunResult r = cmdrun(
        {"OPEN PROJECT \"hello.velmoraproj\"", "BUILD", "CONNECT", "DOWNLOAD", "BP MOD \"hello.c\" LINE 14", "GO",
         "WAIT BP 10000", "PRINT \"ready\"", "E sum", "E INTEGER sum * 1.5", "E LONG sum * 1.5", "E SHORT sum * 1.5",
         "E CHAR sum * 1.5", "E INTEGER 175 * 1.5", "E INTEGER sum", "E " + pairs46, "E " + pairs47, "QUIT"},
        {}, work.string());
    std::vector<std::string> out = lines(r.output);
    const auto ready = std::find(out.begin(), out.end(), "ready");
    ASSERT_NE(ready, out.end()) << r.output;
    out.erase(out.begin(), ready + 1);
    ASSERT_GE(out.size(), 10u) << r.output;
    const std::string sumAt = out[0].substr(0, out[0].find('*'));
    EXPECT_EQ(sumAt.rfind("&D#", 0), 0u) << out[0];
    EXPECT_EQ(out[0], sumAt + "*000000AF ");
    EXPECT_EQ(out[1], "*000106 ");  // 262.5 as a 24-bit int: 262
    EXPECT_EQ(out[2], "*00000106 ");
    EXPECT_EQ(out[3], "*0106 ");
    EXPECT_EQ(out[4], "*06 ");
    EXPECT_EQ(out[5], "*000106 ");
    EXPECT_EQ(out[6], sumAt + "*0000AF ");  // the long's own first three bytes
    EXPECT_EQ(out[7], sumAt + "*000000AF ");
    EXPECT_EQ(out[8].rfind("standard input, line 17: E (((", 0), 0u) << out[8];
    EXPECT_EQ(out[9], "ERROR -- Stack overflow");
    EXPECT_EQ(r.code, 1) << "the overflow is an error";
}

// The makefile's objects depend on sources and headers only: a changed
// define must delete what it makes stale, or the next build keeps the old
// image.
TEST_F(CmdrunTest, AChangedDefineReachesTheImageOnTheNextBuild) {
    const std::filesystem::path work = example("level", kLevelC);
    const std::string open = "OPEN PROJECT \"hello.velmoraproj\"";
    CmdrunResult r = cmdrun({open, "BUILD"}, {}, work.string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(imageOutput(work).find("LEVEL=0"), std::string::npos);
    r = cmdrun({open, "option Compiler define = \"_DEBUG,_VEXAP53,_VEXA,_SIMULATE,LEVEL=3\"", "BUILD"}, {},
               work.string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("Build: Build succeeded."), std::string::npos) << r.output;
    EXPECT_NE(imageOutput(work).find("LEVEL=3"), std::string::npos);

    // The same through projtool: the option changed by a command line, then
    // its build.
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "debug", "hello.velmoraproj", "command",
                    "option Compiler define = \"_DEBUG,_VEXAP53,_VEXA,_SIMULATE,LEVEL=5\""};
    options.workDir = work.string();
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + dir / "user"};
    velmora::platform::RunResult done = velmora::platform::runProcess(options, 60000);
    ASSERT_EQ(done.status.code, 0) << done.output;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool", "build", "hello.velmoraproj"};
    done = velmora::platform::runProcess(options, 60000);
    ASSERT_EQ(done.status.code, 0) << done.output;
    EXPECT_NE(imageOutput(work).find("LEVEL=5"), std::string::npos);
}

// The bundled command file clears the breakpoints the last run saved with
// the project, so its BP lines set them afresh each time.
TEST_F(CmdrunTest, TheExampleScriptGivesTheSameRunEveryTime) {
    const std::filesystem::path work = example("same");
    std::vector<std::string> first;
    for (int run = 0; run < 3; ++run) {
        const CmdrunResult r = cmdrun({}, {"hello.cmd"}, work.string());
        EXPECT_EQ(r.code, 0) << r.output;
        std::vector<std::string> shown;
        for (const std::string& line : lines(r.output))
            if (line.rfind("stop ", 0) == 0 || line.rfind("UART0: ", 0) == 0 || line.rfind("sum=", 0) == 0)
                shown.push_back(line);
        if (run == 0) first = shown;
        else EXPECT_EQ(shown, first) << "run " << run + 1;
    }
    const std::string source = (work / "hello.c").string();
    std::vector<std::string> stops;
    for (const std::string& line : first)
        if (line.rfind("stop ", 0) == 0 && line.find(" " + source + ":") != std::string::npos)
            stops.push_back(line.substr(line.rfind(':') + 1));
    EXPECT_EQ(stops, (std::vector<std::string>{"14", "15", "17"}));
    EXPECT_NE(std::find(first.begin(), first.end(), "sum=175"), first.end());
    EXPECT_NE(std::find(first.begin(), first.end(), "UART0: Hello from the Vexa"), first.end());
}

// A build that fails fails the run, the lines after it still run, and no
// image of the earlier build is left to download.
TEST_F(CmdrunTest, AFailedBuildFailsTheRunAndLeavesNoImage) {
    const std::filesystem::path work = example("failing");
    const std::string open = "OPEN PROJECT \"hello.velmoraproj\"";
    ASSERT_EQ(cmdrun({open, "BUILD"}, {}, work.string()).code, 0);
    ASSERT_TRUE(std::filesystem::exists(work / "Debug/hello.lod"));
    coretest::writeFile((work / "hello.c").string(), "int main(void)\n{\n  return x;\n}\n");
    coretest::writeFile((work / "b3.cmd").string(), open + "\nBUILD\nCONNECT\nDOWNLOAD\nPRINT \"after\"\n");
    CmdrunResult r = cmdrun({}, {"b3.cmd"}, work.string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("ERROR (203) \"x\" undeclared"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Build: 1 error(s)\nBuild: Build failed.\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Executable file (" + (work / "Debug/hello.lod").string() + ") does not exist."),
              std::string::npos)
        << r.output;
    EXPECT_EQ(lines(r.output).back(), "after");
    EXPECT_FALSE(std::filesystem::exists(work / "Debug/hello.lod"));
    EXPECT_FALSE(std::filesystem::exists(work / "Debug/hello.hex"));
    r = cmdrun({open, "REBUILD"}, {}, work.string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("Build: Build failed."), std::string::npos) << r.output;
}

// A wait for a stop that runs out says so and fails the run.
TEST_F(CmdrunTest, AWaitThatRunsOutFails) {
    const std::filesystem::path work = example("forever", "int main(void)\n{\n  for (;;)\n    ;\n}\n");
    const CmdrunResult r = cmdrun({"OPEN PROJECT \"hello.velmoraproj\"", "BUILD", "CONNECT", "DOWNLOAD", "GO",
                                   "WAIT BP 500", "HALT", "PRINT \"after\""},
                                  {}, work.string());
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("standard input, line 6: WAIT BP 500\nThe target did not stop within 500 ms.\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(lines(r.output).back(), "after");
}
