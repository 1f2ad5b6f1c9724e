// Project: construction, observers, modified state, saving, the CPU and the
// configurations.
#include "project.h"

#include <algorithm>

#include "debugdata.h"
#include "fileregistry.h"
#include "middleware.h"
#include "optionvalues.h"
#include "projectservices.h"
#include "relatedfile.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcpuregistry.h"
#include "xmlpersister.h"
#include "xoutputbroker.h"
#include "xuexception.h"
#include "xupath.h"
#include "xustring.h"

// Builds up and tears down the state of one open project and keeps its parts in step. The
// constructor creates the owned lists and registers two listeners with the target and debug-tool
// registries; the destructor undoes this in a set order. A switch of configuration runs through
// setActiveConfiguration to onActiveConfigurationChanged, which selects the target, tells the
// observers and decides whether a rebuild is due. Changes gather in m_modified and in the parts'
// own flags until a successful save clears them. Middleware data is shared by the whole process,
// not kept per project.
const char* const Project::TYPE_EXECUTABLE = "Executable";
const char* const Project::TYPE_STATIC_LIBRARY = "Static Library";
// Both name checks search for these eight characters; the text below spells out the same set and
// has to change with it.
const char* const Project::INVALID_NAME_CHARACTERS = "()$&+[],";
const char* const Project::INVALID_NAME_CHARACTERS_TEXT = "(, ), $, &, +, [, ], and comma";
const char* const Project::INCLUDE_MACRO = "$(INCLUDE)/";

void ProjectTargetRegistryListener::currentTargetChanged(const std::string& name) {
    if (m_project) m_project->activateTarget();
    projectservices::notice("Activated target '" + name + "'.", 1);
}

void ProjectDebugToolRegistryListener::currentToolChanged(const std::string& name) {
    if (m_project) m_project->activateDebugTool();
    projectservices::notice("Activated debug tool '" + name + "'.", 1);
}

Project::Project() {
    CoreRef core;
    m_pFileRegistry = std::make_unique<FileRegistry>(this);
    m_pOptionDefaults = std::make_unique<Configuration>();
    m_pConfigurations = std::make_unique<ConfigurationList>();
    m_pWatchElementList = makeWatchElementList();
    m_pRelatedFiles = std::make_unique<RelatedFileList>();
    m_pBreakpoints = acquireBreakpointList();
    // Held whatever the CPU family: events read with the project stay until
    // it is saved or closed.
    m_pIceEvents = IceEventListRef().take();
    // Registered last, once the parts exist, because a registry call reaches back into this
    // project through the listener's raw pointer.
    m_pTargetListener = std::make_unique<ProjectTargetRegistryListener>(this);
    core->getTargetRegistry()->addListener(m_pTargetListener.get());
    m_pDebugToolListener = std::make_unique<ProjectDebugToolRegistryListener>(this);
    core->getDebugToolRegistry()->addListener(m_pDebugToolListener.get());
}

namespace {
// The process-wide middleware data, made on demand for the project's CPU.
std::unique_ptr<NorbData> g_norbData;
std::unique_ptr<TavikData> g_tavikData;
}  // namespace

// Unregisters the listeners first, since they hold a raw pointer to this project; a target change
// during teardown would otherwise call into a half-destroyed object. The inner scope ends the core
// reference before the parts are freed.
Project::~Project() {
    {
        CoreRef core;
        core->getTargetRegistry()->removeListener(m_pTargetListener.get());
        core->getDebugToolRegistry()->removeListener(m_pDebugToolListener.get());
    }
    m_pTargetListener.reset();
    m_pDebugToolListener.reset();
    m_pOptionDefaults.reset();
    m_pConfigurations.reset();
    m_pFileRegistry.reset();
    m_pRelatedFiles.reset();
    if (m_pBreakpoints) {
        XIBreakpointList* breakpoints = m_pBreakpoints;
        m_pBreakpoints = nullptr;
        releaseBreakpointList(breakpoints);
    }
    m_pWatchElementList.reset();
    if (m_pIceEvents) {
        m_pIceEvents = nullptr;
        releaseIceEventList();
    }
    // This data serves the whole process, so closing one project drops it for all; norbData and
    // tavikData make it again on the next request.
    g_norbData.reset();
    g_tavikData.reset();
    m_listeners.clear();
}

// Adding a listener twice keeps one entry and still returns true; only null is refused. The list
// does not own its listeners, so each has to be removed before it is destroyed.
bool Project::addListener(IProjectListener* listener) {
    if (!listener) return false;
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    return true;
}

