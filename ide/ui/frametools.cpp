// The main frame's dynamic menu entries and the Tools-menu commands.
//
// The Tools menu gains, once at start-up, the programming and utility
// entries; which of them stay, and whether they can be chosen, follows the
// CPU, the debug tool, the target and the session each time a project,
// configuration or debug tool changes and each time the menu drops down.
// The Edit menu gains the emulator's Event System and Clear Trace entries
// once, for a family with emulator events. The commands choose the dialog
// for the family, prepare the target for it and bring the debugger in line
// afterwards; the dialogs come through their makers.
#include "frametools.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framemenus.h"
#include "iceevents.h"
#include "immortal.h"
#include "mainframe.h"
#include "process.h"
#include "project.h"
#include "prompthandler.h"
#include "tracedata.h"
#include "uiproject.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xcpu_parts.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xtraceregistry.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xuexception.h"
#include "xuinifile.h"
#include "xupath.h"
#include "xustring.h"

namespace vp = velmora::platform;

// Ends in a backslash, so a file extension or class name is appended directly, as in
// Software\Classes\.htm.
const char* const kClassesRoot = "Software\\Classes\\";

namespace {

// Set the first time the Edit menu gets its emulator entries; never cleared.
std::atomic<bool> g_eventEntriesAdded{false};

// Programs the IDE started and does not wait for: they live on beside it.
struct Started {
    // Guards children; startDetached holds it while it drops ended programs and adds the new one.
    std::mutex mutex;
    std::vector<std::unique_ptr<vp::ChildProcess>> children;
};

// The pointer is set on the first call and every later call returns the same list. A plain pointer
// has no destructor, so the static does not take the child handles down when the process exits.
Started& started() {
    static Started* list = vp::makeImmortal<Started>();
    return *list;
}

// Starts the program and keeps it; ended ones are let go first.
bool startDetached(const std::vector<std::string>& argv, bool* stillRunningAfterShortWait = nullptr,
                   bool* exitedWell = nullptr) {
    auto child = std::make_unique<vp::ChildProcess>();
    vp::SpawnOptions options;
    options.argv = argv;
    options.input = vp::SpawnOptions::Stream::Null;
    options.output = vp::SpawnOptions::Stream::Null;
    options.errors = vp::SpawnOptions::Stream::Null;
    // A failed start returns before the list is touched; the unique_ptr frees the child object.
    if (!child->start(options)) return false;
    // The wait happens only for a caller that passes this pointer, and exitedWell is written only
    // inside this block. Passing exitedWell alone would leave it unchanged.
    if (stillRunningAfterShortWait) {
        // The desktop's opener hands the file over and ends; one that takes
        // longer has started something that lives on.
        *stillRunningAfterShortWait = !child->wait(3000);
        // The exit status is consulted only once the child is known to have ended. A program still
        // running therefore reports false here, and the caller has to look at both results.
        if (exitedWell)
            *exitedWell = !*stillRunningAfterShortWait && child->status().exited && child->status().code == 0;
    }
    // Locked after the wait, so a slow opener does not hold up another thread that starts a
    // program.
    Started& list = started();
    std::lock_guard<std::mutex> lock(list.mutex);
    // erase returns the following element, so the iterator advances by hand only when the child is
    // kept.
    for (auto it = list.children.begin(); it != list.children.end();)
        it = (*it)->hasEnded() ? list.children.erase(it) : it + 1;
    // A child that already ended during the wait is stored too; the next start drops it.
    list.children.push_back(std::move(child));
    return true;
}

// Greys the Tools entries while commands run or the target runs. A session with a stopped target
// still counts as idle, so entries that must not be used in a session test for that separately.
bool idleTarget() { return !isCommandsRunning() && !debuggerState()->isTargetRunning(); }

}  // namespace

// ---------------------------------------------------------------------------
// Menus

