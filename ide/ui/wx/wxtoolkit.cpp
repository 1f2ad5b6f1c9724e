// The toolkit on wxWidgets, and the wx windows of the shell's dialogs.
#include "wxtoolkit.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirctrl.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/html/htmlwin.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/treectrl.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include <chrono>

#include "dialogs.h"
#include "progressdlg.h"

// Carries out the presenters' requests with wxWidgets windows: each dialog call translates its
// presenter's fields or flags into a window, runs it and writes the answer back. The modal dialogs
// live on the stack for one call, while the progress window stays up behind a handle whose
// destructor takes it down. The toolkit remembers the thread that created it, and the wait cursor
// is counted on that thread only. The message pump lets long work keep the windows alive by
// dispatching waiting events and then the work queued with callAfter.
const char* const kMessageBoxCaption = "Velmora";

namespace {

wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
std::string std8(const wxString& text) { return std::string(text.utf8_str()); }

// The wildcard of a filter list ("desc|patterns|...").
wxString wildcardOf(const std::vector<FileFilterEntry>& filters) {
    // Entries are joined as description and patterns in turn: ("Sources", "*.cpp") and ("All",
    // "*") give "Sources|*.cpp|All|*". An empty list falls back to all files.
    wxString wildcard;
    for (const FileFilterEntry& f : filters) {
        if (!wildcard.empty()) wildcard += "|";
        wildcard += wx(f.description) + "|" + wx(f.patterns);
    }
    return wildcard.empty() ? wxString("All Files (*.*)|*") : wildcard;
}

// The progress window: a text line, a bar and Cancel.
class ProgressWindow : public wxDialog, public IProgressView {
public:
    // No sizer is set: the presenter hears of each size event through onSize and positions the
    // controls with placeControls.
    explicit ProgressWindow(ProgressDlg& presenter)
        : wxDialog(WxToolkit::topWindow(), wxID_ANY, "Progress", wxDefaultPosition, wxSize(420, 78),
                   wxCAPTION | wxRESIZE_BORDER),
          m_presenter(presenter) {
        m_text = new wxStaticText(this, 1328, "");
        m_bar = new wxGauge(this, 1327, 100, wxDefaultPosition, wxDefaultSize, wxGA_SMOOTH);
        m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onCancel(); }, wxID_CANCEL);
        // The hook sees the key before the focused control does, so Escape cancels wherever the
        // focus is; other keys are passed on.
        Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_ESCAPE) m_presenter.onCancel();
            else e.Skip();
        });
        Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            e.Skip();
            m_presenter.onSize();
        });
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
            // Closing counts as a cancel request and the window stays, because the handle from
            // createProgressView decides when it is destroyed.
            if (e.CanVeto()) {
                e.Veto();
                m_presenter.onCancel();
            }
        });
        // Room for a line of text above the bar and the button, whatever
        // the window manager's frame takes of the window.
        SetClientSize(420, 2 + m_text->GetCharHeight() + 2 + m_cancel->GetBestSize().y + 2);
        CentreOnParent();
    }
    void show(bool visible) override {
        Show(visible);
        // Paints at once, since the work being reported may not return to the message loop soon.
        if (visible) Update();
    }
    void setTitle(const std::string& title) override { SetTitle(wx(title)); }
    void setRange(int low, int high) override {
        m_low = low;
        // The gauge counts from 0, so the range is shifted by its low end: for 10 to 60 the gauge
        // gets 50, and position 35 is shown as 25. setPos relies on the m_low stored here, so the
        // range has to be set first.
        m_bar->SetRange(high - low);
    }
    void setStep(int step) override { m_step = step; }
    void setPos(int pos) override {
        m_pos = pos;
        m_bar->SetValue(pos - m_low);
    }
    // Answers in the presenter's own range; the gauge's value would lack the low end.
    int getPos() override { return m_pos; }
    void setText(const std::string& text) override { m_text->SetLabel(wx(text)); }
    std::string getText() override { return std8(m_text->GetLabel()); }
    UiRect clientRect() override {
        const wxSize s = GetClientSize();
        return {0, 0, s.x, s.y};
    }
    void buttonSize(int& width, int& height) override {
        const wxSize s = m_cancel->GetBestSize();
        width = s.x;
        height = s.y;
    }
    void placeControls(const UiRect& text, const UiRect& bar, const UiRect& button, bool showButton) override {
        place(m_text, text);
        place(m_bar, bar);
        place(m_cancel, button);
        m_cancel->Show(showButton);
    }

