// Simulated instructions per second of simrun running a program to its HALT
// (bin/vexasim.so loaded by path and driven through its exports, as the
// tool runs it): the tight 16-bit-mode branching loop, ADD A,B / XOR C /
// LD C,A / DJNZ 256 times inside INC DE / LD A,D / CP n / JR NZ, at three
// sizes; as simrun runs it (long runs that stop at the HALT) and stepped
// one instruction per call (-step).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simrun.h"

namespace {

namespace fs = std::filesystem;

// The loop's image as Intel hex, in a temporary folder that the
// benchmark removes.
struct LoopImage {
    fs::path dir;
    std::string file;
    explicit LoopImage(uint8_t n) {
        std::string tmpl = (fs::temp_directory_path() / "bench-simrun-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) return;
        dir = tmpl;
        const std::vector<uint8_t> code = {0x11, 0x00, 0x00, 0x06, 0x00, 0x80, 0xA9, 0x4F, 0x10,
                                           0xFB, 0x13, 0x7A, 0xFE, n,    0x20, 0xF3, 0x76};
        unsigned sum = unsigned(code.size());
        std::string text = ":";
        text += hex2(unsigned(code.size()));
        text += "000000";
        for (uint8_t b : code) {
            text += hex2(b);
            sum += b;
        }
        text += hex2((0x100 - (sum & 0xFF)) & 0xFF);
        text += "\n:00000001FF\n";
        file = (dir / "loop.hex").string();
        std::ofstream(file) << text;
    }
    ~LoopImage() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    static std::string hex2(unsigned v) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", v & 0xFF);
        return b;
    }
};

void runLoop(benchmark::State& state, bool stepped) {
    const uint8_t n = uint8_t(state.range(0));
    LoopImage image(n);
    if (image.file.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::vector<std::string> words = {"simrun", "-max-cycles", "4000000000", image.file};
    if (stepped) words.insert(words.begin() + 1, "-step");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    for (auto _ : state) {
        std::ostringstream out, err;
        if (velmora::simrun::simrunMain(int(argv.size()), argv.data(), out, err) != 0 ||
            out.str().find("HALT at 000010") == std::string::npos) {
            state.SkipWithError(("the loop did not reach its HALT: " + err.str()).c_str());
            return;
        }
    }
    // n x 256 passes of the outer loop, 1029 instructions each, and LD DE,0.
    state.SetItemsProcessed(int64_t(state.iterations()) * (int64_t(n) * 256 * 1029 + 1));
}

void BM_SimrunBranchingLoop(benchmark::State& state) { runLoop(state, false); }
BENCHMARK(BM_SimrunBranchingLoop)->Arg(0x10)->Arg(0x20)->Arg(0x40)->Unit(benchmark::kMillisecond);

void BM_SimrunBranchingLoopStepped(benchmark::State& state) { runLoop(state, true); }
BENCHMARK(BM_SimrunBranchingLoopStepped)->Arg(0x10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
