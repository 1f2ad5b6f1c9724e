// Linking many small modules: loading, resolution, binding, symbol
// re-evaluation, late binding and the undefined checks, then the S-record
// output. Projects link thousands of modules, so the time per module must
// not grow with their number: the complexity report of BM_LinkManyModules
// should stay near O(N).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
#include "link.h"
#include "mapfile.h"
#ifdef VELMORA_BENCH_HAS_ASM
#include "asm_context.h"
#include "driver.h"
#include "outstream.h"
#endif
#include "writer.h"

using namespace velmora;

namespace {

// Module i: a code section of its own name with 16 bytes whose last word
// refers to the next module's public symbol, a shared data section, one
// public symbol relative to its section and one external.
std::vector<std::string> make_modules(const std::string& dir, int n) {
    std::vector<std::string> paths;
    std::ostringstream sink;
    link::LinkContext link(sink);
    for (int i = 0; i < n; ++i) {
        std::string p = dir + "/m" + std::to_string(i) + ".obj";
        objlib::OmModule* m = link.lib.open_module(i + 1, p, "w+b");
        objlib::ObjectWriter w(link.lib, m);
        w.module_begin("VEXA24", "m" + std::to_string(i));
        w.address_descriptor(8, 3);
        w.part_placeholders();
        w.begin_part(2);
        w.space_record(1, "ROM");
        w.space_record(2, "RAM");
        w.section_type(1, "CP", "text_" + std::to_string(i), 1);
        w.assign('S', 1, 16);
        w.section_type(2, "CD", "DATA", 2);
        w.assign('S', 2, 4);
        w.begin_part(3);
        w.external_name(1, "sym" + std::to_string((i + 1) % n));
        w.section_begin(1);
        w.public_name(1, "sym" + std::to_string(i));
        w.attribute_i(1, 0, 19, 0);
        w.assign_begin('I', 1);
        w.variable('R', 1);
        w.separator();
        w.number(4);
        w.separator();
        w.op(objlib::om::kPlus);
        w.begin_part(5);
        w.section_begin(1);
        w.load(std::vector<uint8_t>(12, 0x5A), 12);
        w.byte(objlib::om::LR);
        w.byte(objlib::om::kOpenUnchecked);
        w.variable('X', 1);
        w.number(32);
        w.byte(objlib::om::kCloseUnchecked);
        w.begin_part(7);
        w.module_end();
        link.lib.close_module(m);
        paths.push_back(p);
    }
    return paths;
}

void BM_LinkManyModules(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "link-bench-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    std::vector<std::string> paths = make_modules(dir, n);
    for (auto _ : state) {
        std::ostringstream sink;
        link::LinkContext link(sink);
        link.lib.set_data_buffer_size(64);
        link.options.srec_name = dir + "/out.srec";
        try {
            for (auto& p : paths) link.load_object_file(p);
            link.lib.space_id("NULL", std::string("~"));
            link::LinkOutputs outputs(link);
            link::LinkCore core(link, &outputs.overlays);
            core.resolve_externals();
            core.preprocess_commands();
            core.bind_spaces();
            core.reread_externals();
            core.late_bindings();
            outputs.text.write_srecords();
            core.check_undefined_symbols();
        } catch (const link::LinkExit& e) {
            state.SkipWithError("the link ended early");
            break;
        }
        if (link.warnings() || link.errors()) {
            state.SkipWithError("the link was not clean");
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.SetComplexityN(n);
}
BENCHMARK(BM_LinkManyModules)->RangeMultiplier(2)->Range(256, 4096)->Unit(benchmark::kMillisecond)->Complexity();

#ifdef VELMORA_BENCH_HAS_ASM
// Modules as a project builds them: n sources of about 400 instructions
// (24-bit code) with a label every ten lines and relative jumps between
// them, each calling five other modules' public functions, assembled by
// vexaasm into `dir`. Answers the linker command file that links them into
// Intel hex with extended linear addresses.
std::string assemble_project(const std::string& dir, int n) {
    std::mt19937 random(3);
    static const char* const kOrdinary[] = {"LD A,B", "LD HL,1234H", "ADD A,(IX+5)", "AND 0FH",  "BIT 3,C",
                                            "INC DE", "PUSH BC",     "POP BC",       "XOR A",    "LD (IY+2),A"};
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::string objects;
    for (int i = 0; i < n; ++i) {
        std::string m = std::to_string(i);
        int callees[5];
        std::string xref;
        for (int& c : callees) {
            c = int(random() % unsigned(n));
            if (c == i) c = (c + 1) % n;
            xref += (xref.empty() ? " XREF f" : ",f") + std::to_string(c);
        }
        std::ofstream src(m + ".asm");
        src << " .ASSUME ADL=1\n XDEF f" << m << "\n" << xref << "\n SEGMENT CODE\nf" << m << ":\n";
        for (int k = 0; k < 400; ++k) {
            if (k % 80 == 40) src << " CALL f" << callees[k / 80] << "\n";
            else if (k % 10 == 0) src << "m" << k << ": " << kOrdinary[random() % 10] << "\n";
            else if (k % 10 == 5 && k % 80 != 45) src << " JR NZ,m" << (k - 5) << "\n";
            else src << " " << kOrdinary[random() % 10] << "\n";
        }
        src << " RET\n SEGMENT DATA\nv" << m << ": DS 4\n";
        src.close();
        AsmContext cx;
        cx.out = sink;
        enable_output_streaming(cx);
        std::string arg0 = "vexaasm", cpu = "-cpu:vexap53", nolist = "-nolist", quiet = "-quiet", name = m + ".asm";
        char* argv[] = {arg0.data(), cpu.data(), nolist.data(), quiet.data(), name.data(), nullptr};
        asm_main(cx, 5, argv);
        objects += (objects.empty() ? "" : ",") + m + ".obj";
    }
    std::fclose(sink);
    std::filesystem::current_path(home);
    std::string commands = dir + "/project.lnk";
    std::ofstream(commands) << "-FORMAT=INTEL32\n-QUIET\nRANGE ROM $000000 : $3FFFFF\nRANGE RAM $400000 : $4FFFFF\n"
                               "CHANGE CODE = ROM\nCHANGE DATA = RAM\n"
                            << dir << "/out = " << objects << "\n";
    return commands;
}

// A whole vexalink run over a project of n modules (assembled once before
// the runs), writing Intel hex and the map: twice the modules should take
// twice as long.
void BM_LinkProjectToIntelHex(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "link-project-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    std::string commands = assemble_project(dir, n);
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);  // the objects are named relative to it
    for (auto _ : state) {
        std::ostringstream sink;
        link::LinkContext link(sink);
        try {
            link::link_main(link, {"@" + commands});
        } catch (const link::LinkExit& e) {
            if (e.status != 0 || link.warnings() || link.errors()) {
                state.SkipWithError("the link was not clean");
                break;
            }
        }
    }
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
    state.SetComplexityN(n);
}
BENCHMARK(BM_LinkProjectToIntelHex)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
#endif

}  // namespace

BENCHMARK_MAIN();
