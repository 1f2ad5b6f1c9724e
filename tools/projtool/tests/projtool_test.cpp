// projtool run as a new user runs it: creating, saving, opening older and
// legacy projects, exporting and listing files, in a folder of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_test_util.h"
#include "legacy_writer.h"
#include "process.h"

namespace fs = std::filesystem;
using velmora::platform::RunResult;
using velmora::platform::SpawnOptions;

namespace {

// Runs the projtool binary from the build tree as a child process and judges it from outside, by
// exit status, printed output and the files it leaves. The fixture supplies the working folder and
// the helpers that start the tool, search its output and read files back. Within a test the runs
// share nothing but what is on disk, so their order matters: a project has to be created or copied
// before it is edited, opened, exported or built. Several tests edit the project text between runs
// to reach states that the tool's own commands would not produce. Two tests also start cmdrun or
// simrun on what projtool made.
class ProjtoolTest : public ::testing::Test {
protected:
    // The arguments go to the process as separate argv entries, so a path or value holding a blank
    // needs no quoting. The caller checks the status, since many tests expect a failure.
    RunResult projtool(std::vector<std::string> args) {
        SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/projtool"};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        // Relative names in the arguments resolve against the test's folder, which is why tests
        // pass "w/demo" to the tool but dir / "w/demo.velmoraproj" to the file helpers.
        options.workDir = dir.path();
        // Messages are looked for in r.output alone, so the error stream has to be merged into it.
        options.mergeErrors = true;
        // The / binds tighter than the +, so this is the variable's name followed by the full path
        // of "user" inside the test's folder. Pointing it there keeps the runs apart from the
        // settings of whoever runs the tests.
        options.environment = {"VELMORA_CONFIG_HOME=" + dir / "user"};
        return velmora::platform::runProcess(options, 60000);
    }
    static bool has(const RunResult& r, const std::string& text) { return r.output.find(text) != std::string::npos; }
    std::string read(const std::string& name) { return coretest::readFile(dir / name); }

    // googletest builds a new fixture object for every test, so files last from one run to the
    // next inside a test but are not passed on to another test through this member.
    coretest::FileDir dir;
};

}  // namespace

