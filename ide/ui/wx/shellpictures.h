// The pictures of the shell's controls, by resource id: the list editors'
// header buttons New (20516), Delete (20517), Move Up (20518) and Move Down
// (20519), which icon buttons (ButtonEx) show as well.
#pragma once
#include <wx/bitmap.h>

// An invalid bitmap for an id without a picture.
wxBitmap shellPicture(int resourceId);
