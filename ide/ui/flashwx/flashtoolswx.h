// The wx views of the flash and checksum tools: Flash Loader, Show CRC (from
// the main window and from a memory window) and Calculate File Checksum,
// registered as the makers of their commands.
#pragma once

void installFlashTools();