TEST_F(ProjtoolTest, NewSaveAndOpenOfAnOlderProject) {
    RunResult r = projtool({"new", "w/demo", "Assembly Only", "Executable", "VexaR26"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string text = read("w/demo.velmoraproj");
    // rfind with position 0 can match at index 0 only, so a result of 0 means "starts with". The
    // expected prefix stops at the opening quote of the Velmora attribute, which leaves its value
    // unchecked.
    EXPECT_EQ(text.rfind("<project type=\"Executable\" project-type=\"Assembly Only\" configuration=\"Debug\" "
                         "created-by=\"d:5.3.0:23020901\" modified-by=\"d:5.3.0:23020901\" Velmora=\"",
                         0),
              0u)
        << text.substr(0, 300);
    EXPECT_NE(text.find("\n<cpu>VexaR26</cpu>\n\n<!-- file information -->\n"), std::string::npos);
    // "</project>" is 10 characters long, so the file must end right there, without a newline
    // after it.
    EXPECT_EQ(text.substr(text.size() - 10), "</project>");

    r = projtool({"save", "w/demo.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    // Saving an unchanged project that is already in the current form must give the same bytes.
    EXPECT_EQ(read("w/demo.velmoraproj"), text);

    // An older file keeps a backup and is saved in the current form.
    std::string old = text;
    // The 30 is the length of the modified-by attribute with its quotes: 12 for the name and
    // equals sign, 16 for the value, 2 for the quotes. The replacement is one character longer,
    // which replace allows.
    old.replace(old.find("modified-by=\"d:5.3.0:23020901\""), 30, "modified-by=\"c:4.10.0:04100503\"");
    coretest::writeFile(dir / "w/demo.velmoraproj", old);
    // The path has no extension here; the tool has to find demo.velmoraproj by itself.
    r = projtool({"open", "w/demo"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r,
                    "The existing file has been renamed to demo.velmorabak.  The current project data has been "
                    "updated."))
        << r.output;
    // The backup must hold the old bytes exactly, while the project file under the original name
    // carries the current stamp again.
    EXPECT_EQ(read("w/demo.velmorabak"), old);
    EXPECT_NE(read("w/demo.velmoraproj").find("modified-by=\"d:5.3.0:23020901\""), std::string::npos);
}

// A build type or CPU the model does not know is refused with the ones it
// takes, and no project is written; known ones in other letters are taken
// in their own spelling.
TEST_F(ProjtoolTest, NewRefusesAnUnknownBuildTypeOrCpu) {
    // The second case leaves the CPU out, so a bad build type must be reported even then. The
    // messages are matched as substrings, and the CPU one stops before the list, whose entries are
    // checked separately below.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } refused[] = {
        {{"new", "x", "Standard", "Bogus", "VexaP53"},
         "Unknown build type \"Bogus\": the build types are \"Executable\" and \"Static Library\"."},
        {{"new", "x", "Standard", "Bogus"}, "Unknown build type \"Bogus\""},
        {{"new", "x", "Standard", "Executable", "VexaZZ"}, "Unknown CPU \"VexaZZ\": the CPUs are "},
    };
    for (const auto& c : refused) {
        const RunResult r = projtool(c.args);
        EXPECT_NE(r.status.code, 0) << r.output;
        EXPECT_TRUE(has(r, c.message)) << r.output;
        // All cases use the same project name, so a file written by one refusal would also show up
        // in the cases after it.
        EXPECT_FALSE(fs::exists(dir / "x.velmoraproj"));
    }
    // The list names the CPUs a project can have.
    const RunResult listed = projtool({"new", "x", "Standard", "Executable", "VexaZZ"});
    EXPECT_TRUE(has(listed, "VexaP53")) << listed.output;
    EXPECT_TRUE(has(listed, "VexaR26")) << listed.output;

    // Both values are typed in lower case; the checks below expect "Static Library" and "VexaR26"
    // in the file, so the tool must store the model's spelling and not the user's.
    const RunResult r = projtool({"new", "y", "Standard", "static library", "vexar26"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string text = read("y.velmoraproj");
    EXPECT_NE(text.find("<project type=\"Static Library\" project-type=\"Standard\""), std::string::npos)
        << text.substr(0, 200);
    EXPECT_NE(text.find("<cpu>VexaR26</cpu>"), std::string::npos);
}

TEST_F(ProjtoolTest, RefusedFilesExitNonZeroAndChangeNothing) {
    ASSERT_EQ(projtool({"new", "p", "Standard", "Executable", "VexaP53"}).status.code, 0);
    const std::string text = read("p.velmoraproj");
    // Each case swaps one piece of a valid project for a bad one and names the message it must
    // cause: a modified-by stamp that is too old, an empty stamp, and a project element without
    // its type attribute. The first message begins at a closing quote because the text before it
    // is not compared.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"modified-by=\"d:5.3.0:23020901\"", "modified-by=\"a:3.0:01010101\"",
         "' is no longer supported. Project load aborted."},
        {"modified-by=\"d:5.3.0:23020901\"", "modified-by=\"\"",
         "Required attribute 'modified-by' contains invalid data.  Project load aborted."},
        {"<project type=\"Executable\"", "<project", "Project file format is unsupported.  Load failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Every case starts again from the valid text, so each file has a single defect. The text
        // in c.from must occur in it: with npos as the position, replace throws.
        std::string bad = text;
        bad.replace(bad.find(c.from), std::string(c.from).size(), c.to);
        coretest::writeFile(dir / "bad.velmoraproj", bad);
        RunResult r = projtool({"open", "bad.velmoraproj"});
        EXPECT_EQ(r.status.code, 1);
        EXPECT_TRUE(has(r, c.message)) << r.output;
        // A refused open must neither rewrite the file nor make a backup, unlike the open of an
        // older but supported file, which does both.
        EXPECT_EQ(read("bad.velmoraproj"), bad);
        EXPECT_FALSE(fs::exists(dir / "bad.velmorabak"));
    }
    EXPECT_EQ(projtool({"open", "missing"}).status.code, 1);
    EXPECT_EQ(projtool({"bogus"}).status.code, 1);
}

TEST_F(ProjtoolTest, LegacyProjectIsConvertedBesideTheOriginal) {
    // The writer builds the legacy file record by record, and its calls chain. The project has one
    // configuration, a CPU option, a linker option with two output formats and a watch entry, so
    // that the converted file can be checked for each kind.
    projecttest::LegacyWriter pro;
    pro.record("Name=motor").record("Type=Executable").record("Current=Debug").record("File=main.asm|0");
    pro.record("Config=Debug").record("Target=Motor Board");
    pro.record("Tool=General").option("StringOption,cpu,CPU,REBUILDALL,VexaR26");
    pro.record("Tool=Linker").option("StringOption,exeform,Executable Formats,RELINK,IEEE 695|Intel Hex32 - Records");
    pro.record("HASWVLIST").record("WVLIST").number(1).record("WVAL").number(2).record("counter").number(1).number(0);
    pro.save(dir / "motor.pro");
    coretest::writeFile(dir / "main.asm", " NOP\n");

    // Only motor.pro exists at this point, so the bare name must lead the tool to the legacy file.
    RunResult r = projtool({"open", "motor"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(
        r, "The project has been successfully converted and saved to file motor.velmoraproj (" + dir.path() + "/)."))
        << r.output;
    // The conversion writes a new file and must leave the original byte for byte as it was.
    EXPECT_EQ(read("motor.pro"), pro.bytes());
    const std::string text = read("motor.velmoraproj");
    EXPECT_NE(text.find("<cpu>VexaR26</cpu>"), std::string::npos);
    // The legacy value "IEEE 695|Intel Hex32 - Records" must come out as "OMF695,INTEL32": both
    // the format names and the separator change.
    EXPECT_NE(text.find("change-action=\"build\">OMF695,INTEL32</option>"), std::string::npos) << text;
    EXPECT_NE(text.find("main.asm</file>"), std::string::npos);
    EXPECT_NE(text.find("counter"), std::string::npos);

    // A cut file is refused and leaves nothing behind.
    projecttest::LegacyWriter cut;
    cut.record("Name=cut").record("Type=Executable").record("Current=Debug").record("Config=Debug");
    std::string bytes = cut.bytes();
    // Dropping the last three bytes makes the reader run out of data in the middle of what it
    // expects, which must end the load before any project file is written.
    bytes.resize(bytes.size() - 3);
    coretest::writeFile(dir / "cut.pro", bytes);
    r = projtool({"open", "cut.pro"});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_TRUE(has(r, "Unexpected End-of-File reading file: ")) << r.output;
    EXPECT_FALSE(fs::exists(dir / "cut.velmoraproj"));
}

TEST_F(ProjtoolTest, ExportScriptAndFileList) {
    ASSERT_EQ(projtool({"new", "demo", "Standard", "Executable", "VexaP53"}).status.code, 0);
    // main.c includes defs.h and defs.h includes more.h, but only main.c is put in the project.
    // more.h can therefore be listed only if includes are followed through other headers.
    coretest::writeFile(dir / "main.c", "#include \"defs.h\"\n#include <stdio.h>\n");
    coretest::writeFile(dir / "defs.h", "#include \"more.h\"\n");
    coretest::writeFile(dir / "more.h", "\n");
    std::string text = read("demo.velmoraproj");
    // The 8 is the length of "<files>" and its newline. The file entry goes directly after the
    // opening tag.
    text.replace(text.find("<files>\n"), 8, "<files>\n<file filter-key=\"\">main.c</file>\n");
    coretest::writeFile(dir / "demo.velmoraproj", text);

    RunResult r = projtool({"files", "demo.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "0 member " + dir / "main.c\n")) << r.output;
    EXPECT_TRUE(has(r, "2 external " + dir / "defs.h\n")) << r.output;
    EXPECT_TRUE(has(r, "2 external " + dir / "more.h\n")) << r.output;

    r = projtool({"export", "demo.velmoraproj", "demo.prx"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string script = read("demo.prx");
    const std::string head =
        ";-----------------------------------------------------\n"
        "; Project Export File -- demo\n"
        ";-----------------------------------------------------\n\n"
        "; to set working directory, uncomment and complete the following line\n"
        ";cd \"c:\\somepath\"\n\n"
        "; create the project\n"
        "new project \"demo\" \"";
    // The expected head ends at the opening quote of the word after the project name, so that word
    // is not compared. The search below picks up again at its closing quote.
    EXPECT_EQ(script.substr(0, head.size()), head);
    // The CPU goes with the project; option values are written as OPTION reads them.
    EXPECT_NE(script.find("\" \"Executable\" \"VexaP53\"\n\n; add files to the project\nadd file \"" + dir / "main.c" +
                          "\"\n\n; set project options\nset config \"Debug\"\noption Assembler define = "
                          "\"_DEBUG=1,_VEXA=1,_SIMULATE=1\"\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("\n\nset config \"Release\"\n"), std::string::npos);
    EXPECT_EQ(script.substr(script.size() - 2), "\n\n");
}

// The bundled example's added linker directives hold two lines: its script,
// run back by cmdrun in an empty folder, makes the same project again.
TEST_F(ProjtoolTest, ExportedExampleRunsBackIntoAnEqualProject) {
    // With default options fs::copy on a folder takes the files directly in it and does not
    // descend into subfolders.
    fs::copy(fs::path(VELMORA_BUILD_DIR) / "src" / "examples" / "sum", fs::path(dir / "sum"));
    RunResult r = projtool({"export", "sum/sum.velmoraproj", "sum.prx"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string script = read("sum.prx");
    EXPECT_NE(script.find("new project \"sum\" \"Draxi\" \"Assembly Only\" \"Executable\" \"VexaR26\"\n"),
              std::string::npos)
        << script;
    // In the script the line break inside the value is the four characters \r\n, spelled as
    // escapes, so the option stays on one line. In the project file checked further down, the same
    // break is written as &#13;&#10;.
    EXPECT_NE(script.find(
                  "option Linker directives = \"LOCATE CODE AT $000000\\r\\nDEFINE __stack = HIGHADDR OF RAM + 1\"\n"),
              std::string::npos)
        << script;

    fs::create_directories(dir / "again");
    // Only the script goes into the new folder, so whatever the remade project contains must have
    // come from the script.
    fs::copy_file(dir / "sum.prx", dir / "again/sum.prx");
    SpawnOptions options;
    // The script is run by cmdrun, not projtool, so the helper cannot be used; the options repeat
    // its settings with the new folder as working directory.
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun", "sum.prx"};
    options.workDir = dir / "again";
    options.mergeErrors = true;
    options.environment = {"VELMORA_CONFIG_HOME=" + dir / "user"};
    r = velmora::platform::runProcess(options, 60000);
    ASSERT_EQ(r.status.code, 0) << r.output;
    const std::string text = read("again/sum.velmoraproj");
    EXPECT_NE(text.find("<option name=\"directives\" type=\"string\" change-action=\"build\">LOCATE CODE AT "
                        "$000000&#13;&#10;DEFINE __stack = HIGHADDR OF RAM + 1</option>"),
              std::string::npos)
        << text;
    r = projtool({"export", "again/sum.velmoraproj", "again.prx"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    // Exporting the remade project must give the first script again, byte for byte. This covers
    // every exported setting, where the searches above look at single lines.
    EXPECT_EQ(read("again.prx"), script);
    // And it builds, as the example does.
    r = projtool({"build", "again/sum.velmoraproj"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "Build succeeded.")) << r.output;
}

// A new user's first build, in a folder whose name holds a blank, through
// make and the real assembler and linker.
TEST_F(ProjtoolTest, BuildCompileAndCleanOfAnAssemblyProject) {
    ASSERT_EQ(projtool({"new", "my dir/demo", "Assembly Only", "Executable", "VexaR26"}).status.code, 0);
    std::string text = read("my dir/demo.velmoraproj");
    // The source is added by editing the project text. a.asm is named relative to the project,
    // whose folder has the blank in its name.
    text.replace(text.find("<files>\n"), 8, "<files>\n<file filter-key=\"\">a.asm</file>\n");
    coretest::writeFile(dir / "my dir/demo.velmoraproj", text);
    coretest::writeFile(dir / "my dir/defs.inc", "VALUE EQU 1234H\n");
    const std::string source = " INCLUDE \"defs.inc\"\n SEGMENT CODE\n LD HL,VALUE\n LD A,(IX+5)\n LD B,C\n";
    coretest::writeFile(dir / "my dir/a.asm", source);

    RunResult r = projtool({"build", "my dir/demo.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "------- demo  Configuration: Debug -------\n")) << r.output;
    EXPECT_TRUE(has(r, "0 warning(s)\n0 error(s)\nBuild succeeded.\n")) << r.output;
    const std::string makefile = read("my dir/Debug/demo_Debug.mak");
    // The search for defs.inc starts at the rule for a.obj, so a mention earlier in the make file
    // does not count. The include must have been found by scanning the source, since the project
    // does not list it.
    const std::size_t rule = makefile.find("a.obj :");
    ASSERT_NE(rule, std::string::npos) << makefile;
    EXPECT_NE(makefile.find("defs.inc", rule), std::string::npos) << makefile;
    const std::string linkcmd = read("my dir/Debug/demo_Debug.linkcmd");
    for (const char* line : {"-FORMAT=OMF695,INTEL32\n", "RANGE ROM $000000 : $01FFFF\n", " \"./a.obj\"",
                             "define _SYS_CLK_FREQ = 20000000\n"})
        EXPECT_NE(linkcmd.find(line), std::string::npos) << line << "\n" << linkcmd;
    // LD HL,1234H; LD A,(IX+5); LD B,C as the instruction set encodes them.
    EXPECT_EQ(read("my dir/Debug/demo.hex").rfind(":07000000213412DD7E0541F1", 0), 0u) << read("my dir/Debug/demo.hex");

    // One file alone.
    fs::remove(dir / "my dir/Debug/a.obj");
    r = projtool({"compile", "my dir/demo.velmoraproj", "my dir/a.asm"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(fs::exists(dir / "my dir/Debug/a.obj"));

    // An error in the source fails the build and the tool.
    coretest::writeFile(dir / "my dir/a.asm", source + " DB 256\n");
    r = projtool({"build", "my dir/demo.velmoraproj"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_TRUE(has(r, "1 error(s)\nBuild failed.\n")) << r.output;

    r = projtool({"clean", "my dir/demo.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    for (const char* product : {"a.obj", "demo.hex", "demo.lod"})
        EXPECT_FALSE(fs::exists(dir / ("my dir/Debug/" + std::string(product)))) << product;
}

// The bundled example builds through its project, and the image computes
// what the example is written to give.
TEST_F(ProjtoolTest, BundledExampleBuildsThroughItsProject) {
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src" / "examples" / "sum";
    // The files are copied by name, so no build output lying beside the example can come along and
    // stand in for the build under test.
    for (const char* name : {"sum.asm", "sum.velmoraproj"}) fs::copy_file(example / name, dir / name);
    RunResult r = projtool({"build", "sum.velmoraproj"});
    ASSERT_EQ(r.status.code, 0) << r.output;
    EXPECT_TRUE(has(r, "0 warning(s)\n0 error(s)\nBuild succeeded.\n")) << r.output;
    // In the linker command file the two directives are separated by a plain newline.
    EXPECT_NE(read("Debug/sum_Debug.linkcmd").find("LOCATE CODE AT $000000\nDEFINE __stack = HIGHADDR OF RAM + 1\n"),
              std::string::npos);

    SpawnOptions options;
    options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/simrun", "-cpu", "VexaR26", "Debug/sum.hex"};
    options.workDir = dir.path();
    options.mergeErrors = true;
    const RunResult run = velmora::platform::runProcess(options, 60000);
    ASSERT_EQ(run.status.code, 0) << run.output;
    // 4D8 hex is 1240, the sum of the squares from 1 to 15.
    EXPECT_TRUE(has(run, "HL=0004D8")) << run.output;  // 1 + 4 + ... + 225
}

TEST_F(ProjtoolTest, HelpAndNoArguments) {
    for (const char* help : {"--help", "-h"}) {
        const RunResult r = projtool({help});
        EXPECT_EQ(r.status.code, 0) << help;
        EXPECT_EQ(r.output.rfind("usage: projtool new <path>", 0), 0u) << r.output;
        EXPECT_TRUE(has(r, "Debug actions: line <file>:<n>")) << r.output;
    }
    // Without arguments the tool prints the same usage text as for help, but exits with 1, so a
    // script that forgets the command notices.
    const RunResult r = projtool({});
    EXPECT_EQ(r.status.code, 1);
    EXPECT_EQ(r.output.rfind("usage: projtool new <path>", 0), 0u) << r.output;
}

namespace {

// The bundled C example copied into the folder.
void copyExample(const fs::path& folder) {
    const fs::path example = fs::path(VELMORA_BUILD_DIR) / "src" / "examples" / "hello";
    // copy_file with default options throws when the target already exists, so this can be called
    // once per folder, before the test writes its own hello.c.
    for (const char* name : {"hello.c", "scale.asm", "hello.velmoraproj"}) fs::copy_file(example / name, folder / name);
}

}  // namespace

// Each failure of a debug action fails the tool and says why; a refused
// breakpoint is not saved, a refused write writes nothing.
TEST_F(ProjtoolTest, FailedDebugActionsSayWhy) {
    copyExample(dir.path());
    // Before a build only the source tells that a line is not there.
    const std::string unbuilt = read("hello.velmoraproj");
    for (const auto& [spec, cause] : std::vector<std::pair<std::string, std::string>>{
             {"hello.c:999", "break: hello.c has no line 999\nbreak: failed\n"},
             {"hello.c:0", "break: hello.c has no line 0\nbreak: failed\n"}}) {
        const RunResult r = projtool({"debug", "hello.velmoraproj", "break", spec});
        EXPECT_EQ(r.status.code, 1) << r.output;
        EXPECT_TRUE(has(r, cause)) << r.output;
    }
    // Equal bytes show that neither refused breakpoint found its way into the project file.
    EXPECT_EQ(read("hello.velmoraproj"), unbuilt);
    ASSERT_EQ(projtool({"build", "hello.velmoraproj"}).status.code, 0);
    // Taken again after the build, so that the comparison at the end covers the debug runs alone.
    const std::string saved = read("hello.velmoraproj");
    // Each case is one run of the tool, and no debug session carries over to the next run. Actions
    // that need the target therefore follow a reset in the same command line; the read and halt
    // cases leave it out to get the "no debug session" message. With the program built,
    // hello.c:999 is now refused for holding no code, not for being absent from the source.
    const struct {
        std::vector<std::string> actions;
        const char* cause;
    } cases[] = {
        {{"reset", "print", "nosuch"}, "Symbol not defined\nprint: failed\n"},
        {{"reset", "print", "sum["}, "Syntax error\nprint: failed\n"},
        {{"reset", "command", "E nosuch"}, "Identifier \"nosuch\" not defined within current scope\n"},
        {{"break", "hello.c:999"}, "break: line 999 of hello.c holds no code, nor do the two lines after it\n"},
        {{"reset", "break", "hello.c:999"}, "break: line 999 of hello.c holds no code"},
        {{"break", "hello.c:3"}, "break: line 3 of hello.c holds no code, nor do the two lines after it\n"},
        {{"reset", "write", "FFA000", "char", "1", "ZZ"}, "write: value \"ZZ\" is no hexadecimal number\n"},
        {{"reset", "write", "FFA000", "char", "1", "1FF"}, "write: value \"1FF\" does not fit in 1 byte\n"},
        {{"reset", "write", "FFA000", "char", "1", "1 2"}, "write: 2 values for a count of 1\n"},
        {{"reset", "write", "FFA000", "float", "1", "1.5x"}, "write: value \"1.5x\" is no decimal number\n"},
        {{"read", "FFA000", "char", "1"}, "read: no debug session is running (connect, download or reset first)\n"},
        {{"halt"}, "halt: no debug session is running"},
        {{"reset", "read", "Q#0", "char", "1"}, "read: \"Q#0\" is no address\nread: failed\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"debug", "hello.velmoraproj"};
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        const RunResult r = projtool(args);
        EXPECT_EQ(r.status.code, 1) << c.cause << r.output;
        EXPECT_TRUE(has(r, c.cause)) << r.output;
    }
    EXPECT_EQ(read("hello.velmoraproj"), saved);
    // What is well formed still works, to the full width of its unit.
    const RunResult r = projtool({"debug",  "hello.velmoraproj",
                                  "reset",  "write",
                                  "FFA000", "char",
                                  "2",      "0x1F FF",
                                  "read",   "FFA000",
                                  "char",   "2",
                                  "write",  "FFA000",
                                  "int",    "1",
                                  "FFFFFF", "read",
                                  "FFA000", "int",
                                  "1",      "write",
                                  "FFA004", "float",
                                  "1",      "-1.5e3",
                                  "print",  "sum"});
    EXPECT_EQ(r.status.code, 0) << r.output;
    // The newline before and the blank and newline after pin the whole output line, so extra
    // values would not match.
    EXPECT_TRUE(has(r, "\n1F FF \n")) << r.output;
    EXPECT_TRUE(has(r, "\nFFFFFF \n")) << r.output;
}

// The Build summary counts the linker's own errors and make's: a build that
// fails never ends with "0 error(s)"; one that leaves a symbol undefined or
// names a missing source fails the tool.
TEST_F(ProjtoolTest, FailedBuildsCountTheLinkersAndMakesErrors) {
    copyExample(dir.path());
    // The function is declared but defined nowhere, so the file compiles and the error arises only
    // when linking.
    coretest::writeFile(dir / "hello.c", "extern int missing(void);\nint main(void)\n{\n  return missing();\n}\n");
    RunResult r = projtool({"build", "hello.velmoraproj"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_TRUE(has(r, "\nERROR: ")) << r.output;
    EXPECT_TRUE(has(r, "1 error(s)\nBuild failed.\n")) << r.output;
    EXPECT_FALSE(fs::exists(dir / "Debug/hello.lod"));

    // A program that links is put back, so the missing source added next is the only reason for
    // the second failure.
    coretest::writeFile(dir / "hello.c", "int main(void)\n{\n  return 0;\n}\n");
    std::string project = read("hello.velmoraproj");
    project.replace(project.find("<files>\n"), 8, "<files>\n<file filter-key=\"\">gone.c</file>\n");
    coretest::writeFile(dir / "hello.velmoraproj", project);
    r = projtool({"build", "hello.velmoraproj"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    EXPECT_TRUE(has(r, "make: *** No rule to make target")) << r.output;
    EXPECT_TRUE(has(r, "1 error(s)\nBuild failed.\n")) << r.output;

    // A build that cannot write its make file says so once, and fails.
    coretest::writeFile(dir / "hello.c", "int main(void)\n{\n  return 0;\n}\n");
    fs::remove_all(dir / "Debug");
    // A plain file now has the name of the output folder, so the folder cannot be created and the
    // make file has nowhere to go.
    coretest::writeFile(dir / "Debug", "");
    r = projtool({"build", "hello.velmoraproj"});
    EXPECT_EQ(r.status.code, 1) << r.output;
    const std::string aborted = "Unable to create make file. Build aborted.\n";
    const std::size_t at = r.output.find(aborted);
    ASSERT_NE(at, std::string::npos) << r.output;
    // Searching on from one past the first match finds nothing, so the message appears exactly
    // once.
    EXPECT_EQ(r.output.find(aborted, at + 1), std::string::npos) << r.output;
    EXPECT_TRUE(has(r, "Build failed.\n")) << r.output;
}
