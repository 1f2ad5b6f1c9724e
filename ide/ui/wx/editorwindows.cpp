// The source editor's windows.
#include "editorwindows.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stc/stc.h>

#include <algorithm>
#include <set>

#include "commandids.h"
#include "edithostlibrary.h"
#include "abbrevwindow.h"
#include "commandtable.h"
#include "editpopupmenus.h"
#include "files.h"
#include "ideapp.h"
#include "mainframe.h"
#include "sourceprintout.h"
#include "pagesetupwx.h"
#include "xupath.h"

namespace {

// Connects the editor's documents and views to wx's document classes and MDI frames.
// WxDocumentHost owns the documents, and makeDocument() builds each one with a SourceView, whose
// ChildFrame holds a SourceSplitter around the edit control. Control reports and keys go through
// the view to its presenter or the main frame, and routeCommand() offers commands to the active
// view before its document. Teardown comes in steps: destroy() marks a document dead and closes
// its frame, and deleteDead() frees it later from the event loop.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// routeCommand() acts on these two ids and commandState() reports them enabled, in both cases only
// while a source view is active.
constexpr int kPrintCommand = 57607;
constexpr int kPrintPreviewCommand = 57609;

}  // namespace

// ---------------------------------------------------------------------------
// EditHostEndpoint

intptr_t EditHostEndpoint::send(unsigned message, uintptr_t wParam, intptr_t lParam) {
    return EditHostLibrary::instance().send(m_control, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// SourceSplitter

SourceSplitter::SourceSplitter(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE) {
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        e.Skip();
        layoutPanes();
    });
    Bind(wxEVT_PAINT, &SourceSplitter::onPaint, this);
    for (const auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_LEAVE_WINDOW})
        Bind(type, &SourceSplitter::onMouse, this);
    // wx requires a window that captures the mouse to handle losing it. The drag is dropped and
    // the split stays as it was.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_drag = Drag::None; });
}

void SourceSplitter::setFirstPane(wxWindow* pane) {
    m_panes[0][0] = pane;
    layoutPanes();
}

// Sets the two callbacks updatePanes() uses: make returns a new pane as a child of the splitter,
// and gone is told of a pane just before its window is destroyed.
void SourceSplitter::setPaneMaker(PaneMaker make, PaneGone gone) {
    m_make = std::move(make);
    m_gone = std::move(gone);
}

wxWindow* SourceSplitter::pane(int row, int column) const {
    if (row < 0 || column < 0 || row >= m_rows || column >= m_columns) return nullptr;
    return m_panes[row][column];
}

// The client area less the split boxes of the directions not yet split.
wxRect SourceSplitter::content() const {
    const wxSize size = GetClientSize();
    // A direction not yet split reserves a strip of kBox pixels for its split box, at the top for
    // rows and at the left for columns. Once split, the strip goes and the content starts at 0 in
    // that direction.
    const int top = m_rows == 1 ? kBox : 0, left = m_columns == 1 ? kBox : 0;
    return wxRect(left, top, std::max(0, size.x - left), std::max(0, size.y - top));
}

wxRect SourceSplitter::rowBox() const {
    // In each direction either the box or the bar exists, never both. The missing one is an empty
    // rectangle, which contains no point and is not drawn, so hit() and onPaint() need no test of
    // their own.
    if (m_rows > 1) return wxRect();
    const wxRect c = content();
    return wxRect(c.x, 0, c.width, kBox);
}

wxRect SourceSplitter::columnBox() const {
    if (m_columns > 1) return wxRect();
    const wxRect c = content();
    return wxRect(0, c.y, kBox, c.height);
}

wxRect SourceSplitter::rowBar() const {
    if (m_rows < 2) return wxRect();
    const wxRect c = content();
    return wxRect(c.x, c.y + m_splitY, c.width, kBar);
}

wxRect SourceSplitter::columnBar() const {
    if (m_columns < 2) return wxRect();
    const wxRect c = content();
    return wxRect(c.x + m_splitX, c.y, kBar, c.height);
}

