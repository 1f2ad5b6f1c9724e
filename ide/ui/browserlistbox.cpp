// Browsing for folders and files from the list editors' in-place edit.
#include "browserlistbox.h"

#include "dialogs.h"
#include "uitoolkit.h"
#include "xupath.h"
#include "xustring.h"

// ---------------------------------------------------------------------------
// ListBoxDirEditor

bool ListBoxDirEditor::initialize(IListBoxEditorParent& parent, int listBoxId, unsigned editorFlags) {
    // The browse flag is or-ed in, so the caller's other flags stay and no caller can leave the
    // button out.
    return ListBoxEditor::initialize(parent, listBoxId, editorFlags | flagBrowse);
}

void ListBoxDirEditor::browse() {
    if (!m_view) return;
    // The chooser gets the edit's text as it stands, without the resolving that startFolderOf does
    // for the two subclasses.
    DirSelectDlg chooser(DirSelectDlg::MODE_FILE_DIALOG, "Select Directory", m_view->editText());
    if (chooser.doModal() == IDOK) {
        m_view->setEditText(chooser.getPath());
        // With the whole path selected, the next typed character replaces it. Nothing is written
        // to the list here: the edit stays open.
        m_view->selectAllEditText();
    }
    m_view->focusEdit();
}

void ListBoxDirEditor::commitPendingEdit() { commitEdit(); }

// For example, "inc/sub" under the base "C:/proj" is resolved first and then cut to its folder, so
// browsing starts in inc, not in sub.
std::optional<std::string> ListBoxDirEditor::startFolderOf(const std::string& text, const std::string& baseDirectory) {
    if (text.empty()) return std::nullopt;
    std::string path = text;
    XuPath::toSlashes(path);
    std::string resolved;
    if (XuPath::isAbsolute(path, false, false, true)) {
        // An empty result counts as a failure even when makeAbsolute reports success.
        resolved = path;
    } else if (!XuPath::makeAbsolute(path, baseDirectory, resolved) || resolved.empty()) {
        return std::nullopt;
    }
    const std::string folder = XuPath::directoryOf(resolved, false);
    // No folder part gives nullopt rather than an empty string, so that the caller's own fallback
    // applies.
    if (folder.empty()) return std::nullopt;
    return folder;
}

// ---------------------------------------------------------------------------
// DirBrowserListBox

DirBrowserListBox::DirBrowserListBox(const std::string& prompt, const std::string& okLabel,
                                     const std::string& cancelLabel)
    : m_prompt(prompt), m_okLabel(okLabel), m_cancelLabel(cancelLabel) {}

void DirBrowserListBox::browse() {
    // An open edit is required because the current entry, the one being edited, is what the choice
    // replaces.
    if (!m_view || !isEditing()) return;
    const std::optional<std::string> start = startFolderOf(m_view->editText(), m_baseDirectory);
    DirSelectDlg chooser(DirSelectDlg::MODE_BROWSE, m_prompt, start ? *start : std::string());
    if (chooser.doModal() != IDOK) {
        m_view->focusEdit();
        return;
    }
    std::string folder = chooser.getPath();
    if (!m_baseDirectory.empty()) {
        // Only a path made relative loses its trailing separators; without a base directory the
        // chooser's path is stored unchanged.
        folder = XuPath::makeRelative(folder, m_baseDirectory);
        XuString::trimRight(folder, "/\\");
    }
    const int current = list().current();
    const uint32_t data = list().data(current);
    // The new entry goes in before the old one is removed, which pushes the old one down by one:
    // with current 2 the folder lands at 2 and the old text at 3, which is at + 1. The data value
    // is read beforehand and carried over to the new entry.
    const int at = insertEntry(current, folder, data);
    removeEntry(at + 1);
    list().setCurrent(at);
    endEdit();
    list().clearSelection();
    list().setSelected(at, true);
    list().setCurrent(at);
    m_view->listChanged();
    // This comes last, when the new entry is the only selected one and the view knows of the
    // changed list.
    editSelected(std::nullopt);
}

// ---------------------------------------------------------------------------
// FileBrowserListBox

FileBrowserListBox::FileBrowserListBox(const std::string& filter, const std::string& dialogTitle,
                                       const std::string& okLabel, const std::string& cancelLabel)
    : m_filter(filter), m_dialogTitle(dialogTitle), m_okLabel(okLabel), m_cancelLabel(cancelLabel) {}

void FileBrowserListBox::browse() {
    if (!m_view || !isEditing()) return;
    FileDialog dialog(true, "", "", OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      m_filter);
    // The "&" makes the label's first letter its keyboard mnemonic. An empty label leaves the
    // dialog's own text.
    if (!m_okLabel.empty()) dialog.setControlText(IDOK, "&" + m_okLabel);
    if (!m_cancelLabel.empty()) dialog.setControlText(IDCANCEL, "&" + m_cancelLabel);
    if (!m_dialogTitle.empty()) dialog.title = m_dialogTitle;
    const std::optional<std::string> start = startFolderOf(m_view->editText(), m_baseDirectory);
    // When the edit's text gives no folder, browsing starts where the last files were picked.
    dialog.initialDirectory = start ? *start : m_browseFolder;
    if (!dialog.doModal()) {
        m_view->focusEdit();
        return;
    }
    WaitCursor wait;
    const int current = list().current();
    int at = current;
    int inserted = 0;
    for (const std::string& path : dialog.paths) {
        const std::string entry = m_baseDirectory.empty() ? path : XuPath::makeRelative(path, m_baseDirectory);
        // Adding the running count keeps the files in the dialog's order: with current 2, three
        // files land at 2, 3 and 4, and the edited entry moves down to 5, which is current +
        // inserted.
        at = insertEntry(current + inserted, entry);
        ++inserted;
    }
    // Without a file the edited entry must stay, as nothing would replace it.
    if (inserted == 0) return;
    removeEntry(current + inserted);
    list().setCurrent(at);
    endEdit();
    list().clearSelection();
    list().setSelected(at, true);
    list().setCurrent(at);
    m_view->listChanged();
    editSelected(std::nullopt);
    // The last file inserted is read back from the list, where it may be relative, so it is made
    // absolute before its folder is remembered. If that fails, the folder comes from the stored
    // text.
    std::string resolved = list().text(at);
    if (!m_baseDirectory.empty()) {
        std::string absolute;
        if (XuPath::makeAbsolute(resolved, m_baseDirectory, absolute)) resolved = absolute;
    }
    m_browseFolder = XuPath::directoryOf(resolved, false);
}
