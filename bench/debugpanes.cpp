// The Symbols, Trace and UART windows on inputs shaped like a large
// program's: two sizes of each, so the growth shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "debugbar.h"
#include "symbolsbar.h"
#include "tracebar.h"
#include "uartbar.h"

namespace {

// "LIST SYMBOLS" as it prints a program's procedures and globals.
std::string symbolReport(int lines) {
    std::string text =
        "\n======== PROCEDURES ================================\nVARIABLE LOCATION FILE\n"
        "======== ======== ====\n";
    char line[128];
    for (int i = 0; i < lines / 2; ++i) {
        std::snprintf(line, sizeof line, "_proc%05d                      %08x module%03d.c\n", (i * 7919) % 100000,
                      (i * 2654435761u) & 0xFFFFFF, i % 300);
        text += line;
    }
    text += "\n======== GLOBALS ===================================\nVARIABLE LOCATION\n======== ========\n";
    for (int i = 0; i < lines - lines / 2; ++i) {
        std::snprintf(line, sizeof line, "_global%05d                    %08x\n", (i * 104729) % 100000,
                      0xFF0000 + ((i * 40503u) & 0xFFFF));
        text += line;
    }
    return text;
}

void BM_SymbolReportParseAndSort(benchmark::State& state) {
    const std::string report = symbolReport(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SymbolTables tables;
        tables.parseReport(report);
        tables.sortAll(0, false);
        tables.toggleSort("PROCEDURES", 1);
        benchmark::DoNotOptimize(tables.byTitle.size());
    }
}
BENCHMARK(BM_SymbolReportParseAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A raw trace of frames: frame number, status, address and data bus.
class FrameModel : public TraceModel {
public:
    explicit FrameModel(int frames) {
        char cell[16];
        for (int i = 0; i < frames; ++i) {
            TraceRow row;
            std::snprintf(cell, sizeof cell, "%05d", i);
            row.push_back(cell);
            row.push_back(i % 3 ? "FETCH" : "READ");
            std::snprintf(cell, sizeof cell, "%06X", (i * 2654435761u) & 0xFFFFFF);
            row.push_back(cell);
            std::snprintf(cell, sizeof cell, "%02X", i & 0xFF);
            row.push_back(cell);
            data.push_back(std::move(row));
        }
        TraceModel::setCurrent(this);
    }
    ~FrameModel() override { TraceModel::setCurrent(nullptr); }
    void clear() override {}
    bool upload(int) override { return true; }
    int maxFrames() override { return 65536; }
    bool isEmpty() override { return data.empty(); }
    bool rows(TraceRows& rows) override {
        rows = data;
        return true;
    }
    bool hasFilter() override { return true; }
    std::string filterName() override { return "raw"; }
    std::vector<TraceColumn> columns() override { return {{"Frame", 6}, {"Status", 8}, {"Address", 8}, {"Data", 4}}; }
    int sortColumn() override { return 0; }
    bool sortable() override { return true; }
    int pcColumn() override { return 2; }
    bool setFilter(const std::string&) override { return true; }
    void addListener(std::function<void()>) override {}
    void removeListener() override {}
    TraceRows data;
};

void BM_TraceRebuildAndSort(benchmark::State& state) {
    FrameModel model(static_cast<int>(state.range(0)));
    DebugBarManager manager;
    TraceBar::traceSupported = [] { return true; };
    TraceBar bar(manager);
    bar.message = [](const std::string&, int) {};
    bar.clearData();
    for (auto _ : state) {
        bar.chooseView(0);  // the rows stale: the next redisplay rebuilds them
        bar.redisplay();
        bar.sortByColumn(2);
        bar.sortByColumn(0);
        benchmark::DoNotOptimize(bar.itemCount());
    }
    TraceBar::traceSupported = nullptr;
}
BENCHMARK(BM_TraceRebuildAndSort)->Arg(8192)->Arg(65536)->Unit(benchmark::kMillisecond);

// A pane that only counts what it is handed, as the text control keeps it.
class CountingPane : public IUartPane {
public:
    void setText(const std::string& text) override { size = text.size(); }
    void appendText(const std::string& text) override { size += text.size(); }
    void removeFront(std::size_t count) override { size -= count; }
    std::size_t size = 0;
};

// The UART window of a simulator session over a counting pane, for one
// benchmark; left as it was found.
struct UartWindow {
    UartWindow() {
        UartBar::simulatorSession = [] { return true; };
        bar.setPane(&pane);
    }
    ~UartWindow() {
        bar.resetData();
        bar.setPane(nullptr);
        UartBar::simulatorSession = nullptr;
    }
    DebugBarManager manager;
    UartBar bar{manager};
    CountingPane pane;
};

// The output arrives a line at a time; the window redisplays after each
// burst of 64 lines, as its posted redisplays come.
void BM_UartOutputShown(benchmark::State& state) {
    const std::size_t total = static_cast<std::size_t>(state.range(0));
    const std::string line = "sum of 3i+1 for i = 1..10: 175 and some more text to fill a line\n";
    UartWindow w;
    for (auto _ : state) {
        w.bar.clearData();
        std::size_t sent = 0;
        int lines = 0;
        while (sent < total) {
            UartBar::receive(0, line.c_str());
            sent += line.size();
            if (++lines % 64 == 0) w.bar.redisplay();
        }
        w.bar.redisplay();
        benchmark::DoNotOptimize(w.pane.size);
    }
}
BENCHMARK(BM_UartOutputShown)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// The simulator driver delivers a character a call; the window redisplays
// after every 64 of them (a busy user-interface thread).
void BM_UartOutputACharacterACall(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    UartWindow w;
    for (auto _ : state) {
        w.bar.clearData();
        char one[2] = {0, 0};
        for (std::size_t i = 0; i < bytes; ++i) {
            one[0] = static_cast<char>('a' + i % 26);
            UartBar::receive(0, one);
            if (i % 64 == 63) w.bar.redisplay();
        }
        w.bar.redisplay();
        benchmark::DoNotOptimize(w.pane.size);
    }
    state.counters["pane_sets"] = w.bar.paneReplacements();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_UartOutputACharacterACall)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
