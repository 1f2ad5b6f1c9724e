// Linking many small modules: loading, resolution, binding, symbol
// re-evaluation, late binding and the undefined checks, then the S-record
// output. Projects link thousands of modules, so the time per module must
// not grow with their number: the complexity reports of BM_LinkManyModules
// and BM_LinkProgramWithLibrary (members pulled in from a library one by
// one) should stay near O(N).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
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

// A library file: the LIBRARY header, one directory block per member listing
// its public names, then the members' module images one after another.
void write_library(const std::string& file, const std::vector<std::string>& members,
                   const std::vector<std::vector<std::string>>& listed) {
    auto name = [](std::string& v, const std::string& s) {
        v += static_cast<char>(s.size());
        v += s;
    };
    auto n32 = [](std::string& v, uint32_t x) {
        v += static_cast<char>(0x84);
        for (int s = 24; s >= 0; s -= 8) v += static_cast<char>(x >> s);
    };
    std::vector<std::string> images;
    for (auto& m : members) {
        std::ifstream in(m, std::ios::binary);
        images.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Every number takes 32 bits, so one layout with zeros gives the places.
    std::string out;
    std::vector<uint32_t> block_at(members.size()), member_at(members.size());
    for (int pass = 0; pass < 2; ++pass) {
        out.clear();
        out += static_cast<char>(0xE0);
        name(out, "LIBRARY");
        name(out, "benchlib");
        out += "\xEC\x08\x01\xCD";
        for (size_t k = 0; k < members.size(); ++k) {
            out += "\xE2\xD7";
            n32(out, static_cast<uint32_t>(k + 2));
            n32(out, block_at[k]);
        }
        for (size_t k = 0; k < members.size(); ++k) {
            block_at[k] = static_cast<uint32_t>(out.size());
            out += "\xF8\x14";
            n32(out, 40);
            n32(out, 0);
            n32(out, member_at[k]);
            n32(out, static_cast<uint32_t>(images[k].size()));
            uint8_t i = 1;
            for (auto& p : listed[k]) {
                out += static_cast<char>(0xE8);
                out += static_cast<char>(i++);
                name(out, p);
            }
            out += static_cast<char>(0xF9);
        }
        out += static_cast<char>(0xE1);
        for (size_t k = 0; k < members.size(); ++k) {
            member_at[k] = static_cast<uint32_t>(out.size());
            out += images[k];
        }
    }
    std::ofstream(file, std::ios::binary) << out;
}

// A program of n / 16 modules over a run-time library of n members, as a C
// program links its library: each member defines two functions and calls
// three others, so the program's few calls pull in most of the library one
// member at a time. Each member is a module like make_modules' with 16 bytes
// of code.
std::vector<std::string> make_program_with_library(const std::string& dir, int n) {
    std::vector<std::string> members, objects;
    std::vector<std::vector<std::string>> listed;
    std::ostringstream sink;
    link::LinkContext link(sink);
    auto module = [&](const std::string& p, const std::string& name, const std::vector<std::string>& publics,
                      const std::vector<std::string>& externals, int number) {
        objlib::OmModule* m = link.lib.open_module(number, p, "w+b");
        objlib::ObjectWriter w(link.lib, m);
        w.module_begin("VEXA24", name);
        w.address_descriptor(8, 3);
        w.part_placeholders();
        w.begin_part(2);
        w.space_record(1, "ROM");
        w.section_type(1, "CP", "text_" + name, 1);
        w.assign('S', 1, 16);
        w.begin_part(3);
        uint32_t index = 1;
        for (auto& x : externals) w.external_name(index++, x);
        index = 1;
        for (auto& s : publics) {
            w.section_begin(1);
            w.public_name(index, s);
            w.attribute_i(index, 0, 19, 0);
            w.assign('I', index, 4 * index);
            ++index;
        }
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
    };
    for (int i = 0; i < n; ++i) {
        std::string f = "lf" + std::to_string(i), g = "lg" + std::to_string(i);
        std::vector<std::string> calls{"lf" + std::to_string((i * 7 + 1) % n), "lg" + std::to_string((i * 13 + 5) % n),
                                       "lf" + std::to_string((i + n / 2) % n)};
        std::string p = dir + "/l" + std::to_string(i) + ".obj";
        module(p, "l" + std::to_string(i), {f, g}, calls, i + 1);
        members.push_back(p);
        listed.push_back({f, g});
    }
    write_library(dir + "/run.lib", members, listed);
    for (int i = 0; i < std::max(1, n / 16); ++i) {
        std::string p = dir + "/p" + std::to_string(i) + ".obj";
        module(p, "p" + std::to_string(i), {"main" + std::to_string(i)},
               {"lf" + std::to_string(i * 17 % n), "lg" + std::to_string(i * 29 % n)}, n + i + 1);
        objects.push_back(p);
    }
    objects.push_back(dir + "/run.lib");
    return objects;
}

// Links the objects (and libraries) into S-records in dir, in process, the
// way vexalink does; null when the link was clean and kept at least
// minModules modules, else why not.
const char* link_to_srecords(const std::vector<std::string>& paths, const std::string& dir, size_t minModules) {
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
    } catch (const link::LinkExit&) {
        return "the link ended early";
    }
    if (link.warnings() || link.errors() || link.modules.size() < minModules) return "the link was not clean";
    return nullptr;
}

