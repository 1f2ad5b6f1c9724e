// Build system. The tools' output must pass through the pipe reader at
// 10 MB in under 0.2 s, and the makefile and linker command file of a
// project of 1000 sources with 5 dependencies each must be written in
// under 50 ms; each runs at a quarter and at the full size so the growth
// shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "buildrun.h"
#include "composer.h"
#include "fileregistry.h"
#include "headless.h"
#include "linkcmd.h"
#include "makefile.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xpipedoutput.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

// Two measurements share these helpers. The pipe benchmark pushes generated tool output through a
// PipedOutput from a writer thread and checks by byte count that the listener got it all. The file
// benchmark has makeProject build a project on disk and in the registry, then times only the
// writing of the makefile and linker command file. The IDE instance is a function-local static,
// created on first use and kept for the process, so a project left active in its registry would
// carry over into the next run.
HeadlessIde& ide() {
    static HeadlessIde instance;
    return instance;
}

// Counts bytes instead of keeping the text, so the listener adds next to nothing to the measured
// time. The total is read only after the pipe has been stopped.
class Sink : public IPipedOutputListener {
public:
    void onOutput(const std::string& text) override { bytes += text.size(); }
    std::size_t bytes = 0;
};

// Compiler-like output: mostly progress lines, now and then a warning or
// an error naming a file and line.
std::string toolOutput(std::size_t size) {
    // The loop overshoots and resize cuts the last line short, so the text has exactly the size
    // asked for. Module 7 gives a warning and module 3 an error. The two cases can't meet, as i %
    // 400 == 3 implies i % 50 == 3.
    std::string out;
    for (int i = 0; out.size() < size; ++i) {
        if (i % 50 == 7)
            out += "src/module" + std::to_string(i) + ".c(" + std::to_string(i % 900) +
                   ",12) : WARNING (197) No function prototype \"helper\" in scope\n";
        else if (i % 400 == 3)
            out += "src/module" + std::to_string(i) + ".asm(" + std::to_string(i % 900) +
                   ") : ERROR (100) Symbol not defined \"label\"\n";
        else
            out += "Assembling src/module" + std::to_string(i) +
                   ".asm... Lines Assembled: " + std::to_string(i % 4000) + "\n";
    }
    out.resize(size);
    return out;
}

void BM_PipedOutput(benchmark::State& state) {
    // The argument is in units of 2^20 bytes: 10 gives 10,485,760.
    const std::string text = toolOutput(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        Sink sink;
        PipedOutput pipe;
        pipe.setListener(&sink);
        const int fd = pipe.getWriteHandle();
        std::thread writer([&] {
            for (std::size_t done = 0; done < text.size();) {
                // A write may take fewer bytes than offered, so the next one resumes at done. A
                // failed write ends the thread, and the byte count below then reports the loss.
                const ssize_t n = ::write(fd, text.data() + done, std::min<std::size_t>(65536, text.size() - done));
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
        });
        // Joining first ensures that every write has finished before the pipe is told to stop.
        writer.join();
        pipe.stop(10);
        if (sink.bytes != text.size()) state.SkipWithError("output lost");
        benchmark::DoNotOptimize(pipe.warningCount());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(state.range(0));
}
// Real time is needed because the writing happens on another thread, whose work the main thread's
// CPU time would leave out.
BENCHMARK(BM_PipedOutput)->Arg(2)->Arg(10)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();

// A project of n assembly sources, each including a header of its own and
// four shared ones, its dependencies known, active in the registry.
std::string makeProject(int n) {
    // The process id and n in the name keep concurrent runs and the different sizes apart.
    const fs::path dir =
        fs::temp_directory_path() / ("build_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::create_directories(dir / "src" / "inc");
    for (int h = 0; h < 4; ++h) std::ofstream(dir / "src" / "inc" / ("shared" + std::to_string(h) + ".inc")) << "\n";
    XProjectRegistry* projects = ide().config()->getProjectRegistry();
    ProjectParams params("Executable", "Assembly Only");
    const std::string path = (dir / "big").string();
    // An empty path tells the caller that creation failed.
    if (!projects->createProject(path, "VexaR26", true, true, false, &params)) return std::string();
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    for (int i = 0; i < n; ++i) {
        const std::string name = "m" + std::to_string(i);
        std::ofstream(dir / "src" / (name + ".inc")) << name << "_SIZE EQU 4\n";
        std::ofstream source(dir / "src" / (name + ".asm"));
        source << "; module " << i << "\n INCLUDE \"" << name << ".inc\"\n";
        for (int h = 0; h < 4; ++h) source << " INCLUDE \"inc/shared" << h << ".inc\"\n";
        source << " SEGMENT CODE\n XDEF " << name << "\n" << name << ": RET\n";
        // Closing flushes the source to disk before the registry is given the file.
        source.close();
        File file((dir / "src" / (name + ".asm")).string());
        project->getFileRegistry()->addFile(file, false);
    }
    // Runs once, after all sources and headers exist, so each source's five includes can be found.
    project->getFileRegistry()->updateDependencies(true);
    return initBuildSettings(project->getPathNameForTools(true));
}

void BM_MakefileAndLinkerCommandFile(benchmark::State& state) {
    const std::string path = makeProject(static_cast<int>(state.range(0)));
    if (path.empty()) {
        state.SkipWithError("project not created");
        return;
    }
    const std::string folder = fs::path(path).parent_path().string() + "/";
    for (auto _ : state) {
        // Each iteration writes the same two names again; the linker command file is skipped when
        // the makefile fails.
        if (!writeMakefile(path, folder + "big_Debug.mak", std::string()) ||
            !writeLinkerCommandFile(path, folder + "big_Debug.linkcmd", std::string()))
            state.SkipWithError("not written");
    }
    state.counters["makefile_bytes"] = static_cast<double>(fs::file_size(folder + "big_Debug.mak"));
    state.SetComplexityN(state.range(0));
    XProjectRegistry* projects = ide().config()->getProjectRegistry();
    // The benchmark function may be entered several times for one size, so the project is released
    // and its folder removed to let makeProject start afresh.
    projects->releaseProject(projects->getActiveProjectPath());
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_MakefileAndLinkerCommandFile)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace

BENCHMARK_MAIN();
