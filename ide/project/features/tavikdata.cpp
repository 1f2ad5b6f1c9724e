// The real-time kernel: its description file, the kernel settings of a
// configuration and what a project receives from them.
#include "tavikdata.h"

#include <algorithm>
#include <cerrno>

#include "configuration.h"
#include "featuresupport.h"
#include "fileregistry.h"
#include "optionvalues.h"
#include "project.h"
#include "xinstall.h"
#include "xupath.h"
#include "xustring.h"

namespace {

const char* const kDescriptionFile = "Tavik.config";

// The list kinds of the description: what an entry is, how entries are
// separated and which entries are kept.
enum class Keep { Always, FileExists, FolderExists };
struct ListKind {
    const char* name;
    const char* separator;
    bool path;  // relative to the installation folder
    Keep keep;
};
const ListKind kListKinds[] = {
    {"sourcefiles", ";", true, Keep::FileExists},    // copied into the project directory
    {"sourcefilesnc", ";", true, Keep::FileExists},  // used where they are installed
    {"includepath", ";", true, Keep::FolderExists}, {"library", ";", true, Keep::FileExists},
    {"obj", ";", true, Keep::FileExists},           {"defines", ",", false, Keep::Always},
    {"asmdefines", ",", false, Keep::Always},
};

const ListKind* findKind(const std::string& name) {
    for (const ListKind& k : kListKinds)
        if (name == k.name) return &k;
    return nullptr;
}

bool kept(const ListKind& kind, const std::string& entry) {
    switch (kind.keep) {
        case Keep::FileExists: return XuFile::exists(entry);
        case Keep::FolderExists: {
            // The folder itself, not only the folder it lies in.
            std::string folder = entry;
            return XuPath::directoryExists(XuPath::addTrailingSeparator(folder));
        }
        case Keep::Always: break;
    }
    return true;
}

std::string fileNameOf(const std::string& path) { return XuPath::fileNameOf(path, false, true); }

// The first element of a name among an element's children whose "name"
// attribute is the given text.
XuXmlElement namedChild(const XuXmlElement& parent, const char* element, const std::string& name) {
    std::vector<XuXmlElement> children;
    parent.getChildrenNamed(element, children);
    XuXmlElement found;
    // When several carry the same name the last one counts.
    for (const XuXmlElement& c : children)
        if (c.getAttribute("name") == name) found = c;
    return found;
}

}  // namespace

// ---------------------------------------------------------------------------
// The description

bool isTavikInstalled() { return !features::descriptionPath(kDescriptionFile).empty(); }

bool isTavikAvailableForCpu(const std::string& cpuNameIn) {
    try {
        if (!isTavikInstalled()) return false;
        std::string name = cpuNameIn.empty() ? features::currentCpuName() : cpuNameIn;
        XuString::toUpper(name);
        TavikDataImpl data(name);
        if (!data.load()) return false;
        for (const std::string& cpu : data.cpuNames)
            if (cpu == name) return true;
    } catch (const std::exception&) {
    }
    return false;
}

TavikDataImpl::TavikDataImpl(const std::string& cpu) : cpuName(cpu) {}

TavikDataImpl::~TavikDataImpl() = default;

bool TavikDataImpl::load() {
    if (!document.getRoot().isNull()) return true;
    const std::string path = features::descriptionPath(kDescriptionFile);
    if (path.empty() || features::loadDescription(document, path) != 0) {
        document.clear();
        return false;
    }
    const XuXmlElement top = document.getRoot();
    availableComponents.clear();
    std::vector<XuXmlElement> components;
    top.getChildrenNamed("component", components);
    for (const XuXmlElement& component : components) {
        std::vector<XuXmlElement> featureElements;
        component.getChildrenNamed("feature", featureElements);
        std::vector<std::string> names;
        for (const XuXmlElement& f : featureElements) names.push_back(f.getAttribute("name"));
        availableComponents.emplace(component.getAttribute("name"), names);  // the first one counts
    }
    cpuNames.clear();
    std::vector<XuXmlElement> cpus;
    top.getChild("device").getChildrenNamed("cpu", cpus);
    for (const XuXmlElement& cpu : cpus) cpuNames.push_back(cpu.getAttribute("name"));
    return true;
}

