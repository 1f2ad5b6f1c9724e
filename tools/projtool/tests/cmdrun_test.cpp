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
