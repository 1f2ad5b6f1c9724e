// The option, configuration, define and CPU actions of command scripts on
// a project of the templates: the refusals with their texts (each leaving
// the project file as it was), values by the option's type, configurations
// made from a base, define lists and the CPU's defines.
#include <filesystem>
#include <sstream>

#include "buildnames.h"
#include "configuration.h"
#include "exporter.h"
#include "fileregistry.h"
#include "option.h"
#include "project.h"
#include "script_fixture.h"
#include "xustring.h"

using scripttest::ScriptTest;
using Posted = std::vector<std::pair<std::string, int>>;
using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

constexpr int kPlain = 1, kError = 3;

class Options : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        project = create("p", "Standard", "VexaR26");
        ASSERT_NE(project, nullptr);
        ASSERT_TRUE(project->save(true));
        path = (work / "p.velmoraproj").string();
    }
    std::string option(const std::string& tool, const std::string& key) {
        return project->getActiveConfiguration()->optionText(tool, key);
    }
    // A refused line: its one message, and the saved project unchanged.
    void refused(const std::string& line, const std::string& message) {
        const std::string before = coretest::readFile(path);
        EXPECT_EQ(posted(line), (Posted{{message, kError}})) << line;
        project->save(false);
        EXPECT_EQ(coretest::readFile(path), before) << line;
    }
    Strings configurations() {
        Strings names;
        project->getConfigurations()->getNames(names);
        return names;
    }
    Project* project = nullptr;
    std::string path;
};

}  // namespace

TEST_F(Options, RefusalsChangeNothing) {
    refused("OPTION Linker nosuch = 1", "Option [Linker:nosuch] does not exist.");
    refused("OPTION Nosuch debug = TRUE", "Tool [Nosuch] does not exist.");
    refused("OPTION GET Linker nosuch", "Option [Linker:nosuch] does not exist.");
    refused("OPTION Assembler pagelen = \"12\"", "The option [Assembler:pagelen] requires a integer value type.");
    refused("OPTION Linker exeform = 5", "The option [Linker:exeform] requires a string value type.");
    refused("OPTION Debugger target = \"NoSuchTarget\"", "Target 'NoSuchTarget' is not valid.");
    refused("OPTION Debugger debugtool = \"NoSuchTool\"", "Debug tool 'NoSuchTool' is not valid.");
    refused("OPTION General cpu = \"Vexa999\"", "Could not locate the requested CPU Vexa999");
    refused("DEL CONFIG \"Nope\"", "Configuration 'Nope' does not exist");
    while (configurations().size() > 1) project->removeConfiguration(configurations().back());
    project->save(false);
    refused("DEL CONFIG \"" + configurations().front() + "\"",
            "Projects must contain at least one configuration.  Delete aborted.");
}

TEST_F(Options, ValuesByTheOptionsType) {
    EXPECT_EQ(posted("OPTION GET Linker exeform"),
              (Posted{{"Tool: Linker    Option: exeform    Value: " + option("Linker", "exeform"), kPlain}}));
    // Booleans: TRUE and FALSE, a number, "TRUE" in any case; any other text is false.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"OPTION General debug = FALSE", "false"},   {"OPTION General debug = TRUE", "true"},
        {"OPTION General debug = 0", "false"},       {"OPTION General debug = 7", "true"},
        {"OPTION General debug = \"yes\"", "false"}, {"OPTION general DEBUG = \"tRuE\"", "true"},
    };
    for (const auto& [line, shown] : cases) {
        EXPECT_EQ(posted(line), Posted{}) << line;
        EXPECT_EQ(posted("OPTION GET General debug"),
                  (Posted{{"Tool: General    Option: debug    Value: " + shown, kPlain}}))
            << line;
    }
    EXPECT_EQ(posted("OPTION Assembler pagelen = 60 pagewidth = 100"), Posted{});
    EXPECT_EQ(posted("OPTION GET Assembler pagelen"),
              (Posted{{"Tool: Assembler    Option: pagelen    Value: 60", kPlain}}));
    EXPECT_EQ(option("Assembler", "pagewidth"), "100");
    // A failing pair does not stop the ones after it.
    EXPECT_EQ(posted("OPTION Assembler nosuch = 1 pagelen = 61"),
              (Posted{{"Option [Assembler:nosuch] does not exist.", kError}}));
    EXPECT_EQ(option("Assembler", "pagelen"), "61");
    EXPECT_EQ(posted("OPTION Linker exeform = \"OMF695\""), Posted{});
    EXPECT_EQ(option("Linker", "exeform"), "OMF695");
    EXPECT_TRUE(project->isModified());
}

