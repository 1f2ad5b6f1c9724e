// Target set-up by CPU family and debug-tool set-up by kind: each reads the
// values its dialog shows, runs the dialog through the host and writes what
// OK gave back. Cancel leaves the target or tool as it was.
#include "targetsetup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "clockdlgs.h"
#include "commdlgs.h"
#include "driverinitdlg.h"
#include "ethernetveyldlg.h"
#include "kelbfreqdlg.h"
#include "model_services.h"
#include "pellaicedlg.h"
#include "project.h"
#include "setupchecks.h"
#include "targetcopydlg.h"
#include "tirraicedlg.h"
#include "xcoreconfig.h"
#include "xcpu.h"
#include "xotpdata.h"
#include "xcpuregistry.h"
#include "xdebugtool.h"
#include "xdebugtoolregistry.h"
#include "xpromptrouter.h"
#include "xttarget.h"
#include "xttargetregistry.h"
#include "xustring.h"

const char* const kInvalidFamilyName = "Invalid Family Name :: %s";

namespace {

const char* const kDefaultUsbGuid = "1A080713-89EA-43ad-BB80-D3F847AD0554";

void* ownerOf(ISetupWindow* window) { return window ? window->ownerWindow() : nullptr; }

int familyNumber() {
    CoreRef core;
    return core->getCpuRegistry()->getFamilyNumber();
}

// The alternate-clock box: offered for Vexa tools that keep the value.
bool altFreqOffered(XDebugTool* tool, bool& value) {
    return tool->getBoolValue(XTOOLVAL_USE_ALT_FREQ, value) && familyNumber() == 1;
}

// Text read as a decimal number; no leading digits give 0.
unsigned decimalOf(const std::string& text) { return static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10)); }

template <typename Dialog>
bool run(const std::function<bool(Dialog&, void*)>& host, Dialog& dialog, ISetupWindow* window) {
    return host ? host(dialog, ownerOf(window)) : false;
}

}  // namespace

SetupDialogHost& setupDialogHost() {
    static SetupDialogHost host;
    return host;
}

// ---------------------------------------------------------------------------
bool setupSerialComm(ISetupWindow* window, XDebugTool* tool) {
    if (!window || !tool) return false;
    int baud = 0;
    std::vector<std::string> rates;
    if (!tool->getIntValue(XTOOLVAL_BAUD, baud) || !tool->getListValue(XTOOLVAL_BAUD_RATES, rates)) return false;
    ConfigureSerialDlg dlg;
    dlg.title = "Setup Serial Communication";
    dlg.setBaudRates(rates, std::to_string(static_cast<unsigned>(baud)));
    int port = 1, maxPort = 1;
    tool->getIntValue(XTOOLVAL_COM_PORT, port);
    tool->getIntValue(XTOOLVAL_MAX_COM_PORT, maxPort);
    dlg.setPortRange(maxPort, port);
    bool alt = false;
    dlg.altFreqShown = altFreqOffered(tool, alt);
    dlg.altFreq = alt;
    if (!run(setupDialogHost().serial, dlg, window)) return false;
    tool->setIntValue(XTOOLVAL_COM_PORT, dlg.chosenPort, true);
    tool->setUnsignedValue(XTOOLVAL_BAUD, dlg.baudToWrite(), true);
    if (dlg.altFreqShown) tool->setBoolValue(XTOOLVAL_USE_ALT_FREQ, dlg.altFreq, true);
    return true;
}

bool setupTcpipComm(ISetupWindow* window, XDebugTool* tool) {
    if (!window || !tool) return false;
    std::string ip;
    int port = 0;
    if (!tool->getStringValue(XTOOLVAL_IP_ADDRESS, ip) || !tool->getIntValue(XTOOLVAL_PORT, port)) return false;
    ConfigureTcpipDlg dlg;
    dlg.title = "Setup TCP/IP Communication";
    dlg.ipText = ip;
    dlg.portText = std::to_string(static_cast<unsigned>(port));
    bool alt = false;
    dlg.altFreqShown = altFreqOffered(tool, alt);
    dlg.altFreq = alt;
    if (!run(setupDialogHost().tcpip, dlg, window)) return false;
    tool->setStringValue(XTOOLVAL_IP_ADDRESS, dlg.ipText, true);
    tool->setUnsignedValue(XTOOLVAL_PORT, dlg.portToWrite(), true);
    if (dlg.altFreqShown) tool->setBoolValue(XTOOLVAL_USE_ALT_FREQ, dlg.altFreq, true);
    return true;
}

