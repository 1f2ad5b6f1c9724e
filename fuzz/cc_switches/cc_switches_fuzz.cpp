// Fuzz target: vexacc's command line, its switches read as the driver reads
// them (several run together as "-list-debug", a value after ":" or "=",
// names by unique prefix), with their values: -define words, -cpu names,
// -rom and -ram address ranges, -asmsw and -linksw texts, the output name
// and the rest. Then what the switches make: the option strings of the
// three passes and of the driver, and the linker command file.
//
// Input: the arguments, one a line. Arguments that are no switch (file
// names) are passed over: the passes and the linker are programs the run
// would start.
#include <cstdint>
#include <sstream>
#include <string>

#include "driver.h"
#include "fuzz_support.h"
#include "switches.h"

namespace {

using namespace velmora::cc;

// One switch as the command line gives it ("-name", "-name:value").
void commandLineSwitch(CcContext& cx, const std::string& arg) {
    const size_t sep = arg.find_first_of(":=");
    const std::string name = arg.substr(1, sep == std::string::npos ? std::string::npos : sep - 1);
    std::optional<std::string> value;
    if (sep != std::string::npos) value = arg.substr(sep + 1);
    const SwitchLookup found = cc_lookup_switch(name);
    if (found.result != SwitchLookup::Found) return;
    if (!value && (found.row->flags & SW_ARG_REQUIRED)) return;
    cc_add_switch(found.row, value, cx.pending);
    cc_switch(cx, found.row->id, value.value_or(""));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    CcContext cx(out);
    for (std::string arg; std::getline(lines, arg);) {
        try {
            while (!arg.empty() && arg[0] == '-') {
                const size_t stop = arg.find_first_of(":=");
                const size_t dash = arg.find('-', 1);
                if (dash == std::string::npos || (stop != std::string::npos && dash > stop)) break;
                commandLineSwitch(cx, arg.substr(0, dash));
                arg.erase(0, dash);
            }
            if (!arg.empty() && arg[0] == '-') commandLineSwitch(cx, arg);
        } catch (const CcError&) {
        }
    }
    try {
        cc_merge_switches(cx.config, cx.pending);
        for (int receiver = 1; receiver <= 4; ++receiver) (void)cc_pass_options(cx.config, receiver);
    } catch (const CcError&) {
    }
    try {
        cx.objects = {"a.obj", "b.obj"};
        (void)cc_link_commands(cx, cx.s.outputName.value_or("a"));
    } catch (const CcError&) {
    }
    return 0;
}
