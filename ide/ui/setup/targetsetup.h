// The set-up of targets by CPU family and of debug tools by kind, shared by
// the Debugger page of Project Settings and the new-project wizard's target
// page, and the host through which they open their dialogs.
//
// The dialogs are presenters; the host (the wx windows, or a test) runs one
// modally: it starts it (onInitDialog), lets the user work, and on OK calls
// the presenter's OK and answers true. A dialog kind without a host counts
// as cancelled.
#pragma once
#include <functional>
#include <string>

class ConfigureEthernetVeylDlg;
class ConfigureIceWFreq;
class ConfigureIceWInternalFreq;
class ConfigureKelbFreqDlg;
class ConfigurePellaICEDlg;
class ConfigureTirraIceDlg;
class ConfigureSerialDlg;
class ConfigureTcpipDlg;
class ConfigureUsbDlg;
class DriverInitializationDlg;
class Project;
class TargetCopyDialog;
class TargetSaveDlg;
class XDebugTool;
class XtTarget;

// The window that owns the set-up's dialogs and is told which target became
// the project's (the page or the wizard page).
class ISetupWindow {
public:
    virtual ~ISetupWindow() = default;
    // The toolkit window that owns the dialogs, or null.
    virtual void* ownerWindow() const = 0;
    // Posted: the target of that name is to become the project target once
    // the running handler has returned. The name travels by value.
    virtual void postSelectTarget(std::string name) = 0;
};

// The VDB set-up: an address and a port typed, kept by the dialog only.
class ConfigureVDBDialog {
public:
    explicit ConfigureVDBDialog(XDebugTool* tool) : m_tool(tool) {}
    XDebugTool* tool() const { return m_tool; }
    std::string ipText, portText;

private:
    XDebugTool* m_tool;
};

struct SetupDialogHost {
    std::function<bool(ConfigureSerialDlg&, void* owner)> serial;
    std::function<bool(ConfigureTcpipDlg&, void* owner)> tcpip;
    std::function<bool(ConfigureUsbDlg&, void* owner)> usb;
    std::function<bool(ConfigureVDBDialog&, void* owner)> vdb;
    std::function<bool(ConfigureEthernetVeylDlg&, void* owner)> ethernetVeyl;
    std::function<bool(DriverInitializationDlg&, void* owner)> vexaTarget;
    std::function<bool(TargetSaveDlg&, void* owner)> targetSave;
    std::function<bool(TargetCopyDialog&, void* owner)> targetCopy;
    // The Tirra clock dialogs, the Tirra and the Pella emulator set-ups.
    std::function<bool(ConfigureKelbFreqDlg&, void* owner)> kelbFreq;
    std::function<bool(ConfigureIceWInternalFreq&, void* owner)> iceWInternalFreq;
    std::function<bool(ConfigureIceWFreq&, void* owner)> iceWFreq;
    std::function<bool(ConfigureTirraIceDlg&, void* owner)> tirraIce;
    std::function<bool(ConfigurePellaICEDlg&, void* owner)> pellaIce;
    // The exclamation box of refusals that do not go through the prompt
    // router; none set: the prompt router's warning.
    std::function<void(const std::string& text, void* owner)> exclamation;
};
SetupDialogHost& setupDialogHost();

bool setupSerialComm(ISetupWindow* window, XDebugTool* tool);
bool setupTcpipComm(ISetupWindow* window, XDebugTool* tool);
bool setupUsbComm(ISetupWindow* window, XDebugTool* tool);
bool setupVdbComm(ISetupWindow* window, XDebugTool* tool);
bool setupEthernetVeylComm(ISetupWindow* window, XDebugTool* tool);
// By the tool's kind; false for a null tool or a kind without a set-up.
bool setupDebugToolComm(ISetupWindow* window, XDebugTool* tool);

bool setupVexaTarget(ISetupWindow* window, Project* project, XtTarget* target);
// Runs a set-up whose dialog writes into the target it is given (setup
// answers whether it closed with OK). A default target is never written:
// the dialog works on a scratch copy read from the target's file, and a
// change is saved, under the name asked through "Save settings", as a copy
// in the project folder, which then becomes the project's target.
bool setupIntoTarget(ISetupWindow* window, Project* project, XtTarget* target,
                     const std::function<bool(XtTarget*)>& setup);
bool setupTirraTarget(ISetupWindow* window, Project* project, XtTarget* target);
bool setupPellaTarget(ISetupWindow* window, Project* project, XtTarget* target);
bool setupMorvaTarget(ISetupWindow* window, Project* project, XtTarget* target);
// By the CPU registry's family number; other families are reported as
// "Invalid Family Name :: <cpuFamily>". The CPU is bound to the target for
// the set-up and unbound after it.
bool setupTargetOfFamily(ISetupWindow* window, Project* project, XtTarget* target, const std::string& cpu);

extern const char* const kInvalidFamilyName;  // "Invalid Family Name :: %s"