int findMenuByFirstCommand(IMenuBarEditor& menus, int command) {
    // Going backwards, the rightmost match wins: if menus 1 and 3 both start with the command, the
    // result is 3. Empty menus are passed over before their first item is asked for.
    for (int menu = menus.menuCount() - 1; menu >= 0; --menu)
        if (menus.itemCount(menu) > 0 && menus.itemCommand(menu, 0) == command) return menu;
    return -1;
}

int findMenuItem(IMenuBarEditor& menus, int menu, int command) {
    const int n = menus.itemCount(menu);
    for (int position = 0; position < n; ++position)
        if (menus.itemCommand(menu, position) == command) return position;
    return -1;
}

// Brings one entry to the wanted state and returns its position, or -1 without a menu bar or when
// an entry to remove is absent. An entry already present keeps its place and text; position and
// text matter only for an insertion. Removal returns the position the entry had.
int MainFrame::setDynamicMenuItem(int menu, int command, const std::string& text, bool remove, bool enable,
                                  int position) {
    IMenuBarEditor* menus = m_view ? m_view->menuBar() : nullptr;
    if (!menus) return -1;
    int at = findMenuItem(*menus, menu, command);
    if (remove) {
        if (at >= 0) menus->deleteItem(menu, at);
        return at;
    }
    if (at < 0) {
        menus->insertItem(menu, position, command, text);
        at = position;
    }
    menus->enableCommand(command, enable);
    return at;
}

void MainFrame::insertToolsMenuEntries() {
    IMenuBarEditor* menus = m_view ? m_view->menuBar() : nullptr;
    if (!menus) return;
    // The menu is recognised by Customize being its first entry, which stops being true once the
    // entries below go in front of it. That is why the position is kept in m_toolsMenuPosition,
    // and why a repeated call does not find this menu again.
    const int menu = findMenuByFirstCommand(*menus, ID_TOOLS_CUSTOMIZE);
    if (menu < 0) return;
    m_toolsMenuPosition = menu;
    const struct {
        int command;
        const char* text;
    } entries[] = {
        {ID_TOOLS_FLASH_LOADER, "&Flash Loader"},
        {ID_TOOLS_TRACE_AND_EVENTS, "Trace and Event S&ystem"},
        {ID_TOOLS_OTP, "&OTP Programming"},
        {ID_TOOLS_FILE_CHECKSUM, "Calculate File C&hecksum..."},
        {ID_TOOLS_CRC, "Show C&RC"},
        {ID_TOOLS_FIRMWARE_UPGRADE, "&Firmware Upgrade (selected debug tool)"},
    };
    int position = 0;
    for (const auto& e : entries) menus->insertItem(menu, position++, e.command, e.text);
    // Customize has moved down by the six insertions, so its position is looked up again: it is
    // now 6, the separator takes that place and Customize becomes 7.
    menus->insertSeparator(menu, findMenuItem(*menus, menu, ID_TOOLS_CUSTOMIZE));
    // Needs m_toolsMenuPosition set, as it returns at once while that is negative. It takes out
    // the entries that do not suit the current setup; the checksum entry is not among those it
    // manages.
    updateDebugMenu();
}

