// The project registry.
#include "xprojectregistry.h"

#include <algorithm>
#include <memory>

#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The second value that progress() and error() pass to postLine, so a reader of the broker can
// tell progress lines from failures.
enum { kProgress = 1, kError = 3 };

// Takes its argument by value because toBackslashes changes the string in place. Public methods
// pass incoming paths through here before find(), since find() ignores letter case but not the
// kind of slash.
std::string normalised(std::string path) {
    XuPath::toBackslashes(path);
    return path;
}

// A bare file name has no folder part and leaves the current directory as it is.
void makeFolderCurrent(const std::string& path) {
    const std::string folder = XuPath::directoryOf(path);
    if (!folder.empty()) XuPath::changeDirectory(folder);
}

}  // namespace

XProjectRegistry::XProjectRegistry(XOutputBroker* broker, XPromptRouter* router) : m_broker(broker), m_router(router) {}

// Closes projects through releaseProject, so listeners still hear the events and must outlive the
// registry. With a, b and c open and a active, releasing a activates c, b then goes without a
// change of active project, and releasing c clears the active path.
XProjectRegistry::~XProjectRegistry() {
    while (!m_projects.empty()) {
        const std::string path = m_projects.begin()->first;
        // releaseProject searches for the normalised path, while keys are stored just as
        // getPathName gives them. A key it cannot find would leave the size unchanged and the loop
        // endless, so such an entry is deleted directly.
        const std::size_t before = m_projects.size();
        releaseProject(path);
        if (m_projects.size() == before) {  // a key that no longer finds itself
            delete m_projects.begin()->second;
            m_projects.erase(m_projects.begin());
        }
    }
    // Parked projects are owned by this list and were not announced to listeners, so they go
    // without events.
    for (Pending& p : m_pending) delete p.project;
    m_pending.clear();
}

void XProjectRegistry::progress(const std::string& text) {
    if (m_broker) m_broker->postLine(XOutputBroker::NOTICE, text, kProgress);
}

void XProjectRegistry::error(const std::string& text) {
    if (m_broker) m_broker->postLine(XOutputBroker::NOTICE, text, kError);
}

template <class Call>
void XProjectRegistry::tell(Call call) {
    // A listener may unregister itself while being told.
    const std::vector<XIProjectRegistryListener*> listeners = m_listeners;
    for (XIProjectRegistryListener* l : listeners) call(l);
}

// Scans every entry because the map orders its keys by exact letters, whereas paths here match in
// any letter case. The caller normalises the path first.
XProjectRegistry::ProjectMap::const_iterator XProjectRegistry::find(const std::string& path) const {
    if (path.empty()) return m_projects.end();
    return std::find_if(m_projects.begin(), m_projects.end(),
                        [&](const auto& entry) { return XuString::equalsNoCase(entry.first, path); });
}

// The registry keeps ownership; the pointer is good only until the project is released.
XIProject* XProjectRegistry::getProject(const std::string& path) const {
    auto it = find(normalised(path));
    return it == m_projects.end() ? nullptr : it->second;
}

bool XProjectRegistry::mayReplace(const std::string& path) {
    auto it = find(path);
    if (it == m_projects.end() || !it->second->isModified()) return true;
    // Replacing the open project would drop its unsaved changes: ask first.
    // Without an answer the changes are kept.
    int answer = XPROMPT_ANSWER_NO;
    // With no router, or when no handler takes the question, answer keeps its preset NO. Only an
    // explicit YES lets the replacement go on.
    if (m_router)
        m_router->askQuestion(
            "Project '" + it->first + "' has unsaved changes.\nDiscard them and create the new project?",
            XPROMPT_YES_NO, &answer, false);
    return answer == XPROMPT_ANSWER_YES;
}

