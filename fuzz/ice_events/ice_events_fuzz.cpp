// Fuzz target: the "ice-events" element of a project file as the project
// reader hands it to the trigger-event list.
//
// Input: a byte choosing the emulator (bit 0: Tirra, else Pella), then the
// element's text. A list that reads it answers every event's fields and
// description, is written, and read again by the same list: the second
// writing must be the first (a report and an abort otherwise).
//
// The installation is a copy of the real one with both emulators' families
// added, made once in the scratch folder; the family is switched per input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "folders.h"
#include "fuzz_support.h"
#include "headless.h"
#include "iceevents.h"
#include "traceparts.h"
#include "traceutils.h"
#include "xcoreconfig.h"
#include "xcpuregistry.h"

namespace {

namespace fs = std::filesystem;

void makeInstallation(const fs::path& root) {
    const fs::path from = velmora::platform::installDir();
    fs::create_directories(root);
    for (const char* sub : {"config", "targets", "debugTools"})
        fs::copy(from / sub, root / sub, fs::copy_options::recursive);
    std::ifstream in(root / "config" / "DefaultCpuConfigs.xml", std::ios::binary);
    std::string cpus((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::string added;
    for (const char* group : {"Pella", "Tirra"})
        added += std::string("<CpuFamilyGroup name=\"") + group + "\"><cpuFamily>" + group +
                 "Family</cpuFamily></CpuFamilyGroup>\n<CpuFamily name=\"" + group + "Family\"><cpu>" + group +
                 "Cpu</cpu><familyGroup>" + group + "</familyGroup></CpuFamily>\n";
    cpus.insert(cpus.rfind("</CpuConfigs>"), added);
    std::ofstream(root / "config" / "DefaultCpuConfigs.xml", std::ios::binary) << cpus;
}

IceEvents* list = nullptr;
XCpuRegistry* cpus = nullptr;

void askEverything(IIceEvent* event) {
    event->describe();
    for (std::int16_t id = -1; id <= 18; ++id) {
        try {
            if (auto* t = dynamic_cast<TirraIceEvent*>(event)) {
                t->getDataFieldText(id);
                t->getMaskFieldText(id);
            } else if (auto* p = dynamic_cast<PellaIceEvent*>(event)) {
                p->getDataFieldText(id);
                p->getMaskFieldText(id);
            }
        } catch (const TraceUtils::Except&) {
        }
    }
    std::int16_t action = 0;
    std::uint16_t limit = 0;
    event->getActionAndLimit(action, limit);
    if (event->getData().size() != static_cast<std::size_t>(event->byteCount()) ||
        event->getMask().size() != static_cast<std::size_t>(event->byteCount())) {
        std::fprintf(stderr, "ice_events: an event read holds other than its %d bytes\n", event->byteCount());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path root = fs::path(velmora::fuzz::prepare()) / "install";
    makeInstallation(root);
    ::setenv("VELMORA_HOME", root.c_str(), 1);
    registerTraceParts();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    cpus = ide->config()->getCpuRegistry();
    list = IceEvents::acquire();  // the reference lives as long as the process
    velmora::fuzz::keepScratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velmora::fuzz::InputReader input(data, size);
    cpus->setCurrentFamilyGroup((input.byte() & 1) ? "Tirra" : "Pella");
    const std::string xml(input.rest());
    list->clear();
    if (!list->readXml(xml, "", "")) return 0;
    for (int i = 0; i < list->count(); ++i)
        if (IIceEvent* event = list->eventAt(i)) askEverything(event);
    std::string once;
    if (!list->writeXml(once)) return 0;
    if (!list->readXml(once, "", "")) {
        std::fprintf(stderr, "ice_events: a written list does not read:\n%s\n", once.c_str());
        std::abort();
    }
    std::string twice;
    list->writeXml(twice);
    if (twice != once) {
        std::fprintf(stderr, "ice_events: a list read back writes otherwise:\n%s\n---\n%s\n", once.c_str(),
                     twice.c_str());
        std::abort();
    }
    return 0;
}
