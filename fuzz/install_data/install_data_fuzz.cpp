// Fuzz target: the installation's description files as the CPU, debug-tool
// and project models and the IDE's options read them: a CPU file (.tcpu),
// the register file (.treg), the CPU database DefaultCpuConfigs.xml, the
// test-mode memory testmode.xml, the debug-tool defaults
// DefaultDebugTools.xml and a debug-tool file (.xdt), the family's tools
// INI file, the project templates projects.config, DefaultAppOptions.ini
// and a CPU's option file (<cpu>.options).
//
// Input: a byte choosing the file (its value modulo 10, in the order
// above), then the file. A copy of the build's configuration folder is
// made once in the scratch folder and is the installation's; each input
// replaces the one file, and the models are made anew over it and asked
// what their callers ask: every value of the CPU and of a debug tool by
// id, the memory spaces, models and registers, the link configurations,
// option bits and revisions, the families and their CPUs, the template
// types with their option defaults, the IDE's options and the CPU's
// package.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "binarypersister.h"
#include "composer.h"
#include "configuration.h"
#include "files.h"
#include "folders.h"
#include "fuzz_support.h"
#include "model_services.h"
#include "model_values.h"
#include "xappoptions.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xuint96.h"

namespace {

const char* const kFiles[] = {"VexaP53.tcpu",          "Vexa.treg",
                              "DefaultCpuConfigs.xml", "testmode.xml",
                              "DefaultDebugTools.xml", "debugTools/Simulator.xdt",
                              "Draxi_tools.ini",       "projects.config",
                              "DefaultAppOptions.ini", "VexaP53.options"};
std::string configFolder;

void copyFolder(const std::string& from, const std::string& to) {
    velmora::platform::makeDirectories(to);
    std::vector<velmora::platform::DirEntry> entries;
    velmora::platform::listDirectory(from, entries);
    for (const auto& e : entries) {
        if (e.isDirectory) continue;
        velmora::platform::copyFile(from + "/" + e.name, to + "/" + e.name, true);
    }
}

void askCpu(XCpu* cpu) {
    if (!cpu) return;
    for (int id = 0; id <= 832; ++id) {
        std::string path, text;
        XCpuValueType type;
        if (!valuePathOf(id, path, type)) continue;
        XuInt96 value;
        std::vector<std::string> list;
        cpu->getStringValue(id, text);
        cpu->getValue(id, value);
        cpu->getListValue(id, list);
    }
    std::vector<int> ids;
    cpu->getMemorySpaceIds(ids);
    for (int id : ids) {
        XCpuMemorySpace space;
        cpu->getMemorySpace(id, space);
        std::uint32_t low = 0, high = 0;
        space.getDefaultRange(low, high);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
        space.getDefaultRanges(ranges);
        cpu->getAddressDigits(id);
    }
    std::vector<std::string> names, groups;
    cpu->getMemorySpaceGroupNames(names);
    cpu->getMemoryModelNames(ids);
    for (int id : ids) {
        XCpuMemoryModel model;
        cpu->getMemoryModel(id, model);
    }
    cpu->getRegisterGroupNames(groups);
    for (const std::string& g : groups) {
        cpu->getRegisterNames(g, names);
        for (const std::string& n : names) {
            XCpuRegister reg;
            cpu->getRegister(n, reg);
        }
    }
    std::string text;
    int size = 0;
    cpu->getCommonLinkFiles(names);
    cpu->getDefaultLinkConfig(false, "", text);
    cpu->getDefaultLinkConfig(true, "", text);
    cpu->getRomSize(size);
    cpu->getRomMaxAddress();
    cpu->getRomSpacePrefix();
    cpu->getRamPageCount();
    cpu->getDisassemblerFile(text);
    std::vector<XCpuOptionBit> bits;
    cpu->getOptionBits(bits);
    XCpuUserOptions options;
    cpu->getUserOptions(options);
    XCpuSiliconRevisions revisions;
    cpu->getSiliconRevisions(revisions, text);
}

void askTool(XDebugTool* tool) {
    if (!tool) return;
    for (int id = 4000; id <= 6095; ++id) {
        std::string path, text;
        XCpuValueType type;
        if (!debugToolValuePathOf(id, path, type)) continue;
        XuInt96 value;
        std::vector<std::string> list;
        tool->getStringValue(id, text);
        tool->getValue(id, value);
        tool->getListValue(id, list);
    }
    std::string driver;
    tool->getDriverFile(driver);
    tool->hasTrace();
    tool->isFwUpgradeAvailable();
    tool->isDebuggingAllowed();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    const std::string install = velmora::fuzz::scratchFolder() + "/inst";
    configFolder = install + "/config";
    const std::string shipped = velmora::platform::installSubdir("config");
    copyFolder(shipped, configFolder);
    copyFolder(shipped + "/debugTools", configFolder + "/debugTools");
    ::setenv("VELMORA_HOME", install.c_str(), 1);
    XModelServices::get().configDirectory = configFolder + "/";
    XModelServices::get().output = [](const std::string&, int, const std::string&) {};
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const int kind = in.byte() % 10;
    velmora::fuzz::writeFile(std::string("inst/config/") + kFiles[kind], in.rest());
    {
        velmora::fuzz::InScratch here;
        if (kind <= 3 || kind == 6) {
            XCpuRegistry cpus;
            XModelServices::get().cpuRegistry = &cpus;
            // Where the core configuration points it: the installation's
            // configuration folder.
            cpus.addSearchPath(configFolder + "/", "", true);
            cpus.setCurrentFamilyGroup("Draxi");
            std::vector<std::string> families, names;
            cpus.getFamilies("Draxi", families);
            for (size_t f = 0; f < families.size() && f < 2; ++f) cpus.getCpus(families[f], names);
            if (kind == 2)
                for (size_t i = 0; i < names.size() && i < 3; ++i) askCpu(cpus.getCpu(names[i]));
            cpus.setCurrentCpu("VexaP53");
            askCpu(cpus.getCpu("VexaP53"));
            for (int tool = 0; tool < 8; ++tool) {
                std::string file;
                cpus.getToolFile(tool, file);
            }
            XModelServices::get().cpuRegistry = nullptr;
        } else if (kind == 4 || kind == 5) {
            XDebugToolRegistry tools;
            XModelServices::get().debugToolRegistry = &tools;
            std::vector<std::string> names;
            tools.getToolNames(names);
            for (const std::string& n : names) askTool(tools.getTool(n));
            XDebugTool file(configFolder + "/debugTools/Simulator.xdt", tools.getDefaults());
            askTool(&file);
            XModelServices::get().debugToolRegistry = nullptr;
        } else if (kind == 7) {
            ProjectComposer composer;
            std::vector<std::string> types;
            std::string type;
            composer.getDefaultType(type);
            composer.getProjectTypes(types);
            for (const std::string& t : types) {
                Configuration debug("Debug"), release("Release"), none;
                composer.applyOptionDefaults(&debug, t);
                composer.applyOptionDefaults(&release, t);
                composer.applyOptionDefaults(&none, t);
            }
        } else if (kind == 8) {
            AppOptions options;
            options.getInt("Settings", "LoadLastProject", 0, false, options.getDefaultsFile());
            options.getString("Settings", "Editor", "", false, options.getDefaultsFile());
        } else {
            std::string package;
            BinaryProjectPersister::readPackage("VexaP53", package);
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