// True means the project was either registered or parked for the extender. A parked one is not yet
// found by getProject, and its listeners' events come only with finishPendingProject.
bool XProjectRegistry::createProject(const std::string& pathIn, const std::string& projectType, bool activate,
                                     bool overwrite, bool useExtender, XIProjectParams* params) {
    const std::string path = normalised(pathIn);
    progress("Creating project '" + path + "'...");
    if (!mayReplace(path)) {
        error("Project '" + path + "' has unsaved changes.  Project creation aborted.");
        return false;
    }
    // The old project is closed before the new one is built, so a failure further down leaves
    // neither open.
    if (find(path) != m_projects.end()) releaseProject(path);
    makeFolderCurrent(path);

    // The unique_ptr deletes the project on each failing return below, until release() hands it to
    // the pending list or to registerProject.
    std::unique_ptr<XIProject> project(m_factory ? m_factory->createProject() : nullptr);
    if (!project) {
        error("Unable to create requested project.");
        return false;
    }
    std::unique_ptr<XIProjectComposer> composer(m_factory->createComposer());
    if (!composer) {
        error("Unable to create requested project.");
        return false;
    }
    const bool built = composer->createProject(project.get(), path, projectType, params, overwrite);
    // The composer is done with the project here and goes before the project changes hands.
    composer.reset();
    if (!built) {
        error("Unable to create the requested project.");
        return false;
    }
    if (useExtender && m_extender) {
        progress("Pending project '" + path + "' for extension...");
        XIProject* parked = project.release();
        // Parked before extend() is called, because the extender may finish or abort the project
        // within that call, and both look it up in this list. After an abort the pointer is dead,
        // so it is not touched again below.
        m_pending.push_back({parked, activate});
        m_extender->extend(parked);
        return true;
    }
    registerProject(project.release(), activate);
    return true;
}

// Takes ownership of the project. It is filed under its own getPathName(), which also names it in
// the events.
void XProjectRegistry::registerProject(XIProject* project, bool activate) {
    const std::string key = project->getPathName();
    // Another project filed under the same path goes first, so that none is
    // lost from the map.
    auto old = m_projects.find(key);
    if (old != m_projects.end() && old->second != project) releaseProject(key);
    m_projects[key] = project;
    // Forced, so that a new project is written even when it is not marked modified. Listeners
    // therefore hear projectSaving, and projectSaved on success, before projectCreated. A failed
    // save does not undo the registration.
    saveProject(key, true);
    tell([&](XIProjectRegistryListener* l) { l->projectCreated(key); });
    if (activate || m_activePath.empty()) {
        // Clearing first keeps activateProject from returning early on an equal path. Listeners
        // hear two changes: from the old path to empty, then from empty to the new one.
        clearActiveProject();
        activateProject(key);
    }
    progress("Project created.");
}

void XProjectRegistry::finishPendingProject(XIProject* project) {
    if (!project) return;
    // Compares pointers without following them, so finishing a project that was already finished
    // or aborted does nothing.
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.project == project; });
    if (it == m_pending.end()) return;
    progress("Releasing project '" + project->getPathName() + "'...");
    // Copied out because erase invalidates the iterator. The entry goes before registration, so
    // the project never has two owners.
    const bool activate = it->activate;
    m_pending.erase(it);
    registerProject(project, activate);
}

// Deletes the parked project. Listeners are not told, as they never heard of it.
void XProjectRegistry::abortPendingProject(XIProject* project) {
    if (!project) return;
    auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Pending& p) { return p.project == project; });
    if (it == m_pending.end()) return;
    progress("Aborting project '" + project->getPathName() + "'...");
    m_pending.erase(it);
    delete project;
}

bool XProjectRegistry::loadProject(const std::string& pathIn, bool activate) {
    std::string path = pathIn;
    // A relative path is resolved before makeFolderCurrent moves the current directory, which
    // would change its meaning.
    const std::string current = XuPath::currentDirectory(true);
    if (!current.empty()) {
        std::string absolute;
        if (XuPath::makeAbsolute(path, current, absolute)) path = absolute;
    }
    path = normalised(path);
    // An open project counts as loaded: it is neither read again nor activated, even when activate
    // is set.
    if (find(path) != m_projects.end()) return true;

    progress("Loading project '" + path + "'...");
    makeFolderCurrent(path);
    std::unique_ptr<XIProject> project(m_factory ? m_factory->createProject() : nullptr);
    bool loaded = false;
    if (project) {
        std::unique_ptr<XIProjectComposer> composer(m_factory->createComposer());
        if (composer) loaded = composer->loadProject(project.get(), path);
    }
    if (!loaded) {
        error("Unable to load the requested project.");
        return false;
    }
    XIProject* opened = project.release();
    // The key comes from the loaded project and may differ from the path asked for, so an entry
    // under that key is checked separately.
    const std::string key = opened->getPathName();
    auto old = m_projects.find(key);
    if (old != m_projects.end() && old->second != opened) releaseProject(key);
    m_projects[key] = opened;
    tell([&](XIProjectRegistryListener* l) { l->projectLoaded(key); });
    if (activate || m_activePath.empty()) activateProject(key);
    progress("Project loaded.");
    return true;
}

