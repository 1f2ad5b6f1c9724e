// Reading IEEE 695 modules through the object-module library. The linker
// reads thousands of modules, so reading must stay linear in a module's size:
// the complexity report of BM_ReadModule should say O(N).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "objlib.h"
#include "writer.h"

using namespace velmora::objlib;

namespace {

// Times how long object modules take to read, first one module of growing size, then a growing set
// of small ones. Both benchmarks write their input files through ObjectWriter before the timed
// loop, then open them and step through the parts with set_part. Every context reports to a
// QuietHost, which prints nothing and counts fatals and warnings alike as faults. A nonzero count
// marks the benchmark as failed, so a fast but broken read can't pass as a result.
class QuietHost : public OmHost {
public:
    void fatal(OmContext&, int) override { ++faults; }
    void warning(OmContext&, int, const char*) override { ++faults; }
    void exit_program(int) override {}
    // The end is exclusive: a run from 10h to 1Ch adds 12.
    void data_run(OmContext&, const DataRun& run) override { bytes += run.end - run.start; }
    uint32_t function5(uint32_t, uint32_t) override { return 0; }
    void place_attribute21(OmContext&, OmVariable*) override {}
    long faults = 0;
    long bytes = 0;
};

// A module with n sections, n public symbols, n externals and n * 16 bytes
// of data.
std::string make_module(int n) {
    // The process id and n keep concurrent runs and different sizes from sharing a file.
    std::string path = "/tmp/objlib_bench_" + std::to_string(getpid()) + "_" + std::to_string(n) + ".obj";
    QuietHost host;
    OmContext lib(host);
    OmModule* m = lib.open_module(1, path, "w+b");
    ObjectWriter w(lib, m);
    w.module_begin("assembler", "bench");
    w.address_descriptor(8, 3);
    w.part_placeholders();
    w.begin_part(2);
    w.space_record(1, "ROM");
    for (int s = 1; s <= n; ++s) {
        // Names repeat after 50 sections, so sections 1 and 51 are both CODE1 and differ only by
        // number.
        w.section_type(static_cast<uint32_t>(s), "CP", "CODE" + std::to_string(s % 50), 1);
        w.assign('S', static_cast<uint32_t>(s), 16);
    }
    w.begin_part(3);
    for (int s = 1; s <= n; ++s) {
        w.external_name(static_cast<uint32_t>(s), "ext" + std::to_string(s));
        w.section_begin(static_cast<uint32_t>(s));
        w.public_name(static_cast<uint32_t>(s), "sym" + std::to_string(s));
        w.attribute_i(static_cast<uint32_t>(s), 0, 19, 0);
        // The value is written in postfix order, operands before the operator: for s = 3 it is R3,
        // 4, plus, that is R3 + 4.
        w.assign_begin('I', static_cast<uint32_t>(s));
        w.variable('R', static_cast<uint32_t>(s));
        w.separator();
        w.number(4);
        w.separator();
        w.op(om::kPlus);
    }
    w.begin_part(5);
    for (int s = 1; s <= n; ++s) {
        w.section_begin(static_cast<uint32_t>(s));
        // These 12 literal bytes leave 4 of the section's 16 for the item below, which refers to
        // external s.
        w.load(std::vector<uint8_t>(12, 0x5A), 12);
        w.byte(om::LR);
        w.byte(om::kOpenUnchecked);
        w.variable('X', static_cast<uint32_t>(s));
        w.byte(om::kCloseUnchecked);
    }
    w.begin_part(7);
    w.module_end();
    // The module must be closed before the path is returned, because the benchmark reopens the
    // file for reading.
    lib.close_module(m);
    return path;
}

void BM_ReadModule(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string path = make_module(n);
    for (auto _ : state) {
        // A fresh host and context per pass keep symbols and fault counts from carrying over.
        QuietHost host;
        OmContext lib(host);
        lib.set_data_buffer_size(64);
        OmModule* m = lib.open_module(1, path, "rb");
        for (int part : {9, 2, 3, 5}) lib.set_part(part, m);
        benchmark::DoNotOptimize(host.bytes);
        if (host.faults) state.SkipWithError("the module did not read cleanly");
    }
    std::remove(path.c_str());
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadModule)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

}  // namespace

// Many small modules kept open together, as the linker keeps them: each has
// a segment of its own name, one shared segment, a public and an external.
// The time per module must not grow with the number of modules.
void BM_ReadManyModules(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string path = "/tmp/objlib_bench_many_" + std::to_string(getpid()) + ".obj";
    std::vector<std::string> paths;
    for (int i = 0; i < n; ++i) {
        QuietHost host;
        OmContext lib(host);
        std::string p = path + std::to_string(i);
        OmModule* m = lib.open_module(1, p, "w+b");
        ObjectWriter w(lib, m);
        w.module_begin("assembler", "mod" + std::to_string(i));
        w.address_descriptor(8, 3);
        w.part_placeholders();
        w.begin_part(2);
        w.space_record(1, "ROM");
        w.section_type(1, "CP", "text_" + std::to_string(i), 1);
        w.assign('S', 1, 16);
        w.section_type(2, "CD", "DATA", 1);
        w.assign('S', 2, 4);
        w.begin_part(3);
        // The references form a ring, so each external has its public in the set: with n = 64,
        // module 63 refers to sym0.
        w.external_name(1, "sym" + std::to_string((i + 1) % n));
        w.section_begin(1);
        w.public_name(1, "sym" + std::to_string(i));
        w.attribute_i(1, 0, 19, 0);
        w.assign_begin('I', 1);
        w.variable('R', 1);
        w.separator();
        w.number(4);
        w.separator();
        w.op(om::kPlus);
        w.begin_part(7);
        w.module_end();
        lib.close_module(m);
        paths.push_back(p);
    }
    for (auto _ : state) {
        QuietHost host;
        OmContext lib(host);
        // Modules share one context here, so each gets its own number, from 1 to n.
        int number = 0;
        for (auto& p : paths) {
            OmModule* m = lib.open_module(++number, p, "rb");
            for (int part : {9, 2, 3}) lib.set_part(part, m);
            // Closing each file at once keeps open descriptors from growing with n, which reaches
            // 4096.
            std::fclose(m->stream);  // the context stays, the file closes
            m->stream = nullptr;
        }
        if (host.faults) state.SkipWithError("the modules did not read cleanly");
    }
    for (auto& p : paths) std::remove(p.c_str());
    // N counts modules, so a linear total means constant time per module.
    state.SetComplexityN(n);
}
BENCHMARK(BM_ReadManyModules)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

BENCHMARK_MAIN();
