// The Help Hotkeys window's presenter: sorting, the clipboard's text and the
// printed pages.
#include "hotkeyhelp.h"

#include <algorithm>
#include <numeric>

#include "uiseams.h"

namespace {

// The printed columns: the rules between them and where each text starts.
constexpr int kRules[] = {300, 550, 1800, 2850, 4500};
constexpr int kLeft = 300, kRight = 4500;
constexpr int kLine = 100;
constexpr int kFirstRow = 210;

int startedBlocks(std::size_t length, std::size_t block) { return static_cast<int>((length + block - 1) / block); }

}  // namespace

const std::vector<std::string>& HotKeyHelp::columnTitles() {
    static const std::vector<std::string> titles = {"Sl.No", "Command", "Hot keys", "Description"};
    return titles;
}

HotKeyHelp::HotKeyHelp() : m_entries(hotKeyTable()), m_order(m_entries.size()) {
    std::iota(m_order.begin(), m_order.end(), std::size_t{0});
}

void HotKeyHelp::onHeaderClick(int column) {
    auto field = [&](std::size_t i) -> const std::string& {
        const HotKeyEntry& e = m_entries[i];
        return column == 1 ? e.command : column == 2 ? e.hotKeys : e.description;
    };
    if (column == 0) {
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](std::size_t a, std::size_t b) { return m_entries[a].number < m_entries[b].number; });
    } else if (column >= 1 && column <= 3) {
        // Byte order, letter case counting: "Alt+0" before "Ctrl+A", "F2"
        // after "Ctrl+Z".
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&](std::size_t a, std::size_t b) { return field(a).compare(field(b)) < 0; });
    }
}

std::string HotKeyHelp::copyText() const {
    std::string text;
    for (const HotKeyEntry& e : m_entries)
        text += std::to_string(e.number) + "\t" + e.command + "\t" + e.hotKeys + "\t" + e.description + "\r\n";
    return text;
}

bool HotKeyHelp::onHelp() { return helpBrowser()->showContext(kHelpContext); }

std::vector<std::string> cutPrintText(const std::string& text, std::size_t width, int mostLines) {
    std::vector<std::string> lines;
    std::string rest = text;
    while (static_cast<int>(lines.size()) + 1 < mostLines && rest.size() > width) {
        std::size_t cut = width;
        std::size_t skip = 0;
        if (rest[width] == ' ') {
            skip = 1;
        } else {
            const std::size_t blank = rest.rfind(' ', width);
            if (blank != std::string::npos && blank > 0) {
                cut = blank;
                skip = 1;
            }
        }
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut + skip);
    }
    lines.push_back(rest);
    return lines;
}

std::size_t printHotKeyPage(const std::vector<HotKeyEntry>& entries, std::size_t first, int pageHeight,
                            int pixelsPerInchY, IPrintCanvas& canvas) {
    const int fontHeight = pixelsPerInchY * 10 / 72;
    // The header.
    canvas.setFont(fontHeight, 700);
    canvas.drawLine(kLeft, 100, kRight, 100);
    for (int x : kRules) canvas.drawLine(x, 100, x, 200);
    canvas.drawText("SlNo", 350, 100);
    canvas.drawText("Command", 950, 100);
    canvas.drawText("Keys", 2200, 100);
    canvas.drawText("Description", 3450, 100);
    canvas.drawLine(kLeft, 200, kRight, 200);
    // The rows.
    canvas.setFont(fontHeight, 300);
    int y = kFirstRow;
    std::size_t index = first;
    while (index < entries.size()) {
        const HotKeyEntry& e = entries[index];
        const std::vector<std::string> command = cutPrintText(e.command, 25, 2);
        const std::vector<std::string> description = cutPrintText(e.description, 40, 3);
        const int lines = static_cast<int>(std::max(command.size(), description.size()));
        canvas.drawText(std::to_string(e.number), 350, y);
        canvas.drawText(e.hotKeys, 1850, y);
        for (std::size_t i = 0; i < command.size(); ++i)
            canvas.drawText(command[i], 600, y + kLine * static_cast<int>(i));
        for (std::size_t i = 0; i < description.size(); ++i)
            canvas.drawText(description[i], 2900, y + kLine * static_cast<int>(i));
        for (int line = 0; line < lines; ++line)
            for (int x : kRules) canvas.drawLine(x, y + kLine * line - 10, x, y + kLine * line + 90);
        const int last = y + kLine * (lines - 1);
        canvas.drawLine(kLeft, last + 90, kRight, last + 90);
        ++index;
        if (index >= entries.size()) break;
        const int needed = last + kLine * startedBlocks(entries[index].description.size(), 40) + 110;
        if (needed >= pageHeight) break;
        y = last + kLine;
    }
    return index;
}

namespace {

// Draws nothing: the pages' breaks alone.
class NoCanvas : public IPrintCanvas {
public:
    void setFont(int, int) override {}
    void drawLine(int, int, int, int) override {}
    void drawText(const std::string&, int, int) override {}
};

}  // namespace

std::vector<std::size_t> hotKeyPageStarts(const std::vector<HotKeyEntry>& entries, int pageHeight, int pixelsPerInchY) {
    std::vector<std::size_t> starts{0};
    NoCanvas canvas;
    while (starts.back() < entries.size()) {
        std::size_t next = printHotKeyPage(entries, starts.back(), pageHeight, pixelsPerInchY, canvas);
        // A page always takes at least its first row, so the pages end.
        if (next <= starts.back()) next = starts.back() + 1;
        starts.push_back(next);
    }
    return starts;
}
