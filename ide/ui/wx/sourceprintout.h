// A source printed through its control's range printing, with the page
// set-up's margins and three-part header and footer (the variables
// replaced for the job, "Page n" for each page).
#pragma once
#include <wx/print.h>

#include <string>
#include <vector>

#include "pagesetup.h"

class wxStyledTextCtrl;

class SourcePrintout : public wxPrintout {
public:
    SourcePrintout(wxStyledTextCtrl* control, const std::string& title, const std::string& path,
                   const PrintPageSetup& setup);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;
    int pageCount() const { return static_cast<int>(m_pageStarts.size()); }
    // Prints only the text from start to end (the selection); by default
    // the whole text.
    void setRange(int start, int end);
    const std::vector<int>& pageStarts() const { return m_pageStarts; }
    // The header's and footer's texts as printed on a page (after it).
    const std::vector<std::string>& lastPartTexts() const { return m_printedParts; }

private:
    // Prints (or measures) the page from start; the first position left.
    int printPage(int page, int start, bool draw);

    wxStyledTextCtrl* m_control;
    std::string m_title, m_path;
    PrintPageSetup m_setup;
    std::string m_parts[6];
    std::string m_lastPageText;
    std::vector<int> m_pageStarts;
    std::vector<std::string> m_printedParts;
    int m_start = 0, m_end = -1;  // -1: to the end of the text
};

// Ctrl+P: the print dialog (offering the selection when there is one), then
// the pages; preview: the preview window. Returns the preview's frame.
class wxFrame;
wxFrame* printSource(wxStyledTextCtrl* control, const std::string& title, const std::string& path, bool preview);
