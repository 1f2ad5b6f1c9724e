// Shared set-up of the presenter tests: a toolkit that answers from a script
// and runs the user-interface thread's queue when the test says so, fake
// windows that record what the presenters show, and an installation of the
// test's own over the build tree's data and tools.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_test_util.h"
#include "dialogs.h"
#include "idestatus.h"
#include "mainframe.h"
#include "outputbar.h"
#include "progressdlg.h"
#include "uiseams.h"
#include "uitoolkit.h"
#include "workspacebar.h"

namespace uitest {

namespace fs = std::filesystem;

// Stands in for the progress window and keeps the last value of each setting. positions and texts
// count calls, so a test can tell a repeated update from one that was held back.
class FakeProgressView : public IProgressView {
public:
    void show(bool v) override { visible = v; }
    void setTitle(const std::string& t) override { title = t; }
    void setRange(int l, int h) override {
        low = l;
        high = h;
    }
    void setStep(int s) override { step = s; }
    void setPos(int p) override {
        pos = p;
        ++positions;
    }
    int getPos() override { return pos; }
    void setText(const std::string& t) override {
        text = t;
        ++texts;
    }
    std::string getText() override { return text; }
    UiRect clientRect() override { return client; }
    // Fixed sizes, like the 400 by 60 client area below, so that layouts can be checked against
    // exact numbers.
    void buttonSize(int& w, int& h) override {
        w = 60;
        h = 20;
    }
    void placeControls(const UiRect& t, const UiRect& b, const UiRect& c, bool shown) override {
        textRect = t;
        barRect = b;
        buttonRect = c;
        buttonShown = shown;
    }
    bool visible = false;
    std::string title, text;
    int low = 0, high = 0, step = 0, pos = 0, positions = 0, texts = 0;
    UiRect client{0, 0, 400, 60};
    UiRect textRect, barRect, buttonRect;
    bool buttonShown = false;
};

// Answers from a script; the user-interface thread's work waits in a queue
// until runPending.
class FakeToolkit : public UiToolkit {
public:
    // The thread that makes the toolkit is taken for the user-interface thread, so it has to be
    // constructed on the test's main thread.
    FakeToolkit() : m_uiThread(std::this_thread::get_id()) {}

    // Records the box, then takes the next scripted answer. With none left it agrees: the low four
    // bits of the style hold the button set, so a Yes/No box gives IDYES and a plain one IDOK.
    int messageBox(const std::string& text, int style) override {
        boxes.push_back(text);
        styles.push_back(style);
        if (!answers.empty()) {
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return (style & 0xF) == MB_YESNO || (style & 0xF) == MB_YESNOCANCEL ? IDYES : IDOK;
    }
    // The title, filters and flags are recorded even if the dialog ends up cancelled. A queued
    // multiple selection wins over a single path, and two empty queues mean cancel.
    bool runFileDialog(FileDialog& dialog) override {
        fileDialogs.push_back(dialog.title);
        lastFilters = dialog.filters;
        lastFlags = dialog.flags;
        if (!selections.empty()) {
            dialog.paths = selections.front();
            selections.pop_front();
            return true;
        }
        if (filePaths.empty()) return false;
        dialog.paths = {filePaths.front()};
        filePaths.pop_front();
        return true;
    }
    bool runBrowseDialog(BrowseDialog& dialog) override {
        // Recorded before the answer is looked at, so browseStarts also tells whether the dialog
        // was reached at all.
        browseStarts.push_back(dialog.startFolder());
        if (folderAnswer.empty()) return false;
        dialog.result = folderAnswer;
        return true;
    }
    bool runDirSelectDlg(DirSelectDlg& dialog) override {
        browseStarts.push_back(dialog.browseStart);
        // picked is overwritten even when there is no answer, in which case the result is false,
        // the same as a cancel.
        dialog.picked = folderAnswer;
        return !folderAnswer.empty();
    }
    void runHtmDlg(HtmDlg& dialog) override { pages.push_back(dialog.url()); }
    std::unique_ptr<IProgressView> createProgressView(ProgressDlg&) override {
        auto view = std::make_unique<FakeProgressView>();
        // A borrowed pointer: the view belongs to the caller, so lastProgress may be used only
        // while that dialog is alive.
        lastProgress = view.get();
        return view;
    }
    // Nested waits are counted, and a balanced run ends at 0.
    void beginWaitCursor() override { ++waits; }
    void endWaitCursor() override { --waits; }
    // Runs up to count queued items, or with a negative count goes on until the queue is empty,
    // and returns how many ran. With three items queued, a count of 2 runs two and leaves one.
    int pumpMessages(int count) override {
        int n = 0;
        while (count < 0 || n < count) {
            std::function<void()> work;
            {
                // The lock covers just the removal from the queue. Work may call callAfter, which
                // takes the same mutex, so running it under the lock would deadlock.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.empty()) break;
                work = std::move(m_pending.front());
                m_pending.pop_front();
            }
            work();
            ++n;
        }
        return n;
    }
    // May be called from any thread; the work itself runs on whichever thread pumps the queue.
    void callAfter(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(work));
    }
    bool isUiThread() const override { return std::this_thread::get_id() == m_uiThread; }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    // Runs the queued work, and what that queues, until none is left.
    void runPending() {
        // The loop ends with the round that finds nothing to run. Work that queued itself again
        // each time would keep it from ending.
        while (pumpMessages(-1) > 0) {
        }
    }

