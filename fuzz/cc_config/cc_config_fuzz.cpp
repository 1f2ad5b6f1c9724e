// Fuzz target: lines of vexacc.con as the driver reads them.
//
// Each line of the input is tokenised and merged into one configuration
// list, whose option strings for every receiver are then built and applied
// to the driver's settings, as at start-up. Bad lines must end in the
// driver's error texts, never a crash.
#include <cstdint>
#include <sstream>
#include <string>

#include "driver.h"
#include "switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    velmora::cc::CcContext cx(out);
    velmora::cc::SwitchList list;
    try {
        for (std::string line; std::getline(in, line);)
            velmora::cc::cc_merge_switches(list, velmora::cc::cc_tokenize_line(line));
        for (int receiver = 1; receiver <= 3; ++receiver) velmora::cc::cc_pass_options(list, receiver);
        velmora::cc::cc_apply_options(velmora::cc::cc_pass_options(list, 4),
                                      [&](int32_t id, const std::string& v) { velmora::cc::cc_switch(cx, id, v); });
    } catch (const velmora::cc::CcError&) {
    }
    return 0;
}
