// The linker's driver: arguments, command files, outputs, exit statuses and
// the host services it gives the object-module library.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "link.h"

namespace velmora::link {
namespace {

// What one driver run leaves behind. The status is the raw one carried by LinkExit, before
// exit_code maps it, so a failed run shows -1 here where the shell would see 255. It stays 0 when
// link_main returns without throwing.
struct LinkRun {
    int status;
    std::string out;
    std::vector<std::string> lines;
};

LinkRun run_link(const std::vector<std::string>& args, bool parse = false) {
    std::ostringstream out;
    // The context writes into this stream, so the stream is declared first and outlives it.
    LinkContext link(out);
    // The driver alone: command lines are recorded, not parsed.
    if (!parse) link.command_parser = [](LinkContext&, const std::string&) {};
    int status = 0;
    try {
        link_main(link, args);
    } catch (const LinkExit& e) {
        status = e.status;
    }
    // Read after the catch, so text and command lines recorded before an early exit are still
    // returned.
    return {status, out.str(), link.parsed_lines};
}

struct TempFolder {
    TempFolder() {
        // mkdtemp overwrites the XXXXXX in place, which is why the template is a modifiable string
        // and not a literal.
        std::string tmpl = (std::filesystem::temp_directory_path() / "link-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& text) const {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is handed out. Binary mode keeps line ends such as \r\n exactly
        // as given.
        std::ofstream(path + "/" + name, std::ios::binary) << text;
        return path + "/" + name;
    }
    std::string path;
};

TEST(LinkDriver, ExitCodes) {
    EXPECT_EQ(exit_code(0), 0);
    EXPECT_EQ(exit_code(1), 1);
    // Small negative statuses wrap into one byte: 256 - 1 = 255, and 256 - 3 = 253 below.
    EXPECT_EQ(exit_code(-1), 255);
    EXPECT_EQ(exit_code(-3), 253);
    // Plain truncation to a byte would give 24 here (1024 - 1000); a status this far out of range
    // becomes 1 instead.
    EXPECT_EQ(exit_code(-1000), 1);
}

TEST(LinkDriver, NoArgumentsHelpAndVersion) {
    LinkRun r = run_link({});
    EXPECT_EQ(r.status, 0);
    // Comparing find with 0 ties the text to the very start of the output, not just somewhere in
    // it.
    EXPECT_EQ(r.out.find("Linking...\n<executable> = <object list>\n"), 0u);
    EXPECT_EQ(r.out.find("Tarvane"), std::string::npos);  // quiet: no banner
    // The odd capitals check that option names match in any case.
    r = run_link({"-vErSiOn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\nTarvane IEEE 695 Linker/Locator Version 6.25 (19073001)\n");
    r = run_link({"-help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("<executable> = <object list>\n"), 0u);
    EXPECT_NE(r.out.find("\nOperators:\ntop of <space or segment>\n"), std::string::npos);
}

TEST(LinkDriver, ArgumentsAndCommandFilesMakeCommandLines) {
    TempFolder dir;
    std::string more = dir.file("more.cmd",
                                "RANGE ROM = $0 : $FFFF\n"
                                "  ; a comment line\n"
                                "LOCATE CODE \\\n"
                                "AT $100\n"
                                "\n"
                                "ORDER A,B\r\n"
                                "NO LINE END");
    // Neighbouring arguments are joined into one command line, each followed by a space, until an
    // @ file ends that line; -MAP after the file starts a new one. Within the file the comment
    // line disappears, the empty line stays as an empty command, the backslash joins two lines,
    // and the \r is dropped.
    LinkRun r = run_link({"-FORMAT=INTEL", "out", "=", "a.obj", "@" + more, "-MAP"});
    EXPECT_EQ(r.status, 0);
    // A last line without its line end is a command line like the others.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"-FORMAT=INTEL out = a.obj ", "RANGE ROM = $0 : $FFFF",
                                                 "LOCATE CODE AT $100", "", "ORDER A,B", "NO LINE END", "-MAP "}));
}

TEST(LinkDriver, MissingCommandFile) {
    // The quotes belong to the argument itself. The expected message has a single pair, so they
    // are removed before the name is used.
    LinkRun r = run_link({"@\"nowhere.cmd\""});
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.out.find("Cannot open file \"nowhere.cmd\"\n"), std::string::npos);
    // A folder is no command file either: it read as an empty one, and the
    // link ended with success having done nothing.
    const std::string folder = std::filesystem::temp_directory_path().string();
    r = run_link({"@" + folder});
    EXPECT_EQ(r.status, -1);
    EXPECT_NE(r.out.find("Cannot open file \"" + folder + "\"\n"), std::string::npos) << r.out;
}

// A command line of any length: 4,096 modules' names and more.
TEST(LinkDriver, LongCommandFileLine) {
    TempFolder dir;
    std::string names;
    // Gives "out = module0, module1, ..." up to module4999, a single line of 58,894 characters.
    for (int i = 0; i < 5000; ++i) names += (i ? ", module" : "out = module") + std::to_string(i);
    std::string f = dir.file("long.cmd", names + "\n");
    LinkRun r = run_link({"@" + f});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.lines, std::vector<std::string>{names});
}

TEST(LinkDriver, WarnFatalDeletesOutputs) {
    TempFolder dir;
    std::ostringstream out;
    LinkContext link(out);
    std::string hex = dir.file("prog.hex", ":00000001FF\n");
    std::string map = dir.file("prog.map", "map\n");
    // Only the hex file is registered as an output. The map is merely named in the options, so it
    // survives the deletion and the message can refer to it.
    link.remember_output_file(hex);
    link.options.warn_fatal = true;
    link.options.map_name = map;
    // Outside the try block on purpose: a LinkExit thrown here would escape and fail the test.
    link.delete_outputs_if_fatal();  // no warning yet: nothing happens
    link.link_warning(31, {"x.obj"});
    try {
        link.delete_outputs_if_fatal();
        FAIL();
    } catch (const LinkExit& e) {
        EXPECT_EQ(e.status, -1);
    }
    EXPECT_FALSE(std::filesystem::exists(hex));
    EXPECT_TRUE(std::filesystem::exists(map));
    EXPECT_NE(out.str().find("\nERROR: Object file(s) deleted because of option warning=fatal.\n"
                             "Consult " +
                             map + " for more information.\n"),
              std::string::npos);
}

TEST(LinkDriver, GlobalRegisterAllocation) {
    std::ostringstream out;
    LinkContext link(out);
    link.register_sets = {{0x10, 1, 4, 0, false, false}};
    objlib::OmVariable a, b;
    a.value = 3;
    b.value = 2;
    // The variable's value goes in as the number of units wanted and comes out as the register
    // address: 3 of the set's 4 units are taken, starting at 0x10.
    link.place_attribute21(link.lib, &a);
    EXPECT_EQ(a.value, 0x10u);
    EXPECT_EQ(a.info().unit_offset, 0u);
    EXPECT_EQ(a.info().area, 1u);
    EXPECT_TRUE(a.info().placed);
    link.place_attribute21(link.lib, &b);  // only one unit left
    EXPECT_EQ(out.str(), "WARNING (749) --> Could not allocate global register.\n");
    link.register_sets.push_back({0x20, 2, 4, 0, false, false});
    // The failed attempt must have left b.value at 2, as it is read again here. The first set,
    // with 1 unit free, is passed over for the second.
    link.place_attribute21(link.lib, &b);
    EXPECT_EQ(b.value, 0x20u);
    EXPECT_EQ(b.info().area, 2u);
    EXPECT_EQ(link.register_sets[1].used, 2u);
    EXPECT_EQ(link.lib.host().function5(7, 9), 0u);
}

TEST(LinkDriver, LibraryFatalWhileReadingEndsTheLinkNonZero) {
    TempFolder dir;
    std::string bad = dir.file("bad.obj", std::string("\xE0\x85", 2));
    std::ostringstream out;
    LinkContext link(out);
    // Opening succeeds even for this broken file; the fatal error only comes when set_part reads
    // it.
    OmModule* m = link.lib.open_module(1, bad, "rb");
    ASSERT_NE(m, nullptr);
    try {
        link.lib.set_part(9, m);
        FAIL();
    } catch (const LinkExit& e) {
        // Checks the mapped code, since that is what a calling shell or build tool sees.
        EXPECT_NE(exit_code(e.status), 0);
    }
    EXPECT_NE(out.str().find("FATAL ERROR (1052) --> Invalid string length.\n"), std::string::npos);
}

TEST(LinkDriver, DataRunsOffAMauBoundaryAreReported) {
    std::ostringstream out;
    LinkContext link(out);
    link.lib.data.mau_size = 8;
    uint8_t bytes[2] = {1, 2};
    DataRun run;
    run.start = bytes;
    // One whole byte lies between start and end, hence "buf size 1" in the message; the partly
    // used byte is the one end points at.
    run.end = bytes + 1;
    run.bit_position = 3;  // four bits of the second byte are used
    run.address = 0x40;
    int seen = 0;
    link.output_data = [&](LinkContext&, const DataRun&) { ++seen; };
    link.data_run(link.lib, run);
    // The run is still passed on to the output after the message, exactly once.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(out.str(),
              "BUFFER ERROR ->  -- PC (40) buf size 1 MAU 8 buffer was reset and buffer "
              "was not on an mau boundary!\n");
}

