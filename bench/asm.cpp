// The assembler's inner loop: reading, scanning and parsing the lines of a
// large source file of instructions. Reports lines per second, and for the
// whole run the heap held at the end of the line loop per line, with the
// output streamed as the program streams it (records leave once their
// output is final).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "asm_context.h"
#include "driver.h"
#include "line_loop.h"
#include "outstream.h"
#include "scanner.h"
#include "source.h"

namespace {

const char* const kLines[] = {
    "\tLD A,B\n", "\tLD HL,1234H\n", "loop%d:\tADD A,(IX+5)\n", "\tJP NZ,loop%d\n", "\tPUSH BC\n",
    "\tINC DE\n", "\tLD (IY+2),A\n", "\tXOR A ; clear\n",       "\tCP 10\n",        "\tPOP BC\n",
};

// The same mix without labels: the jump goes to a fixed address.
const char* const kLinesWithoutLabels[] = {
    "\tLD A,B\n", "\tLD HL,1234H\n", "\tADD A,(IX+5)\n",  "\tJP NZ,4321H\n", "\tPUSH BC\n",
    "\tINC DE\n", "\tLD (IY+2),A\n", "\tXOR A ; clear\n", "\tCP 10\n",       "\tPOP BC\n",
};

// Mix 1 has a label every ten lines and jumps back to it, mix 0 no labels,
// mix 2 the labels of mix 1 with each jump going forward to the next one.
std::string make_source(int lines, int mix = 1) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("bench_asm_" + std::to_string(getpid()) + ".asm")).string();
    std::ofstream out(path);
    char buf[64];
    for (int i = 0; i < lines; ++i) {
        int n = i / 10 + (mix == 2 && i % 10 == 3 ? 1 : 0);
        std::snprintf(buf, sizeof buf, (mix != 0 ? kLines : kLinesWithoutLabels)[i % 10], n);
        out << buf;
    }
    return path;
}

// Heap in use once every line is assembled, per line: what the run keeps
// for the end of assembly. Registered first, so the expression nodes' blocks
// (kept for the process) are counted too. Argument 1 is the mix: 1 with a
// label every ten lines (the symbols grow), 0 without labels, 2 with forward
// jumps (each waits for its label).
void BM_HeapPerLine(benchmark::State& state) {
    int lines = int(state.range(0));
    std::string path = make_source(lines, int(state.range(1)));
    std::FILE* sink = std::fopen("/dev/null", "w");
    double per_line = 0;
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        AsmContext cx;
        cx.out = sink;
        cx.settings.cpu = 1;
        cx.settings.quiet = true;
        enable_output_streaming(cx);
        set_output_names(cx);
        cx.source_name = path;
        open_source_file(cx, path, true);
        assemble_lines(cx);
        per_line = double(mallinfo2().uordblks - before) / lines;
    }
    state.counters["heap_bytes_per_line"] = per_line;
    std::fclose(sink);
    std::filesystem::remove(path);
}
BENCHMARK(BM_HeapPerLine)
    ->Args({200000, 1})
    ->Args({200000, 2})
    ->Args({200000, 0})
    ->Args({1000000, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Whole lines: read, pre-scanned, scanned and parsed (with the encoder's
// actions) when `parse` is set; read and scanned only otherwise.
void run_lines(benchmark::State& state, bool parse) {
    int lines = int(state.range(0));
    std::string path = make_source(lines);
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        AsmContext cx;
        cx.out = sink;
        cx.settings.cpu = 1;
        cx.settings.quiet = true;
        if (!parse) cx.hooks = AsmHooks{};
        set_output_names(cx);
        cx.source_name = path;
        open_source_file(cx, path, true);
        assemble_lines(cx);
        benchmark::DoNotOptimize(cx.lines_assembled);
    }
    state.SetItemsProcessed(state.iterations() * lines);
    std::fclose(sink);
    std::filesystem::remove(path);
}
void BM_AssembleLines(benchmark::State& state) { run_lines(state, true); }

// The process's peak resident memory in kB (0 when it cannot be read), and
// its reset to what is resident now, so a peak can be taken over one run.
long peak_resident_kb() {
    std::ifstream status("/proc/self/status");
    std::string word;
    long kb = 0;
    while (status >> word)
        if (word == "VmHWM:") {
            status >> kb;
            break;
        }
    return kb;
}
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Whole vexaasm runs over `path` with the listing switch given, in process
// and streamed as the program streams; the outputs are named in the working
// directory, so the runs work in the temporary one. Their outputs are
// removed afterwards. The counter peak_resident_mb is the highest resident
// memory during a run: the benchmark's own (a few MB, about the same for
// every run) and what the run added to it.
void run_vexaasm(benchmark::State& state, const std::string& path, std::string listing_switch, int lines) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::string arg0 = "vexaasm", cpu = "-cpu:vexap53", quiet = "-quiet", source = path;
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);  // what earlier runs freed leaves the process first
        reset_peak_resident();
        state.ResumeTiming();
        {
            AsmContext cx;
            cx.out = sink;
            enable_output_streaming(cx);
            char* argv[] = {arg0.data(), cpu.data(), listing_switch.data(), quiet.data(), source.data(), nullptr};
            if (asm_main(cx, 5, argv) != 0) {
                state.SkipWithError("the source did not assemble cleanly");
                break;
            }
        }
        peak = std::max(peak, peak_resident_kb());
    }
    state.counters["peak_resident_mb"] = double(peak) / 1024;
    state.SetItemsProcessed(state.iterations() * lines);
    std::fclose(sink);
    std::filesystem::current_path(home);
    std::string stem = path.substr(0, path.size() - 4);
    for (const char* extension : {".asm", ".obj", ".lst"}) std::filesystem::remove(stem + extension);
}