TEST_F(Options, ConfigurationsFromABase) {
    const Strings before = configurations();
    ASSERT_GE(before.size(), 2u);
    const std::string first = before.front(), second = before[1];
    project->findConfiguration(second)->setOption("Assembler", "define", "FROM_BASE");
    // An existing name (any case) only becomes active.
    std::string upper = second;
    EXPECT_EQ(posted("SET CONFIG \"" + XuString::toUpper(upper) + "\""), Posted{});
    EXPECT_EQ(project->getActiveConfigurationName(), second);
    EXPECT_EQ(configurations(), before);
    // A new one from a named base, then from a base that does not exist
    // (the active configuration).
    EXPECT_EQ(posted("SET CONFIG \"Test\" \"" + first + "\""), Posted{});
    EXPECT_EQ(project->getActiveConfigurationName(), "Test");
    EXPECT_EQ(option("Assembler", "define"), project->findConfiguration(first)->optionText("Assembler", "define"));
    posted("SET CONFIG \"" + second + "\"");
    EXPECT_EQ(posted("SET CONFIG \"Other\" \"Missing\""), Posted{});
    EXPECT_EQ(project->getActiveConfigurationName(), "Other");
    EXPECT_EQ(option("Assembler", "define"), "FROM_BASE");
    // Each keeps its own output folder.
    EXPECT_NE(option("General", "outputdir"), project->findConfiguration(second)->optionText("General", "outputdir"));
    EXPECT_EQ(posted("DEL CONFIG \"test\""), Posted{});
    EXPECT_EQ(posted("DEL CONFIG \"Other\""), Posted{});
    EXPECT_EQ(configurations(), before);
    EXPECT_FALSE(project->getActiveConfigurationName().empty());
}

TEST_F(Options, DefineListsAndTheCpu) {
    const std::string compiler = option("Compiler", "define");
    ASSERT_NE(compiler.find("_VEXAR26"), std::string::npos) << compiler;
    EXPECT_EQ(posted("DEFINES COMPILER ADD \"EXTRA\""), Posted{});
    EXPECT_EQ(option("Compiler", "define"), compiler + ",EXTRA");
    EXPECT_EQ(posted("DEFINES compiler REPLACE \"EXTRA\" \"OTHER\""), Posted{});
    EXPECT_EQ(option("Compiler", "define"), compiler + ",OTHER");
    EXPECT_EQ(posted("DEFINES COMPILER REMOVE \"NOTTHERE\""), Posted{});
    EXPECT_EQ(posted("DEFINES COMPILER REMOVE \"OTHER\""), Posted{});
    EXPECT_EQ(option("Compiler", "define"), compiler);

    // A known CPU replaces the old one's defines in both lists.
    EXPECT_EQ(posted("OPTION General cpu = \"VexaP53\""), Posted{});
    EXPECT_EQ(project->getCpu(), "VexaP53");
    EXPECT_EQ(option("Compiler", "define").find("_VEXAR26"), std::string::npos) << option("Compiler", "define");
    EXPECT_NE(option("Compiler", "define").find("_VEXAP53"), std::string::npos) << option("Compiler", "define");
}

TEST_F(Options, WithoutAProject) {
    posted("CLOSE PROJECT");
    const Posted none = {{"No project is currently open.  Please open a project and try again.", kError}};
    for (const char* line : {"DEFINES ASSEMBLER ADD \"X\"", "OPTION GET Linker exeform", "SET CONFIG \"A\"",
                             "DEL CONFIG \"A\"", "OPTION General cpu = \"VexaP53\""})
        EXPECT_EQ(posted(line), none) << line;
}