void TavikDataImpl::collectOptionValues(const XuXmlElement& scope, std::vector<std::string>& list,
                                        const std::string& kindName, bool enabled) const {
    const ListKind* kind = findKind(kindName);
    if (!kind || scope.isNull()) return;
    const XuXmlElement options = namedChild(scope, "options", enabled ? "enabled" : "disabled");
    if (options.isNull() || !options.hasChildren()) return;
    const std::string base = kind->path ? installFolder(XFOLDER_BASE, false) : std::string();
    std::vector<XuXmlElement> operations;
    options.getChildrenNamed("option", operations);
    for (const XuXmlElement& op : operations) {
        if (op.getAttribute("type") != kind->name) continue;
        const std::string name = op.getAttribute("name");
        const std::string text = name.empty() ? std::string() : options.getChild(name).getText();
        if (text.empty()) continue;
        std::vector<std::string> entries;
        for (std::string entry : features::split(text, kind->separator)) {
            const std::size_t marker = entry.find("***");
            if (marker != std::string::npos) entry.replace(marker, 3, cpuName);
            entries.push_back(base + entry);
        }
        const std::string action = op.getAttribute("change-action");
        if (action == "add") {
            for (const std::string& entry : entries) {
                if (std::find(list.begin(), list.end(), entry) != list.end()) continue;
                if (kept(*kind, entry)) list.push_back(entry);
            }
        } else if (action == "remove") {
            for (const std::string& entry : entries)
                list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        }
    }
}

std::vector<XuXmlElement> TavikDataImpl::scopes() const {
    std::vector<XuXmlElement> out;
    const XuXmlElement top = document.getRoot();
    if (top.isNull()) return out;
    out.push_back(top);
    std::vector<XuXmlElement> components;
    top.getChildrenNamed("component", components);
    for (const XuXmlElement& component : components) {
        out.push_back(component);
        std::vector<XuXmlElement> featureElements;  // the query empties what it is given
        component.getChildrenNamed("feature", featureElements);
        out.insert(out.end(), featureElements.begin(), featureElements.end());
    }
    return out;
}

std::string TavikDataImpl::enabledOptionText(const char* name) const {
    const XuXmlElement top = document.getRoot();
    if (top.isNull()) return std::string();
    return namedChild(top, "options", "enabled").getChild(name).getText();
}

void TavikDataImpl::collectSelected(const std::string& kind, std::vector<std::string>& list, bool withTop) const {
    const XuXmlElement top = document.getRoot();
    if (top.isNull()) return;
    if (withTop) collectOptionValues(top, list, kind, true);
    std::vector<XuXmlElement> components;
    top.getChildrenNamed("component", components);
    for (const XuXmlElement& component : components) {
        const std::string name = component.getAttribute("name");
        collectOptionValues(component, list, kind, isComponentSelected(name));
        std::vector<XuXmlElement> featureElements;
        component.getChildrenNamed("feature", featureElements);
        for (const XuXmlElement& f : featureElements)
            collectOptionValues(f, list, kind, isFeatureSelected(name, f.getAttribute("name")));
    }
}

// ---------------------------------------------------------------------------
// The settings of a configuration

bool TavikDataImpl::isComponentSelected(const std::string& component) const {
    return selectedComponents.count(component) != 0;
}

bool TavikDataImpl::isFeatureSelected(const std::string& component, const std::string& feature) const {
    const auto it = selectedComponents.find(component);
    if (it == selectedComponents.end()) return false;
    return std::find(it->second.begin(), it->second.end(), feature) != it->second.end();
}

void TavikDataImpl::parseSelection(const std::string& text) {
    load();
    if (availableComponents.empty() || text.empty()) return;
    selectedComponents.clear();
    for (const std::string& entry : features::split(text, ";")) {
        const std::vector<std::string> parts = features::split(entry, ":");
        // "name:" alone, no ":" or more than one: not an entry. The split
        // drops empty pieces, so the ":" itself must be checked.
        if (parts.size() != 2 || std::count(entry.begin(), entry.end(), ':') != 1) continue;
        selectedComponents.emplace(parts[0], features::split(parts[1], ","));
    }
}

std::string TavikDataImpl::selectionText() const {
    std::string text;
    for (const auto& [component, featureNames] : selectedComponents) {
        if (!text.empty()) text += ";";
        text += component + ":" + XuString::join(featureNames, ",");
    }
    return text;
}

TavikData::TavikData() : impl(std::make_unique<TavikDataImpl>(features::currentCpuName())) {}

TavikData::TavikData(const std::string& cpuName) : impl(std::make_unique<TavikDataImpl>(std::string())) {
    setCpu(cpuName.empty() ? features::currentCpuName() : cpuName);
}

TavikData::~TavikData() = default;

std::string TavikData::getCpu() const { return impl ? impl->cpuName : std::string(); }

void TavikData::setCpu(const std::string& cpuName) {
    if (!impl || cpuName == impl->cpuName) return;
    impl->cpuName = cpuName;
    if (!impl->document.getRoot().isNull()) impl->document.clear();
}