void MainFrame::updateDebugMenu() {
    if (m_toolsMenuPosition < 0) return;
    // Everything starts as removed, so without a project, CPU, tool or target, or with a
    // simulator, the five programming and trace entries disappear. The converter depends on its
    // tool file alone.
    bool removeFirmware = true, removeFlash = true, removeCrc = true, removeTrace = true, removeOtp = true;
    bool removeConverter = true;
    const bool idle = idleTarget();
    const bool session = debuggerState()->isSessionActive();
    {
        // The registry pointers are used only inside this block; what leaves it is the set of
        // flags that the menu changes below work from.
        CoreRef core;
        XCpuRegistry* cpus = core->getCpuRegistry();
        XCpu* cpu = cpus->getCurrentCpu();
        XDebugTool* tool = core->getDebugToolRegistry()->getCurrentTool();
        XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
        std::string converter;
        // The same number is used by onRunConverter, so the entry is shown exactly when that
        // command has a file name to start.
        cpus->getToolFile(6, converter);
        removeConverter = converter.empty();
        if (activeProject() && cpu && tool && target && !tool->isSimulator(true)) {
            removeFirmware = !tool->isFwUpgradeAvailable();
            removeFlash = !cpus->isFlashSupported() || (cpus->getFamilyNumber() == 2 && tool->isEmulator());
            // Builds on removeFlash, so it has to follow it: a CPU with a CRC block still loses
            // Show CRC when the flash loader is ruled out, as for family 2 with an emulator.
            removeCrc = !cpu->hasCrcBlock() || removeFlash;
            removeTrace = !debuggerState()->isIceSupportedByFamily() || !tool->hasTrace();
            // Kept for a CPU with OTP programming and a tool that is an emulator or OTP
            // programmer, except during a session on a romless CPU. For such a CPU the entry
            // returns at the first update after the session ends.
            removeOtp = !(cpu->hasOtpProgramming() && (tool->isEmulator() || tool->isOtpProgrammer()) &&
                          !(session && cpu->isRomless()));
        }
    }
    IMenuBarEditor* menus = m_view ? m_view->menuBar() : nullptr;
    // The remembered position is checked against the present menu bar, which may be gone or have
    // fewer menus.
    if (!menus || m_toolsMenuPosition >= menus->menuCount()) return;
    int position = 0;
    // Carries the insertion point from one entry to the next, so the calls below must stay in menu
    // order. With all six start-up entries in place, Firmware Upgrade is found at 5 and a new
    // converter entry goes in at 6, ahead of the separator.
    auto entry = [&](int command, const char* text, bool remove, bool enable) {
        const int at = setDynamicMenuItem(m_toolsMenuPosition, command, text, remove, enable, position);
        if (at != -1) position = at + 1;
    };
    // Flash loading and the firmware upgrade also require that no session is active; the other
    // entries need only an idle target.
    entry(ID_TOOLS_FLASH_LOADER, "&Flash Loader", removeFlash, idle && !session);
    entry(ID_TOOLS_TRACE_AND_EVENTS, "Trace and Event S&ystem", removeTrace, idle);
    entry(ID_TOOLS_OTP, "&OTP Programming", removeOtp, idle);
    entry(ID_TOOLS_CRC, "Show C&RC", removeCrc, idle);
    entry(ID_TOOLS_FIRMWARE_UPGRADE, "&Firmware Upgrade (selected debug tool)...", removeFirmware, idle && !session);
    entry(ID_TOOLS_CONVERTER, "&TConvert Utility", removeConverter, idle);
}

void MainFrame::addEventMenuEntries() {
    IMenuBarEditor* menus = m_view ? m_view->menuBar() : nullptr;
    if (!menus) return;
    const int menu = findMenuByFirstCommand(*menus, ID_EDIT_UNDO);
    // The flag belongs to the process, not to the frame, and is set only after the insertion. A
    // call made while the family has no emulator events leaves it clear, so a later call can still
    // add the entries.
    if (menu < 0 || !debuggerState()->isIceSupportedByFamily() || g_eventEntriesAdded) return;
    menus->insertSeparator(menu, menus->itemCount(menu));
    // The item count is read again for each insertion, which keeps separator, Event System and
    // Clear Trace in that order at the end of the menu.
    menus->insertItem(menu, menus->itemCount(menu), ID_EDIT_EVENT_SYSTEM, "Event S&ystem");
    menus->insertItem(menu, menus->itemCount(menu), ID_EDIT_CLEAR_TRACE, "Clear Tr&ace");
    g_eventEntriesAdded = true;
}

// ---------------------------------------------------------------------------
// The Tools commands

void MainFrame::onFlashLoader() { DialogMakers::run(ID_TOOLS_FLASH_LOADER, *this); }

