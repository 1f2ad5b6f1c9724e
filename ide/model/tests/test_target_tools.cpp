// Targets, debug tools and their registry, on the shipped data set.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "model_fixture.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xttarget.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ShippedData : public ::testing::Test {
protected:
    ModelEnvironment env;
    XCpuRegistry cpus;
    XDebugToolRegistry tools;
    TempFolder tmp;
    void SetUp() override {
        XModelServices::get().cpuRegistry = &cpus;
        XModelServices::get().debugToolRegistry = &tools;
        cpus.addSearchPath(installFolder("config"), "", true);
        cpus.setCurrentFamilyGroup("Draxi");
    }
};

struct ToolListener : XIDebugToolRegistryListener {
    std::vector<std::string> heard;
    void currentToolChanged(const std::string& n) override { heard.push_back("changed " + n); }
    void currentToolCleared() override { heard.push_back("cleared"); }
    void toolsChanged() override { heard.push_back("tools"); }
};

}  // namespace

TEST_F(ShippedData, EveryShippedTargetAndDebugToolIsValid) {
    for (const auto& file : modelpath::listFiles(installFolder("targets"), kTargetFileExtension)) {
        SCOPED_TRACE(file);
        XtTarget target(installFolder("targets") + file);
        EXPECT_TRUE(target.isValid());
        ASSERT_NE(target.getCpu(), nullptr);
        std::string cpu;
        EXPECT_TRUE(target.getStringValue(2001, cpu));
        EXPECT_EQ(file, cpu + "_Eval.ttgt");
        int clock = -1, frequency = 0;
        EXPECT_TRUE(target.getClockType(clock));
        EXPECT_EQ(clock, 0);
        EXPECT_TRUE(target.getIntValue(2091, frequency));
        EXPECT_GT(frequency, 0);
        int mode = 0;
        EXPECT_TRUE(target.getMemoryModeBits(mode));
    }
    ASSERT_TRUE(tools.isDefaultsLoaded());
    EXPECT_TRUE(tools.addSearchPath(installFolder("debugTools"), true, true));
    std::vector<std::string> names;
    ASSERT_TRUE(tools.getToolNames(names));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        XDebugTool* tool = tools.getTool(name);
        ASSERT_NE(tool, nullptr);
        EXPECT_TRUE(tool->isValid());
    }
    XDebugTool* sim = tools.getTool("simulator");
    ASSERT_NE(sim, nullptr);
    EXPECT_TRUE(sim->isSimulator(false));
    std::string driver;
    cpus.setCurrentCpu("VexaR26");
    EXPECT_TRUE(sim->getDriverFile(driver));
    EXPECT_EQ(driver, "obVexaSim.so");
    EXPECT_TRUE(sim->isDebuggingAllowed());
    // Every kind has defaults a new tool can be made from.
    for (int kind = 0; kind <= 12; ++kind) {
        XDebugTool made("k" + std::to_string(kind), tmp.path, kind, tools.getDefaults());
        EXPECT_TRUE(made.isValid()) << kind;
        XuInt96 k;
        EXPECT_TRUE(made.getValue(6000, k));
        EXPECT_EQ(k.toInt(), kind);
    }
    EXPECT_TRUE(env.posted.empty()) << env.posted.front().text;
}

TEST_F(ShippedData, TargetCreatedGivenFrequencySavedAndReloadedIsEquivalent) {
    XCpu* cpu = cpus.getCpu("VexaP53");
    ASSERT_NE(cpu, nullptr);
    auto made = XtTarget::createNew("Board", tmp.path, cpu);
    ASSERT_TRUE(made->isValid());
    EXPECT_TRUE(env.saw("Created target Board"));
    EXPECT_TRUE(made->setIntValue(2091, 18432000, true));
    EXPECT_TRUE(made->save(false));
    EXPECT_FALSE(made->isNew());
    XtTarget again(tmp.path + "Board.ttgt");
    ASSERT_TRUE(again.isValid());
    int f = 0;
    EXPECT_TRUE(again.getIntValue(2091, f));
    EXPECT_EQ(f, 18432000);
    EXPECT_TRUE(made->isEquivalent(&again));
    EXPECT_TRUE(again.setIntValue(2091, 1, true));
    EXPECT_FALSE(made->isEquivalent(&again));
    // The saved file holds no element marked read-only.
    EXPECT_EQ(readAll(tmp.path + "Board.ttgt").find("readOnly"), std::string::npos);
}