// Splits at y, or removes the split when either pane would be lower than kMinPane. If kMinPane
// were 30 and kBar 4, a height of 400 would take y from 30 to 366, where the lower pane gets 400 -
// 366 - 4 = 30. Dragging the bar to an edge therefore joins the panes again.
void SourceSplitter::splitRows(int y) {
    const int height = GetClientSize().y;
    if (y < kMinPane || y > height - kMinPane - kBar) {
        m_rows = 1;
    } else {
        m_rows = kMaxRows;
        m_splitY = y;
    }
    updatePanes();
}

void SourceSplitter::splitColumns(int x) {
    const int width = GetClientSize().x;
    if (x < kMinPane || x > width - kMinPane - kBar) {
        m_columns = 1;
    } else {
        m_columns = kMaxColumns;
        m_splitX = x;
    }
    updatePanes();
}

void SourceSplitter::unsplit() {
    m_rows = m_columns = 1;
    updatePanes();
}

// Makes the panes the split needs and lets those go that it no longer has.
void SourceSplitter::updatePanes() {
    for (int r = 0; r < kMaxRows; ++r)
        for (int c = 0; c < kMaxColumns; ++c) {
            // The first pane is handed in by setFirstPane() and lasts through every split and
            // unsplit; it is neither made nor destroyed here.
            if (r == 0 && c == 0) continue;
            wxWindow*& p = m_panes[r][c];
            const bool wanted = r < m_rows && c < m_columns;
            // A maker may return null. The slot then stays empty, layoutPanes() passes over it,
            // and the next update tries again.
            if (wanted && !p && m_make) p = m_make(this);
            if (!wanted && p) {
                // The owner hears of the pane while its window still exists, since it finds its
                // records by that window.
                if (m_gone) m_gone(p);
                p->Destroy();
                p = nullptr;
            }
        }
    layoutPanes();
    Refresh();
}

void SourceSplitter::layoutPanes() {
    const wxRect c = content();
    const int topHeight = m_rows > 1 ? m_splitY : c.height;
    // The split position is kept when the window shrinks, so the space left after the bar can turn
    // negative; it is held at 0.
    const int bottomHeight = m_rows > 1 ? std::max(0, c.height - m_splitY - kBar) : 0;
    const int leftWidth = m_columns > 1 ? m_splitX : c.width;
    const int rightWidth = m_columns > 1 ? std::max(0, c.width - m_splitX - kBar) : 0;
    for (int r = 0; r < m_rows; ++r)
        for (int col = 0; col < m_columns; ++col)
            if (wxWindow* p = m_panes[r][col])
                p->SetSize(c.x + (col ? leftWidth + kBar : 0), c.y + (r ? topHeight + kBar : 0),
                           col ? rightWidth : leftWidth, r ? bottomHeight : topHeight);
}

SourceSplitter::Drag SourceSplitter::hit(const wxPoint& at) const {
    // Rows are tested first, so where the two bars cross a drag moves the row bar.
    if (rowBox().Contains(at) || rowBar().Contains(at)) return Drag::Rows;
    if (columnBox().Contains(at) || columnBar().Contains(at)) return Drag::Columns;
    return Drag::None;
}

void SourceSplitter::onMouse(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (event.LeftDown()) {
        m_drag = hit(at);
        // With the mouse captured, the release arrives here even when it happens over a pane or
        // outside the window.
        if (m_drag != Drag::None && !HasCapture()) CaptureMouse();
        return;
    }
    if (event.LeftUp() && m_drag != Drag::None) {
        // The drag is ended before the capture is released and the panes are rebuilt. The split
        // moves only on release; motion changes nothing but the cursor.
        const Drag drag = m_drag;
        m_drag = Drag::None;
        if (HasCapture()) ReleaseMouse();
        const wxRect c = content();
        // The bar's middle follows the mouse.
        if (drag == Drag::Rows) splitRows(at.y - (m_rows == 1 ? 0 : c.y) - kBar / 2);
        else splitColumns(at.x - (m_columns == 1 ? 0 : c.x) - kBar / 2);
        return;
    }
    // During a drag the cursor keeps the shape for that direction, even when the mouse has left
    // the bar.
    const Drag over = m_drag != Drag::None ? m_drag : hit(at);
    SetCursor(over == Drag::Rows      ? wxCursor(wxCURSOR_SIZENS)
              : over == Drag::Columns ? wxCursor(wxCURSOR_SIZEWE)
                                      : wxNullCursor);
    event.Skip();
}

