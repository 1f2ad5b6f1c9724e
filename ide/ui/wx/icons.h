// The tool-bar buttons' pictures, by command id.
#pragma once
#include <wx/bitmap.h>

// size: the side in pixels, 16 for the small buttons, 32 for the large.
wxBitmap commandBitmap(int command, int size = 16);
