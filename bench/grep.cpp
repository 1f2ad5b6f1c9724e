// Find in Files. velmoragrep must search 5,000 files of 50 MB in under 1 s;
// it runs as the Find in Files page runs it (a child process whose output
// is read through a pipe) over a tree of C and assembly sources in folders
// of 100 files, for a rare name and for a word found on many lines, at a
// tenth and at the full size so the growth shows. The engine alone, in
// process, runs beside it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "filesearch.h"
#include "process.h"

namespace fs = std::filesystem;
namespace vp = velmora::platform;

namespace {

// A source of about 10 KB: assembly or C lines, a few naming init_uart.
std::string source(int n, bool assembly) {
    std::string text;
    for (int line = 0; text.size() < 10 * 1024; ++line) {
        if (assembly) {
            if (line % 97 == 13) text += "        CALL    init_uart        ; serial port first\n";
            else if (line % 5 == 0) text += "label" + std::to_string(line) + ":\n";
            else text += "        LD      HL, table" + std::to_string((n + line) % 300) + "    ; next entry\n";
        } else {
            if (line % 131 == 7) text += "    init_uart(UART0, 115200);\n";
            else if (line % 9 == 0) text += "static int counter" + std::to_string(line) + " = 0;\n";
            else text += "    value = lookup(table, index + " + std::to_string(line % 50) + ") & 0xFF;\n";
        }
    }
    return text;
}

// The tree of `files` sources (made once per size, removed at exit).
const std::string& tree(int files) {
    static std::map<int, std::string> made;
    static struct Cleanup {
        ~Cleanup() {
            for (const auto& [n, path] : made) fs::remove_all(path);
        }
    } cleanup;
    auto it = made.find(files);
    if (it != made.end()) return it->second;
    const fs::path root =
        fs::temp_directory_path() / ("velmora-bench-grep-" + std::to_string(::getpid()) + "-" + std::to_string(files));
    for (int i = 0; i < files; ++i) {
        const fs::path folder = root / ("module" + std::to_string(i / 100));
        if (i % 100 == 0) fs::create_directories(folder);
        const bool assembly = i % 2 == 0;
        std::ofstream(folder / ("part" + std::to_string(i) + (assembly ? ".asm" : ".c")), std::ios::binary)
            << source(i, assembly);
    }
    return made[files] = root.string();
}

void run(benchmark::State& state, const std::vector<std::string>& switches, const std::string& text) {
    const int files = static_cast<int>(state.range(0));
    const std::string& root = tree(files);
    std::size_t bytes = 0;
    for (auto _ : state) {
        vp::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/velmoragrep", "-n", "-s", "-F"};
        options.argv.insert(options.argv.end(), switches.begin(), switches.end());
        for (const std::string& a : {text, std::string("-p"), root + "/", std::string("*.c"), std::string("*.asm")})
            options.argv.push_back(a);
        vp::ChildProcess child;
        if (!child.start(options)) {
            state.SkipWithError(child.error().c_str());
            return;
        }
        std::string out, err;
        child.readAll(out, err);
        child.wait();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * 10 * 1024);
}

void BM_GrepRareName(benchmark::State& state) { run(state, {"-i", "-S"}, "init_uart"); }
void BM_GrepFrequentWord(benchmark::State& state) { run(state, {"-w", "-i", "-S"}, "ld"); }
void BM_GrepMatchCase(benchmark::State& state) { run(state, {"-S"}, "init_uart"); }

void BM_EngineRareName(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    FileSearchOptions options;
    options.text = "init_uart";
    options.ignoreCase = true;
    options.subFolders = true;
    options.folder = tree(files) + "/";
    options.patterns = {"*.c", "*.asm"};
    for (auto _ : state) {
        std::size_t bytes = 0;
        runFileSearch(options, [&](std::string_view piece) { bytes += piece.size(); });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * files * 10 * 1024);
}

}  // namespace

BENCHMARK(BM_GrepRareName)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepFrequentWord)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GrepMatchCase)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineRareName)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
