// The abbreviations dialog and the expansion at the caret.
#include "abbrevdlg.h"

#include <algorithm>
#include <filesystem>

#include "edithostctrl.h"
#include "files.h"
#include "ideview.h"
#include "xinstall.h"
#include "xuinifile.h"
#include "xustring.h"

namespace vp = velmora::platform;

namespace {

const char* const kEnterExpansion =
    "Enter the Expansion.\nTo indent a block of code, precede them all with \\t character.\nTo add a blank line, use "
    "\\n character.";

bool equalNoCase(const std::string& a, const std::string& b) {
    return XuString::lowerCopy(a) == XuString::lowerCopy(b);
}

}  // namespace

bool isRefusedAbbrevChar(unsigned char c) {
    return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 96 || (c >= 123 && c <= 126);
}

std::string AbbrevDlg::getAbbrevFilePath() {
    const std::string path = TargetConf::getUserDataFolder() + "Abbrev.ini";
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return m_path = path;
    vp::makeDirectories(TargetConf::getUserDataFolder());
    const std::string shipped = installFolder(XFOLDER_CONFIG) + "Abbrev.ini";
    bool made = std::filesystem::is_regular_file(shipped, error) && vp::copyFile(shipped, path, false);
    if (!made) made = vp::writeFileAtomic(path, std::string());
    if (!made) {
        if (m_view) m_view->message(XuString::format("Unable to create File '%s'", path.c_str()), false);
        m_path.clear();
        return std::string();
    }
    return m_path = path;
}

bool AbbrevDlg::fillNames() {
    m_names.clear();
    const std::string path = getAbbrevFilePath();
    if (!path.empty()) XuIniFile(path).getSectionNames(m_names);
    std::sort(m_names.begin(), m_names.end(), [](const std::string& a, const std::string& b) {
        return XuString::lowerCopy(a) < XuString::lowerCopy(b);
    });
    if (m_view) m_view->setNames(m_names);
    return !m_names.empty();
}

bool AbbrevDlg::readExpansion(const std::string& name, std::string& text) {
    text.clear();
    const std::string path = getAbbrevFilePath();
    if (path.empty()) return false;
    std::vector<std::string> lines;
    if (!XuIniFile(path).readSection(name, lines)) return false;
    for (const std::string& line : lines) text += line + "\r\n";
    return true;
}

bool AbbrevDlg::writeExpansion(const std::string& name, const std::string& text) {
    for (std::size_t at = text.find(';'); at != std::string::npos; at = text.find(';', at + 1))
        if (at == 0 || text[at - 1] == '\n') {
            if (m_view) m_view->message("Lines starting with Semicolon ';' will not be added.", false);
            break;
        }
    const std::string path = getAbbrevFilePath();
    if (path.empty()) return false;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    XuIniFile file(path);
    file.deleteSection(name);
    return file.writeSection(name, lines);
}

void AbbrevDlg::loadAbbreviations() {
    if (!m_view || getAbbrevFilePath().empty()) return;
    if (fillNames()) {
        m_view->selectName(0);
        std::string text;
        readExpansion(m_names[0], text);
        m_view->setExpansionText(text);
        m_view->enableButton(ABBREV_BUTTON_ADD, false);
        m_view->enableButton(ABBREV_BUTTON_REMOVE, true);
        m_view->enableButton(ABBREV_BUTTON_INSERT, sourceViewActive());
    } else {
        m_view->selectName(-1);
        m_view->setExpansionText(std::string());
        m_view->enableButton(ABBREV_BUTTON_ADD, true);
        m_view->enableButton(ABBREV_BUTTON_REMOVE, false);
        m_view->enableButton(ABBREV_BUTTON_INSERT, false);
    }
    expansionModified = false;
    m_view->enableButton(ABBREV_BUTTON_SAVE, false);
    m_view->focusName();
}

void AbbrevDlg::onListOpened() {
    if (!m_view) return;
    m_view->enableButton(ABBREV_BUTTON_REMOVE, false);
    m_view->enableButton(ABBREV_BUTTON_INSERT, false);
    m_view->enableButton(ABBREV_BUTTON_ADD, false);
    fillNames();
}

void AbbrevDlg::onListClosedWithoutSelection() {
    if (!m_view) return;
    m_view->setExpansionText(std::string());
    expansionModified = false;
    m_view->enableButton(ABBREV_BUTTON_SAVE, false);
    m_view->enableButton(ABBREV_BUTTON_INSERT, false);
    m_view->enableButton(ABBREV_BUTTON_REMOVE, false);
    m_view->enableButton(ABBREV_BUTTON_ADD, true);
}

void AbbrevDlg::onNameChosen() {
    if (!m_view) return;
    const int index = m_view->selectedName();
    std::string text;
    const bool read = index >= 0 && index < static_cast<int>(m_names.size()) && readExpansion(m_names[index], text);
    if (read) {
        m_view->setExpansionText(text);
        expansionModified = false;
        m_view->enableButton(ABBREV_BUTTON_SAVE, false);
    }
    m_view->enableButton(ABBREV_BUTTON_REMOVE, read);
    m_view->enableButton(ABBREV_BUTTON_INSERT, read && sourceViewActive());
}