// Picks the dialog by family number, 0 or 2; any other family ends the command without a dialog.
// The number is read in its own block, so the core reference is released before the dialog opens.
void MainFrame::onTraceAndEventSystem() {
    if (!debuggerState()->isIceSupported(true)) return;
    int family = -1;
    {
        CoreRef core;
        family = core->getCpuRegistry()->getFamilyNumber();
    }
    int result = -1;
    if (family == 0) result = DialogMakers::run(DIALOG_TIRRA_EVENTS, *this);
    else if (family == 2) result = DialogMakers::run(DIALOG_PELLA_EVENTS, *this);
    else return;
    // Changed events reach a stopped target at once.
    if (result == IDOK && debuggerState()->isSessionActive() && !debuggerState()->isTargetRunning()) {
        // Reached only after OK with a session active and the target stopped. In other cases the
        // dialog's result is not sent from here.
        debuggerState()->applyIceEventControl();
        debuggerState()->downloadIceEvents();
    }
}

void MainFrame::onEventSystem() {
    if (!debuggerState()->isIceSupported(true)) return;
    WaitCursor wait;
    if (!activeProject()) return;
    IceEvents* events = IceEvents::acquire();
    // The command is a toggle: events that were on go off, and the reverse. The acquire before it
    // is paired with the release after it.
    events->setEnabled(!events->isEnabled());
    IceEvents::release();
}

void MainFrame::onClearTrace() {
    if (!debuggerState()->isIceSupported(true)) return;
    WaitCursor wait;
    try {
        TraceRegistry* registry = TraceRegistry::acquire();
        // The inner try releases the registry when getTraceData or clear throws, then passes the
        // exception on. acquire stands outside it, since a failed acquire leaves nothing to
        // release. The outer handler absorbs only the null-object exception.
        try {
            if (TraceData* data = registry->getTraceData()) data->clear();
        } catch (...) {
            TraceRegistry::release();
            throw;
        }
        TraceRegistry::release();
    } catch (const XuNullObjectException&) {
        // No trace to clear.
    }
}

void MainFrame::onOtpProgramming() {
    // Held for the whole command, because the target is used again after the dialog to put its
    // voltage back.
    CoreRef core;
    XtTarget* target = core->getTargetRegistry()->getCurrentTarget();
    if (!target) return;
    // The programmer powers the part itself while no session holds it.
    std::string voltage;
    // The old voltage is saved before "Standalone" replaces it. A non-empty voltage later means
    // there is something to restore, so the else branch clears it when a session is active or the
    // value could not be read.
    if (!debuggerState()->isSessionActive() && target->getStringValue(XVAL_VOLTAGE, voltage))
        target->setStringValue(XVAL_VOLTAGE, "Standalone", false);
    else voltage.clear();
    XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
    if (cpu && cpu->hasOtpProgramming()) DialogMakers::run(ID_TOOLS_OTP, *this);
    // Runs even when the CPU test skipped the dialog, because the voltage was changed before that
    // test.
    if (!voltage.empty()) target->setStringValue(XVAL_VOLTAGE, voltage, false);
}

void MainFrame::onFileChecksum() { DialogMakers::run(ID_TOOLS_FILE_CHECKSUM, *this); }

void MainFrame::onShowCrc() {
    DialogAnswer answer;
    {
        CoreRef core;
        XCpu* cpu = core->getCpuRegistry()->getCurrentCpu();
        int address = 0;
        if (!cpu || !cpu->getIntValue(XVAL_CRC_BLOCK, address)) return;
        memorySpaceNameFromId(6, answer.text);
        // Going through unsigned avoids sign extension where long has 64 bits: an int holding the
        // bits FFFF0000 becomes FFFF0000, not FFFFFFFFFFFF0000.
        answer.address = static_cast<unsigned long>(static_cast<unsigned>(address));
        answer.flag = !debuggerState()->isSessionActive();
    }
    DialogMakers::run(ID_TOOLS_CRC, *this, answer);
}

