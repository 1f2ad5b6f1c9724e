// The main frame's build commands: Build, Rebuild All, Compile/Assemble,
// Clean, Stop Build, Update All Dependencies, Export Makefile and the answer
// to the project settings' rebuild question. The build runs in the build
// system's child process; its output reaches the Build page through the
// output broker.
#include "mainframe.h"

#include "buildrun.h"
#include "debugdata.h"
#include "dialogs.h"
#include "fileregistry.h"
#include "makefile.h"
#include "option.h"
#include "outputbar.h"
#include "project.h"
#include "prompthandler.h"
#include "uiproject.h"
#include "uiseams.h"
#include "workspacebar.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xupath.h"
#include "xustring.h"

namespace {

// Returns an empty string when no project is active, which onRebuildQuestion relies on as its
// test. The core reference is held only for the length of the call.
std::string currentProjectPath() {
    CoreRef core;
    return core->getProjectRegistry()->getActiveProjectPath();
}

}  // namespace

// Sets proceed to false only when the user declines to end the session; with no session it stays
// true and nothing is asked. With askAlways false the question is skipped while commands are
// running, so an unattended run ends the session without stopping at a prompt. The preset answer
// is No.
void MainFrame::endDebugSessionFor(bool askAlways, bool& proceed) {
    proceed = true;
    if (!debuggerState()->isSessionActive()) return;
    if (askAlways || !isCommandsRunning()) {
        if (askYesNo("This debugging session will be terminated.\n\nContinue?", XPROMPT_YES_NO, XPROMPT_ANSWER_NO) !=
            XPROMPT_ANSWER_YES) {
            proceed = false;
            return;
        }
    }
    // Ending a session may take a while, so the loop below looks again every 100 ms and returns
    // only once the state reports no session. A session that needs 250 ms costs three sleeps.
    debuggerState()->endSession();
    while (debuggerState()->isSessionActive()) uiToolkit()->sleepMs(100);
}

void MainFrame::onBuild() {
    // The check for running commands sits here and in onRebuildAll, not in startProjectBuild, so a
    // direct caller of that method is not held back by it.
    if (isCommandsRunning()) return;
    startProjectBuild(false);
}

void MainFrame::onRebuildAll() {
    if (isCommandsRunning()) return;
    startProjectBuild(true);
}

void MainFrame::startProjectBuild(bool rebuild) {
    Project* project = activeProject();
    if (!project) return;
    bool proceed = true;
    endDebugSessionFor(false, proceed);
    if (!proceed) return;
    // A rebuild works by deletion: runProjectBuild always asks for BUILD_CHANGED, so files must be
    // gone for everything to be made again. A plain build of a "Static Library" also drops its
    // object files and its output first; a plain build of another type deletes nothing.
    if (rebuild || project->getType() == "Static Library") {
        const std::string path = initBuildSettings(currentProjectPath());
        if (rebuild) deleteIntermediateFiles(path, std::string());
        else cleanObjectFiles(path, std::string());
        deleteOutputFiles(path, std::string());
    }
    if (m_outputBar) m_outputBar->activatePane(PANE_BUILD, false);
    runProjectBuild();
}

void MainFrame::runProjectBuild() {
    Project* project = activeProject();
    if (!project) return;
    project->save(false);
    AppOptions* options = appOptions();
    // Without options, saving is the default, so the build sees the text now in the editors.
    if (!options || options->autoSave) saveModifiedSources();
    const std::string path = initBuildSettings(project->getPathNameForTools(true));
    buildProject(path, BUILD_CHANGED, std::string());
}

