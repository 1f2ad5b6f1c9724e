// Fuzz target: the metrics file the assembler finds in the current folder
// with -metrics: read, merged with a run's counts and written, as at the end
// of a run.
//
// The input is the file. What was written must read back as the merged
// entries, each with its count (a report and an abort otherwise), unless a
// name is too long for the reader's lines.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz_support.h"
#include "metrics.h"

namespace {

std::vector<std::tuple<int32_t, std::string, int32_t>> sorted(const std::vector<MetricEntry>& list) {
    std::vector<std::tuple<int32_t, std::string, int32_t>> out;
    for (const auto& m : list) out.emplace_back(m.kind, m.name, m.count);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("metrics.dat", std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<MetricEntry> list = read_metrics_file(path);
    const std::vector<MetricEntry> run = {{0, "A", 3}, {1, "(HL)", 1}, {2, "LD A,n", 2}, {2, "NOP", 1}};
    merge_metric_counts(list, run);
    if (!write_metrics_list(path, list)) {
        std::fprintf(stderr, "asm_metrics: the file could not be written\n");
        std::abort();
    }
    bool fits = true;
    for (const auto& m : list) fits = fits && m.name.size() < 200;
    if (fits && sorted(read_metrics_file(path)) != sorted(list)) {
        std::fprintf(stderr, "asm_metrics: the written file reads back otherwise\n");
        std::abort();
    }
    velmora::fuzz::clearScratch();
    return 0;
}
