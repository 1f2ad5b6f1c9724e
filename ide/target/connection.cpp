// The link object and its road from disconnected to connected and back:
// choosing the driver of the current debug tool, the open block, the open
// on a worker thread under a progress display that may cancel it, the USB
// cable to use, the read-protection check, and disconnect.
#include <cstring>

#include "controlblock.h"
#include "coreref.h"
#include "targetmessages.h"
#include "tokens.h"
#include "xcpu.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xstateregistry.h"
#include "xttargetcomm.h"
#include "xttargetregistry.h"
#include "xustring.h"

namespace velmora::target {

namespace {

// Used for the USB search when the debug tool names no driver GUID of its own.
const char* const kDefaultUsbGuid = "1A080713-89EA-43ad-BB80-D3F847AD0554";

// The return type is the global base class; the unqualified name is this namespace's class derived
// from it.
std::unique_ptr<::XtTargetComm> makeLink() { return std::make_unique<XtTargetComm>(); }

// Made when the library is linked into a program: every target made from
// then on holds a real link.
const bool factoryInstalled = [] {
    XtTargetComm::installFactory();
    return true;
}();

}  // namespace

// An exception from the core or its registry becomes 99, so callers get a number in either case.
int currentFamily() {
    try {
        CoreRef core;
        return core->getCpuRegistry()->getFamilyNumber();
    } catch (...) {
        return 99;
    }
}

void XtTargetComm::installFactory() { ::XtTargetComm::factory() = makeLink; }

// Gives null for a null target and also for a target whose link is of another class.
XtTargetComm* XtTargetComm::of(XtTarget* target) {
    return target ? dynamic_cast<XtTargetComm*>(&target->getComm()) : nullptr;
}

// One switch for the whole program, on at the start. While it is off, checkDebuggerEnabled lets a
// read-protected target pass without asking. Callers change it through the returned reference.
std::atomic<bool>& XtTargetComm::massEraseOffered() {
    static std::atomic<bool> offered{true};
    return offered;
}

XtTargetComm::XtTargetComm()
    : m_progress(std::make_unique<XtProgressAgent>()), m_otpStatus(std::make_unique<XtOtpStatus>()) {
    (void)factoryInstalled;
}

// The inner scope gives up the mutex before the joins, because a thread still waiting for it could
// not end otherwise. The driver name is emptied only after both threads are gone, as they may
// still be running in the library.
XtTargetComm::~XtTargetComm() {
    {
        XuMutexLock lock(&m_mutex);
        disconnect();
        resetState();
    }
    // The event thread may still be on its way out (it may have waited for
    // the mutex); the library stays until it has ended.
    joinEventThread();
    if (m_worker.joinable()) m_worker.join();
    m_api.setDriverName("");
    m_progress.reset();
}

// A thread cannot join itself, so a call made on the event thread leaves it joinable for a later
// call from another thread. Call this without holding m_mutex unless the thread is known to have
// finished with it.
void XtTargetComm::joinEventThread() {
    if (m_eventThread.joinable() && m_eventThread.get_id() != std::this_thread::get_id()) m_eventThread.join();
}

// The old session ends under the mutex, its event thread is joined with the mutex free, and only
// then are the driver and the target exchanged.
bool XtTargetComm::bindTarget(XtTarget* target) {
    {
        XuMutexLock lock(&m_mutex);
        disconnect();
        resetState();
    }
    joinEventThread();
    XuMutexLock lock(&m_mutex);
    m_api.setDriverName("");
    m_target = target;
    return true;
}

// With the breakpoint table empty, setting and clearing breakpoints returns false until the next
// connect fills it again.
void XtTargetComm::resetState() {
    m_breakpoints.clear();
    m_ordinarySlots = 0;
    m_registerNames.clear();
    m_registerCache.clear();
}

// Fills m_openBlock and m_openText from the settings of the tool, the CPU and the target. Only an
// unknown kind sets the error text; a missing setting returns false with no text, so connect then
// fails without a message. m_openBlock is replaced only on success, and its scriptPath is left 0
// for connect to fill.
bool XtTargetComm::buildOpenBlock(int kind, XCpu* cpu, XDebugTool* tool, std::string& error) {
    ObConfigBlock block{};
    block.hostWord0 = 3;
    block.hostWord1 = 0;
    block.byteOrder = cpu->isBigEndian() ? 1 : 2;
    const std::string bin = XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY);
    auto fill = [&block](const std::string& text, size_t offset, size_t width) {
        std::memcpy(block.linkData + offset, text.data(), std::min(text.size(), width));
    };
    switch (kind) {
        case 0: {
            int port = 0, baud = 0;
            if (!tool->getIntValue(XTOOLVAL_COM_PORT, port) || !tool->getIntValue(XTOOLVAL_BAUD, baud)) return false;
            block.linkKind = OB_LINK_SERIAL;
            block.linkData[1] = static_cast<uint8_t>(port);
            // The baud rate goes into bytes 4 to 7 in the byte order of the host.
            std::memcpy(block.linkData + 4, &baud, 4);
            block.linkData[8] = 8;
            block.linkData[9] = 1;
            break;
        }
        case 1:
        case 4:
        case 5:
        case 6:
        case 8: {
            // The address is refreshed before it is read below, so that the block gets the current
            // one.
            if (kind == 5) tool->refreshEthernetAddress();
            std::string address;
            int port = 0;
            if (!tool->getStringValue(XTOOLVAL_IP_ADDRESS, address) || !tool->getIntValue(XTOOLVAL_PORT, port))
                return false;
            block.linkKind = OB_LINK_NETWORK;
            fill(address, 0, 16);
            std::memcpy(block.linkData + 16, &port, 4);
            break;
        }
        case 2:
        case 7:
        case 9:
        case 10:
        case 11:
        case 12: {
            std::string serial;
            if (!tool->getStringValue(XTOOLVAL_SERIAL_NUMBER, serial)) return false;
            block.linkKind = OB_LINK_USB;
            fill(serial, 0, 255);
            break;
        }
        // The simulator uses the network link kind but leaves linkData zero. Its programs
        // directory and three model files travel in m_openText, as in
        // "dir|SimCore=a|SimUART=b|SimTimer=c", and all three must be known.
        case 3: {
            std::string core, uart, timer;
            if (!cpu->getToolFile(XVAL_SIMULATOR_SIM_CORE, core) || !cpu->getToolFile(XVAL_SIMULATOR_SIM_UART, uart) ||
                !cpu->getToolFile(XVAL_SIMULATOR_SIM_TIMER, timer))
                return false;
            block.linkKind = OB_LINK_NETWORK;
            m_openText = XuString::format("%s|SimCore=%s|SimUART=%s|SimTimer=%s", bin.c_str(), core.c_str(),
                                          uart.c_str(), timer.c_str());
            break;
        }
        default: error = "Invalid communication type specified."; return false;
    }
    // Kind 3 has its text already. The others get the path of the flash algorithm, or an empty
    // text if the target has none. The directory and the name are joined without adding a
    // separator.
    if (kind != 3) {
        std::string algorithm;
        m_target->getStringValue(XVAL_ALGORITHM, algorithm);
        m_openText = algorithm.empty() ? std::string() : XCoreConfig::getDirectory(XCONFIG_DIRECTORY) + algorithm;
    }
    m_openBlock = block;
    return true;
}