bool TavikData::readConfiguration(const Configuration* cfg) {
    if (!impl) return false;
    impl->enabled = false;
    if (!cfg) {
        impl->createNew = impl->configPi = impl->configMini = false;
        return false;
    }
    bool result = true;
    const auto readBool = [&](const char* tool, const char* key, bool& member) {
        if (!cfg->getOptionBool(tool, key, member)) {
            member = false;
            result = false;
        }
    };
    readBool(tools::LINKER, "createnew", impl->createNew);
    readBool(tools::MIDDLEWARE, "usetavik", impl->enabled);
    readBool(tools::MIDDLEWARE, "tavikconfigpi", impl->configPi);
    readBool(tools::MIDDLEWARE, "tavikconfigmini", impl->configMini);
    std::string selection;
    if (!cfg->getOption(tools::MIDDLEWARE, "tavikcomps", selection)) return false;
    impl->parseSelection(selection);
    return result;
}

bool TavikData::writeConfiguration(Configuration* cfg) const {
    if (!impl || !cfg) return false;
    bool result = cfg->setOptionBool(tools::MIDDLEWARE, "usetavik", impl->enabled);
    result = cfg->setOptionBool(tools::MIDDLEWARE, "tavikconfigpi", impl->configPi) && result;
    result = cfg->setOptionBool(tools::MIDDLEWARE, "tavikconfigmini", impl->configMini) && result;
    result = cfg->setOption(tools::MIDDLEWARE, "tavikcomps", impl->selectionText()) && result;
    return result;
}

void TavikData::setEnabled(bool on) {
    if (impl) impl->enabled = on;
}
bool TavikData::isEnabled() const { return impl && impl->enabled; }
void TavikData::setConfigPi(bool on) {
    if (impl) impl->configPi = on;
}
bool TavikData::getConfigPi() const { return impl && impl->configPi; }
void TavikData::setConfigMini(bool on) {
    if (impl) impl->configMini = on;
}
bool TavikData::getConfigMini() const { return impl && impl->configMini; }
void TavikData::setCreateNewLinkFile(bool on) {
    if (impl) impl->createNew = on;
}
bool TavikData::getCreateNewLinkFile() const { return impl && impl->createNew; }

void TavikData::addFeature(const std::string& component, const std::string& feature) {
    if (!impl || impl->availableComponents.empty()) return;
    // A name the selection text cannot hold (empty, or with one of its
    // separators) would not read back as it was chosen.
    const auto writable = [](const std::string& name) {
        return !name.empty() && name.find_first_of(";:,") == std::string::npos;
    };
    if (!writable(component) || !writable(feature)) return;
    const auto offered = impl->availableComponents.find(component);
    if (offered == impl->availableComponents.end()) return;
    if (std::find(offered->second.begin(), offered->second.end(), feature) == offered->second.end()) return;
    impl->selectedComponents[component].push_back(feature);
}

void TavikData::removeFeature(const std::string& component, const std::string& feature) {
    if (!impl) return;
    const auto it = impl->selectedComponents.find(component);
    if (it == impl->selectedComponents.end()) return;
    const auto f = std::find(it->second.begin(), it->second.end(), feature);
    if (f != it->second.end()) it->second.erase(f);
    if (it->second.empty()) impl->selectedComponents.erase(it);
}

void TavikData::getSelectedComponents(TavikComponentMap& out) {
    out.clear();
    if (!impl) return;
    impl->load();
    out = impl->selectedComponents;
}

void TavikData::getAvailableComponents(TavikComponentMap& out) {
    out.clear();
    if (!impl) return;
    impl->load();
    out = impl->availableComponents;
}

// ---------------------------------------------------------------------------
// What a project receives

void TavikData::updateProjectFiles(Project* project, Configuration* cfg) {
    if (!impl || !project) return;
    if (!cfg) cfg = project->getActiveConfiguration();
    if (!cfg) return;
    if (impl->enabled) impl->addProjectFiles(project);
    else impl->removeProjectFiles(project);
}

void TavikDataImpl::addProjectFiles(Project* project) {
    std::vector<std::string> copies, references;
    collectSelected("sourcefiles", copies, true);
    collectSelected("sourcefilesnc", references, true);
    FileRegistry* registry = project->getFileRegistry();
    const std::string directory = project->getDirectory(true);
    // Files the kernel adds on every activation are no change of the
    // user's; what the user changed before stays to be saved.
    const bool wasModified = project->isModified();
    std::vector<features::CopyFailure> failures;
    for (const std::string& source : copies) {
        const std::string target = directory + fileNameOf(source);
        features::copyIfMissing(source, target, failures);
        if (XuFile::exists(target) && !features::isMember(registry, target)) features::addMember(registry, target);
    }
    for (const std::string& source : references) {
        const std::string name = fileNameOf(source);
        bool named = false;
        for (const std::string& path : registry->getFileList())
            if (XuString::equalsNoCase(fileNameOf(path), name) && features::isMember(registry, path)) named = true;
        if (named) continue;
        const std::string local = directory + name;
        if (XuFile::exists(local)) features::addMember(registry, local);
        else if (XuFile::exists(source)) features::addMember(registry, source);
        else failures.emplace_back(source, ENOENT);
    }
    features::reportCopyFailures(failures);
    if (!wasModified) project->setModified(false);
}

