// Code quality: what vexacc makes of real programs, in bytes and cycles, at
// each optimisation level. The programs of the run-time library's
// code-quality set (tests/programs/cbench: CRC-32, the string functions,
// recursion, sorting, a linked list, bit manipulation, a packet receiver,
// a filter, a bubble sort inlined into main, lists in a pool of structures
// and bit manipulation on 16- and 32-bit values) and the programs of its
// benchmark set (tests/programs/bench,
// their console output written to a variable instead of UART0 so that the
// runs wait on nothing), each built with vexacc as a user builds it and run
// to its HALT with simrun. One benchmark per program and level; its
// counters are the program's bytes (every code segment of every module in
// the link map but the start-up object and the float stub; for the
// benchmark set also the user's module alone) and its cycles to the HALT.
// The time is that of building and running it.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"
#include "program_figures.h"

namespace {

namespace fs = std::filesystem;
namespace figures = velmora::rt::figures;

const fs::path kPrograms = fs::path(VELMORA_SOURCE_DIR) / "toolchain/rt/tests/programs";

struct Program {
    const char* name;
    bool benchmarkSet;  // tests/programs/bench (printf on the console), else cbench
};
const Program kSet[] = {
    {"crc32", false},  {"strings", false},  {"recurse", false}, {"sort", false},    {"list", false},
    {"bits", false},   {"fsm", false},      {"fir", false},     {"bubble", false},  {"pool", false},
    {"bitops", false}, {"intarith", true},  {"structs", true},  {"pointers", true}, {"recursion", true},
    {"switch", true},  {"longarith", true}, {"float", true},    {"strings", true},  {"printf", true},
};
const char* const kLevels[] = {"", "-optsize", "-optspeed", "-noopt", "-globalopt"};

// The console's putch for the benchmark programs' printf.
const char* const kSink =
    "volatile char putch_sink;\nint putch(int c) { putch_sink = (char)c; return c & 0xff; }\n"
    "int getch(void) { return 0; }\n";

velmora::platform::RunResult run_tool(const fs::path& dir, const std::string& tool,
                                      const std::vector<std::string>& args) {
    velmora::platform::SpawnOptions o;
    o.argv = {(fs::path(VELMORA_BUILD_DIR) / "bin" / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    o.mergeErrors = true;
    return velmora::platform::runProcess(o, 600000);
}

void BM_CodeQuality(benchmark::State& state, Program p, const char* level) {
    std::string tmpl = (fs::temp_directory_path() / "bench-cq-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const fs::path dir = tmpl;
    const std::string c = std::string(p.name) + ".c";
    fs::copy_file(kPrograms / (p.benchmarkSet ? "bench" : "cbench") / c, dir / c);
    std::vector<std::string> args = {"-asm", "-link", "-map", "-of:intel"};
    if (*level) args.push_back(level);
    if (p.benchmarkSet) {
        std::ofstream(dir / "sink.c") << kSink;
        args.push_back("-fplib");
    }
    args.push_back(c);
    if (p.benchmarkSet) args.push_back("sink.c");
    long bytes = -1, code = -1, cycles = -1;
    for (auto _ : state) {
        fs::remove(dir / (std::string(p.name) + ".hex"));
        run_tool(dir, "vexacc", args);
        auto run = run_tool(dir, "simrun", {"-max-cycles", "400000000", std::string(p.name) + ".hex"});
        std::ifstream in(dir / (std::string(p.name) + ".map"));
        const std::string map((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        bytes = figures::rom_bytes(map);
        code = figures::module_code_bytes(map, c);
        cycles = run.status.exited && run.status.code == 0 ? figures::cycles_of(run.output) : -1;
        if (bytes < 0 || cycles < 0) {
            state.SkipWithError("the program did not build or run to its HALT");
            break;
        }
    }
    state.counters["bytes"] = double(bytes);
    if (p.benchmarkSet) state.counters["module"] = double(code);
    state.counters["cycles"] = double(cycles);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
    for (const Program& p : kSet)
        for (const char* level : kLevels) {
            std::string name = std::string("BM_CodeQuality/") + (p.benchmarkSet ? "bench_" : "") + p.name + "/" +
                               (*level ? level + 1 : "default");
            benchmark::RegisterBenchmark(name.c_str(), BM_CodeQuality, p, level)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
