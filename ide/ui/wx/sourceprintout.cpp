// A source printed.
#include "sourceprintout.h"

#include <wx/datetime.h>
#include <wx/dc.h>
#include <wx/printdlg.h>
#include <wx/stc/stc.h>

#include <algorithm>

#include "editorprofile.h"

// Keeps the control by pointer, so the control must outlive the printout, while titles and set-up
// are copies. There are no pages yet: pageCount() is 0 until OnPreparePrinting has measured them.
SourcePrintout::SourcePrintout(wxStyledTextCtrl* control, const std::string& title, const std::string& path,
                               const PrintPageSetup& setup)
    : wxPrintout(wxString::FromUTF8(title.c_str())), m_control(control), m_title(title), m_path(path), m_setup(setup) {}

// Runs before the first page is printed, once the printout has its device context. The clock is
// read once, so all pages of the job carry the same date and time.
void SourcePrintout::OnPreparePrinting() {
    const wxDateTime now = wxDateTime::Now();
    PrintVariables v;
    v.dateTime = std::string(now.Format("%c").utf8_str());
    v.longDate = std::string(now.Format("%A, %B %d, %Y").utf8_str());
    v.time = std::string(now.Format("%H:%M").utf8_str());
    v.fileName = m_title;
    v.pathName = m_path;
    // The order matters: printPage's band takes parts 0 to 2 as the header and 3 to 5 as the
    // footer, each left, middle, right.
    const std::string texts[6] = {m_setup.headerLeft, m_setup.headerMiddle, m_setup.headerRight,
                                  m_setup.footerLeft, m_setup.footerMiddle, m_setup.footerRight};
    for (int i = 0; i < 6; ++i) m_parts[i] = substitutePrintVariables(texts[i], v);
    // The pages: each starts where the one before stopped; a page that
    // makes no progress ends the job.
    const int textLength = m_control ? m_control->GetLength() : 0;
    // A range end past the text is cut back: an end of 500 in a text of 300 gives 300.
    const int length = m_end < 0 ? textLength : std::min(m_end, textLength);
    // The first start goes in unmeasured, so an empty text still gives one page, with its header
    // and footer.
    m_pageStarts = {std::min(m_start, length)};
    m_lastPageText.clear();
    // With 4000 characters and pages that stop at 1800, 3600 and 4000, the starts become 0, 1800
    // and 3600; the third result reaches the length and adds nothing. The bound limits the job to
    // 9999 measuring passes.
    for (int page = 1; page < 10000; ++page) {
        const int next = printPage(page, m_pageStarts.back(), false);
        if (next >= length || next <= m_pageStarts.back()) break;
        m_pageStarts.push_back(next);
    }
    // Drawing begins with the same empty text as measuring did.
    m_lastPageText.clear();
}

// To be called before the job starts, as the page starts are worked out from it. A negative end
// means the end of the text, and an end before the start gives an empty range: (50, 20) becomes 50
// to 50.
void SourcePrintout::setRange(int start, int end) {
    m_start = std::max(0, start);
    m_end = end < 0 ? -1 : std::max(m_start, end);
}

bool SourcePrintout::HasPage(int page) { return page >= 1 && page <= pageCount(); }

void SourcePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = 1;
    *maxPage = *pageTo = pageCount();
}

// Pages count from 1 and the starts from 0, so page 1 draws from m_pageStarts[0].
bool SourcePrintout::OnPrintPage(int page) {
    if (!HasPage(page)) return false;
    printPage(page, m_pageStarts[static_cast<std::size_t>(page - 1)], true);
    return true;
}

