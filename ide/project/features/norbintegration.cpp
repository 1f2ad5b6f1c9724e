// What a project receives from the peripheral library: the defines of the
// selected ports and UARTs, the memory model and the simulator; the header
// folders; the library folders and base names; copies of the library's C
// sources in the project folder.
#include <algorithm>
#include <set>

#include "configuration.h"
#include "featuresupport.h"
#include "fileregistry.h"
#include "files.h"
#include "norbdata.h"
#include "optionvalues.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Works out what the build and the project folder receive for one configuration's library options.
// updateDefines() serves both tools: it first takes out defines an earlier run may have added,
// then adds those the current options call for. updateNorbDefines() drives it and has to read the
// configuration into NorbData first, because the port, UART and flash storage choices come from
// there. Library base names are gathered from the filesets of the parsed document, while include
// and library folders come from the merged members. The project-file functions copy C sources into
// the project's directory and keep the file registry in step.
const char* const kSimulateDefine = "_SIMULATE";
const char* const kModelSmall = "_MODEL_SMALL";
const char* const kModelLarge = "_MODEL_LARGE";

bool simulatorIsCurrent() {
    CoreRef core;
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    return tool && tool->isSimulator(true);
}

// The model define of a memory-model text ("" for none).
const char* modelDefine(const std::string& model) {
    // Only the first letter counts, in either case: "small" gives _MODEL_SMALL, and a text
    // starting with a letter other than S or L gives no define.
    if (model.empty()) return "";
    if (model[0] == 'S' || model[0] == 's') return kModelSmall;
    if (model[0] == 'L' || model[0] == 'l') return kModelLarge;
    return "";
}

// Turns hexadecimal digits into decimal text, so "1F000" becomes "126976".
std::string decimalOfHex(const std::string& text) {
    return XuString::fromLong(static_cast<unsigned>(XuString::toInt(text, 16)));
}

// One tool's define rules: the compiler's plain names or the assembler's
// "=1" forms (which skip empty define names).
struct DefineWriter {
    std::string& list;
    bool assembler;
    // The compiler list gets "_SIMULATE" and the assembler list "_SIMULATE=1"; remove() has to
    // build the same form to name what add() wrote.
    void add(const std::string& name) const {
        if (name.empty()) return;
        addDefine(list, assembler ? name + "=1" : name, 0);
    }
    void remove(const std::string& name) const {
        if (name.empty()) return;
        removeDefine(list, assembler ? name + "=1" : name, 0);
    }
};

void updateDefines(NorbDataImpl& data, std::string& list, const std::string& model, bool assembler) {
    data.load();
    const DefineWriter w{list, assembler};
    for (const auto& [name, define] : data.defaultPorts) w.remove(define);
    for (const auto& [name, uart] : data.defaultUarts) w.remove(uart.define);
    for (const std::string* d : {&data.devInitDefine, &data.portUsedDefine, &data.uartUsedDefine}) w.remove(*d);
    for (const char* d : {kModelSmall, kModelLarge, kSimulateDefine}) w.remove(d);
    if (assembler) {
        // These defines carry values that may have changed since they were written, so removal is
        // given just the name and "=".
        for (const std::string* d : {&data.fbdsSizeDefine, &data.fbdsStartDefine, &data.fbdsEndDefine})
            if (!d->empty()) removeDefine(list, *d + "=", 0);
    }

    if (data.definesEnabled && data.supportsUarts()) {
        // The devinit define goes in once, ahead of the first known port or UART. With ports "A,B"
        // and UART "C", all known, the order is devinit, A's define, port-used, B's define, C's
        // define, uart-used, then the model. Names not in the merged tables are skipped and
        // trigger nothing.
        bool initialised = false;
        bool firstPort = true;
        for (const std::string& name : features::split(data.portsText, ",")) {
            const auto it = data.ports.find(name);
            if (it == data.ports.end()) continue;
            if (!initialised) w.add(data.devInitDefine);
            initialised = true;
            w.add(it->second);
            if (firstPort) w.add(data.portUsedDefine);
            firstPort = false;
        }
        bool firstUart = true;
        for (const std::string& name : features::split(data.uartsText, ",")) {
            const auto it = data.uarts.find(name);
            if (it == data.uarts.end()) continue;
            if (!initialised) w.add(data.devInitDefine);
            initialised = true;
            w.add(it->second.define);
            if (firstUart) w.add(data.uartUsedDefine);
            firstUart = false;
        }
        w.add(modelDefine(model));
    }

    // Assembler only, and independent of the ports and UARTs above. With an automatic start just
    // the size is defined; with a fixed start and an automatic end, the end is the last piece of
    // the linker's ROM text, so "8000-FFFF" gives 65535.
    if (assembler && data.fbdsSize > 0 && data.fbdsEnabled && data.fbdsAvailable && data.enabled) {
        addDefine(list, data.fbdsSizeDefine + "=" + XuString::fromInt(data.fbdsSize, 10), 0);
        if (!XuString::equalsNoCase(data.fbdsStart, NORB_AUTO)) {
            addDefine(list, data.fbdsStartDefine + "=" + decimalOfHex(data.fbdsStart), 0);
            if (!XuString::equalsNoCase(data.fbdsEnd, NORB_AUTO)) {
                addDefine(list, data.fbdsEndDefine + "=" + decimalOfHex(data.fbdsEnd), 0);
            } else if (!data.linkerRom.empty()) {
                const std::vector<std::string> pieces = features::split(data.linkerRom, " :-,");
                if (!pieces.empty()) addDefine(list, data.fbdsEndDefine + "=" + decimalOfHex(pieces.back()), 0);
            }
        }
    }

    // Stands outside both blocks, so the define follows the current debug tool even when the
    // library is not in use.
    if (simulatorIsCurrent()) w.add(kSimulateDefine);
}

