// The page layout of a printed text pane: the page less half an inch on
// every side, a header and a footer band of two lines each, the body
// between; text lines cut into printed lines that fit the body's width,
// so a page break may fall inside a text line; "Page: %d" in the footer.
// Device units throughout; the width of a text comes from the caller (the
// print device measures it).
#pragma once
#include <functional>
#include <string>
#include <vector>

struct PanePageLayout {
    int left = 0, top = 0, right = 0, bottom = 0;  // the page less the margins
    int lineHeight = 1;
    int headerTop = 0, bodyTop = 0, footerTop = 0;
    int linesPerPage = 1;
};

// The print font's height for the device: points × pixels per inch ÷ 72,
// negative (a character height).
int panePrintFontHeight(int points, int pixelsPerInchY);
// The layout of a page of the given size in device units.
PanePageLayout panePageLayout(int pageWidth, int pageHeight, int pixelsPerInchX, int pixelsPerInchY, int lineHeight);
// The printed lines of the text lines: each cut where the next character
// would pass the width (at least one character a line).
std::vector<std::string> panePrintedLines(const std::vector<std::string>& lines, int width,
                                          const std::function<int(const std::string&)>& textWidth);
// How many pages the printed lines fill (a part page counts).
int panePageCount(std::size_t printedLines, int linesPerPage);
// The footer's text of a page.
std::string panePageFooter(int page);
