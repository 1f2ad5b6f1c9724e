// The Help menu's windows over their presenters: the help book opened by
// the window toolkit's HTML help controller (one controller for the run,
// the book added once), the hot-key list (a report list sorted by a click
// on its header, Copy putting the table on the clipboard) and the About box
// (its component list filled while the tools answer).
#include "shellwindowswx.h"

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdlg.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/weakref.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

#include "aboutdlg.h"
#include "commandtable.h"
#include "customizewx.h"
#include "helpbrowser.h"
#include "hotkeyhelp.h"
#include "hotkeywindowwx.h"
#include "uiseams.h"

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

wxWindow* topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

// The help window in a window group of its own. It is a dialog that holds
// no one else's input: the toolkit's help frame took the keyboard and mouse
// for itself (a grab, in a loop of its own) whenever a modal dialog was up,
// so that the Project Settings that asked for help went dead until the help
// was closed. A modal dialog's grab holds only the windows of its own
// group: in a group of its own the help window takes clicks beside it, and
// the dialog beside the help. GTK is in the process already (the window
// library runs on it): its two functions are looked up there rather than
// linked.
void ownWindowGroup(wxWindow* window) {
    using GroupNew = void* (*)();
    using GroupAdd = void (*)(void* group, void* window);
    using Unref = void (*)(void* object);
    const auto groupNew = reinterpret_cast<GroupNew>(dlsym(RTLD_DEFAULT, "gtk_window_group_new"));
    const auto groupAdd = reinterpret_cast<GroupAdd>(dlsym(RTLD_DEFAULT, "gtk_window_group_add_window"));
    const auto unref = reinterpret_cast<Unref>(dlsym(RTLD_DEFAULT, "g_object_unref"));
    void* handle = window ? static_cast<void*>(window->GetHandle()) : nullptr;
    if (!groupNew || !groupAdd || !handle) return;
    void* group = groupNew();
    groupAdd(group, handle);
    // The window keeps the group alive.
    if (unref) unref(group);
}

// The toolkit's controller, told when its window goes without it: the
// window goes with its parent or with the window library at its end, and a
// controller that still points at it would close it again.
class HelpController : public wxHtmlHelpController {
public:
    using wxHtmlHelpController::wxHtmlHelpController;
    void windowGone() {
        m_helpWindow = nullptr;
        m_helpDialog = nullptr;
        m_helpFrame = nullptr;
    }

protected:
    // The dialog laid out before the toolkit first places it. The pages of
    // its notebook (contents, index, search) are sized by the toolkit, and
    // the lists in them only once a page has its size: at the first show
    // the toolkit would place the lists at the few pixels they were made
    // with, less than their scroll bars need, and GTK would report each as
    // a critical. Each page is given the notebook's size and laid out
    // first; the toolkit's own sizes follow at once.
    wxHtmlHelpDialog* CreateHelpDialog(wxHtmlHelpData* data) override {
        wxHtmlHelpDialog* dialog = wxHtmlHelpController::CreateHelpDialog(data);
        if (dialog) {
            dialog->Layout();
            layOutPages(dialog);
        }
        return dialog;
    }

private:
    static void layOutPages(wxWindow* window) {
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(window)) {
            for (size_t n = 0; n < book->GetPageCount(); ++n) {
                wxWindow* page = book->GetPage(n);
                page->SetSize(book->GetClientSize());
                page->Layout();
            }
        }
        for (wxWindow* child : window->GetChildren())
            if (!child->IsTopLevel()) layOutPages(child);
    }
};

