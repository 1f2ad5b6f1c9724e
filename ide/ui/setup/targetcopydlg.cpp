#include "targetcopydlg.h"

#include "project.h"
#include "setupchecks.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xupath.h"

namespace {

void routerError(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, 2);
}

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool TargetSaveDlg::onOK() {
    if (!nameText.empty() && !isValidTargetName(nameText)) {
        (showError ? showError : routerError)(kNotValidTargetName);
        return false;
    }
    m_entered = nameText;
    return true;
}

TargetCopyDialog::TargetCopyDialog(Project* project, XtTarget* selectedTarget, XtTargetRegistry* registry)
    : m_project(project), m_target(selectedTarget), m_registry(registry) {}

void TargetCopyDialog::error(const std::string& text) { (showError ? showError : routerError)(text); }

void TargetCopyDialog::onInitDialog() {
    deleteSource = false;
    destProject = true;
    destDefault = destOther = false;
    if (m_target) {
        newNameText = m_target->getName();
        selectedCaption = "Use Selected Target -- " + newNameText;
        sourceSelected = true;
        sourceFile = false;
    } else {
        sourceFile = true;
        sourceSelected = false;
        selectedEnabled = false;
    }
    updateControls();
}

void TargetCopyDialog::updateControls() {
    if (sourceSelected) {
        sourceFileEnabled = false;
        newNameEnabled = true;
        deleteEnabled = true;
    } else {
        sourceFileEnabled = true;
        newNameEnabled = false;
        deleteEnabled = equalsNoCase(XuPath::extensionOf(sourceFileText), ".ttgt");
    }
    otherLocationEnabled = destOther;
    std::string errors;
    okEnabled = validateEntries(errors);
}

bool TargetCopyDialog::validateEntries(std::string& errors) const {
    bool ok = true;
    auto missing = [&](const char* line) {
        errors += line;
        ok = false;
    };
    if (sourceFile && sourceFileText.empty()) missing("Missing Source Target File Entry\n\r");
    if (destOther && otherLocationText.empty()) missing("Missing Target File Destination Entry\n\r");
    if (sourceSelected && newNameText.empty()) missing("Missing Destination Target Name\n\r");
    // The new name becomes a file name in the destination folder.
    if (sourceSelected && !newNameText.empty() && !isValidTargetName(newNameText))
        missing("Not a Valid Target Name\n\r");
    return ok;
}

void TargetCopyDialog::onSelectedTarget() {
    sourceSelected = true;
    sourceFile = false;
    updateControls();
}
void TargetCopyDialog::onTargetFile() {
    sourceFile = true;
    sourceSelected = false;
    updateControls();
}
void TargetCopyDialog::onProjectDirectory() {
    destProject = true;
    destDefault = destOther = false;
    updateControls();
}
void TargetCopyDialog::onDefaultDirectory() {
    destDefault = true;
    destProject = destOther = false;
    updateControls();
}
void TargetCopyDialog::onAnotherLocation() {
    destOther = true;
    destProject = destDefault = false;
    updateControls();
}

bool TargetCopyDialog::onOK() {
    std::string errors;
    if (!validateEntries(errors)) {
        error("Error Detected:\n\r" + errors + "Please correct this and try again");
        return false;
    }
    std::string folder;
    if (destProject && m_project) {
        folder = m_project->getDirectory(true);
    } else if (destOther) {
        // With its trailing separator the folder itself is checked, not its parent.
        folder = otherLocationText;
        XuPath::addTrailingSeparator(folder);
        if (!XuPath::directoryExists(folder)) {
            error("Destination directory specified does not exist");
            return false;
        }
    } else {
        folder = installFolder(XFOLDER_TARGETS);
    }
    XuPath::addTrailingSeparator(folder);
    if (!m_registry) return false;
    if (sourceSelected) {
        if (!m_target) return false;
        return m_registry->copyTarget(newNameText, folder, m_target, deleteSource);
    }
    if (!XuFile::exists(sourceFileText)) {
        error("Source Target File could not be located");
        return false;
    }
    return m_registry->copyTargetFile(sourceFileText, folder, deleteSource);
}
