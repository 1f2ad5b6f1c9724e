// The tool-bar buttons' pictures: the desktop theme's icons where it has one
// for the command, else a small drawn sign.
#include "icons.h"

#include <wx/artprov.h>
#include <wx/dcmemory.h>

#include "commandtable.h"

namespace {

// Turns a command id into a tool-bar picture. A switch over the ids picks either a stock image
// from wxArtProvider or a sign painted by drawn(), both asked for at 16 by 16, and commandBitmap()
// enlarges the result when another size is wanted. The values below choose the shape in drawn();
// those without a case of their own there share one shape, a rounded square with letters on it,
// and are told apart by the letters and colour passed along.
enum class Sign {
    Build,
    Rebuild,
    Compile,
    Stop,
    Go,
    Breakpoint,
    BreakpointHollow,
    BreakpointCross,
    Reset,
    Connect,
    Download,
    Verify,
    StepInto,
    StepOver,
    StepOut,
    RunToCursor,
    Pause,
    SetNext,
    Window,
    Command,
    Bookmark,
    Letter
};

// The letters are used only by the default case, which reads letters[1] and so needs at least one
// character; the signs with a shape of their own ignore them.
wxBitmap drawn(Sign sign, const char* letters, const wxColour& colour) {
    const int s = 16;
    // The background colour that the mask later turns transparent. A sign must not be drawn in
    // exactly this colour, or those dots would vanish.
    const wxColour key(255, 0, 255);
    // A fixed depth of 24 bits stores the key colour exactly, so the mask can find it again.
    wxBitmap bitmap(s, s, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(key));
    dc.Clear();
    // 100 would leave the colour unchanged, so 70 gives an outline darker than the filling.
    dc.SetPen(wxPen(colour.ChangeLightness(70), 1));
    dc.SetBrush(wxBrush(colour));
    switch (sign) {
        case Sign::Go: {
            const wxPoint p[] = {{4, 2}, {13, 8}, {4, 14}};
            dc.DrawPolygon(3, p);
            break;
        }
        case Sign::Stop: dc.DrawRectangle(3, 3, 10, 10); break;
        case Sign::Pause:
            dc.DrawRectangle(3, 3, 4, 10);
            dc.DrawRectangle(9, 3, 4, 10);
            break;
        case Sign::Breakpoint: dc.DrawCircle(8, 8, 5); break;
        case Sign::BreakpointHollow:
            // Without a filling the key colour stays inside the ring, so the middle becomes
            // transparent too.
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.SetPen(wxPen(colour, 2));
            dc.DrawCircle(8, 8, 5);
            break;
        case Sign::BreakpointCross:
            // The circle comes first, so that the black cross lies on top of it.
            dc.DrawCircle(8, 8, 5);
            dc.SetPen(wxPen(*wxBLACK, 2));
            dc.DrawLine(3, 3, 13, 13);
            dc.DrawLine(13, 3, 3, 13);
            break;
        default: {
            dc.DrawRoundedRectangle(1, 1, 14, 14, 3);
            // Two letters get the smaller font so that they fit the square; a single one can be
            // larger.
            dc.SetFont(wxFontInfo(letters[1] ? 6 : 8).Bold());
            dc.SetTextForeground(*wxWHITE);
            const wxSize t = dc.GetTextExtent(letters);
            // Centres the text by its measured size: one 9 wide starts at (16 - 9) / 2 = 3.
            dc.DrawText(letters, (s - t.x) / 2, (s - t.y) / 2);
            break;
        }
    }
    // The bitmap has to be released from the device context before it is used to build the mask.
    dc.SelectObject(wxNullBitmap);
    // The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, key));
    return bitmap;
}

// When no art provider knows the id, the result is an invalid bitmap, which commandBitmap() hands
// on unchanged.
wxBitmap art(const wxArtID& id) { return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(16, 16)); }

}  // namespace

static wxBitmap smallCommandBitmap(int command);

wxBitmap commandBitmap(int command, int size) {
    const wxBitmap small = smallCommandBitmap(command);
    // An invalid picture has no image to convert, so it is returned as it is, whatever the size
    // asked for.
    if (size == 16 || !small.IsOk()) return small;
    // The large buttons are the small pictures with each dot made bigger:
    // sharp edges, and one drawing for both sizes.
    return wxBitmap(small.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_NEAREST));
}

