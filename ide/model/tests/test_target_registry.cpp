// The target registry, target file operations, conversion of older target
// files and chip-select data.
#include <gtest/gtest.h>

#include <fstream>

#include "model_fixture.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xtconverter.h"
#include "xtcsdata.h"
#include "xttargetregistry.h"

namespace {

struct TargetListener : XtITargetRegistryListener {
    std::vector<std::string> heard;
    void currentTargetChanged(const std::string& n) override { heard.push_back("changed " + n); }
    void currentTargetCleared() override { heard.push_back("cleared"); }
};

std::string targetFile(const std::string& cpu, const std::string& extra = "") {
    return "<?xml version=\"1.0\"?>\n<Target name=\"x\"><cpu>" + cpu + "</cpu>" + extra +
           "<familyGroup>Draxi</familyGroup></Target>\n";
}

class Registries : public ::testing::Test {
protected:
    ModelEnvironment env;
    XCpuRegistry cpus;
    std::unique_ptr<XtTargetRegistry> targets;
    XDebugToolRegistry tools;
    TempFolder a, b;
    void SetUp() override {
        XModelServices::get().cpuRegistry = &cpus;
        XModelServices::get().debugToolRegistry = &tools;
        cpus.addSearchPath(installFolder("config"), "", true);
        cpus.setCurrentFamilyGroup("Draxi");
        targets = std::make_unique<XtTargetRegistry>(&cpus);
        XModelServices::get().targetRegistry = targets.get();
    }
    void TearDown() override { targets.reset(); }
};

}  // namespace

TEST_F(Registries, TheWholeShippedDataSetLoadsThroughTheRegistries) {
    ASSERT_TRUE(targets->addSearchPath(installFolder("targets"), "", false, true));
    ASSERT_TRUE(tools.addSearchPath(installFolder("debugTools"), true, true));
    std::vector<std::string> families, cpuNames, names;
    ASSERT_TRUE(cpus.getFamilies("Draxi", families));
    for (const auto& family : families) {
        ASSERT_TRUE(cpus.getCpus(family, cpuNames));
        for (const auto& cpu : cpuNames) {
            SCOPED_TRACE(cpu);
            ASSERT_NE(cpus.getCpu(cpu), nullptr);
            ASSERT_TRUE(targets->getTargetNames(cpu, "", names));
            for (const auto& n : names) {
                XtTarget* t = targets->getTarget(n);
                ASSERT_NE(t, nullptr) << n;
                EXPECT_TRUE(t->isValid());
                EXPECT_TRUE(targets->setCurrentTarget(n));
            }
        }
    }
    ASSERT_TRUE(targets->getTargetNames("", "", names));
    EXPECT_EQ(names.size(), 5u);
    ASSERT_TRUE(tools.getToolNames(names));
    for (const auto& n : names) {
        XDebugTool* tool = tools.getTool(n);
        ASSERT_NE(tool, nullptr) << n;
        EXPECT_TRUE(tool->isValid());
    }
    EXPECT_TRUE(tools.setCurrentTool("Simulator"));
    // The family's defaults name a shipped CPU, target and tool.
    std::string value;
    ASSERT_TRUE(cpus.readToolSetting(installFolder("config") + "draxi_tools.ini", "Defaults", "target", "", value));
    EXPECT_TRUE(targets->hasTarget(value));
    cpus.readToolSetting(installFolder("config") + "Draxi_tools.ini", "Defaults", "cpu", "", value);
    EXPECT_NE(cpus.getCpu(value), nullptr);
    cpus.readToolSetting(installFolder("config") + "Draxi_tools.ini", "Defaults", "debugtool", "", value);
    EXPECT_TRUE(tools.hasTool(value));
    EXPECT_TRUE(env.posted.empty()) << env.posted.front().text;
}

TEST_F(Registries, FirstFolderWinsAndCaseIsIgnored) {
    std::ofstream(a.path + "Board.ttgt") << targetFile("VexaP53");
    std::ofstream(b.path + "Board.ttgt") << targetFile("VexaN44");
    std::ofstream(b.path + "alpha.ttgt") << targetFile("VexaN44", "<cpuMatch>TRUE</cpuMatch>");
    std::ofstream(b.path + "NotATarget.ttgt") << "<Target><nothing/></Target>";
    targets->addSearchPath(b.path, "", false, true);
    targets->addSearchPath(a.path, "", false, true);  // searched first
    std::vector<std::string> names;
    ASSERT_TRUE(targets->getTargetNames("", "", names));
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "Board"}));
    std::string folder;
    EXPECT_TRUE(targets->getTargetDirectory("BOARD", folder));
    EXPECT_EQ(folder, a.path);
    ASSERT_NE(targets->getTarget("board"), nullptr);
    EXPECT_EQ(targets->getTarget("board"), targets->getTarget("BOARD"));
    EXPECT_EQ(targets->getTarget("board")->getName(), "Board");
    // cpuMatch: listed for its CPU only, never for a family.
    EXPECT_TRUE(targets->getTargetNames("vexan44", "", names));
    EXPECT_EQ(names, std::vector<std::string>{"alpha"});
    EXPECT_FALSE(targets->getTargetNames("", "Vexa", names));
    targets->removeSearchPath(a.path);
    EXPECT_TRUE(targets->getTargetDirectory("Board", folder));
    EXPECT_EQ(folder, b.path);
}

