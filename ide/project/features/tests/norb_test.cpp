// The peripheral library: its description and the merging of schemes, the
// options of a configuration, the defines, libraries and project files, and
// the queries (PRAM interrupt UARTs, flash data storage), on descriptions
// the tests write into an installation of their own.
#include <cerrno>

#include "features_fixture.h"
#include "fileregistry.h"
#include "xstateregistry.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"

namespace featuretest {
namespace {

const char* const kLibrary = R"(<?xml version="1.0"?>
<lib>
  <scheme name="default">
    <defines>
      <norbdevinit>DEVINIT</norbdevinit><port-used>PORT_USED</port-used><uart-used>UART_USED</uart-used>
      <fbds-size>FSIZE</fbds-size><fbds-start>FSTART</fbds-start><fbds-end>FEND</fbds-end>
    </defines>
    <fbds><available>TRUE</available><sizes>512,1024</sizes></fbds>
    <ports><port name="PA" define="D_PA"/><port name="PB" define="D_PB"/><port name="PC" define="D_PC"/></ports>
    <uarts>
      <uart name="UART0" define="D_U0" portdep="PB"/>
      <uart name="UART1" define="D_U1" portdep="PC"/>
      <uart name="UART2" define="D_U2" portdep=""/>
    </uarts>
    <nouarts>false</nouarts>
    <files>
      <libdummy-subpathname>nb/dummy.lib</libdummy-subpathname>
      <source-files>\nb\a.c;;/nb/b.c/</source-files>
      <fileset name="base">
        <include-subpaths>nb/inc</include-subpaths>
        <lib-subpaths>nb/lib</lib-subpaths>
        <source-subpaths>/nb/src\</source-subpaths>
        <lib-basenames>core;shared</lib-basenames>
      </fileset>
    </files>
  </scheme>
  <scheme name="two">
    <defines><uart-used>UART_TWO</uart-used></defines>
    <ports><port name="PX" define="D_PX"/></ports>
    <uarts><uart name="UARTX" define="D_UX" portdep="PX"/></uarts>
  </scheme>
  <scheme name="three"><ports><port name="PY" define="D_PY"/></ports></scheme>
  <scheme name="uartsonly"><uarts><uart name="UART9" define="D_U9" portdep=""/></uarts></scheme>
  <scheme name="nouart"><nouarts>True</nouarts><fbds/></scheme>
  <scheme name="sim">
    <files>
      <fileset name="base"><simlib-basenames>coresim</simlib-basenames></fileset>
      <fileset name="extra"><lib-basenames>shared;periph</lib-basenames></fileset>
    </files>
  </scheme>
  <device-map>
    <device name="VEXAP53" scheme="sim"/>
    <device name="VEXAR17" scheme="two;three"/>
    <device name="VEXAR26" scheme="missing,two"/>
    <device name="VEXAR35" scheme="uartsonly"/>
    <device name="VEXAN44" scheme="nouart"/>
    <device name="VEXAT99" scheme="sim"/>
  </device-map>
</lib>
)";

std::vector<std::string> keys(const std::map<std::string, std::string>& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}
std::vector<std::string> keys(const std::map<std::string, NorbUart>& m) {
    std::vector<std::string> out;
    for (const auto& [k, v] : m) out.push_back(k);
    return out;
}

class NorbTest : public FeatureTest {
protected:
    void prepare() override {
        install.write("config/norb.config", kLibrary);
        install.write("src/nb/a.c", "/* a */\n");
        install.write("src/nb/b.c", "/* b */\n");
        install.addPramCpu();
    }
    // A handle that has read a configuration with these changes.
    std::unique_ptr<NorbData> library(const Configuration& cfg, const std::string& cpu = "VexaP53") {
        auto n = std::make_unique<NorbData>(cpu);
        n->readConfiguration(&cfg);
        return n;
    }
    std::vector<std::string> ports(const NorbData& n) {
        std::vector<std::string> out;
        n.getPorts(out);
        return out;
    }
    std::vector<std::string> uarts(const NorbData& n) {
        std::vector<std::string> out;
        n.getUarts(out);
        return out;
    }
};

TEST_F(NorbTest, SchemesMergeOverTheDefault) {
    {  // Two schemes: their tables without the default's; define names stay
       // unless one of them states its own.
        NorbDataImpl d("VexaR17");
        ASSERT_TRUE(d.load());
        EXPECT_EQ(keys(d.ports), (std::vector<std::string>{"PX", "PY"}));
        EXPECT_EQ(keys(d.uarts), (std::vector<std::string>{"UARTX"}));
        EXPECT_EQ(keys(d.defaultPorts), (std::vector<std::string>{"PA", "PB", "PC"}));
        EXPECT_EQ(d.devInitDefine, "DEVINIT");
        EXPECT_EQ(d.uartUsedDefine, "UART_TWO");
    }
    {  // The first scheme is missing: the second adds to the default's tables.
        NorbDataImpl d("VexaR26");
        ASSERT_TRUE(d.load());
        EXPECT_EQ(keys(d.ports), (std::vector<std::string>{"PA", "PB", "PC", "PX"}));
        EXPECT_EQ(keys(d.uarts), (std::vector<std::string>{"UART0", "UART1", "UART2", "UARTX"}));
    }
    {                               // UARTs but no ports: the default's ports again.
        NorbDataImpl d("vexar35");  // lower case finds the upper-case entry
        ASSERT_TRUE(d.load());
        EXPECT_EQ(keys(d.ports), (std::vector<std::string>{"PA", "PB", "PC"}));
        EXPECT_EQ(keys(d.uarts), (std::vector<std::string>{"UART9"}));
        EXPECT_TRUE(d.supportsUarts());
    }
    {  // Lists without separators around the names; "available" is decided
       // by the last scheme read, which does not state it.
        NorbDataImpl d("VexaP53");
        ASSERT_TRUE(d.load());
        EXPECT_EQ(d.sourceFiles, (std::vector<std::string>{"nb/a.c", "nb/b.c"}));
        EXPECT_EQ(d.sourceSubpaths, (std::vector<std::string>{"nb/src"}));
        EXPECT_FALSE(d.fbdsAvailable);
        EXPECT_EQ(d.fbdsSizes, (std::vector<std::int32_t>{512, 1024}));
        EXPECT_TRUE(d.supportsUarts());
        EXPECT_TRUE(d.isSupported());
    }
    {  // "True" in the CPU's first scheme outweighs "false" in the default.
        NorbDataImpl d("VexaN44");
        EXPECT_FALSE(d.supportsUarts());
        EXPECT_FALSE(d.fbdsAvailable);
        EXPECT_FALSE(d.isSupported());
    }
    {  // No device entry: the default scheme.
        NorbDataImpl d("VexaQ00");
        EXPECT_EQ(d.getSchemeNames("VexaQ00"), "default");
        ASSERT_TRUE(d.load());
        EXPECT_EQ(keys(d.ports), (std::vector<std::string>{"PA", "PB", "PC"}));
    }
    EXPECT_TRUE(isNorbInstalled());
    EXPECT_TRUE(isNorbAvailableForCpu("VexaP53"));
    EXPECT_TRUE(isNorbAvailableForCpu("vexar17"));
    EXPECT_FALSE(isNorbAvailableForCpu("VexaN44"));  // no UARTs and flash data storage switched off
    EXPECT_FALSE(isNorbAvailableForCpu("VexaQ00"));  // no device entry
    EXPECT_FALSE(isNorbFbdsAvailableForCpu("VexaP53"));

    // Another letter case is another CPU and loads again.
    NorbData n("VexaP53");
    std::vector<std::string> list;
    n.getAvailablePorts(list);
    ASSERT_TRUE(n.getImpl()->isLoaded());
    n.setCpu("VexaP53");
    EXPECT_TRUE(n.getImpl()->isLoaded());
    n.setCpu("VEXAP53");
    EXPECT_FALSE(n.getImpl()->isLoaded());
}

TEST_F(NorbTest, WithoutAUsableDescriptionNothingIsAvailable) {
    EXPECT_TRUE(isNorbUartSupportedForCpu("VexaP53"));
    // The answers per CPU stay as they were until the process ends.
    install.write("config/norb.config", "<lib><scheme name=\"default\"/></lib>");
    EXPECT_TRUE(isNorbUartSupportedForCpu("VexaP53"));
    // A default scheme without ports: no CPU is supported.
    clearNorbCachesForTests();
    EXPECT_FALSE(isNorbUartSupportedForCpu("VexaP53"));
    EXPECT_FALSE(isNorbAvailableForCpu("VexaP53"));

    const char* const broken[] = {
        "<lib><scheme name=\"other\"><ports><port name=\"PA\" define=\"A\"/></ports>"
        "<uarts><uart name=\"U\" define=\"U\"/></uarts></scheme></lib>",
        "<lib><scheme name=\"default\">", "not xml at all"};
    for (const char* text : broken) {
        clearNorbCachesForTests();
        install.write("config/norb.config", text);
        EXPECT_TRUE(isNorbInstalled());
        EXPECT_FALSE(isNorbAvailableForCpu("VexaP53")) << text;
        EXPECT_FALSE(isNorbUartSupportedForCpu("VexaP53")) << text;
        // A fresh handle has empty tables: every name is refused, no define
        // or file comes from the description.
        Configuration cfg = configurationWith({{"usenorb", "true"}, {"norbports", "PA"}});
        auto n = library(cfg);
        EXPECT_TRUE(ports(*n).empty());
        EXPECT_FALSE(n->isUsable());
        std::string defines = "X,_model_small";
        n->updateCompilerDefines(defines, "S");
        EXPECT_EQ(defines, "X");
    }
    fs::remove(install.path("config/norb.config"));
    clearNorbCachesForTests();
    EXPECT_FALSE(isNorbInstalled());
    EXPECT_FALSE(isNorbAvailableForCpu("VexaP53"));
    EXPECT_FALSE(isNorbUartSupportedForCpu("VexaP53"));
}

TEST_F(NorbTest, PortAndUartSelection) {
    // Other letter case and spaces around, a name given twice, an unknown
    // name (reported, left out); a UART brings the port it needs, once.
    Configuration cfg =
        configurationWith({{"usenorb", "true"}, {"norbports", " pa, Pa ,PZ"}, {"norbuarts", "uart1, UART1"}});
    auto n = library(cfg);
    EXPECT_EQ(ports(*n), (std::vector<std::string>{"PA", "PC"}));
    EXPECT_EQ(uarts(*n), (std::vector<std::string>{"UART1"}));
    std::vector<Posted> warnings = broker.find("not a valid");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].text, "'PZ' not a valid port option -- ignored.\r\n");
    EXPECT_EQ(warnings[0].category, "Notice");
    EXPECT_EQ(warnings[0].kind, 2);

    n->removePort("pc");  // takes UART1 with it
    EXPECT_EQ(ports(*n), (std::vector<std::string>{"PA"}));
    EXPECT_TRUE(uarts(*n).empty());
    n->addUart("UART0 (requires PB)");
    n->addUart("uart1");
    EXPECT_EQ(uarts(*n), (std::vector<std::string>{"UART0", "UART1"}));
    EXPECT_EQ(ports(*n), (std::vector<std::string>{"PA", "PB", "PC"}));
    n->getImpl()->setPorts("");  // no message; the UARTs that need a port go
    EXPECT_TRUE(ports(*n).empty());
    EXPECT_TRUE(uarts(*n).empty());
    n->addUart("UART2");
    n->addPort("pb");
    EXPECT_EQ(uarts(*n), (std::vector<std::string>{"UART2"}));
    n->removeUart("uart2 (requires nothing)");
    EXPECT_TRUE(uarts(*n).empty());
    ASSERT_TRUE(n->writeConfiguration(&cfg));
    EXPECT_EQ(cfg.optionText("Middleware", "norbports"), "PB");
    EXPECT_EQ(cfg.optionText("Middleware", "norbuarts"), "");

    // Two UARTs on one port not selected add it once.
    Configuration two = configurationWith({{"norbuarts", "UART0,UART0"}, {"norbports", ""}});
    EXPECT_EQ(ports(*library(two)), (std::vector<std::string>{"PB"}));

    // While command scripts run the warning goes to the Command page.
    broker.posted.clear();
    {
        XStateGuard scripting("commands running");
        Configuration bad = configurationWith({{"norbuarts", "UART7"}});
        library(bad);
    }
    warnings = broker.find("'UART7' not a valid uart option -- ignored.");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].category, "Command");
}