// A whole vexaasm run with its object file and listing (written to the
// temporary directory), as a build runs it.
void BM_AssembleFile(benchmark::State& state) {
    int lines = int(state.range(0));
    run_vexaasm(state, make_source(lines), "-list", lines);
}
BENCHMARK(BM_AssembleFile)->Arg(200000)->Unit(benchmark::kMillisecond);

// The code people and compilers write: ordinary instructions (loads,
// arithmetic, bit operations, I/O) with a label every ten lines. Shape 0
// jumps and calls to the block's own label; shape 1 to labels anywhere in
// the file, before and after (a line waits for a label far ahead); shape 2
// also has its relative jumps go anywhere (those out of reach become
// absolute at the end and move everything after them). In every shape JR
// and DJNZ otherwise go to the next label.
std::string make_mix(int lines, int shape) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("bench_mix_" + std::to_string(getpid()) + "_" + std::to_string(shape) + ".asm"))
                           .string();
    static const char* const kOrdinary[] = {"LD A,B",      "LD HL,1234H", "ADD A,(IX+5)", "AND 0FH",     "BIT 3,C",
                                            "OUT (12H),A", "IN A,(C)",    "SET 1,(HL)",   "LD (IY+2),A", "SUB E",
                                            "RLC B",       "XOR A",       "PUSH BC",      "POP BC",      "INC DE"};
    std::mt19937 random(7);
    int labels = std::max(1, lines / 10);
    auto anywhere = [&] { return int(random() % unsigned(labels)); };
    std::ofstream out(path);
    for (int i = 0; i < lines; ++i) {
        int block = i / 10, next = std::min(labels - 1, block + 1);
        switch (i % 10) {
            case 0: out << 'L' << block << ":\tLD A,B\n"; break;
            case 3: out << "\tJP NZ,L" << (shape == 0 ? block : anywhere()) << '\n'; break;
            case 4: out << "\tJR NZ,L" << (shape == 2 ? anywhere() : next) << '\n'; break;
            case 6: out << "\tCALL L" << (shape == 0 ? block : anywhere()) << '\n'; break;
            case 8: out << "\tDJNZ L" << (shape == 2 ? anywhere() : next) << '\n'; break;
            default: out << '\t' << kOrdinary[random() % (sizeof kOrdinary / sizeof *kOrdinary)] << '\n'; break;
        }
    }
    return path;
}

