// The build system over real projects in a folder whose name holds a blank:
// names, switches, command files, makefiles, and build runs of make.
#include <gtest/gtest.h>

#include "build_fixture.h"
#include "buildnames.h"
#include "linkcmd.h"
#include "makefile.h"
#include "option.h"
#include "switches.h"
#include "xdebugtoolregistry.h"
#include "xttargetregistry.h"

using buildtest::BuildTest;
namespace fs = std::filesystem;

// Output names come from the project's path, its options and a configuration name, where an empty
// name means the active configuration. Two projects share one folder here, so the second half also
// checks that a result follows the path passed in.
TEST_F(BuildTest, OutputNames) {
    Project* p = create("My Proj(2)", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    const std::string path = p->getPathName();
    // Names meant for make and the tools lose their blanks and parentheses: in "My Proj(2)" the
    // blank and the opening parenthesis each become an underscore, and the closing one at the end
    // leaves nothing.
    EXPECT_EQ(getProjectBaseName(path), "My_Proj_2");
    p->addConfiguration("Release (x86)");
    // A configuration's name is led by an underscore, so it can be put straight after the
    // project's base name. In "Release (x86)" the blank and the parenthesis give one underscore
    // each, hence the two in a row.
    EXPECT_EQ(getBuildConfigurationName(path, "Release (x86)"), "_Release__x86");
    // Adding a configuration does not make it the active one, so the empty name still stands for
    // Debug.
    EXPECT_EQ(getBuildConfigurationName(path, ""), "_Debug");

    Configuration* cfg = p->getActiveConfiguration();
    // A relative output folder lies in the project's folder, wherever the
    // IDE's working folder is.
    cfg->setOption("General", "outputdir", "out/x");
    XuPath::changeDirectory(dir.path());
    EXPECT_EQ(getOutputDirectory(path, ""), project.string() + "/out/x/");
    // The test never creates this folder itself; it has to exist by the time its name has been
    // handed out.
    EXPECT_TRUE(fs::is_directory(project / "out" / "x"));
    cfg->setOption("General", "outputdir", "");
    cfg->setOption("Linker", "of", "");
    // One option holds two output forms separated by a comma, and each adds a file of its own:
    // .lod for the first, .hex for the second, with the .map after them.
    cfg->setOption("Linker", "exeform", "IEEE 695,Intel Hex32 - Records");
    std::string out, work, command;
    std::vector<std::string> outputs;
    // Starts as false so that the check below proves the call has set it.
    bool generate = false;
    ASSERT_TRUE(getBuildOutputFileName(path, out, outputs, work, command, generate, ""));
    const std::string folder = project.string() + "/";
    // With "of" empty the output is named after the project, and the file name keeps the blank and
    // parentheses that getProjectBaseName replaces. The name carries no extension; those stand in
    // the outputs list alone.
    EXPECT_EQ(out, folder + "Debug/My Proj(2)");
    EXPECT_EQ(work, folder);
    EXPECT_EQ(outputs, (std::vector<std::string>{out + ".lod", out + ".hex", out + ".map"}));
    EXPECT_TRUE(generate);

    Project* lib = create("mylib", "Assembly Only", "Static Library", "VexaR26");
    lib->getActiveConfiguration()->setOption("Librarian", "outfile", "mylib");
    ASSERT_TRUE(getBuildOutputFileName(lib->getPathName(), out, outputs, work, command, generate, ""));
    // The list still held three names from the executable, so equality with a single name also
    // shows that the call replaces the old contents. A library name without an extension gets
    // ".lib".
    EXPECT_EQ(outputs, std::vector<std::string>{folder + "mylib.lib"});
    lib->getActiveConfiguration()->setOption("Librarian", "outfile", "MYLIB.LIB");
    ASSERT_TRUE(getBuildOutputFileName(lib->getPathName(), out, outputs, work, command, generate, ""));
    // The extension is recognized whatever its case: "MYLIB.LIB" stays as written and does not
    // become "MYLIB.LIB.lib".
    EXPECT_EQ(outputs, std::vector<std::string>{folder + "MYLIB.LIB"});
}

// Checks the pieces from the smallest up: library and file names, the switch of a single option,
// the switches of one tool, and last the compiler's whole text with the assembler's switches
// inside.
TEST_F(BuildTest, SwitchesAndFileNames) {
    Project* p = create("sw", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    cfg->setOption("Compiler", "model", "small");
    cfg->setOptionBool("Compiler", "optlink", false);
    // Letters are appended in a fixed order: s for the small model, Y with optlink off in the
    // configuration, D for debug. The flags say which letters may appear, so the next call,
    // without model and optlink, keeps just the D.
    EXPECT_EQ(expandLibraryNamePattern("crt", cfg, true, false, false, true, true), "crtsYD.lib");
    EXPECT_EQ(expandLibraryNamePattern("chelp", cfg, true, true, false, false, false), "chelpD.lib");
    // A spec with its own pattern after the colon follows that pattern alone: {debug} gives
    // nothing when debug is false, although the four other flags are on.
    EXPECT_EQ(expandLibraryNamePattern("crt:{debug}", cfg, false, true, true, true, true), "crt.lib");
    // The source's dot becomes an underscore before the new extension is added, so the old
    // extension stays part of the name.
    EXPECT_EQ(webOutputName("index.html", ".obj"), "index_html.obj");
    // With no folder to search, the name comes back unchanged.
    EXPECT_EQ(findFileInFolders({}, "x.lib"), "x.lib");

    // The less obvious rows: an empty part of a define list is dropped ("A=1,,B" gives two
    // switches), but a part holding a blank still gives a bare "-define:". A boolean without a
    // value counts as off. "Normal" for regvar turns into the number 8, and optspeed when off
    // gives another switch, -optsize, with no "NO" form.
    const struct {
        const char* key;
        int type;
        const char* value;
        const char* form;
    } cases[] = {
        {"define", OPTION_STRING, "A=1,,B", " -define:A=1 -define:B"},
        {"define", OPTION_STRING, "A, ,B", " -define:A -define: -define:B"},
        {"list", OPTION_BOOLEAN, "", "-NOlist"},
        {"list", OPTION_BOOLEAN, "TRUE", "-list"},
        {"regvar", OPTION_STRING, "off", "-noregvar"},
        {"regvar", OPTION_STRING, "Normal", "-regvar:8"},
        {"sort", OPTION_STRING, "NAME", "-sort NAME=ascending"},
        {"maxhexlen", OPTION_INTEGER, "64", "-maxhexlen=64"},
        {"optspeed", OPTION_BOOLEAN, "false", "-optsize"},
        {"pagelen", OPTION_INTEGER, "56", "-pagelen:56"},
    };
    for (const auto& c : cases) {
        // The option is built here and not taken from the configuration, so the table's key, type
        // and value decide the result.
        Option o(c.key, "", c.type, CHANGE_NONE);
        o.setValue(c.value);
        EXPECT_EQ(buildOptionSwitch(p, cfg, o, true), c.form) << c.key << " " << c.value;
    }
    // Only the linker options of the command line give linker switches.
    const std::string linker = buildToolSwitches(p, cfg, "Linker", true);
    EXPECT_NE(linker.find("-map"), std::string::npos);
    EXPECT_EQ(linker.find("exeform"), std::string::npos);

    // The compiler's text carries the assembler's inside "-asmsw:", its
    // paths' quotes escaped there; General "warn" reaches only the latter.
    const std::string compiler = buildCompilerOptions(p->getPathName(), p, cfg, false);
    const std::size_t asmsw = compiler.find(" -asmsw:\"");
    ASSERT_NE(asmsw, std::string::npos) << compiler;
    // The first "-warn" of the whole text is also the first one from the embedded part on, so none
    // stands among the compiler's own switches.
    EXPECT_EQ(compiler.find("-warn"), compiler.find("-warn", asmsw)) << compiler;
    EXPECT_NE(compiler.find("-include:\\\""), std::string::npos) << compiler;
    EXPECT_NE(compiler.find("-stdinc:\""), std::string::npos) << compiler;
    // The last 13 characters are "-cpu:VexaP53" and the quote that closes the embedded part: the
    // assembler's switches end the compiler's text, and the CPU comes last among them.
    EXPECT_EQ(compiler.substr(compiler.size() - 13), "-cpu:VexaP53\"");
    const auto words = splitSwitchText(compiler);
    // The embedded switches stay one word although they hold blanks, dashes and escaped quotes;
    // the eight characters compared are "-asmsw:" and its opening quote.
    EXPECT_EQ(words.back().substr(0, 8), "-asmsw:\"");
}

// The layout is compared character by character, since a command file or makefile depends on exact
// blanks, line ends and continuation marks.
TEST_F(BuildTest, SwitchLinesKeepQuotedPartsWhole) {
    std::string out;
    writeOptionLines(out, "-a -b:\"x -y\" -c", true, "/*", " */", "");
    EXPECT_EQ(out, "/* -a -b:\"x -y\" -c */\n");
    out.clear();
    // An empty text gives no line at all when there is no prefix, even with a suffix asked for; a
    // lone continuation mark would join whatever follows. With a prefix, as in the next case, the
    // line is still written.
    writeOptionLines(out, "", true, "", "  \\", "");
    EXPECT_EQ(out, "");
    out.clear();
    writeOptionLines(out, "", true, "#  ", "", "");
    EXPECT_EQ(out, "#  \n");
    out.clear();
    // 81 characters are more than a line is meant to hold. The switch is not cut: the line before
    // it is closed with its continuation mark, here an empty line, and the switch gets a line to
    // itself.
    const std::string longWord = "-" + std::string(80, 'x');
    writeOptionLines(out, longWord, false, "", "  \\", "");
    EXPECT_EQ(out, "  \\\n" + longWord + "\n");
    out.clear();
    // Three lines result: "-a", then the opening of "-asmsw:" alone, then a tab with the inner
    // switches and the closing quote. The first two carry the suffix; the last has none because
    // lastSuffix is false.
    writeOptionLines(out, "-a -asmsw:\"-b -c:\\\"d e\\\"\"", false, "", " \\", "");
    EXPECT_EQ(out, "-a \\\n-asmsw:\"  \\\n\t-b -c:\\\"d e\\\"\"\n");
    EXPECT_EQ(splitSwitchText("-define:A-B -x:\"unclosed -y"),
              (std::vector<std::string>{"-define:A-B", "-x:\"unclosed -y"}));
}

// Follows memory ranges and clock values from their parsing up to the lines they give in a linker
// command file.
TEST_F(BuildTest, RangesAndStartUpParameters) {
    // Both ";" and "," separate ranges, blanks around the numbers do not matter, and a part
    // without a dash, such as "x", is dropped without an error.
    EXPECT_EQ(parseRangeList(" 0 - 1FFFF ; 20000-2FFFF,x"),
              (std::vector<std::string>{"$0 : $1FFFF", "$20000 : $2FFFF"}));
    // The starts are compared as numbers: 5 is below 10, although "$10" would sort before "$5" as
    // text.
    EXPECT_EQ(getLowestRangeStart(parseRangeList("10-20,5-8")), "$5");
    EXPECT_EQ(getLowestRangeStart({}), "");
    // The pairs sit on the edges of the bands: 84000000 still gives 6 and one more gives 7, while
    // 12000000 already gives 1 and one less gives 0. A negative frequency gives 4.
    for (const auto& [frequency, waits] :
         std::vector<std::pair<long long, int>>{{84000000, 6}, {84000001, 7}, {12000000, 1}, {11999999, 0}, {-1, 4}})
        EXPECT_EQ(getFlashWaitStates(frequency), waits) << frequency;

    Project* p = create("ranges", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    cfg->setOption("Linker", "rom", "0-1FFFF");
    const std::string cmd = (project / "r.linkcmd").string();
    ASSERT_TRUE(writeLinkerCommandFile(p->getPathName(), cmd, ""));
    // The ROM line comes from the option set above; the RAM range was not set by this test and
    // comes with the new project. The leading line end makes sure the text starts a line.
    EXPECT_NE(read("r.linkcmd").find("\nRANGE ROM $0 : $1FFFF\nRANGE RAM $FFA000 : $FFBFFF\n"), std::string::npos);

    // All in RAM: the memory runs from the lowest ROM start to the RAM's
    // end, ROM coming first in this CPU's spaces.
    cfg->setOption("Linker", "linkconfig", "AllRam");
    cfg->setOption("Linker", "rom", "0-3FFFF");
    cfg->setOption("Linker", "ram", "B7E000-B7FFFF");
    ASSERT_TRUE(writeLinkerCommandFile(p->getPathName(), cmd, ""));
    std::string text = read("r.linkcmd");
    // From $0, where the ROM starts, to $B7FFFF, where the RAM ends: the single range also covers
    // the gap between $3FFFF and $B7E000.
    EXPECT_NE(text.find("\nRANGE MEMORY $0 : $B7FFFF\n"), std::string::npos) << text;
    // The group statement is the last line of the file, 24 characters with its line end, and lists
    // ROM before RAM.
    EXPECT_EQ(text.substr(text.size() - 24), "GROUP MEMORY = ROM, RAM\n");

    // A hardware debug tool: the target's own clock, wait states and PLL.
    XtTarget* target = ide->config()->getTargetRegistry()->getCurrentTarget();
    ASSERT_NE(target, nullptr);
    // Clock type and debug tool have to be set before the file is written again, as its clock
    // lines are taken from them at that moment. The ranges set above stay in force.
    target->setClockType(1, true);
    ide->config()->getDebugToolRegistry()->setCurrentTool("UsbVeyl");
    ASSERT_TRUE(writeLinkerCommandFile(p->getPathName(), cmd, ""));
    text = read("r.linkcmd");
    EXPECT_NE(text.find("DEFINE __FLASH_CTL_INIT_PARAM = $88\n"), std::string::npos) << text;
    EXPECT_NE(text.find("define _SYS_CLK_FREQ = 50000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("define _OSC_FREQ_MULT = 10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("define __PLL_CTL0_INIT_PARAM = $85\n"), std::string::npos) << text;
}

// First a command file that cannot be written for want of an output format, then option texts with
// characters that mean something to the linker's comments, the shell or make.
TEST_F(BuildTest, CommandFileFailures) {
    Project* p = create("fail", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    const std::string cmd = (project / "f.linkcmd").string();
    // Kept because the option is about to be replaced; the second half needs its text again to get
    // a file written.
    std::string exeform = p->getActiveConfiguration()->optionText("Linker", "exeform");
    // The entry is exchanged for one with another key, so a look-up of "exeform" finds nothing,
    // which differs from finding an empty value.
    p->getActiveConfiguration()->getToolList()->find("Linker")->getOptions()->replace(
        "exeform", Option("gone", "", "", CHANGE_NONE));
    // An earlier file is put in place first, so that its absence afterwards shows a deletion and
    // not merely that nothing was written.
    coretest::writeFile(cmd, "stale");
    EXPECT_FALSE(writeLinkerCommandFile(p->getPathName(), cmd, ""));
    EXPECT_NE(lines.otherText().find("No linker output format selected."), std::string::npos);
    EXPECT_FALSE(fs::exists(cmd));  // nothing half written, and no stale file to run

    // Texts that would end a comment or a shell word stay the text.
    p->getActiveConfiguration()->getToolList()->find("Linker")->getOptions()->replace(
        "gone", Option("exeform", exeform, "", CHANGE_BUILD));
    p->getActiveConfiguration()->setOption("Assembler", "define", "X=\"*/\",Y='$(shell id)'");
    ASSERT_TRUE(writeLinkerCommandFile(p->getPathName(), cmd, ""));
    EXPECT_NE(read("f.linkcmd").find("-define:X=\"* /\""), std::string::npos);
    const std::string makefile = (project / "f.mak").string();
    ASSERT_TRUE(writeMakefile(p->getPathName(), makefile, ""));
    // Two layers of quoting meet here. For the shell, each single quote in the value closes the
    // quoted word, is written escaped, and opens the word again. For make, "$" is doubled, so
    // "$(shell id)" reaches the assembler as text and is not run.
    EXPECT_NE(read("f.mak").find("'-define:Y='\\''$$(shell id)'\\'''"), std::string::npos) << read("f.mak");
    // In a rule, a blank separates names, ":" ends the targets, "#" starts a comment and "%" marks
    // a pattern, so each gets a backslash.
    EXPECT_EQ(makeRulePath("/a b/c:d#e%f"), "/a\\ b/c\\:d\\#e\\%f");
}

// Scripts stand in for make, so its exit code, output and running time are the test's to choose.
TEST_F(BuildTest, MakeDecidesTheOutcomeAndCancelEndsIt) {
    Project* p = create("run", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    const std::string path = p->getPathName();
    const std::string ideFolder = XuPath::currentDirectory(true);  // building never moves it

    // Success is make's exit code, whatever the output says.
    fakeMake("echo 'x.asm(1): ERROR (1) reported'\nexit 0");
    ASSERT_TRUE(buildProject(path, BUILD_CHANGED, ""));
    // buildProject returns once the build has started; the output arrives from other threads, so
    // the text is complete only after this wait.
    ASSERT_TRUE(waitForBuilds(20000));
    std::string text = lines.buildText();
    EXPECT_NE(text.find("------- run  Configuration: Debug -------\r\n"), std::string::npos);
    // The error line is counted, yet exit code 0 still makes the build a success.
    EXPECT_NE(text.find("0 warning(s)\r\n1 error(s)\r\nBuild succeeded.\r\n"), std::string::npos) << text;
    EXPECT_EQ(XuPath::currentDirectory(true), ideFolder);

    // A cancel ends make's whole group and prints only the cancel line.
    lines.build.clear();
    // The sleep is a child of the script, so ending the script alone would leave it running. It
    // lasts longer than the 20 seconds waited below, so a build that just ran its course would
    // fail the test.
    fakeMake("sleep 30 & wait");
    ASSERT_TRUE(buildProject(path, BUILD_CHANGED, ""));
    EXPECT_FALSE(buildProject(path, BUILD_CHANGED, ""));  // one build of a configuration at a time
    cancelBuild(path, "");
    ASSERT_TRUE(waitForBuilds(20000));
    text = lines.buildText();
    EXPECT_NE(text.find("Build canceled by user.\r\n"), std::string::npos) << text;
    // A cancelled build has no summary of warnings and errors.
    EXPECT_EQ(text.find("warning(s)"), std::string::npos) << text;

    // With no build running a cancel changes nothing.
    lines.build.clear();
    cancelBuild(path, "");
    EXPECT_EQ(lines.buildText(), "");
}

// Each refusal must return false, tell the user why and leave the working folder alone. The cases
// run on one project, so each one repairs what the one before it broke.
TEST_F(BuildTest, RefusedBuilds) {
    Project* p = create("refused", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    const std::string path = p->getPathName();
    const std::string ideFolder = XuPath::currentDirectory(true);  // building never moves it
    ide->config()->getTargetRegistry()->setCurrentTarget("");
    EXPECT_FALSE(buildProject(path, BUILD_CHANGED, ""));
    EXPECT_NE(lines.buildText().find("No target selected for the current configuration. Aborting build.\r\n"),
              std::string::npos);
    // Puts back the target taken away above; without it the later builds would stop at the same
    // message.
    p->selectTargetAndDebugTool();

    write("a.asm", " NOP\n");
    addMember(p, "a.asm");
    EXPECT_FALSE(buildFile(path, (project / "a.asm").string(), "compiler", ""));
    EXPECT_NE(lines.buildText().find("Unable to build file. The tool 'compiler' is unknown.\r\n"), std::string::npos);

    // Without a make to run.
    const std::string searchPath = std::getenv("PATH");
    ::setenv("PATH", (dir / "nowhere").c_str(), 1);
    // The result is kept so that PATH can be restored before any check runs. This test puts no
    // make into the installation, so with PATH pointing to a folder that does not exist there is
    // none to find.
    const bool started = buildProject(path, BUILD_CHANGED, "");
    ::setenv("PATH", searchPath.c_str(), 1);
    EXPECT_FALSE(started);
    // 2 is the system's error number for a file that does not exist.
    EXPECT_NE(lines.buildText().find("CreateProcess failed with error code = 2\r\n"), std::string::npos);
    EXPECT_NE(lines.buildText().find("Build failed."), std::string::npos);
    EXPECT_EQ(XuPath::currentDirectory(true), ideFolder);

    // A line end in a value would end a make rule early: no makefile, no run.
    const fs::path makefile = project / "Debug" / "refused_Debug.mak";
    // The makefile is written before make is started, so the failed start above has left one
    // behind. Its name joins the base name "refused" and the configuration's "_Debug".
    ASSERT_TRUE(fs::exists(makefile));
    p->getActiveConfiguration()->setOption("Assembler", "define", "A=1\nall:");
    EXPECT_FALSE(buildProject(path, BUILD_CHANGED, ""));
    EXPECT_NE(lines.buildText().find("Unable to create make file. Build aborted.\r\n"), std::string::npos);
    // The earlier makefile goes too, so an outdated one cannot be run in place of the one refused.
    EXPECT_FALSE(fs::exists(makefile));
}

// Runs the installation's assembler and librarian under a make found outside it, from two sources
// to a library and back to a clean folder.
TEST_F(BuildTest, LibrariesAndSingleFileBuilds) {
    Project* lib = create("parts", "Assembly Only", "Static Library", "VexaR26");
    ASSERT_NE(lib, nullptr);
    write("one.asm", " XDEF one\n SEGMENT CODE\none: RET\n");
    write("two.asm", " XDEF two\n SEGMENT CODE\ntwo: RET\n");
    addMember(lib, "one.asm");
    addMember(lib, "two.asm");
    const std::string path = lib->getPathName();
    const std::string ideFolder = XuPath::currentDirectory(true);  // building never moves it
    initBuildSettings(path);
    // The setting under which the command file below is expected, with both objects in a single
    // statement.
    EXPECT_FALSE(getLibEachModule());
    ASSERT_TRUE(buildProject(path, BUILD_CHANGED, ""));
    ASSERT_TRUE(waitForBuilds(30000));
    EXPECT_NE(lines.buildText().find("Build succeeded."), std::string::npos) << lines.buildText();
    const std::string libcmd = read("Debug/parts_Debug.libcmd");
    // Compared as a whole: the members follow in the order they were added, every line of the
    // statement but the last ends in a continuation mark, and the paths are quoted because the
    // project folder's name holds a blank.
    EXPECT_EQ(libcmd, "/* Lib Command File - parts Debug */\n\n-warn\n\"" + project.string() +
                          "/Debug/parts.lib\"=\\\n +\"" + project.string() + "/Debug/one.obj\"\\\n +\"" +
                          project.string() + "/Debug/two.obj\"\n");
    EXPECT_TRUE(fs::exists(project / "Debug" / "parts.lib"));

    // One file alone, in the output folder.
    lines.build.clear();
    // The full build has already made this object, so it must go first for its return to prove
    // anything.
    fs::remove(project / "Debug" / "one.obj");
    ASSERT_TRUE(buildFile(path, (project / "one.asm").string(), "Assembler", ""));
    ASSERT_TRUE(waitForBuilds(30000));
    EXPECT_NE(lines.buildText().find("Build succeeded."), std::string::npos) << lines.buildText();
    EXPECT_TRUE(fs::exists(project / "Debug" / "one.obj"));
    EXPECT_EQ(XuPath::currentDirectory(true), ideFolder);

    // The products go again.
    EXPECT_TRUE(deleteIntermediateFiles(path, ""));
    EXPECT_TRUE(deleteOutputFiles(path, ""));
    EXPECT_FALSE(fs::exists(project / "Debug" / "one.obj"));
    // Object and library were both seen to exist above, so their absence comes from the two delete
    // calls.
    EXPECT_FALSE(fs::exists(project / "Debug" / "parts.lib"));
}

TEST_F(BuildTest, WebFilesGoThroughTheConverterFirst) {
    Project* p = create("web", "Standard", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    const std::string path = p->getPathName();
    // The compiler driver stands in: it names the file it was given.
    fakeTool("vexacc", "for a; do last=$a; done; echo \"compiling $last\"; exit 0");
    write("index.html", "<html>&'\"</html>\n");
    addMember(p, "index.html");
    // The empty tool name leaves the choice to the build, which goes by the kind of file.
    ASSERT_TRUE(buildFile(path, (project / "index.html").string(), "", ""));
    ASSERT_TRUE(waitForBuilds(30000));
    EXPECT_NE(lines.buildText().find("compiling " + (project / "index_html.c").string()), std::string::npos)
        << lines.buildText();
    EXPECT_NE(lines.buildText().find("Build succeeded."), std::string::npos);
    // 0x3c and 0x68 are "<" and "h", the first two characters of the page.
    EXPECT_NE(read("index_html.c").find("0x3c,0x68"), std::string::npos) << read("index_html.c");

    // A converter that fails still ends the build.
    lines.build.clear();
    fs::remove(project / "index.html");
    // The generated source goes as well, or the compiler could still be given the one left from
    // the first run.
    fs::remove(project / "index_html.c");
    // The start itself still succeeds; the missing page shows only when the converter runs.
    ASSERT_TRUE(buildFile(path, (project / "index.html").string(), "", ""));
    ASSERT_TRUE(waitForBuilds(30000));
    // The "building" state must be cleared on the failing path too, or the IDE would go on taking
    // the build as running.
    EXPECT_FALSE(building());
    EXPECT_EQ(lines.buildText().find("compiling"), std::string::npos) << lines.buildText();
}

// A build that fails counts at least one error, whatever make's output
// holds, and leaves no output of an earlier build, nor does one cancelled;
// one that succeeds keeps its outputs.
TEST_F(BuildTest, AFailedBuildCountsItsErrorsAndLeavesNoOutputs) {
    Project* p = create("fails", "Assembly Only", "Executable", "VexaR26");
    ASSERT_NE(p, nullptr);
    const std::string path = p->getPathName();
    std::vector<std::string> outputs;
    // The helper's own assertions return only from the helper; this wrapper stops the test as
    // well, so the list is not used empty.
    ASSERT_NO_FATAL_FAILURE(buildOutputs(path, outputs));
    // The failing rows differ in what make's output holds: make's message alone, a linker error
    // followed by make's, an assembler error followed by make's, and nothing. Each must come to
    // exactly one error, so make's closing line is not counted on top of a tool's error, and
    // silence with exit code 2 still counts as one.
    const struct {
        const char* make;
        const char* summary;
    } cases[] = {
        {"echo \"make: *** No rule to make target 'gone.asm', needed by 'gone.obj'.\"; exit 2",
         "0 warning(s)\r\n1 error(s)\r\nBuild failed.\r\n"},
        {"printf '\\nERROR: \"x.lod\" deleted: 1 symbol is not defined (724).\\nmake: *** [m:9: x] Error 255\\n'; exit "
         "2",
         "0 warning(s)\r\n1 error(s)\r\nBuild failed.\r\n"},
        {"echo 'x.asm(1) : ERROR (1) bad'; echo 'make: *** [m:9: x.obj] Error 1'; exit 2",
         "0 warning(s)\r\n1 error(s)\r\nBuild failed.\r\n"},
        {"exit 2", "0 warning(s)\r\n1 error(s)\r\nBuild failed.\r\n"},
        {"exit 0", "0 warning(s)\r\n0 error(s)\r\nBuild succeeded.\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.make);
        for (const std::string& file : outputs) coretest::writeFile(file, "an earlier build's\n");
        lines.build.clear();
        fakeMake(c.make);
        ASSERT_TRUE(buildProject(path, BUILD_CHANGED, ""));
        ASSERT_TRUE(waitForBuilds(20000));
        const std::string text = lines.buildText();
        EXPECT_NE(text.find(c.summary), std::string::npos) << text;
        const bool succeeded = std::string(c.summary).find("succeeded") != std::string::npos;
        for (const std::string& file : outputs) EXPECT_EQ(fs::exists(file), succeeded) << file;
    }
    // A cancelled build did not make its outputs either.
    for (const std::string& file : outputs) coretest::writeFile(file, "an earlier build's\n");
    lines.build.clear();
    fakeMake("sleep 30 & wait");
    ASSERT_TRUE(buildProject(path, BUILD_CHANGED, ""));
    // The cancel follows the start at once, so the build may be ended before the script has done
    // anything.
    cancelBuild(path, "");
    ASSERT_TRUE(waitForBuilds(20000));
    EXPECT_NE(lines.buildText().find("Build canceled by user.\r\n"), std::string::npos) << lines.buildText();
    for (const std::string& file : outputs) EXPECT_FALSE(fs::exists(file)) << file;
}

// Two members whose objects would have one name stop the build before make
// runs, naming both.
TEST_F(BuildTest, MembersThatWouldMakeOneObjectAreRefused) {
    Project* p = create("twin", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    write("v.c", "int main(void) { return 0; }\n");
    write("v.asm", " NOP\n");
    addMember(p, "v.c");
    addMember(p, "v.asm");
    // This make would report success and leave a trace in the output, so the missing trace below
    // proves that it never ran.
    fakeMake("echo make ran; exit 0");
    EXPECT_FALSE(buildProject(p->getPathName(), BUILD_CHANGED, ""));
    ASSERT_TRUE(waitForBuilds(20000));
    const std::string text = lines.buildText();
    // The message names the members in the order they were added, with full paths, since the
    // shared object name alone would not tell them apart.
    EXPECT_NE(text.find("\"" + (project / "v.c").string() + "\" and \"" + (project / "v.asm").string() +
                        "\" would both make the object file \"v.obj\".  Rename one of them.\r\n"),
              std::string::npos)
        << text;
    // The refusal is itself counted as an error and closes with the usual summary, although make
    // was not run.
    EXPECT_NE(text.find("1 error(s)\r\nBuild failed.\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("make ran"), std::string::npos) << text;
}

// The table of a changed option's change action: what each deletes (the
// object list takes every build source's object whatever source types the
// set names, so compile and assemble both delete all objects).
TEST_F(BuildTest, WhatAChangeActionDeletes) {
    Project* p = create("acts", "Standard", "Executable", "VexaP53");
    ASSERT_NE(p, nullptr);
    write("a.c", "int a;\n");
    write("b.asm", " NOP\n");
    addMember(p, "a.c");
    addMember(p, "b.asm");
    const std::string path = p->getPathName();
    std::vector<std::string> outputs;
    ASSERT_NO_FATAL_FAILURE(buildOutputs(path, outputs));
    const fs::path cObject = project / "Debug" / "a.obj", asmObject = project / "Debug" / "b.obj";
    // CHANGE_BUILD deletes the outputs alone, so the next build links again from the kept objects.
    // CHANGE_ASSEMBLE deletes a.obj too, although it comes from a C file. CHANGE_NONE and the
    // unknown action 7 return false and delete nothing.
    const struct {
        int action;
        bool result, cKept, asmKept, outputsKept;
    } cases[] = {
        {CHANGE_NONE, false, true, true, true},       {CHANGE_BUILD, true, true, true, false},
        {CHANGE_ASSEMBLE, true, false, false, false}, {CHANGE_COMPILE, true, false, false, false},
        {CHANGE_REBUILD, true, false, false, false},  {7, false, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Objects and outputs are written anew for each row, because the row before may have
        // deleted them.
        for (const fs::path& file : {cObject, asmObject}) coretest::writeFile(file.string(), "object\n");
        for (const std::string& file : outputs) coretest::writeFile(file, "output\n");
        EXPECT_EQ(deleteForChangeAction(path, c.action, ""), c.result);
        EXPECT_EQ(fs::exists(cObject), c.cKept);
        EXPECT_EQ(fs::exists(asmObject), c.asmKept);
        for (const std::string& file : outputs) EXPECT_EQ(fs::exists(file), c.outputsKept) << file;
    }
    // The same action returns true for the open project above; a path that belongs to no open
    // project gives false.
    EXPECT_FALSE(deleteForChangeAction((project / "closed.velmoraproj").string(), CHANGE_BUILD, ""));
}