TEST_F(Options, AnExportedProjectRunsBackInAsAScript) {
    // Lines, a backslash, quotes, a tab and what would read as a trigraph.
    const std::string directives = "LOCATE CODE AT 0, x\\y\r\nDEFINE s = \"q\"\t??=\nC:\\dir\\";
    project->findConfiguration("Debug")->setOption("Linker", "directives", directives);
    project->save(true);
    auto exported = [](Project* p, const fs::path& script) {
        ProjectExporter e;
        e.fill(p);
        return e.write(script.string()) ? coretest::readFile(script.string()) : std::string();
    };
    auto options = [](const std::string& script) {
        std::string out;
        std::istringstream in(script);
        for (std::string l; std::getline(in, l);)
            if (l.rfind("set config ", 0) == 0 || l.rfind("option ", 0) == 0) out += l + "\n";
        return out;
    };
    const std::string first = options(exported(project, work / "p.prx"));
    for (const char* line : {"option Linker exeform = \"OMF695,INTEL32\"\n", "option General debug = TRUE\n",
                             "option Assembler pagelen = 56\n",
                             "option Linker directives = \"LOCATE CODE AT 0, x\\\\y\\r\\nDEFINE s = "
                             "\\\"q\\\"\\t\\??=\\nC:\\\\dir\\\\\"\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line << first;

    const fs::path empty = work / "empty";
    fs::create_directories(empty);
    fs::copy_file(work / "p.prx", empty / "p.prx");
    const auto r = run("cmdrun", {"p.prx"}, empty);
    EXPECT_EQ(r.status.code, 0) << r.output;
    posted("CLOSE PROJECT");
    Project* again = open(empty / "p.velmoraproj");
    ASSERT_NE(again, nullptr) << r.output;
    EXPECT_EQ(options(exported(again, empty / "again.prx")), first);
    EXPECT_EQ(again->findConfiguration("Debug")->optionText("Linker", "directives"), directives);
}

TEST_F(Options, ValuesNoScriptCanCarryAreRefused) {
    for (const auto& [value, type] :
         std::vector<std::pair<std::string, int>>{{std::string(300, '"'), OPTION_STRING}, {"-3", OPTION_INTEGER}}) {
        ProjectExporter e;
        e.projectName = "p";
        e.addOption("Debug", "Linker", "k", value, type);
        EXPECT_FALSE(e.write((work / "bad.prx").string())) << value;
        EXPECT_FALSE(fs::exists(work / "bad.prx")) << value;
    }
}

// A changed value deletes what its option's change action names, so that
// the next BUILD makes it again; the same value deletes nothing.
TEST_F(Options, AChangedValueDeletesWhatItsChangeActionNames) {
    for (const char* name : {"a.c", "b.asm"}) {
        coretest::writeFile((work / name).string(), "\n");
        File member((work / name).string());
        project->getFileRegistry()->addFile(member, true);
    }
    std::string out, folder, command;
    std::vector<std::string> outputs;
    bool generate = true;
    ASSERT_TRUE(getBuildOutputFileName(path, out, outputs, folder, command, generate, ""));
    ASSERT_FALSE(outputs.empty());
    const fs::path object = work / "Debug" / "a.obj";
    const std::string defines = option("Compiler", "define");
    const struct {
        std::string line;
        bool objectKept, outputsKept;
    } cases[] = {
        {"OPTION Compiler define = \"" + defines + "\"", true, true},
        {"OPTION Linker map = " + std::string(option("Linker", "map") == "true" ? "TRUE" : "FALSE"), true, true},
        {"OPTION Linker map = " + std::string(option("Linker", "map") == "true" ? "FALSE" : "TRUE"), true, false},
        {"OPTION Compiler define = \"" + defines + ",LEVEL=3\"", false, false},
        {"DEFINES COMPILER REMOVE \"NOTTHERE\"", true, true},
        {"DEFINES COMPILER REMOVE \"LEVEL=3\"", false, false},
        {"DEFINES ASSEMBLER ADD \"EXTRA=1\"", false, false},
        {"OPTION Assembler pagelen = 61", false, false},
        {"OPTION General cpu = \"VexaR26\"", true, true},
        {"OPTION General cpu = \"VexaP53\"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        coretest::writeFile(object.string(), "object\n");
        for (const std::string& file : outputs) coretest::writeFile(file, "output\n");
        EXPECT_EQ(posted(c.line), Posted{});
        EXPECT_EQ(fs::exists(object), c.objectKept);
        for (const std::string& file : outputs) EXPECT_EQ(fs::exists(file), c.outputsKept) << file;
    }
}
