// The rich-edit field of the debug windows: its fixed-pitch font, the text
// set through setWindowTextFromString, and its text printed on a letter page
// at 100 dots per inch with one-inch margins, page by page into pictures.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include "baseeditctrl.h"
#include "guitest.h"

namespace {

TEST(RichEditWindowTest, FieldPrintsItsTextWithinOneInchMargins) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Rich edit", wxDefaultPosition, wxSize(500, 300));
    auto* field = new BaseEditCtrl;
    ASSERT_TRUE(field->create(frame, wxID_ANY, 0, wxDefaultPosition, wxSize(480, 260)));
    EXPECT_TRUE(field->GetFont().IsFixedWidth());
    EXPECT_EQ(field->GetFont().GetPointSize(), 10);
    EXPECT_GT(field->charHeight(), 0);
    EXPECT_GT(field->charWidth(), 0);
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "Line " + std::to_string(i) + " of the memory window 0x" + std::to_string(1000 + i) + "\n";
    setWindowTextFromString(field, text.c_str());
    EXPECT_EQ(std::string(field->GetValue().utf8_str()), text);
    setWindowTextFromString(field, nullptr);
    EXPECT_TRUE(field->GetValue().empty());
    setWindowTextFromString(field, text.c_str());
    frame->Show();
    guitest::settle(200);
    guitest::saveScreenshot("richedit-field");

    RichEditPrintout printout("Clock", text, field->GetFont());
    wxBitmap bitmap(850, 1100);
    wxMemoryDC dc(bitmap);
    printout.SetDC(&dc);
    printout.SetPPIPrinter(100, 100);
    printout.SetPageSizePixels(850, 1100);
    printout.OnPreparePrinting();
    // 8.5 × 11 inches taken as 8 × 11; text from 1 to 7 and 1 to 10 inches.
    EXPECT_EQ(printout.page().width, 8 * 1440);
    EXPECT_EQ(printout.page().height, 11 * 1440);
    ASSERT_GE(printout.pageCount(), 2);
    EXPECT_FALSE(printout.HasPage(printout.pageCount() + 1));
    const std::string folder = guitest::screenshotFolder();
    for (int p = 1; p <= printout.pageCount(); ++p) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        ASSERT_TRUE(printout.OnPrintPage(p));
        // Nothing inside the top and left margins.
        wxColour c;
        bool white = true;
        for (int x = 0; x < 850 && white; x += 5)
            for (int y = 0; y < 99 && white; y += 3) white = dc.GetPixel(x, y, &c) && c == *wxWHITE;
        for (int y = 100; y < 1000 && white; y += 5)
            for (int x = 0; x < 99 && white; x += 3) white = dc.GetPixel(x, y, &c) && c == *wxWHITE;
        EXPECT_TRUE(white) << "page " << p;
        dc.SelectObject(wxNullBitmap);
        ASSERT_TRUE(
            bitmap.SaveFile(wxString::FromUTF8((folder + "/print-richedit-page-" + std::to_string(p) + ".png").c_str()),
                            wxBITMAP_TYPE_PNG));
        dc.SelectObject(bitmap);
    }
    printout.SetDC(nullptr);

    // One character: one page.
    RichEditPrintout one("", "x", field->GetFont());
    one.SetDC(&dc);
    one.SetPPIPrinter(100, 100);
    one.SetPageSizePixels(850, 1100);
    one.OnPreparePrinting();
    EXPECT_EQ(one.pageCount(), 1);
    one.SetDC(nullptr);
    frame->Destroy();
}

}  // namespace
