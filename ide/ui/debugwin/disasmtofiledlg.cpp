// The Save Disassembly To File dialog's checks.
#include "disasmtofiledlg.h"

#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"

namespace {

// The code space: the CPU's ROM type, else its code pointers' space, else
// space 6.
bool codeSpaceRange(uint32_t& lower, uint32_t& upper) {
    if (!XCoreConfig::exists()) return false;
    CoreRef core;
    XCpuRegistry* cpus = core->getCpuRegistry();
    XCpu* cpu = cpus ? cpus->getCurrentCpu() : nullptr;
    if (!cpu) return false;
    int id = 0;
    std::string romType;
    if (!(cpu->getStringValue(XVAL_ROM_TYPE, romType) && memorySpaceIdFromName(romType, id)) &&
        !cpu->getPointerSpaceName(6, id))
        id = 6;
    XCpuMemorySpace space;
    return cpu->getMemorySpace(id, space) && space.getRange(lower, upper);
}

}  // namespace

DisasmToFileDlg::DisasmToFileDlg() {
    uint32_t lower = 0, upper = 0;
    if (codeSpaceRange(lower, upper)) {
        lowerAddress = lower;
        upperAddress = upper;
    }
}

bool DisasmToFileDlg::onOk() {
    if (fileName.empty()) {
        message("Please enter a file name.", XPROMPT_INFORMATION);
        return false;
    }
    uint32_t start = 0, end = 0;
    const bool startOk = parseHexField(startText, start);
    const bool endOk = parseHexField(endText, end);
    if (!startOk || !endOk || startText.size() > kMaxAddress || endText.size() > kMaxAddress || start < lowerAddress ||
        end > upperAddress || start > end) {
        message("Address range selected not valid.", XPROMPT_ERROR);
        return false;
    }
    m_start = start;
    m_end = end;
    return true;
}

XPromptFileFilters DisasmToFileDlg::browseFilters() const { return memoryFileFilters(0); }