bool setupUsbComm(ISetupWindow* window, XDebugTool* tool) {
    if (!window || !tool) return false;
    std::string productId, serial;
    if (!tool->getStringValue(XTOOLVAL_USB_PRODUCT_ID, productId) ||
        !tool->getStringValue(XTOOLVAL_SERIAL_NUMBER, serial))
        return false;
    std::string guid = kDefaultUsbGuid;
    tool->getStringValue(XTOOLVAL_USB_DRIVER_GUID, guid);
    std::vector<std::string> devices;
    {
        CoreRef core;
        core->getDebugToolRegistry()->findUsbDevices(guid, decimalOf(productId), devices);
    }
    ConfigureUsbDlg dlg;
    dlg.title = "Setup USB Communication";
    dlg.setSerialNumbers(devices, serial);
    bool alt = false;
    dlg.altFreqShown = altFreqOffered(tool, alt);
    dlg.altFreq = alt;
    if (run(setupDialogHost().usb, dlg, window)) {
        tool->setStringValue(XTOOLVAL_SERIAL_NUMBER, dlg.getSerialNumber(), true);
        if (dlg.altFreqShown) tool->setBoolValue(XTOOLVAL_USE_ALT_FREQ, dlg.altFreq, true);
    }
    return true;  // shown, whatever closed it
}

bool setupVdbComm(ISetupWindow* window, XDebugTool* tool) {
    if (!window || !tool) return false;
    ConfigureVDBDialog dlg(tool);
    return run(setupDialogHost().vdb, dlg, window);
}

bool setupEthernetVeylComm(ISetupWindow* window, XDebugTool* tool) {
    if (!window || !tool) return false;
    CoreRef core;
    ConfigureEthernetVeylDlg dlg("Setup Ethernet Veyl Communication", tool, core->getDebugToolRegistry(),
                                 core->getCpuRegistry()->getFamilyNumber());
    return run(setupDialogHost().ethernetVeyl, dlg, window);
}

bool setupDebugToolComm(ISetupWindow* window, XDebugTool* tool) {
    if (!tool) return false;
    switch (tool->getKind()) {
        case 0: return setupSerialComm(window, tool);
        case 1:
        case 6:
        case 8: return setupTcpipComm(window, tool);
        case 2:
        case 7:
        case 9:
        case 10:
        case 12: return setupUsbComm(window, tool);
        case 4: return setupVdbComm(window, tool);
        case 5: return setupEthernetVeylComm(window, tool);
        default: return false;  // the simulator, the flash ISP and unknown kinds
    }
}

// The name the user gives the project's copy of an installed target in the
// Save settings dialog, which opens on the project's folder (the target's
// own without a project; that folder is left in `folder`); "" when the
// dialog is cancelled or left without a name.
namespace {
std::string askCopyName(ISetupWindow* window, Project* project, XtTarget* target, XtTargetRegistry* targets,
                        std::string& folder) {
    if (project) folder = project->getDirectory(true);
    else targets->getTargetDirectory(target->getName(), folder);
    TargetSaveDlg save(folder, target->getName());
    if (!run(setupDialogHost().targetSave, save, window)) return "";
    return save.getTargetName();
}
}  // namespace

// ---------------------------------------------------------------------------
bool setupVexaTarget(ISetupWindow* window, Project* project, XtTarget* target) {
    if (!window || !target) return false;
    DriverInitializationDlg dlg(target);
    if (!run(setupDialogHost().vexaTarget, dlg, nullptr) || !dlg.isModified()) return false;
    if (!isInstalledTarget(target)) {
        dlg.storeToTarget(target);
        return true;
    }
    // A default target is read-only: the settings go into a copy in the
    // project, which then becomes the project's target.
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    std::string folder;
    const std::string name = askCopyName(window, project, target, targets, folder);
    if (name.empty()) return true;
    if (!project) return false;
    const bool copied = targets->copyTarget(name, folder, target, false);
    if (XtTarget* copy = copied ? targets->getTarget(name) : nullptr) {
        dlg.storeToTarget(copy);
        copy->save(true);
    }
    if (copied) window->postSelectTarget(name);
    return copied;
}

bool setupIntoTarget(ISetupWindow* window, Project* project, XtTarget* target,
                     const std::function<bool(XtTarget*)>& setup) {
    if (!target || !setup) return false;
    if (!isInstalledTarget(target)) return setup(target);
    XtTarget scratch(target->getFilePath());
    if (!scratch.isValid()) return false;
    std::string cpuName;
    if (XCpu* cpu = target->getCpu()) cpu->getStringValue(XVAL_CPU, cpuName);
    scratch.bindCpu(cpuName);
    // Only a real edit counts: reading copies the CPU's values into the
    // scratch, and a dialog writes back what it showed.
    if (!setup(&scratch)) return false;
    if (!scratch.isEdited()) return true;
    CoreRef core;
    XtTargetRegistry* targets = core->getTargetRegistry();
    std::string folder;
    const std::string name = askCopyName(window, project, target, targets, folder);
    if (name.empty() || !project) return false;
    bool copied = false;
    if (XuString::equalsNoCase(name, target->getName())) {
        // The copy keeps the default's name: the registry moves the name to
        // the project folder's file, which then takes the scratch's settings.
        XtTarget* copy = targets->copyTarget(name, folder, target, false) ? targets->getTarget(name) : nullptr;
        copied = copy &&
                 modelpath::isSameFile(modelpath::directoryOf(copy->getFilePath()), modelpath::folder(folder)) &&
                 scratch.saveIn(folder) && copy->load(copy->getFilePath());
    } else {
        copied = targets->copyTarget(name, folder, &scratch, false);
        if (XtTarget* copy = copied ? targets->getTarget(name) : nullptr) copy->save(true);
    }
    if (copied && window) window->postSelectTarget(name);
    return copied;
}