bool Project::removeListener(IProjectListener* listener) {
    if (listener) m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    return true;
}

template <class Call>
void Project::notify(Call call) {
    // Works on a copy, so a listener may add or remove listeners from inside its callback without
    // invalidating the loop; such changes count from the next notification.
    const std::vector<IProjectListener*> listeners = m_listeners;
    for (IProjectListener* l : listeners)
        if (l) call(l, getPathNameForTools(true));
}

// The watch list and the configurations are not asked, so a change to them shows only through
// setModified(true).
bool Project::isModified() const {
    if (m_modified) return true;
    if (m_pFileRegistry && m_pFileRegistry->isModified()) return true;
    if (m_pRelatedFiles && m_pRelatedFiles->isModified()) return true;
    if (m_pBreakpoints && m_pBreakpoints->isModified()) return true;
    if (m_pIceEvents && m_pIceEvents->isModified()) return true;
    return false;
}

void Project::setModified(bool modified) {
    // Clearing has to reach the parts too, because isModified would otherwise still report their
    // flags. Setting touches only the project's own flag.
    if (!modified) {
        if (m_pFileRegistry) m_pFileRegistry->setModified(false);
        if (m_pRelatedFiles) m_pRelatedFiles->setModified(false);
        if (m_pBreakpoints) m_pBreakpoints->setModified(false);
        if (m_pIceEvents) m_pIceEvents->setModified(false);
    }
    m_modified = modified;
}

void Project::setPathName(const std::string& pathIn) {
    CoreRef core;
    std::string path = pathIn;
    XuPath::toSlashes(path);
    XtTargetRegistry* targets = core->getTargetRegistry();
    // Has to run before m_pathName changes, as getDirectory derives the old folder from it. Going
    // from "/w/a.prj" to "/w/b.prj" removes "/w/" here, and the last line of the method adds it
    // again.
    if (!m_pathName.empty() && !XuPath::isSameFile(m_pathName, path)) targets->removeSearchPath(getDirectory(true));
    m_pathName = path;
    m_name = XuPath::fileNameOf(m_pathName, true, false);
    const std::string folder = getDirectory(true);
    m_pFileRegistry->setBaseDirectory(folder);
    m_pRelatedFiles->setBaseFolder(folder);
    if (!m_pathName.empty()) targets->addSearchPath(folder, std::string(), true, false);
}

bool Project::save(bool flag) {
    if (!isModified()) return true;
    XmlProjectPersister persister;
    const std::string path = getPathNameForTools(true);
    notify([](IProjectListener* l, const std::string& p) { l->projectSaving(p); });
    const bool saved = persister.save(this, path);
    if (saved) {
        notify([flag](IProjectListener* l, const std::string& p) { l->projectSaved(p, flag); });
        // Observers are told first, so during projectSaved the project still reports itself
        // modified.
        setModified(false);
    }
    // A failed write keeps the project modified, so its changes are not
    // taken for saved.
    return saved;
}

void Project::setCpu(const std::string& name) {
    CoreRef core;
    if (!XuString::equalsNoCase(name, m_cpu)) {
        m_cpu = name;
        setModified(true);
    }
    core->getCpuRegistry()->setCurrentCpu(m_cpu);
    // getLibrarySourceSearchPaths relies on this cached answer, so code that writes the public
    // m_cpu directly leaves it as it was.
    m_norbAvailable = isNorbInstalled() && isNorbAvailableForCpu(name);
}

bool Project::isCpuSupported(const std::string& nameIn) const {
    const std::string name = nameIn.empty() ? m_cpu : nameIn;
    if (name.empty()) return false;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    std::vector<std::string> families;
    cpus->getFamilies(cpus->getActiveFamily(), families);
    for (const std::string& family : families) {
        std::vector<std::string> names;
        cpus->getCpus(family, names);
        for (const std::string& cpu : names)
            if (XuString::equalsNoCase(cpu, name)) return true;
    }
    return false;
}

bool Project::isAssemblyOnly() const {
    return XuString::equalsNoCase(m_projectType, optionValueText(OptionValue::ProjectAssemblyOnly));
}

Configuration* Project::getOptionDefaults() const {
    if (!m_pOptionDefaults) throw XuNullObjectException("m_pOptionDefaults", "Project");
    return m_pOptionDefaults.get();
}

XIWatchElementList* Project::getWatchElementList() const {
    if (!m_pWatchElementList) throw XuNullObjectException("m_pWatchElementList", "Project");
    return m_pWatchElementList.get();
}

