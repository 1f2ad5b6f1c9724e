// The desktop IDE's speeds, on its presenters (the windows are thin views
// over them): 100,000 build lines must reach the Build page in under 1 s;
// F4 over them, none naming a location, must come back in under 50 ms; and
// from the start to the main frame shown with a project of 1,000 files open
// (its workspace tree filled) must take under 1 s. Each at a tenth (or a
// quarter) and at the full size, so the growth shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "composer.h"
#include "editorlangconfig.h"
#include "editorprofile.h"
#include "fileregistry.h"
#include "headless.h"
#include "ideapp.h"
#include "idestatus.h"
#include "ini.h"
#include "keystore.h"
#include "mainframe.h"
#include "outputbar.h"
#include "progressdlg.h"
#include "project.h"
#include "uitoolkit.h"
#include "workspacebar.h"
#include "xcoreconfig.h"
#include "xoutputbroker.h"
#include "xprojectregistry.h"

namespace fs = std::filesystem;

namespace {

// The user-interface thread's queue, run when the benchmark says so.
class BenchToolkit : public UiToolkit {
public:
    // Answers OK at once, so a prompt can never hold up a benchmark that runs with no user.
    int messageBox(const std::string&, int) override { return IDOK; }
    bool runFileDialog(FileDialog&) override { return false; }
    bool runBrowseDialog(BrowseDialog&) override { return false; }
    bool runDirSelectDlg(DirSelectDlg&) override { return false; }
    void runHtmDlg(HtmDlg&) override {}
    std::unique_ptr<IProgressView> createProgressView(ProgressDlg&) override { return nullptr; }
    void beginWaitCursor() override {}
    void endWaitCursor() override {}
    // Runs queued work in the order it was posted. A negative count goes on until the queue is
    // empty, including work added meanwhile; otherwise at most count pieces run. With three
    // queued, a count of 2 runs two, leaves one and returns 2.
    int pumpMessages(int count) override {
        int n = 0;
        while (count < 0 || n < count) {
            std::function<void()> work;
            {
                // The lock covers only taking the piece from the queue. The mutex is not
                // recursive, so work that calls callAfter or pumpMessages would deadlock if it ran
                // with the lock held.
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_pending.empty()) break;
                // Moved out and popped before it runs, so a nested pumpMessages neither finds the
                // same piece again nor disturbs this one.
                work = std::move(m_pending.front());
                m_pending.pop_front();
            }
            work();
            ++n;
        }
        return n;
    }
    // May be called from any thread. The work is only queued here, and nothing runs until some
    // caller pumps.
    void callAfter(std::function<void()> work) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending.push_back(std::move(work));
    }
    bool isUiThread() const override { return std::this_thread::get_id() == m_ui; }
    void sleepMs(int) override {}
    // One pass already drains the queue, but another thread may post just after the pass has found
    // it empty. Passes are repeated until one runs nothing.
    void runPending() {
        while (pumpMessages(-1) > 0) {
        }
    }

private:
    // Taken when the toolkit is constructed. As the toolkit is a member of the static Environment,
    // this is the thread that first calls environment().
    std::thread::id m_ui = std::this_thread::get_id();
    // Guards m_pending, which is filled from other threads too, such as the reader thread of the
    // build line benchmark.
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};

// Views that keep what a text control keeps: the text and a caret.
class PaneView : public IOutputPaneView {
public:
    // The text really accumulates, so the cost of the growing string is part of what is timed.
    void appendText(const std::string& t) override { text += t; }
    void clear() override { text.clear(); }
    int caretLine() override { return 0; }
    int caretColumn() override { return 0; }
    bool hasSelection() override { return false; }
    int selectionFirstLine() override { return 0; }
    // Only counted: the F4 benchmark reads the total to see whether any line was taken for a
    // location.
    void markLine(int, int, int) override { ++marks; }
    void selectLine(int) override {}
    void setFocus() override {}
    std::string text;
    int marks = 0;
};

// Holds its pane views by value and hands out pointers into the array, so a caller has nothing to
// free. The index is not checked and must be 0 to 5.
class BarView : public IOutputBarView {
public:
    IOutputPaneView* createPaneView(int index, const std::string&, unsigned) override { return &panes[index]; }
    void activateTab(int index) override { active = index; }
    int activeTab() override { return active; }
    PaneView panes[6];
    int active = 0;
};

class StatusView : public IStatusBarView {
public:
    void setPaneText(int, const std::string&) override {}
    void setPositionText(const std::string&) override {}
    void showIncSearch(bool) override {}
    void setMinHeight(int) override {}
};

class WorkspaceView : public IWorkspaceBarView {
public:
    bool createPages(const std::string&, FileView& v) override {
        // Keeps the address, not a copy: the start-up benchmark reads the finished tree through
        // it, and a null page means that no tree is there.
        page = &v;
        return true;
    }
    void removePages() override { page = nullptr; }
    int activePageIndex() override { return page ? 0 : -1; }
    FileView* page = nullptr;
};

