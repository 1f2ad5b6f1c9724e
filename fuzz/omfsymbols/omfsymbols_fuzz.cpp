// Fuzz target: LIST SYMBOLS over a load file. The input is the IEEE 695
// absolute file; the symbol report reads its section and debug parts, sorts
// the entries and formats every line as the Command page would get it (the
// register names from the register table of a project made once), by the
// name with and without its extension, which must give the same report.
#include <cstdlib>
#include <string>
#include <string_view>

#include "composer.h"
#include "fuzz_support.h"
#include "headless.h"
#include "omfsymbols.h"
#include "registertable.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& scratch = velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    ProjectParams params("Executable", "Assembly Only");
    projects->createProject(scratch + "/p", "VexaR26", true, true, false, &params);
    rebuildRegisterTable();
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("t.lod", std::string_view(reinterpret_cast<const char*>(data), size));
    std::size_t counts[2] = {0, 0};
    std::size_t bytes = 0;
    for (int i = 0; i < 2; ++i) {
        velmora::cmdactions::OmfSymbolReport report(i == 0 ? path : path.substr(0, path.size() - 4));
        report.setSink([&](const std::string& line, bool) {
            ++counts[i];
            bytes += line.size();
        });
        report.writeReport();
    }
    // The name without its extension reads the same file.
    if (counts[0] != counts[1]) std::abort();
    velmora::fuzz::clearScratch();
    return 0;
}
