// Find in Files: the dialog's presenter and the search it starts.
#include "findinfiles.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "editorview.h"
#include "findstate.h"
#include "ideview.h"
#include "mainframe.h"
#include "outputbar.h"
#include "outputpane.h"
#include "process.h"
#include "project.h"
#include "uiproject.h"
#include "uiseams.h"
#include "xappoptions.h"
#include "xcoreconfig.h"
#include "xinstall.h"
#include "xpromptrouter.h"
#include "xupath.h"
#include "xustring.h"

namespace vp = velmora::platform;

namespace {

const char* const kSection = "Search";
// fillFolderList tries the keys "Folder0" to "Folder16" and skips the empty ones, so gaps in the
// numbering do no harm.
constexpr int kMaxFoldersRead = 17;

// The dialog's memory for the run of the IDE.
struct Memory {
    // Filled from the options on first use, then replaced by the dialog's list at each save.
    std::vector<std::string> folderHistory;
    int folderCount = 0;
    std::string lastFolder;
    // Lets fillFolderList notice that the active project has changed since the dialog was last
    // filled.
    std::string lastProjectFolder;
};

Memory& memory() {
    static Memory m;
    return m;
}

// The search started last: ended when the next one starts, reaped by its
// waiter as soon as it ends.
struct Search {
    vp::ChildProcess child;
    std::thread waiter;
    // The order matters: killing the child lets the waiter's wait return, so the join does not
    // last as long as the search would. Destroying a thread that is still joinable would end the
    // whole program.
    ~Search() {
        child.kill();
        if (waiter.joinable()) waiter.join();
    }
};

std::unique_ptr<Search>& runningSearch() {
    static std::unique_ptr<Search> search;
    return search;
}

bool printable(char c) { return std::isprint(static_cast<unsigned char>(c)) != 0; }

// The IDE's options (none before the main frame).
AppOptions* options() {
    MainFrame* frame = mainFrame();
    return frame ? frame->appOptions() : nullptr;
}

// Before the main frame exists the default is returned, and the write functions below drop their
// value silently, so the dialog works without options.
int readInt(const std::string& key, int def) {
    AppOptions* o = options();
    return o ? o->getInt(kSection, key, def, !o->hasIniFile(), std::string()) : def;
}

std::string readText(const std::string& key) {
    AppOptions* o = options();
    return o ? o->getString(kSection, key, "", !o->hasIniFile(), std::string()) : std::string();
}

void writeInt(const std::string& key, int value) {
    if (AppOptions* o = options()) o->setInt(kSection, key, value, false, std::string());
}

void writeText(const std::string& key, const std::string& value) {
    if (AppOptions* o = options()) o->setString(kSection, key, value, false, std::string());
}

void report(const std::string& text) {
    CoreRef core;
    core->getPromptRouter()->showMessage(text, XPROMPT_ERROR);
}

int findNoCase(const std::vector<std::string>& list, const std::string& text) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (XuString::equalsNoCase(list[i], text)) return static_cast<int>(i);
    return -1;
}

