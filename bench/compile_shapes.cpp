// The whole compiler (vexacc -asm -nolink: front end, optimiser, code
// generator and the assembler on its output) on generated C whose compile
// time must follow its size, each shape in two sizes so that the growth
// shows:
// - BM_OneLongFunction: N statements v = v * k + i % 97 in one function,
//   v a volatile long and k a long parameter, against
//   BM_FunctionsOfTen: the same statements in N/10 functions (the promise:
//   one function of 4,000 within twice the time of 400 functions of ten);
// - BM_SmallFunctions: N functions of one condition and three operations
//   (the promise: 16,000 within 4.5 times the time of 4,000);
// - BM_ConstantTable: a const unsigned char table of N numbers.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "process.h"

namespace {

namespace fs = std::filesystem;

std::string long_function(int statements, int perFunction) {
    std::string s = "volatile long v;\n";
    for (int f = 0; f * perFunction < statements; ++f) {
        s += "void f" + std::to_string(f) + "(long k)\n{\n";
        for (int i = f * perFunction; i < (f + 1) * perFunction && i < statements; ++i)
            s += "  v = v * k + " + std::to_string(i) + " % 97;\n";
        s += "}\n";
    }
    return s;
}

std::string small_functions(int functions) {
    std::string s = "int c, d, e;\n";
    for (int i = 0; i < functions; ++i)
        s += "int f" + std::to_string(i) + "(int a){ int b = a * c + d; if (b > 100) b -= 7; return b ^ e; }\n";
    return s;
}

std::string constant_table(int numbers) {
    std::string s = "const unsigned char tab[] = {\n";
    for (int i = 0; i < numbers; ++i) {
        s += std::to_string((i * 37 + i / 7) & 255);
        s += i % 16 == 15 ? ",\n" : ", ";
    }
    return s + "};\n";
}

// vexacc on the source, once per iteration, in a scratch folder.
void compile(benchmark::State& state, const std::string& source) {
    std::string tmpl = (fs::temp_directory_path() / "shapes-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    std::ofstream(dir / "s.c") << source;
    velmora::platform::SpawnOptions o;
    o.argv = {
        (fs::path(VELMORA_BUILD_DIR) / "bin" / "vexacc").string(), "-asm", "-nolink", "-quiet", "-cpu:VexaR26", "s.c"};
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    o.output = o.errors = velmora::platform::SpawnOptions::Stream::Null;
    for (auto _ : state) {
        auto r = velmora::platform::runProcess(o, 1200000);
        if (r.status.code != 0) {
            state.SkipWithError("vexacc failed on the generated file");
            break;
        }
    }
    fs::remove_all(dir);
}

void BM_OneLongFunction(benchmark::State& state) {
    const int n = int(state.range(0));
    compile(state, long_function(n, n));
}
void BM_FunctionsOfTen(benchmark::State& state) { compile(state, long_function(int(state.range(0)), 10)); }
void BM_SmallFunctions(benchmark::State& state) { compile(state, small_functions(int(state.range(0)))); }
void BM_ConstantTable(benchmark::State& state) { compile(state, constant_table(int(state.range(0)))); }

BENCHMARK(BM_OneLongFunction)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FunctionsOfTen)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallFunctions)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ConstantTable)->Arg(325000)->Arg(1300000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
