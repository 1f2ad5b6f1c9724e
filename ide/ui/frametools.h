// The Tools menu's programming and utility commands and the frame's way of
// opening a file in the program the desktop associates with it.
//
// The dialogs these commands run belong to other parts of the IDE and come
// through their makers (uiseams.h). The trigger-event dialogs are made by
// family: their makers are registered under their dialog templates below
// and answer IDOK when they ended with OK and changed the events. The CRC
// dialog's maker finds its memory space in DialogAnswer::text, the CRC
// block's address in DialogAnswer::address and "no debug session" in
// DialogAnswer::flag.
#pragma once
#include <string>

enum : int {
    DIALOG_TIRRA_EVENTS = 400,   // family 0's trigger events
    DIALOG_PELLA_EVENTS = 3925,  // family 2's trigger events
};

// The show commands of openWithShell are the platform's (SW_SHOWNORMAL ...);
// the desktop chooses how the program shows.
//
// Opens a file or web address with the desktop's program for it (xdg-open);
// when that fails, with the program registered for HTML pages in the key
// store. A result above 32 is success.
int openWithShell(const std::string& file, int showCommand);
// The default value of a key of the key store (root: XuRegistryKey's); 0 on
// success, else an error number with the text left as it was.
int readRegistryDefault(int root, const std::string& keyPath, std::string& text);
// The program of a registered command text: leading double quotes removed,
// then up to the next double quote, or, without one, up to the first blank.
std::string programOfCommandText(const std::string& commandText);
// The key below which the key store keeps the desktop's classes.
extern const char* const kClassesRoot;  // "Software\\Classes\\"

// Starts a program of the installation's bin folder by its file name, with
// no arguments; false when it could not be started (a name holding "/" or
// "..", or no such program).
bool startBinProgram(const std::string& fileName);
