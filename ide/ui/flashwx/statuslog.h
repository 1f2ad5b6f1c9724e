// The status logs of the flash tools' windows.
#pragma once
#include <wx/string.h>

#include <string>

// A log's "\r\n" line ends as the text control shows them.
inline wxString logText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text)
        if (c != '\r') shown += c;
    return wxString::FromUTF8(shown);
}
