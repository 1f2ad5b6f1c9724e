// Tools > Customize as a window: registers the maker of the customisation
// sheet.
#pragma once

void installCustomizeWindow();
