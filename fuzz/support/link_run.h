// What the linker's fuzz targets share: objects their input is linked
// with, made once by the assembler in the scratch folder (so they always
// match the object format the assembler writes), and a link run as vexalink
// runs a command file. For targets that link velmora_link and velmora_asm.
#pragma once
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "asm_context.h"
#include "driver.h"
#include "fuzz_support.h"
#include "link.h"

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

// Links as vexalink does with "@<commandFile>" in the scratch folder, then
// removes what the link wrote.
inline void runLink(const std::string& commandFile) {
    std::ostringstream console;
    {
        InScratch here;
        velmora::link::LinkContext link(console);
        try {
            velmora::link::link_main(link, {"@" + commandFile});
        } catch (const velmora::link::LinkExit&) {
            // Every run ends this way, with its status.
        }
    }
    clearScratch();
}

}  // namespace velmora::fuzz
