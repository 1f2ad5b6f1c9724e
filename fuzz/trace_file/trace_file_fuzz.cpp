// Fuzz target: a trace text file as the trace window loads it. Every line
// of any file is read as hexadecimal pairs; the frames are then shown by
// the three views of the Pella emulator (its trace data's own family) and
// of the Tirra emulator, written in both file forms, and the raw form is
// loaded back: it must give the whole frames that were loaded (a report and
// an abort otherwise).
//
// The installation is a copy of the real one with a Pella family, a CPU
// with ports and a 2 MHz target added, made once in the scratch folder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files.h"
#include "folders.h"
#include "fuzz_support.h"
#include "headless.h"
#include "traceconfig.h"
#include "tracefilter.h"
#include "tracedata.h"
#include "tracefilters.h"
#include "traceparts.h"
#include "xcoreconfig.h"
#include "xtraceregistry.h"
#include "xttargetregistry.h"

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void insertBefore(const fs::path& path, const std::string& marker, const std::string& text) {
    std::string s = readText(path);
    s.insert(s.rfind(marker), text);
    std::ofstream(path, std::ios::binary) << s;
}

// A Pella family beside the installation's own, chosen by its tools file.
void makeInstallation(const fs::path& root) {
    const fs::path from = velmora::platform::installDir();
    fs::create_directories(root);
    for (const char* sub : {"config", "targets", "debugTools"})
        fs::copy(from / sub, root / sub, fs::copy_options::recursive);
    fs::create_directories(root / "bin");
    insertBefore(root / "config" / "DefaultCpuConfigs.xml", "</CpuConfigs>",
                 "<CpuFamilyGroup name=\"Pella\"><cpuFamily>PellaFamily</cpuFamily></CpuFamilyGroup>\n"
                 "<CpuFamily name=\"PellaFamily\"><cpu>PellaCpu</cpu><familyGroup>Pella</familyGroup></CpuFamily>\n");
    std::ofstream(root / "config" / "PellaCpu.tcpu")
        << "<Cpu name=\"PellaCpu\"><cpuFamily>PellaFamily</cpuFamily><Peripherals><port>port0, port1, port4"
           "</port></Peripherals><Registers readOnly=\"true\"/></Cpu>\n";
    std::ofstream(root / "config" / "PellaFamily.treg")
        << "<Registers><Group name=\"standard\"><Reg name=\"PC\"><address>0</address><readWrite>rw</readWrite>"
           "<index>1</index><addressSize>16</addressSize><dataSize>16</dataSize><regType>standard</regType>"
           "</Reg></Group></Registers>\n";
    std::ofstream(root / "targets" / "PellaCpu_Eval.ttgt")
        << "<Target name=\"PellaCpu_Eval\"><cpuFamily>PellaFamily</cpuFamily><familyGroup>Pella</familyGroup>"
           "<cpu>PellaCpu</cpu><Clock><clockType>oscillator</clockType><frequency>2000000</frequency></Clock>"
           "</Target>\n";
    fs::rename(root / "config" / "Draxi_tools.ini", root / "config" / "Pella_tools.ini");
}

TraceData* data = nullptr;

void view(TraceFilter& filter, const TraceBytes& bytes) {
    TraceRows rows;
    filter.getRows(rows, bytes, {});
    filter.getRows(rows, bytes, {"timestamp"});
    for (const auto& row : rows)
        for (const auto& cell : row) filter.addressFromCell(cell);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path scratch = velmora::fuzz::prepare();
    const fs::path root = scratch / "install";
    makeInstallation(root);
    ::setenv("VELMORA_HOME", root.c_str(), 1);
    registerTraceParts();
    static HeadlessIde* ide = new HeadlessIde();  // lives as long as the process
    ide->config()->getTargetRegistry()->setCurrentTarget("PellaCpu_Eval");
    data = TraceRegistry::acquire()->getTraceData();  // the reference lives as long as the process
    if (data->frameSize() != 16 || data->getFilter() == nullptr || tracefilter::targetFrequency() != 2000000) {
        std::fprintf(stderr, "trace_file: the installation is not the Pella emulator's\n");
        std::abort();
    }
    velmora::fuzz::keepScratch();
    velmora::fuzz::confineWrites();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    const std::string path =
        velmora::fuzz::writeFile("t.trace", std::string_view(reinterpret_cast<const char*>(input), size));
    if (!data->loadFromFile(path)) {
        std::fprintf(stderr, "trace_file: a written file does not load\n");
        std::abort();
    }
    const TraceBytes loaded = data->frameBytes();
    for (const char* name : {"raw", "disasm", "unfiltered"}) {
        data->setFilterByName(name);
        TraceRows rows;
        data->getRow(rows);
        data->saveToFile(velmora::fuzz::scratchFolder() + "/table", true, false);
    }
    TirraIceFilterRaw tirraRaw;
    TirraIceFilterDisasm tirraDisasm;
    TirraIceFilterUnfiltered tirraFrames;
    view(tirraRaw, loaded);
    view(tirraDisasm, loaded);
    view(tirraFrames, loaded);

    const std::string raw = velmora::fuzz::scratchFolder() + "/raw.txt";
    if (!data->saveToFile(raw, false, true) || !data->loadFromFile(raw)) {
        std::fprintf(stderr, "trace_file: the raw form does not save and load\n");
        std::abort();
    }
    const std::size_t whole = loaded.size() - loaded.size() % 16;
    if (data->frameBytes() != TraceBytes(loaded.begin(), loaded.begin() + static_cast<std::ptrdiff_t>(whole))) {
        std::fprintf(stderr, "trace_file: a raw save loads back as other frames\n");
        std::abort();
    }
    velmora::fuzz::clearScratch();
    return 0;
}
