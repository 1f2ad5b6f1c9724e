// A text pane printed: the Build page of velmoraide's window, filled with
// more lines than a page holds (one longer than the page is wide), laid out
// on a letter page at 100 dots per inch and drawn page by page into
// pictures kept beside the screenshots.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <filesystem>

#include "guitest.h"
#include "paneprintout.h"

namespace {

TEST(PanePrintTest, TheBuildPagePrintsNumberedPagesWithoutAHeader) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 120; ++i)
        lines.push_back("Assembling src/module" + std::to_string(i) + ".asm... Lines Assembled: 51");
    lines.push_back(std::string(300, 'L') + " end of a long line");
    const wxFont font(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
    PanePrintout printout("Build Output", lines, font);
    wxBitmap page(850, 1100);
    wxMemoryDC dc(page);
    printout.SetDC(&dc);
    printout.SetPPIPrinter(100, 100);
    printout.SetPageSizePixels(850, 1100);
    printout.OnPreparePrinting();
    // 100 dots of margins, 2 lines for each band: at 9 points about 60
    // lines a page; 120 short lines and a long one that runs over three.
    ASSERT_GE(printout.pageCount(), 2);
    EXPECT_FALSE(printout.HasPage(printout.pageCount() + 1));
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, printout.pageCount());
    EXPECT_EQ(printout.GetTitle(), "Build Output");
    const std::string folder = guitest::screenshotFolder();
    for (int p = 1; p <= printout.pageCount(); ++p) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        ASSERT_TRUE(printout.OnPrintPage(p));
        dc.SelectObject(wxNullBitmap);
        ASSERT_TRUE(
            page.SaveFile(wxString::FromUTF8((folder + "/print-build-page-" + std::to_string(p) + ".png").c_str()),
                          wxBITMAP_TYPE_PNG));
        dc.SelectObject(page);
        // Nothing is drawn in the header band: the page's top is white.
        wxColour c;
        bool white = true;
        for (int x = 50; x < 800 && white; x += 7)
            for (int y = 50; y < 60 && white; ++y) white = dc.GetPixel(x, y, &c) && c == *wxWHITE;
        EXPECT_TRUE(white) << "page " << p;
    }
    printout.SetDC(nullptr);
}

}  // namespace