private:
    // A place with no room (the window not yet at its size: a window
    // manager's first size event comes before its frame is known) leaves
    // the control where it was; the window library takes no negative size.
    static void place(wxWindow* control, const UiRect& r) {
        if (r.width() > 0 && r.height() > 0) control->SetSize(r.left, r.top, r.width(), r.height());
    }

    ProgressDlg& m_presenter;
    wxStaticText* m_text;
    wxGauge* m_bar;
    wxButton* m_cancel;
    int m_low = 0, m_pos = 0, m_step = 1;
};

// The folder chooser: the prompt, the folder tree, a status line and OK,
// which the presenter's validation enables folder by folder.
class BrowseWindow : public wxDialog {
public:
    // The presenter is kept by reference and asked again at each selection change, so it has to
    // outlive the dialog.
    BrowseWindow(BrowseDialog& presenter, const wxString& start)
        : wxDialog(WxToolkit::topWindow(), wxID_ANY,
                   presenter.caption.empty() ? wxString("Browse for Folder") : wx(presenter.caption), wxDefaultPosition,
                   wxSize(420, 460), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
          m_presenter(presenter) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, wx(presenter.promptText())), 0, wxALL, 8);
        m_tree = new wxGenericDirCtrl(this, wxID_ANY, start, wxDefaultPosition, wxDefaultSize, wxDIRCTRL_DIR_ONLY);
        sizer->Add(m_tree, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
        m_status = new wxStaticText(this, wxID_ANY, "");
        m_status->Show(presenter.showStatusText);
        sizer->Add(m_status, 0, wxALL | wxEXPAND, 8);
        sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
        SetSizer(sizer);
        m_tree->Bind(wxEVT_DIRCTRL_SELECTIONCHANGED, [this](wxTreeEvent&) { validate(); });
        // No selection event is sure to come for the start folder, so a first check is queued; it
        // runs from the message loop, when the whole dialog including its OK button has been
        // built.
        CallAfter([this] { validate(); });
        CentreOnParent();
    }
    std::string path() const { return std8(m_tree->GetPath()); }

private:
    void validate() {
        std::string status;
        const int ok = m_presenter.validate(path(), status);
        // The button was made by CreateStdDialogButtonSizer, so it is found by its id. A result of
        // 0 from the presenter disables it, any other value enables it.
        if (wxWindow* button = FindWindow(wxID_OK)) button->Enable(ok != 0);
        if (m_presenter.showStatusText) m_status->SetLabel(wx(status));
    }
    BrowseDialog& m_presenter;
    wxGenericDirCtrl* m_tree;
    wxStaticText* m_status;
};

// One local HTML page, in the web view when the system has a back end.
class PageWindow : public wxDialog {
public:
    explicit PageWindow(HtmDlg& presenter)
        : wxDialog(WxToolkit::topWindow(), wxID_ANY, wx(presenter.caption), wxDefaultPosition, wxSize(688, 400),
                   wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        wxWindow* page = nullptr;
        // Both branches yield a window for the same sizer slot. The web view is given the address
        // as it is, the simpler HTML window needs a file name.
        if (wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
            page = wxWebView::New(this, 4110, wx(presenter.url()));
        } else {
            auto* html = new wxHtmlWindow(this, 4110);
            std::string url = presenter.url();
            html->LoadFile(wxFileName(wx(url.substr(url.find("://") == std::string::npos ? 0 : url.find("://") + 3))));
            page = html;
        }
        sizer->Add(page, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->AddStretchSpacer();
        // The dialog's standard handling of wxID_OK ends the modal loop, so no handler is bound.
        buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
        sizer->Add(buttons, 0, wxEXPAND | wxBOTTOM, 2);
        SetSizer(sizer);
        CentreOnParent();
    }
};

}  // namespace

// The constructing thread becomes the user-interface thread for isUiThread, so the toolkit has to
// be created there.
WxToolkit::WxToolkit() : m_uiThread(std::this_thread::get_id()) {}

// Null until the application object exists and has a window; dialogs opened then have no parent.
wxWindow* WxToolkit::topWindow() { return wxTheApp ? wxTheApp->GetTopWindow() : nullptr; }

