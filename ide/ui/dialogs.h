// The shell's small dialogs that ask for a path or show a page: FileDialog
// (the open and save dialog with texts for its controls), BrowseDialog (the
// folder chooser with a validation hook), DirSelectDlg (the folder chooser
// of the browser list boxes and Find in Files) and HtmDlg (one local HTML
// page). Each holds what the caller set and what the user chose; the
// toolkit shows it.
#pragma once
#include <map>
#include <string>
#include <vector>

// File dialog flags.
enum : unsigned {
    OFN_READONLY = 0x1,
    OFN_OVERWRITEPROMPT = 0x2,
    OFN_HIDEREADONLY = 0x4,
    OFN_NOCHANGEDIR = 0x8,
    OFN_SHOWHELP = 0x10,
    OFN_ALLOWMULTISELECT = 0x200,
    OFN_PATHMUSTEXIST = 0x800,
    OFN_FILEMUSTEXIST = 0x1000,
};

struct FileFilterEntry {
    std::string description;
    std::string patterns;  // ';'-separated
};

class FileDialog {
public:
    // filter: entries "description|patterns|..." closed by "||" (a NUL
    // instead of each '|' reads the same).
    FileDialog(bool openNotSave, const std::string& defaultExtension, const std::string& fileName, unsigned flags,
               const std::string& filter);
    virtual ~FileDialog();

    // Stores the text for a control (replacing one set before); applied at
    // once when the dialog is showing.
    void setControlText(int controlId, const std::string& text);
    // The toolkit's initialisation: the stored texts go to their controls in
    // ascending order of control id.
    void onInitDialog();
    // The toolkit's window, while the dialog shows: it gets the texts.
    class Window {
    public:
        virtual ~Window() = default;
        virtual void setControlText(int controlId, const std::string& text) = 0;
    };
    void setWindow(Window* window) { m_window = window; }

    // Runs the dialog modally; true on OK with the chosen path(s).
    bool doModal();

    static std::vector<FileFilterEntry> parseFilter(const std::string& filter);

    bool openNotSave;
    std::string defaultExtension;
    std::string fileName;
    unsigned flags;
    std::vector<FileFilterEntry> filters;
    std::string title;
    std::string initialDirectory;
    // After OK: the chosen paths (one without OFN_ALLOWMULTISELECT).
    std::vector<std::string> paths;
    std::string getPathName() const { return paths.empty() ? std::string() : paths.front(); }
    const std::map<int, std::string>& controlTexts() const { return m_controlTexts; }

private:
    std::map<int, std::string> m_controlTexts;
    Window* m_window = nullptr;
};

class BrowseDialog {
public:
    BrowseDialog() = default;
    virtual ~BrowseDialog() = default;

    // Asked at each change of selection: non-zero enables OK; status is shown
    // when showStatusText is set. The base answers 1.
    virtual int validate(const std::string& path, std::string& status);
    // Shows the folder browser modally; true with the chosen folder in
    // result, false when cancelled, when the root folder does not exist or
    // when the choice has no file-system path.
    bool run();
    // The initial folder as the browser opens it: trailing blanks and then
    // one trailing separator removed.
    std::string startFolder() const;

    std::string caption;
    std::string result;
    std::string rootFolder;
    std::string initialFolder;
    std::string prompt;
    int imageIndex = 0;
    bool showStatusText = false;
    std::string promptText() const { return prompt.empty() ? "Open" : prompt; }
};

class DirSelectDlg {
public:
    enum { MODE_FILE_DIALOG = 1, MODE_BROWSE = 2 };
    DirSelectDlg(int mode, const std::string& prompt, const std::string& startFolder, unsigned fileDialogFlags = 0);
    DirSelectDlg(const std::string& prompt, const std::string& startFolder, unsigned fileDialogFlags = 0);

    // IDOK with the folder in getPath(), else IDCANCEL (the caller's result
    // unchanged).
    int doModal();
    // The browse step: the starting folder (the current folder when empty);
    // one that does not exist shows nothing and answers false; a pick comes
    // back with a trailing separator.
    virtual bool browseForFolder(std::string& path);
    const std::string& getPath() const { return m_path; }

    int mode;
    std::string prompt;
    std::string startFolder;
    unsigned fileDialogFlags;
    // What the toolkit's browser shows first and what the user picked.
    std::string browseStart;
    std::string picked;

private:
    std::string m_path;
};

class HtmDlg {
public:
    explicit HtmDlg(const std::string& path);
    void doModal();
    // "file://" and the path, every backslash made a forward slash.
    const std::string& url() const { return m_url; }
    std::string caption = "Device Info";

private:
    std::string m_url;
};
