// Registry behaviour that needs two family groups: a lenient family (Pella,
// family number 2) beside the strict Draxi group.
#include <gtest/gtest.h>

#include <fstream>

#include "model_fixture.h"
#include "xcpuregistry.h"
#include "xtconverter.h"
#include "xttargetregistry.h"

namespace {

struct CpuRecorder : XICpuRegistryListener {
    std::vector<std::string> heard;
    void cpuChanged(const std::string& cpu, const std::string&) override { heard.push_back("cpu " + cpu); }
    void familyGroupChanged(const std::string& group) override { heard.push_back("group " + group); }
    void unused() override {}
};

class TwoGroups : public ::testing::Test {
protected:
    TempFolder dir, targetsA, targetsB;
    ModelEnvironment env;
    std::unique_ptr<XCpuRegistry> cpus;
    std::unique_ptr<XtTargetRegistry> targets;

    void SetUp() override {
        XModelServices::get().configDirectory = dir.path;
        std::ofstream(dir.path + "DefaultCpuConfigs.xml")
            << "<CpuConfigs>"
               "<CpuFamilyGroup name=\"Draxi\"><cpuFamily>D</cpuFamily></CpuFamilyGroup>"
               "<CpuFamilyGroup name=\"Pella\"><cpuFamily>P</cpuFamily><cpuFamily>Empty</cpuFamily></CpuFamilyGroup>"
               "<CpuFamily name=\"D\"><cpu>D1</cpu><familyGroup>Draxi</familyGroup></CpuFamily>"
               "<CpuFamily name=\"P\"><cpu>P1</cpu><cpu>P2</cpu><cpu>Missing</cpu><familyGroup>Pella</familyGroup>"
               "</CpuFamily><CpuFamily name=\"Empty\"><cpu>Gone</cpu></CpuFamily>"
               "<CpuFamily name=\"X\"><cpu>X1</cpu><familyGroup>Elsewhere</familyGroup></CpuFamily></CpuConfigs>";
        for (const char* f : {"D", "P", "X"})
            std::ofstream(dir.path + f + std::string(".treg")) << "<Registers><Group name=\"g\"/></Registers>";
        std::ofstream(dir.path + "D1.tcpu") << "<Cpu name=\"D1\"><cpuFamily>D</cpuFamily><Registers/></Cpu>";
        std::ofstream(dir.path + "X1.tcpu") << "<Cpu name=\"X1\"><cpuFamily>X</cpuFamily><Registers/></Cpu>";
        for (const char* c : {"P1", "P2"})
            std::ofstream(dir.path + c + ".tcpu")
                << "<Cpu name=\"" << c
                << "\"><cpuFamily>P</cpuFamily><TargetInterface><commTypesAvailable>"
                   "ethernetOtpProgrammer, usbEmulator</commTypesAvailable></TargetInterface><Registers/></Cpu>";
        cpus = std::make_unique<XCpuRegistry>();
        XModelServices::get().cpuRegistry = cpus.get();
        cpus->addSearchPath(dir.path, "", true);
        targets = std::make_unique<XtTargetRegistry>(cpus.get());
    }
    void TearDown() override {
        targets.reset();
        XModelServices::get().cpuRegistry = nullptr;
    }
    static std::string target(const std::string& cpu, const std::string& group, const std::string& families = "") {
        return "<Target><cpu>" + cpu + "</cpu><familyGroup>" + group + "</familyGroup>" +
               (families.empty() ? "" : "<cpuFamilyList> " + families + " </cpuFamilyList>") + "</Target>";
    }
};

}  // namespace

