// Objects that a fuzz target links its input with, made once by the
// assembler in the scratch folder, so they always match the object format
// the assembler writes. For targets that link velmora_asm.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "asm_context.h"
#include "driver.h"
#include "fuzz_support.h"

namespace velmora::fuzz {

// Assembles `source` as <name>.asm into <name>.obj; false when it fails.
inline bool assembleFixture(const std::string& name, const std::string& source) {
    writeFile(name + ".asm", source);
    std::vector<std::string> args = {"vexaasm", "-quiet", "-nolist", "-cpu:VEXAR26", name + ".asm"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::FILE* console = std::fopen("/dev/null", "w");
    int code;
    {
        InScratch here;
        AsmContext cx;
        cx.out = console;
        code = asm_main(cx, int(argv.size()), argv.data());
    }
    std::fclose(console);
    return code == 0;
}

}  // namespace velmora::fuzz