TEST_F(NorbTest, ReadingAndWritingOptions) {
    // Without "norbports" the read is false, yet the later options are read.
    Configuration lacking =
        configurationWith({{"norbports", nullptr}, {"norbuarts", "UART0"}, {"norbfbdssize", "512"}});
    NorbData n("VexaP53");
    EXPECT_FALSE(n.readConfiguration(&lacking));
    EXPECT_EQ(n.getImpl()->outputDir, "./Debug/");
    EXPECT_TRUE(n.getImpl()->linkerMap);
    EXPECT_EQ(n.getImpl()->linkerRom, "000000-01FFFF");
    EXPECT_EQ(n.getFbdsSize(), 512);
    EXPECT_TRUE(n.isFbdsSupported());                       // the configuration holds all storage options
    EXPECT_EQ(ports(n), (std::vector<std::string>{"PB"}));  // UART0's port
    EXPECT_FALSE(n.writeConfiguration(&lacking));

    // The storage switched off writes 0 and keeps the size in memory.
    Configuration cfg = configurationWith({{"norbfbdssize", "1024"}});
    auto m = library(cfg);
    m->setFbdsEnabled(false);
    ASSERT_TRUE(m->writeConfiguration(&cfg));
    EXPECT_EQ(cfg.optionText("Middleware", "norbfbdssize"), "0");
    EXPECT_EQ(m->getFbdsSize(), 1024);

    // Switching on: only where the CPU's schemes support the library; with
    // storage available and no size chosen, the first offered size.
    Configuration none = configurationWith({{"norbfbdssize", "0"}});
    auto p = library(none);
    p->setEnabled(true);
    EXPECT_TRUE(p->isEnabled());
    EXPECT_EQ(p->getFbdsSize(), 512);
    EXPECT_TRUE(p->isFbdsActive());
    Configuration other = configurationWith({{"norbfbdsstart", nullptr}});
    auto q = library(other, "VexaN44");
    q->setEnabled(true);
    EXPECT_FALSE(q->isEnabled());
}

