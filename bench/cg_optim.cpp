// The code generator's optimisation and allocation phases over a file of
// functions shaped like compiler output: frame loads and stores, 8- and
// 24-bit arithmetic in pseudo registers, compares and branches, loops and
// calls, 40 statements a function. Pseudo registers keep their numbers
// across a file, so the register sets of a late function are wide: the
// file is run whole, 75, 150 and 300 functions (the promise: vexacg on 300
// functions of 40 statements in under 2 s).
//
// BM_VexacgFile runs the real program on such a file from C (through
// vexafe) once vexacg translates functions; until then it reports why not.
// BM_VexacgGlobalopt runs it after vexaopt with -globalopt on functions
// whose ten locals live in registers across a loop body of 20, 40 and 80
// statements, so the allocator spills long-lived values.
// BM_VexacgOneFunction and BM_VexacgFunctionsOfTen run it on 1,000, 3,000
// and 10,000 statements in one function and in functions of ten.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "context.h"
#include "optim.h"
#include "process.h"

namespace {

using namespace velmora::cg;
namespace ir = velmora::ir;
namespace fs = std::filesystem;

struct Builder {
    CgContext& cx;
    CgOptimizer& m;
    int code;
    int labels = 0;
    ir::IrSymbol* callee;

    CgOperand reg(int n) {
        CgOperand o{};
        o.isOperand = 1;
        o.mode = am::REGDIR;
        o.reg = &cx.registers[n];
        o.type = cx.registers[n].width <= 8 ? cx.int8_type : cx.int24_type;
        return o;
    }
    CgOperand temp(int classIndex) {
        CgOperand o{};
        set_register_operand(cx, o, 69 + classIndex);
        return o;
    }
    CgOperand slot(int d) {
        CgOperand o = reg(reg::IX);
        o.mode = am::INDEXED;
        o.value = d;
        return o;
    }
    CgOperand imm(int v) {
        CgOperand o{};
        o.isOperand = 1;
        o.mode = am::IMMSCALAR;
        o.value = v;
        o.type = cx.int8_type;
        return o;
    }
    CgOperand label(const std::string& name) {
        auto* s = cx.pools.make<ir::IrSymbol>(ir::IrPool::Main);
        s->symbolKind = ir::sk::LABEL;
        s->name = cx.pools.pool_strdup(name.c_str());
        CgOperand o{};
        o.isOperand = 1;
        o.mode = am::SYMADDR;
        o.symbol = s;
        return o;
    }
    void place(const CgOperand& l) { EMIT(cx, ".DEFINE_LABEL", {l.symbol->name, &l}); }

