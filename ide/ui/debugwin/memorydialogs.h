// The dialogs of the memory windows' actions as plain presenters: Fill
// Memory, Save To File and Load From File collect and check hexadecimal
// texts (the caller sets their members, shows them and reads them back
// after OK); the Show CRC dialog checks a flash range and asks the target
// for its CRC; the checksum dialog sums the data bytes of an Intel hex
// file. The wx views show the members and call the handlers below.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "xpromptrouter.h"

// Where the dialogs' messages go (text, XPROMPT_* kind); the prompt router
// unless a caller sets another.
using DialogMessageSink = std::function<void(const std::string& text, int kind)>;
void routeDialogMessage(const std::string& text, int kind);

// Upper-cases text in place; true when it holds only hexadecimal digits (an
// empty text counts as 0) and fits 32 bits.
bool parseHexField(std::string& text, uint32_t& value);
// The largest number of `digits` hexadecimal digits (0xFFFF for 4).
uint32_t largestOfDigits(int digits);

class FillMemoryDlg {
public:
    enum : int { kFF = 1201, k7F = 1202, k00 = 1203, kOther = 1204 };

    FillMemoryDlg();

    std::string otherValueText = "00";
    std::string startText = "00";
    std::string endText = "00";
    int addressDigits = 4;
    int valueDigits = 2;
    uint32_t lowLimit = 0;
    uint32_t highLimit = 0;
    std::string fillValue = "FF";
    std::map<int, std::string> presetValues;
    DialogMessageSink message = routeDialogMessage;

    void buildPresets();
    // Checks the button of the remembered value and enables the Other box
    // with it.
    void initDialog();
    void chooseButton(int id);
    int checkedButton() const { return m_checked; }
    bool otherBoxEnabled() const { return m_checked == kOther; }
    // True: the dialog ends with OK; otherwise a message was shown.
    bool onOk();

private:
    int m_checked = kFF;
};

class MemoryToFileDlg {
public:
    enum : int { kText = 0, kHex = 1, kBinary = 2 };

    MemoryToFileDlg();

    std::string fileName;
    std::string endText;
    std::string startText;
    std::string otherBytesText;
    int fileFormat = kHex;
    int addressDigits = 4;
    uint32_t lowLimit = 0;
    uint32_t highLimit = 0;
    int bytesPerLine = 8;
    DialogMessageSink message = routeDialogMessage;

    void prepare();
    void initDialog();
    void chooseFormat(int format);
    // 8, 16, 32 or 64; 0 for Other.
    void choosePerLine(int count);
    int checkedPerLine() const { return m_perLine; }
    bool otherBoxEnabled() const { return m_otherBox; }
    bool startBoxEnabled() const { return fileFormat != kBinary; }
    bool bytesGroupEnabled() const { return fileFormat == kText; }
    bool onOk();

    std::string browseTitle() const { return "File Name to Download"; }
    XPromptFileFilters browseFilters() const;
    void setChosenFile(const std::string& path) { fileName = path; }

private:
    int m_perLine = 8;
    bool m_otherBox = false;
};

class FileToMemoryDlg {
public:
    FileToMemoryDlg();

    std::string fileName;
    std::string startText = "00";
    int fileFormat = 1;
    int addressDigits = 4;
    uint32_t lowLimit = 0;
    uint32_t highLimit = 0;
    DialogMessageSink message = routeDialogMessage;

    void computeLimit();
    void initDialog() {}
    void chooseFormat(int format);
    // Intel hex files carry their own addresses.
    bool startBoxEnabled() const { return fileFormat != 1; }
    bool onOk();

    std::string browseTitle() const { return "File Name to Upload"; }
    XPromptFileFilters browseFilters() const;
    void setChosenFile(const std::string& path) { fileName = path; }
};

// The filter of a memory file dialog: the format's own, then all files.
XPromptFileFilters memoryFileFilters(int format);
