// The targets installed with the product are read-only: copying them writes
// the copy only, while targets elsewhere keep being written as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model_fixture.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xttargetregistry.h"

namespace {

// No "/Clock/frequency": reading value 2091 copies the CPU's frequency in.
const char* const kBoardFile =
    "<?xml version=\"1.0\"?>\n<Target name=\"Board\"><cpu>VexaP53</cpu>"
    "<familyGroup>Draxi</familyGroup></Target>\n";

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A private installation: VELMORA_HOME points at a folder of the test's own
// whose "targets" folder holds Board.ttgt.
class InstalledTargets : public ::testing::Test {
protected:
    ModelEnvironment env;
    XCpuRegistry cpus;
    std::unique_ptr<XtTargetRegistry> targets;
    TempFolder home, project, other;
    std::string installed, board;
    std::string savedHome;
    bool hadHome = false;

    void SetUp() override {
        XModelServices::get().cpuRegistry = &cpus;
        cpus.addSearchPath(installFolder("config"), "", true);
        cpus.setCurrentFamilyGroup("Draxi");
        if (const char* h = std::getenv("VELMORA_HOME")) {
            hadHome = true;
            savedHome = h;
        }
        setenv("VELMORA_HOME", home.path.c_str(), 1);
        installed = home.path + "targets/";
        std::filesystem::create_directories(installed);
        board = installed + "Board.ttgt";
        std::ofstream(board) << kBoardFile;
        targets = std::make_unique<XtTargetRegistry>(&cpus);
        XModelServices::get().targetRegistry = targets.get();
        // As the IDE starts: the installation's targets first, as default.
        ASSERT_TRUE(targets->addSearchPath(installed, "", false, true));
    }
    void TearDown() override {
        targets.reset();
        if (hadHome) setenv("VELMORA_HOME", savedHome.c_str(), 1);
        else unsetenv("VELMORA_HOME");
    }
    // Reads a value the file lacks; the target then holds it and is changed.
    void readCpuValue(const std::string& name) {
        XtTarget* t = targets->getTarget(name);
        ASSERT_NE(t, nullptr);
        int frequency = 0;
        ASSERT_TRUE(t->getIntValue(2091, frequency));
        EXPECT_GT(frequency, 0);
        EXPECT_TRUE(t->isChanged());
    }
};

}  // namespace

TEST_F(InstalledTargets, TargetsOutsideTheInstallationAndNewOnesInItAreStillWritten) {
    // A project's target: the value copied from the CPU reaches its file.
    std::ofstream(project.path + "Mine.ttgt") << kBoardFile;
    ASSERT_TRUE(targets->addSearchPath(project.path, "", true, false));
    readCpuValue("Mine");
    EXPECT_FALSE(targets->isInstalledTarget(*targets->getTarget("Mine")));
    targets->rescan();
    EXPECT_NE(contentOf(project.path + "Mine.ttgt").find("<frequency>"), std::string::npos);

    // A target created in the installation's folder is a new file, and is
    // written once; afterwards it is an installed target like the others.
    XtTarget* made = targets->createTargetIn("Made", "VexaP53", installed, false);
    ASSERT_NE(made, nullptr);
    targets->saveAll(false);
    ASSERT_TRUE(std::filesystem::exists(installed + "Made.ttgt"));
    EXPECT_TRUE(targets->isInstalledTarget(*made));

    // A folder below the installation's targets counts; one beside it whose
    // name begins alike does not.
    EXPECT_TRUE(modelpath::isInstalledTargetFolder(installed + "Tirra/"));
    EXPECT_TRUE(modelpath::isInstalledTargetFolder(home.path + "bin/../targets"));
    EXPECT_FALSE(modelpath::isInstalledTargetFolder(home.path + "targets2/"));
    EXPECT_FALSE(modelpath::isInstalledTargetFolder(project.path));
}

