// The map of a link of many modules, whose SEGMENTS WITHIN MODULES and
// EXTERNAL DEFINITIONS are made on a thread of their own while the outputs
// are written: every file the link writes, its console and its status are
// those of the same link with every section written as it goes; and what
// happens meanwhile that sets the thread's text aside.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hexout_fixture.h"
#include "link.h"
#include "mapfile.h"
#include "program_run.h"

namespace velmora::link {
namespace {

namespace fs = std::filesystem;

using test::read_file;
using test::write_file;

// What one link left: its status, its console, and every file of the folder
// that is not an input.
struct LinkResult {
    int status = 0;
    std::string console;
    std::map<std::string, std::string> files;
};

constexpr int kModules = 40;  // enough for the thread

struct MapAlongside : ::testing::Test {
    fs::path dir, saved_cwd;
    std::vector<std::string> inputs;

    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "link-map-alongside-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        saved_cwd = fs::current_path();
        // The map's date is the same in every run.
        setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
        build_modules();
    }
    void TearDown() override {
        LinkMap::set_sections_alongside(true);
        unsetenv("SOURCE_DATE_EPOCH");
        fs::current_path(saved_cwd);
        fs::remove_all(dir);
    }

    int run(const std::string& program, const std::string& args, std::string& text) {
        return test::run_program(dir, program, args, text);
    }

    // Modules that call each other round a ring, each with code and data,
    // a few with a third segment and a section renamed into another
    // segment; the first refers to a symbol nobody defines.
    void build_modules() {
        for (int k = 0; k < kModules; ++k) {
            const std::string n = std::to_string(k), next = std::to_string((k + 1) % kModules);
            std::string src = "        .global f" + n + "\n        .global v" + n + "\n        .extern f" + next + "\n";
            if (k == 0) src += "        .extern missing\n";
            src += "        SEGMENT CODE\nf" + n + ":   .byte " + std::to_string(k % 200) + "\n        .word f" + next +
                   "\n";
            if (k == 0) src += "        .word missing\n";
            src += "        SEGMENT DATA\nv" + n + ":   .byte 1,2";
            for (int i = 0; i < k % 5; ++i) src += ",3";
            src += "\n";
            if (k % 7 == 3)
                src += "        DEFINE TABLES, SPACE=ROM\n        SEGMENT TABLES\nt" + n + ":  .byte 9,9,9\n";
            const std::string name = "m" + n + ".asm";
            write_file(dir / name, src);
            std::string text;
            ASSERT_EQ(run("vexaasm", "-CPU=VEXAP53 " + name, text), 0) << text;
            inputs.push_back("m" + n + ".obj");
        }
    }

    std::string command_file(const std::string& options, const std::vector<std::string>& objects) {
        std::string text = options;
        text += "DEFINE stacktop = TOP OF RAM\n";
        text += "out = ";
        for (size_t i = 0; i < objects.size(); ++i) text += (i ? ", " : "") + objects[i];
        return text + "\n";
    }

    // Links prog.lnk in the folder (in this process, as vexalink does), with
    // or without the sections made alongside.
    LinkResult link(bool alongside) {
        LinkMap::set_sections_alongside(alongside);
        std::set<std::string> before;
        for (auto& e : fs::directory_iterator(dir)) before.insert(e.path().filename().string());
        LinkResult r;
        fs::current_path(dir);
        {
            std::ostringstream console;
            LinkContext link(console);
            try {
                link_main(link, {"@prog.lnk"});
            } catch (const LinkExit& e) {
                r.status = e.status;
            }
            r.console = console.str();
        }
        fs::current_path(saved_cwd);
        for (auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            if (before.count(name) && name != "out.map" && name != "out.hex") continue;
            r.files[name] = read_file(e.path());
            fs::remove(e.path());
        }
        return r;
    }