void MainFrame::onFirmwareUpgrade() { DialogMakers::run(ID_TOOLS_FIRMWARE_UPGRADE, *this); }

void MainFrame::onRunConverter() {
    std::string file;
    {
        CoreRef core;
        core->getCpuRegistry()->getToolFile(6, file);
    }
    if (file.empty()) return;
    // A rejected name, an absent file and a failed start all return false, so they share the one
    // message.
    if (!startBinProgram(file)) {
        const std::string folder = installFolder(XFOLDER_BIN);
        showMessage(XuString::format("The %s utility could not be located in path %s", file.c_str(), folder.c_str()),
                    XPROMPT_INFORMATION);
    }
}

void MainFrame::onToolsCustomize() { DialogMakers::run(ID_TOOLS_CUSTOMIZE, *this); }

// ---------------------------------------------------------------------------
// Programs

bool startBinProgram(const std::string& fileName) {
    // A name from the CPU data or the tools file names a program of the bin
    // folder and nothing else.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.find('\\') != std::string::npos ||
        fileName.find("..") != std::string::npos)
        return false;
    // The name is appended as it is, so the folder text has to end in a separator.
    const std::string path = installFolder(XFOLDER_BIN) + fileName;
    if (!XuFile::exists(path)) return false;
    return startDetached({path});
}

// Returns 2 and leaves text alone when the key cannot be opened. An open key gives 0 even if its
// value cannot be read; text is then empty, so callers must test for that as well.
int readRegistryDefault(int root, const std::string& keyPath, std::string& text) {
    XuRegistryKey key(root, keyPath, false);
    if (!key.isOpen()) return 2;  // not found
    std::string value;
    if (!key.getItemValue(std::string(), value)) value.clear();
    if (value.size() > 259) value.resize(259);
    text = value;
    return 0;
}

// Takes the program out of a registered command line. "/opt/my viewer/run" "%1" loses its leading
// quote and is cut at the next one, keeping the blank in the path; viewer %1 is cut at the blank
// and gives viewer.
std::string programOfCommandText(const std::string& commandText) {
    std::size_t start = 0;
    while (start < commandText.size() && commandText[start] == '"') ++start;
    const std::string rest = commandText.substr(start);
    const std::size_t quote = rest.find('"');
    if (quote != std::string::npos) return rest.substr(0, quote);
    const std::size_t blank = rest.find(' ');
    return blank == std::string::npos ? rest : rest.substr(0, blank);
}

int openWithShell(const std::string& file, int /*showCommand*/) {
    // The desktop's opener first.
    bool running = false, exitedWell = false;
    // Results follow the ShellExecute convention, where a value above 32 means success. Here 42
    // stands for success, 2 for a program that could not be started and 31 for an opener that
    // ended badly within the wait.
    int result = 2;  // the opener could not be started
    if (startDetached({"xdg-open", file}, &running, &exitedWell)) result = running || exitedWell ? 42 : 31;
    if (result > 32) return result;
    // Else the program registered for HTML pages, started with the file as
    // its one argument.
    std::string fileClass, command;
    // The extension's key gives a class name and the class's key gives the command: htmlfile leads
    // to Software\Classes\htmlfile\shell\open\command. If either lookup fails, the opener's own
    // result is returned.
    if (readRegistryDefault(XuRegistryKey::CURRENT_USER, std::string(kClassesRoot) + ".htm", fileClass) != 0 ||
        fileClass.empty())
        return result;
    if (readRegistryDefault(XuRegistryKey::CURRENT_USER,
                            std::string(kClassesRoot) + fileClass + "\\shell\\open\\command", command) != 0)
        return result;
    const std::string program = programOfCommandText(command);
    if (program.empty()) return result;
    // The file is an argument of its own, so a path with blanks needs no quoting. No wait is asked
    // for, so 42 here means only that the program started.
    return startDetached({program, file}) ? 42 : 2;
}

// ---------------------------------------------------------------------------

void resetEventMenuFlag() { g_eventEntriesAdded = false; }