// Adds to the sorted folder list when missing (ignoring case).
void addFolder(std::vector<std::string>& list, const std::string& folder) {
    if (findNoCase(list, folder) >= 0) return;
    // The binary search needs a list already sorted by the same comparison, so folders must enter
    // the list through this function and not by push_back.
    list.insert(
        std::upper_bound(list.begin(), list.end(), folder,
                         [](const std::string& a, const std::string& b) { return XuString::compareNoCase(a, b) < 0; }),
        folder);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && XuString::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// False is returned just for a source view without a window; having no source view is a success
// with an empty text.
bool FindInFiles::proposeText(std::string& text) {
    text.clear();
    IView* active = mainFrame() ? mainFrame()->getActiveView() : nullptr;
    IDEView* view = active ? active->sourceView() : nullptr;
    if (!view) return true;
    EditHostCtrl& c = view->getEditHostCtrl();
    if (!c.hasWindow()) return false;
    const long start = c.getSelectionStart(), end = c.getSelectionEnd();
    // A selection within one line is taken whole. With no selection, or one across lines, the word
    // at its start is proposed, and nothing if no word is there.
    if (end > start && c.lineFromPosition(start) == c.lineFromPosition(end)) {
        text = c.getTextRange(start, end);
    } else {
        const long from = c.wordStartPosition(start, true), to = c.wordEndPosition(start, true);
        if (to > from) text = c.getTextRange(from, to);
    }
    return true;
}

bool FindInFiles::exists(const std::string& folder) {
    if (folder.empty()) return false;
    std::string path = folder;
    XuPath::addTrailingSeparator(path);
    return XuPath::directoryExists(path);
}

void FindInFiles::resetMemory() {
    // The running search is ended first, so no child process or waiter outlives the reset.
    endSearch();
    memory() = Memory();
}

void FindInFiles::onInitDialog() {
    FindInFilesFields& f = fields;
    f = FindInFilesFields();
    // The shared find history; a text that begins an entry already listed
    // is left out.
    const FindState& state = FindState::instance();
    for (const std::string& text : state.findHistory) {
        if (text.empty() || !printable(text[0])) continue;
        // The test looks for a listed entry that begins with the new text: after "fooBar", the
        // entry "foo" is left out, but after "foo", "fooBar" is still added.
        const bool listed = std::any_of(f.findList.begin(), f.findList.end(),
                                        [&](const std::string& e) { return startsWithNoCase(e, text); });
        if (!listed) f.findList.push_back(text);
    }
    // The text to find comes from the caller's initial text, else the last text searched for, else
    // the head of the history. When the list has it in another case, the list's spelling is used.
    if (!initialText.empty()) {
        const int i = findNoCase(f.findList, initialText);
        f.findText = i >= 0 ? f.findList[static_cast<std::size_t>(i)] : initialText;
    } else if (!state.findText.empty()) {
        const int i = findNoCase(f.findList, state.findText);
        if (i < 0) f.findList.push_back(state.findText);
        f.findText = i >= 0 ? f.findList[static_cast<std::size_t>(i)] : state.findText;
    } else if (!f.findList.empty()) {
        f.findText = f.findList.front();
    }

    fillFolderList();

    f.typeList = {"*.c;*.h;*.asm;*.s;*.src;*.inc",
                  "*.c;*.h",
                  "*.asm;*.s;*.src;*.inc",
                  "*.c",
                  "*.h",
                  "*.asm",
                  "*.s",
                  "*.src",
                  "*.inc",
                  "*.*"};
    const std::string filter = readText("FIF_Filter");
    if (!filter.empty()) {
        const int i = findNoCase(f.typeList, filter);
        // A filter typed by the user in an earlier run joins the end of the list, so the text
        // chosen is also one of the choices.
        if (i < 0) f.typeList.push_back(filter);
        f.typeText = i >= 0 ? f.typeList[static_cast<std::size_t>(i)] : filter;
    } else {
        f.typeText = f.typeList.front();
    }

    f.wholeWord = readInt("FIF_MatchWord", 0) != 0;
    f.expression = readInt("FIF_Expression", 0) != 0;
    f.subFolders = readInt("FIF_SubFolders", 0) != 0;
    f.matchCase = readInt("FIF_MatchCase", 0) != 0;
    f.outputPane2 = readInt("FIF_OutputPane2", 0) != 0;
}

void FindInFiles::fillFolderList() {
    Memory& m = memory();
    FindInFilesFields& f = fields;
    bool chosen = false;
    // A history already in memory takes precedence over the stored count, so the options are not
    // read again once the folders are known.
    if (!m.folderHistory.empty() && m.folderCount != 0) m.folderCount = static_cast<int>(m.folderHistory.size());
    else m.folderCount = readInt("FolderCount", 0);
    if (m.folderCount >= 1) {
        if (m.folderHistory.empty()) {
            for (int i = 0; i < kMaxFoldersRead; ++i) {
                const std::string folder = readText("Folder" + std::to_string(i));
                if (!folder.empty()) m.folderHistory.push_back(folder);
            }
            m.lastFolder = readText("FIF_Folder");
        }
        for (const std::string& folder : m.folderHistory) addFolder(f.folderList, folder);
        if (!m.lastFolder.empty()) {
            addFolder(f.folderList, m.lastFolder);
            if (exists(m.lastFolder)) {
                // addFolder has just made sure that the folder is listed, so the lookup cannot
                // return -1; it gives the spelling the list holds.
                f.folderText = f.folderList[static_cast<std::size_t>(findNoCase(f.folderList, m.lastFolder))];
                chosen = true;
            }
        }
    }
    Project* project = activeProject();
    if (project) {
        const std::string folder = project->getDirectory(true);
        if (exists(folder)) {
            addFolder(f.folderList, folder);
            // The project's folder replaces the last one searched when nothing is chosen yet or
            // the project has changed. Having searched /tmp/lib while project /p is open, the user
            // finds /tmp/lib again; after switching to project /q, the dialog proposes /q.
            if (!chosen || !XuPath::isSameFile(folder, m.lastProjectFolder)) {
                f.folderText = folder;
                m.lastFolder = folder;
                chosen = true;
            }
            m.lastProjectFolder = folder;
        }
    } else {
        m.lastProjectFolder.clear();
    }
    // The working folder is the fallback when neither the last folder nor a project's folder
    // exists; the first listed folder serves if even that is unknown.
    if (!chosen) {
        const std::string cwd = XuPath::currentDirectory(true);
        if (!cwd.empty()) {
            addFolder(f.folderList, cwd);
            f.folderText = cwd;
            m.lastFolder = cwd;
        } else if (!f.folderList.empty()) {
            f.folderText = f.folderList.front();
        }
    }
}

// The chooser starts at the folder in the field, else the project's, else the working folder. An
// empty chooser or a cancelled choice leaves the fields as they were.
void FindInFiles::browseFolder(const FolderChooser& choose) {
    std::string start = fields.folderText;
    if (start.empty() || !exists(start)) {
        start.clear();
        if (Project* project = activeProject()) start = project->getDirectory(true);
        if (start.empty() || !exists(start)) start = XuPath::currentDirectory(true);
    }
    std::string chosen;
    if (!choose || !choose(start, chosen)) return;
    while (chosen.size() > 1 && (chosen.back() == '/' || chosen.back() == '\\')) chosen.pop_back();
    const int i = findNoCase(fields.folderList, chosen);
    if (i < 0) addFolder(fields.folderList, chosen);
    // The field takes the list's spelling, which may differ in case from the chosen one.
    fields.folderText = fields.folderList[static_cast<std::size_t>(findNoCase(fields.folderList, chosen))];
}

std::vector<std::string> FindInFiles::splitPatterns(const std::string& types) {
    std::vector<std::string> out;
    std::size_t at = 0;
    // For "*.c;*.h", of length 7, the pieces are 0 to 3 and 4 to 7; the next start is 8, which
    // ends the loop. Empty pieces are dropped, so "*.c;;*.h" also gives two patterns.
    while (at <= types.size()) {
        std::size_t end = types.find(';', at);
        if (end == std::string::npos) end = types.size();
        if (end > at) out.push_back(types.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// Both the search's arguments and the output page's searchFolder are built here, so the two agree
// on the folder's form.
std::string FindInFiles::searchFolderOf(const std::string& folderText) { return folderText + "/"; }

std::vector<std::string> FindInFiles::arguments(const std::string& program, const FindInFilesFields& f) {
    std::vector<std::string> args = {program, "-n", "-s", "-F"};
    if (f.wholeWord) args.push_back("-w");
    // The switch is the reverse of the option: it is added when case is not to be matched.
    if (!f.matchCase) args.push_back("-i");
    if (f.subFolders) args.push_back("-S");
    // A text that looks like a switch is marked as the text.
    if (!f.findText.empty() && f.findText[0] == '-') args.push_back("--");
    args.push_back(f.findText);
    args.push_back("-p");
    args.push_back(searchFolderOf(f.folderText));
    // The patterns come last, one argument apiece, after the folder they apply to.
    for (const std::string& p : splitPatterns(f.typeText)) args.push_back(p);
    return args;
}

std::string FindInFiles::programPath() { return installFolder(XFOLDER_BIN) + "velmoragrep"; }

// Resetting the pointer runs the destructor of Search, which kills the child and waits for its
// thread; with no search it does nothing.
void FindInFiles::endSearch() { runningSearch().reset(); }

// False means that nothing was started or changed: the checks come before the old search is ended
// and the pane is cleared. Once they pass, the result is true even if the program fails to start,
// because the failure is written into the pane.
bool FindInFiles::run() {
    MainFrame* frame = mainFrame();
    OutputBar* bar = frame ? frame->getOutputBar() : nullptr;
    if (!bar) return false;
    const FindInFilesFields& f = fields;
    if (f.findText.empty() || f.typeText.empty() || f.folderText.empty()) {
        report("You must provide search string, file type and valid folder.");
        return false;
    }
    if (!exists(f.folderText)) {
        report(XuString::format("Folder '%s' does not exist!", f.folderText.c_str()));
        return false;
    }
    const std::string program = programPath();
    if (!XuFile::exists(program)) {
        report("ERROR: Unable to find search utility [" + program + "].");
        return false;
    }

    // A search still running ends first, so its late lines reach no page.
    endSearch();
    const int pane = f.outputPane2 ? kFindPane2 : kFindPane1;
    bar->activatePane(pane, false);
    bar->currentFindPane = pane;
    const int pipe = bar->getPaneOutputHandle(pane);
    bar->clearPane(pane);
    frame->addFindText(f.findText);
    // The heading is written before the child starts, so it stands above the results that arrive
    // through the pipe.
    bar->writeToPane(pane, "Searching for \"" + f.findText + "\" ...\n\n", false);
    // The folder is given to the page before any result can arrive; a pane of another type is left
    // alone.
    if (auto* page = dynamic_cast<FindOutputCtrl*>(bar->getPane(pane)))
        page->searchFolder = searchFolderOf(f.folderText);

    auto search = std::make_unique<Search>();
    vp::SpawnOptions spawn;
    spawn.argv = arguments(program, f);
    // With no input the child cannot wait for the IDE's own input, and its error output is
    // discarded.
    spawn.input = vp::SpawnOptions::Stream::Null;
    spawn.errors = vp::SpawnOptions::Stream::Null;
    spawn.outputFd = pipe;
    if (pipe < 0 || !search->child.start(spawn)) {
        bar->writeToPane(pane,
                         "Unable to start the search utility [" + program + "]: " +
                             (pipe < 0 ? std::string("the page takes no output") : search->child.error()) + "\n",
                         false);
    } else {
        Search* s = search.get();
        // The thread captures the plain pointer, not the unique_ptr, which is moved away on the
        // next line. The Search object itself stays where it is on the heap, and its destructor
        // joins the thread before the members go.
        s->waiter = std::thread([s] { s->child.wait(); });
        runningSearch() = std::move(search);
    }
    // The settings are kept even when the program could not be started, so the next dialog offers
    // the same choices.
    saveSettings();
    return true;
}

void FindInFiles::saveSettings() {
    const FindInFilesFields& f = fields;
    writeInt("FIF_MatchWord", f.wholeWord ? 1 : 0);
    writeInt("FIF_Expression", f.expression ? 1 : 0);
    writeInt("FIF_SubFolders", f.subFolders ? 1 : 0);
    writeInt("FIF_MatchCase", f.matchCase ? 1 : 0);
    writeInt("FIF_OutputPane2", f.outputPane2 ? 1 : 0);
    // The memory is updated along with the options, so reopening the dialog in the same run works
    // without reading them back. With three folders listed, the count is 3 and the keys written
    // are "Folder0" to "Folder2".
    Memory& m = memory();
    const std::vector<std::string>& list = f.folderList;
    m.folderCount = static_cast<int>(list.size());
    writeInt("FolderCount", m.folderCount);
    m.folderHistory.clear();
    for (std::size_t i = 0; i < list.size(); ++i) {
        m.folderHistory.push_back(list[i]);
        writeText("Folder" + std::to_string(i), list[i]);
    }
    m.lastFolder = f.folderText;
    writeText("FIF_Folder", f.folderText);
    writeText("FIF_Filter", f.typeText);
}
