// The feature listeners of the peripheral library and the real-time kernel.
#include "featurelisteners.h"

#include "configuration.h"
#include "norbdata.h"
#include "optionvalues.h"
#include "tavikdata.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xoutputbroker.h"
#include "xustring.h"

namespace {

const char* const kCompilerSimulate = "_SIMULATE";
const char* const kAssemblerSimulate = "_SIMULATE=1";

Project* projectAt(const std::string& path) {
    if (path.empty()) return nullptr;
    CoreRef core;
    return dynamic_cast<Project*>(core->getProjectRegistry()->getProject(path));
}

// Runs a handler with one reference on the owner's singleton; whatever goes
// wrong inside stays inside.
template <class Owner, class Call>
void withOwner(Call call) {
    Owner* owner = Owner::acquire();
    try {
        call(owner);
    } catch (const std::exception&) {
    }
    Owner::release();
}

// Moves a project listener from the old active project to the new one and
// answers the new one (none when the listener could not be made or no
// project is active). The path of the project that holds it is kept, so
// that it can be taken off again however the project was closed.
template <class Listener>
Project* moveProjectListener(std::unique_ptr<Listener>& listener, std::string& listened, const char* failure,
                             const std::string& oldPath, const std::string& newPath) {
    if (!listener) {
        try {
            listener = std::make_unique<Listener>();
        } catch (const std::exception&) {
        }
        if (!listener) {
            CoreRef core;
            core->getOutputBroker()->postLine("Notice", failure, 3);
            return nullptr;
        }
    }
    if (Project* old = projectAt(oldPath)) old->removeListener(listener.get());
    if (!listened.empty() && !XuString::equalsNoCase(listened, oldPath))
        if (Project* held = projectAt(listened)) held->removeListener(listener.get());
    listened.clear();
    Project* project = projectAt(newPath);
    if (!project) return nullptr;
    project->addListener(listener.get());
    listened = newPath;
    return project;
}

template <class Listener>
void dropProjectListener(std::unique_ptr<Listener>& listener, const std::string& listened) {
    if (listener && !listened.empty() && XCoreConfig::exists())
        if (Project* held = projectAt(listened)) held->removeListener(listener.get());
    listener.reset();
}

// The simulation define of one tool: removed, then added again while the
// simulator is current; true when the option changed.
bool switchDefine(Configuration* cfg, const char* tool, const char* define, bool simulation) {
    std::string list;
    if (!cfg->getOption(tool, "define", list)) return false;
    const std::string before = list;
    removeDefine(list, define, 0);
    if (simulation) addDefine(list, define, 0);
    if (list == before) return false;
    cfg->setOption(tool, "define", list);
    return true;
}

}  // namespace

void acquireFeatureListeners() {
    NorbDataListener::acquire();
    TavikDataListener::acquire();
}

void releaseFeatureListeners() {
    TavikDataListener::release();
    NorbDataListener::release();
}

// ---------------------------------------------------------------------------
// The kernel

void TavikDataProjectRegistryListener::projectActivated(const std::string& oldPath, const std::string& newPath) {
    withOwner<TavikDataListener>([&](TavikDataListener* owner) { owner->onProjectActivated(oldPath, newPath); });
}

void TavikDataProjectListener::activeConfigurationChanged(const std::string& projectPath, const std::string&,
                                                          const std::string&) {
    withOwner<TavikDataListener>([&](TavikDataListener* owner) {
        if (Project* project = projectAt(projectPath)) owner->updateProject(project);
    });
}

TavikDataListener::TavikDataListener() { registerListeners(); }

TavikDataListener::~TavikDataListener() {
    dropProjectListener(projectListener, listenedProject);
    if (projectRegistryListener && XCoreConfig::exists()) {
        CoreRef core;
        core->getProjectRegistry()->removeListener(projectRegistryListener.get());
    }
}

void TavikDataListener::registerListeners() {
    projectRegistryListener = std::make_unique<TavikDataProjectRegistryListener>();
    CoreRef core;
    core->getProjectRegistry()->addListener(projectRegistryListener.get());
}