TEST(LinkDriver, ResetForgetsTheSymbolsAndStartOfTheLinkBefore) {
    std::ostringstream out;
    LinkContext link(out);
    link.lib.new_public_variable(0, "stacktop", 0x80FF);  // as DEFINE makes it
    link.lib.start_address.set = true;
    link.reset_link_state();
    EXPECT_EQ(link.lib.find_global_symbol("stacktop"), nullptr);
    EXPECT_FALSE(link.lib.start_address.set);
    // Defining the name again must work as if for the first time: the new value is found and
    // nothing is reported.
    link.lib.new_public_variable(0, "stacktop", 0x10);
    EXPECT_EQ(link.lib.find_global_symbol("stacktop")->definition->value, 0x10u);
    EXPECT_EQ(out.str(), "");
}

TEST(LinkDriver, ProgramEndToEnd) {
    std::string exe = std::string(VELMORA_BUILD_DIR) + "/bin/vexalink";
    auto run = [&](const std::string& args, std::string& text) {
        // popen captures standard output only, so standard error is merged into it.
        FILE* p = popen((exe + " " + args + " 2>&1").c_str(), "r");
        text.clear();
        // c is an int so that a 0xFF byte is not mistaken for EOF.
        for (int c; (c = std::fgetc(p)) != EOF;) text.push_back(static_cast<char>(c));
        int st = pclose(p);
        return WEXITSTATUS(st);
    };
    std::string text;
    EXPECT_EQ(run("", text), 0);
    EXPECT_EQ(text.substr(0, 11), "Linking...\n");
    EXPECT_EQ(run("-VERSION", text), 0);
    EXPECT_EQ(run("-help", text), 0);
    EXPECT_EQ(text.find("<executable> = <object list>\n"), 0u) << text;
    // The driver's -1 seen from outside the process, as exit status 255.
    EXPECT_EQ(run("@/nonexistent/file.cmd", text), 255);
    EXPECT_NE(text.find("Cannot open file"), std::string::npos);
}

}  // namespace
}  // namespace velmora::link
