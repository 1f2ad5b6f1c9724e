// The command actions of memory files, the flash CRC, the image checksum
// and the peripheral library's FBDS size (targetactions.h).
//
// Memory is named by a memory-space group of the current CPU ("ROM",
// "RAM"); the group gives the space that serves it and the address range a
// command may touch. The debugger's memory operations move the data; a
// failure of theirs is reported here with the operation and the file, so a
// script sees that nothing (or not everything) was moved.
#include <cstdio>

#include "cmdoutput.h"
#include "configuration.h"
#include "debugger.h"
#include "executor.h"
#include "imagehex.h"
#include "norbdata.h"
#include "project.h"
#include "scriptactions.h"
#include "targetactions.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xflashdata.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xupath.h"
#include "xustring.h"

namespace velmora::cmdactions {

namespace {

constexpr int kOutput = 1;
constexpr int kError = 3;
constexpr uint32_t kNotGiven = 0xFFFFFFFFu;
const char* const kInvalidRange = "Invalid Address Range.";

void post(const std::string& text, int kind) {
    CoreRef core;
    core->getOutputBroker()->postLine("Command", text, kind);
}

bool sessionActive() { return Debugger::exists() && Debugger::instance().isSessionActive(); }

// The whole group for 0 and 0; else the range must lie in the group and
// run upwards (a start above the end would wrap round the address space).
bool checkRange(uint32_t low, uint32_t high, uint32_t& start, uint32_t& end) {
    if (start == 0 && end == 0) {
        start = low;
        end = high;
        return true;
    }
    if (start < low || end > high || start > end) {
        post(kInvalidRange, kError);
        return false;
    }
    return true;
}

void refreshViews() {
    if (Debugger::exists()) Debugger::instance().showStopLocation(true, true);
}

// The target's address mask (value 123); 0xFFFF without a target.
uint32_t addressMask() {
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    int mask = 0;
    if (!target || !target->getIntValue(XVAL_ADDRESS_MASK, mask)) return 0xFFFF;
    return static_cast<uint32_t>(mask);
}

Project* activeProject(CoreRef& core) {
    XProjectRegistry* registry = core->getProjectRegistry();
    return dynamic_cast<Project*>(registry->getProject(registry->getActiveProjectPath()));
}

// The FBDS commands' common start: the active configuration, or null after
// the refusal.
Configuration* fbdsConfiguration(CoreRef& core) {
    Project* project = activeProject(core);
    if (!project) {
        reportNoProjectOpen();
        return nullptr;
    }
    Configuration* configuration = project->getActiveConfiguration();
    if (!configuration) post("Could not determine configuration options.", kError);
    return configuration;
}

uint32_t unsignedAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? static_cast<uint32_t>(a[i].number) : 0; }
std::string textAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? a[i].text : std::string(); }
int intAt(ExecutorArgs& a, std::size_t i) { return i < a.size() ? a[i].integer() : 0; }

}  // namespace

bool resolveMemorySpaceGroup(const std::string& group, int& spaceId, uint32_t& low, uint32_t& high) {
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    if (!cpu) return false;
    std::vector<std::string> names;
    cpu->getMemorySpaceGroupNames(names);
    const std::string* name = nullptr;
    for (const std::string& n : names)
        if (XuString::equalsNoCase(n, group)) {
            name = &n;
            break;
        }
    if (!name) return false;
    std::vector<int> ids;
    std::string displayPrefix, workingPrefix;
    cpu->getMemorySpaceGroup(*name, ids, displayPrefix, workingPrefix);
    bool found = false;
    for (int id : ids) {
        XCpuMemorySpace space;
        uint32_t lower = 0, upper = 0;
        if (!cpu->getMemorySpace(id, space) || !space.getRange(lower, upper)) continue;
        if (!found) {
            low = lower;
            high = upper;
            if (workingPrefix.empty()) workingPrefix = space.getPrefix();
        } else {
            low = std::min(low, lower);
            high = std::max(high, upper);
        }
        found = true;
    }
    if (!found || workingPrefix.empty()) return false;
    XCpuMemorySpace space;
    if (!cpu->findMemorySpace(workingPrefix.substr(0, 1), space)) return false;
    spaceId = space.getId();
    return true;
}