TEST_F(Registries, ValuesOnLinesOfTheirOwnAreFound) {
    std::ofstream(a.path + "Lines.ttgt") << targetFile("\n   VexaN44\n   ", "<cpuMatch>\n true\n</cpuMatch>");
    targets->addSearchPath(a.path, "", false, true);
    XtTarget* t = targets->getTarget("Lines");
    ASSERT_NE(t, nullptr);
    std::string cpu;
    EXPECT_TRUE(t->getStringValue(2001, cpu));
    EXPECT_EQ(cpu, "VexaN44");
    std::vector<std::string> names;
    EXPECT_TRUE(targets->getTargetNames("VexaN44", "", names));
    EXPECT_EQ(names, std::vector<std::string>{"Lines"});
    EXPECT_FALSE(targets->getTargetNames("", "Vexa", names));  // cpuMatch read as true
}

TEST_F(Registries, CurrentTargetFollowsNamesAndCpu) {
    std::ofstream(a.path + "Board.ttgt") << targetFile("VexaP53");
    targets->addSearchPath(a.path, "", false, true);
    TargetListener l;
    targets->addListener(&l);
    EXPECT_TRUE(targets->setCurrentTarget("Board - USB"));
    EXPECT_EQ(l.heard, std::vector<std::string>{"changed Board"});
    l.heard.clear();
    EXPECT_TRUE(targets->setCurrentTarget("BOARD"));
    EXPECT_TRUE(l.heard.empty());
    EXPECT_FALSE(targets->setCurrentTarget("Nothing"));
    EXPECT_TRUE(env.saw("Could not load information for the target Nothing.  Please select a different target."));
    targets->cpuChanged("VEXAP53", "Vexa");
    EXPECT_EQ(targets->getCurrentTargetName(), "Board");
    targets->cpuChanged("OtherCpu", "OtherFamily");
    EXPECT_EQ(targets->getCurrentTargetName(), "");
    EXPECT_EQ(l.heard, std::vector<std::string>{"cleared"});
    targets->removeListener(&l);
}

TEST_F(Registries, CorruptCurrentTargetIsClearedOnce) {
    std::ofstream(a.path + "Bad.ttgt") << targetFile("VexaP53");
    targets->addSearchPath(a.path, "", false, true);
    ASSERT_TRUE(targets->setCurrentTarget("Bad"));
    TargetListener l;
    targets->addListener(&l);
    targets->reloadAll(true);
    std::ofstream(a.path + "Bad.ttgt") << "<Target><cpu>VexaP53</cpu><broken";
    targets->reloadAll(true);
    l.heard.clear();
    EXPECT_EQ(targets->getCurrentTarget(), nullptr);
    EXPECT_TRUE(env.saw("Could not open the target file for the target Bad  The target file is corrupt"));
    EXPECT_EQ(l.heard, std::vector<std::string>{"cleared"});
    targets->removeListener(&l);
}

