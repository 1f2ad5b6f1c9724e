// The windows of target and debug-tool set-up: the Debugger page of Project
// Settings, the Vexa "Configure Target" dialog, "Save settings" and the
// connection dialogs of serial, TCP/IP, USB and Ethernet cable tools. Each
// is a thin view over its presenter in ide/ui/setup.
#pragma once
#include <string>

#include "projectsettingswx.h"

class DebuggerPage;

// The window of the Debugger page, or null for any other page.
SettingsPageWindow* makeSetupSettingsPageWindow(wxWindow* parent, ToolSettingsPage& page);
class WizardPageBase;
// The window of the wizard's target and debug-tool page, or null for any
// other page.
wxPanel* makeSetupWizardPageWindow(wxWindow* parent, WizardPageBase& page);
// Registers the Debugger page and the set-up dialogs' windows as their host.
void installSetupDialogs();
struct TargetFlashSettings;
// Runs "Target Flash Settings" for the CPU over the record; true when it
// ended with OK and changed the record.
bool runTargetFlashSettings(wxWindow* parent, const std::string& cpu, TargetFlashSettings& record);