void SourceSplitter::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
    dc.SetPen(wxPen(shadow));
    dc.SetBrush(wxBrush(face));
    for (const wxRect& r : {rowBox(), columnBox(), rowBar(), columnBar()})
        if (!r.IsEmpty()) dc.DrawRectangle(r);
    // The corner the two boxes leave.
    const wxRect c = content();
    if (c.x > 0 && c.y > 0) dc.DrawRectangle(0, 0, c.x, c.y);
}

// ---------------------------------------------------------------------------
// ChildFrame

// Made in two steps: the window is realised while it is created, and only
// then, not from the base's constructor, does that reach this class's own
// GTKHandleRealized.
ChildFrame::ChildFrame(wxAuiMDIParentFrame* parent, SourceView* view, const wxString& title) : m_view(view) {
    Create(parent, wxID_ANY, title);
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_splitter = new SourceSplitter(this);
    GetSizer()->Add(m_splitter, 1, wxEXPAND);
    m_client = parent->GetClientWindow();
    // The client window's end is watched so that the frame learns when its MDI parent is being
    // torn down before it.
    if (m_client) m_client->Bind(wxEVT_DESTROY, &ChildFrame::onClientGone, this);
    Bind(wxEVT_CLOSE_WINDOW, &ChildFrame::onClose, this);
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
        e.Skip();
        if (!e.GetActive() || !m_view) return;
        m_view->presenter().onActivateView(true);
        m_view->presenter().onChildActivate();
        // Focus is set after the activation has been dealt with. The view or its control may be
        // gone by then, so both are tested again.
        CallAfter([this] {
            if (m_view && m_view->control()) m_view->control()->SetFocus();
        });
    });
}

ChildFrame::~ChildFrame() {
    if (m_client) m_client->Unbind(wxEVT_DESTROY, &ChildFrame::onClientGone, this);
    if (m_view) m_view->frameGone();
}

void ChildFrame::onClientGone(wxWindowDestroyEvent& event) {
    event.Skip();
    // Destroy events travel up from child windows, so those of windows inside the client area
    // arrive here too and are passed over.
    if (event.GetEventObject() != m_client) return;
    // The main frame is going with this window still open: the base class
    // then leaves the parent alone.
    m_client = nullptr;
    m_pMDIParentFrame = nullptr;
}

// Closes without asking. The flag is set first so that a close event arriving from now on is let
// through by onClose().
void ChildFrame::closeForReal() {
    m_closing = true;
    Destroy();
}

// A close by the user is vetoed and turned into the File > Close command. The window is activated
// first because commands go to the active view. The command is posted, so it runs after this event
// has finished.
void ChildFrame::onClose(wxCloseEvent& event) {
    if (m_closing || !event.CanVeto()) {
        event.Skip();
        return;
    }
    // As File > Close on this window: the question about unsaved changes.
    event.Veto();
    Activate();
    if (wxWindow* top = wxTheApp->GetTopWindow()) {
        wxCommandEvent command(wxEVT_MENU, wxIdOfCommand(editorcmd::FILE_CLOSE));
        command.SetEventObject(top);
        wxPostEvent(top, command);
    }
}

// ---------------------------------------------------------------------------
// SourceView

SourceView::SourceView(SourceDocument* document, wxAuiMDIParentFrame* parent) : m_parent(parent) {
    SetDocument(document);
}

// The control is unhooked first, while its endpoint still gives the window. The frame is then told
// to forget the view, because it may be destroyed later and its destructor would otherwise call
// frameGone() on a view that no longer exists.
SourceView::~SourceView() {
    unhookControl();
    if (m_frame) {
        m_frame->forgetView();
        m_frame = nullptr;
    }
    forgetPanes();
    m_presenter.onDestroy();
}

