// Fuzz target: the debug information of an executable as a debug session
// reads it. The input is the IEEE 695 absolute file; its modules name files
// of a project made once in the scratch folder (a.asm, b.asm, m.c, named
// relative to it), so that they resolve and fill the model. After the load
// every query the debugger's windows and the command language make runs
// over what was read: each line's address back to its line and range, each
// line number to its address, the code lines of each module, the functions
// with their locals and neighbours, the symbols by name, the public symbols
// by name and value.
#include <string>
#include <string_view>

#include "basictypes.h"
#include "composer.h"
#include "debuginfo.h"
#include "fileregistry.h"
#include "fuzz_support.h"
#include "headless.h"
#include "omfreader.h"
#include "project.h"
#include "projectfactory.h"
#include "registertable.h"
#include "xcoreconfig.h"
#include "xprojectregistry.h"

namespace {

constexpr int kMostModules = 64, kMostRecords = 512;

void queryModel() {
    DebugInfoModel& model = debugInfoModel();
    int modules = 0;
    for (DebugModule* m : model.pathOrder) {
        if (++modules > kMostModules) break;
        const std::string path = m->name ? m->name : "";
        std::set<int> lines;
        Readers::getCodeLines(path, lines);
        int records = 0;
        for (DebugLine* l = m->linesHead; l && records < kMostRecords; l = l->next, ++records) {
            std::string file;
            uint32_t line = 0, first = 0, last = 0, address = 0;
            getSourceLineOfAddress(l->address, file, line);
            Readers::getLineAddressRange(l->address, first, last);
            Readers::getFunctionAddressRange(l->address, first, last);
            getAddressOfLine(l->line, path, address);
        }
        records = 0;
        for (DebugSymbol* f = m->functionsHead; f && records < kMostRecords; f = f->next, ++records) {
            std::vector<std::string> names;
            collectLocalNames(names, f);
            findPrecedingFunction(m, f);
            if (!f->name) continue;
            DebugModule* in = m;
            DebugSymbol* found = nullptr;
            findFunctionInModule(f->name, &in, &found, true);
            in = m;
            found = f;
            if (f->locals && f->locals->name) findSymbolInScope(f->locals->name, &in, &found, true);
        }
        records = 0;
        for (DebugSymbol* s = m->globalsHead; s && records < kMostRecords; s = s->next, ++records) {
            if (!s->name) continue;
            DebugModule* in = m;
            DebugSymbol* found = nullptr;
            findSymbolInScope(s->name, &in, &found, true);
            findPublicSymbolRecord(s->name, &found);
        }
    }
    int records = 0;
    for (PublicSymbol* p = model.publics; p && records < kMostRecords; p = p->next, ++records) {
        uint32_t value = 0;
        std::string name;
        if (p->name) getPublicSymbolValue(p->name, value);
        getPublicSymbolName(name, p->value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string& scratch = velmora::fuzz::prepare();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    XProjectRegistry* projects = ide->config()->getProjectRegistry();
    ProjectParams params("Executable", "Assembly Only");
    if (projects->createProject(scratch + "/p", "VexaR26", true, true, false, &params)) {
        auto* project = dynamic_cast<Project*>(projects->getProject(projects->getActiveProjectPath()));
        for (const char* name : {"a.asm", "b.asm", "m.c"}) {
            const std::string path = velmora::fuzz::writeFile(name, " NOP\n");
            File file(path);
            if (project) project->getFileRegistry()->addFile(file, true);
        }
    }
    // The target's sizes, so that bit fields find their types.
    BasicTypeSizes sizes;
    sizes.charSize = 8;
    sizes.shortSize = 16;
    sizes.intSize = 24;
    sizes.longSize = 32;
    sizes.floatSize = 32;
    sizes.bitfieldSize = 24;
    setBasicTypeSizes(sizes);
    rebuildRegisterTable();
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("t.lod", std::string_view(reinterpret_cast<const char*>(data), size));
    // As a load reads it; the register table it rebuilds afterwards does not
    // depend on the file.
    freeDebugInformation();
    readOmfFile(path);
    queryModel();
    freeDebugInformation();
    velmora::fuzz::clearScratch();
    return 0;
}
