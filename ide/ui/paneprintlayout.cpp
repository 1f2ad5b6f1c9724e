// The page layout of a printed text pane.
#include "paneprintlayout.h"

#include <algorithm>

#include "xustring.h"

// Multiplying before dividing keeps the precision: 10 points at 600 pixels per inch give 6000 / 72
// = 83, returned as -83.
int panePrintFontHeight(int points, int pixelsPerInchY) { return -(points * pixelsPerInchY / 72); }

// With a height of 6600, 600 pixels per inch and lines of 100, the body runs from 500 to 6100 and
// holds 56 lines.
PanePageLayout panePageLayout(int pageWidth, int pageHeight, int pixelsPerInchX, int pixelsPerInchY, int lineHeight) {
    PanePageLayout l;
    l.left = pixelsPerInchX / 2;
    l.right = pageWidth - pixelsPerInchX / 2;
    l.top = pixelsPerInchY / 2;
    l.bottom = pageHeight - pixelsPerInchY / 2;
    l.lineHeight = std::max(1, lineHeight);
    l.headerTop = l.top;
    l.bodyTop = l.top + 2 * l.lineHeight;
    l.footerTop = l.bottom - 2 * l.lineHeight;
    // A page always takes at least one line, so that every page makes progress.
    l.linesPerPage = std::max(1, (l.footerTop - l.bodyTop) / l.lineHeight);
    return l;
}

std::vector<std::string> panePrintedLines(const std::vector<std::string>& lines, int width,
                                          const std::function<int(const std::string&)>& textWidth) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // An empty line still yields one printed line, so blank lines survive on paper.
        if (line.empty() || textWidth(line) <= width) {
            out.push_back(line);
            continue;
        }
        std::size_t at = 0;
        while (at < line.size()) {
            // The longest piece from at that fits, one character at least.
            std::size_t low = 1, high = line.size() - at;
            // Binary search, which relies on longer text never being narrower. mid is rounded up
            // because otherwise low could stay put forever when high is low + 1.
            while (low < high) {
                const std::size_t mid = (low + high + 1) / 2;
                if (textWidth(line.substr(at, mid)) <= width) low = mid;
                else high = mid - 1;
            }
            out.push_back(line.substr(at, low));
            at += low;
        }
    }
    return out;
}

int panePageCount(std::size_t printedLines, int linesPerPage) {
    if (linesPerPage < 1) linesPerPage = 1;
    // Rounds up: 57 lines at 56 a page need 2 pages, and no lines need 0.
    return static_cast<int>((printedLines + static_cast<std::size_t>(linesPerPage) - 1) /
                            static_cast<std::size_t>(linesPerPage));
}

std::string panePageFooter(int page) { return XuString::format("Page: %d", page); }