// The bound CPU, or the current one when the registry does not know it.
bool cpuHasPram(const std::string& cpuName) {
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XCpu* cpu = cpuName.empty() ? nullptr : cpus->getCpu(cpuName);
    if (!cpu) cpu = cpus->getCurrentCpu();
    XCpuMemorySpace space;
    return cpu && cpu->getMemorySpace(4, space);
}

std::string targetIn(const std::string& directory, const std::string& source) {
    std::string target = directory;
    XuPath::addTrailingSeparator(target);
    return target + XuPath::fileNameOf(source, false, true);
}

}  // namespace

void NorbDataImpl::updateCompilerDefines(std::string& defineList, const std::string& model) {
    updateDefines(*this, defineList, model, false);
}

void NorbDataImpl::updateAssemblerDefines(std::string& defineList, const std::string& model) {
    updateDefines(*this, defineList, model, true);
}

void NorbDataImpl::getIncludePaths(std::vector<std::string>& list) {
    // Emptied before the tests, so a configuration without the library gets an empty list and not
    // the old one.
    list.clear();
    if (!load() || !enabled || !isSupported()) return;
    for (const std::string& sub : includeSubpaths)
        if (std::find(list.begin(), list.end(), sub) == list.end()) list.push_back(sub);
}

void NorbDataImpl::getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool simulator) {
    folders.clear();
    names.clear();
    if (!load()) return;
    // The filesets of every scheme, a later scheme's entries replacing an
    // earlier one's in a fileset of the same name.
    std::vector<std::string> schemes{"default"};
    // "default" already heads the list, and getSchemeNames() returns it for a CPU without schemes
    // of its own. Read again after the CPU's schemes, it would overwrite their entries.
    for (const std::string& s : features::split(getSchemeNames(cpuName), ",:;"))
        if (!XuString::equalsNoCase(s, "default")) schemes.push_back(s);
    // Maps fileset name to element name to text. If "default" has the "lib-basenames" text "a;b"
    // and the CPU's scheme has "c" in the fileset of the same name, "c" remains, while elements
    // the CPU's scheme does not mention stay. The map also fixes the delivery order: by fileset
    // name, not by place in the document.
    std::map<std::string, std::map<std::string, std::string>> filesets;
    for (const std::string& s : schemes) {
        const XuXmlElement files = findScheme(s).getChild("files");
        std::vector<XuXmlElement> sets;
        files.getChildrenNamed("fileset", sets);
        for (const XuXmlElement& set : sets) {
            std::vector<XuXmlElement> children;
            set.getChildren(children);
            auto& entries = filesets[set.getAttribute("name")];
            for (const XuXmlElement& c : children) entries[c.getName()] = c.getText();
        }
    }
    std::set<std::string> delivered;
    const auto deliver = [&](const std::string& name) {
        if (!name.empty() && delivered.insert(name).second) names.push_back(name);
    };
    // Without PRAM the stored interrupt choices are ignored, so no variant libraries are asked
    // for.
    const std::vector<std::string> pram =
        cpuHasPram(cpuName) ? features::split(pramIsrsText, ",") : std::vector<std::string>();
    for (const auto& [setName, entries] : filesets) {
        if (simulator) {
            const auto sim = entries.find("simlib-basenames");
            const std::vector<std::string> simNames =
                sim == entries.end() ? std::vector<std::string>() : features::split(sim->second, ";");
            for (const std::string& n : simNames) deliver(n);
            // Simulator libraries take the place of the normal ones for this fileset; a fileset
            // without them falls through to its normal libraries.
            if (!simNames.empty()) continue;
        }
        const auto lib = entries.find("lib-basenames");
        if (lib == entries.end()) continue;
        for (const std::string& base : features::split(lib->second, ";")) {
            // A base name "norb" with "uart0,uart1" in PRAM yields "norbu0", "norbu1" and then
            // "norb"; a name other than uart0 gets "u1".
            for (const std::string& uart : pram) deliver(base + (XuString::equalsNoCase(uart, "uart0") ? "u0" : "u1"));
            deliver(base);
        }
    }
    const std::string libFolder = installFolder(XFOLDER_LIB);
    for (const std::string& sub : libSubpaths) {
        // Joined without a separator, and the subpaths had their outer slashes trimmed, so
        // installFolder() has to supply the trailing one.
        const std::string folder = libFolder + sub;
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
    }
}