// The Morva set-up lives beside its dialogs.

namespace {

// The Tirra emulator set-up over the installation's tables. Its inputs and
// outputs live in the target where the target has a place for them: the
// emulator tables are keyed by the CPU name, the voltage number is the
// target voltage in tenths of a volt and the clock text is the target clock
// in megahertz. The package choice has no place in a target and is kept by
// the dialog only.
bool setupTirraIce(XtTarget* target, const std::string& cpu) {
    ConfigureTirraIceDlg dlg(cpu);
    dlg.emulatorName = cpu;
    std::string voltage;
    if (target->getStringValue(XVAL_VOLTAGE, voltage) && !voltage.empty())
        dlg.voltageNumber = static_cast<int>(std::lround(std::strtod(voltage.c_str(), nullptr) * 10));
    int frequency = 0;
    if (target->getIntValue(XVAL_FREQUENCY, frequency) && frequency > 0) {
        dlg.clockText = megahertzText(frequency, "%6.3f");
        dlg.clockText.erase(0, dlg.clockText.find_first_not_of(' '));
    }
    const int voltageBefore = dlg.voltageNumber;
    const std::string clockBefore = dlg.clockText;
    if (!run(setupDialogHost().tirraIce, dlg, nullptr)) return false;
    if (dlg.voltageNumber != voltageBefore) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", dlg.voltageNumber / 10.0);
        target->setStringValue(XVAL_VOLTAGE, text, true);
    }
    if (dlg.clockText != clockBefore)
        target->setIntValue(XVAL_FREQUENCY, int(megahertzTextToHertz(dlg.clockText)), true);
    return true;
}

}  // namespace

namespace {

bool runTirraSetup(XtTarget* target) {
    std::string family, cpuName;
    target->getStringValue(XVAL_CPU_FAMILY, family);
    target->getStringValue(XVAL_CPU, cpuName);
    if (XuString::equalsNoCase(family, "PellaTirra")) return setupTirraIce(target, cpuName);
    CoreRef core;
    XCpu* cpu = core->getCpuRegistry()->getCpu(cpuName);
    if (cpu && cpu->hasClockFrequencies()) {
        ConfigureKelbFreqDlg dlg(target);
        return run(setupDialogHost().kelbFreq, dlg, nullptr);
    }
    if (cpu && cpu->hasInternalClock()) {
        ConfigureIceWInternalFreq dlg(target);
        return run(setupDialogHost().iceWInternalFreq, dlg, nullptr);
    }
    ConfigureIceWFreq dlg(target);
    return run(setupDialogHost().iceWFreq, dlg, nullptr);
}

bool runPellaSetup(ISetupWindow* window, XtTarget* target) {
    ConfigurePellaICEDlg dlg(target);
    // The option bits of the OTP device named like the CPU, when it has
    // user options and the device database describes it.
    XCpu* cpu = target->getCpu();
    if (cpu && cpu->hasUserOptions()) {
        CoreRef core;
        OptionBitsSpec spec;
        if (core->getOtpRegistry()->getOtpConfig()->getCpuDeviceInfo(cpu, spec, ""))
            for (const XCpuOptionBit& bit : spec.optionBits) dlg.optionBitNames.push_back(bit.description);
    }
    return run(setupDialogHost().pellaIce, dlg, window);
}

}  // namespace

bool setupTirraTarget(ISetupWindow* window, Project* project, XtTarget* target) {
    return setupIntoTarget(window, project, target, [](XtTarget* t) { return runTirraSetup(t); });
}

bool setupPellaTarget(ISetupWindow* window, Project* project, XtTarget* target) {
    return setupIntoTarget(window, project, target, [window](XtTarget* t) { return runPellaSetup(window, t); });
}

bool setupTargetOfFamily(ISetupWindow* window, Project* project, XtTarget* target, const std::string& cpu) {
    if (!target) return false;
    CoreRef core;
    target->bindCpu(cpu);
    std::string family;
    target->getStringValue(XVAL_CPU_FAMILY, family);
    bool result = false;
    switch (core->getCpuRegistry()->getFamilyNumber()) {
        case 0: result = setupTirraTarget(window, project, target); break;
        case 1: result = setupVexaTarget(window, project, target); break;
        case 2: result = setupPellaTarget(window, project, target); break;
        case 3: result = setupMorvaTarget(window, project, target); break;
        default: {
            char text[256];
            std::snprintf(text, sizeof text, kInvalidFamilyName, family.c_str());
            core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
        }
    }
    target->bindCpu("");
    return result;
}
