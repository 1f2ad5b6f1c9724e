// The list-editing dialogs.
#include "listdialogs.h"

#include "uitoolkit.h"
#include "xustring.h"

const char* const kObjectLibraryFilter =
    "Object and Library Files (*.obj;*.o;*lib)|*.obj;*.o;*.lib|"
    "Object Files (*.obj;*.o)|*.obj;*.o|"
    "Library Files (*.lib)|*.lib||";

namespace {
IListDialogHost* g_host = nullptr;
}  // namespace

IListDialogHost* listDialogHost() { return g_host; }
void setListDialogHost(IListDialogHost* host) { g_host = host; }

// ---------------------------------------------------------------------------
// ListBoxEditorDlg

ListBoxEditorDlg::ListBoxEditorDlg(void* parentWindow, const std::string& dialogCaption,
                                   const std::string& editorCaption)
    : caption(dialogCaption), listCaption(editorCaption), parent(parentWindow) {}

ListBoxEditorDlg::~ListBoxEditorDlg() = default;

int ListBoxEditorDlg::doModal() {
    if (!g_host) return IDCANCEL;
    const int result = g_host->runListDialog(*this);
    m_view = nullptr;
    return result;
}

std::unique_ptr<ListBoxEditor> ListBoxEditorDlg::makeEditor() { return std::make_unique<ListBoxEditor>(); }

bool ListBoxEditorDlg::onInitDialog(IListDialogView& window) {
    m_view = &window;
    if (!caption.empty()) window.setCaption(caption);
    m_editor = makeEditor();
    for (const std::string& item : items) m_editor->list().add(XuString::trimmed(item, " "));
    if (!m_editor->initialize(window, IDC_LIST_EDITOR, kListEditorFlags)) {
        m_editor.reset();
        return false;
    }
    afterInitialize();
    m_editor->setWindowText(listCaption);
    return true;
}

void ListBoxEditorDlg::onOK() {
    beforeOK();
    if (!m_editor) return;
    items.clear();
    const ListBoxModel& list = m_editor->list();
    for (int i = 0; i < list.count(); ++i)
        if (!list.text(i).empty()) items.push_back(XuString::trimmed(list.text(i), " "));
    if (m_view) m_view->endDialog(IDOK);
}

void ListBoxEditorDlg::onCancel() {
    if (m_view) m_view->endDialog(IDCANCEL);
}

void ListBoxEditorDlg::onDestroy() {
    m_editor.reset();
    m_view = nullptr;
}

// ---------------------------------------------------------------------------
// DirLbDlg

DirLbDlg::DirLbDlg(void* parentWindow, const std::string& dialogCaption, const std::string& editorCaption,
                   const std::string& ok, const std::string& cancel)
    : ListBoxEditorDlg(parentWindow, dialogCaption, editorCaption), okLabel(ok), cancelLabel(cancel) {}

std::unique_ptr<ListBoxEditor> DirLbDlg::makeEditor() {
    return std::make_unique<DirBrowserListBox>(listCaption, okLabel, cancelLabel);
}

void DirLbDlg::afterInitialize() {
    if (browseFolder.empty()) browseFolder = baseDirectory;
    browser()->setBrowseFolder(browseFolder);
    browser()->setBaseDirectory(baseDirectory);
}

bool DirLbDlg::onInitDialog(IListDialogView& window) {
    if (!ListBoxEditorDlg::onInitDialog(window)) return false;
    window.setCaption(caption.empty() ? std::string("Browse for folder") : caption);
    return true;
}

void DirLbDlg::beforeOK() {
    if (!m_editor) return;
    browser()->commitPendingEdit();
    browseFolder = browser()->browseFolder();
}

// ---------------------------------------------------------------------------
// FileLbDlg

FileLbDlg::FileLbDlg(void* parentWindow, const std::string& dialogCaption, const std::string& editorCaption,
                     const std::string& ok, const std::string& cancel)
    : ListBoxEditorDlg(parentWindow, dialogCaption, editorCaption), okLabel(ok), cancelLabel(cancel) {}

std::unique_ptr<ListBoxEditor> FileLbDlg::makeEditor() {
    return std::make_unique<FileBrowserListBox>(filter, listCaption, okLabel, cancelLabel);
}

void FileLbDlg::afterInitialize() {
    if (browseFolder.empty()) browseFolder = baseDirectory;
    browser()->setBrowseFolder(browseFolder);
    browser()->setBaseDirectory(baseDirectory);
}

void FileLbDlg::beforeOK() {
    if (!m_editor) return;
    browser()->commitPendingEdit();
    browseFolder = browser()->browseFolder();
}
