// cmdrun with a script on standard input: lines of PRINT and of E with
// integer and floating expressions, as a test script has them, each run as
// the batch files' thread hands it over. The whole run of the program is
// timed, start-up and the end included: 1,000 lines must take under 1 s.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "process.h"

namespace fs = std::filesystem;
namespace vp = velmora::platform;

namespace {

std::string script(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        if (i % 2 == 0) text += "PRINT \"line " + std::to_string(i) + " of the script\"\n";
        else
            text += "E " + std::to_string(i * 7 % 1000) + " * " + std::to_string(i % 97) + " + " +
                    std::to_string(i % 13) + ".5\n";
    }
    return text;
}

void BM_CmdrunScript(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    const std::string input = script(lines);
    const fs::path home = fs::temp_directory_path() / ("velmora-bench-cmdrun-" + std::to_string(::getpid()));
    fs::create_directories(home);
    std::size_t shown = 0;
    for (auto _ : state) {
        vp::SpawnOptions options;
        options.argv = {std::string(VELMORA_BUILD_DIR) + "/bin/cmdrun"};
        options.workDir = home.string();
        options.input = vp::SpawnOptions::Stream::Pipe;
        options.mergeErrors = true;
        options.environment = {"VELMORA_CONFIG_HOME=" + (home / "user").string()};
        vp::ChildProcess child;
        if (!child.start(options)) {
            state.SkipWithError(child.error().c_str());
            break;
        }
        child.writeInput(input);
        child.closeInput();
        std::string out, err;
        child.readAll(out, err);
        child.wait();
        if (!child.status().exited || child.status().code != 0) {
            state.SkipWithError(("cmdrun failed: " + out.substr(0, 200)).c_str());
            break;
        }
        shown = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    }
    fs::remove_all(home);
    state.counters["lines_shown"] = static_cast<double>(shown);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * lines);
}

}  // namespace

BENCHMARK(BM_CmdrunScript)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
