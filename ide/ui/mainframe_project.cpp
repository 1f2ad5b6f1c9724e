// The main frame's project operations: opening, closing and creating
// projects, the project commands of the File menu, the recent-project list
// and the configuration combo of the Build tool bar.
#include "mainframe.h"

#include <cstdio>
#include <filesystem>

#include "composer.h"
#include "dialogs.h"
#include "project.h"
#include "prompthandler.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "xmlpersister.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xdebugtoolregistry.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// The state is read between acquire and release, and each acquire needs its release, so there must
// be no early return in between.
bool stateActive(const char* name) {
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    const bool on = states->isStateActive(name);
    XuSingleton<XStateRegistry>::release();
    return on;
}

// The project file a path names: the project's extension added when it has
// none, as the project's creation adds it.
std::string withProjectExtension(std::string path) {
    // Slashes are made uniform first, then the extension is looked for in the file name alone, so
    // a dot in a folder's name does not count as one. A path that already has an extension keeps
    // it.
    XuPath::toSlashes(path);
    if (XuPath::extensionOf(XuPath::fileNameOf(path, true, true)).empty()) path += XmlProjectPersister::FILE_EXTENSION;
    return path;
}

// The outermost folder of an absolute path that is not there yet; "" when
// the whole path is.
std::string outermostMissingFolder(const std::string& folder) {
    // Climbs from the folder towards the root and remembers the last level that does not exist. If
    // C:/work exists, C:/work/a/b gives C:/work/a. A relative path ends the loop at once and gives
    // "".
    std::error_code ec;
    std::filesystem::path missing;
    for (std::filesystem::path at = std::filesystem::path(folder).lexically_normal();
         !at.empty() && at.is_absolute() && !std::filesystem::exists(at, ec); at = at.parent_path()) {
        missing = at;
        // A root is its own parent, so without this break a drive that is not there would keep the
        // loop running forever.
        if (at == at.parent_path()) break;
    }
    return missing.string();
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening, closing and creating

bool MainFrame::openProject(const std::string& path) {
    // Refused while a build runs. onOpenProject and onRecentProject have already asked about
    // modified documents when they get here, so closeProject is told not to ask again; it still
    // asks about a running debugger and a modified project.
    if (stateActive("building")) return false;
    WaitCursor wait;
    CoreRef core;
    if (!core->getProjectRegistry()->getActiveProjectPath().empty()) closeProject(false);
    return core->getProjectRegistry()->loadProject(path, true);
}

// Asks about the debugger, then the documents, then the project, and releases the project at the
// end. A refusal at any question returns with the project still open, but a debug session ended by
// then stays ended.
void MainFrame::closeProject(bool askDocuments) {
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    if (projects->getActiveProjectPath().empty()) return;
    if (debuggerState()->isSessionActive()) {
        // While commands run nobody is asked, and the session ends straight away.
        if (!isCommandsRunning() && askYesNo("This command will stop the debugger.  Continue?", XPROMPT_YES_NO,
                                             XPROMPT_ANSWER_YES) != XPROMPT_ANSWER_YES)
            return;
        debuggerState()->endSession();
    }
    if (askDocuments && saveModifiedDocuments() == XPROMPT_ANSWER_CANCEL) return;
    if (Project* project = activeProject(); project && project->isModified()) {
        const int answer = askYesNo(
            XuString::format("Project \"%s\" has been modified.  Do you want to save it?", project->getName().c_str()),
            XPROMPT_YES_NO_CANCEL, XPROMPT_ANSWER_YES);
        if (answer == XPROMPT_ANSWER_CANCEL) return;
        // Yes saves before the release. No falls through, and the project is released with its
        // changes unsaved.
        if (answer == XPROMPT_ANSWER_YES) project->save(false);
    }
    WaitCursor wait;
    projects->releaseProject(projects->getActiveProjectPath());
}

// Deletes a fixed set of names beside the project file. For C:/work/demo.velmoraproj these include
// C:/work/demo.map and C:/work/demo_Debug.mak, while source files are left alone. A bare file name
// is taken to lie in the current directory. A file that does not exist is no error.
bool MainFrame::deleteProjectFiles(const std::string& path) {
    std::string folder = XuPath::directoryOf(path, true);
    if (folder.empty()) folder = XuPath::currentDirectory(true);
    XuPath::addTrailingSeparator(folder);
    std::string base = XuPath::fileNameOf(path, true, false);
    // The project's own files, named by its base name.
    for (const char* suffix : {".lod", ".map", ".velmoraproj", ".wsp", "_Debug.mak", "_Release.mak"})
        std::remove((folder + base + suffix).c_str());
    return true;
}

bool MainFrame::createProject(const std::string& path, const ProjectCreationData& data) {
    if (!isCommandsRunning() && XuFile::exists(path)) {
        // The offered answer is No, since Yes deletes the old project's files before the new
        // project is made.
        const int answer = askYesNo(XuString::format("Project \"%s\" already exists.  Replace?.\n", path.c_str()),
                                    XPROMPT_YES_NO, XPROMPT_ANSWER_NO);
        if (answer != XPROMPT_ANSWER_YES) return false;
        if (!deleteProjectFiles(path)) {
            CoreRef core;
            core->getOutputBroker()->postLine(
                "Notice", XuString::format("Unable to create project - \"%s\" already exists.\n", path.c_str()), 3);
            return false;
        }
    }
    WaitCursor wait;
    CoreRef core;
    XProjectRegistry* projects = core->getProjectRegistry();
    // The open project stays open until the new one is finished: Cancel in
    // the wizard keeps it as it was. Only a project made over the open one's
    // own file (whose files are gone already) closes it now.
    const std::string active = projects->getActiveProjectPath();
    // The extension is added before comparing, so a path given without one still matches the open
    // project's file.
    if (!active.empty() && XuPath::isSameFile(active, withProjectExtension(path))) closeProject(false);
    // Must be noted before createProject runs: once the project's folders are made, nothing would
    // tell them from folders that were there before. The current directory is kept so that a
    // failed creation can return to it.
    m_creation = ProjectCreation{outermostMissingFolder(XuPath::directoryOf(withProjectExtension(path))),
                                 XuPath::currentDirectory()};
    ProjectParams params(data.parameter1, data.parameter2);
    // An existing file was asked about above (or is replaced while commands
    // run); the frame's extender then runs the wizard on the parked project.
    if (!projects->createProject(path, data.type, data.option1, true, true, &params)) {
        // Takes back the folders noted above and returns to the earlier directory.
        dropPendingCreation();
        return false;
    }
    return true;
}

// Undoes an unfinished creation from what m_creation noted. With an empty madeFolder the project's
// folder existed before, possibly with the user's files in it, so nothing is deleted.
void MainFrame::dropPendingCreation() {
    // Everything below a folder that was not there before is the
    // creation's own.
    if (!m_creation.madeFolder.empty()) {
        std::error_code ec;
        // With the error code a file that cannot be deleted does not throw, and the remaining
        // steps still run.
        std::filesystem::remove_all(m_creation.madeFolder, ec);
    }
    if (!m_creation.previousFolder.empty()) XuPath::changeDirectory(m_creation.previousFolder);
    // Clearing the record makes a second call do nothing, so a folder made later under the same
    // name is not deleted.
    m_creation = ProjectCreation();
}

bool MainFrame::runNewProjectWizard(XIProject* project) {
    // The wizard's pages come with their own part; without it a new project
    // stands as its template made it.
    if (IWizardRunner* runner = wizardRunner()) return runner->runNewProjectWizard(*this, project);
    return true;
}

// The front of the list is the project added last, because addRecentProject puts new paths there.
// Nothing happens if the option is off or the list is empty.
void MainFrame::reopenLastProject() {
    AppOptions* options = appOptions();
    if (options && options->loadLastProject && !m_recentProjects.empty()) openProject(m_recentProjects.front());
}

// ---------------------------------------------------------------------------
// File menu project commands

void MainFrame::onOpenProject() {
    // Documents are settled before the dialog appears. Cancel gives up the command, while No goes
    // on with the edits unsaved.
    if (saveModifiedDocuments() == XPROMPT_ANSWER_CANCEL) return;
    if (isCommandsRunning() || stateActive("building")) return;
    // Three pairs of label and pattern; the lone bar at the end doubles the one before it and so
    // closes the list.
    const std::string filter = std::string("Velmora Project Files (*") + ".velmoraproj" + ")|*" + ".velmoraproj" + "|" +
                               "Velmora Project Files (*" + ".pro" + ")|*" + ".pro" + "|" + "All Files (*.*)|*.*|" +
                               "|";
    FileDialog dialog(true, std::string(), std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      filter);
    dialog.title = "Open Project";
    if (!dialog.doModal()) return;
    WaitCursor wait;
    openProject(dialog.getPathName());
}

void MainFrame::onSaveProject() {
    Project* project = activeProject();
    if (!project) return;
    // Marked as modified first, so save meets a changed project even if nothing was edited since
    // the last save. The debug tool and target settings are saved along with it.
    project->setModified(true);
    project->save(false);
    CoreRef core;
    core->getDebugToolRegistry()->saveAll(false);
    core->getTargetRegistry()->saveAll(false);
}

void MainFrame::onSaveAll() {
    if (!activeProject()) return;
    onSaveProject();
    CoreRef core;
    core->getDebugToolRegistry()->saveAll(false);
    core->getTargetRegistry()->saveAll(false);
}

void MainFrame::onCloseProject() { closeProject(true); }

// ---------------------------------------------------------------------------
// Recent projects

bool MainFrame::onRecentProject(int command) {
    // False means that a build is running, the user cancelled, or the project did not load. A
    // command that matches no entry returns true without doing anything.
    if (stateActive("building")) return false;
    if (saveModifiedDocuments() == XPROMPT_ANSWER_CANCEL) return false;
    // With a project open, the first entry is taken to be that project, and it is not loaded
    // again.
    if (isProjectOpen() && command == ID_RECENT_PROJECT_FIRST) return true;
    const int index = command - ID_RECENT_PROJECT_FIRST;
    // The disabled placeholder of an empty menu has the first command's number too; its index 0 is
    // not below the list's size of 0, so it ends here.
    if (index < 0 || index > 7 || static_cast<std::size_t>(index) >= m_recentProjects.size()) return true;
    return openProject(m_recentProjects[static_cast<std::size_t>(index)]);
}

// Command numbers follow the list's order, which lets onRecentProject turn a command back into an
// index. The third path gets the first number plus 2 and the label "&3" with its path. While
// commands run the entries are disabled.
std::vector<MenuEntry> MainFrame::updateRecentProjectsMenu() {
    std::vector<MenuEntry> entries;
    const bool grayed = isCommandsRunning();
    int n = 0;
    for (const std::string& path : m_recentProjects) {
        entries.push_back({ID_RECENT_PROJECT_FIRST + n, XuString::format("&%d %s", n + 1, path.c_str()), !grayed});
        ++n;
    }
    if (entries.empty()) entries.push_back({ID_RECENT_PROJECT_FIRST, "&Projects", false});
    return entries;
}

// Earlier copies are removed without regard to case before the new path goes to the front: adding
// "b" to A, B, C gives b, A, C. The iterator advances by itself only when nothing was erased, as
// erase already returns the next element.
void MainFrame::addRecentProject(const std::string& path) {
    for (auto it = m_recentProjects.begin(); it != m_recentProjects.end();)
        it = XuString::equalsNoCase(*it, path) ? m_recentProjects.erase(it) : it + 1;
    m_recentProjects.push_front(path);
    while (m_recentProjects.size() > kRecentProjects) m_recentProjects.pop_back();
}

// Without options the present list stays. Empty entries are skipped, so the list can be shorter
// than RPCount. The limit of kRecentProjects is not applied here but at the next addRecentProject.
void MainFrame::loadRecentProjects() {
    AppOptions* options = appOptions();
    if (!options) return;
    const bool registry = !options->hasIniFile();
    const int count = options->getInt("RecentProjects", "RPCount", 0, registry, std::string());
    m_recentProjects.clear();
    for (int n = 0; n < count; ++n) {
        const std::string path = options->getString("RecentProjects", XuString::format("RP_%02d", n), std::string(),
                                                    registry, std::string());
        if (!path.empty()) m_recentProjects.push_back(path);
    }
}

// The keys run from RP_00 in list order. Higher keys left from a longer list are not removed, but
// RPCount keeps loadRecentProjects from reading them.
void MainFrame::saveRecentProjects() {
    AppOptions* options = appOptions();
    if (!options) return;
    const bool registry = !options->hasIniFile();
    options->setInt("RecentProjects", "RPCount", static_cast<int>(m_recentProjects.size()), registry, std::string());
    int n = 0;
    for (const std::string& path : m_recentProjects)
        options->setString("RecentProjects", XuString::format("RP_%02d", n++), path, registry, std::string());
}

// ---------------------------------------------------------------------------
// The configuration combo

void MainFrame::fillConfigurationCombo() {
    // Without a project the combo keeps its contents. The active configuration is selected last,
    // once its entry is in the list.
    Project* project = activeProject();
    if (!project) return;
    if (m_view && m_view->hasConfigCombo()) {
        m_view->clearConfigCombo();
        std::vector<std::string> names;
        project->getConfigurations()->getNames(names);
        for (const std::string& name : names)
            if (Configuration* cfg = project->getConfigurations()->find(name))
                m_view->appendConfigCombo(cfg->getName());
    }
    selectConfiguration(project->getActiveConfigurationName());
}

void MainFrame::addConfigurationToCombo(const std::string& name) {
    if (m_view && m_view->hasConfigCombo()) m_view->appendConfigCombo(name);
}

void MainFrame::selectConfiguration(const std::string& name) {
    if (m_view && m_view->hasConfigCombo()) m_view->selectConfigCombo(name);
}

void MainFrame::onConfigurationComboSelect() {
    if (!m_view) return;
    const std::string name = m_view->configComboSelection();
    // The choice is passed to the project alone, since the combo already shows it.
    if (Project* project = activeProject()) project->setActiveConfiguration(name);
}
