// The modal dialogs in which the project settings pages let the user edit a
// list of texts: ListBoxEditorDlg for plain texts (defines), DirLbDlg for
// folders (include directories) and FileLbDlg for files (object and library
// files). Each shows one list editor over the whole dialog; the caller fills
// items, runs the dialog and, on OK, takes items back (trimmed, without
// empty entries). Cancel leaves items as the caller gave them.
//
// doModal runs the dialog through the installed IListDialogHost (the window
// layer's, or a test's), which makes the window, calls onInitDialog with it
// and forwards OK (onOK) and Cancel.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "browserlistbox.h"
#include "listboxeditor.h"

// The list box of the dialogs' template.
enum : int { IDC_LIST_EDITOR = 1002 };

// The dialog's window: it makes the editor's windows over its list box.
class IListDialogView : public IListBoxEditorParent {
public:
    virtual void setCaption(const std::string& caption) = 0;
    // Closes the dialog with the result (IDOK, IDCANCEL).
    virtual void endDialog(int result) = 0;
};

class ListBoxEditorDlg;

// Runs a list dialog modally; the dialog's result.
class IListDialogHost {
public:
    virtual ~IListDialogHost() = default;
    virtual int runListDialog(ListBoxEditorDlg& dialog) = 0;
};
IListDialogHost* listDialogHost();
void setListDialogHost(IListDialogHost* host);

// The filter of the object and library files dialog.
extern const char* const kObjectLibraryFilter;

class ListBoxEditorDlg {
public:
    ListBoxEditorDlg(void* parent, const std::string& caption, const std::string& listCaption);
    virtual ~ListBoxEditorDlg();
    ListBoxEditorDlg(const ListBoxEditorDlg&) = delete;
    ListBoxEditorDlg& operator=(const ListBoxEditorDlg&) = delete;

    // IDOK or IDCANCEL (also without a host to show it).
    int doModal();
    // The window's initialisation: false when the template's list box is
    // missing.
    virtual bool onInitDialog(IListDialogView& view);
    // OK: the entries back into items and the dialog closed; nothing when
    // the list box is missing.
    virtual void onOK();
    virtual void onCancel();
    // The window goes: the editor (and its hold on the window's controls)
    // goes first.
    void onDestroy();

    ListBoxEditor* editor() { return m_editor.get(); }
    // The dialog's window while it runs.
    IListDialogView* view() { return m_view; }

    std::vector<std::string> items;
    std::string caption;
    std::string listCaption;
    // The window the dialog opens over (the program's window object), or
    // null for the main window.
    void* parent;

protected:
    // The editor of the dialog's kind.
    virtual std::unique_ptr<ListBoxEditor> makeEditor();
    // Browsing dialogs: the open edit taken as Enter takes it, and the
    // editor's browse folder kept.
    virtual void beforeOK() {}
    virtual void afterInitialize() {}

    std::unique_ptr<ListBoxEditor> m_editor;
    IListDialogView* m_view = nullptr;
};

class DirLbDlg : public ListBoxEditorDlg {
public:
    DirLbDlg(void* parent, const std::string& caption, const std::string& listCaption, const std::string& okLabel,
             const std::string& cancelLabel);
    bool onInitDialog(IListDialogView& view) override;
    DirBrowserListBox* browser() { return static_cast<DirBrowserListBox*>(m_editor.get()); }

    std::string okLabel, cancelLabel;
    std::string baseDirectory;
    std::string browseFolder;

protected:
    std::unique_ptr<ListBoxEditor> makeEditor() override;
    void afterInitialize() override;
    void beforeOK() override;
};

class FileLbDlg : public ListBoxEditorDlg {
public:
    FileLbDlg(void* parent, const std::string& caption, const std::string& listCaption, const std::string& okLabel,
              const std::string& cancelLabel);
    FileBrowserListBox* browser() { return static_cast<FileBrowserListBox*>(m_editor.get()); }

    std::string okLabel, cancelLabel;
    std::string filter;
    std::string baseDirectory;
    std::string browseFolder;

protected:
    std::unique_ptr<ListBoxEditor> makeEditor() override;
    void afterInitialize() override;
    void beforeOK() override;
};