// Makes the frame first, because createControl() puts the control into the frame's splitter and
// returns null without one. When the presenter refuses, view and frame are parted before the frame
// is closed, so neither reaches for the other afterwards.
bool SourceView::create() {
    SourceDocument* document = static_cast<SourceDocument*>(GetDocument());
    m_frame = new ChildFrame(m_parent, this, wx(document ? document->presenter().getTitle() : std::string()));
    if (!m_presenter.onCreate(this)) {
        ChildFrame* frame = m_frame;
        frame->forgetView();
        m_frame = nullptr;
        frame->closeForReal();
        return false;
    }
    return true;
}

// The frame is going before the view. Handlers and panes are released while the endpoint exists,
// the presenter is told next, and only then is the endpoint freed. The view itself stays, without
// frame or control.
void SourceView::frameGone() {
    unhookControl();
    forgetPanes();
    m_presenter.onDestroy();
    m_endpoint.reset();
    m_frame = nullptr;
}

// The panes go with the frame: the document sets them up no more.
void SourceView::forgetPanes() {
    auto* document = static_cast<SourceDocument*>(GetDocument());
    if (document)
        for (const auto& pane : m_paneControls) document->presenter().removePane(pane.get());
    m_paneControls.clear();
    m_paneEndpoints.clear();
}

// Creates the first pane's control and keeps its endpoint; the caller gets a borrowed pointer.
// Null means there is no frame yet or the library made no control.
IEditHostEndpoint* SourceView::createControl() {
    if (!m_frame) return nullptr;
    SourceSplitter* splitter = m_frame->splitter();
    void* control = EditHostLibrary::instance().create(splitter, wxID_ANY, &SourceView::onControlReport, this);
    if (!control) return nullptr;
    m_endpoint = std::make_unique<EditHostEndpoint>(control);
    wxWindow* window = m_endpoint->window();
    splitter->setFirstPane(window);
    splitter->setPaneMaker([this](wxWindow* parent) { return makePane(parent); },
                           [this](wxWindow* pane) { paneGone(pane); });
    m_frame->Layout();
    window->Bind(wxEVT_KEY_DOWN, &SourceView::onKeyDown, this);
    window->Bind(wxEVT_CONTEXT_MENU, &SourceView::onContextMenu, this);
    window->Bind(wxEVT_SET_FOCUS, &SourceView::onFocusIn, this);
    window->Bind(wxEVT_KILL_FOCUS, &SourceView::onFocusOut, this);
    // The view joins the live set last, so reports the control sends while it is being created are
    // dropped by onControlReport().
    liveSourceViews().insert(this);
    return m_endpoint.get();
}

std::set<const SourceView*>& SourceView::liveSourceViews() {
    static std::set<const SourceView*> views;
    return views;
}

// The control outlives the view by a little: its window goes with the
// frame, which the window library destroys later, and a window manager
// takes the keyboard from it on the way (a focus-out). The view's handlers
// leave the control before the view or its presenter's control goes, and
// the control's reports are taken only while the view is there.
void SourceView::unhookControl() {
    // Leaving the live set stops the reports at once. The method can run twice, from frameGone()
    // and again from the destructor; the second time there is nothing left to erase.
    liveSourceViews().erase(this);
    for (const auto& pane : m_paneEndpoints) pane->window()->Unbind(wxEVT_KEY_DOWN, &SourceView::onPaneKeyDown, this);
    wxWindow* window = control();
    if (!window) return;
    window->Unbind(wxEVT_KEY_DOWN, &SourceView::onKeyDown, this);
    window->Unbind(wxEVT_CONTEXT_MENU, &SourceView::onContextMenu, this);
    window->Unbind(wxEVT_SET_FOCUS, &SourceView::onFocusIn, this);
    window->Unbind(wxEVT_KILL_FOCUS, &SourceView::onFocusOut, this);
}

void SourceView::onContextMenu(wxContextMenuEvent& e) {
    wxWindow* w = control();
    IdeEditController* controller = m_presenter.controller();
    if (!w || !controller) return;
    wxPoint screen = e.GetPosition();
    // A menu opened from the keyboard carries no mouse position, so the control's top left corner
    // is used instead.
    if (screen == wxDefaultPosition) screen = w->ClientToScreen(wxPoint(0, 0));
    const wxPoint client = w->ScreenToClient(screen);
    controller->showContextMenu(client.x, client.y, screen.x, screen.y);
}

