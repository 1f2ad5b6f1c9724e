// A C module shaped like real embedded code, for the benchmarks of the
// compiler's passes: file-scope tables and structures, then functions of 20
// lines each with locals, loops, conditions, calls, pointer and member
// access, every tenth one a switch. Written as big.c in the folder given.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace velmora::bench {

// A module of about `lines` lines: declarations, then functions of 20
// lines each, every tenth one a switch.
inline std::string makeSource(int lines, const std::filesystem::path& dir) {
    std::string path = (dir / "big.c").string();
    std::ofstream out(path);
    int written = 0;
    int functions = 0;
    auto line = [&](const std::string& s) {
        out << s << '\n';
        ++written;
    };
    line("typedef struct sensor { unsigned char id; int raw; long sum; struct sensor *next; } sensor_t;");
    line("typedef unsigned char uint8_t;");
    line("extern int printf(const char *, ...);");
    line("static sensor_t sensors[16];");
    line("static const unsigned short table[8] = { 1, 2, 4, 8, 16, 32, 64, 128 };");
    line("volatile uint8_t status;");
    line("long total;");
    for (int f = 0; written < lines; ++f) {
        functions = f + 1;
        std::string n = std::to_string(f);
        line("static int filter" + n + "(sensor_t *s, int limit)");
        line("{");
        line("  int i, acc = 0;");
        line("  long scaled = (long)s->raw * " + std::to_string(f % 7 + 2) + ";");
        line("  for (i = 0; i < limit && i < 8; i++) {");
        line("    acc += table[i] * (s->id + i);");
        line("    if (acc > 1000 || (status & 0x80)) {");
        line("      acc -= 1000;");
        line("      status = (uint8_t)(status | 1);");
        line("    } else {");
        line("      acc <<= 1;");
        line("    }");
        line("  }");
        if (f % 10 == 0) {
            line("  switch (acc & 7) { case 0: acc++; break; case 3: acc += 3; break; default: acc--; }");
        } else {
            line("  while (s->next && acc < limit) { s = s->next; acc += s->raw >> 2; }");
        }
        line("  s->sum += scaled + acc;");
        line("  total += s->sum / (limit + 1);");
        line("  if (f" + n + "_check(acc)) printf(\"%d\\n\", acc);");
        line("  return acc;");
        line("}");
        line("");
    }
    out.close();
    // Each function names a check it calls; declare them all first.
    std::string text;
    {
        std::ifstream in(path);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::string decls;
    for (int f = 0; f < functions; ++f) {
        decls += "int f" + std::to_string(f) + "_check(int);\n";
    }
    std::ofstream(path) << decls << text;
    return path;
}

}  // namespace velmora::bench
