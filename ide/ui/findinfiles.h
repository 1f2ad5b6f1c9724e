// Find in Files (Ctrl+Shift+F): the dialog's presenter. The user gives a
// search text, file-name patterns and a folder; the search runs as the
// program velmoragrep from the installation's bin folder, its output piped
// into one of the two Find in Files pages of the Output bar, where each
// result line opens its file at its line. The dialog does not wait for the
// search. Its choices and a folder history stay in the options' section
// "Search"; its search texts are the shared find history.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

class OutputBar;

// The dialog's controls as data: the view copies them in and out.
struct FindInFilesFields {
    std::vector<std::string> findList;  // combo 1184, in history order
    std::string findText;
    std::vector<std::string> typeList;  // combo 1185
    std::string typeText;
    std::vector<std::string> folderList;  // combo 1034, kept sorted
    std::string folderText;
    bool wholeWord = false;    // 1036
    bool matchCase = false;    // 1038
    bool subFolders = false;   // 1040
    bool outputPane2 = false;  // 1041
    bool expression = false;   // 1039, kept but never shown
};

class FindInFiles {
public:
    static constexpr int kFindPane1 = 2;
    static constexpr int kFindPane2 = 3;

    // The text the opener proposes (the selection or the word at the caret).
    std::string initialText;
    FindInFilesFields fields;

    // Fills the fields: the find history, the folders, the file types and
    // the check boxes from the settings.
    void onInitDialog();
    // The folder browser ("..."): the chooser runs from the start folder and
    // answers the chosen folder; false when cancelled.
    using FolderChooser = std::function<bool(const std::string& start, std::string& chosen)>;
    void browseFolder(const FolderChooser& choose);
    // "&Find": true when the search started (or failed to start, which the
    // page shows) and the dialog closes; false keeps it open (a message
    // said why).
    bool run();

    // What the opener proposes from the active source view: the selected
    // text when it lies on one line, else the word at the selection's start.
    // False when that view's control has no window (the command does
    // nothing then).
    static bool proposeText(std::string& text);
    // The search program's argument vector.
    static std::vector<std::string> arguments(const std::string& program, const FindInFilesFields& fields);
    // The patterns of a file-types text: pieces between ";" (runs of ";"
    // give no empty pieces, blanks stay).
    static std::vector<std::string> splitPatterns(const std::string& types);
    // The folder the search starts at: the text as typed with one "/".
    static std::string searchFolderOf(const std::string& folderText);
    // The program: bin/velmoragrep of the installation.
    static std::string programPath();
    // The search still running is ended (the next search or the end of the
    // IDE).
    static void endSearch();

    // The process-wide memory of the dialog (tests reset it).
    static void resetMemory();

private:
    void fillFolderList();
    void saveSettings();
    static bool exists(const std::string& folder);
};
