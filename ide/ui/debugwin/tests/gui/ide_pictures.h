// What the desktop tests of velmoraide read from pictures of the screen:
// pictures taken until one shows what a check waits for, and the source
// editor's margin (its breakpoint marks and the program counter's arrow)
// at the frame's first layout.
#pragma once
#include <wx/image.h>

#include <algorithm>
#include <functional>
#include <string>

#include "guitest.h"

namespace idepictures {

// Pictures of the screen taken until one shows what the check looks for
// (the last one when none did in time).
inline std::string shotUntil(const std::string& name, const std::function<bool(const std::string&)>& shows,
                             int timeoutMs = 20000) {
    std::string png;
    guitest::waitFor(
        [&] {
            png = guitest::saveScreenshot(name);
            return !png.empty() && shows(png);
        },
        timeoutMs);
    return png;
}

// Sends a key and waits until the screen no longer looks as it did before
// (a window opened by the key, say); the picture after it.
inline std::string keyChangesScreen(const std::string& window, const std::string& key, const std::string& name,
                                    int timeoutMs = 15000) {
    wxImage before;
    const std::string first = guitest::saveScreenshot(name);
    const bool known = !first.empty() && before.LoadFile(wxString::FromUTF8(first), wxBITMAP_TYPE_PNG);
    guitest::sendKeys(window, {key});
    if (!known) return first;
    const std::size_t bytes = static_cast<std::size_t>(before.GetWidth()) * before.GetHeight() * 3;
    return shotUntil(
        name,
        [&](const std::string& png) {
            wxImage now;
            if (!now.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG) || now.GetSize() != before.GetSize())
                return false;
            return !std::equal(before.GetData(), before.GetData() + bytes, now.GetData());
        },
        timeoutMs);
}

// The pixels of the source editor's margin for which the test holds, with
// the frame's left and top corner on the screen; their count and mean row.
struct MarginPixels {
    int count = 0;
    int meanY = -1;
};
inline MarginPixels sourceMargin(const std::string& png, int left, int top,
                                 const std::function<bool(int, int, int)>& colour) {
    MarginPixels found;
    wxImage image;
    if (png.empty() || !image.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG)) return found;
    long rows = 0;
    for (int y = top + 130; y < std::min(top + 580, image.GetHeight()); ++y)
        for (int x = left + 185; x < std::min(left + 215, image.GetWidth()); ++x)
            if (colour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y))) {
                ++found.count;
                rows += y;
            }
    if (found.count) found.meanY = static_cast<int>(rows / found.count);
    return found;
}
// A breakpoint's red mark.
inline int sourceBreakpointPixels(const std::string& png, int left, int top) {
    return sourceMargin(png, left, top, [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }).count;
}
// The row of the program counter's yellow arrow, -1 while none shows (the
// target running).
inline int sourceArrowRow(const std::string& png, int left, int top) {
    const MarginPixels arrow =
        sourceMargin(png, left, top, [](int r, int g, int b) { return r > 200 && g > 200 && b < 80; });
    return arrow.count > 10 ? arrow.meanY : -1;
}

}  // namespace idepictures
