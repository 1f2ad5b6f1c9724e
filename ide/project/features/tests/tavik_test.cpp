// The real-time kernel: its description file, a configuration's kernel
// settings and what a project receives from them, on descriptions the tests
// write into an installation of their own.
#include <algorithm>

#include "features_fixture.h"
#include "fileregistry.h"
#include "optionvalues.h"

namespace featuretest {
namespace {

// A kernel with every list kind, two CPUs (one written in lower case), a
// second device that does not count, two components of one name and one
// with a lower-case name.
const char* const kKernel = R"(<?xml version="1.0"?>
<kernel>
  <device><cpu name="VEXAP53"/><cpu name="vexar26"/></device>
  <device><cpu name="VEXAR17"/></device>
  <options name="enabled">
    <option name="copy" type="sourcefiles" change-action="add"/>
    <option name="cdef" type="defines" change-action="add"/>
    <option name="adef" type="asmdefines" change-action="add"/>
    <option name="inc" type="includepath" change-action="add"/>
    <option name="libs" type="library" change-action="add"/>
    <option name="objs" type="obj" change-action="add"/>
    <copy>src/tk/cfg.c;src/tk/missing.c</copy>
    <cdef>K_ON,K_MINI,K_***</cdef>
    <adef>K_ON=1</adef>
    <inc>include/tk;include/none</inc>
    <libs>lib/tk/k.lib;lib/tk/kpi.lib;lib/tk/knpi.lib</libs>
    <objs>lib/tk/k.obj</objs>
    <tavikminidefine>K_MINI</tavikminidefine>
    <debugpilib>lib/tk/kpi.lib</debugpilib>
    <debugnpilib>lib/tk/knpi.lib</debugnpilib>
  </options>
  <options name="disabled">
    <option name="cdef" type="defines" change-action="add"/>
    <cdef>K_OFF</cdef>
  </options>
  <component name="Sync">
    <options name="disabled">
      <option name="cdef" type="defines" change-action="add"/>
      <cdef>NO_SYNC</cdef>
    </options>
    <feature name="Sem">
      <options name="enabled">
        <option name="cdef" type="defines" change-action="add"/>
        <option name="libs" type="library" change-action="add"/>
        <option name="ref" type="sourcefilesnc" change-action="add"/>
        <cdef>SEM</cdef>
        <libs>lib/tk/sem.lib</libs>
        <ref>src/tk/sem.c</ref>
      </options>
    </feature>
    <feature name="Mbox">
      <options name="enabled">
        <option name="copy" type="sourcefiles" change-action="add"/>
        <option name="cdef" type="defines" change-action="add"/>
        <copy>src/tk/mbox.c</copy>
        <cdef>MBOX</cdef>
      </options>
      <options name="disabled">
        <option name="copy" type="sourcefiles" change-action="add"/>
        <copy>src/tk/nombox.c</copy>
      </options>
    </feature>
  </component>
  <component name="Alpha"><feature name="A1"/><feature name="A2"/></component>
  <component name="Sync"><feature name="Other"/></component>
  <component name="beta"><feature name="b1"/></component>
</kernel>
)";

class TavikTest : public FeatureTest {
protected:
    void prepare() override {
        install.write("config/Tavik.config", kKernel);
        for (const char* f : {"src/tk/cfg.c", "src/tk/sem.c", "src/tk/mbox.c", "src/tk/nombox.c", "lib/tk/k.lib",
                              "lib/tk/kpi.lib", "lib/tk/knpi.lib", "lib/tk/sem.lib", "lib/tk/k.obj", "include/tk/tk.h"})
            install.write(f, std::string("/* ") + f + " */\n");
    }
    std::string at(const std::string& relative) const { return install.base() + relative; }
    // A kernel handle that has read the configuration.
    std::unique_ptr<TavikData> kernel(const Configuration& cfg, const std::string& cpu = "VexaP53") {
        auto t = std::make_unique<TavikData>(cpu);
        t->readConfiguration(&cfg);
        return t;
    }
    std::vector<std::string> memberNames(Project* p) {
        std::vector<std::string> names;
        FileRegistry* r = p->getFileRegistry();
        for (const std::string& path : r->getFileList())
            if (!r->getFile(path).isExternal()) names.push_back(XuPath::fileNameOf(path, true, true));
        return names;
    }
};

TEST_F(TavikTest, DescriptionCataloguesAndAvailability) {
    EXPECT_TRUE(isTavikInstalled());
    EXPECT_TRUE(isTavikAvailableForCpu("VexaP53"));
    EXPECT_TRUE(isTavikAvailableForCpu("vexap53"));   // the name is upper-cased
    EXPECT_FALSE(isTavikAvailableForCpu("VexaR26"));  // the entry is not: it never matches
    EXPECT_FALSE(isTavikAvailableForCpu("VexaR17"));  // only the first device element counts
    config->getCpuRegistry()->setCurrentCpu("VexaP53");
    EXPECT_TRUE(isTavikAvailableForCpu(""));  // the current CPU
    config->getCpuRegistry()->setCurrentCpu("VexaR35");
    EXPECT_FALSE(isTavikAvailableForCpu(""));

    TavikData t("VexaP53");
    TavikComponentMap components;
    t.getAvailableComponents(components);
    // Byte order of the names; of two components of one name the first.
    EXPECT_EQ(components, (TavikComponentMap{{"Alpha", {"A1", "A2"}}, {"Sync", {"Sem", "Mbox"}}, {"beta", {"b1"}}}));
    EXPECT_EQ(t.getImpl()->cpuNames, (std::vector<std::string>{"VEXAP53", "vexar26"}));
}

TEST_F(TavikTest, MissingOrBrokenDescriptionMeansNotInstalledOrNotAvailable) {
    fs::remove(install.path("config/Tavik.config"));
    EXPECT_FALSE(isTavikInstalled());
    EXPECT_FALSE(isTavikAvailableForCpu("VexaP53"));
    Configuration cfg = configurationWith({{"usetavik", "true"}, {"tavikcomps", "Sync:Sem"}});
    auto t = kernel(cfg);
    EXPECT_FALSE(t->getImpl()->load());
    std::string defines = "A,B";
    t->updateCompilerDefines(defines);
    EXPECT_EQ(defines, "A,B");
    std::vector<std::string> list{"kept"};
    t->getIncludePaths(list);
    EXPECT_TRUE(list.empty());
    t->getLibraries(list);
    EXPECT_TRUE(list.empty());

    fs::create_directories(install.path("config/Tavik.config"));  // a folder is no description
    EXPECT_FALSE(isTavikInstalled());
    fs::remove(install.path("config/Tavik.config"));
    install.write("config/Tavik.config", "<kernel><device><cpu name=\"VEXAP53\"/>");  // cut short
    EXPECT_TRUE(isTavikInstalled());
    EXPECT_FALSE(isTavikAvailableForCpu("VexaP53"));
    TavikData broken("VexaP53");
    EXPECT_FALSE(broken.getImpl()->load());
}

TEST_F(TavikTest, OptionListEvaluation) {
    install.write("config/Tavik.config", R"(<k>
  <options name="enabled">
    <option name="a" type="defines" change-action="add"/>
    <option name="b" type="sourcefiles" change-action="add"/>
    <option name="c" type="defines" change-action="remove"/>
    <option name="d" type="defines" change-action="replace"/>
    <option name="nothing" type="defines" change-action="add"/>
    <option name="e" type="includepath" change-action="add"/>
    <a>,X=1,,***_***,Y,X=1,</a>
    <a>SECOND</a>
    <b>src/tk/***/f_***.c;;src/tk/cfg.c;src/tk/missing.c;src/tk/cfg.c</b>
    <c>Y,NOT_THERE</c>
    <d>Z</d>
    <e>include/tk;include/none</e>
  </options>
  <options name="Enabled">
    <option name="a" type="defines" change-action="add"/>
    <a>CASE</a>
  </options>
</k>)");
    install.write("src/tk/VexaP53/f_***.c", "");
    TavikData t("VexaP53");
    TavikDataImpl* impl = t.getImpl();
    ASSERT_TRUE(impl->load());
    const XuXmlElement top = impl->document.getRoot();
    std::vector<std::string> list;
    impl->collectOptionValues(top, list, "defines", true);
    // Empty places give nothing, "=1" stays whole, only the first "***" is
    // the CPU as given, an entry added twice is kept once, "remove" takes out
    // what an earlier operation put in, other actions and the value element
    // the option does not name give nothing; "Enabled" is not "enabled".
    EXPECT_EQ(list, (std::vector<std::string>{"X=1", "VexaP53_***"}));
    impl->collectOptionValues(top, list, "sourcefiles", true);
    EXPECT_EQ(list, (std::vector<std::string>{"X=1", "VexaP53_***", at("src/tk/VexaP53/f_***.c"), at("src/tk/cfg.c")}));
    list.clear();
    impl->collectOptionValues(top, list, "includepath", true);
    EXPECT_EQ(list, (std::vector<std::string>{at("include/tk")}));
    list = {"kept"};
    impl->collectOptionValues(top, list, "defines", false);  // no "disabled" options
    EXPECT_EQ(list, (std::vector<std::string>{"kept"}));
    impl->collectOptionValues(top, list, "nokind", true);
    EXPECT_EQ(list, (std::vector<std::string>{"kept"}));
}

TEST_F(TavikTest, SelectionTextReadEditedAndWrittenBack) {
    const struct {
        const char* text;
        TavikComponentMap selection;
    } cases[] = {
        {"Sync:Sem,Mbox;Alpha:A2", {{"Sync", {"Sem", "Mbox"}}, {"Alpha", {"A2"}}}},
        {"Sync:Sem;;Alpha:A2;", {{"Sync", {"Sem"}}, {"Alpha", {"A2"}}}},  // a trailing or doubled ";"
        {"Alpha:;Sync:Sem", {{"Sync", {"Sem"}}}},                         // "comp:" is dropped
        {"Alpha:,,;Sync:Sem", {{"Alpha", {}}, {"Sync", {"Sem"}}}},        // only commas: no features
        {"Sync:Sem;Sync:Mbox", {{"Sync", {"Sem"}}}},                      // the first entry of a name counts
        {"a:b:c;Sync", {}},
        {"Unknown:X", {{"Unknown", {"X"}}}},  // not compared with the catalogue
    };
    for (const auto& c : cases) {
        Configuration cfg = configurationWith({{"tavikcomps", c.text}});
        auto t = kernel(cfg);
        TavikComponentMap selection;
        t->getSelectedComponents(selection);
        EXPECT_EQ(selection, c.selection) << c.text;
    }

    // Write-back order: the components in byte order (upper-case names
    // first), a component's features in the order they were read or added.
    Configuration cfg = configurationWith({{"tavikcomps", "beta:b1;Sync:Mbox;Alpha:A2"}});
    auto t = kernel(cfg);
    t->addFeature("Sync", "Sem");
    t->addFeature("Sync", "Nope");   // not offered
    t->addFeature("Nobody", "Sem");  // no such component
    t->addFeature("Alpha", "A1");
    t->removeFeature("Alpha", "A2");
    ASSERT_TRUE(t->writeConfiguration(&cfg));
    EXPECT_EQ(cfg.optionText("Middleware", "tavikcomps"), "Alpha:A1;Sync:Mbox,Sem;beta:b1");
    t->removeFeature("Alpha", "A1");  // the last feature takes the component with it
    TavikComponentMap selection;
    t->getSelectedComponents(selection);
    EXPECT_EQ(selection.count("Alpha"), 0u);

    // An empty text keeps what the object selected before.
    Configuration empty = configurationWith({});
    EXPECT_TRUE(t->readConfiguration(&empty));
    t->getSelectedComponents(selection);
    EXPECT_EQ(selection, (TavikComponentMap{{"Sync", {"Mbox", "Sem"}}, {"beta", {"b1"}}}));
    t->writeConfiguration(&empty);
    EXPECT_EQ(empty.optionText("Middleware", "tavikcomps"), "Sync:Mbox,Sem;beta:b1");
}

TEST_F(TavikTest, FlagsCpuAndMissingOptions) {
    TavikData fresh("VexaP53");
    EXPECT_TRUE(fresh.getConfigPi());  // a new object that read nothing
    EXPECT_FALSE(fresh.isEnabled());

    Configuration cfg = configurationWith({{"usetavik", "true"}, {"tavikconfigmini", "true"}});
    auto t = kernel(cfg);
    EXPECT_TRUE(t->isEnabled() && t->getConfigPi() && t->getConfigMini() && t->getCreateNewLinkFile());
    t->setConfigPi(false);
    ASSERT_TRUE(t->writeConfiguration(&cfg));
    EXPECT_FALSE(kernel(cfg)->getConfigPi());

    // Missing options read as off; the others are written all the same.
    Configuration lacking = configurationWith({{"tavikconfigpi", nullptr}, {"usetavik", "true"}});
    auto l = kernel(lacking);
    EXPECT_FALSE(l->readConfiguration(&lacking));
    EXPECT_FALSE(l->getConfigPi());
    EXPECT_TRUE(l->isEnabled());
    l->setConfigMini(true);
    EXPECT_FALSE(l->writeConfiguration(&lacking));
    EXPECT_EQ(lacking.optionText("Middleware", "tavikconfigmini"), "true");
    Configuration noSelection = configurationWith({{"tavikcomps", nullptr}});
    EXPECT_FALSE(TavikData("VexaP53").readConfiguration(&noSelection));

    // Another letter case is another CPU: the description is read again.
    ASSERT_TRUE(t->getImpl()->load());
    t->setCpu("VexaP53");
    EXPECT_FALSE(t->getImpl()->document.getRoot().isNull());
    t->setCpu("VEXAP53");
    EXPECT_TRUE(t->getImpl()->document.getRoot().isNull());
    EXPECT_EQ(t->getCpu(), "VEXAP53");
    EXPECT_TRUE(t->isEnabled());  // the settings stay
}

TEST_F(TavikTest, DefinesIncludeFoldersAndLibraries) {
    Configuration cfg = configurationWith({{"usetavik", "true"}, {"tavikcomps", "Sync:Sem"}});
    auto t = kernel(cfg);
    // The user typed K_ON and NO_SYNC in lower case; the kernel's own entry
    // replaces the first, the second (a define of the unselected state) goes.
    std::string defines = "USER,k_on,no_sync";
    t->updateCompilerDefines(defines);
    EXPECT_EQ(defines, "USER,K_ON,K_VexaP53,SEM");  // no mini define without configMini
    t->setConfigMini(true);
    t->updateCompilerDefines(defines);
    EXPECT_EQ(defines, "USER,K_ON,K_MINI,K_VexaP53,SEM");
    std::string asmDefines = "_DEBUG=1";
    t->updateAssemblerDefines(asmDefines);
    EXPECT_EQ(asmDefines, "_DEBUG=1,K_ON=1");

    std::vector<std::string> list{"stale"};
    t->getIncludePaths(list);
    EXPECT_EQ(list, (std::vector<std::string>{at("include/tk")}));  // include/none does not exist
    list = {"first"};
    t->getLibraries(list);  // with configPi the non-PI debug library is left out
    EXPECT_EQ(list, (std::vector<std::string>{"first", at("lib/tk/k.obj"), at("lib/tk/k.lib"), at("lib/tk/kpi.lib"),
                                              at("lib/tk/sem.lib")}));
    t->setConfigPi(false);
    list.clear();
    t->getLibraries(list);
    EXPECT_EQ(list, (std::vector<std::string>{at("lib/tk/k.obj"), at("lib/tk/k.lib"), at("lib/tk/knpi.lib"),
                                              at("lib/tk/sem.lib")}));

    // Switched off: every kernel define goes, also those the user typed.
    t->setEnabled(false);
    t->updateCompilerDefines(defines);
    EXPECT_EQ(defines, "USER");
    t->getIncludePaths(list);
    EXPECT_TRUE(list.empty());
    list.clear();
    t->getLibraries(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(TavikTest, UpdateTavikDefinesOfAConfiguration) {
    // No CPU named and none current yet: nothing changes.
    std::string current;
    config->getCpuRegistry()->getCurrentCpuName(current);
    ASSERT_EQ(current, "");
    Configuration none = configurationWith({{"usetavik", "true"}, {"tavikcomps", "Sync:Mbox"}});
    updateTavikDefines(&none, "");
    EXPECT_EQ(none.optionText("Compiler", "define"), "_DEBUG");

    Configuration cfg = configurationWith({{"usetavik", "true"}, {"tavikcomps", "Sync:Mbox"}});
    updateTavikDefines(&cfg, "VexaP53");
    EXPECT_EQ(cfg.optionText("Compiler", "define"), "_DEBUG,K_ON,K_VexaP53,MBOX");
    EXPECT_EQ(cfg.optionText("Assembler", "define"), "_DEBUG=1,K_ON=1");
    EXPECT_EQ(cfg.optionText("Middleware", "tavikcomps"), "Sync:Mbox");
}

TEST_F(TavikTest, KernelFilesAddedAndRemoved) {
    Project* p = create("k");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    cfg->setOptionBool("Middleware", "usetavik", true);
    cfg->setOption("Middleware", "tavikcomps", "Sync:Sem");
    // A copy already there is kept as it is; a file of a reference-list
    // name in the project folder is used from there.
    work.write("cfg.c", "/* mine */\n");
    work.write("sem.c", "/* local */\n");
    // A user file of a name some scope lists.
    work.write("sub/nombox.c", "");
    File user(work / "sub/nombox.c");
    p->getFileRegistry()->addFile(user, true);
    p->setModified(false);

    TavikData t(p->getCpu());
    t.readConfiguration(cfg);
    t.updateProjectFiles(p);
    EXPECT_EQ(coretest::readFile(work / "cfg.c"), "/* mine */\n");
    FileRegistry* registry = p->getFileRegistry();
    EXPECT_TRUE(registry->isRegistered(work / "cfg.c"));
    EXPECT_TRUE(registry->isRegistered(work / "sem.c"));
    EXPECT_FALSE(registry->isRegistered(at("src/tk/sem.c")));
    // missing.c is no file of the installation: the list never holds it.
    EXPECT_TRUE(broker.find("Unable to copy").empty());
    // Files the kernel adds on activation leave an unchanged project as it was.
    EXPECT_FALSE(p->isModified());

    // Another run adds nothing twice; a reference whose name a member has
    // (any folder, any letter case) is not added again.
    fs::remove(work / "sem.c");
    t.updateProjectFiles(p);
    EXPECT_FALSE(registry->isRegistered(at("src/tk/sem.c")));
    const std::vector<std::string> before = memberNames(p);

    // Switched off: every file any scope names goes, selected or not, also
    // the user's file of such a name; the files stay on disk.
    t.setEnabled(false);
    t.updateProjectFiles(p);
    EXPECT_EQ(memberNames(p), std::vector<std::string>{});
    EXPECT_TRUE(fs::exists(work / "cfg.c"));
    EXPECT_TRUE(p->isModified());
    // The user's file, then the copies (the kept one and the one the
    // unselected Mbox feature lists), then the local reference.
    EXPECT_EQ(before, (std::vector<std::string>{"nombox.c", "cfg.c", "nombox.c", "sem.c"}));
}

TEST_F(TavikTest, ReferencedFilesFromTheInstallationAndFailedCopies) {
    Project* p = create("r");
    ASSERT_NE(p, nullptr);
    Configuration* cfg = p->getActiveConfiguration();
    cfg->setOptionBool("Middleware", "usetavik", true);
    cfg->setOption("Middleware", "tavikcomps", "Sync:Sem,Mbox");
    // A change of the user's stays to be saved (the flag keeps its value).
    p->setModified(true);
    // mbox.c cannot be copied: a folder of that name is in the way.
    fs::create_directories(work / "mbox.c");
    TavikData t(p->getCpu());
    t.readConfiguration(cfg);
    t.updateProjectFiles(p);
    FileRegistry* registry = p->getFileRegistry();
    EXPECT_TRUE(registry->isRegistered(at("src/tk/sem.c")));  // used where it is installed
    EXPECT_TRUE(registry->isRegistered(work / "cfg.c"));
    EXPECT_TRUE(fs::exists(work / "cfg.c"));
    const std::vector<Posted> failed = broker.find("Unable to copy the following to the project directory:\n");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].category, "Notice");
    EXPECT_EQ(failed[0].kind, 3);
    EXPECT_EQ(failed[0].text, "Unable to copy the following to the project directory:\n   " + at("src/tk/mbox.c") +
                                  " [code: " + std::to_string(EEXIST) + "]\n");
    EXPECT_TRUE(p->isModified());
}

}  // namespace
}  // namespace featuretest