TEST_F(ShippedData, TargetValueRules) {
    XCpu* cpu = cpus.getCpu("VexaP53");
    auto t = XtTarget::createNew("T", tmp.path, cpu);
    std::string s;
    EXPECT_TRUE(t->getStringValue(2000, s));
    EXPECT_EQ(s, "T");
    EXPECT_FALSE(t->setStringValue(2000, "x", true));
    EXPECT_FALSE(t->setStringValue(2001, "x", true));
    EXPECT_FALSE(t->setStringValue(2002, "x", true));
    EXPECT_FALSE(t->setStringValue(121, "x", true));
    EXPECT_FALSE(t->setValue(2402, XuInt96(1), true));
    EXPECT_FALSE(t->setValue(2403, XuInt96(1), true));
    // A missing target value comes from the CPU and is written into the target.
    EXPECT_TRUE(t->save(true));
    XtTarget loaded(tmp.path + "T.ttgt");
    ASSERT_TRUE(loaded.setStringValue(2400, "5.0", true));
    EXPECT_TRUE(loaded.save(false));
    EXPECT_TRUE(loaded.getDocument().exists("/Voltages/tvcc"));
    // Unchanged write: nothing to save.
    XtTarget fresh(tmp.path + "T.ttgt");
    EXPECT_TRUE(fresh.setIntValue(2155, 4, true));
    EXPECT_FALSE(fresh.isChanged());
    // Clock types the CPU does not allow are refused.
    XCpu* noPll = cpus.getCpu("VexaN44");
    auto n = XtTarget::createNew("N", tmp.path, noPll);
    // Pinned: a target otherwise follows the current CPU of its family.
    ASSERT_TRUE(n->bindCpu("VexaN44"));
    EXPECT_FALSE(n->setClockType(1, true));
    EXPECT_TRUE(env.saw("Invalid clock type (pll) requested for target N"));
    EXPECT_FALSE(n->setClockType(7, true));
    EXPECT_TRUE(env.saw("Invalid clock type () requested for target N"));
    EXPECT_TRUE(n->setClockType(2, true));
    int type = -1;
    EXPECT_TRUE(n->getClockType(type));
    EXPECT_EQ(type, 2);
    int bus = 5;
    EXPECT_FALSE(n->setExternalBusSelect(1));
    EXPECT_FALSE(n->getExternalBusSelect(bus));
}

TEST_F(ShippedData, SaveKeepsTheOldFileWhenItCannotWrite) {
    XCpu* cpu = cpus.getCpu("VexaP53");
    auto t = XtTarget::createNew("Keep", tmp.path, cpu);
    ASSERT_TRUE(t->save(true));
    std::string before = readAll(tmp.path + "Keep.ttgt");
    auto lost = XtTarget::createNew("Lost", tmp.path + "missing/", cpu);
    EXPECT_FALSE(lost->save(true));
    EXPECT_TRUE(env.saw("Unable to target file '" + tmp.path + "missing/Lost.ttgt' for writing."));
    EXPECT_EQ(readAll(tmp.path + "Keep.ttgt"), before);
}

