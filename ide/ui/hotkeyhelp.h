// HotKeyHelp: the Help Hotkeys window's presenter. It holds the IDE's 143
// keyboard and mouse shortcuts as data (number, command, keys, description),
// sorts the rows by any column, builds the text that Copy puts on the
// clipboard (always in the order 1 to 143) and lays the list out for the
// printer page by page. The layout draws through IPrintCanvas, which the
// window's printing hands a printer's device context behind, so the same
// function serves the tests.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct HotKeyEntry {
    int number = 0;
    std::string command;
    std::string hotKeys;
    std::string description;
};

// The table, rows 1 to 143 in their order.
const std::vector<HotKeyEntry>& hotKeyTable();

// What the page layout draws, in the printer's device units.
class IPrintCanvas {
public:
    virtual ~IPrintCanvas() = default;
    virtual void setFont(int height, int weight) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2) = 0;
    virtual void drawText(const std::string& text, int x, int y) = 0;
};

// A text cut for printing: on one line when it has at most width
// characters, else cut at width when the character there is a blank, else
// at the last blank before it (at width when it has none).
std::vector<std::string> cutPrintText(const std::string& text, std::size_t width, int mostLines);

// The entry each page starts with, for pages of the height: the first
// page's is 0; the list ends with the count of entries.
std::vector<std::size_t> hotKeyPageStarts(const std::vector<HotKeyEntry>& entries, int pageHeight, int pixelsPerInchY);

// Prints the entries from first on one page of the height (device units,
// pixelsPerInchY the printer's vertical resolution); the index of the first
// entry left for the next page.
std::size_t printHotKeyPage(const std::vector<HotKeyEntry>& entries, std::size_t first, int pageHeight,
                            int pixelsPerInchY, IPrintCanvas& canvas);

class HotKeyHelp {
public:
    static constexpr int kTemplateId = 458;
    static constexpr unsigned kHelpContext = 0x20000 + kTemplateId;  // 131530
    // The window's title and its tool bar's two commands.
    static constexpr const char* kTitle = "Help Keyboard";
    static constexpr int kPrintCommand = 33053;
    static constexpr int kCopyCommand = 33054;
    // The units the page layout draws in: dots of a printer of this many
    // dots per inch, whatever the printer's own resolution.
    static constexpr int kLayoutDotsPerInch = 600;

    HotKeyHelp();

    const std::vector<HotKeyEntry>& entries() const { return m_entries; }
    // The rows as the list shows them: indexes into entries().
    const std::vector<std::size_t>& displayOrder() const { return m_order; }
    // A click on a column header: ascending by the number (column 0) or by
    // the bytes of the texts (columns 1 to 3); a second click does not turn
    // the order round.
    void onHeaderClick(int column);
    // The clipboard's text: a line per entry in table order, the fields
    // apart by tabs, each line ended by CR LF.
    std::string copyText() const;
    // The window's help request.
    bool onHelp();

    static const std::vector<std::string>& columnTitles();  // "Sl.No", "Command", "Hot keys", "Description"

private:
    std::vector<HotKeyEntry> m_entries;
    std::vector<std::size_t> m_order;
};
