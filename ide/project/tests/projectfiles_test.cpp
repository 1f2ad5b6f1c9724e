// The project files: version stamps, the upgrades of older XML project
// files, and the reading and conversion of legacy project files.
#include <gtest/gtest.h>

#include <cstdio>

#include "binarypersister.h"
#include "debugdata.h"
#include "exporter.h"
#include "fileregistry.h"
#include "legacy_writer.h"
#include "project_fixture.h"
#include "versionstamp.h"
#include "xmlpersister.h"

using projecttest::LegacyWriter;
using projecttest::ProjectTest;

TEST(VersionStampTest, ParsingAndComparing) {
    // Checked first because the rows below are worked out against this stamp. When the version or
    // build changes, their expected results have to be worked out again.
    EXPECT_EQ(getVersionStamp(), "d:5.3.0:23020901");
    // The result is negative for an older stamp and positive for a newer one, and level names the
    // part that decided: 0 the kind letter, 1 the version, 2 the build. Versions compare by
    // number, so 5.10.0 is newer than 5.3.0. An unreadable stamp gives -100 and kind 'a'.
    const struct {
        const char* stamp;
        int result, level;
        char kind;
    } cases[] = {
        {"d:5.3.0:23020901", 0, 0, 'd'},  {"04010101", -1, 0, 'b'},         {"c:4.10.0:04100503", -1, 0, 'c'},
        {"e:1.0:00000000", 1, 0, 'e'},    {"d:5.10.0:23020901", 1, 1, 'd'}, {"d:5.3.0:23020902", 1, 2, 'd'},
        {"d:5.3.0:23020900", -1, 2, 'd'}, {"d:5.3.0:2302", -100, 0, 'a'},   {"d:5.3.0:23020901_7", 0, 2, 'd'},
        {"d::5.3.0:23020901", 0, 0, 'd'}, {"d:5.3.0", -100, 0, 'a'},        {"d:5.3:23020901", 0, 0, 'd'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(compareVersionStamp(c.stamp), std::make_pair(c.result, c.level)) << c.stamp;
        EXPECT_EQ(getVersionStampKind(c.stamp), c.kind) << c.stamp;
    }
    char kind = 0;
    std::string version, build;
    // A bare row of eight digits has no version field of its own, yet it parses and is given
    // version 4.9.
    ASSERT_TRUE(parseVersionStamp("04010101", kind, version, build));
    EXPECT_EQ(version, "4.9");
    EXPECT_TRUE(isProjectVersion4_9("04010101"));
    EXPECT_TRUE(isProjectVersion4_10("c:4.10.0:04100503"));
    // The 4.10 stamp passes this check as well as the 4.10 one, so a true result does not mean
    // that the file is of exactly this version.
    EXPECT_TRUE(isProjectVersion4_11("c:4.10.0:04100503"));
    EXPECT_FALSE(isProjectVersion4_9("c:4.10.0:04100503"));
    EXPECT_TRUE(isProjectVersion5_1("d:5.1.2:23020901"));
    // A stamp that cannot be parsed counts as old here, so such a file is treated like one from
    // before 5.2.
    EXPECT_TRUE(isProjectVersion5_1("garbage"));
    EXPECT_FALSE(isProjectVersion5_1("d:5.2.0:23020901"));
    EXPECT_FALSE(isProjectVersion5_1(getVersionStamp()));
}

namespace {

// One option as it stands in the file. The configuration and tool must match the names listed in
// projectText() exactly, or the option is left out without notice.
struct StoredOption {
    const char* configuration;
    const char* tool;
    const char* name;
    const char* type;
    const char* value;
};

// A project file of the given stamp holding only the listed options; the
// templates add the rest on load.
std::string projectText(const std::string& stamp, const std::vector<StoredOption>& options,
                        const std::string& projectType = "Standard") {
    // The stamp goes into modified-by, while created-by stays empty. The tests choose the era of a
    // file through this one attribute.
    std::string text = "<project type=\"Executable\" project-type=\"" + projectType +
                       "\" configuration=\"Debug\" created-by=\"\" modified-by=\"" + stamp +
                       "\">\n<cpu>VexaP53</cpu>\n<files>\n</files>\n<configurations>\n";
    // Both configurations and all six tools are written even when they hold no option. The inner
    // loop picks out the options that belong to the current pair, so {"Debug", "Linker", ...}
    // appears once, in Debug's Linker element.
    for (const char* cfg : {"Debug", "Release"}) {
        text += std::string("<configuration name=\"") + cfg + "\" >\n<tools>\n";
        for (const char* tool : {"General", "Compiler", "Assembler", "Linker", "Middleware", "Debugger"}) {
            text += std::string("<tool name=\"") + tool + "\">\n<options>\n";
            for (const StoredOption& o : options)
                if (std::string(o.configuration) == cfg && std::string(o.tool) == tool)
                    text += std::string("<option name=\"") + o.name + "\" type=\"" + o.type +
                            "\" change-action=\"none\">" + o.value + "</option>\n";
            text += "</options>\n</tool>\n";
        }
        text += "</tools>\n</configuration>\n";
    }
    return text + "</configurations>\n</project>";
}

}  // namespace

TEST_F(ProjectTest, LaterErasGetTheirUpgradeSteps) {
    const std::vector<StoredOption> stored = {
        {"Debug", "Compiler", "bfpack", "string", "tight"},
        {"Debug", "Compiler", "padbranch", "string", "On"},
        {"Debug", "Compiler", "multithread", "boolean", "true"},
        {"Debug", "Middleware", "usetavik", "boolean", "true"},
    };
    // All rounds store the same options, so the differences come from the stamp alone. A 4.10 file
    // has all three options reset, a 4.11 file keeps bfpack, a 5.1 file also keeps multithread,
    // and a 5.2 file keeps every stored value.
    const struct {
        const char* stamp;
        const char* bfpack;
        const char* padbranch;
        const char* multithread;
    } eras[] = {
        {"c:4.10.0:04100503", "compatible", "Off", "false"},
        {"c:4.11.0:04110101", "tight", "Off", "false"},
        {"d:5.1.0:05010101", "tight", "Off", "true"},
        {"d:5.2.0:05020101", "tight", "On", "true"},
    };
    for (const auto& era : eras) {
        SCOPED_TRACE(era.stamp);
        const std::string path = dir / "era.velmoraproj";
        coretest::writeFile(path, projectText(era.stamp, stored));
        Project* p = load(path);
        ASSERT_NE(p, nullptr);
        Configuration* cfg = p->findConfiguration("Debug");
        EXPECT_EQ(cfg->optionText("Compiler", "bfpack"), era.bfpack);
        EXPECT_EQ(cfg->optionText("Compiler", "padbranch"), era.padbranch);
        EXPECT_EQ(cfg->optionText("Compiler", "multithread"), era.multithread);
        // Every round uses the same path, so the project is released before the next round writes
        // and loads its own text there.
        config->getProjectRegistry()->releaseProject(p->getPathName());
        // Takes away any backup of this round, so that the next one starts without it. The result
        // is ignored, as a missing file does no harm here.
        std::remove((dir / "era.velmorabak").c_str());
    }
}

TEST_F(ProjectTest, ProjectsOfThe49EraAreConverted) {
    // Choices are stored as numbers in text form, and the load must turn them into names. The two
    // configurations differ on purpose: only Debug has compiler options, Release asks for
    // createnew 2, and the two target names differ only in case.
    const std::vector<StoredOption> stored = {
        {"Debug", "Linker", "startuptype", "string", "1"},
        {"Debug", "Linker", "createnew", "integer", "0"},
        {"Debug", "Linker", "linkconfig", "string", "1"},
        {"Debug", "Linker", "exeform", "string", "IEEE 695,Intel Hex32 - Records"},
        {"Debug", "Linker", "debug", "boolean", "true"},
        {"Debug", "Compiler", "regvar", "string", "1"},
        {"Debug", "Compiler", "keeplst", "boolean", "true"},
        {"Debug", "Compiler", "jmpopt", "boolean", "true"},
        {"Debug", "Compiler", "loopopt", "boolean", "false"},
        {"Debug", "Assembler", "list", "boolean", "false"},
        {"Debug", "Debugger", "target", "string", "Old Board"},
        {"Release", "Linker", "startuptype", "string", "2"},
        {"Release", "Linker", "createnew", "integer", "2"},
        {"Release", "Debugger", "target", "string", "OLD BOARD"},
    };
    coretest::writeFile(dir / "old(1).velmoraproj", projectText("04010101", stored));
    Project* p = load(dir / "old(1).velmoraproj");
    ASSERT_NE(p, nullptr);
    Configuration* debug = p->findConfiguration("Debug");
    EXPECT_EQ(debug->optionText("Linker", "startuptype"), "Standard");
    EXPECT_TRUE(debug->optionBool("Linker", "startuplnkcmds"));
    EXPECT_EQ(debug->optionText("Linker", "linkconfig"), "AllRam");
    // Each entry of the comma-separated list is translated by itself, from its long description to
    // the short format name.
    EXPECT_EQ(debug->optionText("Linker", "exeform"), "OMF695,INTEL32");
    EXPECT_EQ(debug->optionText("Compiler", "regvar"), "Normal");
    // The file stores false for this option, so the true found here shows that the conversion
    // overrides the stored value.
    EXPECT_TRUE(debug->optionBool("Assembler", "list"));
    EXPECT_TRUE(debug->optionBool("General", "debug"));  // gathered from the linker's old option
    EXPECT_FALSE(debug->optionBool("Compiler", "reduceopt"));
    Configuration* release = p->findConfiguration("Release");
    EXPECT_EQ(release->optionText("Linker", "startuptype"), "Included");
    // Release stores no linkconfig at all. Its createnew value of 2 is what leads to Custom, and
    // with it to a link control file named after the project.
    EXPECT_EQ(release->optionText("Linker", "linkconfig"), "Custom");
    // The parentheses of "old(1)" do not survive in this name, whereas the side file and the
    // backup below keep them.
    EXPECT_EQ(release->optionText("Linker", "linkctlfile"), "old_1_cst.linkcmd");

    // The old optimisation switches are kept in a side file.
    EXPECT_EQ(coretest::readFile(dir / "conv/old(1)_Debug.conv"),
              "/* Compiler optimization directives used in previous Velmora version */\n\n-JMPOPT\n-NOLOOPOPT\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "conv/old(1)_Release.conv"));
    // One prompt and one warning for a target two configurations miss.
    EXPECT_EQ(prompts.filePrompts, std::vector<std::string>{"File not found : Locate target file Old Board.xml"});
    int warnings = 0;
    for (const auto& [category, text] : lines.posted)
        if (text.find("Could not find a file for the target") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(std::filesystem::exists(dir / "old(1).velmorabak"));
    // Nothing was edited after the load, so the flag comes from the conversion itself.
    EXPECT_TRUE(p->isModified());
}

TEST_F(ProjectTest, TheSideFileNameStaysInItsFolder) {
    const std::vector<StoredOption> stored = {{"Debug", "Compiler", "jmpopt", "boolean", "true"}};
    std::string text = projectText("04010101", stored);
    // The lengths 29 and 21 are those of the searched texts and must change with them. If
    // projectText() no longer produced such a text, find() would give npos and replace() would
    // throw, so the test cannot pass on an unchanged name.
    text.replace(text.find("<configuration name=\"Debug\" >"), 29, "<configuration name=\"../../x\" >");
    // The active configuration is renamed along with the element, so that it still names one that
    // exists in the file.
    text.replace(text.find("configuration=\"Debug\""), 21, "configuration=\"../../x\"");
    coretest::writeFile(dir / "up.velmoraproj", text);
    ASSERT_NE(load(dir / "up.velmoraproj"), nullptr);
    // The name's separators become underscores: the file stays in "conv".
    EXPECT_TRUE(std::filesystem::exists(dir / "conv/up_.._.._x.conv"));
}

TEST_F(ProjectTest, LegacyProbeAndRecords) {
    BinaryProjectPersister persister;
    // The first record decides. "Type=" and "name=" are accepted, while "Current=" is refused
    // although legacy files do hold such a record. The last row gives its length explicitly
    // because a plain literal would end at its first zero byte.
    const struct {
        std::string bytes;
        bool accepted;
    } probes[] = {
        {LegacyWriter().record("Type=Executable").bytes(), true},
        {LegacyWriter().record("name=x").bytes(), true},
        {LegacyWriter().record("Current=x").bytes(), false},
        {"", false},
        {"\0\0\1", false},
        {std::string("\0\0\0\0", 4), false},
    };
    int i = 0;
    for (const auto& probe : probes) {
        const std::string path = dir / ("probe" + std::to_string(i++) + ".pro");
        coretest::writeFile(path, probe.bytes);
        // The counter has already moved on here, so a failure message counts from 1 while the file
        // names count from 0.
        EXPECT_EQ(persister.readProjectInfo(path), probe.accepted) << i;
    }
    // Records are read whole, however long; a length past the end of the
    // file is the end of the file.
    const std::string longText = "File=" + std::string(5000, 'a');
    coretest::writeFile(dir / "long.pro", LegacyWriter().record(longText).bytes());
    std::FILE* f = std::fopen((dir / "long.pro").c_str(), "rb");
    std::string record;
    // The record is 5 + 5000 = 5005 characters long, and the returned length must agree with the
    // text that was read.
    EXPECT_EQ(BinaryProjectPersister::readString(f, record), longText.size());
    EXPECT_EQ(record, longText);
    std::fclose(f);
    // The first four bytes are the record's length and claim far more than the four bytes that
    // follow. The explicit 8 keeps the terminating zero out of the file.
    coretest::writeFile(dir / "claims.pro", std::string("\x7f\xff\xff\xffType", 8));
    f = std::fopen((dir / "claims.pro").c_str(), "rb");
    EXPECT_THROW(BinaryProjectPersister::readString(f, record), BinaryProjectPersister::EofEncountered);
    std::fclose(f);
}

TEST_F(ProjectTest, LegacyOptionSpecsAndEntries) {
    Option o;
    // The fields are type, name, description, change action and value. Blanks after the commas are
    // dropped, and RECC becomes CHANGE_COMPILE.
    ASSERT_TRUE(parseLegacyOption(o, "IntOption, optsize, Size, RECC, 2"));
    EXPECT_EQ(o.getName(), "optsize");
    EXPECT_EQ(o.getDescription(), "Size");
    EXPECT_EQ(o.getType(), OPTION_INTEGER);
    EXPECT_EQ(o.getChangeAction(), CHANGE_COMPILE);
    EXPECT_EQ(o.getValue(), "2");
    // The spec below has an empty name field. It must fail without having written anything into
    // the option passed in.
    Option untouched("keep", "v", "", CHANGE_NONE);
    EXPECT_FALSE(parseLegacyOption(untouched, "BoolOption,,name,RELINK,1"));
    EXPECT_EQ(untouched.getName(), "keep");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x04c"
    // would be one character instead of the byte 4 and a 'c'.
    std::string value = std::string("a|b\x04") + "c";
    // Two characters stand in for ones with a meaning of their own in an option list: '|' is
    // turned back into a comma and the byte 4 into '='.
    decodeOptionValue(value);
    EXPECT_EQ(value, "a,b=c");

    File f;
    // An external file is marked by "|1" or by ":EXT" behind the path, and the mark is cut off.
    // The folder is passed with its trailing slash.
    BinaryProjectPersister::parseFileEntry(f, "src/x.c|1", dir.path() + "/");
    EXPECT_EQ(f.getPathName(), dir / "src/x.c");
    EXPECT_TRUE(f.isExternal());
    BinaryProjectPersister::parseFileEntry(f, "y.asm:EXT", dir.path() + "/");
    EXPECT_TRUE(f.isExternal());
    // The handle is still external from the entry before, so this also shows that an entry without
    // a mark clears the flag.
    BinaryProjectPersister::parseFileEntry(f, "z.asm", dir.path() + "/");
    EXPECT_FALSE(f.isExternal());
}

TEST_F(ProjectTest, LegacyWatchListsAreBoundedByTheFile) {
    // Two entries, only the first with a child.
    LegacyWriter w;
    w.record("WVLIST").number(2);
    // An entry's child list stands directly behind the entry and before its next sibling. The
    // reader therefore has to finish "inner" before it can reach "second".
    w.record("WVAL").number(2).record(" outer ").number(1).number(1);
    w.record("WVLIST").number(1).record("WVAL").number(2).record("inner").number(0).number(0);
    w.record("WVAL").number(2).record("second").number(0).number(0);
    coretest::writeFile(dir / "w.bin", w.bytes());
    std::FILE* f = std::fopen((dir / "w.bin").c_str(), "rb");
    std::unique_ptr<XIWatchElementList> list = makeWatchElementList();
    ASSERT_TRUE(BinaryProjectPersister::readWatchList(*list, f));
    std::fclose(f);
    // Only the top level is counted, so "inner" does not add to the 2.
    ASSERT_EQ(list->entryCount(), 2u);
    // The blanks around " outer " in the file are trimmed on reading.
    EXPECT_EQ(list->entryExpression(0), "outer");
    ASSERT_NE(list->entryChildren(0), nullptr);
    EXPECT_EQ(list->entryChildren(0)->entryExpression(0), "inner");
    EXPECT_EQ(list->entryChildren(1), nullptr);
    // Without the debugger's watch elements the entries are written as
    // elements of their expressions.
    std::string xml;
    // Only the top-level expressions are written; "inner" does not appear in the output.
    ASSERT_TRUE(list->writeXml(xml));
    EXPECT_EQ(xml,
              "<watch-elements>\n<watch-element expression=\"outer\" />\n"
              "<watch-element expression=\"second\" />\n</watch-elements>\n");

    // A count the rest of the file cannot hold is refused before anything
    // is made for it.
    coretest::writeFile(dir / "huge.bin", LegacyWriter().record("WVLIST").number(0x7fffffff).bytes());
    // The file ends right after the count, so not one of the 0x7fffffff claimed entries can
    // follow. The read fails, the list stays empty and the user gets a message.
    f = std::fopen((dir / "huge.bin").c_str(), "rb");
    std::unique_ptr<XIWatchElementList> none = makeWatchElementList();
    EXPECT_FALSE(BinaryProjectPersister::readWatchList(*none, f));
    std::fclose(f);
    EXPECT_EQ(none->entryCount(), 0u);
    // Has to stop the test when it fails, because back() on an empty vector is undefined.
    ASSERT_FALSE(prompts.messages.empty());
    EXPECT_EQ(prompts.messages.back(), "The watch list of the project file is incorrect or corrupt.");
}

TEST_F(ProjectTest, LegacyOptionRecordsAndBlockFixUps) {
    // The records depend on their order: an option belongs to the tool named last, and a tool to
    // the configuration named last. The "Type=" record comes first because the probe of the file
    // looks at the first record.
    LegacyWriter pro;
    pro.record("Type=Executable").record("Current=Main").record("File=a.c|0");
    pro.record("Config=Main").record("Target=Board");
    pro.record("Tool=General").option("StringOption,cpu,CPU,REBUILDALL,VexaP53");
    // A createnew of 2 is what makes the link configuration Custom and names the link control file
    // legacy_cst.linkcmd in the checks below.
    pro.record("Tool=Linker").option("IntOption,createnew,New,RELINK,2");
    pro.option("StringOption,directives,Directives,RELINK,LOCATE CODE AT 0");
    pro.record("Tool=Target").option("IntOption,frequency,Frequency,RELINK,20000000");
    pro.option("BoolOption,map,Map,RELINK,0");
    pro.record("Tool=Compiler").option("StringOption,regvar,Registers,RECC,off");
    // One switch on and one off, to get both forms in the side file: -JMPOPT for the 1 and
    // -NOSDIOPT for the 0.
    pro.option("BoolOption,jmpopt,Jumps,RECC,1").option("BoolOption,sdiopt,SDI,RECC,0");
    pro.record("Config=Other").record("Target=Board");
    pro.record("Tool=Linker").option("IntOption,createnew,New,RELINK,0").option("IntOption,linkconfig,Cfg,RELINK,3");
    pro.record("BPBEG").record("BPEND");
    pro.save(dir / "legacy.pro");
    coretest::writeFile(dir / "a.c", "int a;\n");

    Project* p = load(dir / "legacy.pro");
    ASSERT_NE(p, nullptr);
    // The project takes the new extension at once, so its path is no longer that of the file it
    // was loaded from.
    EXPECT_EQ(p->getPathName(), dir / "legacy.velmoraproj");
    EXPECT_EQ(p->getActiveConfigurationName(), "Main");
    Configuration* main = p->findConfiguration("Main");
    EXPECT_EQ(main->optionText("Linker", "linkconfig"), "Custom");
    EXPECT_EQ(main->optionText("Linker", "linkctlfile"), "legacy_cst.linkcmd");
    // No record sets this option. It becomes true because the linker has a text stored under
    // "directives".
    EXPECT_TRUE(main->optionBool("Linker", "useadddirectives"));
    EXPECT_FALSE(main->optionBool("Linker", "map"));  // a Target option stored with the linker
    EXPECT_EQ(main->optionText("Compiler", "regvar"), "Off");
    EXPECT_FALSE(main->optionBool("Compiler", "reduceopt"));
    EXPECT_EQ(main->optionText("Linker", "startuptype"), "Standard");  // no start-up type in the file
    EXPECT_EQ(coretest::readFile(dir / "conv/legacy_Main.conv"),
              "/* Compiler optimization directives used in previous Velmora version */\n\n-JMPOPT\n-NOSDIOPT\n");
    // Every configuration gets a target of its own beside the project.
    EXPECT_EQ(main->optionText("Debugger", "target"), "legacy_Main");
    EXPECT_TRUE(std::filesystem::exists(dir / "legacy_Main.ttgt"));
    EXPECT_EQ(main->optionText("Debugger", "debugtool"), "Simulator");
    // The link configuration number becomes its name, which the final
    // pass then reads as a number again.
    EXPECT_EQ(p->findConfiguration("Other")->optionText("Linker", "linkconfig"), "DeprecatedCustom");
    // The added directives and, in a project with C files, the saved
    // optimisation settings are noted in one message.
    ASSERT_FALSE(prompts.messages.empty());
    // A find from the back that is limited to position 0 tests for a prefix, so the wording after
    // it is left open.
    EXPECT_EQ(prompts.messages.front().rfind("NOTE\tYour pre-4.10 Velmora project has Added Directives", 0), 0u);
    EXPECT_NE(prompts.messages.front().find("\n\r\n\rNOTE:\tYour pre-4.10 Velmora project included detailed"),
              std::string::npos);
}

TEST_F(ProjectTest, ExportScriptQuotingAndRefusal) {
    ProjectExporter e;
    e.projectName = "my \"best\" \\ project";
    e.displayTarget = "Vexa";
    e.projectType = "Executable";
    e.addOption("Release", "linker", "b", "2");
    e.addOption("Release", "Linker", "a", "1");
    // The same configuration, tool and name as the call before. The first value stays and this one
    // is dropped.
    e.addOption("Release", "Linker", "a", "ignored");
    // Debug is added after Release, and "b" before "a", yet the script lists Debug first and "a"
    // first. The order of the calls therefore does not show in the output.
    e.addOption("Debug", "Linker", "a", "x y");
    ASSERT_TRUE(e.write(dir / "x.prx"));
    const std::string script = coretest::readFile(dir / "x.prx");
    // Quotes and backslashes in the quoted project name each get a backslash in front. Option
    // values such as "x y" are written without quotes and run to the end of their line.
    EXPECT_NE(script.find("new project \"my \\\"best\\\" \\\\ project\" \"Vexa\" \"Executable\"\n"), std::string::npos);
    EXPECT_NE(script.find("set config \"Debug\"\noption Linker a = x y\n\nset config \"Release\"\noption Linker a = 1\n"
                          "option linker b = 2\n\n"),
              std::string::npos)
        << script;

    ProjectExporter bad;
    bad.projectName = "p";
    // As a value ends with its line, the part after the line end would be read as a script line of
    // its own. The whole export is refused, and no file is left behind.
    bad.addOption("Debug", "Linker", "directives", "LOCATE CODE AT 0\r\nDEFINE x = 1");
    EXPECT_FALSE(bad.write(dir / "bad.prx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.prx"));
    // The message shows a blank for each of the two line end characters, which gives the two
    // blanks before DEFINE and keeps the message on one line.
    EXPECT_TRUE(lines.saw("Unable to export the project: the text 'LOCATE CODE AT 0  DEFINE x = 1' holds a line end"));
}