TEST_F(NorbTest, CompilerAndAssemblerDefines) {
    setDebugTool("UsbVeyl");
    // Two ports and one UART.
    Configuration cfg = configurationWith({{"usenorb", "true"}, {"norbports", "PA,PB"}, {"norbuarts", "UART0"}});
    auto n = library(cfg);
    std::string c = "_DEBUG,_model_small";
    n->updateCompilerDefines(c, "small");
    EXPECT_EQ(c, "_DEBUG,DEVINIT,D_PA,PORT_USED,D_PB,D_U0,UART_USED,_MODEL_SMALL");
    std::string a = "_DEBUG=1,FSIZE=99";
    n->updateAssemblerDefines(a, "l");
    EXPECT_EQ(a, "_DEBUG=1,DEVINIT=1,D_PA=1,PORT_USED=1,D_PB=1,D_U0=1,UART_USED=1,_MODEL_LARGE=1");

    // A UART without a port: the device-init define before it, no port-used.
    Configuration uartOnly = configurationWith({{"usenorb", "true"}, {"norbuarts", "UART2"}});
    std::string u;
    library(uartOnly)->updateCompilerDefines(u, "X");
    EXPECT_EQ(u, "DEVINIT,D_U2,UART_USED");

    // Switched off: the default tables' defines, the three names and both
    // model defines go; _SIMULATE follows the debug tool.
    setDebugTool("Simulator");
    n->setEnabled(false);
    c += ",D_PC,_SIMULATE,_MODEL_LARGE,USER";
    n->updateCompilerDefines(c, "S");
    EXPECT_EQ(c, "_DEBUG,USER,_SIMULATE");
    n->updateAssemblerDefines(a, "S");
    EXPECT_EQ(a, "_DEBUG=1,_SIMULATE=1");

    // Flash data storage: the size with any value is replaced; start "Auto"
    // gives the size alone; end "Auto" the ROM's last address.
    Configuration storage =
        configurationWith({{"usenorb", "true"}, {"norbfbdssize", "1024"}, {"norbfbdsstart", "Auto"}});
    auto s = library(storage);
    std::string f = "FSIZE=7,FSTART=1";
    s->updateAssemblerDefines(f, "");
    EXPECT_EQ(f, "FSIZE=1024,_SIMULATE=1");
    s->setFbdsRange("1000", "auto");
    s->setLinkerRom("0 : 1FFFF");
    s->updateAssemblerDefines(f, "");
    EXPECT_EQ(f, "FSIZE=1024,FSTART=4096,FEND=131071,_SIMULATE=1");
    s->setFbdsRange("1000", "17FF");
    s->updateAssemblerDefines(f, "");
    EXPECT_EQ(f, "FSIZE=1024,FSTART=4096,FEND=6143,_SIMULATE=1");

    // updateNorbDefines writes the validated selection back.
    Configuration whole = configurationWith({{"usenorb", "true"}, {"norbports", " pb,PC,pb"}, {"norbuarts", "uart1"}});
    updateNorbDefines(&whole, "VexaP53");
    EXPECT_EQ(whole.optionText("Middleware", "norbports"), "PB,PC");
    EXPECT_EQ(whole.optionText("Middleware", "norbuarts"), "UART1");
    EXPECT_EQ(whole.optionText("Compiler", "define"),
              "_DEBUG,DEVINIT,D_PB,PORT_USED,D_PC,D_U1,UART_USED,_MODEL_SMALL,_SIMULATE");
}

