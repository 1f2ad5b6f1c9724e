// Fuzz target: a target file as the IDE opens it: a ".ttgt" file found in a
// folder the target registry searches, or a target file of the older schema
// turned into a target by the converter.
//
// Input: a byte choosing the reader (bit 0: the older schema; bit 1: the
// target is asked for nothing before it is saved); then the file.
//
// A target that opens answers every target value by its type, its clock,
// bus and memory questions and the data of each chip select; it is then
// saved, opened again from what was written and must hold the same values
// (a report and an abort otherwise).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files.h"
#include "folders.h"
#include "fuzz_support.h"
#include "model_services.h"
#include "model_values.h"
#include "xcpuregistry.h"
#include "xdebugtoolregistry.h"
#include "xtconverter.h"
#include "xtcsdata.h"
#include "xttargetregistry.h"
#include "xuint96.h"

namespace {

XCpuRegistry* cpus = nullptr;
XDebugToolRegistry* tools = nullptr;

void askEverything(XtTarget* t) {
    for (int id = 0; id <= 2402; ++id) {
        std::string path, text;
        XCpuValueType type = XCPU_STRING;
        if (!valuePathOf(id, path, type)) continue;
        XuInt96 number;
        bool flag = false;
        std::vector<std::string> list;
        switch (type) {
            case XCPU_INTEGER:
            case XCPU_HEX: t->getValue(id, number); break;
            case XCPU_STRING: t->getStringValue(id, text); break;
            case XCPU_BOOLEAN: t->getBoolValue(id, flag); break;
            case XCPU_LIST: t->getListValue(id, list); break;
        }
    }
    int n = 0;
    std::string text;
    t->getClockType(n);
    t->getExternalBusSelect(n);
    t->getRomSize(n);
    t->getAlgorithm(text);
    t->getMemoryModeBits(n);
    t->hasInternalClock();
    t->hasExternalClock();
    t->hasWatchdogClock();
    t->hasPll();
    t->hasNvds();
    t->hasInternalRam();
    t->hasExternalBus();
    t->hasMaccRam();
    t->hasFlashRam();
    t->hasBusControlMode();
    t->supportsExternalFlashAutoSelect();
    for (int cs = 0; cs < 6; ++cs) {
        XtCsDataDraxi draxi;
        draxi.load(t, cs);
        XtCsDataMorva morva;
        if (morva.load(t, cs)) {
            std::string name;
            morva.getControlValue(n, name);
        }
    }
}

// Opens the target of the folder's file "<name>.ttgt" through a registry of
// its own, asks it, saves it; its values as they were saved.
bool openAndSave(const std::string& folder, const std::string& name, bool ask,
                 std::map<std::string, std::string>& values) {
    XtTargetRegistry targets(cpus);
    XModelServices::get().targetRegistry = &targets;
    targets.addSearchPath(folder, "", false, true);
    XtTarget* t = targets.getTarget(name);
    bool opened = t != nullptr && t->isValid();
    if (opened) {
        if (ask) askEverything(t);
        t->save(true);
        t->collectValues(values);
    }
    XModelServices::get().targetRegistry = nullptr;
    return opened;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::prepare();
    auto& s = XModelServices::get();
    s.configDirectory = velmora::platform::installSubdir("config") + "/";
    s.output = [](const std::string&, int, const std::string&) {};
    cpus = new XCpuRegistry;  // lives as long as the process
    tools = new XDebugToolRegistry;
    s.cpuRegistry = cpus;
    s.debugToolRegistry = tools;
    cpus->addSearchPath(s.configDirectory, "", true);
    cpus->setCurrentFamilyGroup("Draxi");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader in(data, size);
    const uint8_t choice = in.byte();
    const std::string scratch = velmora::fuzz::scratchFolder() + "/";
    const std::string folder = scratch + "targets/", second = scratch + "again/";
    velmora::platform::makeDirectories(folder);
    velmora::platform::makeDirectories(second);
    std::string name = "Board";
    if (choice & 1) {
        XtTargetRegistry targets(cpus);
        XModelServices::get().targetRegistry = &targets;
        targets.addSearchPath(folder, "", false, true);
        const std::string old = velmora::fuzz::writeFile("Old.xml", in.rest());
        XtConverter converter(&targets);
        int kind = 0;
        bool created = false;
        bool converted = converter.convertFile(old, kind, name, created) && converter.saveTarget();
        XModelServices::get().targetRegistry = nullptr;
        if (!converted || !velmora::platform::isRegularFile(folder + name + ".ttgt")) {
            velmora::fuzz::clearScratch();
            return 0;
        }
    } else {
        velmora::fuzz::writeFile("targets/Board.ttgt", in.rest());
    }
    std::map<std::string, std::string> first, again;
    if (openAndSave(folder, name, !(choice & 2), first)) {
        std::string text;
        velmora::platform::readFile(folder + name + ".ttgt", text);
        velmora::fuzz::writeFile("again/" + name + ".ttgt", text);
        if (!openAndSave(second, name, false, again) || again != first) {
            std::fprintf(stderr, "target_file: the saved target %s does not open as it was saved\n", name.c_str());
            std::abort();
        }
    }
    velmora::fuzz::clearScratch();
    return 0;
}
