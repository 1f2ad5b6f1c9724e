// Fuzz target: the project features' readers. An input is up to six texts
// separated by NUL bytes: norb.config, Tavik.config, and the options
// "norbports", "norbuarts", "norbpramisrs" and "tavikcomps" of a
// configuration that uses both. The descriptions go into an installation in
// the scratch folder; the library's and the kernel's handles read them and
// the configuration, give their defines, include folders, libraries and
// sources, and write the options back. What they write back must read as
// the same selection (a report and an abort otherwise), and a validated
// selection names only entries of the CPU's tables (and the ports its
// UARTs need).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "configuration.h"
#include "files.h"
#include "fuzz_support.h"
#include "headless.h"
#include "norbdata.h"
#include "option.h"
#include "tavikdata.h"

namespace {

Configuration configuration(const std::vector<std::string>& texts) {
    Configuration cfg("Debug");
    const struct {
        const char* tool;
        const char* key;
        int type;
        std::string value;
    } options[] = {
        {"General", "outputdir", OPTION_STRING, "./Debug/"},
        {"Compiler", "define", OPTION_STRING, "_DEBUG"},
        {"Compiler", "model", OPTION_STRING, "S"},
        {"Assembler", "define", OPTION_STRING, "_DEBUG=1"},
        {"Linker", "createnew", OPTION_BOOLEAN, "true"},
        {"Linker", "map", OPTION_BOOLEAN, "true"},
        {"Linker", "rom", OPTION_STRING, "000000-01FFFF"},
        {"Middleware", "usenorb", OPTION_BOOLEAN, "true"},
        {"Middleware", "norbports", OPTION_STRING, texts[2]},
        {"Middleware", "norbuarts", OPTION_STRING, texts[3]},
        {"Middleware", "norbpramisrs", OPTION_STRING, texts[4]},
        {"Middleware", "norbfbdssize", OPTION_INTEGER, "512"},
        {"Middleware", "norbfbdsstart", OPTION_STRING, "1000"},
        {"Middleware", "norbfbdsend", OPTION_STRING, "Auto"},
        {"Middleware", "usetavik", OPTION_BOOLEAN, "true"},
        {"Middleware", "tavikconfigpi", OPTION_BOOLEAN, "false"},
        {"Middleware", "tavikconfigmini", OPTION_BOOLEAN, "true"},
        {"Middleware", "tavikcomps", OPTION_STRING, texts[5]},
    };
    for (const auto& o : options) {
        if (!cfg.hasTool(o.tool)) cfg.getToolList()->add(Tool(o.tool));
        Option option(o.key, "", o.type, CHANGE_REBUILD);
        option.setValue(o.value);
        cfg.getToolList()->find(o.tool)->getOptions()->add(option);
    }
    return cfg;
}

void fail(const char* what, const std::string& a, const std::string& b) {
    std::fprintf(stderr, "features: %s:\n%s\n---\n%s\n", what, a.c_str(), b.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& scratch = velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    (void)ide;
    // The features find their descriptions and files in this installation.
    ::setenv("VELMORA_HOME", scratch.c_str(), 1);
    velmora::platform::makeDirectories(scratch + "/config");
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> texts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && texts.size() < 6) texts.emplace_back();
        else texts.back() += static_cast<char>(data[i]);
    }
    texts.resize(6);
    velmora::fuzz::writeFile("config/norb.config", texts[0]);
    velmora::fuzz::writeFile("config/Tavik.config", texts[1]);
    clearNorbCachesForTests();
    {
        Configuration cfg = configuration(texts);
        isNorbAvailableForCpu("VexaP53");
        NorbData norb("VexaP53");
        norb.readConfiguration(&cfg);
        std::vector<std::string> list, folders, names;
        // A selected UART is in the table; a selected port is, or a selected
        // UART needs it (a description may name a port it does not list).
        std::vector<std::string> uarts;
        norb.getUarts(uarts);
        for (std::string uart : uarts)
            if (!norb.getImpl()->findUart(uart)) fail("a selected UART is not in the table", uart, "");
        norb.getPorts(list);
        for (std::string port : list) {
            bool needed = false;
            for (const std::string& uart : uarts) needed = needed || norb.getImpl()->uarts[uart].portDependency == port;
            if (!needed && !norb.getImpl()->findPort(port)) fail("a selected port is not in the table", port, "");
        }
        std::string defines = cfg.optionText("Compiler", "define");
        norb.updateCompilerDefines(defines, "S");
        norb.updateAssemblerDefines(defines, "L");
        norb.getIncludePaths(list);
        norb.getLibraries(folders, names, false);
        norb.getLibraries(folders, names, true);
        norb.getSourceFiles(list);
        norb.getSourceFolders(list);
        norb.getAvailableUarts(list);
        norb.addPramIsrUart(texts[4]);
        norb.validateFbdsRange("0-1FFFF");
        norb.writeConfiguration(&cfg);
        NorbData again("VexaP53");
        again.readConfiguration(&cfg);
        if (again.getImpl()->portsText != norb.getImpl()->portsText ||
            again.getImpl()->uartsText != norb.getImpl()->uartsText)
            fail("a written selection reads back otherwise",
                 norb.getImpl()->portsText + " / " + norb.getImpl()->uartsText,
                 again.getImpl()->portsText + " / " + again.getImpl()->uartsText);

        TavikData tavik("VexaP53");
        tavik.readConfiguration(&cfg);
        TavikComponentMap components;
        tavik.getAvailableComponents(components);
        for (const auto& [component, features] : components)
            for (const std::string& feature : features) tavik.addFeature(component, feature);
        tavik.updateCompilerDefines(defines);
        tavik.updateAssemblerDefines(defines);
        tavik.getIncludePaths(list);
        tavik.getLibraries(list);
        tavik.writeConfiguration(&cfg);
        const std::string written = cfg.optionText("Middleware", "tavikcomps");
        TavikData reread("VexaP53");
        reread.readConfiguration(&cfg);
        reread.writeConfiguration(&cfg);
        if (!written.empty() && cfg.optionText("Middleware", "tavikcomps") != written)
            fail("a written kernel selection reads back otherwise", written,
                 cfg.optionText("Middleware", "tavikcomps"));
        updateNorbDefines(&cfg, "VexaP53");
        updateTavikDefines(&cfg, "VexaP53");
    }
    velmora::fuzz::clearScratch();
    return 0;
}
