// The wx windows of the shell's Help menu: the help book's viewer, the
// hot-key list and the About box, installed as the help browser's viewer
// maker and as the makers of their commands.
#pragma once

void installShellWindows();
