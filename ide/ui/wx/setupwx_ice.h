// The windows of the emulator families' target set-up: the Tirra clock
// dialogs ("System Clocks Used in The Application" and the two "Setup
// Target" clock choices), the Tirra emulator set-up and the Pella "Configure
// Target". Each is a thin view over its presenter in ide/ui/setup.
#pragma once

// Registers the windows as the set-up's host for these dialogs.
void installIceSetupDialogs();