// Runs on m_worker and leaves its result in m_workerExit, 1 for success. It takes m_mutex, so
// connect must not be called with that mutex held: the worker would block here while connect waits
// for it.
void XtTargetComm::connectWorker() {
    int exit = 0;
    try {
        XuMutexLock lock(&m_mutex);
        if (m_api.open(m_openBlock, openStatusCallback)) {
            exit = 1;
            // After a cancel, or without full initialisation, the open alone counts as success and
            // the target is left as it is.
            if (!m_progress->isCancelled() && m_fullInitialisation) exit = initializeAfterOpen(true) ? 1 : 0;
        }
    } catch (...) {
        // An exception that left a thread function would end the program, so it is turned into a
        // failed result.
        exit = 0;
    }
    // The result is stored before the event is set, so that whoever wakes on the event finds it
    // ready.
    m_workerExit = exit;
    m_workerDone.set();
}

// Returns 0 when connected, 1 on failure and 2 after a cancel; a link that is not disconnected
// also gives 1. The returns before setRunState have nothing to undo, as neither the state nor the
// progress display has been touched.
int XtTargetComm::connect(bool fullInitialisation) {
    if (m_runState != kDisconnected) return 1;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    if (m_target == nullptr) m_target = targets->getCurrentTarget();
    if (m_target == nullptr) return 1;
    XCpu* cpu = m_target->getCpu();
    // resolveUsbDevice must run before buildOpenBlock, since it may store the serial number that
    // the block is filled with.
    if (cpu == nullptr || !resolveUsbDevice()) return 1;
    XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
    std::string name;
    if (tool == nullptr || !m_target->getStringValue(XVAL_TARGET_NAME, name) || name.empty()) return 1;

    setRunState(kConnecting);
    m_progress->begin("Initializing communication", "Connecting to " + name);
    m_progress->setProgress(10, "Connecting to " + name);
    std::string failure;
    bool failed = true;
    int kind = -1;
    // The steps run in a lambda so that each early return leaves failed set and reaches the one
    // clean-up below. Only a step that sets failure produces a message.
    [&] {
        const int family = core->getCpuRegistry()->getFamilyNumber();
        // Family 4, and family 2 with OTP programming, can connect without a flash algorithm; the
        // others stop here if none is named.
        if (family != 4 && !(family == 2 && cpu->hasOtpProgramming())) {
            std::string algorithm;
            if (!m_target->getStringValue(XVAL_ALGORITHM, algorithm) || algorithm.empty()) return;
        }
        std::string driverFile;
        if (!tool->getIntValue(XTOOLVAL_COMM_TYPE, kind)) return;
        // A kind the IDE does not know has no driver file either: it is
        // told as such before the driver is looked for.
        if (kind < 0 || kind > 12) {
            failure = "Invalid communication type specified.";
            return;
        }
        if (!tool->getDriverFile(driverFile) || driverFile.empty()) return;
        if (!buildOpenBlock(kind, cpu, tool, failure)) return;
        if (m_progress->isCancelled() || !m_progress->setProgress(25, "")) return;

        // A session's event thread that outlived its disconnect ends before
        // the library may change under it.
        joinEventThread();
        m_api.setDriverName(XCoreConfig::getDirectory(XPROGRAMS_DIRECTORY) + driverFile);
        m_fullInitialisation = fullInitialisation;
        // The token is made from a pointer into m_openText, so that string must not change while
        // the worker opens the link. disconnect releases the token.
        m_openBlock.scriptPath = velmora::platform::issueToken(m_openText.c_str());
        // Without this reset, the signal left by an earlier connect would end the wait below at
        // once.
        m_workerDone.reset();
        m_workerExit = 0;
        m_worker = std::thread([this] { connectWorker(); });

        bool cancelled = false;
        while (!m_workerDone.wait(connectPollMs)) {
            // The bar creeps up by one per unfinished wait and stops at 75, where initialisation
            // takes over. From 25 that is 50 waits if nothing else moves it.
            if (m_progress->percent() < 75) m_progress->setProgress(m_progress->percent() + 1, "");
            if (m_progress->isCancelled()) {
                // Sent without taking m_mutex, which the worker holds during the open; waiting for
                // the mutex here would delay the cancel until the open was over.
                m_api.control(controlBlock(OB_CTL_CANCEL));
                cancelled = true;
                break;
            }
        }
        // The thread is joined on both ways out of the loop, because assigning a new thread to a
        // joinable m_worker would end the program.
        m_worker.join();
        // The open may have succeeded just before the cancel arrived, so the driver is closed
        // whatever the worker reported.
        if (cancelled) {
            m_api.close();
            return;
        }
        if (m_api.lastError() != 0 || m_workerExit == 0) return;
        if (m_api.handle() == nullptr) {
            m_api.close();
            return;
        }
        const ObHandle* h = m_api.handle();
        m_breakpoints.clear();
        // The two handle fields are read as the first and last event number, both included. With 3
        // and 7 the table gets events 3 to 7: slot 0 holds event 3 for run-to requests, and four
        // ordinary slots follow from index 1.
        const int first = static_cast<int>(h->breakpointBase), last = static_cast<int>(h->breakpointCount);
        for (int id = first; id <= last; ++id) m_breakpoints.push_back(BreakpointSlot{id, 0, 0, 0, false});
        m_ordinarySlots = last - first;
        m_firstOrdinarySlot = 1;

        if (fullInitialisation) {
            const std::string shown = kind == 3 ? std::string("Simulator") : name;
            m_progress->setText("Initializing Target " + shown);
            if (!m_progress->setProgress(75, "Initializing Target " + shown)) return;
            // Kind 11 skips the read-protection check, and kinds 8 and 9 do without the register
            // cache.
            if (kind != 11 && !checkDebuggerEnabled()) return;
            if (kind != 8 && kind != 9 && !initRegisterCache()) {
                // A cancel also makes this step fail, but the user asked for it, so it gets no
                // error message.
                failure = m_progress->isCancelled() ? std::string() : "Failed to initialize Register Cache.";
                return;
            }
            if (m_progress->isCancelled() || !m_progress->setProgress(100, "")) return;
            postTargetMessage(XuString::format("Connected to target %s", shown.c_str()), 1);
            setRunState(kStopped);
        } else {
            if (!m_progress->setProgress(100, "")) return;
            setRunState(kConnectedNoDebug);
        }
        failed = false;
    }();
    const bool cancelled = m_progress->isCancelled();
    if (failed) {
        if (!failure.empty()) postTargetMessage(failure, 3);
        // The state is still kConnecting here, so disconnect does its full work instead of
        // returning early.
        disconnect();
        setRunState(kDisconnected);
    }
    m_progress->end();
    // A cancel can also arrive after the last step has succeeded; the finished connection is then
    // taken down again.
    if (cancelled) {
        if (m_runState != kDisconnected) disconnect();
        return 2;
    }
    return m_runState != kDisconnected ? 0 : 1;
}

