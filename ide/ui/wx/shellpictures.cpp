// The shell's own small pictures, drawn here as pixel maps.
#include "shellpictures.h"

#include "listboxeditor.h"

namespace {

// clang-format off
const char* const kNewPicture[] = {
    "16 15 5 1",
    "  c None",
    ". c #505050",
    "+ c #FFFFFF",
    "# c #B8B8B8",
    "@ c #1E8C32",
    "  ........      ",
    "  .++++++..     ",
    "  .++++++.#.    ",
    "  .++++++....   ",
    "  .+++++++++.   ",
    "  .++++@++++.   ",
    "  .++++@++++.   ",
    "  .++@@@@@++.   ",
    "  .++++@++++.   ",
    "  .++++@++++.   ",
    "  .+++++++++.   ",
    "  .+++++++++.   ",
    "  ...........   ",
    "                ",
    "                ",
};
// An XPM picture as text: the first string gives 16 columns, 15 rows, 2 colours and 1 character a
// pixel, then come the colours and the rows. An edit must keep the counts true: 2 colour strings,
// 15 rows, 16 characters in each row. The colour None leaves the button's face showing through.
const char* const kDeletePicture[] = {
    "16 15 2 1",
    "  c None",
    "r c #C8201E",
    "                ",
    "  rr       rr   ",
    "  rrr     rrr   ",
    "   rrr   rrr    ",
    "    rrr rrr     ",
    "     rrrrr      ",
    "      rrr       ",
    "     rrrrr      ",
    "    rrr rrr     ",
    "   rrr   rrr    ",
    "  rrr     rrr   ",
    "  rr       rr   ",
    "                ",
    "                ",
    "                ",
};
// A head widening from 1 to 11 pixels over six rows, then a shaft 5 wide over six more.
const char* const kUpPicture[] = {
    "16 15 2 1",
    "  c None",
    "b c #2060B0",
    "                ",
    "       b        ",
    "      bbb       ",
    "     bbbbb      ",
    "    bbbbbbb     ",
    "   bbbbbbbbb    ",
    "  bbbbbbbbbbb   ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "                ",
    "                ",
};
// The Move Up rows in reverse order, within the same blank border, so a change to one arrow needs
// its mirror here.
const char* const kDownPicture[] = {
    "16 15 2 1",
    "  c None",
    "b c #2060B0",
    "                ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "     bbbbb      ",
    "  bbbbbbbbbbb   ",
    "   bbbbbbbbb    ",
    "    bbbbbbb     ",
    "     bbbbb      ",
    "      bbb       ",
    "       b        ",
    "                ",
    "                ",
};
// clang-format on

}  // namespace

// Each call reads the XPM text into a new bitmap. A new picture needs both its array and a case
// here; an id that reaches the default gives a bitmap whose IsOk() is false.
wxBitmap shellPicture(int resourceId) {
    switch (resourceId) {
        case IDB_LBE_NEW: return wxBitmap(kNewPicture);
        case IDB_LBE_DELETE: return wxBitmap(kDeletePicture);
        case IDB_LBE_UP: return wxBitmap(kUpPicture);
        case IDB_LBE_DOWN: return wxBitmap(kDownPicture);
        default: return wxBitmap();
    }
}