void SourceView::onFocusIn(wxFocusEvent& e) {
    // The event is skipped so that the control also does its own focus work, such as the caret.
    e.Skip();
    if (m_endpoint) m_presenter.onSetFocus();
}

void SourceView::onFocusOut(wxFocusEvent& e) {
    e.Skip();
    if (m_endpoint) m_presenter.onKillFocus();
}

void SourceView::onControlReport(void* context, const EditHostNotification* n) {
    auto* self = static_cast<SourceView*>(context);
    // The context is looked up by its address alone before anything is read through it, so a
    // report that arrives after the view has gone does not touch freed memory. The order of these
    // tests matters.
    if (!self || !n || !liveSourceViews().count(self) || !self->m_endpoint) return;
    if (n->kind == EDITHOST_COMMAND) self->m_presenter.onIndexReport(n->code, n->text ? n->text : "");
    else self->m_presenter.onNotify(*n);
}

// The frame's keys come before the control's own, as the frame's commands
// (the control's copy, for one, is the frame's Copy).
void SourceView::onKeyDown(wxKeyEvent& event) { handleKey(m_presenter.getEditHostCtrl(), event); }

// A further pane of a split window: the same text through another control,
// set up by the document for its language, its keys handled as the first
// pane's (Ctrl+M on its own selection).
wxWindow* SourceView::makePane(wxWindow* parent) {
    auto* document = static_cast<SourceDocument*>(GetDocument());
    if (!document || !m_endpoint) return nullptr;
    // A further pane gets no report callback; only the first pane's control reports to the view.
    void* control = EditHostLibrary::instance().create(parent, wxID_ANY, nullptr, nullptr);
    if (!control) return nullptr;
    auto endpoint = std::make_unique<EditHostEndpoint>(control);
    auto pane = std::make_unique<EditHostCtrl>();
    // The control sends its messages through the endpoint, so it must be attached before the
    // document pointer is set and the document sets the pane up.
    pane->attach(endpoint.get());
    const EditHostCtrl& first = m_presenter.getEditHostCtrl();
    pane->setDocPointer(first.getDocPointer());
    // It opens on the lines the first pane shows (the component's message
    // that sets the first visible line).
    constexpr unsigned kSetFirstVisibleLine = 2613;
    pane->send(kSetFirstVisibleLine, static_cast<uintptr_t>(first.getFirstVisibleLine()), 0);
    document->presenter().addPane(pane.get());
    wxWindow* window = endpoint->window();
    window->Bind(wxEVT_KEY_DOWN, &SourceView::onPaneKeyDown, this);
    // The two vectors run in step: entry i of one belongs to entry i of the other. onPaneKeyDown()
    // and paneGone() find the index by window and use it for both.
    m_paneEndpoints.push_back(std::move(endpoint));
    m_paneControls.push_back(std::move(pane));
    return window;
}

void SourceView::onPaneKeyDown(wxKeyEvent& event) {
    for (std::size_t i = 0; i < m_paneEndpoints.size(); ++i)
        if (m_paneEndpoints[i]->window() == event.GetEventObject()) return handleKey(*m_paneControls[i], event);
    event.Skip();
}