// A whole `vexaasm -nolist` run over the mix: arguments lines and shape.
// Twice the lines should take at most 2.2 times as long, shape 1 at most
// 1.3 times shape 0 and shape 2 at most twice shape 0. Three sizes, each
// twice the one before, show how the time grows.
void BM_AssembleMix(benchmark::State& state) {
    int lines = int(state.range(0));
    run_vexaasm(state, make_mix(lines, int(state.range(1))), "-nolist", lines);
}
BENCHMARK(BM_AssembleMix)
    ->ArgNames({"lines", "shape"})
    ->ArgsProduct({{50000, 100000, 200000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// The instruction stream the side-by-side speed figures use: a 24-bit
// source (.ASSUME ADL=1) of random instructions of every operand kind (index
// offsets, 8-, 16- and 24-bit values, ports, bits, register pairs, blocks)
// with a label every ten lines; JP and CALL go to labels anywhere, JR and
// DJNZ to the block's own or the next label (kind 0, "far"), or to labels
// anywhere (kind 1, "jr": span-dependent, most of them out of reach). A
// whole `vexaasm -nolist` run: the "jr" stream should take at most 1.3 times
// the "far" stream's time, and twice the lines at most 2.2 times as long.
std::string make_stream(int lines, int kind) {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("bench_stream_" + std::to_string(getpid()) + "_" + std::to_string(kind) + ".asm"))
                           .string();
    static const char* const kForms[] = {
        "LD A,(IX+%d)", "LD (IY+%d),B", "ADD A,B",      "ADC A,0%XH",    "SUB (HL)",  "AND 0%XH",
        "XOR C",        "OR D",         "CP 0%XH",      "INC HL",        "DEC DE",    "LD HL,0%XH",
        "LD BC,0%XH",   "LD DE,(0%XH)", "LD (0%XH),HL", "PUSH IX",       "POP IY",    "EX DE,HL",
        "LDIR",         "RLC B",        "SRL (HL)",     "BIT 3,(IX+%d)", "SET 7,A",   "RES 0,(IY+%d)",
        "JP NZ,L%d",    "JR Z,L%d",     "CALL L%d",     "RET NC",        "DJNZ L%d",  "NEG",
        "IN A,(0%XH)",  "OUT (0%XH),A", "LD A,I",       "IM 2",          "SBC HL,DE", "ADD IX,BC"};
    std::mt19937 random(11);
    const int labels = std::max(1, lines / 10);
    std::ofstream out(path);
    out << " .ASSUME ADL=1\n SEGMENT CODE\n";
    char buf[64];
    for (int i = 0; i < lines; ++i) {
        if (i % 10 == 0) out << 'L' << i / 10 << ":\n";
        const int form = int(random() % (sizeof kForms / sizeof *kForms));
        const std::string_view f = kForms[form];
        const int anywhere = int(random() % unsigned(labels));
        const int near = std::min(labels - 1, i / 10 + int(random() % 2));
        int value = int(random() % 256);                                                // a byte, a port
        if (f.find("(I") != std::string_view::npos) value = int(random() % 201) - 100;  // an index offset
        else if (f.substr(0, 2) != "IN" && f.substr(0, 3) != "OUT" &&
                 (f.find("HL,") != std::string_view::npos || f.find("BC,") != std::string_view::npos ||
                  f.find("(0") != std::string_view::npos))
            value = int(random() % 0x10000);  // a word
        const bool relative = f.substr(0, 2) == "JR" || f.substr(0, 4) == "DJNZ";
        if (f.find("L%d") != std::string_view::npos) value = relative && kind == 0 ? near : anywhere;
        std::snprintf(buf, sizeof buf, kForms[form], value);
        out << ' ' << buf << '\n';
    }
    return path;
}

void BM_AssembleStream(benchmark::State& state) {
    int lines = int(state.range(0));
    run_vexaasm(state, make_stream(lines, int(state.range(1))), "-nolist", lines);
}
BENCHMARK(BM_AssembleStream)
    ->ArgNames({"lines", "jr"})
    ->ArgsProduct({{100000, 200000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A constant table as the compiler writes it: one byte to a line
// ("\tDB\t37"), the numbers (i * 37 + i / 7) & 255, under a label. A whole
// `vexaasm -nolist` run; 1,300,000 lines are a 1.3 MB table.
std::string make_table(int lines) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("bench_table_" + std::to_string(getpid()) + ".asm")).string();
    std::ofstream out(path);
    out << "\t.assume ADL=1\n\tSEGMENT TEXT\n_tab:\n";
    for (int i = 0; i < lines; ++i) out << "\tDB\t" << ((i * 37 + i / 7) & 255) << '\n';
    out << "\tXDEF _tab\n\tEND\n";
    return path;
}

void BM_AssembleTable(benchmark::State& state) {
    int lines = int(state.range(0));
    run_vexaasm(state, make_table(lines), "-nolist", lines);
}
BENCHMARK(BM_AssembleTable)->Arg(650000)->Arg(1300000)->Unit(benchmark::kMillisecond);

void BM_ReadAndScanLines(benchmark::State& state) { run_lines(state, false); }
BENCHMARK(BM_AssembleLines)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndScanLines)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_ScanLine(benchmark::State& state) {
    AsmContext cx;
    cx.hooks = AsmHooks{};
    cx.settings.cpu = 1;
    set_output_names(cx);
    cx.line = "label:\tLD A,(IX+12H) ; comment\r\n";
    for (auto _ : state) {
        reset_scanner(cx);
        do scan_token(cx);
        while (cx.token != 0);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScanLine);

}  // namespace

BENCHMARK_MAIN();