static wxBitmap smallCommandBitmap(int command) {
    const wxColour blue(40, 90, 180), green(30, 150, 60), red(200, 40, 40), grey(110, 110, 110), amber(200, 140, 20);
    switch (command) {
        case ID_FILE_NEW: return art(wxART_NEW);
        case ID_FILE_OPEN: return art(wxART_FILE_OPEN);
        case ID_FILE_SAVE: return art(wxART_FILE_SAVE);
        case ID_FILE_SAVE_ALL: return art(wxART_FILE_SAVE_AS);
        case ID_EDIT_CUT: return art(wxART_CUT);
        case ID_EDIT_COPY: return art(wxART_COPY);
        case ID_EDIT_PASTE: return art(wxART_PASTE);
        case ID_EDIT_DELETE_SELECTION: return art(wxART_DELETE);
        case ID_FILE_PRINT: return art(wxART_PRINT);
        case ID_VIEW_WORKSPACE: return drawn(Sign::Window, "W", grey);
        case ID_VIEW_OUTPUT: return drawn(Sign::Window, "O", grey);
        // Colours group the drawn signs: blue for compiling and building, amber for connecting,
        // downloading, verifying and resetting, green for going, stepping and setting the next
        // statement, grey for the windows.
        case ID_BUILD_COMPILE: return drawn(Sign::Compile, "C", blue);
        case ID_BUILD_BUILD: return drawn(Sign::Build, "B", blue);
        case ID_BUILD_REBUILD_ALL: return drawn(Sign::Rebuild, "R", blue);
        case ID_BUILD_STOP: return drawn(Sign::Stop, "", red);
        case ID_DEBUG_CONNECT: return drawn(Sign::Connect, "CT", amber);
        case ID_DEBUG_DOWNLOAD: return drawn(Sign::Download, "DL", amber);
        case ID_DEBUG_VERIFY: return drawn(Sign::Verify, "VD", amber);
        case ID_DEBUG_RESET: return drawn(Sign::Reset, "RS", amber);
        case ID_DEBUG_GO: return drawn(Sign::Go, "", green);
        case ID_DEBUG_BREAK: return drawn(Sign::Pause, "", blue);
        // The same square as for stopping a build, told apart only by its colour.
        case ID_DEBUG_STOP: return drawn(Sign::Stop, "", grey);
        case ID_DEBUG_RUN_TO_CURSOR: return drawn(Sign::RunToCursor, "RC", green);
        case ID_DEBUG_STEP_INTO: return drawn(Sign::StepInto, "SI", green);
        case ID_DEBUG_STEP_OVER: return drawn(Sign::StepOver, "SO", green);
        case ID_DEBUG_STEP_OUT: return drawn(Sign::StepOut, "SU", green);
        case ID_DEBUG_SET_NEXT: return drawn(Sign::SetNext, "NI", green);
        case ID_DEBUG_BREAKPOINT: return drawn(Sign::Breakpoint, "", red);
        // The breakpoint commands differ by shape and colour: a filled red disc for the breakpoint
        // itself, a red ring for enabling, a grey ring for disabling all, and a crossed disc for
        // removing all.
        case ID_DEBUG_ENABLE_BREAKPOINT: return drawn(Sign::BreakpointHollow, "", red);
        case ID_DEBUG_DISABLE_ALL_BREAKPOINTS: return drawn(Sign::BreakpointHollow, "", grey);
        case ID_DEBUG_REMOVE_ALL_BREAKPOINTS: return drawn(Sign::BreakpointCross, "", red);
        case ID_FIND_IN_FILES: return art(wxART_FIND);
        case ID_COMMAND_RUN: return drawn(Sign::Go, "", blue);
        case ID_COMMAND_STOP: return drawn(Sign::Stop, "", red);
        case ID_TOGGLE_BOOKMARK: return drawn(Sign::Bookmark, "B", blue);
        case ID_NEXT_BOOKMARK: return drawn(Sign::Bookmark, "B>", blue);
        case ID_PREVIOUS_BOOKMARK: return drawn(Sign::Bookmark, "<B", blue);
        case ID_REMOVE_ALL_BOOKMARKS: return drawn(Sign::Bookmark, "BX", red);
        case ID_DEBUG_WINDOW_REGISTERS: return drawn(Sign::Window, "R", grey);
        case ID_DEBUG_WINDOW_SFR: return drawn(Sign::Window, "SF", grey);
        case ID_DEBUG_WINDOW_CLOCK: return drawn(Sign::Window, "CK", grey);
        case ID_DEBUG_WINDOW_MEMORY: return drawn(Sign::Window, "M", grey);
        case ID_DEBUG_WINDOW_WATCH: return drawn(Sign::Window, "W", grey);
        case ID_DEBUG_WINDOW_LOCALS: return drawn(Sign::Window, "L", grey);
        case ID_DEBUG_WINDOW_CALL_STACK: return drawn(Sign::Window, "CS", grey);
        case ID_DEBUG_WINDOW_SYMBOLS: return drawn(Sign::Window, "SY", grey);
        case ID_DEBUG_WINDOW_DISASSEMBLY: return drawn(Sign::Window, "D", grey);
        case ID_DEBUG_WINDOW_UART: return drawn(Sign::Window, "U", grey);
        case ID_DEBUG_WINDOW_TRACE: return drawn(Sign::Window, "T", grey);
        // An id without a case still gets a valid picture, so a new command shows a question mark
        // until it is given one here.
        default: return drawn(Sign::Letter, "?", grey);
    }
}
