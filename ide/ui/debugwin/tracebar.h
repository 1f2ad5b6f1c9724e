// The Trace window: the frames an in-circuit emulator captured, as a table
// whose columns are those of the chosen view (raw, disassembled or
// unfiltered), fetched on request ("Get Frames:"), cleared, saved, loaded,
// sorted by a column and followed to the source of a row's program
// counter. The trace itself is the trace model's; the window keeps the
// rows of the current view, rebuilt after every change of the model.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "debugbar.h"
#include "tracefilter.h"

// What the window asks of the trace model; the real one is the trace
// registry's trace data, a test gives its own.
class TraceModel {
public:
    TraceModel();
    virtual ~TraceModel();
    virtual void clear();
    virtual bool upload(int frames);
    virtual int maxFrames();
    virtual bool isEmpty();
    virtual unsigned frameCount();
    // The emulator's trace state: on or off, its status word and the write
    // pointer (the count of frames captured).
    virtual void traceStatus(bool& enabled, uint32_t& status, uint16_t& count);
    virtual bool rows(TraceRows& rows);
    // The view's facts; false without a view.
    virtual bool hasFilter();
    virtual std::string filterName();
    virtual std::vector<TraceColumn> columns();
    virtual int sortColumn();
    virtual bool sortable();
    virtual int pcColumn();
    virtual uint32_t addressFromCell(const std::string& cell);
    // Makes the named view current; false when none could be made.
    virtual bool setFilter(const std::string& name);
    virtual bool saveToFile(const std::string& path, bool formatted);
    virtual bool loadFromFile(const std::string& path);
    virtual void addListener(std::function<void()> changed);
    virtual void removeListener();

    static TraceModel& current();
    static void setCurrent(TraceModel* model);  // null: the registry's

private:
    struct Listener;
    std::unique_ptr<Listener> m_listener;
};

struct TraceMenuItem {
    int id = 0;  // 0: a separator
    std::string text;
    bool checked = false;
    bool enabled = true;
};

class TraceBar : public BaseDebugBar {
public:
    static constexpr const char* kNoTrace = "Trace not supported by the current target or debug tool.";
    static constexpr const char* kNoData = "Trace data not available";

    explicit TraceBar(DebugBarManager& manager, const std::string& title = "Trace");
    ~TraceBar() override;

    void clearData() override;
    void invalidate() override {}
    void fetchData(bool) override {}
    void redisplay() override;
    void resetData() override;
    void onCreated() override;

    // "Get Frames:" with the edit's text; false and the message shown when
    // the text is refused.
    bool getFrames(const std::string& text);
    void clearTrace();
    // The view: 0 raw, 1 disassembled, 2 unfiltered (Options' 33014,
    // 33015, 33013).
    void chooseView(int filterType);
    // A header click: false when sorting is refused.
    bool sortByColumn(int column);
    void setSortingEnabled(bool enabled) { m_sortingEnabled = enabled; }
    bool sortingEnabled() const { return m_sortingEnabled; }
    // The Options menu, as data.
    std::vector<TraceMenuItem> optionsMenu() const;
    // A menu command (33013-33015, 33026, 33018, 33019 with the path the
    // file chooser gave, 33030).
    void runCommand(int id, const std::string& path = std::string());
    // The window's list control exists (the report commands need it).
    void setHasList(bool has) { m_hasList = has; }
    // The text of the "Tra&ce Status" report.
    static std::string traceStatusText(bool enabled, uint32_t status, uint16_t count);
    // A double click on the selected row: its program counter; false when
    // there is no row or view.
    bool rowAddress(uint32_t& address) const;

    // What the window shows.
    bool showsMessage() const { return m_rows.empty() || !m_traceAvailable; }
    int itemCount() const { return showsMessage() ? 1 : static_cast<int>(m_rows.size()); }
    std::string cellText(int item, int column) const;
    const std::vector<TraceColumn>& columns() const { return m_columns; }
    int highlightColumn() const { return m_highlightColumn; }
    int selectedRow() const { return m_selectedRow; }
    void setSelectedRow(int row) { m_selectedRow = row; }
    bool buttonsEnabled() const { return m_traceAvailable; }
    int filterType() const { return m_filterType; }
    const std::string& frameCountText() const { return m_frameCountText; }
    void setFrameCountText(const std::string& text) { m_editText = text; }
    const std::string& editText() const { return m_editText; }
    int rebuilds() const { return m_rebuilds; }

    // The messages to the user (kind 0 information, 2 error); the prompt
    // router's by default.
    std::function<void(const std::string&, int)> message;
    // Whether trace is offered: the "ShowTrace" switch, or a debug tool
    // that is no simulator; tests put their own answer here.
    static std::function<bool()> traceSupported;

private:
    void applyFilter();
    void rebuildTable();
    void loadSettings();
    void saveSettings();

    std::string m_frameCountText = "5000", m_editText = "5000";
    int m_filterType = 0;
    bool m_sortingEnabled = true;
    std::vector<TraceRow> m_rows;
    std::vector<TraceColumn> m_columns;
    bool m_scrollToEnd = false, m_dataChanged = true, m_traceAvailable = true;
    int m_sortColumn = 0, m_highlightColumn = 0;
    int m_selectedRow = -1;
    int m_rebuilds = 0;
    std::string m_section;
    bool m_listening = false;
    bool m_hasList = false;
};
