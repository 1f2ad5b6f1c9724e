// FBDSSIZE on a project of the templates, over a peripheral-library
// description of the test's own that offers flash data storage of 512 and
// 1024 bytes: the size set and shown, a size not offered refused with the
// setting kept, and size 0 switching the storage off, the assembler's
// define list rewritten each time.
#include "configuration.h"
#include "executor.h"
#include "norbdata.h"
#include "option.h"
#include "script_fixture.h"
#include "targetactions.h"

namespace ca = velmora::cmdactions;
namespace fs = std::filesystem;
using Posted = std::vector<std::pair<std::string, int>>;

namespace {

constexpr int kOutput = 1;
constexpr int kError = 3;

class FbdsScript : public scripttest::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // The shipped description with storage offered by its default scheme.
        const fs::path norb = install / "config" / "norb.config";
        std::string text = coretest::readFile(norb.string());
        const std::string anchor = "<nouarts>false</nouarts>";
        const std::size_t at = text.find(anchor);
        ASSERT_NE(at, std::string::npos);
        text.insert(at, "<fbds><available>TRUE</available><sizes>512,1024</sizes></fbds>\n    ");
        fs::remove(norb);
        coretest::writeFile(norb.string(), text);
        clearNorbCachesForTests();
        ASSERT_NE(create("fb"), nullptr);
        cfg = active()->getActiveConfiguration();
        ASSERT_NE(cfg, nullptr);
        // The library in use with the storage options a project of it has.
        Tool* middleware = cfg->getToolList()->find("Middleware");
        ASSERT_NE(middleware, nullptr);
        middleware->getOptions()->add(Option("norbfbdssize", "0", "", CHANGE_REBUILD));
        middleware->getOptions()->add(Option("norbfbdsstart", "Auto", "", CHANGE_REBUILD));
        middleware->getOptions()->add(Option("norbfbdsend", "Auto", "", CHANGE_REBUILD));
        ASSERT_TRUE(cfg->setOptionBool("Middleware", "usenorb", true));
        ASSERT_TRUE(cfg->setOption("Assembler", "define", "_DEBUG=1,_VEXA=1"));
        ca::installMemoryCommandActions();
    }
    void TearDown() override {
        for (int code : {114, 115, 116, 117, 125, 126, 127}) ca::setExecutorOperation(code, nullptr);
        clearNorbCachesForTests();
        ScriptTest::TearDown();
    }
    std::string option(const char* tool, const char* key) {
        std::string value;
        cfg->getOption(tool, key, value);
        return value;
    }

    Configuration* cfg = nullptr;
};

}  // namespace

TEST_F(FbdsScript, ASizeIsSetShownKeptAfterARefusalAndSwitchedOffByZero) {
    EXPECT_EQ(posted("FBDSSIZE"), (Posted{{"Norb FBDS disabled.", kOutput}}));

    EXPECT_EQ(posted("FBDSSIZE = 1024"), Posted{});
    EXPECT_EQ(option("Middleware", "norbfbdssize"), "1024");
    const std::string defines = option("Assembler", "define");
    EXPECT_NE(defines.find("_NORB_FBDS_SIZE=1024"), std::string::npos) << defines;
    EXPECT_EQ(defines.rfind("_DEBUG=1,", 0), 0u) << defines;
    EXPECT_EQ(posted("FBDSSIZE"), (Posted{{"Norb FBDS size (bytes): 1024", kOutput}}));

    EXPECT_EQ(posted("FBDSSIZE = 700"), (Posted{{"Could not set the Norb FBDS size.", kError}}));
    EXPECT_EQ(option("Middleware", "norbfbdssize"), "1024");
    EXPECT_EQ(option("Assembler", "define"), defines);
    EXPECT_EQ(posted("FBDSSIZE"), (Posted{{"Norb FBDS size (bytes): 1024", kOutput}}));

    EXPECT_EQ(posted("FBDSSIZE = 512"), Posted{});
    EXPECT_NE(option("Assembler", "define").find("_NORB_FBDS_SIZE=512"), std::string::npos);

    // Off: the storage's defines leave the list, the others stay.
    EXPECT_EQ(posted("FBDSSIZE = 0"), Posted{});
    EXPECT_EQ(option("Middleware", "norbfbdssize"), "0");
    const std::string off = option("Assembler", "define");
    EXPECT_EQ(off.find("_NORB_FBDS"), std::string::npos) << off;
    EXPECT_EQ(off.rfind("_DEBUG=1,", 0), 0u) << off;
    EXPECT_EQ(posted("FBDSSIZE"), (Posted{{"Norb FBDS disabled.", kOutput}}));
}

TEST_F(FbdsScript, WithoutAProjectBothFormsRefuse) {
    cfg = nullptr;
    projects()->releaseProject(projects()->getActiveProjectPath());
    for (const char* line : {"FBDSSIZE", "FBDSSIZE = 512"})
        EXPECT_EQ(posted(line),
                  (Posted{{"No project is currently open.  Please open a project and try again.", kError}}))
            << line;
}