// ---------------------------------------------------------------------------
// NorbData forwarding and the project files

void NorbData::updateCompilerDefines(std::string& defineList, const std::string& model) {
    if (impl) impl->updateCompilerDefines(defineList, model);
}

void NorbData::updateAssemblerDefines(std::string& defineList, const std::string& model) {
    if (impl) impl->updateAssemblerDefines(defineList, model);
}

void NorbData::getIncludePaths(std::vector<std::string>& list) const {
    list.clear();
    if (impl) impl->getIncludePaths(list);
}

void NorbData::getLibraries(std::vector<std::string>& folders, std::vector<std::string>& names, bool simulator) const {
    folders.clear();
    names.clear();
    if (impl) impl->getLibraries(folders, names, simulator);
}

void NorbData::addProjectFiles(Project* project, Configuration* cfg) const {
    if (!impl || !project) return;
    if (!cfg) cfg = project->getActiveConfiguration();
    if (!cfg) return;
    std::vector<std::string> sources;
    // The source list comes from a fresh NorbData for the project's CPU, not from this object's
    // own. The configuration only has to exist; its options are not read here.
    NorbData(project->getCpu()).getSourceFiles(sources);
    FileRegistry* registry = project->getFileRegistry();
    const std::string directory = project->getDirectory(true);
    std::vector<features::CopyFailure> failures;
    for (const std::string& source : sources) {
        const std::string target = targetIn(directory, source);
        features::copyIfMissing(source, target, failures);
        // Checked on disk because a copy can fail: a file that never arrived is not registered,
        // while one that was already there is.
        if (XuFile::exists(target) && !features::isMember(registry, target)) features::addMember(registry, target);
    }
    features::reportCopyFailures(failures);
}

void NorbData::removeProjectFiles(Project* project, Configuration* cfg) const {
    if (!impl || !project) return;
    if (!cfg) cfg = project->getActiveConfiguration();
    if (!cfg) return;
    std::vector<std::string> sources;
    NorbData(project->getCpu()).getSourceFiles(sources);
    FileRegistry* registry = project->getFileRegistry();
    const std::string directory = project->getDirectory(true);
    for (const std::string& source : sources) {
        const std::string target = targetIn(directory, source);
        if (features::isMember(registry, target)) registry->removeFile(target);
    }
}

void updateNorbDefines(Configuration* cfg, const std::string& cpuNameIn) {
    if (!cfg) return;
    try {
        const std::string cpuName = cpuNameIn.empty() ? features::currentCpuName() : cpuNameIn;
        if (cpuName.empty()) return;
        NorbData norb;
        norb.setCpu(cpuName);
        // Has to precede the define updates, which depend on the enabled flag, ports and UARTs it
        // fills in.
        norb.readConfiguration(cfg);
        const std::string model = cfg->optionText(tools::COMPILER, "model");
        std::string list;
        // A tool whose define option cannot be read is left alone. The compiler's memory model
        // serves the assembler too.
        if (cfg->getOption(tools::COMPILER, "define", list)) {
            norb.updateCompilerDefines(list, model);
            cfg->setOption(tools::COMPILER, "define", list);
        }
        if (cfg->getOption(tools::ASSEMBLER, "define", list)) {
            norb.updateAssemblerDefines(list, model);
            cfg->setOption(tools::ASSEMBLER, "define", list);
        }
        norb.writeConfiguration(cfg);
    } catch (const std::exception&) {
        // A description that cannot be used leaves the configuration as it is.
    }
}

void updateNorbProjectFiles(Project* project, std::string& message) {
    message.clear();
    if (!project || !isNorbAvailableForCpu(project->getCpu())) return;
    replaceNorbFilesWithNewer(project, message);
}

// Copies each source over the project's file without comparing dates or contents; message gets one
// entry for each existing file that was backed up.
void replaceNorbFilesWithNewer(Project* project, std::string& message) {
    message.clear();
    if (!project || !isNorbAvailableForCpu(project->getCpu())) return;
    NorbData norb(project->getCpu());
    // Without an active configuration the library counts as not used.
    norb.readConfiguration(project->getActiveConfiguration());
    if (!norb.isUsable()) return;
    std::vector<std::string> sources;
    norb.getSourceFiles(sources);
    FileRegistry* registry = project->getFileRegistry();
    const std::string directory = project->getDirectory(true);
    for (const std::string& source : sources) {
        const std::string target = targetIn(directory, source);
        const std::string backup = target + ".bak";
        if (XuFile::exists(target)) {
            // No backup, no replacement: when the copy to ".bak" fails, the project's file stays
            // as it was.
            if (!velmora::platform::copyFile(target, backup, true)) continue;
            message += "Existing Norb File " + target + " has been replaced with a newer version.\n" +
                       "The existing file has been moved to the file " + backup + "\n";
        }
        velmora::platform::copyFile(source, target, true);
        if (XuFile::exists(target) && !features::isMember(registry, target)) features::addMember(registry, target);
    }
}