// False when the project is not open or the write fails; true without writing when it is
// unmodified and force is off.
bool XProjectRegistry::saveProject(const std::string& pathIn, bool force) {
    const std::string path = normalised(pathIn);
    progress("Saving project '" + path + "'...");
    auto it = find(path);
    if (it == m_projects.end()) return false;
    XIProject* project = it->second;
    if (!project->isModified() && !force) return true;

    XIProjectPersister* persister = m_factory ? m_factory->getPersister("") : nullptr;
    // Sent before the outcome is known, so projectSaving may have no projectSaved after it.
    tell([&](XIProjectRegistryListener* l) { l->projectSaving(); });
    const bool saved = persister != nullptr && persister->save(project, path);
    if (saved) {
        tell([&](XIProjectRegistryListener* l) { l->projectSaved(path); });
        project->setModified(false);
    }
    // A failed write leaves the project marked modified, so that closing the
    // IDE still warns about the unsaved changes.
    return saved;
}

// Closes without looking at isModified: a caller that wants to keep unsaved changes saves or asks
// beforehand. projectReleasing comes while the project can still be looked up, projectReleased
// after it is deleted.
void XProjectRegistry::releaseProject(const std::string& pathIn) {
    const std::string path = normalised(pathIn);
    auto it = find(path);
    if (it == m_projects.end()) return;
    tell([&](XIProjectRegistryListener* l) { l->projectReleasing(path); });
    it = find(path);  // a listener may have changed the map
    if (it == m_projects.end()) return;
    // Worked out before the erase, which destroys the key it compares.
    const bool wasActive = XuString::equalsNoCase(it->first, m_activePath) && !m_activePath.empty();
    XIProject* project = it->second;
    // Out of the map before it is deleted, so no lookup can return a dead project.
    m_projects.erase(it);
    delete project;
    tell([&](XIProjectRegistryListener* l) { l->projectReleased(path); });
    if (wasActive) {
        if (m_projects.empty()) clearActiveProject();
        else activateProject(m_projects.rbegin()->first);
    }
}

// Activating the project that is already active succeeds without an event.
bool XProjectRegistry::activateProject(const std::string& pathIn) {
    const std::string path = normalised(pathIn);
    if (XuString::equalsNoCase(path, m_activePath)) return true;
    auto it = find(path);
    if (it == m_projects.end()) return false;
    // Both paths are local copies, so a listener that activates another project does not change
    // what the remaining listeners are told.
    const std::string oldPath = m_activePath;
    m_activePath = it->second->getPathName();
    const std::string newPath = m_activePath;
    tell([&](XIProjectRegistryListener* l) { l->projectActivated(oldPath, newPath); });
    return true;
}

// The event is sent even when no project was active; both paths are then empty.
void XProjectRegistry::clearActiveProject() {
    const std::string oldPath = m_activePath;
    m_activePath.clear();
    tell([&](XIProjectRegistryListener* l) { l->projectActivated(oldPath, std::string()); });
}

bool XProjectRegistry::addListener(XIProjectRegistryListener* listener) {
    if (!listener) return false;
    // A second registration is accepted but not stored, so a listener hears each event once.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    return true;
}

bool XProjectRegistry::removeListener(XIProjectRegistryListener* listener) {
    if (!listener) return false;
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
    return true;
}

// Clears only its own registration: if B has replaced A, clearing A leaves B in place.
void XProjectRegistry::clearCreationExtender(XIProjectCreationExtender* extender) {
    if (m_extender == extender) m_extender = nullptr;
}

// The factory interface's defaults for factories that keep no format names.
const std::set<std::string>& XIProjectFactory::getPersisterNames() const {
    static const std::set<std::string> none;
    return none;
}

const std::set<std::string>& XIProjectFactory::listSecondaryNames() const {
    static const std::set<std::string> none;
    return none;
}
