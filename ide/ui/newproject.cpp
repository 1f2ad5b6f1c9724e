// The New Project dialog's presenter: its lists from the CPU registry and
// the project templates, and the checks of the typed path.
#include "newproject.h"

#include <algorithm>

#include "composer.h"
#include "dialogs.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"
#include "xinstall.h"
#include "xprojectregistry.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

const char* const kNewProjectNoName = "Please enter a name for your new project.";
const char* const kNewProjectInvalidPath =
    "Invalid project path and/or name entered - path and file name expected.\n\nPlease try again.";

namespace {

std::string lowered(std::string s) { return XuString::toLower(s); }

void warn(const std::string& text) {
    CoreRef core;
    if (XPromptRouter* router = core->getPromptRouter()) router->showMessage(text, 1);
}

}  // namespace

int SortedChoice::add(const std::string& item) {
    const std::string key = lowered(item);
    auto at = std::find_if(items.begin(), items.end(), [&](const std::string& s) { return lowered(s) > key; });
    const int index = static_cast<int>(at - items.begin());
    items.insert(at, item);
    if (selected >= index) ++selected;
    return index;
}

int SortedChoice::findExact(const std::string& text) const {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (XuString::equalsNoCase(items[i], text)) return static_cast<int>(i);
    return -1;
}

int SortedChoice::findPrefix(const std::string& text) const {
    const std::string key = lowered(text);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (lowered(items[i]).compare(0, key.size(), key) == 0) return static_cast<int>(i);
    return -1;
}

std::string SortedChoice::selectedText() const {
    return selected >= 0 && selected < static_cast<int>(items.size()) ? items[static_cast<std::size_t>(selected)]
                                                                      : std::string();
}

NewProjectDlg::NewProjectDlg(void* parentWindow) : displayTarget(TargetConf::displayTarget()), parent(parentWindow) {}

void NewProjectDlg::onInitDialog() {
    // The user types the project's name behind the working folder.
    nameText = XuPath::currentDirectory(true);
    if (nameText.empty() || nameText.back() != '/') nameText += '/';

    CoreRef core;
    XCpuRegistry* cpuRegistry = core->getCpuRegistry();
    std::string family;
    if (families.items.empty() && cpuRegistry) {
        std::vector<std::string> names;
        cpuRegistry->getFamilies(cpuRegistry->getActiveFamily(), names);
        for (const std::string& name : names) families.add(name);
        if (!names.empty()) family = names.front();
    }

    {
        ProjectComposer composer;
        std::vector<std::string> types;
        if (composer.getProjectTypes(types)) {
            for (const std::string& type : types) projectTypes.add(type);
            std::string defaultType;
            composer.getDefaultType(defaultType);
            const int found = projectTypes.findPrefix(defaultType);
            projectTypes.selected = found >= 0 ? found : 0;
        }
    }

    std::string defaultCpu;
    getDefaultCpuName(defaultCpu);

    const int familyIndex = families.findExact(family);
    families.selected = familyIndex >= 0 ? familyIndex : (families.items.empty() ? -1 : 0);
    onFamilyChanged();
    const int cpuIndex = cpus.findExact(defaultCpu);
    cpus.selected = cpuIndex >= 0 ? cpuIndex : (cpus.items.empty() ? -1 : 0);

    buildTypes.clear();
    buildTypes.add(Project::TYPE_EXECUTABLE);
    buildTypes.add(Project::TYPE_STATIC_LIBRARY);
    buildTypes.selected = buildTypes.findPrefix(Project::TYPE_EXECUTABLE);
    continueEnabled = true;
    if (refresh) refresh();
}

void NewProjectDlg::onFamilyChanged() {
    const std::string family = families.selectedText();
    cpus.clear();
    CoreRef core;
    if (XCpuRegistry* cpuRegistry = core->getCpuRegistry()) {
        std::vector<std::string> names;
        cpuRegistry->getCpus(family, names);
        for (const std::string& name : names) cpus.add(name);
    }
    // The alphabetically first CPU of the family, not the default one.
    if (!cpus.items.empty()) cpus.selected = 0;
    if (refresh) refresh();
}

void NewProjectDlg::onBuildTypeChanged() {
    // A static library is made by "&Finish" alone: it has no wizard.
    continueEnabled = !XuString::equalsNoCase(buildTypes.selectedText(), Project::TYPE_STATIC_LIBRARY);
    if (refresh) refresh();
}

bool NewProjectDlg::onBrowse() {
    FileDialog dialog(true, std::string(), std::string(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                      "Project Files (*.velmoraproj)|*.velmoraproj||");
    dialog.title = "Select Project Name";
    dialog.setControlText(1, "&Select");
    {
        CoreRef core;
        XProjectRegistry* projects = core->getProjectRegistry();
        auto* active =
            projects ? dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath())) : nullptr;
        dialog.initialDirectory = active ? active->getDirectory(true) : XuPath::currentDirectory(true);
    }
    if (!dialog.doModal()) return false;
    for (const std::string& path : dialog.paths) nameText = path;
    if (refresh) refresh();
    return !dialog.paths.empty();
}

void NewProjectDlg::collectInput() {
    // Typed paths may use either separator; the system keeps "/".
    projectPath = nameText;
    std::replace(projectPath.begin(), projectPath.end(), '\\', '/');
    cpuName = cpus.selectedText();
    buildType = buildTypes.selectedText();
    projectType = projectTypes.selectedText();
}

bool NewProjectDlg::validate() {
    if (projectPath.empty()) {
        warn(kNewProjectNoName);
        return false;
    }
    const std::size_t slash = projectPath.rfind('/');
    const std::string name = slash == std::string::npos ? projectPath : projectPath.substr(slash + 1);
    // A full path: from the root, and a name that can be a file's ("." and
    // ".." name folders).
    if (projectPath.front() != '/' || name.empty() || name == "." || name == "..") {
        warn(kNewProjectInvalidPath);
        return false;
    }
    if (!isValidProjectName(name)) {
        warn(std::string("Project names may not include the following characters:\n\n") +
             Project::INVALID_NAME_CHARACTERS_TEXT + "\n\nPlease use a different name.");
        return false;
    }
    return true;
}

int NewProjectDlg::onContinue() {
    if (!continueEnabled) return 0;
    collectInput();
    return validate() ? NEWPROJ_RESULT_CONTINUE : 0;
}

int NewProjectDlg::OnOK() {
    collectInput();
    return validate() ? 1 : 0;
}