class WxHelpViewer : public IHelpViewer {
public:
    ~WxHelpViewer() override { closeAll(); }
    bool displayBook(const std::string& bookPath) override {
        const bool shown = open(bookPath) && m_help->DisplayContents();
        prepareWindow();
        return shown;
    }
    // A context number the book does not know opens its contents rather
    // than an empty page.
    bool displayContext(const std::string& bookPath, unsigned contextId) override {
        if (!open(bookPath)) return false;
        const bool found = m_help->Display(static_cast<int>(contextId));
        if (!found) m_help->DisplayContents();
        prepareWindow();
        return found;
    }
    void closeAll() override {
        if (m_help) m_help->Quit();
    }

private:
    // Every request shows the help window, also one that Escape hid, and
    // puts it in a group of its own: the window library, showing a window
    // while a modal dialog is up, puts it in the dialog's group, holding
    // the input.
    void prepareWindow() {
        wxDialog* dialog = m_help ? m_help->GetDialog() : nullptr;
        if (!dialog) return;
        if (dialog != m_watched.get()) {
            m_watched = dialog;
            HelpController* help = m_help.get();
            dialog->Bind(wxEVT_DESTROY, [help, dialog](wxWindowDestroyEvent& e) {
                if (e.GetEventObject() == dialog && help->GetDialog() == dialog) help->windowGone();
                e.Skip();
            });
        }
        // Named after the page it opened at, as the help has always been.
        if (wxHtmlHelpWindow* window = m_help->GetHelpWindow())
            if (wxHtmlWindow* html = window->GetHtmlWindow())
                if (!html->GetOpenedPageTitle().empty()) dialog->SetTitle("Help: " + html->GetOpenedPageTitle());
        dialog->Show();
        dialog->Raise();
        ownWindowGroup(dialog);
    }

    bool open(const std::string& bookPath) {
        // A dialog that is not modal: Escape closes it, and it leaves the
        // window that asked for help its input.
        if (!m_help) m_help = std::make_unique<HelpController>(wxHF_DEFAULT_STYLE | wxHF_DIALOG, topWindow());
        if (m_book == bookPath) return true;
        if (!m_help->AddBook(wxFileName(wx(bookPath)), false)) return false;
        m_book = bookPath;
        return true;
    }
    std::unique_ptr<HelpController> m_help;
    std::string m_book;
    wxWeakRef<wxWindow> m_watched;  // the window whose end the controller hears of
};

// The About box.
class AboutWindow : public wxDialog, public IAboutView {
public:
    explicit AboutWindow(wxWindow* parent) : wxDialog(parent, wxID_ANY, "About", wxDefaultPosition, wxSize(480, 340)) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_version = new wxStaticText(this, wxID_ANY, "");
        m_components = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                                      wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
        sizer->Add(m_version, 0, wxALL, 8);
        sizer->Add(m_components, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        sizer->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxALL, 8);
        SetSizer(sizer);
    }
    ~AboutWindow() override { m_presenter.onClose(); }
    int run() {
        m_presenter.onInitDialog(this);
        return ShowModal();
    }
    void setCaption(const std::string& caption) override { SetTitle(wx(caption)); }
    void setVersionLine(const std::string& text) override { m_version->SetLabel(wx(text)); }
    void setComponentText(const std::string& text) override {
        // The list's lines end in CR LF; the control wants LF.
        std::string lines;
        for (char c : text)
            if (c != '\r') lines += c;
        m_components->ChangeValue(wx(lines));
    }

private:
    AboutDlg m_presenter;
    wxStaticText* m_version = nullptr;
    wxTextCtrl* m_components = nullptr;
};

}  // namespace

void installShellWindows() {
    // The help book is a zip: its pages are read through the archive handler.
    static bool archives = false;
    if (!archives) {
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        archives = true;
    }
    HelpBrowser::setViewerMaker([] { return std::make_unique<WxHelpViewer>(); });
    DialogMakers::registerMaker(ID_HELP_HOTKEYS, [](MainFrame&) {
        HotKeyWindow window(topWindow());
        return window.ShowModal();
    });
    DialogMakers::registerMaker(ID_APP_ABOUT, [](MainFrame&) {
        AboutWindow window(topWindow());
        return window.run();
    });
    installCustomizeWindow();
}
