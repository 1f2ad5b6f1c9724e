#include "baseeditctrl.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include <algorithm>
#include <sstream>

#include "paneprintlayout.h"

namespace {
wxString wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
}  // namespace

// ---------------------------------------------------------------------------
// The print job

RichEditPrintout::RichEditPrintout(const wxString& title, const std::string& text, const wxFont& font)
    : wxPrintout(title), m_text(text), m_font(font) {}

wxFont RichEditPrintout::printFont() const {
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    wxFont font = m_font;
    font.SetPixelSize(wxSize(0, -panePrintFontHeight(m_font.GetPointSize(), ppiY > 0 ? ppiY : 72)));
    return font;
}

void RichEditPrintout::OnPreparePrinting() {
    m_starts.clear();
    m_printed.clear();
    wxDC* dc = GetDC();
    if (!dc) return;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    int w = 0, h = 0;
    GetPageSizePixels(&w, &h);
    m_page = richEditPage(w, h, ppiX, ppiY);
    if (!m_page.printable()) return;
    dc->SetFont(printFont());
    wxCoord height = 0, descent = 0, leading = 0;
    dc->GetTextExtent("Xg", nullptr, &height, &descent, &leading);
    m_lineHeight = std::max(1, height + leading);
    std::vector<std::string> lines;
    std::istringstream in(m_text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    const int width = twipsToDevice(m_page.right - m_page.left, ppiX);
    m_printed = panePrintedLines(lines, width, [dc](const std::string& text) { return dc->GetTextExtent(wx(text)).x; });
    const int rows = twipsToDevice(m_page.bottom - m_page.top, ppiY) / m_lineHeight;
    m_starts = richEditPageStarts(m_printed.size(), rows);
}

bool RichEditPrintout::HasPage(int page) { return page >= 1 && page <= pageCount(); }

void RichEditPrintout::GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) {
    *minPage = *pageFrom = pageCount() > 0 ? 1 : 0;
    *maxPage = *pageTo = pageCount();
}

bool RichEditPrintout::OnPrintPage(int page) {
    wxDC* dc = GetDC();
    if (!dc || !HasPage(page)) return false;
    int ppiX = 0, ppiY = 0;
    GetPPIPrinter(&ppiX, &ppiY);
    const wxFont oldFont = dc->GetFont();
    dc->SetFont(printFont());
    dc->SetTextForeground(*wxBLACK);
    const std::size_t first = m_starts[page - 1];
    const std::size_t end = page < pageCount() ? m_starts[page] : m_printed.size();
    const int left = twipsToDevice(m_page.left, ppiX), top = twipsToDevice(m_page.top, ppiY);
    const int bottom = twipsToDevice(m_page.bottom, ppiY);
    for (std::size_t i = first; i < end; ++i) {
        const int y = top + static_cast<int>(i - first) * m_lineHeight;
        if (y + m_lineHeight > bottom) break;
        dc->DrawText(wx(m_printed[i]), left, y);
    }
    dc->SetFont(oldFont);
    return true;
}

// ---------------------------------------------------------------------------
// The field

bool BaseEditCtrl::create(wxWindow* parent, wxWindowID id, long style, const wxPoint& pos, const wxSize& size) {
    if (!Create(parent, id, wxString(), pos, size, style | wxTE_MULTILINE | wxTE_RICH2)) return false;
    Bind(wxEVT_RIGHT_UP, &BaseEditCtrl::onRightUp, this);
    // Before the main window's keys: F1 and Ctrl+P are its commands too.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (!preTranslateKey(e)) e.Skip();
    });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { printText(); }, wxID_PRINT);
    return applyDefaultFont();
}

bool BaseEditCtrl::applyDefaultFont() {
    const wxFont font(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier"));
    if (!font.IsOk()) return false;
    setFontAndHeight(font, true);
    return true;
}

void BaseEditCtrl::setFontAndHeight(const wxFont& font, bool redraw) {
    wxClientDC dc(this);
    dc.SetFont(font.IsOk() ? font : GetFont());
    m_charHeight = dc.GetCharHeight();
    m_charWidth = dc.GetCharWidth();
    SetFont(font.IsOk() ? font : wxNullFont);
    if (redraw) Refresh();
}

bool BaseEditCtrl::preTranslateKey(wxKeyEvent& e) {
    if (!isPrintKey(e)) return false;
    printText();
    return true;
}

void BaseEditCtrl::onRightUp(wxMouseEvent&) {
    wxMenu menu;
    menu.Append(wxID_PRINT, printMenuText());
    PopupMenu(&menu);
}

void BaseEditCtrl::printText() { printFieldText(this, m_printTitle, std::string(GetValue().utf8_str()), GetFont()); }

bool isPrintKey(const wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    return key == 'P' || key == 'p' || key == WXK_F1;
}

void printFieldText(wxWindow* parent, const std::string& title, const std::string& text, const wxFont& font) {
    if (text.empty()) return;
    RichEditPrintout printout(wx(title), text, font);
    wxPrinter printer;
    printer.Print(parent, &printout, true);
}

void bindPrintKeys(wxWindow* field, std::function<std::string()> title, std::function<std::string()> text) {
    field->Bind(wxEVT_CHAR_HOOK, [field, title, text](wxKeyEvent& e) {
        if (!isPrintKey(e)) {
            e.Skip();
            return;
        }
        printFieldText(field, title ? title() : std::string(), text ? text() : std::string(), field->GetFont());
    });
}

void setWindowTextFromString(wxWindow* window, const char* text) {
    const wxString value = text ? wxString::FromUTF8(text) : wxString();
    if (auto* field = dynamic_cast<wxTextCtrl*>(window)) field->ChangeValue(value);
    else if (window) window->SetLabel(value);
}
