// Loading the debug information of an executable: 500 modules with 100,000
// line records must load in under 0.2 s. The executable is shaped like a
// linked C program: three C modules in five (types, globals, functions with
// their arguments and locals, a line block after the module's block) and
// assembler modules (two sections, labels, a line record for each line),
// every module a source file of the active project, and the public symbols
// of the external part. Each runs at a tenth and at the full size so that
// the growth shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "composer.h"
#include "debuginfo.h"
#include "fileregistry.h"
#include "headless.h"
#include "ieee695_bytes.h"
#include "omfreader.h"
#include "project.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

using Bytes = benchfile::Ieee695Bytes;

struct Executable {
    std::string path;
    int modules = 0;
    int lines = 0;
};

HeadlessIde& ide() {
    // The settings of the run stay in a folder of its own.
    static const bool settings = [] {
        const fs::path home = fs::temp_directory_path() / ("debuginfo_bench_" + std::to_string(::getpid()));
        ::setenv("VELMORA_CONFIG_HOME", home.c_str(), 0);
        return true;
    }();
    (void)settings;
    static HeadlessIde instance;
    return instance;
}

// The project of n source files and its executable with `perModule` line
// records in each module.
Executable makeExecutable(int n, int perModule) {
    const fs::path dir =
        fs::temp_directory_path() / ("debuginfo_bench_" + std::to_string(::getpid()) + "_" + std::to_string(n));
    fs::create_directories(dir);
    XProjectRegistry* projects = ide().config()->getProjectRegistry();
    while (!projects->getActiveProjectPath().empty()) projects->releaseProject(projects->getActiveProjectPath());
    ProjectParams params("Executable", "Standard");
    projects->createProject((dir / "big").string(), "VexaR26", true, true, false, &params);
    auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
    Bytes debug, external;
    uint32_t index = 0x20, address = 0, data = 0xFFA000, publicIndex = 0;
    Executable exe;
    for (int m = 0; m < n; ++m) {
        const bool c = m % 5 < 3;
        const std::string file = "m" + std::to_string(m) + (c ? ".c" : ".asm");
        std::ofstream(dir / file) << "/* module " << m << " */\n";
        File entry((dir / file).string());
        project->getFileRegistry()->addFile(entry, false);
        ++exe.modules;
        if (c) {
            // Types: a pointer and a structure of two members.
            debug.bb(1).name(file);
            debug.byte(0xF2).number(0x100).byte(0xCE).number(0);
            debug.byte(0xF2).number(0x40).byte(0xCE).number(0).byte(0xF2).number(4).byte(0xCE).number(0);
            debug.byte(0xF2).number(0).byte(0xCE).number(0);
            debug.byte(0xF2).number(0x101).byte(0xCE).number(0).nn(0, "rec").byte(0xF2).number(8).byte(0xCE).number(0);
            debug.byte(0xE2).byte(0xCE).number(0).number(6).nn(0, "a").byte(0xF2).number(4).byte(0xCE).number(0);
            debug.byte(0xE2).byte(0xCE).number(0).number(0).nn(0, "b").byte(0xF2).number(0x100).byte(0xCE).number(0);
            debug.byte(0xE2).byte(0xCE).number(0).number(3).byte(0xF2).number(0).byte(0xCE).number(0);
            debug.byte(0xF9);
            debug.bb(3).name(file);
            const std::string global = "g" + std::to_string(m);
            debug.nn(++index, global).atn(index, 0x101, 12).number(0).number(0).number(1).number('D').number(0);
            debug.asn(index, data);
            external.byte(0xE8).number(++publicIndex).name("_" + global);
            external.byte(0xF1).byte(0xC9).number(publicIndex).number(0).number(19).number('D');
            external.byte(0xE2).byte(0xC9).number(publicIndex).number(data);
            data += 6;
            // Functions of ten lines each, with an argument and a local.
            const int functions = perModule / 10;
            const uint32_t start = address;
            for (int f = 0; f < functions; ++f) {
                const std::string fn = "f" + std::to_string(m) + "_" + std::to_string(f);
                debug.bb(4).name(fn).number(0).number(0x100).number(address + 40 * f).number('C');
                debug.nn(++index, "n").atn(index, 4, 13).number(6);
                debug.nn(++index, "i").atn(index, 4, 1).number(3);
                debug.byte(0xF9).number(40);
                external.byte(0xE8).number(++publicIndex).name("_" + fn);
                external.byte(0xF1).byte(0xC9).number(publicIndex).number(0).number(19).number('C');
                external.byte(0xE2).byte(0xC9).number(publicIndex).number(address + 40 * f);
            }
            debug.byte(0xF9);
            debug.bb(5).name("../" + file);
            for (int l = 0; l < perModule; ++l) {
                debug.nn(++index, "").atn(index, 0, 7).number(2 + l).number(0).number('C');
                debug.asn(index, start + 4 * l);
                ++exe.lines;
            }
            debug.byte(0xF9);
            address = start + 40 * functions;
        } else {
            debug.bb(10).name((dir / file).string()).number(0);
            debug.bb(11).name("CODE").number(0).number(6).number(address).number('C');
            const uint32_t start = address;
            for (int l = 0; l < perModule; ++l) {
                if (l % 20 == 0)
                    debug.nn(++index, "L" + std::to_string(m) + "_" + std::to_string(l))
                        .atn(index, 0, 19)
                        .number(0)
                        .number(1)
                        .asn(index, start + 3 * l);
                debug.nn(++index, "").atn(index, 0, 7).number(5 + l).number(0).number('C');
                debug.asn(index, start + 3 * l);
                ++exe.lines;
            }
            debug.byte(0xF9).number(3 * perModule);
            address = start + 3 * perModule;
            debug.bb(11).name("DATA").number(0).number(5).number(data).number('D');
            debug.nn(++index, "buffer" + std::to_string(m)).atn(index, 0, 19).number(0).number(1).asn(index, data);
            debug.byte(0xF9).number(16);
            data += 16;
            debug.byte(0xF9);
        }
    }
    // The header: module begin, address descriptor, the part offsets.
    Bytes head;
    head.byte(0xE0).name("assembler").name("big.lod").byte(0xEC).number(8).number(3).byte(0xCC);
    const uint32_t headerSize = static_cast<uint32_t>(head.b.size()) + 8 * 8;
    const uint32_t w4 = headerSize, w3 = w4 + static_cast<uint32_t>(debug.b.size());
    const uint32_t w7 = w3 + static_cast<uint32_t>(external.b.size());
    for (int i = 0; i < 8; ++i) {
        const uint32_t w = i == 3 ? w3 : i == 4 ? w4 : i == 7 ? w7 : 0;
        head.byte(0xE2).byte(0xD7).byte(i).byte(0x84);
        for (int k = 3; k >= 0; --k) head.byte(static_cast<int>((w >> (8 * k)) & 0xFF));
    }
    exe.path = (dir / "big.lod").string();
    std::ofstream(exe.path, std::ios::binary) << head.b << debug.b << external.b << '\xE1';
    return exe;
}

void BM_LoadDebugInformation(benchmark::State& state) {
    const int modules = static_cast<int>(state.range(0));
    const Executable exe = makeExecutable(modules, 200);
    for (auto _ : state) {
        loadDebugInfoFile(exe.path);
        benchmark::DoNotOptimize(debugInfoModel().root);
    }
    int found = 0, lines = 0;
    for (DebugModule* m : debugInfoModel().pathOrder) {
        ++found;
        for (DebugLine* l = m->linesHead; l; l = l->next) ++lines;
    }
    if (found != exe.modules || lines != exe.lines) state.SkipWithError("the executable did not load whole");
    state.counters["modules"] = found;
    state.counters["lines"] = lines;
    freeDebugInformation();
    fs::remove_all(fs::path(exe.path).parent_path());
}
BENCHMARK(BM_LoadDebugInformation)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