// Replaces the whole tool list, so options set on cfg earlier are lost; call it before giving cfg
// any of its own.
bool Project::applyOptionDefaults(Configuration* cfg) const {
    if (!m_pOptionDefaults || !cfg) return false;
    *cfg->getToolList() = *m_pOptionDefaults->getToolList();
    return true;
}

Configuration* Project::addConfiguration(const std::string& name) {
    if (!m_pConfigurations || m_pConfigurations->contains(name)) return nullptr;
    // The output paths are set after the defaults are copied, so the copied tool list cannot
    // replace them. The result is looked up again at the end because cfg is a local that ends with
    // this call.
    Configuration cfg(name);
    applyOptionDefaults(&cfg);
    cfg.setDefaultOutputPaths(name, m_name);
    if (!m_pConfigurations->add(cfg)) return nullptr;
    notify([&](IProjectListener* l, const std::string& p) { l->configurationAdded(p, name); });
    return m_pConfigurations->find(name);
}

bool Project::removeConfiguration(const std::string& name) {
    if (!m_pConfigurations) return false;
    m_pConfigurations->remove(name);
    std::vector<std::string> names;
    m_pConfigurations->getNames(names);
    // The removal comes first, so names.front() is a remaining configuration, and the search for
    // the old name in onActiveConfigurationChanged finds nothing, which skips its folder
    // comparison.
    if (!names.empty() && XuString::equalsNoCase(m_activeConfiguration, name)) setActiveConfiguration(names.front());
    notify([&](IProjectListener* l, const std::string& p) { l->configurationRemoved(p, name); });
    return true;
}

bool Project::setActiveConfiguration(const std::string& name) {
    if (!m_pConfigurations || !m_pConfigurations->find(name)) return false;
    const std::string oldName = m_activeConfiguration;
    m_activeConfiguration = name;
    onActiveConfigurationChanged(oldName, m_activeConfiguration);
    return true;
}

void Project::onActiveConfigurationChanged(const std::string& oldName, const std::string& newName) {
    selectTargetAndDebugTool();
    notify([&](IProjectListener* l, const std::string& p) { l->activeConfigurationChanged(p, oldName, newName); });
    setModified(true);
    bool forceRebuild = false;
    Core* core = Core::acquire();
    try {
        forceRebuild = core->getAppOptions()->forceRebuildNewConfig;
    } catch (const XuException&) {
    }
    Core::release();
    if (forceRebuild) {
        m_rebuildRequired = true;
    } else if (!oldName.empty() && !newName.empty()) {
        // Empty names are ruled out above because findConfiguration answers an empty name with the
        // active configuration, which would then be compared with itself.
        Configuration* before = findConfiguration(oldName);
        Configuration* after = findConfiguration(newName);
        if (before && after) {
            std::string a, b;
            before->getOption(tools::GENERAL, "outputdir", a);
            after->getOption(tools::GENERAL, "outputdir", b);
            // Two configurations that share an output folder would mix their build results, so the
            // switch asks for a rebuild. This method only sets the flag and does not clear it.
            if (XuPath::isSameFile(a, b)) m_rebuildRequired = true;
        }
    }
}

Configuration* Project::getActiveConfiguration() const {
    return m_activeConfiguration.empty() ? nullptr : findConfiguration(m_activeConfiguration);
}

Configuration* Project::findConfiguration(const std::string& name) const {
    if (!m_pConfigurations) return nullptr;
    return m_pConfigurations->find(name.empty() ? m_activeConfiguration : name);
}

void Project::copyOptionsBetweenConfigurations(const std::string& from, const std::string& to,
                                               const OptionPairs& pairs) {
    Configuration* source = findConfiguration(from);
    Configuration* target = findConfiguration(to);
    if (source && target) target->copyOptions(*source, pairs);
}

void Project::copyOptionsToConfigurations(const std::string& from, const OptionPairs& pairs) {
    std::vector<std::string> names;
    m_pConfigurations->getNames(names);
    for (const std::string& name : names)
        if (name != from) copyOptionsBetweenConfigurations(from, name, pairs);
}

// Only the first request passes a CPU to the constructor, so users call setCpu before reading from
// the data; it may still be set for another project.
NorbData* Project::norbData() {
    if (!g_norbData) g_norbData = std::make_unique<NorbData>(m_cpu);
    return g_norbData.get();
}

TavikData* Project::tavikData() {
    if (!g_tavikData) g_tavikData = std::make_unique<TavikData>(m_cpu);
    return g_tavikData.get();
}
