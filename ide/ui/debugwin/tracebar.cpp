// The Trace window.
#include "tracebar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "debugger.h"
#include "debugstate.h"
#include "traceconfig.h"
#include "tracedata.h"
#include "xappoptions.h"
#include "xcore.h"
#include "xcoreconfig.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xtraceregistry.h"
#include "xuexception.h"

namespace {

const char* const kViewNames[] = {"raw", "disasm", "unfiltered"};

// Runs work on the registry's trace data; false when there is none (a
// missing part of the model is no error of the window's).
template <class F>
bool withTraceData(F work) {
    if (!XCoreConfig::exists()) return false;
    bool done = false;
    TraceRegistry* registry = TraceRegistry::acquire();
    try {
        work(*registry->getTraceData());
        done = true;
    } catch (const XuNullObjectException&) {
    }
    TraceRegistry::release();
    return done;
}

bool realTraceSupported() {
    if (Core::supportSwitchOn("ShowTrace")) return true;
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XDebugToolRegistry* tools = core->getDebugToolRegistry();
    XDebugTool* tool = tools ? tools->getCurrentTool() : nullptr;
    return tool && !tool->isSimulator(true);
}

// Never destroyed: the windows may go after the program's statics.
TraceModel& registryModel() {
    static TraceModel* const model = new TraceModel;
    return *model;
}
TraceModel* g_model = nullptr;

}  // namespace

// ---------------------------------------------------------------------------
// TraceModel over the registry's trace data

struct TraceModel::Listener : ITraceDataListener {
    std::function<void()> changed;
    void traceDataChanged() override {
        if (changed) changed();
    }
};

TraceModel::TraceModel() = default;
TraceModel::~TraceModel() = default;

TraceModel& TraceModel::current() { return g_model ? *g_model : registryModel(); }
void TraceModel::setCurrent(TraceModel* model) { g_model = model; }

void TraceModel::clear() {
    withTraceData([](TraceData& d) { d.clear(); });
}
bool TraceModel::upload(int frames) {
    bool ok = false;
    withTraceData([&](TraceData& d) { ok = d.upload(frames, false); });
    return ok;
}
int TraceModel::maxFrames() {
    int n = 0;
    withTraceData([&](TraceData& d) { n = d.maxFrames(); });
    return n;
}
bool TraceModel::isEmpty() {
    bool empty = true;
    withTraceData([&](TraceData& d) { empty = d.isEmpty(); });
    return empty;
}
unsigned TraceModel::frameCount() {
    unsigned n = 0;
    withTraceData([&](TraceData& d) { n = d.frameCount(); });
    return n;
}
void TraceModel::traceStatus(bool& enabled, uint32_t& status, uint16_t& count) {
    ITraceDebugger& debugger = traceDebugger();
    debugger.getTraceFrameCount(count);
    debugger.getTraceInfo(&enabled, &status);
}
bool TraceModel::rows(TraceRows& rows) {
    bool ok = false;
    withTraceData([&](TraceData& d) { ok = d.getRow(rows); });
    return ok;
}
bool TraceModel::hasFilter() {
    bool has = false;
    withTraceData([&](TraceData& d) { has = d.getFilter() != nullptr; });
    return has;
}
std::string TraceModel::filterName() {
    std::string name;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) name = d.getFilter()->getName();
    });
    return name;
}
std::vector<TraceColumn> TraceModel::columns() {
    std::vector<TraceColumn> columns;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) d.getFilter()->getColumns(columns);
    });
    return columns;
}
int TraceModel::sortColumn() {
    int column = 0;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) column = d.getFilter()->getSortColumn();
    });
    return column;
}
bool TraceModel::sortable() {
    bool sortable = true;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) sortable = d.getFilter()->isSortable();
    });
    return sortable;
}
int TraceModel::pcColumn() {
    int column = 0;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) column = d.getFilter()->getPcColumn();
    });
    return column;
}
uint32_t TraceModel::addressFromCell(const std::string& cell) {
    uint32_t address = 0;
    withTraceData([&](TraceData& d) {
        if (d.getFilter()) address = d.getFilter()->addressFromCell(cell);
    });
    return address;
}
bool TraceModel::setFilter(const std::string& name) {
    TraceFilter* filter = createTraceFilter(name);
    if (!filter) return false;
    const bool given = withTraceData([&](TraceData& d) { d.setFilter(filter); });
    if (!given) delete filter;
    return given;
}
bool TraceModel::saveToFile(const std::string& path, bool formatted) {
    bool ok = false;
    withTraceData([&](TraceData& d) { ok = d.saveToFile(path, formatted, true); });
    return ok;
}
bool TraceModel::loadFromFile(const std::string& path) {
    bool ok = false;
    withTraceData([&](TraceData& d) { ok = d.loadFromFile(path); });
    return ok;
}
void TraceModel::addListener(std::function<void()> changed) {
    if (!m_listener) m_listener = std::make_unique<Listener>();
    m_listener->changed = std::move(changed);
    withTraceData([&](TraceData& d) { d.addListener(m_listener.get()); });
}
void TraceModel::removeListener() {
    if (!m_listener) return;
    withTraceData([&](TraceData& d) { d.removeListener(m_listener.get()); });
    m_listener.reset();
}

