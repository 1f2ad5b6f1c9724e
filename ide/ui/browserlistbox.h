// The list-box editors whose in-place edit has a "..." browse button:
// DirBrowserListBox collects folders (include directories) through the
// folder chooser, FileBrowserListBox files (object and library files)
// through the file dialog. What the user picks goes into the list written
// relative to the base directory (the project's folder) when there is one.
// Both derive from ListBoxDirEditor, which adds the browse button to every
// editor made from it.
#pragma once
#include <optional>
#include <string>

#include "listboxeditor.h"

class ListBoxDirEditor : public ListBoxEditor {
public:
    // The base's initialisation with the browse button added.
    bool initialize(IListBoxEditorParent& parent, int listBoxId, unsigned flags) override;
    // The folder chooser at the edit's text; the folder chosen goes into the
    // edit. The browsing subclasses replace it.
    void browse() override;
    // An open in-place edit ends as Enter would end it (Esc when empty).
    void commitPendingEdit();

    // Where browsing starts for the edit's text: the folder of the text
    // resolved against the base directory (the folder above, for a folder
    // named without a trailing separator); none for an empty text or one
    // that cannot be resolved.
    static std::optional<std::string> startFolderOf(const std::string& text, const std::string& baseDirectory);
};

class DirBrowserListBox : public ListBoxDirEditor {
public:
    DirBrowserListBox(const std::string& prompt, const std::string& okLabel, const std::string& cancelLabel);
    void browse() override;
    std::string browseFolder() const { return m_browseFolder; }
    void setBrowseFolder(const std::string& folder) { m_browseFolder = folder; }
    void setBaseDirectory(const std::string& folder) { m_baseDirectory = folder; }
    const std::string& baseDirectory() const { return m_baseDirectory; }
    const std::string& prompt() const { return m_prompt; }

private:
    std::string m_prompt;
    // The chooser has no button labels to set; kept as given.
    std::string m_okLabel, m_cancelLabel;
    std::string m_browseFolder;
    std::string m_baseDirectory;
};

class FileBrowserListBox : public ListBoxDirEditor {
public:
    // filter: descriptions and pattern lists, each followed by "|", and one
    // more "|" at the end.
    FileBrowserListBox(const std::string& filter, const std::string& dialogTitle, const std::string& okLabel,
                       const std::string& cancelLabel);
    void browse() override;
    void setFilter(const std::string& filter) { m_filter = filter; }
    const std::string& filter() const { return m_filter; }
    std::string browseFolder() const { return m_browseFolder; }
    void setBrowseFolder(const std::string& folder) { m_browseFolder = folder; }
    void setBaseDirectory(const std::string& folder) { m_baseDirectory = folder; }
    const std::string& baseDirectory() const { return m_baseDirectory; }

private:
    std::string m_filter;
    std::string m_dialogTitle;
    std::string m_okLabel, m_cancelLabel;
    std::string m_browseFolder;
    std::string m_baseDirectory;
};
