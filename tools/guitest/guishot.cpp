// guishot FILE.png: saves a picture of the whole X screen, for scripts that
// drive the IDE on a virtual display.
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/image.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: guishot FILE.png\n");
        return 2;
    }
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "guishot: cannot open the display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    int status = 1;
    {
        wxScreenDC screen;
        const wxSize size = screen.GetSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
        }
        status = bitmap.ConvertToImage().SaveFile(wxString::FromUTF8(argv[1]), wxBITMAP_TYPE_PNG) ? 0 : 1;
    }
    wxEntryCleanup();
    return status;
}