// ---------------------------------------------------------------------------
// TraceBar

std::function<bool()> TraceBar::traceSupported = realTraceSupported;

TraceBar::TraceBar(DebugBarManager& manager, const std::string& title) : BaseDebugBar(manager, title, "TraceBar") {
    m_toolTip = "Trace";
    message = [](const std::string& text, int kind) {
        if (!XCoreConfig::exists()) return;
        CoreRef core;
        core->getPromptRouter()->showMessage(text, kind);
    };
}

TraceBar::~TraceBar() {
    saveSettings();
    if (m_listening) TraceModel::current().removeListener();
}

void TraceBar::onCreated() {
    loadSettings();
    m_editText = m_frameCountText;
    // The model's notices may come on any thread: they only mark the rows
    // stale and post the redisplay.
    TraceModel::current().addListener([this] {
        {
            std::lock_guard<std::recursive_mutex> lock(dataLock());
            m_dataChanged = true;
        }
        postRedisplay();
    });
    m_listening = true;
    applyFilter();
}

void TraceBar::clearData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    applyFilter();
    TraceModel::current().clear();
    m_traceAvailable = traceSupported && traceSupported();
    m_dataChanged = true;
}

void TraceBar::resetData() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_frameCountText = m_editText;
}

void TraceBar::applyFilter() {
    const int type = m_filterType >= 0 && m_filterType <= 2 ? m_filterType : 0;
    TraceModel& model = TraceModel::current();
    if (model.setFilter(kViewNames[type])) {
        m_sortColumn = m_highlightColumn = model.sortColumn();
    }
}

void TraceBar::redisplay() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (!m_dataChanged) return;
    TraceModel& model = TraceModel::current();
    if (m_traceAvailable && !model.isEmpty()) {
        rebuildTable();
    } else {
        m_rows.clear();
    }
    if (!showsMessage()) {
        if (m_scrollToEnd) {
            m_selectedRow = static_cast<int>(m_rows.size()) - 1;
            m_scrollToEnd = false;
        }
        const std::string name = model.filterName();
        for (int i = 0; i < 3; ++i)
            if (name == kViewNames[i]) m_filterType = i;
        m_dataChanged = false;
    }
    // With the message row the next redisplay tries again.
    invalidateWindow();
}

void TraceBar::rebuildTable() {
    ++m_rebuilds;
    m_rows.clear();
    m_columns.clear();
    TraceModel& model = TraceModel::current();
    if (!model.rows(m_rows)) m_rows.clear();
    if (m_rows.empty()) return;
    m_columns = model.columns();
    if (m_selectedRow >= static_cast<int>(m_rows.size())) m_selectedRow = -1;
}

std::string TraceBar::cellText(int item, int column) const {
    if (!m_traceAvailable) return kNoTrace;
    if (m_rows.empty()) return kNoData;
    if (item < 0 || item >= static_cast<int>(m_rows.size())) return std::string();
    const TraceRow& row = m_rows[static_cast<std::size_t>(item)];
    return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : std::string();
}

bool TraceBar::getFrames(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_editText = text;
    m_frameCountText = text;
    const long max = TraceModel::current().maxFrames();
    char buffer[512];
    const char* const ask =
        "Please enter the maximum number of frames to retrieve -- 1 to %ld.\nAlternatively, enter -1 to retrieve all "
        "frames from the most recent trace session.";
    if (text.empty()) {
        std::snprintf(buffer, sizeof buffer, ask, max);
        if (message) message(buffer, XPROMPT_ERROR);
        return false;
    }
    // The leading number, with its sign (0 when there is none); a number
    // too long for the type counts as above every maximum.
    const char* start = text.c_str();
    char* end = nullptr;
    long long n = std::strtoll(start, &end, 10);
    if (end == start) n = 0;
    if (n > max) {
        std::snprintf(buffer, sizeof buffer,
                      (std::string("Error :: %s exceeds the maximum number of frames allowed \n") + ask).c_str(),
                      text.c_str(), max);
        if (message) message(buffer, XPROMPT_ERROR);
        return false;
    }
    // A negative number, taken without its sign, is at least the maximum.
    if (static_cast<unsigned long long>(n) >= static_cast<unsigned long long>(max)) n = max;
    TraceModel::current().upload(n >= 1 ? static_cast<int>(n) : -1);
    m_scrollToEnd = true;
    return true;
}

void TraceBar::clearTrace() {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_rows.clear();
    m_dataChanged = true;
    TraceModel::current().clear();
}

void TraceBar::chooseView(int filterType) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    m_filterType = filterType;
    applyFilter();
    m_dataChanged = true;
    m_scrollToEnd = true;
}

