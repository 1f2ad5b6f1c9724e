// The command actions of scripts run as command lines in the test's
// interpreter: projects, files and builds with their refusals, the waits
// on a recording clock, breakpoint lists, line breakpoints without an
// editor, PC and trigger events on the simulator, and the lines of batch
// files as the batch thread reads them.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sstream>
#include <filesystem>

#include "batch.h"
#include "breakpointmanager.h"
#include "process.h"
#include "script_fixture.h"
#include "scriptactions.h"
#include "xcoreconfig.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"

using namespace velmora::cmdactions;
using scripttest::ScriptTest;
using Posted = std::vector<std::pair<std::string, int>>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr int kPlain = 1, kWarning = 2, kError = 3;
const std::string kNoProject = "No project is currently open.  Please open a project and try again.";
const std::string kDefaultTarget =
    "The project created is using the default target and debug tools.  These may not be optimal for your "
    "application.\n\rPlease select the appropriate target and debug tool for your new project.";

// The messages shown through the prompt router.
struct Shown : XPromptQuietHandler {
    bool showMessage(const std::string& text, int) override {
        texts.push_back(text);
        return true;
    }
    Strings texts;
};

class Scripts : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        XuPath::changeDirectory(work.string());
        CoreRef()->getPromptRouter()->addHandler(&shown);
    }
    void TearDown() override {
        CoreRef()->getPromptRouter()->removeHandler(&shown);
        ScriptTest::TearDown();
    }
    Shown shown;
    std::string buildTypeOf(const fs::path& project) {
        const std::string xml = coretest::readFile(project.string());
        const auto at = xml.find("type=\"");
        return at == std::string::npos ? "" : xml.substr(at + 6, xml.find('"', at + 6) - at - 6);
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        if (Project* p = active()) p->getFileRegistry()->getFilesByFilterKey(out, "");
        return out;
    }
};

}  // namespace

TEST_F(Scripts, NewProjectsByBuildTypeAndTheirRefusals) {
    // exe, LIBRARY and static in any case; dll is refused.
    const std::vector<std::tuple<std::string, std::string, Posted>> cases = {
        {"a", "exe", {{kDefaultTarget, kPlain}}},
        {"b", "LIBRARY", {}},
        {"c", "static", {}},
    };
    for (const auto& [name, type, expected] : cases) {
        EXPECT_EQ(posted("NEW PROJECT \"" + name + "\" \"VexaR26\" \"Standard\" \"" + type + "\" \"VexaR26\""),
                  expected)
            << type;
        ASSERT_NE(active(), nullptr) << type;
    }
    EXPECT_EQ(buildTypeOf(work / "a.velmoraproj"), "Executable");
    EXPECT_EQ(buildTypeOf(work / "b.velmoraproj"), "Static Library");
    EXPECT_EQ(buildTypeOf(work / "c.velmoraproj"), "Static Library");
    EXPECT_EQ(posted("NEW PROJECT \"d\" \"VexaR26\" \"Standard\" \"dll\" \"VexaR26\""),
              (Posted{{"Unable to create new project - build type must be Executable or Static Library", kError}}));
    EXPECT_FALSE(fs::exists(work / "d.velmoraproj"));
    // The open project was closed all the same.
    EXPECT_EQ(active(), nullptr);

    // Without a type: the templates' default, with a warning.
    const Posted noType = posted("NEW PROJECT \"e\" \"VexaR26\" \"exe\"");
    ASSERT_FALSE(noType.empty());
    EXPECT_EQ(noType.front().second, kWarning);
    EXPECT_EQ(noType.front().first.rfind("Project type not provided -- using default '", 0), 0u)
        << noType.front().first;

    // A name with an ampersand creates nothing.
    EXPECT_EQ(posted("NEW PROJECT \"x&y\" \"VexaR26\" \"exe\""),
              (Posted{{"Project names may not include the following characters - (, ), $, &, +, [, ], and comma.  "
                       "Please use a different name.",
                       kPlain}}));
    EXPECT_FALSE(fs::exists(work / "x&y.velmoraproj"));

    // NOREPLACE leaves an existing project file as it was.
    const std::string before = coretest::readFile((work / "b.velmoraproj").string());
    posted("NEW PROJECT \"b\" \"VexaR26\" \"Standard\" \"exe\" \"VexaR26\" NOREPLACE");
    EXPECT_EQ(coretest::readFile((work / "b.velmoraproj").string()), before);
    posted("NEW PROJECT \"b\" \"VexaR26\" \"Standard\" \"exe\" \"VexaR26\"");
    EXPECT_EQ(buildTypeOf(work / "b.velmoraproj"), "Executable");
}