    std::vector<std::string> boxes;
    std::vector<int> styles;
    // Used up from the front, one for each box. An answer left over goes to the next box, whatever
    // that box asks.
    std::deque<int> answers;
    std::deque<std::string> filePaths;
    // Answers of dialogs that select several files, taken before filePaths.
    std::deque<std::vector<std::string>> selections;
    std::vector<std::string> fileDialogs;
    std::vector<FileFilterEntry> lastFilters;
    unsigned lastFlags = 0;
    std::string folderAnswer;
    std::vector<std::string> browseStarts;
    std::vector<std::string> pages;
    FakeProgressView* lastProgress = nullptr;
    int waits = 0;

private:
    std::thread::id m_uiThread;
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};

// A pane window without a real control: it joins the text it is given and remembers caret,
// selection and marks. A selectionLine of -1 means no selection. Clearing empties the text alone
// and leaves the caret, selection and marks as they were.
class FakePaneView : public IOutputPaneView {
public:
    void appendText(const std::string& t) override { text += t; }
    void clear() override { text.clear(); }
    int caretLine() override { return caret; }
    int caretColumn() override { return column; }
    bool hasSelection() override { return selectionLine >= 0; }
    int selectionFirstLine() override { return selectionLine; }
    // Moves the selection and the caret to the marked line as well, so a presenter that asks for
    // its current position next finds the mark it has just set.
    void markLine(int line, int start, int end) override {
        selectionLine = line;
        caret = line;
        column = start;
        marks.push_back({line, start, end});
    }
    // Unlike markLine, this leaves the caret where it is and adds no mark.
    void selectLine(int line) override { selectionLine = line; }
    void setFocus() override {}
    std::string text;
    int caret = 0, column = 0, selectionLine = -1;
    struct Mark {
        int line, start, end;
    };
    std::vector<Mark> marks;
};

class FakeOutputBarView : public IOutputBarView {
public:
    IOutputPaneView* createPaneView(int index, const std::string& caption, unsigned) override {
        captions.push_back(caption);
        // The map owns the panes and the caller gets a plain pointer. A second call with the same
        // index destroys the earlier pane, and pointers to it become invalid.
        panes[index] = std::make_unique<FakePaneView>();
        return panes[index].get();
    }
    void activateTab(int index) override {
        active = index;
        // Holds the tab changes asked for by the presenter. The activate method below, which plays
        // the user, changes the active tab without an entry here.
        activations.push_back(index);
    }
    int activeTab() override { return active; }
    // The user brought a page forward.
    void activate(int index) { active = index; }
    std::map<int, std::unique_ptr<FakePaneView>> panes;
    std::vector<std::string> captions;
    std::vector<int> activations;
    int active = -1;
};

class FakeStatusView : public IStatusBarView {
public:
    void setPaneText(int index, const std::string& t) override { panes[index] = t; }
    void setPositionText(const std::string& t) override { position = t; }
    void showIncSearch(bool s) override { incSearch = s; }
    void setMinHeight(int h) override { minHeight = h; }
    std::map<int, std::string> panes;
    std::string position;
    // Starts as true so that hiding the search box shows as a change.
    bool incSearch = true;
    int minHeight = 0;
};

class FakeWorkspaceView : public IWorkspaceBarView {
public:
    bool createPages(const std::string& name, FileView& v) override {
        pageName = name;
        // Only the address is kept, so the presenter's object has to outlive this page or be taken
        // out with removePages.
        page = &v;
        return true;
    }
    void removePages() override {
        page = nullptr;
        pageName.clear();
    }
    // A single page is modelled: index 0 while pages exist, -1 otherwise.
    int activePageIndex() override { return page ? 0 : -1; }
    FileView* page = nullptr;
    std::string pageName;
};

class FakeFrameView : public IMainFrameView {
public:
    IStatusBarView* createStatusBar(IDEStatus&) override { return &status; }
    IOutputBarView* createOutputBar(OutputBar&) override { return &output; }
    IWorkspaceBarView* createWorkspaceBar(WorkspaceBar&) override { return &workspace; }
    bool createToolBars() override { return true; }
    bool createMenus() override { return true; }
    void setTitle(const std::string& t) override { title = t; }
    bool getPlacement(WindowPlacement& p) override {
        // Gives back what setPlacement stored last, or a default placement before that;
        // placementSet tells the two apart.
        p = placement;
        return true;
    }
    void setPlacement(const WindowPlacement& p) override {
        placement = p;
        placementSet = true;
    }
    void show(int cmd) override { shown.push_back(cmd); }
    void repaint() override {}
    void destroy() override { destroyed = true; }
    void showControlBar(unsigned id, bool s) override { bars[id] = s; }
    // A bar that was never shown or hidden counts as visible. The count check also keeps the query
    // from adding an entry to the map.
    bool isControlBarVisible(unsigned id) override { return bars.count(id) ? bars[id] : true; }
    bool hasConfigCombo() override { return true; }
    void clearConfigCombo() override { combo.clear(); }
    void appendConfigCombo(const std::string& n) override { combo.push_back(n); }
    // Matches without regard to case and stores the list's own spelling, so asking for "debug"
    // with "Debug" in the list selects "Debug". Without a match the earlier selection stays.
    bool selectConfigCombo(const std::string& n) override {
        for (const std::string& c : combo)
            if (c.size() == n.size() && std::equal(c.begin(), c.end(), n.begin(), [](char a, char b) {
                    // The sizes are compared first because this form of std::equal reads as many
                    // characters from n as c has. The casts are needed since tolower is undefined
                    // for negative char values.
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                })) {
                selected = c;
                return true;
            }
        return false;
    }
    std::string configComboSelection() override { return selected; }
    void setWorkbookMode(bool on) override { workbook = on; }
    bool isWorkbookMode() override { return workbook; }