TEST_F(Registries, CreateCopyMoveDelete) {
    targets->addSearchPath(a.path, "", false, true);
    XtTarget* t = targets->createTarget("New", "VexaR26", false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(targets->createTarget("new", "VexaR26", false), nullptr);
    EXPECT_TRUE(env.saw("Attempt to create a duplicate target with the same name new"));
    EXPECT_EQ(targets->createTarget("Bad", "NoCpu", false), nullptr);
    EXPECT_TRUE(env.saw("Attempt to create a target with unknown CPU NoCpu"));
    EXPECT_EQ(targets->createTarget("../up", "VexaR26", false), nullptr);
    EXPECT_EQ(targets->createTargetIn("X", "VexaR26", b.path, false), nullptr);
    EXPECT_TRUE(env.saw("Invalid directory specified for target file"));
    t->setIntValue(2091, 1234, true);
    // A reload forgets a target never saved.
    targets->reloadAll(false);
    EXPECT_FALSE(targets->hasTarget("New"));

    t = targets->createTarget("New", "VexaR26", false);
    ASSERT_NE(t, nullptr);
    targets->saveAll(false);
    EXPECT_TRUE(std::filesystem::exists(a.path + "New.ttgt"));
    // A copy outside the search folders is written at once.
    EXPECT_TRUE(targets->copyTarget("Copy", b.path, t, false));
    EXPECT_TRUE(std::filesystem::exists(b.path + "Copy.ttgt"));
    // The same name copies the file.
    TempFolder c;
    EXPECT_TRUE(targets->copyTarget("NEW", c.path + "sub/", t, false));
    EXPECT_TRUE(std::filesystem::exists(c.path + "sub/New.ttgt"));
    ASSERT_TRUE(targets->setCurrentTarget("New"));
    EXPECT_TRUE(targets->deleteTarget("New", true));
    EXPECT_FALSE(std::filesystem::exists(a.path + "New.ttgt"));
    EXPECT_EQ(targets->getCurrentTargetName(), "");
    EXPECT_FALSE(targets->deleteTarget("New", true));
}

TEST_F(Registries, OlderTargetFilesAreConverted) {
    targets->addSearchPath(a.path, "", false, true);
    std::string old =
        "<TargetFile><cpu>VexaP53</cpu>"
        "<Category name=\"TargetInterface\"><CommType>simulator</CommType><Tvcc>3.0</Tvcc></Category>"
        "<Category name=\"TargetClock\"><systemClockFrequency>0</systemClockFrequency>"
        "<extFrequency>20000000</extFrequency><clockSource>External</clockSource></Category>"
        "<Category name=\"ControlReg\"><DRVR_PC>100</DRVR_PC></Category></TargetFile>";
    std::ofstream(b.path + "Simulator.xml") << old;
    XtConverter converter(targets.get());
    int kind = -1;
    std::string name;
    bool created = false;
    ASSERT_TRUE(converter.convertFile(b.path + "Simulator.xml", kind, name, created));
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(name, "tgt_VexaP53");
    EXPECT_TRUE(created);
    XtTarget* t = targets->getTarget(name);
    ASSERT_NE(t, nullptr);
    int value = 0;
    EXPECT_TRUE(t->getIntValue(2030, value));
    EXPECT_EQ(value, 0x100);
    EXPECT_TRUE(t->getIntValue(2091, value));
    EXPECT_EQ(value, 20000000);
    EXPECT_TRUE(converter.saveTarget());
    // The same file again matches the target made before.
    ASSERT_TRUE(converter.convertFile(b.path + "Simulator.xml", kind, name, created));
    EXPECT_FALSE(created);
    EXPECT_EQ(name, "tgt_VexaP53");
    EXPECT_FALSE(targets->hasTarget("tgt_VexaP53_1"));
    // Not an old target file.
    std::ofstream(b.path + "Other.xml") << "<Something><cpu></cpu></Something>";
    EXPECT_FALSE(converter.convertFile(b.path + "Other.xml", kind, name, created));
    EXPECT_TRUE(env.saw("The file is not a recognized target XML file."));
    EXPECT_TRUE(env.saw("Could not create target for file"));
}

TEST_F(Registries, ChipSelects) {
    XtCsDataDraxi d;
    EXPECT_FALSE(d.load(nullptr, 0));
    auto t = XtTarget::createNew("CS", a.path, cpus.getCpu("VexaP53"));
    EXPECT_FALSE(d.load(t.get(), 4));
    EXPECT_EQ(d.getName(), "");
    ASSERT_TRUE(d.load(t.get(), 1));
    EXPECT_EQ(d.getName(), "CS1");
    EXPECT_TRUE(d.hasBusMode);
    d.controlRegister = 0x08;
    EXPECT_TRUE(d.isEnabled());
    d.controlRegister = 0xF7;
    EXPECT_FALSE(d.isEnabled());
    EXPECT_TRUE(d.store(t.get()));
    int v = 0;
    EXPECT_TRUE(t->getIntValue(2186, v));
    EXPECT_EQ(v, 0xF7);

    XtCsDataMorva m;
    EXPECT_FALSE(m.load(t.get(), 6));
    m.enabled = true;
    m.polarityHigh = true;
    m.wordMode = true;
    m.postReadWaitStates = 2;
    m.waitStates = 3;
    m.validWaitStates = {"0", "1", "2", "3", "4"};
    int value = 0;
    std::string name;
    m.getControlValue(value, name);
    EXPECT_EQ(value, 0xC023);
    m.enabled = false;
    m.getControlValue(value, name);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(name, "EXTCS-1");
}