    void function(int f) {
        CgOperand a = reg(reg::A), hl = reg(reg::HL);
        for (int s = 0; s < 40; ++s) {
            int d = -3 * (1 + (s * 7 + f) % 30);
            switch ((s + f) % 5) {
                case 0: {  // x = y + z, 24 bits
                    CgOperand p = temp(14), q = temp(14), x = slot(d), y = slot(d + 3);
                    gen_instr(cx, ins::LD, {&p, &y});
                    gen_instr(cx, ins::LD, {&q, &x});
                    gen_instr(cx, ins::LD, {&hl, &p});
                    gen_instr(cx, ins::ADD, {&hl, &q});
                    gen_instr(cx, ins::LD, {&x, &hl});
                    break;
                }
                case 1: {  // c = c * 2 + 5, 8 bits
                    CgOperand c = temp(16), x = slot(d), five = imm(5);
                    gen_instr(cx, ins::LD, {&c, &x});
                    gen_instr(cx, ins::LD, {&a, &c});
                    gen_instr(cx, ins::ADD, {&a, &c});
                    gen_instr(cx, ins::ADD, {&a, &five});
                    gen_instr(cx, ins::LD, {&x, &a});
                    break;
                }
                case 2: {  // if (c == 3) c = 0;
                    CgOperand x = slot(d), three = imm(3), zero = imm(0), cond{};
                    cond.isOperand = 1;
                    cond.mode = am::condition(0);
                    CgOperand l = label("L" + std::to_string(labels++));
                    gen_instr(cx, ins::LD, {&a, &x});
                    gen_instr(cx, ins::CP, {&a, &three});
                    gen_instr(cx, ins::JR, {&cond, &l});
                    gen_instr(cx, ins::LD, {&a, &zero});
                    gen_instr(cx, ins::LD, {&x, &a});
                    place(l);
                    break;
                }
                case 3: {  // r = g(v)
                    CgOperand p = temp(14), x = slot(d), target{};
                    target.isOperand = 1;
                    target.mode = am::SYMADDR;
                    target.symbol = callee;
                    gen_instr(cx, ins::LD, {&p, &x});
                    gen_instr(cx, ins::LD, {&hl, &p});
                    gen_instr(cx, ins::PUSH, {&hl});
                    gen_instr(cx, ins::CALL, {nullptr, &target});
                    CgOperand bc = reg(reg::BC);
                    gen_instr(cx, ins::POP, {&bc});
                    gen_instr(cx, ins::LD, {&x, &hl});
                    break;
                }
                case 4: {  // a short counted loop over a byte
                    CgOperand n = temp(16), c = temp(16), x = slot(d), three = imm(3), nz{};
                    nz.isOperand = 1;
                    nz.mode = am::condition(0);
                    CgOperand l = label("L" + std::to_string(labels++));
                    gen_instr(cx, ins::LD, {&c, &x});
                    gen_instr(cx, ins::LD, {&n, &three});
                    place(l);
                    gen_instr(cx, ins::INC, {&c});
                    gen_instr(cx, ins::DEC, {&n});
                    gen_instr(cx, ins::JR, {&nz, &l});
                    gen_instr(cx, ins::LD, {&x, &c});
                    break;
                }
            }
        }
        gen_instr(cx, ins::RET, {nullptr});
    }
};

// The phases in the pipeline's order over one function.
void phases(CgContext& cx, CgOptimizer& m, int code) {
    size_register_sets(cx);
    number_instructions(cx, code);
    mdiopt(cx, code);
    number_instructions(cx, code);
    m.free_instr_list(cx);
    size_register_sets(cx);
    mdiopt(cx, code);
    m.free_instr_list(cx);
    gcolor(cx);
    size_register_sets(cx);
    number_instructions(cx, code);
    mdiopt(cx, code);
    allocate_spill_locations(cx, m.graph);
    peephole(cx, code);
    m.free_instr_list(cx);
}

void BM_AllocateFile(benchmark::State& state) {
    const int functions = int(state.range(0));
    int64_t instructions = 0;
    for (auto _ : state) {
        // The context closes its output; messages would go to the console.
        auto cx = std::make_unique<CgContext>(stderr);
        cx->out = std::fopen("/dev/null", "w");
        cx->sw.intSrc = 0;
        make_builtin_types(*cx);
        cx->codeSegment = cx->spaces[find_space(*cx, sec::CODE_SECT)].name = "CODE";
        enter_all_sections(*cx);
        auto m = std::make_unique<CgOptimizer>(*cx);
        int code = select_space(*cx, sec::CODE_SECT);
        auto* g = cx->pools.make<ir::IrSymbol>(ir::IrPool::Main);
        g->symbolKind = ir::sk::PROCEDURE;
        g->name = "_g";
        g->type = cx->int24_type;
        Builder b{*cx, *m, code, 0, g};
        for (int f = 0; f < functions; ++f) {
            cx->pools.pool_mark();
            m->coloringStarted = false;
            refresh_register_classes(*cx);
            cx->frameSize = -90;
            cx->functionResultType = nullptr;
            b.function(f);
            phases(*cx, *m, code);
            for (CgInstr* e = cx->sections[code].first; e; e = e->next) instructions += e->kind == CgInstr::Instruction;
            cx->sections[code].first = cx->sections[code].last = nullptr;
            cx->pools.pool_release_to_mark();
        }
        m.reset();
        cx.reset();
    }
    state.counters["instructions"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllocateFile)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

// A C file of `functions` functions of 40 statements.
std::string c_file(int functions) {
    std::string s = "int g(int);\nint total;\n";
    for (int f = 0; f < functions; ++f) {
        s += "int f" + std::to_string(f) + "(int a, int b)\n{\n  int i, x = a, y = b;\n  char c = 1;\n";
        for (int k = 0; k < 40; ++k) {
            switch ((k + f) % 5) {
                case 0: s += "  x = x + y * 3;\n"; break;
                case 1: s += "  c = c * 2 + 5;\n"; break;
                case 2: s += "  if (c == 3) c = 0;\n"; break;
                case 3: s += "  y = g(x);\n"; break;
                case 4: s += "  for (i = 0; i < 3; i++) x += i;\n"; break;
            }
        }
        s += "  total += x + y + c;\n  return x;\n}\n";
    }
    return s;
}

// One of the real programs, started in dir.
velmora::platform::RunResult run_tool(const fs::path& dir, const std::string& tool,
                                      const std::vector<std::string>& args) {
    const fs::path bin = fs::path(VELMORA_BUILD_DIR) / "bin";
    velmora::platform::SpawnOptions o;
    o.argv = {(bin / tool).string()};
    o.argv.insert(o.argv.end(), args.begin(), args.end());
    o.workDir = dir.string();
    o.environment = {"OSTRAARG"};
    return velmora::platform::runProcess(o, 600000);
}

fs::path scratch_folder() {
    std::string tmpl = (fs::temp_directory_path() / "cg-bench-XXXXXX").string();
    return mkdtemp(tmpl.data());
}

void BM_VexacgFile(benchmark::State& state) {
    fs::path dir = scratch_folder();
    std::ofstream(dir / "big.c") << c_file(int(state.range(0)));
    if (run_tool(dir, "vexafe", {"big.c", "big.lis", "big.ir2", ""}).status.code != 0) {
        state.SkipWithError("vexafe failed on the generated file");
    } else {
        for (auto _ : state) {
            auto r = run_tool(dir, "vexacg", {"big.ir2", "big.src", "0"});
            if (r.status.code != 0) {
                state.SkipWithError("vexacg does not translate the file's functions yet");
                break;
            }
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_VexacgFile)->Arg(75)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(1);

// Twenty functions whose ten locals of mixed widths are all read and
// written in a loop body of `statements` statements, with calls and
// conditions among them: with -globalopt the locals become register
// variables live across the whole loop, more than the registers hold.
std::string pressure_file(int statements) {
    const char* types[6] = {"char", "int", "long", "unsigned char", "int", "long"};
    std::string s = "int g(int);\nlong total;\n";
    auto v = [](int n) { return "v" + std::to_string(n); };
    for (int f = 0; f < 20; ++f) {
        s += "long f" + std::to_string(f) + "(int a, long b)\n{\n";
        for (int n = 0; n < 10; ++n)
            s += "  " + std::string(types[n % 6]) + " " + v(n) + " = a + " + std::to_string(n) + ";\n";
        s += "  int i;\n  for (i = 0; i < a; i++) {\n";
        for (int k = 0; k < statements; ++k) {
            int x = (k * 3 + f) % 10, y = (k * 7 + 1) % 10, z = (k * 5 + 2) % 10;
            std::string op(1, "+-*&|^"[k % 6]);
            if (k % 7 == 3) s += "    " + v(x) + " = g(" + v(y) + ") " + op + " " + v(z) + ";\n";
            else if (k % 7 == 5)
                s += "    if (" + v(x) + " > " + v(y) + ") " + v(z) + " += b; else " + v(x) +
                     " -= " + std::to_string(k) + ";\n";
            else s += "    " + v(x) + " = " + v(y) + " " + op + " " + v(z) + ";\n";
        }
        s += "  }\n  total += b;\n  return v0";
        for (int n = 1; n < 10; ++n) s += " + " + v(n);
        s += ";\n}\n";
    }
    return s;
}

void BM_VexacgGlobalopt(benchmark::State& state) {
    fs::path dir = scratch_folder();
    std::ofstream(dir / "p.c") << pressure_file(int(state.range(0)));
    // The option lists as vexacc passes -globalopt.
    if (run_tool(dir, "vexafe", {"p.c", "p.lis", "p.ir1", ""}).status.code != 0 ||
        run_tool(dir, "vexaopt", {"p.ir1", "p.ir2", "0", "116,"}).status.code != 0) {
        state.SkipWithError("vexafe or vexaopt failed on the generated file");
    } else {
        for (auto _ : state) {
            auto r = run_tool(dir, "vexacg", {"p.ir2", "p.src", "0", "116,"});
            if (r.status.code != 0) {
                state.SkipWithError("vexacg failed on the generated file");
                break;
            }
        }
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_VexacgGlobalopt)->Arg(20)->Arg(40)->Arg(80)->Unit(benchmark::kMillisecond)->Iterations(1);

// The statements of one long function, and the same statements spread
// over functions of ten: v = v * k + i with v a volatile long and k, i
// locals, as vexacc passes them (vexafe, then vexaopt). The code generator
// keeps linear in a function's length: one function of N statements within
// twice the time of N/10 functions of ten.
std::string statements_file(int statements, int perFunction) {
    std::string s = "volatile long v;\nunsigned long out;\n";
    const int functions = (statements + perFunction - 1) / perFunction;
    for (int f = 0; f < functions; ++f) {
        s += "void f" + std::to_string(f) + "(void)\n{\n  int k = 3, i = 7;\n";
        for (int k = 0; k < perFunction && f * perFunction + k < statements; ++k) s += "  v = v * k + i;\n";
        s += "}\n";
    }
    s += "int main(void)\n{\n";
    for (int f = 0; f < functions; ++f) s += "  f" + std::to_string(f) + "();\n";
    return s + "  out = v;\n  return 0;\n}\n";
}

void vexacg_statements(benchmark::State& state, int perFunction) {
    fs::path dir = scratch_folder();
    std::ofstream(dir / "s.c") << statements_file(int(state.range(0)), perFunction);
    if (run_tool(dir, "vexafe", {"s.c", "s.lis", "s.ir1", ""}).status.code != 0 ||
        run_tool(dir, "vexaopt", {"s.ir1", "s.ir2", "0", ""}).status.code != 0) {
        state.SkipWithError("vexafe or vexaopt failed on the generated file");
    } else {
        for (auto _ : state) {
            auto r = run_tool(dir, "vexacg", {"s.ir2", "s.src", "0"});
            if (r.status.code != 0) {
                state.SkipWithError("vexacg failed on the generated file");
                break;
            }
        }
    }
    fs::remove_all(dir);
}
void BM_VexacgOneFunction(benchmark::State& state) { vexacg_statements(state, int(state.range(0))); }
void BM_VexacgFunctionsOfTen(benchmark::State& state) { vexacg_statements(state, 10); }
BENCHMARK(BM_VexacgOneFunction)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VexacgFunctionsOfTen)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
BENCHMARK_MAIN();