void cmdLoadMemory(const std::string& group, int format, const std::string& file, uint32_t address) {
    if (!sessionActive()) return post("Debugger session has not been started.", kError);
    if (!XuFile::exists(file))
        return post(file.empty() ? std::string("No Filename is specified") : file + " does not exist!", kError);
    int space = 0;
    uint32_t low = 0, high = 0;
    if (!resolveMemorySpaceGroup(group, space, low, high)) return post("Invalid Memory space", kError);
    if (address < low || address > high) return post(kInvalidRange, kError);
    bool done = true;
    switch (format) {
        // The records of an Intel hex file carry their own addresses.
        case 0: done = Debugger::loadMemoryHex(space, file, low, high); break;
        case 1: done = Debugger::loadMemoryBinary(space, file, address, high); break;
        case 2: done = Debugger::loadMemoryText(space, file, address, high); break;
        default: break;
    }
    if (!done) post("Could not load memory from " + file + ".", kError);
    refreshViews();
}

void cmdSaveMemory(const std::string& group, int format, const std::string& file, uint32_t start, uint32_t end) {
    if (!sessionActive()) return post("Debugger session has not been started..", kError);
    int space = 0;
    uint32_t low = 0, high = 0;
    if (!resolveMemorySpaceGroup(group, space, low, high)) return post("Invalid Memory space", kError);
    if (!checkRange(low, high, start, end)) return;
    bool done = true;
    switch (format) {
        case 0: done = Debugger::saveMemoryHex(space, file, start, end); break;
        case 1: done = Debugger::saveMemoryBinary(space, file, start, end); break;
        case 2: done = Debugger::saveMemoryText(space, file, 0, 16, start, end); break;
        default: break;
    }
    if (!done) post("Could not save memory to " + file + ".", kError);
    refreshViews();
}

void cmdFillMemory(const std::string& group, const std::string& pattern, uint32_t start, uint32_t end) {
    if (!sessionActive()) return post("Debugger session has not been started..", kError);
    int space = 0;
    uint32_t low = 0, high = 0;
    if (!resolveMemorySpaceGroup(group, space, low, high)) return post("Invalid Memory space", kError);
    if (!checkRange(low, high, start, end)) return;
    if (!Debugger::fillMemory(space, pattern, start, end)) post("Could not fill memory with " + pattern + ".", kError);
    Debugger::instance().postToUi(Debugger::WM_DEBUG_TARGETSTOPPED, 0, 0);
}

void cmdCrc(uint32_t start, uint32_t end) {
    XDebugTool* tool = getActiveDebugTool();
    if (!tool || tool->isSimulator(true)) return;
    XtTarget* target = getActiveTarget();
    int block = 0;
    {
        CoreRef core;
        XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
        if (!target || !cpu) return;
        // A block of 0 would divide by zero below: such a CPU has no CRC.
        if (!cpu->getIntValue(XVAL_CRC_BLOCK, block) || block == 0)
            return post("Command is not supported for the selected cpu.", kError);
    }
    if (!isTargetConnected(target)) {
        velmora::target::XtTargetComm* link = velmora::target::XtTargetComm::of(target);
        if (!link || link->connect(true) != 0) return post("Connection failed.", kError);
    }
    Debugger& debugger = Debugger::instance();
    uint32_t crc = 0;
    // The drivers say nothing of a CRC they could not read: said here, so
    // that a script sees that no value came.
    const char* const kNoCrc = "Could not read the CRC from the target.";
    if (block == -1) {
        if (debugger.calculateCrc(crc, start, 0)) post(XuString::format("CRC = %X", crc), kOutput);
        else post(kNoCrc, kError);
    } else {
        uint32_t top = 0;
        {
            CoreRef core;
            top = core->getFlashData()->getFlashSize();
        }
        const uint32_t size = static_cast<uint32_t>(block);
        if (start == kNotGiven) start = 0;
        if (end == kNotGiven || end < start) end = top;
        if (start % size != 0) {
            post(XuString::format("Start Address should be on %dK boundary", block / 1024), kError);
        } else if (end > top) {
            post(XuString::format("0x%X is an invalid end address. Address should be within 0x%X - 0x%X", end, 0u, top),
                 kError);
        } else {
            // Whole blocks, cut at the end of the flash.
            const uint64_t n = uint64_t(end) - start + 1;
            uint64_t length = (n / size + (n % size != 0 ? 1 : 0)) * size;
            if (start + length > uint64_t(top) + 1) length = uint64_t(top) - start + 1;
            const uint32_t len = static_cast<uint32_t>(length);
            if (debugger.calculateCrc(crc, start, len))
                post(XuString::format("CRC (0x%X-0x%X) = 0x%X", start, start + len - 1, crc), kOutput);
            else post(kNoCrc, kError);
        }
    }
    if (!sessionActive()) {
        if (velmora::target::XtTargetComm* link = velmora::target::XtTargetComm::of(target)) link->disconnect();
    }
}

