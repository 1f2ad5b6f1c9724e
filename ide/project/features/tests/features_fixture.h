// Shared set-up of the feature tests: an installation of the test's own
// (the build tree's programs and data linked in, with the feature
// descriptions and files the test writes), the headless IDE on it, a record
// of what the output broker and the prompt router were told, and small
// builders of configurations.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "composer.h"
#include "configuration.h"
#include "core_test_util.h"
#include "headless.h"
#include "norbdata.h"
#include "project.h"
#include "projectfactory.h"
#include "tavikdata.h"
#include "xcoreconfig.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xupath.h"

namespace featuretest {

namespace fs = std::filesystem;

// A folder laid out as an installation: bin, targets and debugTools are the
// build tree's; config, include, lib and src are folders of their own that
// link every entry of the build tree's, except the two feature descriptions
// (a test writes its own). VELMORA_HOME names it while the object lives.
class Installation {
public:
    Installation() : root(coretest::freshTestFolder("features")) {
        const fs::path build(VELMORA_BUILD_DIR);
        for (const char* folder : {"bin", "targets", "debugTools"})
            fs::create_directory_symlink(build / folder, root / folder);
        for (const char* folder : {"config", "include", "lib", "src"}) {
            fs::create_directories(root / folder);
            for (const auto& entry : fs::directory_iterator(build / folder)) {
                const std::string name = entry.path().filename().string();
                if (name == "norb.config" || name == "Tavik.config") continue;
                fs::create_symlink(entry.path(), root / folder / name);
            }
        }
        const char* old = std::getenv("VELMORA_HOME");
        if (old) previousHome = old;
        ::setenv("VELMORA_HOME", root.c_str(), 1);
        clearNorbCachesForTests();
    }
    ~Installation() {
        if (previousHome.empty()) ::unsetenv("VELMORA_HOME");
        else ::setenv("VELMORA_HOME", previousHome.c_str(), 1);
        clearNorbCachesForTests();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    // Writes a file below the installation, replacing a link of that name.
    std::string write(const std::string& relative, const std::string& text) const {
        const fs::path path = root / relative;
        fs::create_directories(path.parent_path());
        fs::remove(path);
        coretest::writeFile(path.string(), text);
        return path.string();
    }
    std::string path(const std::string& relative) const { return (root / relative).string(); }
    // The installation folder as the features write it (with its '/').
    std::string base() const { return root.string() + "/"; }

    // Adds the CPU VexaT99 to the CPU database: the VexaP53 with a PRAM
    // space, which no shipped CPU has.
    void addPramCpu() const {
        const fs::path build(VELMORA_BUILD_DIR);
        std::string cpus = coretest::readFile((build / "config/DefaultCpuConfigs.xml").string());
        cpus.replace(cpus.find("<cpu>VexaR35</cpu>"), 0, "<cpu>VexaT99</cpu>\n    ");
        write("config/DefaultCpuConfigs.xml", cpus);
        std::string cpu = coretest::readFile((build / "config/VexaP53.tcpu").string());
        cpu.replace(cpu.find("<Cpu name=\"VexaP53\">"), 20, "<Cpu name=\"VexaT99\">");
        // A copy of the RAM space under the name PRAM.
        const std::size_t ram = cpu.find("<Space name=\"RAM\">");
        std::string pram = cpu.substr(ram, cpu.find("</Space>", ram) + 8 - ram);
        pram.replace(pram.find("\"RAM\""), 5, "\"PRAM\"");
        pram.replace(pram.find("<prefix>D</prefix>"), 18, "<prefix>P</prefix>");
        cpu.insert(ram, pram + "\n");
        write("config/VexaT99.tcpu", cpu);
    }

    fs::path root;
    std::string previousHome;
};

// Takes every message and question.
struct Prompts : XPromptQuietHandler {
    std::vector<std::string> messages;
    bool showMessage(const std::string& text, int) override {
        messages.push_back(text);
        return true;
    }
    bool askQuestion(const std::string&, int, int*, bool) override { return true; }
};

struct Posted {
    std::string category;
    std::string text;
    int kind;
};

struct Broker : XIOutputBrokerListener {
    std::vector<Posted> posted;
    bool messagePosted(const std::string& category, const XOutputMessage& m) override {
        posted.push_back({category, m.text, m.kind});
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    // The messages of a category whose text holds the piece.
    std::vector<Posted> find(const std::string& piece, const std::string& category = std::string()) const {
        std::vector<Posted> out;
        for (const Posted& p : posted)
            if ((category.empty() || p.category == category) && p.text.find(piece) != std::string::npos)
                out.push_back(p);
        return out;
    }
};

// One option of a configuration: tool, key, type ("string", "integer",
// "boolean") and value.
struct OptionSpec {
    const char* tool;
    const char* key;
    const char* type;
    std::string value;
};

inline Configuration makeConfiguration(const std::vector<OptionSpec>& options) {
    Configuration cfg("Debug");
    for (const OptionSpec& o : options) {
        if (!cfg.hasTool(o.tool)) cfg.getToolList()->add(Tool(o.tool));
        Option option(o.key, "", optionTypeFromName(o.type), CHANGE_REBUILD);
        option.setValue(o.value);
        cfg.getToolList()->find(o.tool)->getOptions()->add(option);
    }
    return cfg;
}

// The options both features read, as a new project has them.
inline std::vector<OptionSpec> featureOptions() {
    return {{"General", "outputdir", "string", "./Debug/"},
            {"Compiler", "define", "string", "_DEBUG"},
            {"Compiler", "model", "string", "S"},
            {"Assembler", "define", "string", "_DEBUG=1"},
            {"Linker", "createnew", "boolean", "true"},
            {"Linker", "map", "boolean", "true"},
            {"Linker", "rom", "string", "000000-01FFFF"},
            {"Middleware", "usenorb", "boolean", "false"},
            {"Middleware", "norbports", "string", ""},
            {"Middleware", "norbuarts", "string", ""},
            {"Middleware", "norbpramisrs", "string", ""},
            {"Middleware", "norbfbdssize", "integer", "0"},
            {"Middleware", "norbfbdsstart", "string", "Auto"},
            {"Middleware", "norbfbdsend", "string", "Auto"},
            {"Middleware", "usetavik", "boolean", "false"},
            {"Middleware", "tavikconfigpi", "boolean", "true"},
            {"Middleware", "tavikconfigmini", "boolean", "false"},
            {"Middleware", "tavikcomps", "string", ""}};
}

// featureOptions with some values changed (and options left out where the
// value is null).
inline Configuration configurationWith(const std::vector<std::pair<std::string, const char*>>& changes) {
    std::vector<OptionSpec> options;
    for (OptionSpec o : featureOptions()) {
        bool dropped = false;
        for (const auto& [key, value] : changes)
            if (key == o.key) {
                if (value) o.value = value;
                else dropped = true;
            }
        if (!dropped) options.push_back(o);
    }
    return makeConfiguration(options);
}

// The headless IDE on a private installation (made first, so the IDE reads
// it), with the broker and router recorded and a folder for projects.
class FeatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("VELMORA_CONFIG_HOME", (work / "user").c_str(), 1);
        prepare();
        ide = std::make_unique<HeadlessIde>();
        config = ide->config();
        config->getOutputBroker()->addListener(&broker);
        config->getPromptRouter()->addHandler(&prompts);
    }
    void TearDown() override {
        if (HasFailure())
            for (const Posted& p : broker.posted) std::cerr << p.category << " (" << p.kind << "): " << p.text << "\n";
        config->getOutputBroker()->removeListener(&broker);
        config->getPromptRouter()->removeHandler(&prompts);
        ide.reset();
        setFbdsEnabledForTests(false);
    }
    // What the installation holds before the IDE starts.
    virtual void prepare() {}

    Project* create(const std::string& name, const std::string& cpu = "VexaP53") {
        ProjectParams params("Executable", "Standard");
        XProjectRegistry* projects = config->getProjectRegistry();
        if (!projects->createProject(work / name, cpu, true, true, false, &params)) return nullptr;
        return activeProject();
    }
    Project* activeProject() const {
        XProjectRegistry* projects = config->getProjectRegistry();
        return dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    void setDebugTool(const std::string& name) { config->getDebugToolRegistry()->setCurrentTool(name); }

    Installation install;
    coretest::FileDir work;
    std::unique_ptr<HeadlessIde> ide;
    XCoreConfig* config = nullptr;
    Broker broker;
    Prompts prompts;
};

}  // namespace featuretest
