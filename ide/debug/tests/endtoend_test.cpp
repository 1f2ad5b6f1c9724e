// A new user's road: projects made and built with projtool, their debug
// information read through "projtool debug" and in the test's own process,
// and checked against what the assembler's listing and the linker's map
// say (found in those files, not derived from the debug records).
#include <regex>
#include <sstream>

#include "debug_fixture.h"
#include "test_programs.h"

using namespace debugtest;
using velmora::platform::RunResult;

namespace {

class DebugEndToEnd : public DebugTest {
protected:
    RunResult projtool(const std::vector<std::string>& args) { return run("projtool", args); }
    // A new project of the templates with one member file, as a new user
    // makes it: projtool new, the file named in the project file.
    void newProject(const std::string& name, const std::string& templateType, const std::string& file,
                    const std::string& text) {
        RunResult r = projtool({"new", name, templateType, "Executable", "VexaR26"});
        ASSERT_EQ(r.status.code, 0) << r.output;
        const fs::path project = work / (name + ".velmoraproj");
        std::string xml = coretest::readFile(project.string());
        const std::size_t at = xml.find("<files>\n");
        ASSERT_NE(at, std::string::npos);
        xml.insert(at + 8, "<file filter-key=\"\">" + file + "</file>\n");
        coretest::writeFile(project.string(), xml);
        write(file, text);
    }
    void build(const std::string& name) {
        RunResult r = projtool({"build", name + ".velmoraproj"});
        ASSERT_EQ(r.status.code, 0) << r.output;
        ASSERT_NE(r.output.find("Build succeeded."), std::string::npos) << r.output;
    }
    // The lines "projtool debug" printed after the project's loading.
    static std::vector<std::string> answers(const RunResult& r) {
        std::vector<std::string> out;
        std::istringstream in(r.output);
        bool after = false;
        for (std::string line; std::getline(in, line);) {
            if (after) out.push_back(line);
            if (line == "Project loaded.") after = true;
        }
        return out;
    }
    static void noReaderMessage(const RunResult& r) {
        for (const char* text : {"INTERNAL ERROR", "Illegal address prefix", "Could not access the current CPU",
                                 "No debug information found", "Can't open file", "Bad filename"})
            EXPECT_EQ(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
};

}  // namespace

TEST_F(DebugEndToEnd, TheDemoProjectAsANewUserDebugsIt) {
    newProject("demo", "Assembly Only", "demo.asm", kDemoAsm);
    build("demo");
    RunResult r =
        projtool({"debug", "demo.velmoraproj", "line", "demo.asm:12", "line", "demo.asm:6", "addr", "C#00001B", "addr",
                  "c#1b", "addr", "Q#1B", "symbol", "_main", "symbol", "nothere", "codelines", "demo.asm"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::string path = (work / "demo.asm").string();
    EXPECT_EQ(answers(r),
              (std::vector<std::string>{"demo.asm:12 C#000016", "demo.asm:6 no code", "C#00001B " + path + ":14",
                                        "c#1b " + path + ":14", "Q#1B invalid", "_main C#00000E", "nothere undefined",
                                        "demo.asm: 5 7 8 9 10 11 12 13 14 15 17"}))
        << r.output;
    noReaderMessage(r);

    // Failures end the run at the first, with exit code 1.
    r = projtool({"debug", "demo.velmoraproj", "symbol", "_main", "line", "demo.asm", "symbol", "_twice"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(answers(r), (std::vector<std::string>{"_main C#00000E", "line: failed"})) << r.output;
    r = projtool({"debug", "demo.velmoraproj", "symbol"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_NE(r.output.find("symbol: failed"), std::string::npos) << r.output;
    r = projtool({"debug", "demo.velmoraproj", "frobnicate"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_NE(r.output.find("frobnicate: no such debug action"), std::string::npos) << r.output;
    // No executable: the reader says so and the first action fails.
    fs::remove(work / "Debug/demo.lod");
    r = projtool({"debug", "demo.velmoraproj", "codelines", "demo.asm"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_NE(r.output.find("Can't open file \"" + (work / "Debug/demo.lod").string() + "\""), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("codelines: failed"), std::string::npos);
}

// Every line the assembler's listing shows with a program counter has its
// address in the debug information, and every symbol of the linker's map
// its value.
TEST_F(DebugEndToEnd, TheLinesOfTheListingAndTheSymbolsOfTheMap) {
    // More code, with a second code segment, so that segment bases count.
    std::string source = kDemoAsm;
    source.replace(source.find("        END\n"), 12,
                   "        SEGMENT CODE\n"
                   "later:  LD      A, 1\n"
                   "        LD      BC, 1234H\n"
                   "        DB      1, 2, 3\n"
                   "        DW      later\n"
                   "        JP      later\n"
                   "        END\n");
    newProject("demo", "Assembly Only", "demo.asm", source);
    build("demo");
    const std::string listing = coretest::readFile((work / "Debug/demo.lst").string());
    const std::string map = coretest::readFile((work / "Debug/demo.map").string());
    ASSERT_FALSE(listing.empty());
    ASSERT_FALSE(map.empty());

    // The segments' bases in the map: "Segment: CODE   C:000000 ...".
    std::map<std::string, std::pair<std::string, uint32_t>> bases;
    const std::regex segment(R"(Segment: (\w+)\s+([A-Z]):([0-9A-F]+))");
    for (std::sregex_iterator it(map.begin(), map.end(), segment), end; it != end; ++it)
        bases[(*it)[1]] = {(*it)[2], static_cast<uint32_t>(std::stoul((*it)[3], nullptr, 16))};
    ASSERT_EQ(bases.count("CODE"), 1u);
    ASSERT_EQ(bases.count("DATA"), 1u);

    // The listing: "PC Object I Line Source"; the current segment follows the
    // SEGMENT lines of the source column.
    std::vector<std::string> args{"debug", "demo.velmoraproj"};
    std::vector<std::string> expected;
    std::set<int> codeLines;
    std::string current = "CODE";
    std::istringstream in(listing);
    const std::regex segmentLine(R"(^\s*SEGMENT\s+(\w+))");
    auto isHex = [](const std::string& t) { return t.find_first_not_of("0123456789ABCDEF") == std::string::npos; };
    for (std::string line; std::getline(in, line);) {
        // Columns: the program counter (0-5), the object bytes, the line
        // number right-aligned in 28-33, the source from 38.
        if (line.size() < 34) continue;
        const std::string pc = line.substr(0, 6), number = line.substr(28, 6);
        if (number.find_first_not_of(' ') == std::string::npos ||
            number.find_first_not_of(" 0123456789") != std::string::npos || number.back() == ' ')
            continue;
        std::smatch s;
        const std::string text = line.size() > 38 ? line.substr(38) : std::string();
        if (std::regex_search(text, s, segmentLine)) current = s[1];
        if (!isHex(pc)) continue;
        const int n = std::stoi(number);
        codeLines.insert(n);
        const auto& [prefix, base] = bases[current];
        char address[32];
        std::snprintf(address, sizeof address, "%s#%06X", prefix.c_str(),
                      base + static_cast<uint32_t>(std::stoul(pc, nullptr, 16)));
        args.insert(args.end(), {"addr", address});
        expected.push_back(std::string(address) + " " + (work / "demo.asm").string() + ":" + std::to_string(n));
    }
    ASSERT_GE(expected.size(), 14u);

    // The map's external definitions in a space: "_main   C:00000E demo".
    const std::size_t from = map.find("EXTERNAL DEFINITIONS:"), to = map.find("external symbol(s)");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    const std::string definitions = map.substr(from, to - from);
    const std::regex symbol(R"(\n(\w+)\s+([A-Z]):([0-9A-F]{6}) )");
    int symbols = 0;
    for (std::sregex_iterator it(definitions.begin(), definitions.end(), symbol), end; it != end; ++it, ++symbols) {
        args.insert(args.end(), {"symbol", (*it)[1]});
        expected.push_back((*it)[1].str() + " " + (*it)[2].str() + "#" + (*it)[3].str());
    }
    EXPECT_EQ(symbols, 3);
    args.insert(args.end(), {"codelines", "demo.asm"});
    std::string lines = "demo.asm:";
    for (int n : codeLines) lines += " " + std::to_string(n);
    expected.push_back(lines);

    RunResult r = projtool(args);
    EXPECT_EQ(r.status.code, 0) << r.output;
    EXPECT_EQ(answers(r), expected) << r.output;
    noReaderMessage(r);
}

TEST_F(DebugEndToEnd, ACodeGeneratorSourceOfSumC) {
    newProject("sum", "Assembly Only", "sumc.asm", sumSource(false));
    write("sum.c", kSumC);
    build("sum");
    RunResult r = projtool({"debug", "sum.velmoraproj", "symbol", "_sum", "line", "sum.c:2", "symbol", "sum", "symbol",
                            "result", "codelines", "sum.c"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> a = answers(r);
    ASSERT_EQ(a.size(), 5u) << r.output;
    // The function's symbol is its first line.
    EXPECT_EQ(a[0].substr(a[0].find(' ')), a[1].substr(a[1].find(' ')));
    EXPECT_EQ(a[2].substr(a[2].find(' ')), a[1].substr(a[1].find(' ')));
    EXPECT_EQ(a[3].rfind("result D#", 0), 0u);
    EXPECT_EQ(a[4], "sum.c: 2 4 5 6 7 8 10 11 12");  // 8: main begins
    noReaderMessage(r);

    // In this process: sum's argument and its lines.
    ASSERT_NE(open(work / "sum.velmoraproj"), nullptr);
    broker.clear();
    load((work / "Debug/sum.lod").string());
    EXPECT_TRUE(debuggerLines().empty());
    DebugModule* module = nullptr;
    DebugSymbol* sum = nullptr;
    ASSERT_TRUE(findFunctionInModule("sum", &module, &sum, true));
    EXPECT_EQ(module->kind, kModuleHighLevel);
    EXPECT_EQ(std::string(module->name), (work / "sum.c").string());
    std::vector<std::string> names;
    collectLocalNames(names, sum);
    EXPECT_EQ(names, std::vector<std::string>{"n"});
    EXPECT_EQ(sum->firstLine, 2u);
    EXPECT_EQ(sum->lastLine, 7u);
    DebugSymbol* n = sum;
    ASSERT_TRUE(findSymbolInScope("n", &module, &n, false));
    EXPECT_EQ(n->value, 6u);
    std::string path;
    uint32_t line = 0;
    ASSERT_TRUE(getSourceLineOfAddress(sum->end, path, line));
    EXPECT_EQ(line, 7u);
}

TEST_F(DebugEndToEnd, ACompiledCProject) {
    newProject("sum", "Standard", "sum.c", kSumC);
    build("sum");
    RunResult r = projtool({"debug", "sum.velmoraproj", "symbol", "_sum", "line", "sum.c:2", "symbol", "_main", "line",
                            "sum.c:8", "codelines", "sum.c", "symbol", "_result"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    const std::vector<std::string> a = answers(r);
    ASSERT_EQ(a.size(), 6u) << r.output;
    EXPECT_EQ(a[0].substr(a[0].find(' ')), a[1].substr(a[1].find(' ')));
    EXPECT_EQ(a[0].rfind("_sum C#", 0), 0u);
    EXPECT_EQ(a[4].rfind("sum.c: 2 ", 0), 0u) << a[4];
    EXPECT_EQ(a[5].rfind("_result D#", 0), 0u);
    noReaderMessage(r);
}
