// LIST SYMBOLS of a load file with 20,000 symbols must take at most 0.5 s:
// the file read again by the symbol report, its entries sorted and every
// line posted to the Command page through the output broker. The load file
// is shaped as the linker writes a linked program: sections in the section
// part; C modules (a global in the data section, functions with their
// public label, an argument and a local) and assembler modules (a code
// section block with labels) in the debug part. It runs at a tenth and at
// the full size so that the growth shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cmdinterpreter.h"
#include "composer.h"
#include "headless.h"
#include "ieee695_bytes.h"
#include "omfsymbols.h"
#include "registertable.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

using Bytes = benchfile::Ieee695Bytes;

HeadlessIde& ide() {
    // The settings of the run stay in a folder of its own.
    static const bool settings = [] {
        const fs::path home = fs::temp_directory_path() / ("listsymbols_bench_" + std::to_string(::getpid()));
        ::setenv("VELMORA_CONFIG_HOME", home.c_str(), 0);
        return true;
    }();
    (void)settings;
    static HeadlessIde instance;
    return instance;
}

// A load file of `symbols` name records; its path.
std::string makeLoadFile(int symbols) {
    const fs::path dir =
        fs::temp_directory_path() / ("listsymbols_bench_" + std::to_string(::getpid()) + "_" + std::to_string(symbols));
    fs::create_directories(dir);
    Bytes sections, debug;
    sections.byte(0xE6).number(1).byte(0xC1).byte(0xD3).name("CODE").number(0).number(0).number('C');
    sections.byte(0xE6).number(2).byte(0xC1).byte(0xD3).name("DATA").number(0).number(0).number('D');
    uint32_t index = 0x20, address = 0x100, data = 0xFFA000;
    int made = 0;
    for (int m = 0; made < symbols; ++m) {
        if (m % 4 != 3) {
            const std::string file = "../m" + std::to_string(m) + ".c";
            debug.bb(3).name(file);
            debug.nn(++index, "g" + std::to_string(m)).atn(index, 4, 12).number(0).number(0).number(0).number('D');
            debug.asn(index, data);
            data += 3;
            ++made;
            for (int f = 0; f < 12 && made < symbols; ++f) {
                const std::string fn = "f" + std::to_string(m) + "_" + std::to_string(f);
                debug.nn(++index, "_" + fn).atn(index, 0x102, 19).number(1).number(1).asn(index, address);
                debug.bb(4).name(fn).number(0).number(0x102).number(address).number('C');
                debug.nn(++index, "n").atn(index, 4, 13).number(6);
                debug.nn(++index, "i").atn(index, 4, 1).number(static_cast<uint32_t>(-3));
                debug.byte(0xF9).number(40);
                address += 40;
                made += 3;
            }
            debug.byte(0xF9);
        } else {
            debug.bb(10).name("/src/a" + std::to_string(m) + ".asm").name("").number(0);
            debug.bb(11).name("CODE").number(0).number(1).number(address).number('C');
            for (int l = 0; l < 40 && made < symbols; ++l, ++made)
                debug.nn(++index, "L" + std::to_string(m) + "_" + std::to_string(l))
                    .atn(index, 0, 19)
                    .number(0)
                    .number(1)
                    .asn(index, address + 3 * l);
            debug.byte(0xF9).number(120);
            address += 120;
            debug.byte(0xF9);
        }
    }
    // The header: module begin, address descriptor, the part offsets.
    Bytes head;
    head.byte(0xE0).name("assembler").name("big.lod").byte(0xEC).number(8).number(3).byte(0xCC);
    const uint32_t headerSize = static_cast<uint32_t>(head.b.size()) + 8 * 8;
    const uint32_t w2 = headerSize, w4 = w2 + static_cast<uint32_t>(sections.b.size());
    const uint32_t w7 = w4 + static_cast<uint32_t>(debug.b.size());
    for (int i = 0; i < 8; ++i) {
        const uint32_t w = i == 2 ? w2 : i == 4 ? w4 : i == 7 ? w7 : 0;
        head.byte(0xE2).byte(0xD7).byte(i).byte(0x84);
        for (int k = 3; k >= 0; --k) head.byte(static_cast<int>((w >> (8 * k)) & 0xFF));
    }
    const std::string path = (dir / "big.lod").string();
    std::ofstream(path, std::ios::binary) << head.b << sections.b << debug.b << '\xE1';
    return path;
}

// The Command page: what a listener of the broker receives.
struct CommandPage : XIOutputBrokerListener {
    bool messagePosted(const std::string& category, const XOutputMessage&) override {
        if (category == "Command") ++lines;
        return true;
    }
    void messagesRemoved(XOutputBroker*, const std::string&, unsigned) override {}
    long lines = 0;
};

void BM_ListSymbols(benchmark::State& state) {
    const int symbols = static_cast<int>(state.range(0));
    XProjectRegistry* projects = ide().config()->getProjectRegistry();
    if (projects->getActiveProjectPath().empty()) {
        ProjectParams params("Executable", "Standard");
        projects->createProject(
            (fs::temp_directory_path() / ("listsymbols_bench_" + std::to_string(::getpid())) / "p").string(), "VexaR26",
            true, true, false, &params);
        rebuildRegisterTable();
    }
    const std::string path = makeLoadFile(symbols);
    CommandInterpreter interp;
    CommandOperations operations;
    operations.executeDebugCommand = [&](int, std::span<const CmdOperand>) {
        velmora::cmdactions::dumpOmfSymbols(path);
    };
    interp.setOperations(operations);
    CommandPage page;
    XOutputBroker* broker = ide().config()->getOutputBroker();
    broker->addListener(&page);
    for (auto _ : state) {
        page.lines = 0;
        interp.interpretCommand("LIST SYMBOLS");
    }
    broker->removeListener(&page);
    // Headings of the frame, code, data and procedure groups, and a line
    // per symbol.
    if (page.lines < symbols) state.SkipWithError("the report did not show every symbol");
    state.counters["lines"] = static_cast<double>(page.lines);
    fs::remove_all(fs::path(path).parent_path());
}
BENCHMARK(BM_ListSymbols)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
