// The Flash Loader window.
#pragma once

class FlashLoaderDlg;
class wxWindow;

// Shows the window over a dialog whose settings are read (initDialog) until
// it closes.
void runFlashLoaderWindow(wxWindow* parent, FlashLoaderDlg& dialog);