    FakeStatusView status;
    FakeOutputBarView output;
    FakeWorkspaceView workspace;
    std::string title;
    WindowPlacement placement;
    bool placementSet = false;
    std::vector<int> shown;
    bool destroyed = false;
    std::map<unsigned, bool> bars;
    std::vector<std::string> combo;
    std::string selected;
    bool workbook = false;
};

// An installation of the test's own: links to the build tree's data
// folders and tools, and a per-user settings folder of its own.
class Installation {
public:
    // Builds the folder tree first and redirects the environment last, so code that looks up the
    // installation afterwards finds it ready. Without data the config folder stays empty, but the
    // tools are still linked.
    explicit Installation(bool withData = true) {
        const fs::path source = VELMORA_BUILD_DIR;
        root = fs::path(dir.path()) / "install";
        fs::create_directories(root / "bin");
        fs::create_directories(root / "config");
        if (withData) {
            for (const char* sub : {"targets", "debugTools", "include", "lib", "src"})
                if (fs::exists(source / sub)) fs::create_directory_symlink(source / sub, root / sub);
            // Each file is linked on its own into a real folder, so that one of them can be
            // replaced for a test while the rest still lead to the build tree.
            for (const auto& entry : fs::directory_iterator(source / "config"))
                fs::create_symlink(entry.path(), root / "config" / entry.path().filename());
        }
        for (const char* tool : {"vexaasm", "vexalink", "vexalib", "webembed", "OstraError.so", "EditHost.so"})
            if (fs::exists(source / "bin" / tool)) fs::create_symlink(source / "bin" / tool, root / "bin" / tool);
        user = fs::path(dir.path()) / "user";
        fs::create_directories(user);
        m_home = std::getenv("VELMORA_HOME") ? std::getenv("VELMORA_HOME") : "";
        const char* config = std::getenv("VELMORA_CONFIG_HOME");
        // Tells a variable that was not set from one set to an empty text, so the destructor knows
        // whether to restore it or remove it.
        m_hadConfig = config != nullptr;
        m_config = config ? config : "";
        ::setenv("VELMORA_HOME", root.c_str(), 1);
        ::setenv("VELMORA_CONFIG_HOME", user.c_str(), 1);
    }
    ~Installation() {
        ::setenv("VELMORA_HOME", m_home.c_str(), 1);
        if (m_hadConfig) ::setenv("VELMORA_CONFIG_HOME", m_config.c_str(), 1);
        else ::unsetenv("VELMORA_CONFIG_HOME");
    }
    // The targets and debug tools as copies of the installation's own, so
    // that what a test saves there never reaches the build's files.
    void ownTargetsAndTools() const {
        for (const char* sub : {"targets", "debugTools"}) {
            const fs::path link = root / sub;
            // A folder that is no longer a link has been copied already, or was absent from the
            // start, so calling this twice keeps what the test has saved.
            if (!fs::is_symlink(link)) continue;
            // The target has to be read before the link goes. Removing a symbolic link deletes the
            // link itself and leaves the folder it points to.
            const fs::path from = fs::read_symlink(link);
            fs::remove(link);
            fs::copy(from, link, fs::copy_options::recursive);
        }
    }
    // A copy of the bundled example project "sum" in a folder of the test.
    fs::path copySum() const {
        // Calling this again returns the same folder with both files reset to their bundled state,
        // because existing copies are overwritten.
        const fs::path to = fs::path(dir.path()) / "work" / "sum";
        fs::create_directories(to);
        for (const char* f : {"sum.asm", "sum.velmoraproj"})
            fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "src/examples/sum" / f, to / f,
                          fs::copy_options::overwrite_existing);
        return to;
    }
    // An installation file of the test's own in place of the link to the
    // build's, changed by edit (given the text, answering the new text).
    void editConfig(const std::string& name, const std::function<std::string(std::string)>& edit) {
        const fs::path file = root / "config" / name;
        // Reads through the link on the first edit and from the test's own file on later ones, so
        // successive edits add up.
        std::string text = coretest::readFile((fs::is_symlink(file) ? fs::read_symlink(file) : file).string());
        text = edit(std::move(text));
        // Has to come before the write: opening the link for writing would follow it and change
        // the build tree's file.
        fs::remove(file);
        coretest::writeFile(file.string(), text);
    }
    // The CPU family group becomes the one named (its number follows from
    // the name: Tirra 0, Draxi 1, Pella 2, Morva 3), with its tools file in
    // place of Draxi's: start-up finds the family by its tools file, Draxi's
    // first, so a Draxi file left beside it would give the Draxi family.
    void setFamilyGroup(const std::string& group) {
        // The linked files already describe this group, so there is nothing to rename.
        if (group == "Draxi") return;
        editConfig("DefaultCpuConfigs.xml", [&](std::string text) {
            // Five letters are replaced and the "<" stays. The search begins again at the start
            // each time and ends because the new name no longer matches; a group name that itself
            // ended in "Draxi" would never let it finish.
            for (std::size_t at = text.find("Draxi<"); at != std::string::npos; at = text.find("Draxi<"))
                text.replace(at, 5, group);
            // 12 is the length of name="Draxi" with its quotes. Only the first occurrence changes,
            // and a text without it makes replace throw, which fails the test instead of passing
            // over it.
            text.replace(text.find("name=\"Draxi\""), 12, "name=\"" + group + "\"");
            return text;
        });
        const fs::path tools = root / "config" / "Draxi_tools.ini";
        const fs::path renamed = root / "config" / (group + "_tools.ini");
        if (fs::is_symlink(tools)) {
            // The new link leads to the same build file under the group's name, so the tools
            // file's content remains Draxi's.
            fs::create_symlink(fs::read_symlink(tools), renamed);
            fs::remove(tools);
        } else {
            fs::rename(tools, renamed);
        }
    }
    coretest::FileDir dir;
    fs::path root, user;

private:
    std::string m_home, m_config;
    bool m_hadConfig = false;
};

// The toolkit installed for a test.
class ToolkitScope {
public:
    // The member is fully constructed before this body runs, and the destructor clears the global
    // pointer before the member goes, so the pointer does not outlast its toolkit. Scopes do not
    // nest: the inner one's end leaves no toolkit installed.
    ToolkitScope() { setUiToolkit(&toolkit); }
    ~ToolkitScope() { setUiToolkit(nullptr); }
    FakeToolkit toolkit;
};

}  // namespace uitest
