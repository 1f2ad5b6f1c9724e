// The page of a printed rich-edit field (the small text fields of the debug
// windows): the printable area taken in whole inches, in twips (1,440 an
// inch), with a print rectangle one inch inside it on every side; and the
// pages a text of printed lines fills.
#pragma once
#include <cstddef>
#include <vector>

constexpr int kTwipsPerInch = 1440;

struct RichEditPage {
    int width = 0, height = 0;                     // the page, twips
    int left = 0, top = 0, right = 0, bottom = 0;  // the print rectangle, twips
    bool printable() const { return right > left && bottom > top; }
};

// The page for a printable area of horzRes × vertRes device pixels at the
// given pixels per inch: each side truncated to whole inches. A resolution
// of 0 gives an empty page.
RichEditPage richEditPage(int horzRes, int vertRes, int pixelsPerInchX, int pixelsPerInchY);
// Twips in device pixels at the given resolution.
int twipsToDevice(int twips, int pixelsPerInch);
// The first printed line of each page, for pages of linesPerPage lines. A
// page that takes no line (a rectangle too small for one) ends the job
// after it; an empty text prints nothing.
std::vector<std::size_t> richEditPageStarts(std::size_t printedLines, int linesPerPage);
