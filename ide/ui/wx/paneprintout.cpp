// A text pane printed.
#include "paneprintout.h"

#include <wx/dc.h>

#include "outputwindow.h"

PanePrintout::PanePrintout(const wxString& title, std::vector<std::string> lines, const wxFont& font)
    : wxPrintout(title), m_lines(std::move(lines)), m_font(font) {}

// The height is in printer pixels, so it follows the printer's resolution, with 72 per inch when
// none is reported. It is negative because wx then takes it as the character height without
// internal leading.
wxFont PanePrintout::printFont() const {
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    wxFont font = m_font;
    font.SetPixelSize(wxSize(0, -panePrintFontHeight(m_font.GetPointSize(), ppiY > 0 ? ppiY : 72)));
    return font;
}

// Runs before the framework asks for the page range. Lines are measured in the font that prints
// them, so it is set before the first GetTextExtent(); the wrapped lines then give the page count.
void PanePrintout::OnPreparePrinting() {
    wxDC* dc = GetDC();
    if (!dc) return;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    dc->SetFont(printFont());
    wxCoord h = 0, descent = 0, leading = 0;
    dc->GetTextExtent("Xg", nullptr, &h, &descent, &leading);
    const wxSize size = dc->GetSize();
    m_layout = panePageLayout(size.x, size.y, ppiX > 0 ? ppiX : 72, ppiY > 0 ? ppiY : 72, h + leading);
    m_printed = panePrintedLines(m_lines, m_layout.right - m_layout.left, [dc](const std::string& text) {
        return dc->GetTextExtent(wxString::FromUTF8(text.c_str())).x;
    });
    m_pages = panePageCount(m_printed.size(), m_layout.linesPerPage);
}

bool PanePrintout::HasPage(int page) { return page >= 1 && page <= m_pages; }

// With no pages the whole range is 0 to 0.
void PanePrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = m_pages > 0 ? 1 : 0;
    *maxPage = *pageTo = m_pages;
}

bool PanePrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    const wxFont oldFont = dc->GetFont();
    const wxColour oldText = dc->GetTextForeground(), oldBack = dc->GetTextBackground();
    dc->SetFont(printFont());
    dc->SetTextForeground(*wxBLACK);
    dc->SetTextBackground(*wxWHITE);
    dc->SetPen(*wxBLACK_PEN);
    const PanePageLayout& l = m_layout;
    // Pages count from 1: at 50 lines a page, page 3 starts at index 100 and ends before 150 or at
    // the last line.
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(l.linesPerPage);
    for (std::size_t i = first; i < m_printed.size() && i < first + static_cast<std::size_t>(l.linesPerPage); ++i)
        dc->DrawText(wxString::FromUTF8(m_printed[i].c_str()), l.left,
                     l.bodyTop + static_cast<int>(i - first) * l.lineHeight);
    // The footer: a rule half a line into the band, the page number below.
    const int rule = l.footerTop + l.lineHeight / 2;
    dc->DrawLine(l.left, rule, l.right, rule);
    dc->DrawText(wxString::FromUTF8(panePageFooter(page).c_str()), l.left, l.footerTop + l.lineHeight);
    dc->SetFont(oldFont);
    dc->SetTextForeground(oldText);
    dc->SetTextBackground(oldBack);
    return true;
}

// Copies the pane's text line by line, so the printout does not depend on the pane's later
// contents. A null pane prints nothing.
void printOutputPane(OutputPaneWindow* pane, const std::string& name) {
    if (!pane) return;
    std::vector<std::string> lines;
    for (int i = 0; i < pane->GetLineCount(); ++i) {
        std::string line(pane->GetLineText(i).utf8_str());
        lines.push_back(line);
    }
    // A pane whose first line is empty has nothing to print.
    if (lines.empty() || lines.front().empty()) return;
    PanePrintout printout(wxString::FromUTF8(name.c_str()), std::move(lines), pane->StyleGetFont(wxSTC_STYLE_DEFAULT));
    wxPrinter printer;
    // The last argument makes wxPrinter show the print dialog first.
    printer.Print(pane, &printout, true);
}
