// Fuzz target: the include scanners, as the project updates its
// dependencies. The first byte picks the source's kind (C or assembly);
// the rest is the source, and also each header it may name ("a.h",
// "b.inc"), so includes chain and loop back. The scan runs in pieces
// through the file reader and is forced twice: the second must find what
// the first found.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "composer.h"
#include "fileregistry.h"
#include "fuzz_support.h"
#include "headless.h"
#include "project.h"

namespace {

// One project of each kind, made once: their include paths are what the
// scanners search.
Project* projects[2] = {nullptr, nullptr};

Project* makeProject(const char* templateType, const char* name) {
    auto* project = new Project();  // lives as long as the process
    ProjectComposer composer;
    ProjectParams params("Executable", templateType);
    if (!composer.createProject(project, velmora::fuzz::scratchFolder() + "/" + name, "VexaR26", &params, true))
        std::abort();
    return project;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    (void)ide;
    projects[0] = makeProject("Standard", "c");
    projects[1] = makeProject("Assembly Only", "asm");
    velmora::fuzz::keepScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const bool assembly = in.byte() & 1;
    const std::string_view text = in.rest();
    const std::string source = velmora::fuzz::writeFile(assembly ? "s.asm" : "s.c", text);
    for (const char* header : {"a.h", "b.inc", "c.h"}) velmora::fuzz::writeFile(header, text);
    {
        velmora::fuzz::InScratch here;
        FileRegistry* files = projects[assembly ? 1 : 0]->getFileRegistry();
        File file(source);
        files->addFile(file, false);
        std::set<std::string> first, second;
        files->updateDependencies(true);
        files->getFile(source).getDependencies(first, true);
        files->updateDependencies(true);
        files->getFile(source).getDependencies(second, true);
        if (first != second) {
            std::fprintf(stderr, "include_scan: a second scan of the same files found other includes\n");
            std::abort();
        }
        files->removeAll();
    }
    velmora::fuzz::clearScratch();
    return 0;
}