// The bar views are members, so the pointers given out by the create functions are good for as
// long as the frame view itself lives.
class FrameView : public IMainFrameView {
public:
    IStatusBarView* createStatusBar(IDEStatus&) override { return &status; }
    IOutputBarView* createOutputBar(OutputBar&) override { return &output; }
    IWorkspaceBarView* createWorkspaceBar(WorkspaceBar&) override { return &workspace; }
    bool createToolBars() override { return true; }
    bool createMenus() override { return true; }
    void setTitle(const std::string& t) override { title = t; }
    bool getPlacement(WindowPlacement&) override { return false; }
    void setPlacement(const WindowPlacement&) override {}
    // The argument is ignored: any call counts as shown, whatever show state it asks for.
    void show(int) override { shown = true; }
    void repaint() override {}
    void destroy() override {}
    void showControlBar(unsigned, bool) override {}
    bool isControlBarVisible(unsigned) override { return true; }
    bool hasConfigCombo() override { return true; }
    void clearConfigCombo() override {}
    void appendConfigCombo(const std::string&) override {}
    bool selectConfigCombo(const std::string&) override { return true; }
    // Stays the same whatever was selected before, since selectConfigCombo accepts a name without
    // storing it.
    std::string configComboSelection() override { return "Debug"; }
    void setWorkbookMode(bool) override {}
    bool isWorkbookMode() override { return false; }
    StatusView status;
    BarView output;
    WorkspaceView workspace;
    std::string title;
    bool shown = false;
};

// State shared by the benchmarks of this process: a temporary folder with the process id in its
// name, the configuration home inside it, and the installed toolkit. Keeping the configuration
// there leaves the user's own settings alone.
struct Environment {
    Environment() {
        folder = fs::temp_directory_path() / ("ide_bench_" + std::to_string(::getpid()));
        fs::create_directories(folder / "user");
        ::setenv("VELMORA_CONFIG_HOME", (folder / "user").c_str(), 1);
        setUiToolkit(&toolkit);
    }
    ~Environment() {
        // The toolkit is a member and is destroyed right after this body, so the global pointer to
        // it is cleared first.
        setUiToolkit(nullptr);
        std::error_code ec;
        // The overload with an error code does not report a failed removal by throwing, which
        // would end the program if it left a destructor.
        fs::remove_all(folder, ec);
    }
    BenchToolkit toolkit;
    fs::path folder;
};

// Built on the first call and destroyed at exit. Each benchmark calls this before it creates its
// IDE objects, so the toolkit and the configuration home are in place by then.
Environment& environment() {
    static Environment e;
    return e;
}

// Make's and the assembler's lines as a build prints them, none of them a
// location line.
std::string buildLine(int i) {
    // The four kinds take turns. For example, i = 6 gives case 2 and "Lines Assembled: 106".
    switch (i % 4) {
        case 0: return "vexaasm -cpu:VexaR26 -list module" + std::to_string(i) + ".asm";
        case 1: return "Tarvane Vexa Macro Assembler Version 4.3 (19073001)";
        case 2: return "Lines Assembled: " + std::to_string(100 + i % 900);
        default: return "make: 'build' is up to date.";
    }
}