void cmdFileChecksum(const char* path) {
    if (!path) return;
    const std::string file = path;
    if (file.empty() || !XuFile::exists(file)) return cmdPostResult("Could not locate the file indicated.", true);
    IntelHexFile image(file);
    uint32_t sum = 0;
    if (!image.checksum(sum, false, 0, 255))
        return cmdPostResult("Could not compute the checksum for the file indicated.", true);
    const uint32_t mask = addressMask();
    const int digits = static_cast<int>(XuString::format("%lX", static_cast<unsigned long>(mask)).size());
    cmdPostResult(XuString::format("File Checksum: 0x%0*X", digits, sum & mask).c_str(), false);
}

void cmdShowFbdsSize() {
    CoreRef core;
    Configuration* configuration = fbdsConfiguration(core);
    if (!configuration) return;
    NorbData norb;
    norb.readConfiguration(configuration);
    if (!norb.isFbdsSupported()) post("Norb FBDS not available for the selected CPU", kOutput);
    else if (norb.isFbdsActive()) post("Norb FBDS size (bytes): " + std::to_string(norb.getFbdsSize()), kOutput);
    else post("Norb FBDS disabled.", kOutput);
}

void cmdSetFbdsSize(int32_t size) {
    CoreRef core;
    Configuration* configuration = fbdsConfiguration(core);
    if (!configuration) return;
    NorbData norb;
    norb.readConfiguration(configuration);
    if (size == 0) {
        norb.setFbdsEnabled(false);
    } else {
        if (!norb.setFbdsSize(size)) return post("Could not set the Norb FBDS size.", kError);
        norb.setFbdsEnabled(true);
    }
    std::string model;
    if (configuration->hasOption("Compiler", "model")) configuration->getOption("Compiler", "model", model);
    std::string defines;
    if (configuration->getOption("Assembler", "define", defines)) {
        norb.updateAssemblerDefines(defines, model);
        configuration->setOption("Assembler", "define", defines);
    }
    norb.writeConfiguration(configuration);
}

void installMemoryCommandActions() {
    setExecutorOperation(CMDCODE_CRC, [](ExecutorArgs& a) { return cmdCrc(unsignedAt(a, 0), unsignedAt(a, 1)), 1; });
    setExecutorOperation(CMDCODE_CHECKSUM,
                         [](ExecutorArgs& a) { return cmdFileChecksum(a.empty() ? nullptr : a[0].textOrNull()), 1; });
    setExecutorOperation(CMDCODE_SHOW_FBDS_SIZE, [](ExecutorArgs&) { return cmdShowFbdsSize(), 1; });
    setExecutorOperation(CMDCODE_SET_FBDS_SIZE, [](ExecutorArgs& a) { return cmdSetFbdsSize(intAt(a, 0)), 1; });
    setExecutorOperation(CMDCODE_LOAD_MEMORY, [](ExecutorArgs& a) {
        return cmdLoadMemory(textAt(a, 0), intAt(a, 1), textAt(a, 2), unsignedAt(a, 3)), 1;
    });
    setExecutorOperation(CMDCODE_SAVE_MEMORY, [](ExecutorArgs& a) {
        return cmdSaveMemory(textAt(a, 0), intAt(a, 1), textAt(a, 2), unsignedAt(a, 3), unsignedAt(a, 4)), 1;
    });
    setExecutorOperation(CMDCODE_FILL_MEMORY, [](ExecutorArgs& a) {
        return cmdFillMemory(textAt(a, 0), textAt(a, 1), unsignedAt(a, 2), unsignedAt(a, 3)), 1;
    });
}

}  // namespace velmora::cmdactions
