// The source editor's windows: the document manager with the one source
// template (MultiDocTemplate), the documents and views of the source files
// (each owns its presenter, IDEDoc or IDEView), the MDI child frame of a
// source window (ChildFrame, a tab of the main frame's client area) and the
// editor control in it, made through bin/EditHost.so. WxDocumentHost is
// what the shell sees of them: it opens, lists, activates and closes the
// documents and hands the active view and document their commands first.
#pragma once
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/docview.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "edithostctrl.h"
#include "idedoc.h"
#include "ideview.h"
#include "uiseams.h"

class IDEApp;
class SourceDocument;
class SourceView;

// The control's window of one view, reached through the library.
class EditHostEndpoint : public IEditHostEndpoint {
public:
    explicit EditHostEndpoint(void* control) : m_control(control) {}
    intptr_t send(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    wxWindow* window() const { return static_cast<wxWindow*>(m_control); }

private:
    void* m_control;
};

// The dynamic splitter that fills a source window: at most two rows and
// two columns of panes, each at least 10 x 10 pixels. The first pane is the
// view's own control; the others are made when the user splits the window
// and go when a split is undone. A split box along the top edge (rows) and
// one along the left edge (columns) start a split when dragged into the
// window; the bar between two rows or columns moves the split, and dragged
// to within a pane's least size of the edge takes it away again.
class SourceSplitter : public wxWindow {
public:
    using PaneMaker = std::function<wxWindow*(wxWindow* parent)>;
    using PaneGone = std::function<void(wxWindow* pane)>;
    static constexpr int kMaxRows = 2, kMaxColumns = 2, kMinPane = 10;
    static constexpr int kBox = 7, kBar = 5;

    explicit SourceSplitter(wxWindow* parent);
    void setFirstPane(wxWindow* pane);
    void setPaneMaker(PaneMaker make, PaneGone gone);
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    // The pane of a row and column, null when the window is not split so.
    wxWindow* pane(int row, int column) const;
    // The places the user drags, in the splitter's client coordinates.
    wxRect rowBox() const;
    wxRect columnBox() const;
    wxRect rowBar() const;
    wxRect columnBar() const;
    // A split at y (x) of the client area, taken away when it leaves a
    // pane less than its least size.
    void splitRows(int y);
    void splitColumns(int x);
    // Takes every further pane away.
    void unsplit();

private:
    enum class Drag { None, Rows, Columns };
    void layoutPanes();
    void updatePanes();
    wxRect content() const;
    Drag hit(const wxPoint& at) const;
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);

    wxWindow* m_panes[kMaxRows][kMaxColumns] = {};
    PaneMaker m_make;
    PaneGone m_gone;
    int m_rows = 1, m_columns = 1;
    int m_splitY = 0, m_splitX = 0;  // the first row's height, the first column's width
    Drag m_drag = Drag::None;
};

// The MDI child window of a source view. Its close box does not close it:
// it asks the main window for File > Close, so that closing a window asks
// about unsaved changes as the menu command does.
class ChildFrame : public wxAuiMDIChildFrame {
public:
    ChildFrame(wxAuiMDIParentFrame* parent, SourceView* view, const wxString& title);
    ~ChildFrame() override;
    // Closes the window without asking.
    void closeForReal();
    SourceView* view() const { return m_view; }
    void forgetView() { m_view = nullptr; }
    SourceSplitter* splitter() const { return m_splitter; }
#ifdef __WXGTK__
    // The frame is a child window in the tab area, though of a top-level
    // class: its realisation is a child's, not the top-level window's (that
    // one asks the child's widget for a window's resize grip and the
    // toolkit warns of an invalid cast at every source window opened).
    void GTKHandleRealized() override { wxWindow::GTKHandleRealized(); }
#endif

private:
    void onClose(wxCloseEvent& event);
    void onClientGone(wxWindowDestroyEvent& event);
    SourceView* m_view;
    SourceSplitter* m_splitter;
    // The parent's tab area, while it lives: a frame destroyed with its
    // parent must not ask the half-destroyed tab area for its page.
    wxWindow* m_client = nullptr;
    bool m_closing = false;
};

class SourceView : public wxView, public IView, public IEditorViewWindow {
public:
    SourceView(SourceDocument* document, wxAuiMDIParentFrame* parent);
    ~SourceView() override;

    IDEView& presenter() { return m_presenter; }
    ChildFrame* frame() const { return m_frame; }
    wxWindow* control() const { return m_endpoint ? m_endpoint->window() : nullptr; }
    // Makes the frame and the control; false when the control cannot be made.
    bool create();
    // The window is going: nothing is sent to the control any more.
    void frameGone();

    // wxView
    void OnDraw(wxDC*) override {}