TEST_F(NorbTest, LibrariesIncludeAndSourceFolders) {
    Configuration cfg = configurationWith({{"usenorb", "true"}, {"norbpramisrs", "uart0,UART1"}});
    auto n = library(cfg);
    std::vector<std::string> folders, names;
    // The simulator's fileset names only its own; a name of two filesets
    // comes once; no PRAM on this CPU, so the plain names only.
    n->getLibraries(folders, names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"coresim", "shared", "periph"}));
    EXPECT_EQ(folders, (std::vector<std::string>{install.base() + "lib/nb/lib"}));
    n->getLibraries(folders, names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"core", "shared", "periph"}));
    // With a PRAM space each base name comes as its "u0" and "u1" variants
    // first.
    auto pram = library(cfg, "VexaT99");
    EXPECT_EQ(pram->getImpl()->pramIsrsText, "uart0,UART1");  // read as the option holds it
    pram->getLibraries(folders, names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"coreu0", "coreu1", "core", "sharedu0", "sharedu1", "shared", "periphu0",
                                               "periphu1", "periph"}));

    std::vector<std::string> list{"stale"};
    n->getIncludePaths(list);
    EXPECT_EQ(list, (std::vector<std::string>{"nb/inc"}));
    n->getSourceFolders(list);
    EXPECT_EQ(list, (std::vector<std::string>{install.base() + "src/nb/src/"}));
    n->getSourceFiles(list);
    EXPECT_EQ(list, (std::vector<std::string>{install.base() + "src/nb/a.c", install.base() + "src/nb/b.c"}));
    std::string dummy;
    n->getLibDummyPath(dummy);
    EXPECT_EQ(dummy, install.base() + "lib/nb/dummy.lib");
    n->getAvailableUarts(list);
    EXPECT_EQ(list, (std::vector<std::string>{"UART0 (requires PB)", "UART1 (requires PC)", "UART2"}));

    n->setEnabled(false);
    n->getIncludePaths(list);
    EXPECT_TRUE(list.empty());
    n->getSourceFolders(list);
    EXPECT_TRUE(list.empty());
    n->getSourceFiles(list);  // does not ask whether the library is used
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(NorbTest, ProjectCopiesAddedRemovedAndRefreshed) {
    Project* p = create("lib");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    cfg->setOptionBool("Middleware", "usenorb", true);
    work.write("a.c", "/* my a */\n");     // an existing copy is neither overwritten nor reported
    fs::create_directories(work / "b.c");  // b.c cannot be copied
    NorbData n(p->getCpu());
    n.readConfiguration(cfg);
    n.addProjectFiles(p);
    FileRegistry* registry = p->getFileRegistry();
    EXPECT_EQ(coretest::readFile(work / "a.c"), "/* my a */\n");
    EXPECT_TRUE(registry->isRegistered(work / "a.c"));
    EXPECT_FALSE(registry->isRegistered(work / "b.c"));
    const std::vector<Posted> failed = broker.find("Unable to copy");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].text, "Unable to copy the following to the project directory:\n   " + install.base() +
                                  "src/nb/b.c [code: " + std::to_string(EEXIST) + "]\n");
    EXPECT_EQ(failed[0].kind, 3);

    fs::remove(work / "b.c");
    n.addProjectFiles(p);
    EXPECT_EQ(coretest::readFile(work / "b.c"), "/* b */\n");
    EXPECT_TRUE(registry->isRegistered(work / "b.c"));
    EXPECT_EQ(broker.find("Unable to copy").size(), 1u);

    // Refreshing keeps the old copies as backups and says so.
    std::string message;
    updateNorbProjectFiles(p, message);
    EXPECT_EQ(coretest::readFile(work / "a.c"), "/* a */\n");
    EXPECT_EQ(coretest::readFile(work / "a.c.bak"), "/* my a */\n");
    EXPECT_NE(message.find("Existing Norb File " + work / "a.c" +
                           " has been replaced with a newer version.\n"
                           "The existing file has been moved to the file " +
                           work / "a.c.bak"),
              std::string::npos)
        << message;

    n.removeProjectFiles(p);
    EXPECT_FALSE(registry->isRegistered(work / "a.c"));
    EXPECT_FALSE(registry->isRegistered(work / "b.c"));
    EXPECT_TRUE(fs::exists(work / "a.c"));

    // Not used: no refresh.
    cfg->setOptionBool("Middleware", "usenorb", false);
    replaceNorbFilesWithNewer(p, message);
    EXPECT_EQ(message, "");
}