void BM_BuildLinesToTheBuildPage(benchmark::State& state) {
    Environment& env = environment();
    HeadlessIde ide(false);
    const int lines = static_cast<int>(state.range(0));
    std::vector<std::string> texts;
    // The lines are made before the loop, so building the strings is not timed.
    for (int i = 0; i < lines; ++i) texts.push_back(buildLine(i));
    for (auto _ : state) {
        // A new bar and view in each iteration, so the line count checked below starts afresh.
        OutputBar bar;
        BarView view;
        bar.onCreate(&view);
        // Posted from the build's reader thread, shown by the message loop.
        std::thread reader([&] {
            XOutputBroker* broker = ide.config()->getOutputBroker();
            for (const std::string& t : texts) broker->postLine("Build", t, 1);
        });
        // The reader has posted everything before the queue is run. Posting and showing are thus
        // timed one after the other, and the count below cannot miss lines still on their way.
        reader.join();
        env.toolkit.runPending();
        if (bar.getPane(PANE_BUILD)->model().lineCount() != lines + 1) state.SkipWithError("lines missing");
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_BuildLinesToTheBuildPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_F4WithoutALocationLine(benchmark::State& state) {
    environment();
    HeadlessIde ide(false);
    const int lines = static_cast<int>(state.range(0));
    BuildOutputCtrl pane(0);
    PaneView view;
    pane.createPane(&view, "Build", 32997);
    std::string text;
    for (int i = 0; i < lines; ++i) text += buildLine(i) + "\r\n";
    // Filled once, outside the timing; the iterations then search the same unchanged text.
    pane.appendText(text);
    for (auto _ : state) pane.gotoNextLocation();
    // A mark would mean that a search stopped at some line, and the time would no longer be that
    // of a search without a hit.
    if (view.marks != 0) state.SkipWithError("a line was taken for a location");
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_F4WithoutALocationLine)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A project of n assembly sources, each including a shared file.
std::string makeProject(int n) {
    const fs::path dir = environment().folder / ("project_" + std::to_string(n));
    // The benchmark library may call a benchmark function several times while it settles the
    // iteration count. The project file is the last thing written, so its presence means that the
    // sources can be reused.
    if (fs::exists(dir / "big.velmoraproj")) return (dir / "big.velmoraproj").string();
    fs::create_directories(dir / "src");
    std::ofstream(dir / "src" / "board.inc") << "BOARD EQU 2\n";
    std::string path;
    {
        // The inner block ends this headless IDE, and the project with it, before the caller
        // starts an IDEApp on the saved file.
        HeadlessIde ide;
        Project project;
        ProjectComposer composer;
        ProjectParams params("Executable", "Assembly Only");
        composer.createProject(&project, (dir / "big").string(), "VexaR26", &params, true);
        for (int i = 0; i < n; ++i) {
            const std::string name = "m" + std::to_string(i) + ".asm";
            std::ofstream(dir / "src" / name) << "; module " << i << "\n        INCLUDE \"board.inc\"\n"
                                              << "        SEGMENT CODE\nf" << i << ":     RET\n";
            File file((dir / "src" / name).string());
            project.getFileRegistry()->addFile(file, false);
        }
        project.setModified(true);
        project.save(false);
        // Copied out while the project still exists; it is gone at the end of the block.
        path = project.getPathName();
    }
    return path;
}

void BM_StartToFrameWithProject(benchmark::State& state) {
    Environment& env = environment();
    const int files = static_cast<int>(state.range(0));
    const std::string path = makeProject(files);
    std::size_t shown = 0;
    for (auto _ : state) {
        // Declared before the app, so it is destroyed after it: the app is given a pointer to this
        // view.
        FrameView view;
        IDEApp app;
        if (!app.initInstance(
                {path}, [&](MainFrame&) -> IMainFrameView* { return &view; }, SW_SHOWNORMAL))
            state.SkipWithError("start-up failed");
        env.toolkit.runPending();  // the workspace tree is filled from the message loop
        if (!view.shown || !view.workspace.page) state.SkipWithError("no frame or tree");
        // Counts the entries directly under the root's first child. The last iteration's value is
        // reported as a counter, to be compared with the number of files.
        shown = view.workspace.page ? view.workspace.page->tree().root()->children.front()->children.size() : 0;
        // Leaving the application is kept out of the start-up time. The destructors of app and
        // view run after the timer has resumed and do count.
        state.PauseTiming();
        app.exitInstance();
        state.ResumeTiming();
    }
    state.counters["tree files"] = static_cast<double>(shown);
}
BENCHMARK(BM_StartToFrameWithProject)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

// The editor's settings of the four shipped languages written to the
// profile at exit: into an empty store (the first exit) and into a store
// that holds them already (every later one); value by value (arguments 0
// and 1) and, as the IDE writes them, in one batch of the key store (2 and
// 3: one write of the file).
void BM_EditorSettingsAtExit(benchmark::State& state) {
    Environment& env = environment();
    HeadlessIde ide(false);
    AppProfile profile;
    setEditorProfile(&profile);
    EditorLangConfig* config = EditorLangConfig::acquire();
    IDEApp::loadEditorLanguagesInto(*config);
    const fs::path store = env.folder / "user" / "registry.ini";
    // The argument is a pair of bits: bit 0 for a filled store, bit 1 for batching. So 2 is
    // batched into an empty store and 3 is batched into a filled one.
    const bool stored = (state.range(0) & 1) != 0;
    const bool batched = (state.range(0) & 2) != 0;
    if (stored) config->saveAll();
    for (auto _ : state) {
        if (!stored) {
            state.PauseTiming();
            // Recreates the first exit before each save, with the timer stopped. Removing a file
            // that does not exist is not an error, so the first iteration needs no special case.
            fs::remove(store);
            state.ResumeTiming();
        }
        if (batched) {
            // The batch lives to the end of this block, so whatever its destructor does falls
            // within the timed part.
            velmora::formats::ProfileBatch batch(velmora::formats::KeyStore::defaultPath());
            config->saveAll();
        } else {
            config->saveAll();
        }
    }
    // Set-up is undone in reverse order. The profile is a local variable, so the global pointer to
    // it must be cleared before the function returns.
    config->languages.clear();
    EditorLangConfig::release();
    setEditorProfile(nullptr);
}
BENCHMARK(BM_EditorSettingsAtExit)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