// Passes askAlways as true, so here the question about the debug session appears even while
// commands are running.
void MainFrame::onCompileFile() {
    bool proceed = true;
    endDebugSessionFor(true, proceed);
    if (!proceed) return;
    Project* project = activeProject();
    IDocument* document = getActiveDocument();
    if (!project || !document) return;
    FileRegistry* registry = project->getFileRegistry();
    const std::string path = document->getPathName();
    const std::string title = document->getTitle();
    File file = registry->getFile(path);
    if (!file.checkValid()) {
        if (askYesNo(
                XuString::format("%s \n\nFile is not part of the project.  Would you like to add it?", title.c_str()),
                XPROMPT_YES_NO, XPROMPT_ANSWER_NO) != XPROMPT_ANSWER_YES) {
            showMessage(
                XuString::format("%s\n\nCannot build file because it is not part of the project", title.c_str()),
                XPROMPT_INFORMATION);
            return;
        }
        File added(path);
        registry->addFile(added, true);
        // The lookup is repeated because a valid entry in the registry is the proof that the add
        // worked.
        file = registry->getFile(path);
        if (!file.checkValid()) {
            showMessage(std::string("Unable to add the file to the project.\n\n") +
                            "Add the file via the menu (Project | Add File...) " + "and then re-attempt the compile.",
                        XPROMPT_INFORMATION);
            return;
        }
    }
    const int type = file.getFileType();
    // A FILE_WEB file goes to the compiler only when isDraxiFamily() holds; otherwise, as for
    // other types, tool stays null and the command ends without a message.
    const char* tool = type == FILE_C || (type == FILE_WEB && isDraxiFamily()) ? "Compiler"
                       : type == FILE_ASM                                      ? "Assembler"
                                                                               : nullptr;
    if (!tool) return;
    if (document->isModified()) {
        AppOptions* options = appOptions();
        // Autosave or running commands save without asking. Otherwise the user chooses, and after
        // a No the compile still goes ahead, with the edits left unsaved.
        if ((options && options->autoSave) || isCommandsRunning()) {
            document->save();
        } else if (askYesNo(XuString::format("Save changes to %s?", title.c_str()), XPROMPT_YES_NO,
                            XPROMPT_ANSWER_YES) == XPROMPT_ANSWER_YES) {
            document->save();
        }
    }
    buildFile(initBuildSettings(currentProjectPath()), path, tool, std::string());
}

void MainFrame::onClean() {
    Project* project = activeProject();
    if (!project) return;
    WaitCursor wait;
    XStateRegistry* states = XuSingleton<XStateRegistry>::acquire();
    // The guard is a local of the whole function, so the "building" state covers both deletions
    // below.
    XStateGuard building = states->enterState("building");
    XuSingleton<XStateRegistry>::release();
    if (m_outputBar) m_outputBar->activatePane(PANE_BUILD, false);
    const Configuration* cfg = project->getActiveConfiguration();
    {
        CoreRef core;
        // With no active configuration the name is left blank, as in 'Demo - '.
        core->getOutputBroker()->postLine(
            "Build",
            XuString::format("Deleting intermediate files and output files for project '%s - %s'.",
                             project->getName().c_str(), cfg ? cfg->getName().c_str() : ""),
            1);
    }
    const std::string path = initBuildSettings(currentProjectPath());
    deleteIntermediateFiles(path, std::string());
    deleteOutputFiles(path, std::string());
}

void MainFrame::onStopBuild() { cancelBuild(initBuildSettings(currentProjectPath()), std::string()); }

void MainFrame::updateAllDependencies() {
    if (!activeProject()) return;
    WaitCursor wait;
    // Saves whatever the autoSave option says, unlike runProjectBuild, and before the workspace
    // bar starts its update.
    saveModifiedSources();
    if (m_workspaceBar) m_workspaceBar->updateAllDependencies();
}

void MainFrame::onExportMakefile() {
    // OFN_NOCHANGEDIR keeps browsing in the dialog from moving the process's current folder.
    FileDialog dialog(false, std::string(), std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      "Make Files (.mak) |*.mak||");
    if (!dialog.doModal()) return;
    std::string chosen = dialog.getPathName();
    // A name typed as "demo" becomes "demo.mak", while "demo.txt" is kept as it is.
    if (XuPath::extensionOf(chosen).empty()) chosen += ".mak";
    writeMakefile(initBuildSettings(currentProjectPath()), chosen, std::string());
    requestFilesChangedCheck();
}

void MainFrame::onRebuildQuestion(int changeAction) {
    if (currentProjectPath().empty()) return;
    const std::string path = initBuildSettings(currentProjectPath());
    // The build system's table says what the change makes stale; the
    // command language's option actions delete by the same table.
    if (!deleteForChangeAction(path, changeAction, std::string())) return;
    // CHANGE_REBUILD leads to the full deletion in startProjectBuild; other actions build on what
    // the table has just deleted.
    if (changeAction == CHANGE_REBUILD) onRebuildAll();
    else onBuild();
}

// Covers the document host's modified documents without checking whether they belong to the active
// project.
void MainFrame::saveModifiedSources() { documentHost()->saveAllModified(); }