TEST_F(Scripts, FilesFoldersAndBuildsWithAndWithoutAProject) {
    const Posted none = {{kNoProject, kError}};
    for (const char* line : {"ADD FILE \"m.c\"", "REMOVE FILE \"m.c\"", "BUILD", "REBUILD", "MAKEFILE \"mk\""})
        EXPECT_EQ(posted(line), none) << line;
    // Nothing open: nothing to close, nothing said.
    EXPECT_EQ(posted("CLOSE PROJECT"), Posted{});

    EXPECT_EQ(posted("CD \"nosuch\""), (Posted{{"ERROR: Unable to change the working directory to [nosuch]", kError}}));
    fs::create_directories(work / "sub");
    const std::string sub = fs::canonical(work / "sub").string() + "/";
    EXPECT_EQ(posted("CD \"sub\""), (Posted{{"Working directory [" + sub + "]", kPlain}}));
    EXPECT_EQ(posted("PWD"), (Posted{{"Working directory [" + sub + "]", kPlain}}));
    EXPECT_EQ(posted("CD \"..\""), (Posted{{"Working directory [" + fs::canonical(work).string() + "/]", kPlain}}));

    ASSERT_NE(create("p"), nullptr);
    write("m.c", "int x;\n");
    EXPECT_EQ(posted("ADD FILE \"m.c\""), Posted{});
    const std::string m = (fs::canonical(work) / "m.c").string();
    EXPECT_EQ(paths(), Strings{m});
    interp.interpretCommand("ADD FILE \"(m.c\"");
    EXPECT_EQ(shown.texts, Strings{"Velmora was unable to add the file to the project. The file name contains "
                                   "unsupported characters -- (, ), $, &, +, [, ], and comma."});
    EXPECT_EQ(paths(), Strings{m});
    // A name without a period removes nothing and says nothing.
    EXPECT_EQ(posted("REMOVE FILE \"" + m.substr(0, m.size() - 2) + "\""), Posted{});
    shown.texts.clear();
    interp.interpretCommand("REMOVE FILE \"other.c\"");
    EXPECT_EQ(shown.texts, Strings{"Velmora was unable to Remove the file from the project"});
    EXPECT_EQ(paths(), Strings{m});
    EXPECT_EQ(posted("REMOVE FILE \"" + m + "\""), Posted{});
    EXPECT_EQ(paths(), Strings{});

    // OPEN PROJECT while a build runs leaves the open project open.
    {
        XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
        XStateGuard building = states->enterState("building");
        EXPECT_EQ(posted("OPEN PROJECT \"p.velmoraproj\""),
                  (Posted{{"A build is running, cannot open project", kPlain}}));
        EXPECT_NE(active(), nullptr);
        XuSingleton<XStateRegistry>::release();
    }
    posted("CLOSE PROJECT");
    EXPECT_EQ(active(), nullptr);
    EXPECT_EQ(posted("OPEN PROJECT \"p.velmoraproj\""), Posted{});
    EXPECT_NE(active(), nullptr);
}

TEST_F(Scripts, WaitsPassBy250Milliseconds) {
    scripttest::RecordingClock clock;
    scripttest::ClockInstalled installed(clock);
    const std::vector<std::pair<std::string, std::vector<int>>> cases = {
        {"WAIT 249", {}},
        {"WAIT 250", {250}},
        {"WAIT 1100", {250, 250, 250, 250}},
        {"WAIT -5", {0}},
        {"WAIT", {0}},
        // No session: the target is not running, the wait ends at once.
        {"WAIT BP 1000", {}},
        {"WAIT BP -2", {}},
        {"WAIT BP", {}},
    };
    for (const auto& [line, passes] : cases) {
        clock.clear();
        EXPECT_EQ(posted(line), Posted{}) << line;
        EXPECT_EQ(clock.passes(), passes) << line;
    }
    // WAIT -1 is five minutes; the abort request ends it at the next pass.
    clock.clear();
    clock.onPass = [&] {
        if (clock.passes().size() == 3) CommandInterpreter::current().requestCommandAbort();
    };
    interp.interpretCommand("WAIT -1");
    EXPECT_EQ(clock.passes(), (std::vector<int>{250, 250, 250}));
}

TEST_F(Scripts, BreakpointsPcAndEventsWithoutAnEditorOrASession) {
    EXPECT_EQ(posted("BP LINE 12"), (Posted{{kNoProject, kError}}));
    ASSERT_NE(create("p"), nullptr);
    EXPECT_EQ(posted("BP LINE 12"), (Posted{{"No Document selected", kError}}));
    EXPECT_EQ(posted("PC"), (Posted{{"Not Available", kPlain}}));
    EXPECT_EQ(posted("FP"), (Posted{{"Not Available", kPlain}}));
    const Posted simulator = {{"Trace functions are unavailable when active debug tool is simulator.", kError}};
    for (const char* line : {"EVENTS SETUP", "EVENTS ENABLE", "EVENTS DISABLE", "EVENTS RESET", "EVENTS RESET : 8"})
        EXPECT_EQ(posted(line), simulator) << line;

    // The module named is the file (a bare name in the working directory);
    // the second BP on the line takes it away again.
    write("m.c", "int x;\n");
    BreakpointManager* manager = BreakpointManager::acquire();
    const std::string m = (fs::canonical(work) / "m.c").string();
    // Without the program's debug information no module is known.
    EXPECT_EQ(posted("BP MOD \"m.c\" LINE 12"), (Posted{{"Module \"m.c\" not found", kError}}));
    EXPECT_TRUE(cmdToggleLineBreakpoint(m.c_str(), 0, 12, true, 3, " x > 1 ", " PC "));
    const Breakpoint* bp = manager->findAtLine(m, 12);
    ASSERT_NE(bp, nullptr);
    EXPECT_TRUE(bp->temporary);
    EXPECT_EQ(bp->passCount, 3);
    EXPECT_EQ(bp->condition, "x > 1");
    EXPECT_EQ(bp->command, "PC");
    EXPECT_TRUE(cmdToggleLineBreakpoint(m.c_str(), 0, 12, false, 0, nullptr, nullptr));
    EXPECT_EQ(manager->findAtLine(m, 12), nullptr);

    cmdToggleLineBreakpoint(m.c_str(), 0, 3, false, 0, nullptr, nullptr);
    cmdToggleLineBreakpoint(m.c_str(), 0, 4, false, 0, nullptr, nullptr);
    EXPECT_EQ(manager->getAll().size(), 2u);
    EXPECT_EQ(posted("CLEAR ALL"), Posted{});
    EXPECT_EQ(manager->getAll().size(), 0u);
    BreakpointManager::release();
    broker.clear();
    interp.interpretCommand("LIST BP");
    for (const auto& l : broker.all()) EXPECT_EQ(l.text.find("m.c"), std::string::npos) << l.text;
}