    // IView
    void gotoLine(int line, bool select) override { m_presenter.gotoLine(line, select); }
    void focus() override { activateFrame(); }
    IDEView* sourceView() override { return &m_presenter; }

    // IEditorViewWindow
    IEditHostEndpoint* createControl() override;
    void setFrameTitle(const std::string& title) override;
    bool isActiveView() override;
    void activateFrame() override;

    // The controls of the further panes of a split window.
    const std::vector<std::unique_ptr<EditHostCtrl>>& paneControls() const { return m_paneControls; }

private:
    static void onControlReport(void* context, const EditHostNotification* notification);
    // The views whose control still reports to them.
    static std::set<const SourceView*>& liveSourceViews();
    // The view's handlers taken off its control.
    void unhookControl();
    void onKeyDown(wxKeyEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onFocusIn(wxFocusEvent& event);
    void onFocusOut(wxFocusEvent& event);
    void onPaneKeyDown(wxKeyEvent& event);
    void handleKey(EditHostCtrl& target, wxKeyEvent& event);
    wxWindow* makePane(wxWindow* parent);
    void paneGone(wxWindow* pane);
    void forgetPanes();

    IDEView m_presenter;
    wxAuiMDIParentFrame* m_parent;
    ChildFrame* m_frame = nullptr;
    std::unique_ptr<EditHostEndpoint> m_endpoint;
    std::vector<std::unique_ptr<EditHostEndpoint>> m_paneEndpoints;
    std::vector<std::unique_ptr<EditHostCtrl>> m_paneControls;
};

class WxDocumentHost;

class SourceDocument : public wxDocument, public IDocument, public IEditorDocSite {
public:
    explicit SourceDocument(WxDocumentHost* host);
    ~SourceDocument() override;

    IDEDoc& presenter() { return m_presenter; }
    SourceView* view() const { return m_view; }
    void setView(SourceView* view) { m_view = view; }
    bool dead() const { return m_dead; }

    // wxDocument: the presenter keeps the document's life, not the views.
    void OnChangedViewList() override {}
    bool OnSaveModified() override { return true; }
    bool IsModified() const override;

    // IDocument
    std::string getTitle() override { return m_presenter.getTitle(); }
    std::string getPathName() override { return m_presenter.getPathName(); }
    bool isModified() override { return m_presenter.isModified(); }
    void setModified(bool modified) override { m_presenter.setModifiedFlag(modified); }
    bool save() override { return m_presenter.doFileSave(); }
    void updateAllViews(int hint, void* data) override { m_presenter.updateAllViews(nullptr, hint, data); }
    int saveModifiedPrompt(int flag) override { return m_presenter.saveModifiedPrompt(flag != 0); }
    IView* firstView() override { return m_view; }

    // IEditorDocSite
    void closeFrames() override { m_presenter.onCloseDocument(); }
    void pathChanged() override;
    void destroy() override;

private:
    WxDocumentHost* m_host;
    IDEDoc m_presenter;
    SourceView* m_view = nullptr;
    bool m_dead = false;
};

// The source template: every file is a source document. A file is open
// when its path names the same file as an open document's.
class MultiDocTemplate : public wxDocTemplate {
public:
    enum Confidence { CANNOT_OPEN = 0, FOREIGN = 3, NATIVE = 4, ALREADY_OPEN = 5 };
    explicit MultiDocTemplate(wxDocManager* manager);
    Confidence matchDocType(const std::string& path, SourceDocument*& document);
    bool FileMatchesTemplate(const wxString&) override { return true; }
};

class WxDocumentHost : public IDocumentHost {
public:
    WxDocumentHost(wxAuiMDIParentFrame& frame, IDEApp& app);
    ~WxDocumentHost() override;

    bool available() override { return true; }
    IDocument* openDocumentFile(const std::string& path) override;
    std::vector<IDocument*> documents() override;
    IDocument* activeDocument() override;
    IView* activeView() override;
    void saveAllModified() override;
    bool closeAllDocuments() override;
    IDocument* newDocument() override;
    bool routeCommand(int command) override;
    bool commandState(int command, bool& enabled, bool& checked) override;

    // The main window is going: the documents go without their windows.
    void frameGone();
    SourceView* activeSourceView();
    // A closed document is deleted once the call that closed it is over.
    void scheduleDeletion();

private:
    SourceDocument* makeDocument(const std::string& path, bool opening);
    std::vector<SourceDocument*> liveDocuments();
    void deleteDead();

    std::vector<std::unique_ptr<SourceDocument>> m_documents;
    bool m_deletionScheduled = false;

    wxAuiMDIParentFrame* m_frame;
    IDEApp& m_app;
    std::unique_ptr<wxDocManager> m_manager;
    MultiDocTemplate* m_template;
};