TEST_F(TwoGroups, FamiliesCpusAndGroupSwitches) {
    EXPECT_EQ(cpus->getFamilyNumber(), 99);
    std::vector<std::string> list;
    EXPECT_FALSE(cpus->getFamilies("Pella", list));  // no group current yet
    CpuRecorder r;
    cpus->addListener(&r);
    ASSERT_NE(cpus->getCpu("P1"), nullptr);
    EXPECT_EQ(r.heard, (std::vector<std::string>{"group Pella", "cpu P1"}));
    EXPECT_EQ(cpus->getFamilyNumber(), 2);
    EXPECT_TRUE(cpus->getFamilies("Pella", list));
    EXPECT_EQ(list, std::vector<std::string>{"P"});  // "Empty" has no CPU file
    EXPECT_TRUE(cpus->getCpus("P", list));
    EXPECT_EQ(list, (std::vector<std::string>{"P1", "P2"}));
    // A CPU of another group switches the group.
    r.heard.clear();
    ASSERT_NE(cpus->getCpu("D1"), nullptr);
    EXPECT_EQ(r.heard, (std::vector<std::string>{"group Draxi", "cpu D1"}));
    // A CPU whose group the database lacks becomes current; the group stays.
    r.heard.clear();
    EXPECT_TRUE(cpus->setCurrentCpu("X1"));
    EXPECT_EQ(cpus->getActiveFamily(), "Draxi");
    EXPECT_EQ(r.heard, std::vector<std::string>{"cpu X1"});
    cpus->removeListener(&r);
}

TEST_F(TwoGroups, TargetListingIsLenientOnlyForSomeFamilies) {
    std::ofstream(targetsA.path + "ByCpu.ttgt") << target("P2", "Pella");
    std::ofstream(targetsA.path + "ByList.ttgt") << target("D1", "Pella", "P");
    targets->addSearchPath(targetsA.path, "", false, true);
    cpus->setCurrentFamilyGroup("Pella");
    std::vector<std::string> names;
    EXPECT_TRUE(targets->getTargetNames("", "P", names));
    EXPECT_EQ(names, (std::vector<std::string>{"ByCpu", "ByList"}));
    cpus->setCurrentFamilyGroup("Draxi");  // strict: the CPU's family alone does not list it
    EXPECT_TRUE(targets->getTargetNames("", "P", names));
    EXPECT_EQ(names, std::vector<std::string>{"ByList"});
}

TEST_F(TwoGroups, FoldersOfAGroupCountOnlyForThatGroup) {
    std::ofstream(targetsA.path + "Shared.ttgt") << target("D1", "Draxi");
    std::ofstream(targetsB.path + "PellaOnly.ttgt") << target("P1", "Pella");
    targets->addSearchPath(targetsA.path, "", true, true);
    targets->addSearchPath(targetsB.path, "Pella", true, true);
    cpus->setCurrentFamilyGroup("Draxi");
    EXPECT_FALSE(targets->hasTarget("PellaOnly"));
    EXPECT_EQ(targets->getDefaultTargetDirectory(), targetsA.path);
    // Making a target of the other group current switches the group, and the
    // registry rescans for it.
    cpus->setCurrentFamilyGroup("Pella");
    EXPECT_TRUE(targets->hasTarget("PellaOnly"));
    cpus->setCurrentFamilyGroup("Draxi");
    ASSERT_TRUE(targets->setCurrentTarget("Shared"));
    EXPECT_EQ(cpus->getActiveFamily(), "Draxi");
}

