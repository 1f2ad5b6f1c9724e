// The shell's path and page dialogs.
#include "dialogs.h"

#include <filesystem>

#include "uitoolkit.h"
#include "xupath.h"
#include "xustring.h"

namespace {

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

}  // namespace

// ---------------------------------------------------------------------------
// FileDialog

FileDialog::FileDialog(bool open, const std::string& extension, const std::string& name, unsigned dialogFlags,
                       const std::string& filter)
    : openNotSave(open),
      defaultExtension(extension),
      fileName(name),
      flags(dialogFlags),
      filters(parseFilter(filter)) {}

FileDialog::~FileDialog() { m_controlTexts.clear(); }

void FileDialog::setControlText(int controlId, const std::string& text) {
    m_controlTexts[controlId] = text;
    if (m_window) m_window->setControlText(controlId, text);
}

void FileDialog::onInitDialog() {
    if (!m_window) return;
    for (const auto& [id, text] : m_controlTexts) m_window->setControlText(id, text);
}

bool FileDialog::doModal() {
    paths.clear();
    return uiToolkit() && uiToolkit()->runFileDialog(*this) && !paths.empty();
}

std::vector<FileFilterEntry> FileDialog::parseFilter(const std::string& filter) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|' || c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    std::vector<FileFilterEntry> entries;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty() && parts[i + 1].empty()) break;  // the closing "||"
        entries.push_back({XuString::trimmed(parts[i], " "), parts[i + 1]});
    }
    return entries;
}

// ---------------------------------------------------------------------------
// BrowseDialog

int BrowseDialog::validate(const std::string&, std::string& status) {
    status.clear();
    return 1;
}

std::string BrowseDialog::startFolder() const {
    std::string folder = initialFolder;
    if (folder.empty()) return folder;
    XuString::trimRight(folder, " \t\r\n");
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    XuPath::toSlashes(folder);
    return folder;
}

bool BrowseDialog::run() {
    if (!rootFolder.empty()) {
        std::string root = rootFolder;
        XuPath::toSlashes(root);
        if (!isFolder(root)) return false;
    }
    if (!uiToolkit() || !uiToolkit()->runBrowseDialog(*this)) return false;
    // A choice without a file-system path (nothing, or a virtual item).
    return !result.empty() && isFolder(result);
}

// ---------------------------------------------------------------------------
// DirSelectDlg

DirSelectDlg::DirSelectDlg(int dialogMode, const std::string& promptText, const std::string& start, unsigned flags)
    : mode(dialogMode), prompt(promptText), startFolder(start), fileDialogFlags(flags) {}

DirSelectDlg::DirSelectDlg(const std::string& promptText, const std::string& start, unsigned flags)
    : DirSelectDlg(MODE_FILE_DIALOG, promptText, start, flags) {}

int DirSelectDlg::doModal() {
    std::string path;
    if (!browseForFolder(path)) return IDCANCEL;
    m_path = path;
    return IDOK;
}

bool DirSelectDlg::browseForFolder(std::string& path) {
    std::string start = startFolder;
    if (start.empty()) start = XuPath::currentDirectory(false);
    XuPath::toSlashes(start);
    if (!isFolder(start)) return false;
    browseStart = start;
    picked.clear();
    if (!uiToolkit() || !uiToolkit()->runDirSelectDlg(*this) || picked.empty()) return false;
    if (!isFolder(picked)) return false;
    path = picked;
    XuPath::addTrailingSeparator(path);
    return true;
}

// ---------------------------------------------------------------------------
// HtmDlg

HtmDlg::HtmDlg(const std::string& path) : m_url("file://" + XuString::replaced(path, "\\", "/")) {}

void HtmDlg::doModal() {
    if (uiToolkit()) uiToolkit()->runHtmDlg(*this);
}
