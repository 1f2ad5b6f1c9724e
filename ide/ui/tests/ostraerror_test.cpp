// The installation's message formatter: vexaasm of an installation that
// ships bin/OstraError.so writes its messages as "file(line) : text", the
// form the Build page opens; a copy of vexaasm in a folder without it keeps
// the assembler's own formats.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>

#include "core_test_util.h"
#include "process.h"

namespace {

namespace fs = std::filesystem;

// The status is the exit code, or -1 when the process did not exit by itself, so an aborted run
// cannot look like a success.
struct AsmRun {
    int status;
    std::string output;
};

AsmRun assemble(const std::string& program, const std::string& folder, const std::string& source) {
    velmora::platform::SpawnOptions options;
    // The source is named relative to workDir, so messages carry the bare "bad.asm" whatever the
    // temporary folder is called.
    options.argv = {program, "-cpu:VexaR26", "-nolist", source};
    options.workDir = folder;
    // Error output joins the normal output, so one string holds every message.
    options.mergeErrors = true;
    const velmora::platform::RunResult r = velmora::platform::runProcess(options, 60000);
    return {r.status.exited ? r.status.code : -1, r.output};
}

TEST(OstraError, AssemblerMessagesNameFileAndLine) {
    coretest::FileDir dir;
    // 256 is one more than a byte can hold, so DB fails on the third line, and that number must
    // appear in the message.
    dir.write("bad.asm", " NOP\n NOP\n DB 256\n");
    const AsmRun result = assemble(std::string(VELMORA_BUILD_DIR) + "/bin/vexaasm", dir.path(), "bad.asm");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("bad.asm(3) : ERROR (535) Range error\n"), std::string::npos) << result.output;
    // The formatted line takes the place of the echoed source line.
    EXPECT_EQ(result.output.find(" DB 256"), std::string::npos) << result.output;
}

TEST(OstraError, WithoutTheFormatterTheAssemblerKeepsItsFormats) {
    coretest::FileDir dir;
    dir.write("bad.asm", " NOP\n NOP\n DB 256\n");
    // A separate bin folder gives the assembler a home without OstraError.so in it.
    const fs::path bin = fs::path(dir.path()) / "plain" / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    // A hard link saves the copying but cannot cross file systems. In that case ec is set and the
    // file is copied instead.
    fs::create_hard_link(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexaasm", bin / "vexaasm", ec);
    if (ec) fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "bin" / "vexaasm", bin / "vexaasm");
    const AsmRun result = assemble((bin / "vexaasm").string(), dir.path(), "bad.asm");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("    3\t DB 256\nERROR (535) Range error\n"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("bad.asm(3)"), std::string::npos) << result.output;
}

TEST(OstraError, TheExportWritesTheLineAndCutsAtTheBuffer) {
    void* library = dlopen((std::string(VELMORA_BUILD_DIR) + "/bin/OstraError.so").c_str(), RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    using Format = int (*)(char*, const char*, int, int, const char*, int, const char*);
    // dlsym returns an untyped address, so the Format type must match the exported function by
    // hand; the compiler cannot check it.
    auto format = reinterpret_cast<Format>(dlsym(library, "OstraErrorFormat"));
    ASSERT_NE(format, nullptr);
    char out[256];
    EXPECT_EQ(format(out, "/p/sum.asm", 25, 0, "WARNING", 586, "note"), 0);
    EXPECT_STREQ(out, "/p/sum.asm(25) : WARNING (586) note");
    // An empty file name drops the whole "file(line) : " part.
    EXPECT_EQ(format(out, "", 0, 0, "ERROR", 554, "ASM: Unsupported CPU"), 0);
    EXPECT_STREQ(out, "ERROR (554) ASM: Unsupported CPU");
    const std::string longText(400, 'x');
    EXPECT_EQ(format(out, "a.asm", 1, 0, "ERROR", 501, longText.c_str()), 0);
    // The prefix takes 23 characters, so the full line would have 423. It is cut to 255 plus the
    // closing zero, which fills out exactly.
    EXPECT_EQ(std::string(out).size(), 255u);
    // Closed last, because format points into the library.
    dlclose(library);
}

}  // namespace
