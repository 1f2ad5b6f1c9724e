// The feature listeners as the headless IDE holds them: project activation,
// changes of the active configuration and of the current debug tool.
#include "featurelisteners.h"
#include "features_fixture.h"
#include "fileregistry.h"
#include "projectfile.h"

namespace featuretest {
namespace {

// The library and the kernel for the VexaP53 only (the VexaR26 has
// neither).
const char* const kLibrary = R"(<lib>
  <scheme name="default">
    <defines><norbdevinit>DEVINIT</norbdevinit></defines>
    <ports><port name="PA" define="D_PA"/></ports>
    <uarts><uart name="UART0" define="D_U0" portdep="PA"/></uarts>
    <files><source-files>nb/init.c</source-files></files>
  </scheme>
  <device-map><device name="VEXAP53" scheme="default"/></device-map>
</lib>)";

const char* const kKernel = R"(<kernel>
  <device><cpu name="VEXAP53"/></device>
  <options name="enabled">
    <option name="copy" type="sourcefiles" change-action="add"/>
    <copy>src/tk/cfg.c</copy>
  </options>
</kernel>)";

class ListenerTest : public FeatureTest {
protected:
    void prepare() override {
        install.write("config/norb.config", kLibrary);
        install.write("config/Tavik.config", kKernel);
        install.write("src/nb/init.c", "/* init */\n");
        install.write("src/tk/cfg.c", "/* cfg */\n");
    }
    static void simulateDefines() {
        NorbDataListener* listener = NorbDataListener::acquire();
        listener->updateSimulateDefine();
        NorbDataListener::release();
    }
    static std::string defines(Configuration* cfg, const char* tool) { return cfg->optionText(tool, "define"); }
    bool member(Project* p, const std::string& path) {
        FileRegistry* r = p->getFileRegistry();
        return r->isRegistered(path) && !r->getFile(path).isExternal();
    }
    // Saves, closes and opens the project again (an activation).
    Project* reopen(Project* p) {
        const std::string path = p->getPathName();
        XProjectRegistry* projects = config->getProjectRegistry();
        EXPECT_TRUE(projects->saveProject(path, true));
        projects->releaseProject(path);
        EXPECT_TRUE(projects->loadProject(path, true));
        return activeProject();
    }
};

TEST_F(ListenerTest, SimulationDefinesFollowTheDebugTool) {
    Project* p = create("sim");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    EXPECT_NE(defines(cfg, "Compiler").find("_SIMULATE"), std::string::npos);  // the Simulator is the default tool
    setDebugTool("UsbVeyl");
    EXPECT_EQ(defines(cfg, "Compiler").find("_SIMULATE"), std::string::npos);
    EXPECT_EQ(defines(cfg, "Assembler").find("_SIMULATE"), std::string::npos);

    // The simulator adds both defines and marks the project modified, once.
    cfg->setOption("Compiler", "define", "_DEBUG");
    cfg->setOption("Assembler", "define", "_DEBUG=1");
    setDebugTool("Simulator");
    p->setModified(false);
    cfg->setOption("Compiler", "define", "_DEBUG");
    cfg->setOption("Assembler", "define", "_DEBUG=1");
    simulateDefines();
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG,_SIMULATE");
    EXPECT_EQ(defines(cfg, "Assembler"), "_DEBUG=1,_SIMULATE=1");
    EXPECT_TRUE(p->isModified());
    p->setModified(false);
    simulateDefines();
    EXPECT_FALSE(p->isModified());
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG,_SIMULATE");

    // No current tool: both go, also written in lower case.
    cfg->setOption("Compiler", "define", "_DEBUG,_simulate");
    setDebugTool("");
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG");
    EXPECT_EQ(defines(cfg, "Assembler"), "_DEBUG=1");

    // The library's defines are recomputed with them.
    cfg->setOptionBool("Middleware", "usenorb", true);
    cfg->setOption("Middleware", "norbuarts", "uart0");
    setDebugTool("Simulator");
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG,DEVINIT,D_PA,D_U0,_MODEL_SMALL,_SIMULATE");
    EXPECT_EQ(cfg->optionText("Middleware", "norbports"), "PA");
}

TEST_F(ListenerTest, DebugToolChangesWithoutProjectOrLibrary) {
    Project* other = create("r26", "VexaR26");
    ASSERT_NE(other, nullptr);
    Configuration* cfg = other->getActiveConfiguration();
    // Without the library for the CPU the defines stay as they are.
    cfg->setOption("Compiler", "define", "_DEBUG,_SIMULATE,D_PA");
    setDebugTool("UsbVeyl");
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG,_SIMULATE,D_PA");
    // With no project active a change does nothing.
    config->getProjectRegistry()->clearActiveProject();
    setDebugTool("Simulator");
    setDebugTool("");
    EXPECT_EQ(defines(cfg, "Compiler"), "_DEBUG,_SIMULATE,D_PA");
}

TEST_F(ListenerTest, ActivationAndConfigurationChangesApplyTheFiles) {
    Project* p = create("both");
    ASSERT_NE(p, nullptr);
    Configuration* debug = p->getActiveConfiguration();
    debug->setOptionBool("Middleware", "usenorb", true);
    debug->setOptionBool("Middleware", "usetavik", true);
    debug->setOption("Middleware", "tavikcomps", "");
    p = reopen(p);
    ASSERT_NE(p, nullptr);
    // Both features' sources are copied and members; the kernel's leave the
    // project unmodified, the library's are members to save.
    EXPECT_TRUE(member(p, work / "init.c"));
    EXPECT_TRUE(member(p, work / "cfg.c"));
    EXPECT_EQ(coretest::readFile(work / "cfg.c"), "/* cfg */\n");

    // The Release configuration uses neither: both go, the copies stay.
    ASSERT_TRUE(p->setActiveConfiguration("Release"));
    EXPECT_FALSE(member(p, work / "init.c"));
    EXPECT_FALSE(member(p, work / "cfg.c"));
    EXPECT_TRUE(fs::exists(work / "init.c"));
    ASSERT_TRUE(p->setActiveConfiguration("Debug"));
    EXPECT_TRUE(member(p, work / "init.c"));
    EXPECT_TRUE(member(p, work / "cfg.c"));
}

TEST_F(ListenerTest, KernelOnlyCopiesOnActivationAndKeepsTheFlag) {
    Project* p = create("k");
    ASSERT_NE(p, nullptr);
    p->getActiveConfiguration()->setOptionBool("Middleware", "usetavik", true);
    p = reopen(p);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(member(p, work / "cfg.c"));
    EXPECT_FALSE(p->isModified());
}

TEST_F(ListenerTest, KernelNotAvailableStillFollowsConfigurationChanges) {
    Project* p = create("r26", "VexaR26");
    ASSERT_NE(p, nullptr);
    // A user file of the name the kernel lists.
    work.write("cfg.c", "/* mine */\n");
    File user(work / "cfg.c");
    p->getFileRegistry()->addFile(user, true);
    p = reopen(p);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(member(p, work / "cfg.c"));  // activation: the kernel is not available for the CPU
    ASSERT_TRUE(p->setActiveConfiguration("Release"));
    EXPECT_FALSE(member(p, work / "cfg.c"));  // the change applies the configuration: no kernel
    EXPECT_EQ(coretest::readFile(work / "cfg.c"), "/* mine */\n");
}

}  // namespace
}  // namespace featuretest
