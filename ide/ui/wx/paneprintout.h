// A text pane printed: its lines laid out by the pane page layout, no
// header, "Page: %d" under a rule in each footer.
#pragma once
#include <wx/font.h>
#include <wx/print.h>

#include <string>
#include <vector>

#include "paneprintlayout.h"

class PanePrintout : public wxPrintout {
public:
    PanePrintout(const wxString& title, std::vector<std::string> lines, const wxFont& font);
    void OnPreparePrinting() override;
    bool HasPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool OnPrintPage(int page) override;
    int pageCount() const { return m_pages; }

private:
    wxFont printFont() const;

    std::vector<std::string> m_lines;
    std::vector<std::string> m_printed;
    wxFont m_font;
    PanePageLayout m_layout;
    int m_pages = 0;
};

class OutputPaneWindow;
// Prints the pane through the print dialog; the job is named after it.
void printOutputPane(OutputPaneWindow* pane, const std::string& name);