int WxToolkit::messageBox(const std::string& text, int style) {
    long wxStyle = 0;
    // The low four bits of the style choose the buttons, the next four the icon. A button set not
    // listed here gets a single OK.
    switch (style & 0xF) {
        case MB_OKCANCEL: wxStyle = wxOK | wxCANCEL; break;
        case MB_YESNOCANCEL: wxStyle = wxYES_NO | wxCANCEL; break;
        case MB_YESNO: wxStyle = wxYES_NO; break;
        // There is no retry style in the message dialog, so OK and Cancel are used, with OK
        // relabelled below and its answer turned into IDRETRY.
        case MB_RETRYCANCEL: wxStyle = wxOK | wxCANCEL; break;
        default: wxStyle = wxOK; break;
    }
    switch (style & 0xF0) {
        case MB_ICONSTOP: wxStyle |= wxICON_ERROR; break;
        case MB_ICONQUESTION: wxStyle |= wxICON_QUESTION; break;
        case MB_ICONEXCLAMATION: wxStyle |= wxICON_WARNING; break;
        case MB_ICONINFORMATION: wxStyle |= wxICON_INFORMATION; break;
        default: break;
    }
    wxMessageDialog dialog(topWindow(), wx(text), kMessageBoxCaption, wxStyle);
    if ((style & 0xF) == MB_RETRYCANCEL) dialog.SetOKCancelLabels("&Retry", "Cancel");
    switch (dialog.ShowModal()) {
        case wxID_OK: return (style & 0xF) == MB_RETRYCANCEL ? IDRETRY : IDOK;
        case wxID_CANCEL: return IDCANCEL;
        case wxID_YES: return IDYES;
        case wxID_NO: return IDNO;
        default: return IDCANCEL;
    }
}

bool WxToolkit::runFileDialog(FileDialog& dialog) {
    long style = dialog.openNotSave ? wxFD_OPEN : wxFD_SAVE;
    if (dialog.flags & OFN_FILEMUSTEXIST) style |= wxFD_FILE_MUST_EXIST;
    // Asking before overwriting makes sense for saving only, so the flag is ignored when opening.
    if (dialog.flags & OFN_OVERWRITEPROMPT && !dialog.openNotSave) style |= wxFD_OVERWRITE_PROMPT;
    if (dialog.flags & OFN_ALLOWMULTISELECT) style |= wxFD_MULTIPLE;
    if (dialog.flags & OFN_NOCHANGEDIR) style &= ~static_cast<long>(wxFD_CHANGE_DIR);
    wxFileDialog window(topWindow(),
                        dialog.title.empty() ? wxString(dialog.openNotSave ? "Open" : "Save As") : wx(dialog.title),
                        wx(dialog.initialDirectory), wx(dialog.fileName), wildcardOf(dialog.filters), style);
    if (window.ShowModal() != wxID_OK) return false;
    // The old paths are dropped only after OK; a cancelled dialog leaves the presenter's list as
    // it was.
    dialog.paths.clear();
    if (style & wxFD_MULTIPLE) {
        wxArrayString paths;
        window.GetPaths(paths);
        for (const wxString& p : paths) dialog.paths.push_back(std8(p));
    } else {
        // Only the part after the last slash is searched for a dot: with the default extension
        // "txt", "/a.b/notes" becomes "/a.b/notes.txt" although its folder has a dot, and
        // "/a.b/notes.md" stays. The extension is stored without its dot, which is added here.
        std::string path = std8(window.GetPath());
        // The default extension goes to a name chosen without one.
        if (!dialog.defaultExtension.empty() && path.find('.', path.find_last_of('/') + 1) == std::string::npos)
            path += "." + dialog.defaultExtension;
        dialog.paths.push_back(path);
    }
    return !dialog.paths.empty();
}

bool WxToolkit::runBrowseDialog(BrowseDialog& dialog) {
    BrowseWindow window(dialog, wx(dialog.startFolder()));
    if (window.ShowModal() != wxID_OK) return false;
    // The result is written on OK only, so after a false return it holds what it held before.
    dialog.result = window.path();
    return true;
}

