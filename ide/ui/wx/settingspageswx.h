// The windows of the linker, kernel and peripheral-library pages of the
// Project Settings dialog: panels over their presenters with the lists and
// trees those pages need beside plain check boxes and fields.
#pragma once
#include "projectsettingswx.h"

// The window of a page this file knows, or null for any other page.
SettingsPageWindow* makeFeatureSettingsPageWindow(wxWindow* parent, ToolSettingsPage& page);
// Registers the linker, kernel and library pages and the directives
// dialog's window.
void installFeatureSettingsPages();
