// The debugger's smaller services beside a session: the one-line
// description of the connected debug tool, the disassembly of a range saved
// to a text file, the tool's firmware check, input to the simulator's
// UARTs, the flash CRC the target computes, the question whether a long
// operation may be cancelled, and the family tests.
#include <cstdio>

#include "debugger.h"
#include "files.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xoutputbroker.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetcomm.h"
#include "xupath.h"
#include "xustring.h"

using Link = velmora::target::XtTargetComm;

namespace {

// The names the description gives the tool kinds, and whether the firmware
// file's extra version line follows.
struct KindName {
    const char* name;
    bool extraLine;
};
const KindName kKindNames[] = {
    {"Serial Veyl", false},
    {"Hollin II", false},
    {"USB Veyl", false},
    {nullptr, false},
    {nullptr, false},
    {"Ethernet Veyl", false},
    {"Ethernet Emulator", false},
    {"USB Emulator", true},
    {"Ethernet OTP Programmer", true},
    {"USB OTP Programmer", false},
    {"USB Veyl II", false},
    {nullptr, false},
    {"Draxi! Veyl", false},
};

Link* linkOf(XtTarget* target) { return target ? Link::of(target) : nullptr; }

}  // namespace

bool isFamilyWithDebugWindows() {
    const int family = currentFamilyNumber();
    return family >= 0 && family <= 3;
}

void Debugger::describeDebugTool(const std::string& firmwareText, std::string& hardwareText, std::string& text) {
    XDebugTool* tool = getActiveDebugTool();
    XtTarget* target = getActiveTarget();
    if (!tool || tool->isSimulator(true) || !target) return;
    Link* link = linkOf(target);
    std::string extra, firmwareName, rest, second;
    if (link) {
        link->readFirmwareFileVersion(extra, firmwareName, rest);
        link->getVersionText(hardwareText, second);
    }
    std::string description;
    if (!hardwareText.empty() && !XuString::equalsNoCase(hardwareText, "NA")) {
        XCpu* cpu = target->getCpu();
        std::string cpuName;
        if (cpu) cpu->getStringValue(XVAL_CPU, cpuName);
        description += "Cpu " + cpuName;
        const int family = currentFamilyNumber();
        long number = 0;
        if (family == 1) number = std::strtol(second.c_str(), nullptr, 10);
        else if (family == 0) number = std::strtol(second.c_str(), nullptr, 16);
        else number = std::strtol(hardwareText.c_str(), nullptr, 10);
        XCpuSiliconRevisions revisions;
        std::string deviceId;
        if (cpu && cpu->getSiliconRevisions(revisions, deviceId)) {
            auto found = revisions.find(static_cast<int>(number));
            if (found != revisions.end()) description += " Rev " + found->second;
        }
    }
    if (!description.empty()) description += ", ";
    const int kind = tool->getKind();
    const bool known = kind >= 0 && kind < static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]);
    if (known && kKindNames[kind].name) description += kKindNames[kind].name;
    description += " Firmware Version is " + firmwareText;
    std::string serial;
    if (tool->getStringValue(XTOOLVAL_SERIAL_NUMBER, serial) && !serial.empty()) description += ", SN #" + serial;
    std::string ip;
    int port = 0;
    if (tool->getIntValue(XTOOLVAL_PORT, port) && tool->getStringValue(XTOOLVAL_IP_ADDRESS, ip))
        description += XuString::format("\nConnected to IP address: %s, TCP port: %d", ip.c_str(), port);
    if (known && kKindNames[kind].extraLine && !extra.empty()) description += "\n" + extra;
    text += description;
}

