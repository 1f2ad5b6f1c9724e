// Fuzz target: a legacy project file (.pro) as the IDE opens it: its header
// peeked at, then the records read and the project converted and saved in
// the current form beside it, with the targets and option files the
// conversion makes. A converted project must open again.
//
// The conversion writes beside the project, under names made of the
// project's and its configurations' names: the run is confined to the
// scratch folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "binarypersister.h"
#include "fuzz_support.h"
#include "headless.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace {
XProjectRegistry* registry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    registry = ide->config()->getProjectRegistry();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("p.pro", std::string_view(reinterpret_cast<const char*>(data), size));
    {
        velmora::fuzz::InScratch here;
        BinaryProjectPersister peek;
        peek.readProjectInfo(path);
        if (registry->loadProject(path, true)) {
            const std::string converted = registry->getActiveProjectPath();
            registry->releaseProject(converted);
            if (!registry->loadProject(converted, true)) {
                std::fprintf(stderr, "project_legacy: the converted project %s does not open\n", converted.c_str());
                std::abort();
            }
            registry->releaseProject(registry->getActiveProjectPath());
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