TEST_F(InstalledTargets, CopyingAnInstalledTargetFileWritesOnlyTheCopy) {
    struct Case {
        const char* what;
        bool destinationFirst;  // the destination is a default folder searched first
    };
    // The folder searched first goes first: once it is removed again the
    // target is read afresh from its installed file.
    for (const Case c : {Case{"folder before the installation", true}, Case{"project after it", false}}) {
        SCOPED_TRACE(c.what);
        TempFolder dest;
        ASSERT_TRUE(targets->addSearchPath(dest.path, "", !c.destinationFirst, c.destinationFirst));
        readCpuValue("Board");
        ASSERT_TRUE(targets->copyTargetFile(board, dest.path, false));
        EXPECT_EQ(contentOf(board), kBoardFile);
        // The copy holds the target with what it read from the CPU.
        std::string copy = contentOf(dest.path + "Board.ttgt");
        EXPECT_NE(copy.find("<cpu>VexaP53</cpu>"), std::string::npos);
        EXPECT_NE(copy.find("<frequency>"), std::string::npos);
        XtTarget* t = targets->getTarget("Board");
        ASSERT_NE(t, nullptr);
        std::string folder;
        targets->getTargetDirectory("Board", folder);
        if (c.destinationFirst) {
            EXPECT_TRUE(modelpath::isSameFile(folder, dest.path));
            EXPECT_EQ(t->getFilePath(), dest.path + "Board.ttgt");
        } else {
            // The target stays with its installed file, unsaved changes and all.
            EXPECT_TRUE(modelpath::isSameFile(folder, installed));
            EXPECT_EQ(t->getFilePath(), board);
            EXPECT_TRUE(t->isChanged());
        }
        if (c.destinationFirst) targets->removeSearchPath(dest.path);
    }
}

TEST_F(InstalledTargets, CopyingAProjectTargetFileStillSavesItInPlace) {
    // Outside the installation the source keeps being written with the copy.
    ASSERT_TRUE(targets->addSearchPath(project.path, "", true, false));
    ASSERT_TRUE(targets->addSearchPath(other.path, "", true, false));
    std::ofstream(project.path + "Mine.ttgt") << kBoardFile;
    targets->rescan();
    readCpuValue("Mine");
    ASSERT_TRUE(targets->copyTargetFile(project.path + "Mine.ttgt", other.path, false));
    EXPECT_NE(contentOf(project.path + "Mine.ttgt").find("<frequency>"), std::string::npos);
    EXPECT_NE(contentOf(other.path + "Mine.ttgt").find("<frequency>"), std::string::npos);
}

TEST_F(InstalledTargets, NothingThatSavesTargetsWritesAnInstalledOne) {
    struct Case {
        const char* trigger;
        void (*run)(XtTargetRegistry&, const std::string& project);
    };
    const Case cases[] = {
        {"project opened", [](XtTargetRegistry& r, const std::string& p) { r.addSearchPath(p, "", true, false); }},
        {"saveAll(false)", [](XtTargetRegistry& r, const std::string&) { r.saveAll(false); }},
        {"saveAll(true)", [](XtTargetRegistry& r, const std::string&) { r.saveAll(true); }},
        {"clear(true)", [](XtTargetRegistry& r, const std::string&) { r.clear(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        TempFolder folder;
        targets->rescan();
        readCpuValue("Board");
        ASSERT_TRUE(targets->getTarget("Board")->setStringValue(2004, "9.99", true));
        c.run(*targets, folder.path);
        EXPECT_EQ(contentOf(board), kBoardFile);
        if (targets->hasTarget("Board")) targets->removeSearchPath(folder.path);
        targets->reloadAll(true);
    }
}

TEST_F(InstalledTargets, OnlyASetThatChangesTheValueAsReadCountsAsAnEdit) {
    XtTarget* t = targets->getTarget("Board");
    ASSERT_NE(t, nullptr);
    int frequency = 0;
    ASSERT_TRUE(t->getIntValue(2091, frequency));
    EXPECT_TRUE(t->isChanged());
    EXPECT_FALSE(t->isEdited()) << "reads copy the CPU's values in";
    EXPECT_TRUE(t->setIntValue(2091, frequency, true));
    EXPECT_FALSE(t->isEdited()) << "the value it already had";
    // Never read: compared with the CPU's value.
    bool internalRam = false;
    if (XCpu* cpu = t->getCpu(); cpu && cpu->getBoolValue(2150, internalRam)) {
        EXPECT_TRUE(t->setBoolValue(2150, internalRam, true));
        EXPECT_FALSE(t->isEdited()) << "the CPU's own value";
    }
    EXPECT_TRUE(t->setIntValue(2091, frequency + 1, true));
    EXPECT_TRUE(t->isEdited());
    // Loading afresh forgets the edit.
    ASSERT_TRUE(t->load(board));
    EXPECT_FALSE(t->isEdited());
}