    void expect_same(const LinkResult& along, const LinkResult& sequential) {
        EXPECT_EQ(along.status, sequential.status);
        EXPECT_EQ(along.console, sequential.console);
        ASSERT_EQ(along.files.size(), sequential.files.size());
        for (auto& [name, text] : sequential.files) {
            auto at = along.files.find(name);
            ASSERT_NE(at, along.files.end()) << name;
            EXPECT_TRUE(at->second == text) << name << " differs";
        }
    }
};

const char* const kRanges = "RANGE ROM $0 - $7FFF\nRANGE RAM $8000 - $FFFF\n";

struct Case {
    const char* what;
    std::string options;
    bool long_name;  // the sixth module's file named beyond what the library takes
    bool alongside;  // whether the thread's text is the map's
};

TEST_F(MapAlongside, MapsOfManyModulesAreThoseWrittenSectionBySection) {
    const std::string ranges = kRanges;
    const std::vector<Case> cases = {
        // The options that change what the two sections print (titles, the
        // order of the symbols) and the outputs written meanwhile; a symbol
        // left undefined fails the link after the map.
        {"hex, a symbol undefined", "-FORMAT=INTEL\n" + ranges, false, true},
        {"every output, no headings", "-FORMAT=INTEL,SREC,OMF695\n-NOHEADING\nDEFINE missing = $1234\n" + ranges, false,
         true},
        {"by address, descending", "-FORMAT=INTEL32\n-SORT ADDRESS DESCENDING\n" + ranges, false, true},
        {"by name, descending", "-FORMAT=SREC\n-SORT NAME DOWN\nDEFINE missing = $77\n" + ranges, false, true},
        // A message while the outputs are written: the sections are written
        // as they go.
        {"a warning of the hex output", "-FORMAT=INTEL\nRANGE ROM $0 - $FFFF\nRANGE RAM $10000 - $1FFFF\n", false,
         false},
        // A file whose base name is too long for the library: its message
        // and the end of the link come where the map names the module.
        {"a file name the library refuses", "-FORMAT=INTEL\n" + ranges, true, false},
    };
    const std::string long_name = std::string(130, 'x') + ".obj";
    fs::copy_file(dir / inputs[5], dir / long_name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> objects = inputs;
        if (c.long_name) objects[5] = long_name;
        write_file(dir / "prog.lnk", command_file(c.options, objects));
        const unsigned made = LinkMap::sections_made_alongside();
        LinkResult along = link(true);
        EXPECT_EQ(LinkMap::sections_made_alongside(), made + (c.alongside ? 1 : 0)) << along.console;
        LinkResult sequential = link(false);
        EXPECT_EQ(LinkMap::sections_made_alongside(), made + (c.alongside ? 1 : 0));
        expect_same(along, sequential);
        if (c.long_name) {
            EXPECT_NE(sequential.status, 0);
            continue;
        }
        ASSERT_TRUE(sequential.files.count("out.map")) << sequential.console;
        const std::string& map = sequential.files.at("out.map");
        EXPECT_NE(map.find("Module: m39.asm (File: m39.obj)"), std::string::npos);
        EXPECT_NE(map.find("Segment: TABLES"), std::string::npos);
        EXPECT_NE(map.find("(User Defined)"), std::string::npos);
        EXPECT_NE(map.find("Referenced  m0"), std::string::npos);
    }
}

// Modules made and placed here, the map written by LinkMap itself: what
// the outputs' pass might do between the thread's start and the map is done
// by the test, with the thread settled first.
struct MapAlongsideModel : test::OutputTest {
    std::vector<objlib::OmModule*> modules;
    std::filesystem::path saved_cwd;

    void SetUp() override {
        OutputTest::SetUp();
        saved_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        relative = true;
        setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
        for (int k = 0; k < kModules; ++k) {
            const std::string n = std::to_string(k);
            next_publics = {{"f" + n, 1, 0x100u + 0x10u * k}};
            next_externals = {"f" + std::to_string((k + 1) % kModules)};
            objlib::OmModule* m = module("m" + n + ".obj", "m" + n, {{"CODE", "CP", "ROM", 0x10, {}}});
            ASSERT_NE(m, nullptr);
            place(m, 1, 0x100u + 0x10u * k);
            modules.push_back(m);
        }
        link.command_log = std::tmpfile();
        std::fputs("out = m0.obj\n", link.command_log);
        link.options.map_name = "prog.map";
    }
    void TearDown() override {
        unsetenv("SOURCE_DATE_EPOCH");
        std::filesystem::current_path(saved_cwd);
        OutputTest::TearDown();
    }

    std::string sequential_map() {
        LinkMap map(link);
        EXPECT_EQ(run([&] { map.write_link_map(); }), std::nullopt) << out.str();
        return read("prog.map");
    }
};

TEST_F(MapAlongsideModel, WhatHappensWhileTheOutputsAreWrittenDecidesWhoseTextIsUsed) {
    struct Meanwhile {
        const char* what;
        std::function<void()> happen;
        bool alongside;
    };
    const std::vector<Meanwhile> cases = {
        {"nothing", [] {}, true},
        // A data part that sets a section's base again says nothing.
        {"a base moved", [&] { place(modules[7], 1, 0x7000); }, false},
        {"a message logged", [&] { link.link_warning(51, {"prog.hex"}); }, false},
        {"a symbol made", [&] { link.lib.add_global_symbol("late"); }, false},
    };
    for (const Meanwhile& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned made = LinkMap::sections_made_alongside();
        std::string along;
        {
            LinkMap map(link);
            map.start_sections();
            map.settle_sections();
            c.happen();
            map.outputs_written();
            EXPECT_EQ(run([&] { map.write_link_map(); }), std::nullopt) << out.str();
            along = read("prog.map");
        }
        EXPECT_EQ(LinkMap::sections_made_alongside(), made + (c.alongside ? 1 : 0));
        const std::string sequential = sequential_map();
        EXPECT_TRUE(along == sequential);
        if (c.alongside) continue;
        // What changed is in the map.
        if (std::string(c.what) == "a base moved")
            EXPECT_NE(
                sequential.find("    Segment: CODE                                  7000        700F       10h\n"),
                std::string::npos);
    }
}

}  // namespace
}  // namespace velmora::link