bool WxToolkit::runDirSelectDlg(DirSelectDlg& dialog) {
    // The folder chooser works on a BrowseDialog, so a temporary one carries this dialog's fields
    // over. The prompt serves as both caption and text, and the chosen folder goes back into
    // picked.
    BrowseDialog browse;
    browse.caption = dialog.prompt;
    browse.prompt = dialog.prompt;
    browse.initialFolder = dialog.browseStart;
    BrowseWindow window(browse, wx(dialog.browseStart));
    if (window.ShowModal() != wxID_OK) return false;
    dialog.picked = window.path();
    return true;
}

void WxToolkit::runHtmDlg(HtmDlg& dialog) {
    PageWindow window(dialog);
    window.ShowModal();
}

std::unique_ptr<IProgressView> WxToolkit::createProgressView(ProgressDlg& dialog) {
    // The window is not handed out itself: the returned pointer deletes what it holds, while a
    // top-level window should go through Destroy, which puts off the deletion until its waiting
    // events are dealt with. Owner is the part that can be deleted, and it forwards each call.
    auto* window = new ProgressWindow(dialog);
    // The window goes with the presenter's view handle.
    struct Owner : IProgressView {
        explicit Owner(ProgressWindow* w) : window(w) {}
        ~Owner() override { window->Destroy(); }
        void show(bool v) override { window->show(v); }
        void setTitle(const std::string& t) override { window->setTitle(t); }
        void setRange(int l, int h) override { window->setRange(l, h); }
        void setStep(int s) override { window->setStep(s); }
        void setPos(int p) override { window->setPos(p); }
        int getPos() override { return window->getPos(); }
        void setText(const std::string& t) override { window->setText(t); }
        std::string getText() override { return window->getText(); }
        UiRect clientRect() override { return window->clientRect(); }
        void buttonSize(int& w, int& h) override { window->buttonSize(w, h); }
        void placeControls(const UiRect& t, const UiRect& b, const UiRect& c, bool s) override {
            window->placeControls(t, b, c, s);
        }
        ProgressWindow* window;
    };
    return std::make_unique<Owner>(window);
}

// The busy cursor is the window library's: only the user-interface thread
// counts it (the editor's wait cursors come here directly).
void WxToolkit::beginWaitCursor() {
    if (!checkUiThread("the busy cursor")) return;
    // Calls nest: the cursor changes when the count leaves 0 and changes back when it returns
    // there, so two begins need two ends.
    if (m_waits++ == 0) wxBeginBusyCursor();
}

void WxToolkit::endWaitCursor() {
    if (!checkUiThread("the busy cursor")) return;
    // An end without a begin is ignored, which keeps the count from going below 0 and spoiling the
    // next pair.
    if (m_waits > 0 && --m_waits == 0) wxEndBusyCursor();
}

int WxToolkit::pumpMessages(int count) {
    if (!wxTheApp) return 0;
    int n = 0;
    // A negative count empties the queue, otherwise at most count events are taken. Pending is
    // asked first because Dispatch would wait for an event when there is none.
    while ((count < 0 || n < count) && wxTheApp->Pending()) {
        // Dispatch returns false when the loop is to end; the caller learns of it through -1, and
        // the queued work below is not run.
        if (!wxTheApp->Dispatch()) return -1;
        ++n;
    }
    // Work handed over with CallAfter waits in the application's queue. A
    // pump from inside that work (a script's command run from the queue)
    // leaves the queue to the call that is taking it: processing it again
    // there meets a handler whose events the outer call already took, which
    // the window library refuses.
    static int depth = 0;
    // The first pump finds depth 0 and raises it to 1 while the queue runs. If that work pumps
    // again, the inner call still dispatches window events above but skips this block.
    if (depth == 0 && wxTheApp->HasPendingEvents()) {
        ++depth;
        wxTheApp->ProcessPendingEvents();
        --depth;
    }
    // Counts the dispatched window events only; work run from the CallAfter queue is not included.
    return n;
}

void WxToolkit::callAfter(std::function<void()> work) {
    // The work is queued and runs later on the user-interface thread, which lets other threads
    // hand it over. Without an application object it is not run at all.
    if (wxTheApp) wxTheApp->CallAfter(std::move(work));
}

bool WxToolkit::isUiThread() const { return std::this_thread::get_id() == m_uiThread; }

// Blocks the calling thread for the whole time; on the user-interface thread no events are handled
// meanwhile.
void WxToolkit::sleepMs(int milliseconds) { wxMilliSleep(static_cast<unsigned long>(milliseconds)); }
