// vexaopt with every switch on over the intermediate file of a C module
// shaped like real embedded code (c_module.h), of 10,000 and 20,000 lines
// (the promise: 20,000 lines in under 1 s on one core). Each run reads the
// .ir1, optimises and writes the .ir2, as the program does; reports lines
// per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "c_module.h"
#include "context.h"
#include "fe.h"
#include "opt.h"
#include "passargs.h"

namespace {

namespace fs = std::filesystem;

void BM_OptimiseLines(benchmark::State& state) {
    fs::path dir = fs::temp_directory_path() / ("bench_opt_" + std::to_string(getpid()));
    fs::create_directories(dir);
    int lines = int(state.range(0));
    std::string source = velmora::bench::makeSource(lines, dir);
    std::string ir1 = (dir / "big.ir1").string(), ir2 = (dir / "big.ir2").string();
    {
        velmora::fe::FeContext cx;
        std::string messages;
        cx.diag.setSink(&messages);
        cx.options.source = source;
        cx.options.ir1 = ir1;
        if (velmora::fe::compile(cx) != 0) {
            state.SkipWithError(messages.c_str());
            fs::remove_all(dir);
            return;
        }
    }
    velmora::opt::OptOptions options;
    velmora::ir::cg_parse_options("116,130,146,118,", [&](int id, const std::string& value) {
        velmora::opt::apply_option(options, id, value, nullptr);
    });
    int changes = 0;
    for (auto _ : state) {
        std::string error;
        auto m = velmora::ir::read_ir_module(ir1, &error);
        if (!m) {
            state.SkipWithError(error.c_str());
            break;
        }
        changes = velmora::opt::optimise_module(*m, options, nullptr);
        if (!velmora::ir::write_ir_file(*m, ir2, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lines);
    state.counters["lines"] = lines;
    state.counters["changes"] = changes;
    fs::remove_all(dir);
}

BENCHMARK(BM_OptimiseLines)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