TEST(BatchLines, ContinuationsLimitsAndEmptyLines) {
    const std::string text =
        "SHOW \\\nREGISTERS\n"  // continued: one line
        "CD \"C:\\src\\x\"\n"   // a folder path: no continuation
        "\n"                    // skipped by the thread
        "   \n"                 // blanks are a line
        "A \\ \nB \\\nC\n"      // twice continued
        "E " +
        std::string(3000, '1') +
        "\n"        // the tail is dropped
        "LAST \\";  // nothing to continue with
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    Strings lines;
    for (std::string line; readBatchLine(file, line);) lines.push_back(line);
    std::fclose(file);
    const Strings expected = {
        "SHOW REGISTERS", "CD \"C:\\src\\x\"", "", "   ", "A B C", "E " + std::string(kBatchLineLimit - 2, '1'),
        "LAST \\"};
    EXPECT_EQ(lines, expected);

    // Any source of characters reads the same, and says how many lines of
    // the file each line took.
    std::size_t at = 0;
    const BatchCharacters next = [&]() -> int {
        return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1;
    };
    Strings again;
    std::vector<unsigned> taken;
    unsigned n = 0;
    for (std::string line; readBatchLine(next, line, &n);) {
        again.push_back(line);
        taken.push_back(n);
    }
    EXPECT_EQ(again, expected);
    EXPECT_EQ(taken, (std::vector<unsigned>{2, 1, 1, 1, 3, 1, 1}));
    // CR LF line ends, and a NUL inside a line, are read as they are.
    const std::string crlf = std::string("A\r\nB") + '\0' + "C\r\n";
    std::size_t k = 0;
    const BatchCharacters crlfNext = [&]() -> int {
        return k < crlf.size() ? static_cast<unsigned char>(crlf[k++]) : -1;
    };
    Strings read;
    for (std::string line; readBatchLine(crlfNext, line);) read.push_back(line);
    EXPECT_EQ(read, (Strings{"A", std::string("B") + '\0' + "C"}));
}

TEST_F(Scripts, ANestedBatchFileWithSuspensionRunsWholeFirst) {
    write("outer.cmd", "E 1\nBATCH WAIT \"inner.cmd\"\nE 4\nBATCH \"nosuch.cmd\"\n\nE 5\n");
    write("inner.cmd", "E 2\n\nE 3\n");
    auto r = run("cmdrun", {"outer.cmd"});
    EXPECT_EQ(r.status.code, 1) << r.output;  // the missing file is an error
    Strings results;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("*0000000", 0) == 0 || line.rfind("Batch file", 0) == 0) results.push_back(line);
    EXPECT_EQ(results, (Strings{"*00000001 ", "*00000002 ", "*00000003 ", "*00000004 ",
                                "Batch file \"nosuch.cmd\" not found", "*00000005 "}))
        << r.output;
}

TEST_F(Scripts, CtrlCEndsAWaitingRun) {
    write("long.cmd", "E 1\nWAIT -1\nE 2\n");
    velmora::platform::SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun", "long.cmd"};
    options.workDir = work.string();
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + (fs::path(dir.path()) / "user").string()};
    velmora::platform::ChildProcess child;
    ASSERT_TRUE(child.start(options)) << child.error();
    std::string output, errors;
    // The first line shows the run has reached its wait.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        std::string out, err;
        child.readAll(out, err, 200);
        output += out;
        if (output.find("WAIT -1") != std::string::npos) break;
    }
    ASSERT_NE(output.find("WAIT -1"), std::string::npos) << output;
    ASSERT_TRUE(child.kill(SIGINT));
    std::string rest;
    child.readAll(rest, errors, 20000);
    ASSERT_TRUE(child.wait(20000));
    output += rest;
    EXPECT_EQ(child.status().signal, 0) << output;
    EXPECT_NE(child.status().code, 0) << output;
    EXPECT_EQ(output.find("*00000002"), std::string::npos) << output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}
