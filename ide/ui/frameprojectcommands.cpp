// The main frame's project commands beyond opening and closing: New
// Project, Export and Import Project (a command script of the project),
// Add Files, Remove File, Project Settings, Manage Configurations and Set
// Active Configuration. The dialogs of the project settings and of the new
// project come through their makers; a command without one stays disabled.
#include "dialogs.h"
#include "exporter.h"
#include "fileregistry.h"
#include "fileview.h"
#include "mainframe.h"
#include "project.h"
#include "prompthandler.h"
#include "uiproject.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "workspacebar.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace {

const char* const kNoProjectToExport = "Unable to access to current project information.  Export aborted.";

std::string withScriptExtension(std::string path) {
    if (XuPath::extensionOf(path).empty()) path += ".prx";
    return path;
}

}  // namespace

// ---------------------------------------------------------------------------
// New Project

void MainFrame::onNewProject() {
    if (saveModifiedDocuments() == XPROMPT_ANSWER_CANCEL) return;
    // The dialog ends with Cancel (2), "&Finish" (1) or "&Continue" (12325).
    DialogAnswer answer;
    const int result = DialogMakers::run(ID_FILE_NEW_PROJECT, *this, answer);
    if (result != 1 && result != 12325) return;
    ProjectCreationData data;
    data.type = answer.type;
    data.parameter1 = answer.parameter1;
    data.parameter2 = answer.parameter2;
    data.option1 = true;
    data.option2 = result == 12325;
    createProject(answer.path, data);
}

// ---------------------------------------------------------------------------
// Export and import

void MainFrame::onExportProject() {
    FileDialog dialog(false, std::string(), std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      ProjectExporter::FILE_FILTER);
    dialog.title = "Export Project";
    if (!dialog.doModal()) return;
    const std::string path = withScriptExtension(dialog.getPathName());
    Project* project = activeProject();
    if (!project) {
        showMessage(kNoProjectToExport, XPROMPT_ERROR);
        return;
    }
    exportProject(path, project->getName(), std::string());
}

bool MainFrame::exportProject(const std::string& pathIn, const std::string& projectName,
                              const std::string& /*configurationName*/) {
    statusText("Exporting project...");
    const std::string path = withScriptExtension(pathIn);
    Project* project = activeProject();
    if (!project) {
        showMessage(kNoProjectToExport, XPROMPT_ERROR);
        return false;
    }
    // The exporter reads the project as the steps name it: its name, type
    // and display target, the files of no filter that are not external, then
    // each configuration's options tool by tool.
    ProjectExporter exporter;
    statusText("Exporting project: setting basic project infomation...");
    statusText("Exporting project: adding files...");
    statusText("Exporting project: setting options...");
    exporter.fill(project);
    exporter.projectName = projectName;
    if (!exporter.write(path)) {
        // A script that could not be written is no export.
        statusText("");
        showMessage("Unable to write the exported project [" + path + "].", XPROMPT_ERROR);
        return false;
    }
    statusText("Exporting project complete.");
    return true;
}

void MainFrame::onImportProject() {
    FileDialog dialog(true, std::string(), std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      ProjectExporter::FILE_FILTER);
    dialog.title = "Import Project";
    if (!dialog.doModal()) return;
    postRunCommandFile(withScriptExtension(dialog.getPathName()));
}

// ---------------------------------------------------------------------------
// Files

void MainFrame::onAddFiles() {
    Project* project = activeProject();
    if (!project) return;
    // The desktop's file dialog hands back any number of names, so it never
    // asks to try again with a larger buffer.
    FileDialog dialog(
        true, std::string(), std::string(),
        OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
        buildFileFilter(true, false));
    dialog.setControlText(IDOK, "&Add");
    dialog.title = "Add Files To Project";
    dialog.initialDirectory = project->getDirectory(true);
    if (!dialog.doModal()) return;
    std::vector<std::string> accepted, refused;
    for (const std::string& path : dialog.paths) (isValidProjectFilePath(path) ? accepted : refused).push_back(path);
    if (!refused.empty()) {
        std::string text = XuString::format(
            "Velmora was unable to add %d file(s) to the project.  For each, the file name contains unsupported "
            "characters -- ( ) $ & , + [ ]",
            static_cast<int>(refused.size()));
        if (refused.size() <= 10) {
            text += "\n\nThe unsupported files follow:\n";
            for (const std::string& path : refused) text += "    " + path + "\n";
        }
        showMessage(text, XPROMPT_ERROR);
    }
    if (m_workspaceBar && !accepted.empty()) m_workspaceBar->addFiles(accepted);
}

void MainFrame::onRemoveFile() {
    FileView* view = m_workspaceBar ? m_workspaceBar->getFileView() : nullptr;
    if (!view) return;
    for (TreeItem* item : view->tree().selectedItems()) {
        const std::string path = view->getItemPath(item);
        Project* project = activeProject();
        if (!project) continue;
        File file = project->getFileRegistry()->getFile(path);
        // Folder items are no project files.
        if (!file.checkValid() || path.find('.') == std::string::npos) continue;
        project->getFileRegistry()->removeFile(file.getPathName());
        updateAllDependencies();
    }
    view->tree().clearSelection();
}

// ---------------------------------------------------------------------------
// Settings and configurations

void MainFrame::onProjectSettings(int command) {
    if (isCommandsRunning()) return;
    DialogMakers::run(command, *this);
}

void MainFrame::onManageConfigurations() {
    if (isCommandsRunning()) return;
    DialogMakers::run(ID_BUILD_MANAGE_CONFIGURATIONS, *this);
}

void MainFrame::onSetActiveConfiguration() {
    DialogAnswer answer;
    if (DialogMakers::run(ID_BUILD_SET_CONFIGURATION, *this, answer) != IDOK) return;
    Project* project = activeProject();
    if (!project || answer.text == project->getActiveConfigurationName()) return;
    selectConfiguration(answer.text);
    project->setActiveConfiguration(answer.text);
    updateAllDependencies();
}
