// TraceData: the trace the in-circuit emulator captured: the frame bytes
// fetched from the target (oldest first), the current view that turns them
// into a table, and the listeners that show them. There is one, owned by the
// trace registry; the trace window and the trace commands fetch, clear,
// view, save and load the trace through it.
//
// The emulator kind (updater, prototype frame, frame size) is that of the
// CPU family current when the data is made; only the view follows later
// family changes, through setFilter.
#pragma once
#include <memory>
#include <set>
#include <string>

#include "tracefilter.h"

class ITraceDataUpdater;
class ITraceFrame;

class ITraceDataListener {
public:
    virtual ~ITraceDataListener() = default;
    // The frames or the view changed.
    virtual void traceDataChanged() = 0;
};

class TraceData {
public:
    TraceData();
    virtual ~TraceData();
    TraceData(const TraceData&) = delete;
    TraceData& operator=(const TraceData&) = delete;

    // Fetches up to requested frames (-1: all) from the emulator; true and
    // the listeners told when the fetch ran to its end.
    bool upload(int requested, bool stopAtTimestamp);
    int maxFrames() const;
    // Empties the trace; with a session and a stopped target the emulator's
    // buffer is cleared and its trigger events set up again.
    void clear();

    // Takes ownership of filter (none: a new "raw" view). The listeners
    // hear of it unless the old view had the same name.
    void setFilter(TraceFilter* filter);
    void setFilterByName(const std::string& viewName);
    TraceFilter* getFilter() const { return m_filter.get(); }
    // Every row of the trace in the current view; false without a view or
    // when the view fails.
    bool getRow(TraceRows& rows);

    bool addListener(ITraceDataListener* listener);
    bool removeListener(ITraceDataListener* listener);

    bool isEmpty() const { return m_frames.empty(); }
    unsigned frameCount() const;
    const ITraceFrame* traceFrame() const { return m_prototype.get(); }
    int frameSize() const { return m_frameSize; }
    // The frame bytes (a load from a file may leave a partial frame at the
    // end, which no operation counts).
    const TraceBytes& frameBytes() const { return m_frames; }

    // Raw form: a line of hexadecimal digits per frame. Table form: the
    // view's column names, an empty line and a line per row, cells split by
    // tabs; without time stamps the view's time-stamp column is left out.
    // ".txt" is added to a file name without an extension. The file is
    // replaced only when the whole text was written.
    bool saveToFile(const std::string& path, bool tableForm, bool withTimestamps);
    // Replaces the frames by the bytes of a raw-form file (every line read
    // as hexadecimal pairs) and tells the listeners; false, the trace left
    // as it was, when the file cannot be read.
    bool loadFromFile(const std::string& path);

private:
    void createUpdater();
    void notifyListeners();

    std::unique_ptr<ITraceDataUpdater> m_updater;
    TraceBytes m_frames;
    std::unique_ptr<TraceFilter> m_filter;
    std::set<ITraceDataListener*> m_listeners;
    int m_frameSize = 0;
    std::unique_ptr<ITraceFrame> m_prototype;
};
