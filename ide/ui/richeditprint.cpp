/*
 * Plain arithmetic for printing, with no state between calls: a page rectangle, a twips conversion
 * and the page starts.
 */
#include "richeditprint.h"

RichEditPage richEditPage(int horzRes, int vertRes, int pixelsPerInchX, int pixelsPerInchY) {
    RichEditPage page;
    if (pixelsPerInchX <= 0 || pixelsPerInchY <= 0 || horzRes <= 0 || vertRes <= 0) return page;
    // Dividing first drops the part inch: 5100 pixels at 600 per inch give 8 inches, 11520 twips.
    page.width = horzRes / pixelsPerInchX * kTwipsPerInch;
    page.height = vertRes / pixelsPerInchY * kTwipsPerInch;
    page.left = kTwipsPerInch;
    page.top = kTwipsPerInch;
    page.right = page.width - kTwipsPerInch;
    page.bottom = page.height - kTwipsPerInch;
    return page;
}

int twipsToDevice(int twips, int pixelsPerInch) {
    // Widened so the product cannot overflow int before the division.
    return static_cast<int>(static_cast<long long>(twips) * pixelsPerInch / kTwipsPerInch);
}

std::vector<std::size_t> richEditPageStarts(std::size_t printedLines, int linesPerPage) {
    std::vector<std::size_t> starts;
    std::size_t at = 0;
    while (at < printedLines) {
        // 120 lines at 50 a page give 0, 50 and 100.
        starts.push_back(at);
        if (linesPerPage <= 0) break;  // no progress: the page held nothing
        at += static_cast<std::size_t>(linesPerPage);
    }
    return starts;
}