// Measuring and drawing share this code, so that a page breaks at the same position in both; draw
// only decides whether anything is put on the device.
int SourcePrintout::printPage(int page, int start, bool draw) {
    wxDC* dc = GetDC();
    // Without a device the whole text counts as done, which ends the measuring loop after one
    // page.
    if (!dc || !m_control) return m_control ? m_control->GetLength() : 0;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    if (ppiX <= 0) ppiX = 72;
    if (ppiY <= 0) ppiY = 72;
    const wxSize size = dc->GetSize();
    // The margins are in inches: 0.5 at 600 pixels an inch is 300. The right and bottom edges are
    // inclusive, hence the 1 taken off: a width of 5000 with that margin ends at 4699.
    wxRect pageRect(static_cast<int>(m_setup.leftMargin * ppiX), static_cast<int>(m_setup.topMargin * ppiY), 0, 0);
    pageRect.SetRight(size.x - static_cast<int>(m_setup.rightMargin * ppiX) - 1);
    pageRect.SetBottom(size.y - static_cast<int>(m_setup.bottomMargin * ppiY) - 1);
    wxRect printRect = pageRect;
    // A point size: the device scales it as it scales the control's own
    // text (a size in printer pixels came out several times too large in the
    // preview, whose device is not the printer).
    const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_SWISS));
    dc->SetFont(font);
    dc->SetTextForeground(*wxBLACK);
    dc->SetPen(*wxBLACK_PEN);
    m_printedParts.clear();
    // Sets up to three parts of one band, the first being 0 for the header or 3 for the footer.
    // Empty parts are skipped, and a band with no text takes no room and draws no line.
    const auto band = [&](int first, bool header) {
        bool any = false;
        int h = 0;
        for (int i = first; i < first + 3; ++i) {
            // A copy, because the page number is put into it; m_parts keeps its form for the next
            // page.
            std::string text = m_parts[i];
            if (text.empty()) continue;
            substitutePageNumber(text, m_lastPageText, page);
            m_printedParts.push_back(text);
            wxCoord w = 0, th = 0;
            const wxString t = wxString::FromUTF8(text.c_str());
            dc->GetTextExtent(t, &w, &th);
            h = th;
            any = true;
            const int x = i == first       ? pageRect.GetLeft()
                          : i == first + 1 ? pageRect.GetRight() / 2 - w / 2
                                           : pageRect.GetRight() - w;
            // For a text 30 high, the header is drawn 20 below the top, its line at 55, and the
            // source starts at 60. The footer is drawn 40 above the bottom and its line at 55
            // above it.
            const int y = header ? pageRect.GetTop() + 2 * h / 3 : pageRect.GetBottom() - 4 * h / 3;
            if (draw) dc->DrawText(t, x, y);
        }
        if (!any) return;
        if (header) {
            if (draw)
                dc->DrawLine(pageRect.GetLeft(), pageRect.GetTop() + 2 * h - 5, pageRect.GetRight(),
                             pageRect.GetTop() + 2 * h - 5);
            const int top = pageRect.GetTop() + 2 * h;
            if (printRect.GetTop() < top) printRect.SetTop(top);
        } else {
            if (draw)
                dc->DrawLine(pageRect.GetLeft(), pageRect.GetBottom() - 2 * h + 5, pageRect.GetRight(),
                             pageRect.GetBottom() - 2 * h + 5);
            const int bottom = pageRect.GetBottom() - 2 * h;
            if (printRect.GetBottom() > bottom) printRect.SetBottom(bottom);
        }
    };
    if (m_setup.printHeader) band(0, true);
    if (m_setup.printFooter) band(3, false);
    const int end = m_end < 0 ? m_control->GetLength() : std::min(m_end, m_control->GetLength());
    return m_control->FormatRange(draw, start, end, dc, dc, printRect, pageRect);
}

// Only a preview that opens returns a frame; a cancelled dialog and a finished print job both
// return null.
wxFrame* printSource(wxStyledTextCtrl* control, const std::string& title, const std::string& path, bool preview) {
    if (!control) return nullptr;
    PrintPageSetup setup;
    setup.load(editorProfile());
    if (preview) {
        // One printout draws the preview and the other serves printing from it. The preview owns
        // both, so deleting a failed view frees them too.
        auto* view = new wxPrintPreview(new SourcePrintout(control, title, path, setup),
                                        new SourcePrintout(control, title, path, setup));
        if (!view->IsOk()) {
            delete view;
            return nullptr;
        }
        auto* frame = new wxPreviewFrame(view, wxGetTopLevelParent(control), "Print Preview", wxDefaultPosition,
                                         wxSize(800, 700));
        frame->Initialize();
        frame->Show();
        return frame;
    }
    // The dialog offers Selection when there is one; the pages then hold
    // only the selected text.
    const int from = control->GetSelectionStart(), to = control->GetSelectionEnd();
    wxPrintDialogData data;
    data.EnableSelection(to > from);
    data.SetAllPages(true);
    wxPrintDialog dialog(wxGetTopLevelParent(control), &data);
    if (dialog.ShowModal() != wxID_OK) return nullptr;
    data = dialog.GetPrintDialogData();
    SourcePrintout printout(control, title, path, setup);
    // The range must be set before Print, which prepares the pages.
    if (data.GetSelection() && to > from) printout.setRange(from, to);
    wxPrinter printer(&data);
    // The false keeps the printer from showing a second print dialog.
    printer.Print(control, &printout, false);
    return nullptr;
}
