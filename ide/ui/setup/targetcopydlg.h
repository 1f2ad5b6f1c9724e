// The two target-file dialogs of the Debugger page: "Save settings" asks
// for the name of the project copy of a changed read-only default target;
// "Target Copy or Move" copies (or moves) a target or a target file into the
// project, the installation's targets folder or another folder.
//
// The presenters hold their controls' state as fields; a view mirrors them.
#pragma once
#include <functional>
#include <string>

class Project;
class XtTarget;
class XtTargetRegistry;

class TargetSaveDlg {
public:
    TargetSaveDlg(std::string directory, std::string name)
        : directoryText(std::move(directory)), nameText(std::move(name)) {}
    // Takes the typed name; the page makes no target of an empty one. A name
    // that would leave the folder is refused and keeps the dialog open.
    bool onOK();
    std::string getTargetName() const { return m_entered; }

    std::string directoryText;  // read-only edit
    std::string nameText;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    std::string m_entered;
};

class TargetCopyDialog {
public:
    TargetCopyDialog(Project* project, XtTarget* selectedTarget, XtTargetRegistry* registry);

    void onInitDialog();
    void updateControls();
    // Complete entries; otherwise false with one line per missing entry.
    bool validateEntries(std::string& errors) const;
    void onSelectedTarget();
    void onTargetFile();
    void onProjectDirectory();
    void onDefaultDirectory();
    void onAnotherLocation();
    // True (close with OK) only after a successful copy.
    bool onOK();

    // Controls.
    std::string selectedCaption;
    bool sourceSelected = false, sourceFile = false;
    bool destProject = false, destDefault = false, destOther = false;
    std::string sourceFileText, newNameText, otherLocationText;
    bool deleteSource = false;
    bool selectedEnabled = true, sourceFileEnabled = false, newNameEnabled = false, deleteEnabled = false,
         otherLocationEnabled = false, okEnabled = false;
    std::function<void(const std::string&)> showError;  // default: the prompt router

private:
    void error(const std::string& text);
    Project* m_project;
    XtTarget* m_target;
    XtTargetRegistry* m_registry;
};
