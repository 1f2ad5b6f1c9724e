// vexafe on a preprocessed C file shaped like real embedded code: file-scope
// tables and structures, then functions with locals, loops, conditions,
// switches, calls, pointer and member access, of 25,000 and 50,000 lines
// (the promise: 50,000 lines in under 0.5 s on one core). Reports lines per
// second for the whole run, the intermediate file written included.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "c_module.h"
#include "context.h"
#include "fe.h"

namespace {

namespace fs = std::filesystem;
using velmora::bench::makeSource;

void BM_CompileLines(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("bench_fe_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int lines = int(state.range(0));
    std::string path = makeSource(lines, dir);
    std::string ir1 = (dir / "big.ir1").string();
    for (auto _ : state) {
        velmora::fe::FeContext cx;
        std::string messages;
        cx.diag.setSink(&messages);
        cx.options.source = path;
        cx.options.ir1 = ir1;
        int status = velmora::fe::compile(cx);
        if (status != 0) {
            state.SkipWithError(messages.c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
    state.counters["lines"] = lines;
    fs::remove_all(dir);
}

BENCHMARK(BM_CompileLines)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
