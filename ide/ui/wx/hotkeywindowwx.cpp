// The Help Hotkeys window and its printout.
#include "hotkeywindowwx.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dc.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>

#include "commandtable.h"
#include "icons.h"

namespace {

// Shows the shortcut list in a resizable dialog and prints it through wxWidgets' printing
// framework. The window keeps no order of its own: the presenter holds the entries and the display
// order, and a click on a column header goes to the presenter first and then refills the list
// control. On paper, the page starts are computed once before printing, and the page count, page
// range and first entry of a page are all read from them. Page breaking and drawing share one set
// of layout units, which scale() ties to the printer's resolution.
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

// The page layout's drawing on a device context.
class DcCanvas : public IPrintCanvas {
public:
    explicit DcCanvas(wxDC& dc) : m_dc(dc) {}
    // A width of 0 lets wxWidgets pick the width that suits the height. The height is in layout
    // units, because the user scale set in OnPrintPage() applies to fonts as well as to lines.
    void setFont(int height, int weight) override {
        wxFont font(wxFontInfo().Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
        font.SetPixelSize(wxSize(0, height));
        font.SetNumericWeight(weight);
        m_dc.SetFont(font);
    }
    void drawLine(int x1, int y1, int x2, int y2) override { m_dc.DrawLine(x1, y1, x2, y2); }
    void drawText(const std::string& text, int x, int y) override { m_dc.DrawText(wx(text), x, y); }

private:
    wxDC& m_dc;
};

}  // namespace

// ---------------------------------------------------------------------------
// HotKeyPrintout

// The job carries the application's name.
HotKeyPrintout::HotKeyPrintout(const std::vector<HotKeyEntry>& entries) : wxPrintout("IDE"), m_entries(entries) {}

// Printer pixels per layout dot, taken from the vertical resolution alone. With 600 layout dots
// per inch, a 1200 ppi printer gives 2.0 and a 300 ppi one 0.5. A resolution of 0 gives 1.0, which
// also keeps pageHeight() from dividing by zero.
double HotKeyPrintout::scale() const {
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    return ppiY > 0 ? static_cast<double>(ppiY) / HotKeyHelp::kLayoutDotsPerInch : 1.0;
}

// The page height in layout units, rounded down: 6600 printer pixels at scale 2.0 make 3300.
int HotKeyPrintout::pageHeight() const {
    int width = 0, height = 0;
    GetPageSizePixels(&width, &height);
    return static_cast<int>(height / scale());
}

// Runs before the framework asks for the page range, so m_starts is ready by then; until it has
// run, pageCount() is 0. The list has one element more than there are pages: starts of 0, 40 and
// 75 mean two pages, the second beginning at entry 40.
void HotKeyPrintout::OnPreparePrinting() {
    m_starts = hotKeyPageStarts(m_entries, pageHeight(), HotKeyHelp::kLayoutDotsPerInch);
}

bool HotKeyPrintout::HasPage(int page) { return page >= 1 && page <= pageCount(); }

void HotKeyPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = pageCount() > 0 ? 1 : 0;
    *maxPage = *pageTo = pageCount();
}

bool HotKeyPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    // Returning false stops the job. The HasPage() test also keeps page - 1 inside m_starts for
    // firstEntryOf().
    if (!dc || !HasPage(page)) return false;
    const double s = scale();
    dc->SetUserScale(s, s);
    dc->SetDeviceOrigin(0, 0);
    dc->SetPen(*wxBLACK_PEN);
    dc->SetTextForeground(*wxBLACK);
    dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    DcCanvas canvas(*dc);
    // The height has to be the one OnPreparePrinting() used, or a page could end at a different
    // entry from the one the next page starts with.
    printHotKeyPage(m_entries, firstEntryOf(page), pageHeight(), HotKeyHelp::kLayoutDotsPerInch, canvas);
    return true;
}

// ---------------------------------------------------------------------------
// HotKeyWindow

std::function<bool(wxWindow*, wxPrintout&)>& HotKeyWindow::printRunner() {
    // The runner is a static handed out by reference, so assigning to it changes every later print
    // in the process.
    static std::function<bool(wxWindow*, wxPrintout&)> runner = [](wxWindow* parent, wxPrintout& printout) {
        wxPrintDialogData data;
        data.SetAllPages(true);
        data.EnableSelection(false);
        data.EnablePrintToFile(false);
        wxPrinter printer(&data);
        if (printer.Print(parent, &printout, true)) return true;
        // Print() also returns false when the user cancels the dialog; only a real printer error
        // gets a message.
        if (wxPrinter::GetLastError() == wxPRINTER_ERROR)
            wxMessageBox("Could not start print job.", "Velmora", wxOK | wxICON_EXCLAMATION, parent);
        return false;
    };
    return runner;
}