// Kinds that do not use USB pass at once. For the others, true means that the tool's serial number
// belongs to a device found now. The kinds listed here must match the USB cases in buildOpenBlock.
bool XtTargetComm::resolveUsbDevice() {
    CoreRef core;
    XDebugToolRegistry* tools = core->getDebugToolRegistry();
    if (!tools->isDefaultsLoaded()) return false;
    XDebugTool* tool = tools->getCurrentTool();
    if (tool == nullptr) {
        postTargetMessage("No debug tool has been selected.\nPlease select a debug tool and try again.", 3);
        return false;
    }
    int kind = tool->getKind();
    tool->getIntValue(XTOOLVAL_COMM_TYPE, kind);
    if (kind != 2 && kind != 7 && kind != 9 && kind != 10 && kind != 11 && kind != 12) return true;
    // The default serial has six characters, which the length test below treats as "not
    // specified".
    std::string serial = "000000", guid = kDefaultUsbGuid, text, productText;
    if (!tool->getStringValue(XTOOLVAL_USB_PRODUCT_ID, productText)) return false;
    if (tool->getStringValue(XTOOLVAL_SERIAL_NUMBER, text) && !text.empty()) serial = text;
    if (tool->getStringValue(XTOOLVAL_USB_DRIVER_GUID, text) && !text.empty()) guid = text;
    const unsigned productId = static_cast<unsigned>(XuString::toInt(productText, 10));
    std::vector<std::string> devices;
    tools->findUsbDevices(guid, productId, devices);
    if (devices.empty()) {
        postTargetMessage(kind == 11 ? "No Quarn ISP Cable has been detected.\nPlease connect a cable and try again."
                                     : "No USB Veyl has been detected.\nPlease connect a cable and try again.",
                          3);
        return false;
    }
    // A single device is taken whatever serial number was configured, and its own number is stored
    // in the tool for buildOpenBlock to read.
    if (devices.size() == 1) {
        tool->setStringValue(XTOOLVAL_SERIAL_NUMBER, devices.front(), true);
        return true;
    }
    // This matters only with several devices connected: "000000" has 6 characters and asks for a
    // choice, while a serial number of 7 or more goes on to the comparison.
    if (serial.size() <= 6) {
        postTargetMessage(
            "No USB Veyl serial number has been specified.\nPlease select a USB Veyl serial number "
            "for your debug tool and try again.",
            3);
        return false;
    }
    for (const std::string& d : devices)
        if (d == serial) return true;
    postTargetMessage(
        "The USB Veyl serial number specified does not match any device connected to this "
        "computer.\nPlease select a different USB Veyl serial number for your debug tool and try "
        "again.",
        3);
    return false;
}

