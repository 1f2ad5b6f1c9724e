// Links whose image cannot be used, through the real programs: a symbol
// left undefined, code placed outside its memory, an output that cannot be
// written. Each keeps its warning and ends with an error naming the output,
// which is gone, and a status other than 0; a relocatable object may keep
// external references. Also the spellings of the formats the usage text
// offers, and a command file naming thousands of modules.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "program_run.h"

namespace velmora::link {
namespace {

namespace fs = std::filesystem;

struct Usable : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "link-usable-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    int run(const std::string& program, const std::string& args, std::string& text) {
        return test::run_program(dir, program, args, text);
    }
    void assemble(const std::string& name, const std::string& source) {
        write(name + ".asm", source);
        std::string text;
        ASSERT_EQ(run("vexaasm", "-cpu:VEXAP53 " + name + ".asm", text), 0) << text;
    }
};

TEST_F(Usable, AnUndefinedSymbolFailsTheLinkAndRemovesTheImage) {
    assemble("m", " XREF nowhere\n SEGMENT CODE\nstart: CALL nowhere\n END\n");
    for (const char* format : {"INTEL", "SREC", "OMF695"}) {
        SCOPED_TRACE(format);
        write("m.lnk", std::string("-FORMAT=") + format + "\nRANGE ROM $0 : $FFFF\nout = m.obj\n");
        std::string text;
        EXPECT_NE(run("vexalink", "@m.lnk", text), 0) << text;
        EXPECT_NE(text.find("WARNING (724) --> Symbol nowhere (m.obj) is not defined."), std::string::npos) << text;
        EXPECT_NE(text.find("ERROR: \"out."), std::string::npos) << text;
        EXPECT_NE(text.find("deleted: 1 symbol is not defined (724)."), std::string::npos) << text;
        for (const char* ext : {".hex", ".srec", ".lod"}) EXPECT_FALSE(fs::exists(dir / ("out" + std::string(ext))));
    }
    // A relocatable object keeps its external reference.
    write("r.lnk", "-FORMAT=OBJECT\nrel = m.obj\n");
    std::string text;
    EXPECT_EQ(run("vexalink", "@r.lnk", text), 0) << text;
    EXPECT_TRUE(fs::exists(dir / "rel.obj"));
}

TEST_F(Usable, CodeOutsideItsMemoryFailsTheLink) {
    std::string code = " SEGMENT CODE\nstart:\n";
    for (int i = 0; i < 40; ++i) code += " NOP\n";
    assemble("big", code + " END\n");
    write("big.lnk", "-FORMAT=INTEL\nRANGE ROM $0 : $1F\nbig = big.obj\n");
    std::string text;
    EXPECT_NE(run("vexalink", "@big.lnk", text), 0) << text;
    EXPECT_NE(text.find("WARNING (747) --> "), std::string::npos) << text;
    EXPECT_NE(text.find("ERROR: \"big.hex\" deleted: code or data lies outside its memory or overlaps (747)."),
              std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(dir / "big.hex"));
    // Within its memory it links.
    write("big.lnk", "-FORMAT=INTEL\nRANGE ROM $0 : $FF\nbig = big.obj\n");
    EXPECT_EQ(run("vexalink", "@big.lnk", text), 0) << text;
    EXPECT_TRUE(fs::exists(dir / "big.hex"));
}

TEST_F(Usable, AnOutputThatCannotBeWrittenFailsTheLink) {
    assemble("m", " SEGMENT CODE\nstart: NOP\n END\n");
    std::string text;
    EXPECT_NE(run("vexalink", "-FORMAT=INTEL missing/out = m.obj", text), 0) << text;
    EXPECT_NE(text.find("ERROR: \"missing/out.hex\" could not be written."), std::string::npos) << text;
}

TEST_F(Usable, TheFormatsOfTheUsageText) {
    assemble("m", " SEGMENT CODE\nstart: NOP\n END\n");
    std::string text;
    EXPECT_EQ(run("vexalink", "-format=sreg out = m.obj", text), 0) << text;
    EXPECT_TRUE(fs::exists(dir / "out.srec")) << text;
    EXPECT_EQ(run("vexalink", "-format=intel32 out = m.obj", text), 0) << text;
    EXPECT_TRUE(fs::exists(dir / "out.hex")) << text;
}

// 4,096 modules and more in one command file line (the list once stopped
// at 15,360 bytes).
TEST_F(Usable, ACommandFileNamesThousandsOfModules) {
    assemble("m", " SEGMENT CODE\n NOP\n END\n");
    std::string names;
    for (int i = 0; i < 4200; ++i) {
        std::string file = "sub/m" + std::to_string(i) + ".obj";
        if (i == 0) fs::create_directories(dir / "sub");
        fs::create_hard_link(dir / "m.obj", dir / file);
        names += (i ? ", " : "") + file;
    }
    write("many.lnk", "-FORMAT=INTEL\nRANGE ROM $0 : $FFFF\nmany = " + names + "\n");
    std::string text;
    ASSERT_EQ(run("vexalink", "@many.lnk", text), 0) << text.substr(0, 2000);
    std::ifstream hex(dir / "many.hex");
    std::stringstream s;
    s << hex.rdbuf();
    // 4,200 NOPs, one byte each.
    long bytes = 0;
    std::string line;
    while (std::getline(s, line))
        if (line.size() > 9 && line.substr(7, 2) == "00") bytes += std::stol(line.substr(1, 2), nullptr, 16);
    EXPECT_EQ(bytes, 4200);
}

}  // namespace
}  // namespace velmora::link
