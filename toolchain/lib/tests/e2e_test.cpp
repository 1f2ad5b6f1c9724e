// The librarian as a user meets it: sources assembled by vexaasm, libraries
// made and changed by vexalib, programs linked from them by vexalink, all
// run from the build tree in a temporary folder; runs that fail on the way
// (a damaged object, a full disk, Ctrl+C) leave the library as it was.
#include <gtest/gtest.h>

#include <csignal>
#include <map>

#include "fixture.h"
#include "process.h"

namespace velmora::lib::test {
namespace {

using platform::SpawnOptions;

struct Programs : ::testing::Test {
    TempFolder dir;

    platform::RunResult run(const std::vector<std::string>& argv) {
        SpawnOptions o;
        o.argv = argv;
        o.argv[0] = std::string(VELMORA_BUILD_DIR) + "/bin/" + argv[0];
        o.workDir = dir.path.string();
        o.mergeErrors = true;
        auto r = platform::runProcess(o, 60000);
        EXPECT_TRUE(r.started) << r.error;
        return r;
    }
    int status(const platform::RunResult& r) { return r.status.exited ? r.status.code : -1; }

    void assemble(const std::string& name, const std::string& source) {
        write_file(dir / (name + ".asm"), source);
        auto r = run({"vexaasm", "-CPU=VEXAP53", name + ".asm"});
        ASSERT_EQ(status(r), 0) << r.output;
    }
    void make_m1_m2() {
        assemble("m1",
                 "        XREF    sub\n"
                 "        SEGMENT CODE\n"
                 "        .ASSUME ADL=1\n"
                 "main:   CALL    sub\n"
                 "        HALT\n");
        assemble("m2",
                 "        XDEF    sub\n"
                 "        SEGMENT CODE\n"
                 "        .ASSUME ADL=1\n"
                 "sub:    LD      A, 42\n"
                 "        RET\n");
    }
    // The data bytes of an Intel hex file, by address.
    std::map<uint32_t, uint8_t> hex_image(const std::string& file) {
        std::map<uint32_t, uint8_t> image;
        std::istringstream in(read_file(dir / file));
        uint32_t upper = 0;
        for (std::string line; std::getline(in, line);) {
            auto byte = [&](size_t i) {
                return static_cast<uint8_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16));
            };
            uint8_t count = byte(0), type = byte(3);
            uint32_t address = upper + (byte(1) << 8 | byte(2));
            if (type == 0)
                for (uint8_t i = 0; i < count; ++i) image[address + i] = byte(4 + i);
            if (type == 4) upper = static_cast<uint32_t>(byte(4) << 8 | byte(5)) << 16;
        }
        return image;
    }
};

const char* const kLinkCommands =
    "-FORMAT=INTEL\n"
    "RANGE ROM $000000 : $01FFFF\n"
    "RANGE RAM $FFA000 : $FFBFFF\n"
    "LOCATE CODE AT $000000\n"
    "prog = m1.obj, util.lib\n";

TEST_F(Programs, AssembleLibraryAndLinkFromIt) {
    make_m1_m2();
    auto r = run({"vexalib", "util.lib", "=", "+m2.obj"});
    EXPECT_EQ(status(r), 0) << r.output;
    EXPECT_NE(r.output.find("\nLibrary: util.lib was created.\n"), std::string::npos) << r.output;

    r = run({"vexalib", "util.lib = LIST"});
    EXPECT_EQ(status(r), 0);
    EXPECT_NE(r.output.find("\nModule: m2.asm\n        XDEF: sub\nLibrary: util.lib contains 1 modules\n"),
              std::string::npos)
        << r.output;

    write_file(dir / "prog.lnk", kLinkCommands);
    r = run({"vexalink", "@prog.lnk"});
    ASSERT_EQ(status(r), 0) << r.output;
    // CALL sub at 0 (sub is m2's code, right behind m1's), HALT; LD A,42; RET.
    std::map<uint32_t, uint8_t> want = {{0, 0xCD}, {1, 0x05}, {2, 0x00}, {3, 0x00},
                                        {4, 0x76}, {5, 0x3E}, {6, 0x2A}, {7, 0xC9}};
    EXPECT_EQ(hex_image("prog.hex"), want);

    // Once removed, the module no longer resolves the call.
    r = run({"vexalib", "util.lib = -m2"});
    EXPECT_EQ(status(r), 0) << r.output;
    r = run({"vexalink", "@prog.lnk"});
    EXPECT_NE(r.output.find("Symbol sub (m1.obj) is not defined."), std::string::npos) << r.output;
}