void AbbrevDlg::onNameEdited() {
    if (!m_view) return;
    const std::string name = m_view->nameText();
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end()) {
        m_view->setExpansionText(std::string());
        m_view->enableButton(ABBREV_BUTTON_ADD, true);
        m_view->enableButton(ABBREV_BUTTON_REMOVE, false);
        m_view->enableButton(ABBREV_BUTTON_INSERT, false);
        nameMatches = false;
    } else {
        std::string text;
        readExpansion(name, text);
        m_view->setExpansionText(text);
        m_view->enableButton(ABBREV_BUTTON_ADD, false);
        m_view->enableButton(ABBREV_BUTTON_REMOVE, true);
        m_view->enableButton(ABBREV_BUTTON_INSERT, sourceViewActive());
        nameMatches = true;
    }
    expansionModified = false;
    m_view->enableButton(ABBREV_BUTTON_SAVE, false);
}

void AbbrevDlg::onNameFocusLost() {
    if (!m_view) return;
    if (nameMatches) {
        const auto found = std::find(m_names.begin(), m_names.end(), m_view->nameText());
        if (found != m_names.end()) m_view->selectName(static_cast<int>(found - m_names.begin()));
    }
    nameMatches = false;
}

void AbbrevDlg::onExpansionEdited() {
    if (!m_view) return;
    const int index = m_view->selectedName();
    std::string stored;
    const std::string name =
        index >= 0 && index < static_cast<int>(m_names.size()) ? m_names[index] : m_view->nameText();
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end()) return;
    expansionModified = true;
    m_view->enableButton(ABBREV_BUTTON_SAVE, true);
}

void AbbrevDlg::onExpansionLimit() {
    if (m_view) m_view->message("Expansion is truncated. Maximum allowed characters are 3072", false);
}

void AbbrevDlg::onAdd() {
    if (!m_view) return;
    const std::string name = m_view->nameText();
    if (name.empty()) {
        m_view->message("Please enter the Abbreviation (Allowed characters are A-Z, 0-9 and _ )", false);
        return;
    }
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return isRefusedAbbrevChar(static_cast<unsigned char>(c)); })) {
        m_view->message("Allowed characters are A-Z, 0-9 and _ ", false);
        return;
    }
    if (std::find(m_names.begin(), m_names.end(), name) != m_names.end()) {
        m_view->message("Abbreviation already exists", false);
        return;
    }
    const std::string expansion = m_view->expansionText();
    if (expansion.empty()) {
        m_view->message(kEnterExpansion, false);
        return;
    }
    if (!writeExpansion(name, expansion)) m_view->message("Write Failed", false);
    loadAbbreviations();
}

void AbbrevDlg::onSave() {
    if (!m_view) return;
    const std::string expansion = m_view->expansionText();
    if (expansion.empty()) {
        m_view->message(kEnterExpansion, false);
        return;
    }
    if (!m_view->message("Save the changes?", true) || !expansionModified) return;
    const int index = m_view->selectedName();
    if (index < 0 || index >= static_cast<int>(m_names.size())) {
        m_view->message("Write Failed", false);
        return;
    }
    if (writeExpansion(m_names[index], expansion)) {
        expansionModified = false;
        m_view->enableButton(ABBREV_BUTTON_SAVE, false);
        m_view->focusName();
    } else {
        m_view->message("Write Failed", false);
    }
}

void AbbrevDlg::onRemove() {
    if (!m_view) return;
    if (!m_view->message("Removing an abbreviation permanently deletes it. Do you want to proceed", true)) return;
    const std::string path = getAbbrevFilePath();
    if (path.empty()) return;
    m_view->setExpansionText(std::string());
    const int index = m_view->selectedName();
    if (index >= 0 && index < static_cast<int>(m_names.size())) XuIniFile(path).deleteSection(m_names[index]);
    loadAbbreviations();
}

void AbbrevDlg::insertInto(IDEView* view, const std::string& expansion) {
    EditHostCtrl& c = view->getEditHostCtrl();
    // The expansion goes in with the document's own line ends.
    std::string text = expansion;
    if (c.getText().find("\r\n") == std::string::npos) XuString::replaceAll(text, "\r\n", "\n");
    c.insertText(text);
}

void AbbrevDlg::onInsertInFile() {
    if (!m_view) return;
    IDEView* view = activeSourceView ? activeSourceView() : nullptr;
    const int index = m_view->selectedName();
    if (!view || index < 0 || index >= static_cast<int>(m_names.size())) return;
    std::string text;
    if (readExpansion(m_names[index], text)) insertInto(view, text);
}

void AbbrevDlg::expandAtCaret() {
    IDEView* view = activeSourceView ? activeSourceView() : nullptr;
    if (!view) return;
    EditHostCtrl& c = view->getEditHostCtrl();
    const long caret = c.getCurrentPos();
    const long start = c.wordStartPosition(caret, true), end = c.wordEndPosition(caret, true);
    const std::string word = c.getTextRange(start, end);
    if (m_names.empty()) fillNames();
    const auto found =
        std::find_if(m_names.begin(), m_names.end(), [&](const std::string& n) { return equalNoCase(n, word); });
    if (!word.empty() && found != m_names.end()) {
        c.beginUndoAction();
        c.setSel(start, end);
        std::string text;
        readExpansion(*found, text);
        insertInto(view, text);
        c.endUndoAction();
    }
    c.grabFocus();
}
