// Fuzz target: a project file as the IDE opens it. The header is peeked
// at, the project loads through the registry (upgrades of older files, the
// files it lists scanned for their includes when it becomes active), and a
// project that loads is saved, loaded again and saved again: the two saves
// must be the same text, else the first lost or changed something (a
// report and an abort).
//
// Upgrades write beside the project (backups, converted option files): the
// run is confined to the scratch folder.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "headless.h"
#include "files.h"
#include "xcoreconfig.h"
#include "xmlpersister.h"
#include "xprojectregistry.h"

namespace {

XProjectRegistry* registry = nullptr;

// Loads and saves path; the saved text, or "" when it does not load.
std::string loadAndSave(const std::string& path) {
    std::string text;
    if (registry->loadProject(path, true)) {
        const std::string key = registry->getActiveProjectPath();
        if (registry->saveProject(key, true)) velmora::platform::readFile(path, text);
        registry->releaseProject(key);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    registry = ide->config()->getProjectRegistry();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("p.velmoraproj", std::string_view(reinterpret_cast<const char*>(data), size));
    {
        velmora::fuzz::InScratch here;
        XmlProjectPersister peek;
        peek.readProjectInfo(path);
        peek.getProjectType(path);
        const std::string once = loadAndSave(path);
        if (!once.empty()) {
            const std::string twice = loadAndSave(path);
            if (twice != once) {
                std::fprintf(stderr, "project_xml: a saved project does not load as it was saved:\n%s\n---\n%s\n",
                             once.c_str(), twice.c_str());
                std::abort();
            }
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