// Status 5 is the read-protected case; other statuses pass. False makes connect give up, which
// also happens when the user declines the erase or must first recycle the power.
bool XtTargetComm::checkDebuggerEnabled() {
    int32_t status = 0;
    if (!getTargetStatus(status)) return false;
    if (status != 5) return true;

    CoreRef core;
    XCpu* cpu = m_target ? m_target->getCpu() : nullptr;
    bool powerCycle = false;
    bool checkOnDebug = false;
    if (cpu && cpu->getBoolValue(XVAL_CHECK_ON_DEBUG, checkOnDebug) && checkOnDebug) {
        std::string high, low;
        getVersionText(high, low);
        const int revision = XuString::parseInt(low, 16) & 0xFFFF;
        XCpuSiliconRevisions revisions;
        std::string deviceId;
        cpu->getSiliconRevisions(revisions, deviceId);
        if (!deviceId.empty() && XuString::toInt(deviceId, 10) == revision) {
            // The first revision whose name starts with A decides, and later ones are not looked
            // at. If its number is 0x120, a chip of revision 0x110 needs a power cycle after the
            // erase and one of 0x130 does not.
            for (const auto& [number, revName] : revisions) {
                if (!revName.empty() && (revName[0] == 'A' || revName[0] == 'a')) {
                    powerCycle = number >= revision;
                    break;
                }
            }
        }
    }
    if (!massEraseOffered()) return true;

    std::string question;
    uint32_t crc = 0;
    // The checksum is read only if no power cycle is needed; if it cannot be read, the question is
    // asked without it.
    if (powerCycle)
        question =
            "On-chip Debugger is disabled because Flash Read Protect is enabled.\nTo enable on-chip debugger, "
            "the flash must be mass-erased and the target power must be recycled.\nDo you want to "
            "mass-erase the flash?";
    else if (readFlashCrc(crc, 0, m_settings.memorySize))
        question = XuString::format(
            "On-chip Debugger is disabled because Flash Read Protect is enabled.\nThe CRC Checksum of the flash "
            "memory is 0x%X\nTo enable on-chip debugger, the flash must be mass-erased.\nDo you want to "
            "mass-erase the flash?",
            crc);
    else
        question =
            "On-chip Debugger is disabled because Flash Read Protect is enabled.\nTo enable on-chip debugger, "
            "the flash must be mass-erased.\nDo you want to mass-erase the flash?";
    // Starting from "no" means that a prompt which sets no answer does not erase the flash.
    int answer = XPROMPT_ANSWER_NO;
    promptTarget(question, XPROMPT_YES_NO, answer);
    if (answer != XPROMPT_ANSWER_YES) return false;
    if (!massEraseFlash()) return false;
    // The erase has succeeded, but the debugger cannot be used before the power is recycled, so
    // false ends this connection.
    if (powerCycle) {
        core->getPromptRouter()->showMessage(
            "The flash is completely erased. The debugger will be terminated. "
            "Please recycle target power before restarting the debugger.",
            XPROMPT_WARNING);
        return false;
    }
    // After the erase the driver is told to connect again with the current settings, and its
    // answer decides the result. The settings are copied as raw bytes, so they must fit into
    // params.
    ObControlBlock block = controlBlock(OB_CTL_CONNECT);
    std::memcpy(block.params, &m_settings, sizeof m_settings);
    return m_api.control(block);
}

// Returns false if the link was already disconnected, though the session tables are emptied in
// that case too.
bool XtTargetComm::disconnect() {
    XuMutexLock lock(&m_mutex);
    if (m_runState == kDisconnected) {
        resetState();
        return false;
    }
    m_registersStale = true;
    // The breakpoints are removed while the driver is still open and the table still holds their
    // event numbers. The results are ignored so that a refusal does not keep the link from
    // closing.
    clearAllBreakpoints(false);
    clearAllBreakpoints(true);
    m_api.close();
    // The driver took its copy of the open text at the open.
    velmora::platform::releaseToken(m_openBlock.scriptPath);
    m_openBlock.scriptPath = 0;
    // The close ends the event thread's wait in the driver; a thread that
    // waits for the mutex goes on once it is released and is joined later.
    if (m_eventThread.joinable() && m_eventThreadEnded.wait(eventThreadWaitMs)) joinEventThread();
    setRunState(kDisconnected);
    resetState();
    return true;
}

}  // namespace velmora::target