HotKeyWindow::HotKeyWindow(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, HotKeyHelp::kTitle, wxDefaultPosition, wxSize(760, 520),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    m_tools = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL | wxTB_FLAT);
    m_tools->AddTool(HotKeyHelp::kPrintCommand, "Print", commandBitmap(ID_FILE_PRINT), "Print the hot keys");
    m_tools->AddTool(HotKeyHelp::kCopyCommand, "Copy", commandBitmap(ID_EDIT_COPY), "Copy the hot keys");
    m_tools->Realize();
    auto* help = new wxButton(this, wxID_HELP, "&Help");
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    top->Add(m_tools, 0, wxALIGN_CENTER_VERTICAL);
    top->AddStretchSpacer();
    top->Add(help, 0, wxRIGHT, 6);
    top->Add(close);
    m_list = new wxListCtrl(this, 1245, wxDefaultPosition, wxDefaultSize,
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    for (std::size_t i = 0; i < HotKeyHelp::columnTitles().size(); ++i)
        m_list->AppendColumn(wx(HotKeyHelp::columnTitles()[i]), wxLIST_FORMAT_LEFT);
    // The description takes what the first three columns leave.
    m_list->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        // Skip() lets the list control do its own resizing too.
        e.Skip();
        // With a client width of 900 and fitted widths of 60, 250 and 150, the description gets
        // 440, unless its own fitted width is larger; then it keeps that and the list scrolls.
        const int rest = m_list->GetClientSize().x - m_widths[0] - m_widths[1] - m_widths[2];
        m_list->SetColumnWidth(3, std::max(m_widths[3], rest));
    });
    sizer->Add(top, 0, wxEXPAND | wxALL, 6);
    sizer->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    SetSizer(sizer);
    // The rows must be in place before fitColumns(), which measures their text.
    fill();
    fitColumns();
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) {
        m_presenter.onHeaderClick(e.GetColumn());
        fill();
    });
    Bind(
        wxEVT_TOOL, [this](wxCommandEvent&) { print(); }, HotKeyHelp::kPrintCommand);
    Bind(
        wxEVT_TOOL,
        [this](wxCommandEvent&) {
            if (wxTheClipboard->Open()) {
                // The clipboard takes ownership of the data object, so it is not deleted here.
                wxTheClipboard->SetData(new wxTextDataObject(wx(m_presenter.copyText())));
                wxTheClipboard->Close();
            }
        },
        HotKeyHelp::kCopyCommand);
    help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_presenter.onHelp(); });
    Bind(wxEVT_HELP, [this](wxHelpEvent&) { m_presenter.onHelp(); });
    SetEscapeId(wxID_CANCEL);
}

void HotKeyWindow::print() {
    // The printout keeps a reference to the entries, and it lives only as long as this call, so a
    // runner must finish with it before returning.
    HotKeyPrintout printout(m_presenter.entries());
    printRunner()(this, printout);
}

// Each column as wide as its widest text or its title, and the window as wide
// as the columns (within the screen), so that no command, key or description
// is cut at the window's first size.
void HotKeyWindow::fitColumns() {
    const int pad = FromDIP(12);
    int total = 0;
    for (int c = 0; c < m_list->GetColumnCount(); ++c) {
        m_list->SetColumnWidth(c, wxLIST_AUTOSIZE);
        int width = m_list->GetColumnWidth(c);
        m_list->SetColumnWidth(c, wxLIST_AUTOSIZE_USEHEADER);
        // Both measurements are needed, since the first sees only the rows and the second takes in
        // the title: a text of 180 under a title of 60 gives 180 plus the padding.
        width = std::max(width, m_list->GetColumnWidth(c)) + pad;
        m_list->SetColumnWidth(c, width);
        m_widths[static_cast<std::size_t>(c)] = width;
        total += width;
    }
    // A window that lies on no display gives wxNOT_FOUND, and display 0 is used instead.
    const int display = wxDisplay::GetFromWindow(GetParent() ? GetParent() : this);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    const int frame = GetSize().x - GetClientSize().x;
    // SetSize() takes the outer size, hence the frame in the sum. On a screen 1920 wide the result
    // is capped at 1728.
    const int width = std::min(total + scrollBar + FromDIP(24) + frame, screen.width * 9 / 10);
    // The window is only ever widened here, and its height stays as it was.
    SetSize(std::max(width, GetSize().x), GetSize().y);
}

void HotKeyWindow::fill() {
    m_list->Freeze();
    m_list->DeleteAllItems();
    long row = 0;
    for (std::size_t index : m_presenter.displayOrder()) {
        const HotKeyEntry& e = m_presenter.entries()[index];
        // InsertItem() creates the row with its first column; the other columns can be set only
        // after that.
        m_list->InsertItem(row, wxString::Format("%d", e.number));
        m_list->SetItem(row, 1, wx(e.command));
        m_list->SetItem(row, 2, wx(e.hotKeys));
        m_list->SetItem(row, 3, wx(e.description));
        ++row;
    }
    m_list->Thaw();
}
