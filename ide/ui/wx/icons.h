// The tool-bar buttons' pictures, by command id.
#pragma once
#include <wx/bitmap.h>

wxBitmap commandBitmap(int command);