TEST_F(NorbTest, PramInterruptUarts) {
    Configuration cfg = configurationWith({});
    auto n = library(cfg);
    EXPECT_TRUE(n->hasPramIsrsOption());
    n->addPramIsrUart("UART1 (requires PC)");
    EXPECT_EQ(n->getImpl()->pramIsrsText, "UART1");
    n->addPramIsrUart("UART1 (requires PC)");
    EXPECT_EQ(n->getImpl()->pramIsrsText, "UART1");
    EXPECT_TRUE(uarts(*n).empty());  // no port or UART is selected with it
    n->addPramIsrUart("uart7");
    EXPECT_EQ(n->getImpl()->pramIsrsText, "UART1");
    EXPECT_EQ(broker.find("'uart7' not a valid pram isr uart option -- ignored.", "Notice").size(), 1u);
    n->addPramIsrUart("uart0");
    n->removePramIsrUart("uart1");
    std::vector<std::string> list;
    n->getPramIsrUarts(list);
    EXPECT_EQ(list, (std::vector<std::string>{"UART0"}));
    Configuration without = configurationWith({{"norbpramisrs", nullptr}});
    EXPECT_FALSE(library(without)->hasPramIsrsOption());
}

TEST_F(NorbTest, FlashDataStorageSizesAndRange) {
    Configuration cfg = configurationWith({{"usenorb", "true"}});
    auto n = library(cfg);
    EXPECT_FALSE(n->setFbdsSize(700));
    EXPECT_EQ(n->getFbdsSize(), 0);
    EXPECT_TRUE(n->setFbdsSize(1024));
    EXPECT_EQ(n->getFbdsSizes(), (std::vector<std::int32_t>{512, 1024}));
    // No sizes offered: switching on chooses none.
    install.write("config/norb.config",
                  std::string(kLibrary).replace(std::string(kLibrary).find("<sizes>512,1024</sizes>"), 23, ""));
    auto bare = library(cfg, "VexaR17");
    bare->setFbdsEnabled(true);
    EXPECT_EQ(bare->getFbdsSize(), 0);
    EXPECT_FALSE(bare->isFbdsActive());

    const struct {
        std::int32_t size;
        const char* start;
        const char* end;
        const char* rom;
        bool valid;
        const char* message;
    } cases[] = {
        {512, "1000", "17FF", "0-1FFFF", true, ""},
        {1024, "1000", "1FFF", "0-1FFFF", true, ""},
        {1024, "1000", "13FF", "0-1FFFF", false, "FBDS address range must include at least 3072 (C00 hex) bytes\n"},
        {512, "200", "17FF", "0-1FFFF", false, "FBDS start address must be at least 400\n"},
        {512, "1100", "17FF", "0-1FFFF", false,
         "FBDS start address must be aligned on a 512-byte page boundary (lower 9 bits must be 0).\n"},
        {512, "300", "17FF", "1000-1FFFF", false,
         "FBDS start address must be at least 400\nFBDS start address must be within the ROM address range.\n"},
        {512, "1800", "17FF", "0-1FFFF", false, "FBDS address range is invalid.\n"},
        {512, "1000", "Auto", "0,1FFFF", true, ""},  // measured up to the ROM's end
        {512, "1FC00", "Auto", "0,1FFFF", false, "FBDS address range must include at least 2048 (800 hex) bytes\n"},
        {512, "auto", "AUTO", "x", true, ""},
        {512, "1000", "17FF", "0-FFFF-1FFFF", false, nullptr},  // three parts: no message
        {512, "", "1000", "0-1FFFF", false,
         "FBDS start address not specified\nFBDS end address must be aligned to the end of a 512-byte page (lower 9 "
         "bits must be 1).\n"},
        {1024, "1000", "20FFF", "0-1FFFF", false, "FBDS end address must be within the ROM address range.\n"},
    };
    for (const auto& c : cases) {
        prompts.messages.clear();
        broker.posted.clear();
        n->getImpl()->fbdsSize = c.size;
        n->setFbdsRange(c.start, c.end);
        EXPECT_EQ(n->validateFbdsRange(c.rom), c.valid) << c.start << "-" << c.end;
        if (c.valid || !c.message) {
            EXPECT_TRUE(prompts.messages.empty()) << c.start;
            continue;
        }
        ASSERT_EQ(prompts.messages.size(), 1u) << c.start;
        EXPECT_EQ(prompts.messages[0], c.message);
        ASSERT_EQ(broker.find(c.message, "Notice").size(), 1u) << c.start;
    }
    n->getImpl()->fbdsSize = 512;
    n->setFbdsRange("01a00", "2fff");
    EXPECT_TRUE(n->validateFbdsRange("0-1FFFF"));
    std::string start, end;
    n->getFbdsRange(start, end);
    EXPECT_EQ(start + "-" + end, "1A00-2FFF");  // rewritten in upper case without leading zeros

    // While commands run nothing is shown, the text goes to "Command".
    prompts.messages.clear();
    {
        XStateGuard scripting("commands running");
        n->setFbdsRange("200", "17FF");
        EXPECT_FALSE(n->validateFbdsRange("0-1FFFF"));
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(broker.find("FBDS start address must be at least 400", "Command").size(), 1u);
}

// The switch-on path of the storage look-up, as only a test can reach it.
struct FakeTarget : NorbTargetReader {
    std::vector<std::pair<std::string, int>> reads;
    bool readUnits(const std::string& address, void* buffer, int kind, int count) override {
        reads.emplace_back(address, kind);
        auto* bytes = static_cast<unsigned char*>(buffer);
        if (kind == 1 && count == 2) {
            bytes[0] = 0x34;
            bytes[1] = 0x12;
        }
        return true;
    }
};

TEST_F(NorbTest, StorageAddressFromTheLinkMap) {
    Project* p = create("m");
    ASSERT_NE(p, nullptr);
    Configuration cfg = configurationWith({{"usenorb", "true"}});
    auto n = library(cfg);
    FakeTarget target;
    NorbData::setTargetReader(&target);
    int buffer[4] = {};
    EXPECT_FALSE(n->readFbdsAddressFromMap("100", buffer, 4, 2));  // switched off in the product
    EXPECT_TRUE(target.reads.empty());

    setFbdsEnabledForTests(true);
    EXPECT_FALSE(n->readFbdsAddressFromMap("100", buffer, 4, 2));  // no map yet
    fs::create_directories(work / "Debug");
    work.write("Debug/m.map",
               "EXTERNAL DEFINITIONS:\n_main                           C:000123\n"
               "_NORB_FBDS_MEM                  E:01F000\n");
    EXPECT_TRUE(n->readFbdsAddressFromMap("C#100", buffer, 4, 2));
    EXPECT_EQ(n->getImpl()->fbdsMapAddress, "E#1F000");
    ASSERT_EQ(target.reads.size(), 2u);
    EXPECT_EQ(target.reads[0], (std::pair<std::string, int>{"E#1F000", 1}));
    // The little-endian value 1234h after the offset, in the ROM space.
    EXPECT_EQ(target.reads[1], (std::pair<std::string, int>{"C#1334", 4}));
    NorbData::setTargetReader(nullptr);
}

}  // namespace
}  // namespace featuretest
