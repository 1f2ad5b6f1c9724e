// The Symbols window: a "LIST SYMBOLS" report of procedures and globals
// (names in scrambled order, as a linker leaves them) parsed into tables
// and sorted by the first column; 1,000 and 10,000 lines show the growth.
// The UART window: characters delivered one per call as the simulator
// driver does, a redisplay after every 64 (a busy user-interface thread),
// 64 KiB and 1 MiB.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "debugbar.h"
#include "symbolsbar.h"
#include "uartbar.h"

namespace {

std::string report(int lines) {
    std::string text;
    char line[128];
    const int procedures = lines / 2;
    text += "\n======== PROCEDURES ====================================================\n"
            "VARIABLE LOCATION                        FILE\n"
            "======== ========                        ====\n";
    for (int i = 0; i < procedures; ++i) {
        const unsigned n = (static_cast<unsigned>(i) * 2654435761u) % 1000003u;
        std::snprintf(line, sizeof line, "_fn%-27u %08x module%u.c          \n", n, 0x100u + i * 16, n % 40);
        text += line;
    }
    text += "\n======== SPACE: DATA     ============================================\n"
            "VARIABLE LOCATION                        FILE\n"
            "======== ========                        ====\n";
    for (int i = procedures; i < lines; ++i) {
        const unsigned n = (static_cast<unsigned>(i) * 40503u) % 999983u;
        std::snprintf(line, sizeof line, "_g%-29u %08x module%u.c          \n", n, 0x8000u + i * 4, n % 40);
        text += line;
    }
    return text;
}

void BM_SymbolReport(benchmark::State& state) {
    const std::string text = report(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SymbolTables tables;
        tables.parseReport(text);
        tables.sortAll(0, false);
        benchmark::DoNotOptimize(tables.byTitle.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SymbolReport)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

struct CountingPane : IUartPane {
    std::string text;
    void setText(const std::string& t) override { text = t; }
    void appendText(const std::string& t) override { text += t; }
    void removeFront(std::size_t n) override { text.erase(0, n); }
};

void BM_UartOutput(benchmark::State& state) {
    const std::size_t bytes = static_cast<std::size_t>(state.range(0));
    DebugBarManager manager;
    UartBar::simulatorSession = [] { return true; };
    UartBar bar(manager);
    CountingPane pane;
    bar.setPane(&pane);
    for (auto _ : state) {
        bar.clearData();
        char one[2] = {0, 0};
        for (std::size_t i = 0; i < bytes; ++i) {
            one[0] = static_cast<char>('a' + i % 26);
            UartBar::receive(0, one);
            if (i % 64 == 63) bar.redisplay();
        }
        bar.redisplay();
        bar.resetData();
        benchmark::DoNotOptimize(pane.text.size());
    }
    UartBar::simulatorSession = nullptr;
    state.counters["pane_sets"] = bar.paneReplacements();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_UartOutput)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
