// A printed pane's pages: margins and bands, lines cut to the body's width
// with page breaks inside a text line, the page count and the footer.
#include <gtest/gtest.h>

#include "paneprintlayout.h"

namespace {

TEST(PanePrintLayout, BandsLinesAndPages) {
    // Letter paper at 600 dots per inch, lines of 100 dots.
    const PanePageLayout l = panePageLayout(5100, 6600, 600, 600, 100);
    EXPECT_EQ(l.left, 300);
    EXPECT_EQ(l.right, 4800);
    EXPECT_EQ(l.top, 300);
    EXPECT_EQ(l.bottom, 6300);
    EXPECT_EQ(l.bodyTop, 500);
    EXPECT_EQ(l.footerTop, 6100);
    EXPECT_EQ(l.linesPerPage, 56);
    EXPECT_EQ(panePrintFontHeight(10, 600), -83);
    EXPECT_EQ(panePageCount(0, 56), 0);
    EXPECT_EQ(panePageCount(56, 56), 1);
    EXPECT_EQ(panePageCount(57, 56), 2);
    EXPECT_EQ(panePageFooter(2), "Page: 2");
    // A page too small for its bands still takes a line.
    EXPECT_EQ(panePageLayout(100, 100, 600, 600, 100).linesPerPage, 1);
}

TEST(PanePrintLayout, LongLinesContinueOnTheNextPrintedLine) {
    const auto width = [](const std::string& t) { return static_cast<int>(t.size()) * 10; };
    const std::vector<std::string> lines = {"short", "", std::string(25, 'x') + "end"};
    const std::vector<std::string> printed = panePrintedLines(lines, 100, width);
    EXPECT_EQ(printed, std::vector<std::string>(
                           {"short", "", std::string(10, 'x'), std::string(10, 'x'), std::string(5, 'x') + "end"}));
    // A device too narrow for one character still prints each character.
    EXPECT_EQ(panePrintedLines({"ab"}, 5, width), std::vector<std::string>({"a", "b"}));
    // With 2 lines a page the long line's pieces run over a page break.
    EXPECT_EQ(panePageCount(printed.size(), 2), 3);
}

}  // namespace
