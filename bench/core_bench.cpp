// IDE core services. Description and project documents are loaded through
// the XML layer, and the output broker takes every line a build prints, so
// both must stay cheap as they grow: the complexity report of BM_LoadXml
// should say O(N log N) at most (children are filed in a name index), and
// BM_PostLine measures one post with trimming included.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "xoutputbroker.h"
#include "xuxml.h"

namespace {

// A document with n named items, each a small branch, with a comment now
// and then.
std::string makeDocument(int n) {
    const std::string path = "/tmp/core_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n) + ".xml";
    std::ofstream out(path);
    out << "<?xml version=\"1.0\"?>\n<root>\n";
    for (int i = 0; i < n; ++i) {
        if (i % 100 == 0) out << "  <!-- block " << i << " -->\n";
        out << "  <item name=\"n" << i << "\"><value>" << i << "</value><flag on=\"1\"/></item>\n";
    }
    out << "</root>\n";
    return path;
}

void BM_LoadXml(benchmark::State& state) {
    const std::string path = makeDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        XuXml doc;
        if (doc.load(path) != 0) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(doc.getRoot().hasChildren());
    }
    state.SetComplexityN(state.range(0));
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadXml)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_PostLine(benchmark::State& state) {
    XOutputBroker broker;
    for (auto _ : state) broker.postLine("Build", "compiling main.c", 1);
}
BENCHMARK(BM_PostLine);

}  // namespace

BENCHMARK_MAIN();
