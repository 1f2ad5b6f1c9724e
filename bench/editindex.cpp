// The editor's identifier index. A file of repeated "f(" (no ")" anywhere)
// must be scanned in under 0.1 s at 160 KB; a C source of ordinary shape
// runs beside it. Each at 40 KB and 160 KB, so the growth shows.
#include <benchmark/benchmark.h>

#include <string>

#include "edithostindex.h"

namespace {

std::string unclosedCalls(std::size_t size) {
    std::string text;
    while (text.size() < size) text += "f(";
    return text;
}

// Functions with comments, locals, calls and strings, globals between them.
std::string cSource(std::size_t size) {
    std::string text = "#include <stdio.h>\n#define LIMIT 100\n";
    for (int i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(i);
        text += "/* counter " + n + " (kept between calls) */\nstatic int count" + n + " = 0;\n";
        text += "int step" + n + "(int value, const char* name)\n{\n    int local = value * " + n +
                ";\n    if (local > LIMIT) printf(\"%s (%d)\\n\", name, local);\n    return local + count" + n +
                "++;\n}\n";
    }
    return text;
}

void scanBench(benchmark::State& state, const std::string& text, const char* path) {
    std::size_t found = 0;
    for (auto _ : state) {
        found = IdentifierIndex::scan(text, path).size();
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["definitions"] = static_cast<double>(found);
}

void BM_IdentifierIndexUnclosedCalls(benchmark::State& state) {
    scanBench(state, unclosedCalls(static_cast<std::size_t>(state.range(0)) * 1024), "/p/odd.c");
}

void BM_IdentifierIndexCSource(benchmark::State& state) {
    scanBench(state, cSource(static_cast<std::size_t>(state.range(0)) * 1024), "/p/module.c");
}

}  // namespace

BENCHMARK(BM_IdentifierIndexUnclosedCalls)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentifierIndexCSource)->Arg(40)->Arg(160)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