TEST_F(ShippedData, DebugToolValuesAndSavedFile) {
    tools.addSearchPath(tmp.path, true, true);
    ToolListener l;
    tools.addListener(&l);
    XDebugTool* usb = tools.createTool("Cable", 2, false);
    ASSERT_NE(usb, nullptr);
    EXPECT_EQ(tools.createTool("CABLE", 2, false), nullptr);
    EXPECT_TRUE(env.saw("Attempt to create a duplicate debug tool with the same name CABLE"));
    EXPECT_EQ(tools.createTool("../escape", 2, false), nullptr);
    EXPECT_EQ(tools.createTool("..", 2, false), nullptr);
    XuInt96 k;
    EXPECT_TRUE(usb->getValue(6000, k));
    EXPECT_EQ(k.toInt(), 2);
    std::string s;
    EXPECT_FALSE(usb->getStringValue(6000, s));
    EXPECT_FALSE(usb->setIntValue(6000, 3, true));
    EXPECT_FALSE(usb->setStringValue(4001, "x", true));
    EXPECT_TRUE(usb->setBoolValue(6001, true, true));
    EXPECT_TRUE(usb->getDocument().getText("/wdiHIntUpper", s));
    EXPECT_EQ(s, "false");
    bool alt = false;
    EXPECT_TRUE(usb->getBoolValue(6001, alt));
    EXPECT_TRUE(alt);
    EXPECT_TRUE(usb->isFwUpgradeAvailable());
    ASSERT_TRUE(usb->save(false));
    std::string saved = readAll(tmp.path + "Cable.xdt");
    EXPECT_EQ(saved.find("readOnly"), std::string::npos);
    EXPECT_NE(saved.find("<commType>usb</commType>"), std::string::npos);
    EXPECT_TRUE(usb->isFwUpgradeAvailable());  // still known in memory
    // Re-read from the file: defaults fill in, the file's texts stay.
    XDebugTool reread(tmp.path + "Cable.xdt", tools.getDefaults());
    EXPECT_TRUE(reread.isValid());
    EXPECT_TRUE(reread.isFwUpgradeAvailable());
    EXPECT_TRUE(reread.getBoolValue(6001, alt));
    EXPECT_TRUE(alt);

    EXPECT_TRUE(tools.setCurrentTool("Cable"));
    l.heard.clear();
    EXPECT_TRUE(tools.setCurrentTool("cable"));
    EXPECT_TRUE(l.heard.empty());
    EXPECT_TRUE(tools.deleteTool("Cable", true));
    EXPECT_EQ(l.heard, (std::vector<std::string>{"cleared", "tools"}));
    EXPECT_FALSE(std::filesystem::exists(tmp.path + "Cable.xdt"));
    tools.removeListener(&l);
}

TEST_F(ShippedData, ToolFilesReadByKind) {
    std::ofstream(tmp.path + "Pod.xdt") << "<DebugTool><commType>ETHERNET</commType><port>\"4041\"</port></DebugTool>";
    std::ofstream(tmp.path + "Odd.xdt") << "<DebugTool><commType>pigeon</commType></DebugTool>";
    std::ofstream(tmp.path + "None.xdt") << "<DebugTool><port>1</port></DebugTool>";
    tools.addSearchPath(tmp.path, true, true);
    std::vector<std::string> names;
    tools.getToolNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Odd", "Pod"}));
    XDebugTool none(tmp.path + "None.xdt", tools.getDefaults());
    EXPECT_FALSE(none.isValid());
    XDebugTool odd(tmp.path + "Odd.xdt", tools.getDefaults());
    EXPECT_EQ(odd.getKind(), 0);
    XDebugTool* pod = tools.getTool("pod");
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->getKind(), 1);
    std::vector<std::string> rates;
    XDebugTool serial("S", tmp.path, 0, tools.getDefaults());
    EXPECT_TRUE(serial.getListValue(4002, rates));
    EXPECT_EQ(rates.size(), 5u);
    EXPECT_TRUE(env.posted.empty());
}

