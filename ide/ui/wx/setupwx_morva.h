// The windows of the Morva family's "Configure Target": the clock with the
// chip selects, bus width and flash settings for parts with an external
// bus, and the clock alone for parts without. Thin views over the
// presenters in ide/ui/setup/morvatargetdlg.h.
#pragma once

// Registers the windows as the host of the Morva set-up.
void installMorvaSetupDialogs();