void TavikDataImpl::removeProjectFiles(Project* project) {
    FileRegistry* registry = project->getFileRegistry();
    bool removed = false;
    for (const XuXmlElement& scope : scopes()) {
        for (const char* kind : {"sourcefiles", "sourcefilesnc"}) {
            std::vector<std::string> list;
            collectOptionValues(scope, list, kind, true);
            collectOptionValues(scope, list, kind, false);
            for (const std::string& entry : list)
                if (registry->removeFilesNamed(fileNameOf(entry))) removed = true;
        }
    }
    if (!project->isModified()) project->setModified(removed);
}

void TavikDataImpl::removeDefines(std::string& defineList, const char* kind) const {
    for (const XuXmlElement& scope : scopes()) {
        std::vector<std::string> list;
        collectOptionValues(scope, list, kind, true);
        collectOptionValues(scope, list, kind, false);
        for (const std::string& define : list) removeDefine(defineList, define, 0);
    }
}

void TavikDataImpl::updateCompilerDefines(std::string& defineList) {
    load();
    removeDefines(defineList, "defines");
    if (!enabled) return;
    std::vector<std::string> list;
    collectOptionValues(document.getRoot(), list, "defines", true);
    const std::string mini = enabledOptionText("tavikminidefine");
    if (!configMini) {
        const auto it = std::find(list.begin(), list.end(), mini);
        if (it != list.end()) list.erase(it);
    }
    collectSelected("defines", list, false);
    for (const std::string& define : list) addDefine(defineList, define, 0);
}

void TavikDataImpl::updateAssemblerDefines(std::string& defineList) {
    load();
    removeDefines(defineList, "asmdefines");
    if (!enabled) return;
    std::vector<std::string> list;
    collectSelected("asmdefines", list, true);
    for (const std::string& define : list) addDefine(defineList, define, 0);
}

void TavikDataImpl::getIncludePaths(std::vector<std::string>& list) const {
    if (enabled) collectSelected("includepath", list, true);
}

void TavikDataImpl::getLibraries(std::vector<std::string>& out) const {
    if (!enabled) return;
    std::vector<std::string> list;
    collectSelected("obj", list, true);
    collectOptionValues(document.getRoot(), list, "library", true);
    // One of the two debug libraries: the PI one with configPi, else the
    // other.
    const std::string unwanted = fileNameOf(enabledOptionText(configPi ? "debugnpilib" : "debugpilib"));
    if (!unwanted.empty()) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (fileNameOf(*it) == unwanted) {
                list.erase(it);
                break;
            }
    }
    collectSelected("library", list, false);
    out.insert(out.end(), list.begin(), list.end());
}

void TavikData::updateCompilerDefines(std::string& defineList, const std::string&) {
    if (impl) impl->updateCompilerDefines(defineList);
}

void TavikData::updateAssemblerDefines(std::string& defineList, const std::string&) {
    if (impl) impl->updateAssemblerDefines(defineList);
}

void TavikData::getIncludePaths(std::vector<std::string>& list) const {
    list.clear();
    if (impl) impl->getIncludePaths(list);
}

void TavikData::getLibraries(std::vector<std::string>& list) const {
    if (impl) impl->getLibraries(list);
}

void updateTavikDefines(Configuration* cfg, const std::string& cpuNameIn) {
    if (!cfg) return;
    try {
        const std::string cpuName = cpuNameIn.empty() ? features::currentCpuName() : cpuNameIn;
        if (cpuName.empty()) return;
        TavikData tavik;
        tavik.setCpu(cpuName);
        tavik.readConfiguration(cfg);
        std::string list;
        if (cfg->getOption(tools::COMPILER, "define", list)) {
            tavik.updateCompilerDefines(list, cfg->optionText(tools::COMPILER, "model"));
            cfg->setOption(tools::COMPILER, "define", list);
        }
        if (cfg->getOption(tools::ASSEMBLER, "define", list)) {
            tavik.updateAssemblerDefines(list, cfg->optionText(tools::COMPILER, "model"));
            cfg->setOption(tools::ASSEMBLER, "define", list);
        }
        tavik.writeConfiguration(cfg);
    } catch (const std::exception&) {
        // A description that cannot be used leaves the configuration as it is.
    }
}
