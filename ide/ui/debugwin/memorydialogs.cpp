/*
 * Checks what the user typed into the fill, save and load dialogs and leaves the result in their
 * public members. A caller sets limits and digit counts, calls the prepare step and initDialog,
 * forwards the choices and reads the members after onOk returns true. A false return means a
 * message went to the message sink and the dialog stays open. Addresses go through parseHexField,
 * which also rewrites them in upper case.
 */
#include "memorydialogs.h"

#include <cctype>

#include "xcoreconfig.h"

void routeDialogMessage(const std::string& text, int kind) {
    if (!XCoreConfig::exists()) return;
    CoreRef core;
    core->getPromptRouter()->showMessage(text, kind);
}

// Leading zeros do not count toward the limit: "0000012345678" is read as 12345678, while
// "123456789" is refused. On failure the text may be upper-cased in part and value holds the
// digits read so far, so look at value only after true.
bool parseHexField(std::string& text, uint32_t& value) {
    value = 0;
    int significant = 0;
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        if (significant || digit) ++significant;
        // Beyond eight digits the address would wrap: refuse it rather than
        // act on a different address.
        if (significant > 8) return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

uint32_t largestOfDigits(int digits) {
    if (digits <= 0) return 0;
    // Eight digits need their own case, because shifting a 32-bit value by 32 is undefined. Four
    // digits give (1 << 16) - 1 = 0xFFFF.
    if (digits >= 8) return 0xFFFFFFFFu;
    return (1u << (4 * digits)) - 1;
}

namespace {

const char* const kRangeError = "Address range selected not valid.";

bool rangeValid(std::string& start, std::string& end, uint32_t low, uint32_t high) {
    uint32_t s = 0, e = 0;
    // Both texts are parsed before either result is tested, so the end text is upper-cased even
    // when the start is bad. The limits are inclusive and start may equal end.
    const bool startOk = parseHexField(start, s);
    const bool endOk = parseHexField(end, e);
    return startOk && endOk && s >= low && e <= high && s <= e;
}

// A strictly decimal, positive count (the edit holds at most 8 characters).
bool parsePositive(const std::string& text, int& out) {
    // Nine digits give at most 999999999, which fits a 32-bit long and int, so the sum below
    // cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // "000" passes the digit test and is refused here. out is written only on success, which
    // choosePerLine relies on.
    if (v <= 0) return false;
    out = static_cast<int>(v);
    return true;
}

std::string zeros(int digits) { return std::string(static_cast<size_t>(digits > 0 ? digits : 1), '0'); }

}  // namespace

XPromptFileFilters memoryFileFilters(int format) {
    XPromptFileFilters f;
    if (format == 1) f.push_back({"Intel Hex Files (*.hex)", "*.hex"});
    else if (format == 2) f.push_back({"Binary Files (*.bin)", "*.bin"});
    else f.push_back({"Text Files (*.txt)", "*.txt"});
    f.push_back({"All Files (*.*)", "*.*"});
    return f;
}

// --- Fill Memory ---

FillMemoryDlg::FillMemoryDlg() { buildPresets(); }

void FillMemoryDlg::buildPresets() {
    // 0 stands for "not set". The constructor already fills the limit from four digits, so a
    // caller that changes addressDigits sets highLimit as well, or zeroes it before calling again.
    if (highLimit == 0) highLimit = largestOfDigits(addressDigits);
    const size_t n = static_cast<size_t>(valueDigits > 0 ? valueDigits : 1);
    presetValues[kFF] = std::string(n, 'F');
    presetValues[k7F] = "7" + std::string(n - 1, 'F');
    presetValues[k00] = std::string(n, '0');
}

void FillMemoryDlg::initDialog() {
    if (fillValue == presetValues[kFF]) m_checked = kFF;
    else if (fillValue == presetValues[k00]) m_checked = k00;
    else if (fillValue == presetValues[k7F]) m_checked = k7F;
    else m_checked = kOther;
}

void FillMemoryDlg::chooseButton(int id) {
    if (id >= kFF && id <= kOther) m_checked = id;
}

bool FillMemoryDlg::onOk() {
    const bool other = m_checked == kOther;
    fillValue = other ? otherValueText : presetValues[m_checked];
    if (!rangeValid(startText, endText, lowLimit, highLimit)) {
        message(kRangeError, XPROMPT_ERROR);
        return false;
    }
    if (other) {
        uint32_t ignored = 0;
        if (otherValueText.empty() || !parseHexField(otherValueText, ignored)) {
            message("Value selected not valid.", XPROMPT_ERROR);
            return false;
        }
        // Copied again because parseHexField has upper-cased otherValueText since the first copy:
        // "a5" is handed back as "A5".
        fillValue = otherValueText;
    }
    return true;
}

// --- Save To File ---

MemoryToFileDlg::MemoryToFileDlg() { prepare(); }

void MemoryToFileDlg::prepare() {
    if (highLimit == 0) highLimit = largestOfDigits(addressDigits);
}

void MemoryToFileDlg::initDialog() {
    if (fileFormat != kHex && fileFormat != kBinary) fileFormat = kText;
    m_otherBox = false;
    if (bytesPerLine == 8 || bytesPerLine == 16 || bytesPerLine == 32 || bytesPerLine == 64) {
        m_perLine = bytesPerLine;
    } else {
        // A count with no button of its own, say 12, selects Other and appears as text in its box.
        m_perLine = 0;
        otherBytesText = std::to_string(bytesPerLine);
        m_otherBox = true;
    }
}

void MemoryToFileDlg::chooseFormat(int format) {
    fileFormat = format == kHex || format == kBinary ? format : kText;
    if (fileFormat != kText) startText = zeros(addressDigits);
}

void MemoryToFileDlg::choosePerLine(int count) {
    if (count == 8 || count == 16 || count == 32 || count == 64) {
        m_perLine = count;
        bytesPerLine = count;
        m_otherBox = false;
        return;
    }
    m_perLine = 0;
    m_otherBox = true;
    if (otherBytesText.empty()) otherBytesText = std::to_string(bytesPerLine);
    // An unreadable text leaves bytesPerLine at its earlier value; onOk decides whether that
    // matters.
    parsePositive(otherBytesText, bytesPerLine);
}

bool MemoryToFileDlg::onOk() {
    if (fileName.empty()) {
        message("Please enter a file name.", XPROMPT_INFORMATION);
        return false;
    }
    int other = 0;
    const bool otherValid = parsePositive(otherBytesText, other);
    // The count per line matters to the text format alone, so a bad Other text does not stop a hex
    // or binary save.
    if (fileFormat == kText && m_perLine == 0 && !otherValid) {
        message("Invalid selection for bytes per line.", XPROMPT_INFORMATION);
        return false;
    }
    if (!rangeValid(startText, endText, lowLimit, highLimit)) {
        message(kRangeError, XPROMPT_ERROR);
        return false;
    }
    if (m_perLine == 0 && otherValid) bytesPerLine = other;
    return true;
}

XPromptFileFilters MemoryToFileDlg::browseFilters() const { return memoryFileFilters(fileFormat); }

// --- Load From File ---

FileToMemoryDlg::FileToMemoryDlg() { computeLimit(); }

void FileToMemoryDlg::computeLimit() {
    if (highLimit == 0) highLimit = largestOfDigits(addressDigits);
}

void FileToMemoryDlg::chooseFormat(int format) {
    fileFormat = format == 1 || format == 2 ? format : 0;
    if (fileFormat == 1) startText = zeros(addressDigits);
}

bool FileToMemoryDlg::onOk() {
    if (fileName.empty()) {
        message("Please enter a file name.", XPROMPT_ERROR);
        return false;
    }
    uint32_t start = 0;
    // Only the start can be checked, as the length of the file's data is not known here.
    if (!parseHexField(startText, start) || start < lowLimit || start > highLimit) {
        message(kRangeError, XPROMPT_ERROR);
        return false;
    }
    return true;
}

XPromptFileFilters FileToMemoryDlg::browseFilters() const { return memoryFileFilters(fileFormat); }