TEST_F(ShippedData, TypeCheckSwitchReportsRefusedAccesses) {
    XCpu* cpu = cpus.getCpu("VexaP53");
    auto t = XtTarget::createNew("Sw", tmp.path, cpu);
    XDebugTool tool("Tool", tmp.path, 3, tools.getDefaults());
    std::string s;
    modelTypeCheckSwitch() = true;
    EXPECT_FALSE(cpu->getStringValue(8, s));
    EXPECT_FALSE(t->setStringValue(2001, "x", true));
    EXPECT_FALSE(tool.setStringValue(4001, "x", true));
    modelTypeCheckSwitch() = false;
    EXPECT_TRUE(env.saw("CPU Data Type Discrepency Detected : Invalid data type (string) requested for value 8"));
    EXPECT_TRUE(env.saw(
        "Target Data Type Discrepency Detected : Set Value Failed -- Attempt to set read-only data. for value 2001"));
    EXPECT_TRUE(env.saw(
        "Target Data Type Discrepency Detected : Set Value Failed -- Attempt to set read only data for value 4001"));
}

TEST_F(ShippedData, EquivalenceTreatsTruthTextsAlike) {
    XCpu* cpu = cpus.getCpu("VexaP53");
    auto a = XtTarget::createNew("A", tmp.path, cpu);
    auto b = XtTarget::createNew("B", tmp.path, cpu);
    EXPECT_TRUE(a->isEquivalent(b.get()));
    ASSERT_TRUE(a->save(true));  // adds the version stamp
    EXPECT_TRUE(a->isEquivalent(b.get()));
    XtTarget loaded(tmp.path + "A.ttgt");
    ASSERT_TRUE(loaded.setStringValue(2250, "TRUE", true));
    ASSERT_TRUE(b->setStringValue(2250, "1", true));
    EXPECT_TRUE(loaded.isEquivalent(b.get()));
    // Reading is stricter: only "true" and "1" are true.
    ASSERT_TRUE(loaded.setBoolValue(2252, true, true));
    bool flag = false;
    EXPECT_TRUE(loaded.getBoolValue(2252, flag));
    EXPECT_TRUE(flag);
    ASSERT_TRUE(b->setStringValue(2400, "1.8", true));
    EXPECT_FALSE(loaded.isEquivalent(b.get()));
}

namespace {
// A link that is connected and records the debug clocks it is given.
struct ClockLink : XtTargetComm {
    static inline std::vector<std::pair<int, bool>> sent;
    static inline bool connected = true;
    bool isConnected() const override { return connected; }
    bool setDebugClock(int frequency, bool useStandardClock) override {
        sent.push_back({frequency, useStandardClock});
        return true;
    }
};
}  // namespace

TEST_F(ShippedData, DebugClockSendsTheChosenFrequencyOfAConnectedDraxiTarget) {
    const XtTargetComm::Factory saved = XtTargetComm::factory();
    XtTargetComm::factory() = [] { return std::unique_ptr<XtTargetComm>(new ClockLink); };
    ClockLink::sent.clear();
    ClockLink::connected = true;
    auto target = XtTarget::createNew("Board", tmp.path, cpus.getCpu("VexaP53"));
    ASSERT_TRUE(target && target->isValid() && target->hasPll());
    ASSERT_TRUE(target->setIntValue(2091, 20000000, true));
    ASSERT_TRUE(target->setIntValue(2120, 4000000, true));
    EXPECT_FALSE(target->updateDebugClock(true));  // no current debug tool
    tools.addSearchPath(tmp.path, true, true);
    XDebugTool* cable = tools.createTool("Cable", 2, false);
    ASSERT_NE(cable, nullptr);
    ASSERT_TRUE(cable->setBoolValue(6001, true, true));
    ASSERT_TRUE(tools.setCurrentTool("Cable"));
    EXPECT_TRUE(target->updateDebugClock(true));
    EXPECT_TRUE(target->updateDebugClock(false));
    // The alternative frequency flag of the tool turns the standard clock off.
    EXPECT_EQ(ClockLink::sent, (std::vector<std::pair<int, bool>>{{20000000, false}, {4000000, false}}));
    ClockLink::sent.clear();
    ClockLink::connected = false;
    EXPECT_FALSE(target->updateDebugClock(true));
    EXPECT_TRUE(ClockLink::sent.empty());
    target.reset();
    XtTargetComm::factory() = saved;
}