TEST_F(Programs, FailedRunsLeaveTheLibraryAsItWas) {
    make_m1_m2();
    ASSERT_EQ(status(run({"vexalib", "QUIET util.lib = +m2.obj"})), 0);
    const std::string before = read_file(dir / "util.lib");

    // A damaged object: an object-library fatal error after m1 went in.
    write_file(dir / "bad.obj", read_file(dir / "m1.obj").substr(0, 30));
    auto r = run({"vexalib", "util.lib = +m1.obj +bad.obj"});
    EXPECT_NE(status(r), 0) << r.output;
    EXPECT_NE(r.output.find("FATAL ERROR (1077)"), std::string::npos) << r.output;
    EXPECT_EQ(read_file(dir / "util.lib"), before);
    EXPECT_FALSE(fs::exists(dir / "util.bak"));

    // A write that fails (the file-size limit stands in for a full disk).
    std::string source;
    for (int i = 0; i < 3000; ++i) source += "        .byte 1,2,3,4,5,6,7,8,9,10\n";
    assemble("big", source);
    SpawnOptions o;
    o.argv = {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" util.lib = +big.obj",
              std::string(VELMORA_BUILD_DIR) + "/bin/vexalib"};
    o.workDir = dir.path.string();
    o.mergeErrors = true;
    auto limited = platform::runProcess(o, 60000);
    EXPECT_TRUE(limited.status.exited && limited.status.code != 0) << limited.output;
    EXPECT_NE(limited.output.find("FATAL ERROR"), std::string::npos) << limited.output;
    EXPECT_EQ(read_file(dir / "util.lib"), before);
    EXPECT_FALSE(fs::exists(dir / "util.bak"));
    EXPECT_FALSE(fs::exists(dir / "util.$$$"));
}

TEST_F(Programs, InterruptUndoesTheRun) {
    make_m1_m2();
    ASSERT_EQ(status(run({"vexalib", "QUIET util.lib = +m2.obj"})), 0);
    const std::string before = read_file(dir / "util.lib");

    // Commands read from the standard input one line at a time: the signal
    // comes while the librarian waits for its second line.
    platform::ChildProcess child;
    SpawnOptions o;
    o.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/vexalib", "QUIET", "@/dev/stdin"};
    o.workDir = dir.path.string();
    o.input = SpawnOptions::Stream::Pipe;
    o.mergeErrors = true;
    ASSERT_TRUE(child.start(o)) << child.error();
    ASSERT_TRUE(child.writeInput("util.lib = +m1.obj LIST\n"));
    std::string output, errors;
    for (int i = 0; i < 600 && output.find("contains 2 modules") == std::string::npos; ++i)
        child.readOutput([&](const char* d, size_t n, bool) { output.append(d, n); }, 100);
    ASSERT_NE(output.find("contains 2 modules"), std::string::npos) << output;
    EXPECT_NE(read_file(dir / "util.lib"), before);  // changed, with its backup beside it
    EXPECT_TRUE(fs::exists(dir / "util.bak"));

    ASSERT_TRUE(child.kill(SIGINT));
    child.writeInput("LIST\n");
    child.closeInput();
    child.readAll(output, errors, 60000);
    ASSERT_TRUE(child.wait(60000));
    EXPECT_TRUE(child.status().exited);
    EXPECT_EQ(child.status().code, 255);
    EXPECT_NE(output.find("WARNING (605) --> User interrupt."), std::string::npos) << output;
    EXPECT_EQ(read_file(dir / "util.lib"), before);
    EXPECT_FALSE(fs::exists(dir / "util.bak"));
}

TEST_F(Programs, RebuiltLibraryIsTheSameOnEveryRun) {
    make_m1_m2();
    fs::create_directory(dir / "again");
    for (const char* f : {"m1.obj", "m2.obj"}) fs::copy(dir / f, dir.path / "again" / f);
    for (const char* where : {".", "again"}) {
        write_file(dir.path / where / "cmds", "lib.lib = +m1.obj +m2.obj\nlib.lib = -m1 REBUILD\n");
        SpawnOptions o;
        o.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/vexalib", "@cmds"};
        o.workDir = (dir.path / where).string();
        ASSERT_EQ(platform::runProcess(o, 60000).status.code, 0);
    }
    EXPECT_EQ(read_file(dir / "lib.lib"), read_file(dir / "again/lib.lib"));
}

}  // namespace
}  // namespace velmora::lib::test