bool TraceBar::sortByColumn(int column) {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    TraceModel& model = TraceModel::current();
    if (!m_sortingEnabled || (model.hasFilter() && !model.sortable())) return false;
    if (column == m_sortColumn) return false;
    m_sortColumn = m_highlightColumn = column;
    const std::size_t c = static_cast<std::size_t>(column);
    // Rows without the cell sort as an empty text.
    std::stable_sort(m_rows.begin(), m_rows.end(), [c](const TraceRow& a, const TraceRow& b) {
        static const std::string none;
        const std::string& x = c < a.size() ? a[c] : none;
        const std::string& y = c < b.size() ? b[c] : none;
        return x < y;
    });
    invalidateWindow();
    return true;
}

std::vector<TraceMenuItem> TraceBar::optionsMenu() const {
    std::vector<TraceMenuItem> items = {{33013, "Show &Unfiltered Trace", m_filterType == 2},
                                        {33014, "Show &Raw Trace", m_filterType == 0},
                                        {33015, "Show &Disassembled Trace", m_filterType == 1},
                                        {0, ""}};
    if (TraceModel::current().hasFilter()) items.push_back({33026, "&Save Trace To File"});
    items.push_back({0, ""});
    items.push_back({33030, m_sortingEnabled ? "Disa&ble Trace Sorting" : "Ena&ble Trace Sorting"});
    if (Core::supportSwitchOn("Trace")) {
        const bool running = debugwin::targetRunning();
        items.push_back({0, ""});
        items.push_back({33018, "Sa&ve Data To File", false, !running});
        items.push_back({33019, "&Load Data From File", false, !running});
        items.push_back({32937, "Data F&rame Count"});
        items.push_back({33012, "Tra&ce Status"});
        items.push_back({32935, "List &Item Count"});
    }
    return items;
}

void TraceBar::runCommand(int id, const std::string& path) {
    switch (id) {
        case 33013: chooseView(2); break;
        case 33014: chooseView(0); break;
        case 33015: chooseView(1); break;
        case 33030: m_sortingEnabled = !m_sortingEnabled; break;
        case 33026:
            if (!path.empty()) TraceModel::current().saveToFile(path, true);
            break;
        case 33018:
            if (!path.empty()) TraceModel::current().saveToFile(path, false);
            break;
        case 33019:
            if (!path.empty()) {
                std::lock_guard<std::recursive_mutex> lock(dataLock());
                TraceModel::current().loadFromFile(path);
                m_scrollToEnd = true;
            }
            break;
        case 32937:
            if (message)
                message("Frame count: " + std::to_string(TraceModel::current().frameCount()), XPROMPT_INFORMATION);
            break;
        case 33012:
        case 32935: {
            if (!m_hasList) {
                if (message) message("No trace control!", XPROMPT_WARNING);
                break;
            }
            if (id == 32935) {
                if (message) message("Trace list item count: " + std::to_string(itemCount()), XPROMPT_INFORMATION);
                break;
            }
            bool enabled = false;
            uint32_t status = 0;
            uint16_t count = 0;
            TraceModel::current().traceStatus(enabled, status, count);
            if (message) message(traceStatusText(enabled, status, count), XPROMPT_INFORMATION);
            break;
        }
        default: break;
    }
}

std::string TraceBar::traceStatusText(bool enabled, uint32_t status, uint16_t count) {
    char text[160];
    std::snprintf(text, sizeof text, "trace status: %X\ntrace enabled: %s\nwrite ptr: %X\nbuffer full: %s",
                  static_cast<unsigned>(status), enabled ? "true" : "false", static_cast<unsigned>(count & 0xFFFF),
                  (status & 1) ? "true" : "false");
    return text;
}

bool TraceBar::rowAddress(uint32_t& address) const {
    std::lock_guard<std::recursive_mutex> lock(dataLock());
    if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size())) return false;
    TraceModel& model = TraceModel::current();
    address = 0;
    if (!model.hasFilter()) return true;
    const TraceRow& row = m_rows[static_cast<std::size_t>(m_selectedRow)];
    const std::size_t c = static_cast<std::size_t>(std::max(0, model.pcColumn()));
    address = model.addressFromCell(c < row.size() ? row[c] : std::string());
    return true;
}

void TraceBar::loadSettings() {
    if (!XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        const std::string section = registry ? "Debugger\\TraceBar" : "TraceBar";
        m_frameCountText = options->getString(section, "FrameCount", "5000", registry, std::string());
        m_filterType = options->getInt(section, "FilterType", 0, registry, std::string());
        m_sortingEnabled = options->getInt(section, "SortingEnabled", 1, registry, std::string()) == 1;
        m_section = "TraceBar";
    }
    Core::release();
}

void TraceBar::saveSettings() {
    if (m_section.empty() || !XuSingleton<Core>::exists()) return;
    Core* core = Core::acquire();
    if (AppOptions* options = core->getAppOptions()) {
        const bool registry = !options->hasIniFile();
        options->setString(m_section, "FrameCount", m_frameCountText, registry, std::string());
        options->setInt(m_section, "FilterType", m_filterType, registry, std::string());
        options->setInt(m_section, "SortingEnabled", m_sortingEnabled ? 1 : 0, registry, std::string());
    }
    Core::release();
}