void TavikDataListener::onProjectActivated(const std::string& oldPath, const std::string& newPath) {
    Project* project = moveProjectListener(projectListener, listenedProject,
                                           "Unable to create/register TavikData project listener", oldPath, newPath);
    if (project && isTavikAvailableForCpu(project->getCpu())) updateProject(project);
}

void TavikDataListener::updateProject(Project* project) {
    Configuration* cfg = project ? project->getActiveConfiguration() : nullptr;
    if (!cfg) return;
    TavikData tavik(project->getCpu());
    tavik.readConfiguration(cfg);
    tavik.updateProjectFiles(project, cfg);
}

// ---------------------------------------------------------------------------
// The peripheral library

void NorbDataProjectRegistryListener::projectActivated(const std::string& oldPath, const std::string& newPath) {
    withOwner<NorbDataListener>([&](NorbDataListener* owner) { owner->onProjectActivated(oldPath, newPath); });
}

void NorbDataProjectListener::activeConfigurationChanged(const std::string& projectPath, const std::string&,
                                                         const std::string&) {
    withOwner<NorbDataListener>([&](NorbDataListener* owner) {
        if (Project* project = projectAt(projectPath)) owner->updateProject(project);
    });
}

void NorbDataDebugToolRegistryListener::currentToolChanged(const std::string&) {
    withOwner<NorbDataListener>([](NorbDataListener* owner) { owner->updateSimulateDefine(); });
}

void NorbDataDebugToolRegistryListener::currentToolCleared() {
    withOwner<NorbDataListener>([](NorbDataListener* owner) { owner->updateSimulateDefine(); });
}

NorbDataListener::NorbDataListener() { registerListeners(); }

NorbDataListener::~NorbDataListener() {
    dropProjectListener(projectListener, listenedProject);
    if (XCoreConfig::exists()) {
        CoreRef core;
        if (projectRegistryListener) core->getProjectRegistry()->removeListener(projectRegistryListener.get());
        if (debugToolRegistryListener) core->getDebugToolRegistry()->removeListener(debugToolRegistryListener.get());
    }
}

void NorbDataListener::registerListeners() {
    CoreRef core;
    projectRegistryListener = std::make_unique<NorbDataProjectRegistryListener>();
    core->getProjectRegistry()->addListener(projectRegistryListener.get());
    debugToolRegistryListener = std::make_unique<NorbDataDebugToolRegistryListener>();
    core->getDebugToolRegistry()->addListener(debugToolRegistryListener.get());
}

void NorbDataListener::onProjectActivated(const std::string& oldPath, const std::string& newPath) {
    Project* project = moveProjectListener(projectListener, listenedProject,
                                           "Unable to create/register NorbData project listener", oldPath, newPath);
    if (project && isNorbAvailableForCpu(project->getCpu())) updateProject(project);
}

void NorbDataListener::updateProject(Project* project) {
    Configuration* cfg = project ? project->getActiveConfiguration() : nullptr;
    if (!cfg) return;
    NorbData norb(project->getCpu());
    norb.readConfiguration(cfg);
    if (norb.isUsable()) norb.addProjectFiles(project, cfg);
    else norb.removeProjectFiles(project, cfg);
}

void NorbDataListener::updateSimulateDefine() {
    bool simulation = false;
    Project* project = nullptr;
    {
        CoreRef core;
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        simulation = tool && tool->isSimulator(true);
        XProjectRegistry* projects = core->getProjectRegistry();
        project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    }
    if (!project || !isNorbAvailableForCpu(project->getCpu())) return;
    Configuration* cfg = project->getActiveConfiguration();
    if (!cfg) return;
    if (switchDefine(cfg, tools::COMPILER, kCompilerSimulate, simulation)) project->setModified(true);
    if (switchDefine(cfg, tools::ASSEMBLER, kAssemblerSimulate, simulation)) project->setModified(true);
    updateNorbDefines(cfg, project->getCpu());
}