bool Debugger::saveDisassembly(uint32_t start, uint32_t end, const std::string& fileName, bool withAddressAndBytes) {
    XCpu* cpu = currentCpu();
    if (!cpu) return false;
    std::string romName;
    int spaceId = -1;
    if (!cpu->getStringValue(XVAL_ROM_TYPE, romName) || !memorySpaceIdFromName(romName, spaceId))
        cpu->getPointerSpaceName(kTypeConstPointer, spaceId);
    XCpuMemorySpace space;
    uint32_t lower = 0, upper = 0xFFFFFFFFu;
    if (cpu->getMemorySpace(spaceId, space)) space.getRange(lower, upper);
    int maxInstruction = 0;
    cpu->getIntValue(XVAL_MAX_INSTRUCTION_SIZE, maxInstruction);
    const int width = withAddressAndBytes ? maxInstruction / 2 : 0;

    CoreRef core;
    // The lines go to a temporary file renamed over the old one at the end;
    // a folder that cannot hold the file is refused before anything runs.
    const std::string folder = XuPath::directoryOf(fileName);
    if (fileName.empty() || (!folder.empty() && !XuPath::directoryExists(folder))) {
        core->getOutputBroker()->postLine("Debugger", XuString::format("Unable to open file, %s.", fileName.c_str()),
                                          3);
        return false;
    }
    std::string out;
    std::unique_ptr<XPromptProgress> progress = core->getPromptRouter()->createProgress();
    progress->begin(0, 100, "Saving Disassembly...", "", true, false);
    progress->setStep(1);
    // Progress and addresses in 64 bits: a range up to the top of memory
    // neither wraps nor divides by zero.
    uint64_t current = start;
    const uint64_t last = end;
    // The end address belongs to the range: an instruction starting there is
    // written, also when a chunk of the listing ends just before it.
    while (current <= last) {
        const uint64_t passStart = current;
        const uint64_t count = std::min<uint64_t>((last - current + 1) / 128 + 2, 80);
        std::string listing;
        uint32_t first = 0, after = 0;
        if (!disassembleAt(XuString::format("C#%04X", static_cast<uint32_t>(current)), listing, static_cast<int>(count),
                           first, after))
            break;
        std::size_t from = 0;
        while (from < listing.size()) {
            std::size_t lineEnd = listing.find('\r', from);
            if (lineEnd == std::string::npos) lineEnd = listing.size();
            const std::string line = listing.substr(from, lineEnd - from);
            from = lineEnd + 1;
            if (line.find_first_not_of(" \n") == std::string::npos) continue;
            const std::size_t fieldEnd = line.find(' ');
            const std::string field = line.substr(0, fieldEnd);
            const std::size_t hash = field.find('#');
            const uint64_t address =
                std::strtoull(field.substr(hash == std::string::npos ? 0 : hash + 1).c_str(), nullptr, 16);
            if (address > upper || address < passStart || address > last) break;
            std::string bytes, mnemonic, operands;
            if (fieldEnd != std::string::npos) {
                const std::string rest = line.substr(fieldEnd);
                const std::size_t bar = rest.find('|');
                bytes = XuString::trimmed(rest.substr(0, bar), " \n");
                const std::size_t blank = bytes.find(' ');
                if (blank != std::string::npos) bytes = bytes.substr(0, blank);
                if (bar != std::string::npos) {
                    std::string text = XuString::trimmed(rest.substr(bar + 1), " \n");
                    const std::size_t m = text.find(' ');
                    mnemonic = XuString::trimmed(text.substr(0, m), " ");
                    operands = m == std::string::npos ? std::string() : XuString::trimmed(text.substr(m), " ");
                }
            }
            const std::string addressText =
                withAddressAndBytes ? XuString::format("%X", static_cast<uint32_t>(address)) : std::string();
            std::string formatted =
                XuString::format("%5s %-*s %-4s %s", addressText.c_str(), width,
                                 withAddressAndBytes ? bytes.c_str() : "", mnemonic.c_str(), operands.c_str());
            out += "   " + XuString::trimmed(formatted, " ") + "\n";
        }
        // A pass that does not move on would repeat for ever: the save ends
        // there.
        if (after <= passStart || after > last + 1) break;
        current = after;
        bool cancelled = false;
        if (progress->isCanceled(cancelled) && cancelled) {
            if (askCancelOperation()) break;
            progress->resetCancel();
        }
        std::string spaceText;
        formatAddressText(spaceText, static_cast<uint32_t>(current), spaceId);
        const uint64_t span = last - start + 1;
        progress->setText("Saving from location " + spaceText + "...");
        progress->setPos(static_cast<int>((current * 100 - uint64_t{start} * 100 + 100) / span), std::string());
    }
    progress->end();
    std::string reason;
    if (!velmora::platform::writeFileAtomic(fileName, out, &reason)) {
        core->getOutputBroker()->postLine("Debugger", XuString::format("Unable to open file, %s.", fileName.c_str()),
                                          3);
        return false;
    }
    return true;
}

void Debugger::sendUartInput(int uart, const char* text, int length) {
    XDebugTool* tool = getActiveDebugTool();
    CoreRef core;
    if (!tool) {
        core->getOutputBroker()->postLine("Command", "Unable to acquire debug tool.", 3);
        return;
    }
    if (!tool->isSimulator(true)) {
        core->getOutputBroker()->postLine("Command", "No support for feature: non-simulator debug tool.", 3);
        return;
    }
    if (Link* link = linkOf(getActiveTarget())) link->api().sendToUart(uart, text, length);
}

bool Debugger::calculateCrc(uint32_t& crc, uint32_t start, uint32_t length) {
    Link* link = linkOf(getActiveTarget());
    if (!link) return false;
    std::lock_guard<std::recursive_mutex> lock(m_sessionMutex);
    return link->readFlashCrc(crc, start, length);
}

bool Debugger::askCancelOperation() {
    int answer = XPROMPT_ANSWER_YES;
    CoreRef core;
    core->getPromptRouter()->askQuestion("The current operation is not yet complete. Cancel anyway?", XPROMPT_YES_NO,
                                         &answer, false);
    return answer == XPROMPT_ANSWER_YES;
}