// Called by the splitter just before it destroys the pane's window. Returning right after the
// erase matters, since the loop's index no longer fits the shortened vectors.
void SourceView::paneGone(wxWindow* window) {
    auto* document = static_cast<SourceDocument*>(GetDocument());
    for (std::size_t i = 0; i < m_paneEndpoints.size(); ++i) {
        if (m_paneEndpoints[i]->window() != window) continue;
        if (document) document->presenter().removePane(m_paneControls[i].get());
        m_paneEndpoints.erase(m_paneEndpoints.begin() + static_cast<std::ptrdiff_t>(i));
        m_paneControls.erase(m_paneControls.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

void SourceView::handleKey(EditHostCtrl& target, wxKeyEvent& event) {
    // Ctrl+M comments the block out and Ctrl+Shift+M back in, before any
    // accelerator sees the key.
    if (event.GetKeyCode() == 'M' && event.RawControlDown() && !event.AltDown()) {
        EditHostCtrl& c = target;
        if (event.ShiftDown()) c.blockUncomment();
        else c.blockComment();
        return;
    }
    wxWindow* top = wxGetTopLevelParent(control());
    wxAcceleratorTable* table = top ? top->GetAcceleratorTable() : nullptr;
    // A key the top window's accelerator table does not hold gives -1 and goes on to the control
    // as ordinary typing.
    const int id = table && table->IsOk() ? table->GetCommand(event) : -1;
    if (id == -1) {
        event.Skip();
        return;
    }
    const int command = commandOfWxId(id);
    MainFrame* frame = mainFrame();
    // A disabled command still consumes its key. If Copy is disabled, for example, its key does
    // nothing here rather than falling through to the control's own copy.
    if (frame && command >= 0 && !frame->isCommandEnabled(command)) return;
    wxCommandEvent menu(wxEVT_MENU, id);
    menu.SetEventObject(top);
    top->GetEventHandler()->ProcessEvent(menu);
}

void SourceView::setFrameTitle(const std::string& title) {
    if (m_frame) m_frame->SetTitle(wx(title));
}

bool SourceView::isActiveView() { return m_frame && m_parent->GetActiveChild() == m_frame; }

void SourceView::activateFrame() {
    if (!m_frame) return;
    m_frame->Activate();
    if (wxWindow* window = control()) window->SetFocus();
}

// ---------------------------------------------------------------------------
// SourceDocument

SourceDocument::SourceDocument(WxDocumentHost* host) : m_host(host) { m_presenter.setSite(this); }

// The view is deleted here, not left to the base class, because its destructor still calls the
// document's presenter, a member that is gone once this destructor has finished.
SourceDocument::~SourceDocument() {
    m_presenter.setSite(nullptr);
    if (m_view) {
        m_presenter.removeView(&m_view->presenter());
        delete m_view;
        m_view = nullptr;
    }
}

bool SourceDocument::IsModified() const { return const_cast<IDEDoc&>(m_presenter).isModified(); }

void SourceDocument::pathChanged() {
    SetTitle(wx(m_presenter.getTitle()));
    // A document without a path gets its title only; its wx file name is left alone. False keeps
    // wx from notifying the views.
    if (!m_presenter.getPathName().empty()) SetFilename(wx(m_presenter.getPathName()), false);
}

// Takes the document out of use but does not free it, so code further up the stack, such as
// makeDocument() after a failed load, can still hold the pointer. The dead flag makes a second
// call harmless.
void SourceDocument::destroy() {
    if (m_dead) return;
    m_dead = true;
    if (m_view) {
        if (ChildFrame* frame = m_view->frame()) frame->closeForReal();
    }
    if (wxDocManager* manager = GetDocumentManager()) manager->RemoveDocument(this);
    if (m_host) m_host->scheduleDeletion();
}

// ---------------------------------------------------------------------------
// MultiDocTemplate

MultiDocTemplate::MultiDocTemplate(wxDocManager* manager)
    : wxDocTemplate(manager, "IDE", "*", "", "", "IDE.Document", "IDE Document", nullptr, nullptr,
                    wxTEMPLATE_INVISIBLE) {}

// Looks for an open document on the same file. Dead documents and those without a path are passed
// over, so an untitled one never matches. On FOREIGN the document pointer is null.
MultiDocTemplate::Confidence MultiDocTemplate::matchDocType(const std::string& path, SourceDocument*& document) {
    document = nullptr;
    for (wxDocument* d : GetDocumentManager()->GetDocumentsVector()) {
        auto* source = dynamic_cast<SourceDocument*>(d);
        if (!source || source->dead() || source->presenter().getPathName().empty()) continue;
        if (XuPath::isSameFile(source->presenter().getPathName(), path)) {
            document = source;
            return ALREADY_OPEN;
        }
    }
    return FOREIGN;
}

// ---------------------------------------------------------------------------
// WxDocumentHost

WxDocumentHost::WxDocumentHost(wxAuiMDIParentFrame& frame, IDEApp& app)
    : m_frame(&frame), m_app(app), m_manager(std::make_unique<wxDocManager>()) {
    // The template registers itself with the manager, which deletes it, so a plain pointer is
    // enough.
    m_template = new MultiDocTemplate(m_manager.get());
    installSourceViewController();
}

WxDocumentHost::~WxDocumentHost() {
    // The manager would delete documents still on its list, but m_documents owns them. They are
    // taken off the list first and freed while the manager still exists.
    for (auto& d : m_documents) m_manager->RemoveDocument(d.get());
    m_documents.clear();
}

// The views let go of their controls, and the cleared frame pointer makes makeDocument() and
// activeSourceView() return null from here on.
void WxDocumentHost::frameGone() {
    for (auto& d : m_documents)
        if (SourceView* view = d->view()) view->frameGone();
    m_frame = nullptr;
}

// Returns a copy of the list, so callers can close documents while they loop, though closing takes
// them off the manager's own list.
std::vector<SourceDocument*> WxDocumentHost::liveDocuments() {
    std::vector<SourceDocument*> out;
    for (wxDocument* d : m_manager->GetDocumentsVector())
        if (auto* source = dynamic_cast<SourceDocument*>(d); source && !source->dead()) out.push_back(source);
    return out;
}

void WxDocumentHost::scheduleDeletion() {
    // One pending call serves all documents that die before it runs: closing three in a row queues
    // a single deleteDead().
    if (m_deletionScheduled || !wxTheApp) return;
    m_deletionScheduled = true;
    wxTheApp->CallAfter([this] { deleteDead(); });
}

void WxDocumentHost::deleteDead() {
    // The flag is cleared first, so a document that dies during the deletion can queue another
    // round.
    m_deletionScheduled = false;
    m_documents.erase(std::remove_if(m_documents.begin(), m_documents.end(),
                                     [](const std::unique_ptr<SourceDocument>& d) { return d->dead(); }),
                      m_documents.end());
}

// Builds document, view and frame, then loads or starts the text. The host takes ownership only
// once the view has been created.
SourceDocument* WxDocumentHost::makeDocument(const std::string& path, bool opening) {
    if (!m_frame) return nullptr;
    auto document = std::make_unique<SourceDocument>(this);
    SourceDocument* doc = document.get();
    doc->SetDocumentTemplate(m_template);
    auto* view = new SourceView(doc, m_frame);
    doc->setView(view);
    doc->presenter().addView(&view->presenter());
    // On failure the local pointer frees the document, and the document's destructor frees the
    // view.
    if (!view->create()) return nullptr;
    m_manager->AddDocument(doc);
    m_documents.push_back(std::move(document));
    const bool ok = opening ? doc->presenter().onOpenDocument(path) : doc->presenter().onNewDocument();
    if (!ok) {
        // From here the document is on both lists, so a failed load goes through destroy() and is
        // freed later.
        doc->destroy();
        return nullptr;
    }
    if (opening) doc->presenter().setPathName(path);
    doc->pathChanged();
    view->presenter().onInitialUpdate();
    view->activateFrame();
    if (MainFrame* frame = mainFrame()) frame->updateTitle();
    return doc;
}

IDocument* WxDocumentHost::openDocumentFile(const std::string& path) {
    if (path.empty() || !velmora::platform::isRegularFile(path)) return nullptr;
    SourceDocument* open = nullptr;
    // A file already open is brought to the front and its document returned, so one file does not
    // get two documents.
    if (m_template->matchDocType(path, open) == MultiDocTemplate::ALREADY_OPEN) {
        if (SourceView* view = open->view()) view->activateFrame();
        return open;
    }
    return makeDocument(path, true);
}

IDocument* WxDocumentHost::newDocument() { return makeDocument(std::string(), false); }

std::vector<IDocument*> WxDocumentHost::documents() {
    std::vector<IDocument*> out;
    for (SourceDocument* d : liveDocuments()) out.push_back(d);
    return out;
}

SourceView* WxDocumentHost::activeSourceView() {
    if (!m_frame) return nullptr;
    // A closed document's frame can remain active until wx destroys it, so the dead flag is tested
    // below as well.
    auto* child = dynamic_cast<ChildFrame*>(m_frame->GetActiveChild());
    SourceView* view = child ? child->view() : nullptr;
    if (!view) return nullptr;
    auto* doc = static_cast<SourceDocument*>(view->GetDocument());
    return doc && !doc->dead() ? view : nullptr;
}

IDocument* WxDocumentHost::activeDocument() {
    SourceView* view = activeSourceView();
    return view ? static_cast<SourceDocument*>(view->GetDocument()) : nullptr;
}

IView* WxDocumentHost::activeView() { return activeSourceView(); }

void WxDocumentHost::saveAllModified() {
    for (SourceDocument* d : liveDocuments()) d->presenter().saveModified();
}

// Goes on after a refusal: if the second of three documents refuses, the first and third are still
// closed and the result is false.
bool WxDocumentHost::closeAllDocuments() {
    bool all = true;
    for (SourceDocument* d : liveDocuments()) {
        if (!d->presenter().canCloseFrame()) {
            all = false;
            continue;
        }
        d->presenter().onCloseDocument();
    }
    return all;
}

// Returns true when the command was taken. With an active view, printing and page setup come
// first, then the view, then its document; what they decline reaches the application's commands
// below.
bool WxDocumentHost::routeCommand(int command) {
    if (SourceView* view = activeSourceView()) {
        // Printing and its preview draw the control itself.
        if (command == kPrintCommand || command == kPrintPreviewCommand) {
            auto* doc = static_cast<SourceDocument*>(view->GetDocument());
            if (auto* stc = dynamic_cast<wxStyledTextCtrl*>(view->control()))
                printSource(stc, doc ? std::string(doc->GetUserReadableName().utf8_str()) : std::string(),
                            doc ? doc->getPathName() : std::string(), command == kPrintPreviewCommand);
            // Print commands count as taken even when the control is not a wxStyledTextCtrl and
            // nothing was printed.
            return true;
        }
        if (command == ID_FILE_PAGE_SETUP) {
            runPageSetup(m_frame);
            return true;
        }
        if (view->presenter().onCmdMsg(command)) return true;
        auto* doc = static_cast<SourceDocument*>(view->GetDocument());
        if (doc && !doc->dead() && doc->presenter().onCmdMsg(command)) return true;
    }
    switch (command) {
        case editorcmd::FILE_NEW: m_app.onFileNew(); return true;
        case editorcmd::FILE_OPEN: m_app.onFileOpen(); return true;
        case ID_MANAGE_ABBREVIATIONS: showAbbreviationsWindow(m_frame); return true;
        case ID_EXPAND_ABBREVIATION:
            if (activeSourceView()) expandAbbreviation(m_frame);
            return true;
        default: return false;
    }
}

// Answers for the commands routeCommand() takes, so a change to one usually needs the same in the
// other. The view is asked first, then its document. On false, both output values are left as the
// caller set them.
bool WxDocumentHost::commandState(int command, bool& enabled, bool& checked) {
    CmdUiState state;
    if (SourceView* view = activeSourceView()) {
        if (view->presenter().onCmdUi(command, state)) {
            enabled = state.enabled;
            checked = state.checked;
            return true;
        }
        auto* doc = static_cast<SourceDocument*>(view->GetDocument());
        if (doc && !doc->dead() && doc->presenter().onCmdUi(command, state)) {
            enabled = state.enabled;
            checked = state.checked;
            return true;
        }
    }
    if ((command == kPrintCommand || command == kPrintPreviewCommand || command == ID_FILE_PAGE_SETUP) &&
        activeSourceView()) {
        enabled = true;
        checked = false;
        return true;
    }
    if (command == editorcmd::FILE_NEW || command == editorcmd::FILE_OPEN || command == ID_MANAGE_ABBREVIATIONS) {
        // Only enabled is written for these commands; checked keeps the caller's value.
        enabled = true;
        return true;
    }
    if (command == ID_EXPAND_ABBREVIATION) {
        enabled = activeSourceView() != nullptr;
        return true;
    }
    return false;
}