// Resolving a program's calls from its library and linking what was pulled
// in: every member loaded is one more symbol found, so twice the library
// should take twice as long.
void BM_LinkProgramWithLibrary(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "link-library-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    std::vector<std::string> paths = make_program_with_library(dir, n);
    for (auto _ : state) {
        if (const char* why = link_to_srecords(paths, dir, 2)) {
            state.SkipWithError(why);
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.SetComplexityN(n);
}
BENCHMARK(BM_LinkProgramWithLibrary)->RangeMultiplier(2)->Range(256, 2048)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LinkManyModules(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / "link-bench-XXXXXX").string();
    std::string dir = mkdtemp(tmpl.data());
    std::vector<std::string> paths = make_modules(dir, n);
    for (auto _ : state) {
        if (const char* why = link_to_srecords(paths, dir, 0)) {
            state.SkipWithError(why);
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
    static const char* const kOrdinary[] = {"LD A,B", "LD HL,1234H", "ADD A,(IX+5)", "AND 0FH", "BIT 3,C",
                                            "INC DE", "PUSH BC",     "POP BC",       "XOR A",   "LD (IY+2),A"};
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
// Links n modules, which `make` assembles once into a folder of their own
// before the runs and gives the command file of, as `vexalink @file` does
// (a link that is not clean stops the benchmark); the folder goes after.
void link_made_modules(benchmark::State& state, const char* prefix,
                       std::string (*make)(const std::string& dir, int n)) {
    int n = static_cast<int>(state.range(0));
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    std::string dir = mkdtemp(tmpl.data());
    std::string commands = make(dir, n);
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

void BM_LinkProjectToIntelHex(benchmark::State& state) { link_made_modules(state, "link-project", assemble_project); }
BENCHMARK(BM_LinkProjectToIntelHex)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();

// The modules the side-by-side speed figure links: n sources of a function
// of about 400 instructions (an 8-bit addition and an indexed store, a call
// to one of five other modules' functions every eighth pair), assembled
// into `dir`, and the command file that links them all to Intel hex with
// extended linear addresses (no map options: the map is the default one).
std::string assemble_called_modules(const std::string& dir, int n) {
    std::mt19937 random(5);
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::string objects;
    for (int m = 0; m < n; ++m) {
        std::vector<int> ext;
        for (int k = 0; k < 5; ++k) {
            int e = int(random() % unsigned(n));
            if (e != m && std::find(ext.begin(), ext.end(), e) == ext.end()) ext.push_back(e);
        }
        std::sort(ext.begin(), ext.end());
        std::string name = "m" + std::to_string(m);
        std::ofstream src(name + ".asm");
        src << " .ASSUME ADL=1\n SEGMENT CODE\n";
        for (int e : ext) src << " XREF f" << e << "\n";
        src << " XDEF f" << m << "\nf" << m << ":\n";
        char buf[32];
        for (int i = 0; i < 200; ++i) {
            if (i % 8 == 0 && !ext.empty()) {
                src << " CALL f" << ext[random() % ext.size()] << "\n";
            } else {
                std::snprintf(buf, sizeof buf, "0%XH", unsigned(random() % 256));
                src << " ADD A," << buf << "\n LD (IX+" << i % 100 << "),A\n";
            }
        }
        src << " RET\n";
        src.close();
        AsmContext cx;
        cx.out = sink;
        enable_output_streaming(cx);
        std::string arg0 = "vexaasm", cpu = "-cpu:vexap53", nolist = "-nolist", quiet = "-quiet", file = name + ".asm";
        char* argv[] = {arg0.data(), cpu.data(), nolist.data(), quiet.data(), file.data(), nullptr};
        asm_main(cx, 5, argv);
        objects += (objects.empty() ? "" : ", ") + name + ".obj";
    }
    std::fclose(sink);
    std::filesystem::current_path(home);
    std::string commands = dir + "/all.lnk";
    std::ofstream(commands) << "-FORMAT=INTEL32\nRANGE ROM $0 : $7FFFFF\nRANGE RAM $800000 : $FFFFFF\n"
                            << dir << "/out = " << objects << "\n";
    return commands;
}

// A whole vexalink run over n such modules (assembled once before the runs),
// writing Intel hex and the map, as `vexalink @all.lnk` runs: twice the
// modules should take twice as long.
void BM_LinkCalledModulesToIntelHex(benchmark::State& state) {
    link_made_modules(state, "link-called", assemble_called_modules);
}
BENCHMARK(BM_LinkCalledModulesToIntelHex)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity();
#endif

}  // namespace

BENCHMARK_MAIN();
