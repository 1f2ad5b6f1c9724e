// Project files. Opening a project of 1000 member files and 4
// configurations must take under 50 ms, and a forced dependency update of
// 1000 C files that include 3 headers each under 150 ms; each runs at a
// quarter and at the full size so the growth shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "composer.h"
#include "fileregistry.h"
#include "headless.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xmlpersister.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

HeadlessIde& ide() {
    static HeadlessIde instance;
    return instance;
}

// A project folder with n C files, each including a header of its own and
// two shared ones, saved with four configurations.
std::string makeProject(int n) {
    const fs::path dir =
        fs::temp_directory_path() / ("project_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    if (fs::exists(dir / "big.velmoraproj")) return (dir / "big.velmoraproj").string();
    fs::create_directories(dir / "src" / "inc");
    std::ofstream(dir / "src" / "inc" / "common.h") << "#define COMMON 1\n";
    std::ofstream(dir / "src" / "inc" / "board.h") << "#define BOARD 2\n";
    Project project;
    ProjectComposer composer;
    ProjectParams params("Executable", "Standard");
    composer.createProject(&project, (dir / "big").string(), "VexaP53", &params, true);
    for (const char* extra : {"Test", "Trace"}) project.addConfiguration(extra);
    for (int i = 0; i < n; ++i) {
        const std::string name = "m" + std::to_string(i);
        std::ofstream(dir / "src" / (name + ".h")) << "int " << name << "(void);\n";
        std::ofstream(dir / "src" / (name + ".c"))
            << "/* module " << i << " */\n#include \"" << name << ".h\"\n#include \"inc/common.h\"\n"
            << "#include \"inc/board.h\"\n\nint " << name << "(void) { return COMMON + BOARD; }\n";
        File file((dir / "src" / (name + ".c")).string());
        project.getFileRegistry()->addFile(file, false);
    }
    project.setModified(true);
    project.save(false);
    return project.getPathName();
}

void BM_OpenProject(benchmark::State& state) {
    ide();
    const std::string path = makeProject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Project project;
        ProjectComposer composer;
        if (!composer.loadProject(&project, path)) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(project.getFileRegistry()->getFileCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OpenProject)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_UpdateDependencies(benchmark::State& state) {
    ide();
    const std::string path = makeProject(static_cast<int>(state.range(0)));
    Project project;
    ProjectComposer composer;
    if (!composer.loadProject(&project, path)) state.SkipWithError("load failed");
    for (auto _ : state) project.getFileRegistry()->updateDependencies(true);
    // Every source and every header it includes is registered.
    state.counters["files"] = static_cast<double>(project.getFileRegistry()->getFileCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_UpdateDependencies)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