TEST_F(TwoGroups, ConversionChoosesTheDebugToolKind) {
    targets->addSearchPath(targetsA.path, "", false, true);
    cpus->setCurrentFamilyGroup("Pella");
    auto old = [&](const std::string& file, const std::string& commType) {
        std::ofstream(targetsB.path + file) << "<TargetFile><cpu>P1</cpu><Category name=\"TargetInterface\">"
                                               "<CommType>" +
                                                   commType + "</CommType></Category></TargetFile>";
        return targetsB.path + file;
    };
    struct Case {
        const char* file;
        const char* commType;
        const char* cpu;
        int kind;
    } cases[] = {
        {"BoardOTP.xml", "tcpip", "P1", 8},  // the CPU lists the Ethernet OTP programmer
        {"Board2OTP.xml", "usb", "P1", 8},   // a USB OTP file gives the Ethernet programmer too
        {"Emu.xml", "usb", "P1", 7},        {"EmuEth.xml", "tcpip", "P1", 3},  // kind 6 is not listed
        {"NoCpu.xml", "usb", "", 3},        {"Ser.xml", "serial", "P1", 0},
    };
    for (const auto& c : cases) {
        XtConverter converter(targets.get());
        int kind = -1;
        std::string name;
        bool created = false;
        ASSERT_TRUE(converter.convert(old(c.file, c.commType), c.cpu, kind, name, created)) << c.file;
        EXPECT_EQ(kind, c.kind) << c.file;
    }
    // Outside family 2 the link type alone decides.
    cpus->setCurrentFamilyGroup("Draxi");
    XtConverter converter(targets.get());
    int kind = -1;
    std::string name;
    bool created = false;
    std::ofstream(targetsB.path + "Pod - USB.xml") << "<TargetFile><cpu>D1</cpu><Category name=\"TargetInterface\">"
                                                      "<CommType>tcpip</CommType></Category></TargetFile>";
    ASSERT_TRUE(converter.convertFile(targetsB.path + "Pod - USB.xml", kind, name, created));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(name, "Pod");
    EXPECT_TRUE(created);
}

TEST_F(TwoGroups, ImportCopyAndMove) {
    targets->addSearchPath(targetsA.path, "", false, true);
    targets->addSearchPath(targetsB.path, "", true, false);
    cpus->setCurrentFamilyGroup("Draxi");
    TempFolder elsewhere;
    std::ofstream(elsewhere.path + "Legacy.xml") << "<TargetFile><cpu>D1</cpu></TargetFile>";
    EXPECT_TRUE(targets->copyTargetFile(elsewhere.path + "Legacy.xml", targetsA.path, false));
    EXPECT_TRUE(env.saw("created from the target file"));
    // Importing the same file again makes nothing new and says so.
    std::string shown;
    XModelServices::get().prompt = [&](int, const std::string& text) { shown = text; };
    EXPECT_TRUE(targets->copyTargetFile(elsewhere.path + "Legacy.xml", targetsA.path, false));
    EXPECT_NE(shown.find("No New Target was created."), std::string::npos);

    XtTarget* legacy = targets->getTarget("Legacy");
    ASSERT_NE(legacy, nullptr);
    ASSERT_TRUE(targets->setCurrentTarget("Legacy"));
    EXPECT_TRUE(targets->copyTarget("Moved", targetsB.path, legacy, true));
    EXPECT_FALSE(targets->hasTarget("Legacy"));
    EXPECT_FALSE(std::filesystem::exists(targetsA.path + "Legacy.ttgt"));
    EXPECT_TRUE(std::filesystem::exists(targetsB.path + "Moved.ttgt"));
    EXPECT_EQ(targets->getCurrentTargetName(), "");
    EXPECT_TRUE(targets->moveTarget("Moved", targetsA.path));
    EXPECT_TRUE(std::filesystem::exists(targetsA.path + "Moved.ttgt"));
    EXPECT_FALSE(std::filesystem::exists(targetsB.path + "Moved.ttgt"));
    EXPECT_FALSE(targets->moveTarget("Moved", elsewhere.path));
    EXPECT_TRUE(env.saw("Internal error, invalid directory specified for target move destination"));
}

TEST_F(TwoGroups, OpeningATargetOfTheOtherGroupSurvivesTheRescan) {
    // Opening the target asks for its CPU; a CPU of the other group switches
    // the group, and the registry rescans its folders while the target is
    // being opened.
    std::ofstream(targetsA.path + "DraxiBoard.ttgt") << target("D1", "Draxi");
    std::ofstream(targetsA.path + "PellaBoard.ttgt") << target("P1", "Pella");
    targets->addSearchPath(targetsA.path, "", true, true);
    cpus->setCurrentFamilyGroup("Draxi");
    ASSERT_TRUE(targets->setCurrentTarget("DraxiBoard"));
    XtTarget* pella = targets->getTarget("PellaBoard");
    ASSERT_NE(pella, nullptr);
    EXPECT_EQ(cpus->getActiveFamily(), "Pella");
    EXPECT_EQ(targets->getTarget("PellaBoard"), pella);
}
